/*
 * Record-marking oracle: libtirpc's record stream over this process's
 * standard input or output (pipes when run by the tests).
 *
 *   xdrrec_oracle write SENDSIZE
 *     stdin:  items (u32 flags, u32 length, bytes), network order; flag bit 0
 *             ends the record with "send now"
 *     stdout: the records, written through a record stream of SENDSIZE
 *   xdrrec_oracle read RECVSIZE COUNT
 *     stdin:  record-marked bytes
 *     stdout: COUNT records as (u32 length, bytes), or a u32 all-ones when a
 *             record cannot be started
 */
#include <arpa/inet.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <rpc/rpc.h>

static int read_full(int fd, void *buf, size_t n) {
    char *p = buf;
    while (n > 0) {
        ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 0;
        p += got;
        n -= (size_t)got;
    }
    return 1;
}

static int write_full(int fd, const void *buf, size_t n) {
    const char *p = buf;
    while (n > 0) {
        ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return 0;
        p += put;
        n -= (size_t)put;
    }
    return 1;
}

static int read_fn(void *handle, void *buf, int len) {
    ssize_t got;
    do {
        got = read(0, buf, (size_t)len);
    } while (got < 0 && errno == EINTR);
    return got <= 0 ? -1 : (int)got;
}

static int write_fn(void *handle, void *buf, int len) {
    return write_full(1, buf, (size_t)len) ? len : -1;
}

static int do_write(unsigned sendsize) {
    XDR x;
    xdrrec_create(&x, sendsize, 0, NULL, read_fn, write_fn);
    x.x_op = XDR_ENCODE;
    uint32_t head[2];
    while (read_full(0, head, sizeof head)) {
        uint32_t flags = ntohl(head[0]), len = ntohl(head[1]);
        char *data = malloc(len ? len : 1);
        if (!data || (len && !read_full(0, data, len))) return 1;
        if (len && !XDR_PUTBYTES(&x, data, len)) return 2;
        free(data);
        if (!xdrrec_endofrecord(&x, (flags & 1) ? TRUE : FALSE)) return 3;
    }
    XDR_DESTROY(&x);
    return 0;
}

static int do_read(unsigned recvsize, unsigned count) {
    XDR x;
    xdrrec_create(&x, 0, recvsize, NULL, read_fn, write_fn);
    x.x_op = XDR_DECODE;
    size_t cap = 1024;
    char *data = malloc(cap);
    for (unsigned i = 0; i < count; ++i) {
        if (!xdrrec_skiprecord(&x)) {
            uint32_t bad = 0xffffffffu;
            write_full(1, &bad, 4);
            break;
        }
        /* A byte at a time: the read that fails marks the record's end. */
        size_t len = 0;
        char c;
        while (XDR_GETBYTES(&x, &c, 1)) {
            if (len == cap) {
                cap *= 2;
                data = realloc(data, cap);
            }
            data[len++] = c;
        }
        uint32_t n = htonl((uint32_t)len);
        if (!write_full(1, &n, 4) || !write_full(1, data, len)) return 1;
    }
    free(data);
    XDR_DESTROY(&x);
    return 0;
}

int main(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[1], "write") == 0) return do_write((unsigned)strtoul(argv[2], NULL, 0));
    if (argc == 4 && strcmp(argv[1], "read") == 0)
        return do_read((unsigned)strtoul(argv[2], NULL, 0), (unsigned)strtoul(argv[3], NULL, 0));
    fprintf(stderr, "usage: xdrrec_oracle write SENDSIZE | read RECVSIZE COUNT\n");
    return 2;
}
