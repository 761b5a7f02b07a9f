/*
 * Wire oracle: decodes values with the rpcgen/libtirpc codecs and encodes
 * them again. Input on stdin, output on stdout, framed in network order:
 *   in:  u32 name length, name, u32 data length, data
 *   out: u32 status (0 ok, 1 unknown type, 2 decode failed, 3 trailing bytes,
 *        4 encode failed), u32 length, the re-encoded bytes
 */
#include <arpa/inet.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <rpc/rpc.h>

#include "oracle_table.h"

static int read_u32(uint32_t *v) {
    uint32_t n;
    if (fread(&n, 4, 1, stdin) != 1) return 0;
    *v = ntohl(n);
    return 1;
}

static void write_frame(uint32_t status, const char *bytes, uint32_t len) {
    uint32_t h[2] = {htonl(status), htonl(len)};
    fwrite(h, 4, 2, stdout);
    if (len) fwrite(bytes, 1, len, stdout);
}

int main(void) {
    uint32_t nlen, dlen;
    while (read_u32(&nlen)) {
        char name[256];
        if (nlen >= sizeof name || fread(name, 1, nlen, stdin) != nlen) return 1;
        name[nlen] = 0;
        if (!read_u32(&dlen)) return 1;
        char *data = malloc(dlen ? dlen : 1);
        if (dlen && fread(data, 1, dlen, stdin) != dlen) return 1;
        const struct oracle_type *t = oracle_find(name);
        if (!t) {
            write_frame(1, NULL, 0);
            free(data);
            continue;
        }
        void *obj = calloc(1, t->size);
        XDR x;
        xdrmem_create(&x, data, dlen, XDR_DECODE);
        uint32_t status = 0;
        char *out = NULL;
        uint32_t olen = 0;
        if (!t->codec(&x, obj)) {
            status = 2;
        } else if (xdr_getpos(&x) != dlen) {
            status = 3;
        } else {
            uint32_t cap = dlen + 64;
            out = malloc(cap);
            XDR e;
            xdrmem_create(&e, out, cap, XDR_ENCODE);
            if (!t->codec(&e, obj)) status = 4;
            else olen = xdr_getpos(&e);
        }
        write_frame(status, out, olen);
        xdr_free(t->codec, obj);
        free(obj);
        free(out);
        free(data);
    }
    fflush(stdout);
    return 0;
}
