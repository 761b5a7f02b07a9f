/*
 * A small ONC RPC server built on libtirpc, the peer of the client tests.
 * It listens on 127.0.0.1 only (TCP and UDP, ephemeral ports), registers
 * nothing with rpcbind, prints "tcp PORT" and "udp PORT" on stdout and
 * serves until it is killed (or for ten minutes at most).
 *
 * Program PEER_PROG, versions 1 and 3. Procedures of version 1:
 *   0  null
 *   1  echo counted bytes          (opaque<> -> opaque<>)
 *   2  echo text                   (string<> -> string<>)
 *   3  sleep                       (u_int ms -> u_int ms, after sleeping)
 *   4  big                         (u_int n -> opaque<> of n bytes: i & 0xff)
 *   5  drop first                  (u_int token: the first call with a new token
 *                                   gets no reply, later ones the number of times
 *                                   the token arrived)
 *   6  system error reply
 *   7  hang up                     (shuts the connection down, no reply)
 *   8  no reply                    (u_int token: counted, never answered)
 *   9  count                       (u_int token -> times "no reply" saw it)
 *   10 authentication error reply  (reason AUTH_BADCRED)
 *   11 garbage-arguments reply
 * Version 3 answers only procedure 0.
 */
#include <rpc/rpc.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#define PEER_PROG 0x2f5a0001u

struct blob {
    char *buf;
    u_int len;
};

static bool_t xdr_blob(XDR *x, struct blob *b) { return xdr_bytes(x, &b->buf, &b->len, ~0u); }

static u_int dropToken, dropCount, silentToken, silentCount;

static int get_uint(SVCXPRT *xprt, u_int *v) {
    if (svc_getargs(xprt, (xdrproc_t)xdr_u_int, (caddr_t)v)) return 1;
    svcerr_decode(xprt);
    return 0;
}

static void reply_uint(SVCXPRT *xprt, u_int v) { svc_sendreply(xprt, (xdrproc_t)xdr_u_int, (caddr_t)&v); }

static void serve_v1(struct svc_req *rq, SVCXPRT *xprt) {
    u_int v = 0;
    switch (rq->rq_proc) {
    case 0:
        svc_sendreply(xprt, (xdrproc_t)xdr_void, NULL);
        return;
    case 1: {
        struct blob b = {NULL, 0};
        if (!svc_getargs(xprt, (xdrproc_t)xdr_blob, (caddr_t)&b)) {
            svcerr_decode(xprt);
            return;
        }
        svc_sendreply(xprt, (xdrproc_t)xdr_blob, (caddr_t)&b);
        svc_freeargs(xprt, (xdrproc_t)xdr_blob, (caddr_t)&b);
        return;
    }
    case 2: {
        char *s = NULL;
        if (!svc_getargs(xprt, (xdrproc_t)xdr_wrapstring, (caddr_t)&s)) {
            svcerr_decode(xprt);
            return;
        }
        svc_sendreply(xprt, (xdrproc_t)xdr_wrapstring, (caddr_t)&s);
        svc_freeargs(xprt, (xdrproc_t)xdr_wrapstring, (caddr_t)&s);
        return;
    }
    case 3:
        if (!get_uint(xprt, &v)) return;
        usleep((useconds_t)v * 1000);
        reply_uint(xprt, v);
        return;
    case 4: {
        struct blob b;
        if (!get_uint(xprt, &v)) return;
        if (v > (1u << 20)) v = 1u << 20;
        b.len = v;
        b.buf = malloc(v ? v : 1);
        for (u_int i = 0; i < v; ++i) b.buf[i] = (char)(i & 0xff);
        svc_sendreply(xprt, (xdrproc_t)xdr_blob, (caddr_t)&b);
        free(b.buf);
        return;
    }
    case 5:
        if (!get_uint(xprt, &v)) return;
        if (v != dropToken) {
            dropToken = v;
            dropCount = 1;
            return;
        }
        reply_uint(xprt, ++dropCount);
        return;
    case 6:
        svcerr_systemerr(xprt);
        return;
    case 7:
        shutdown(xprt->xp_fd, SHUT_RDWR);
        return;
    case 8:
        if (!get_uint(xprt, &v)) return;
        if (v != silentToken) {
            silentToken = v;
            silentCount = 0;
        }
        ++silentCount;
        return;
    case 9:
        if (!get_uint(xprt, &v)) return;
        reply_uint(xprt, v == silentToken ? silentCount : 0);
        return;
    case 10:
        svcerr_auth(xprt, AUTH_BADCRED);
        return;
    case 11:
        svcerr_decode(xprt);
        return;
    default:
        svcerr_noproc(xprt);
        return;
    }
}

static void serve_v3(struct svc_req *rq, SVCXPRT *xprt) {
    if (rq->rq_proc == 0) svc_sendreply(xprt, (xdrproc_t)xdr_void, NULL);
    else svcerr_noproc(xprt);
}

static int loopback_socket(int type, int *port) {
    struct sockaddr_in sin;
    socklen_t len = sizeof sin;
    int s = socket(AF_INET, type, 0);
    if (s < 0) return -1;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, (struct sockaddr *)&sin, sizeof sin) < 0 ||
        getsockname(s, (struct sockaddr *)&sin, &len) < 0) {
        close(s);
        return -1;
    }
    *port = ntohs(sin.sin_port);
    return s;
}

int main(void) {
    int tcpPort = 0, udpPort = 0;
    int ts = loopback_socket(SOCK_STREAM, &tcpPort);
    int us = loopback_socket(SOCK_DGRAM, &udpPort);
    if (ts < 0 || us < 0 || listen(ts, 16) < 0) return 1;
    SVCXPRT *tcp = svctcp_create(ts, 0, 0);
    SVCXPRT *udp = svcudp_bufcreate(us, 65000, 65000);
    if (!tcp || !udp) return 2;
    if (!svc_register(tcp, PEER_PROG, 1, serve_v1, 0) || !svc_register(tcp, PEER_PROG, 3, serve_v3, 0) ||
        !svc_register(udp, PEER_PROG, 1, serve_v1, 0) || !svc_register(udp, PEER_PROG, 3, serve_v3, 0))
        return 3;
    alarm(600);
    printf("tcp %d\nudp %d\n", tcpPort, udpPort);
    fflush(stdout);
    svc_run();
    return 0;
}
