/* The libtq half of a host that has both RPC libraries loaded: a libtq
 * server on loopback TCP and UDP, served on its own thread, called by libtq
 * clients. Only libtq's headers are seen here.
 *
 * Built with TQ_COEXIST_DLOPEN, the host is not linked with libtq: it opens
 * the library with dlopen(RTLD_LOCAL) and each libtq name used below is
 * replaced by the address dlsym finds for it. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tq/tq.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/svc.h"
#include "tq/svc_create.h"

#include "coexist.h"

#ifdef TQ_COEXIST_DLOPEN
#include <dlfcn.h>
#include <unistd.h>

static void *tq_library;

static void *tq_symbol(const char *name) {
    if (!tq_library) {
        tq_library = dlopen(TQ_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!tq_library) {
            fprintf(stderr, "dlopen: %s\n", dlerror());
            _exit(1);
        }
    }
    void *p = dlsym(tq_library, name);
    if (!p) {
        fprintf(stderr, "dlsym %s: %s\n", name, dlerror());
        _exit(1);
    }
    return p;
}

/* A macro does not expand inside its own replacement, so each name below
 * still means the declared function in __typeof__. */
#define TQ_LOOKUP(name) (*(__typeof__(&name))tq_symbol(#name))
#define TQRPCInit TQ_LOOKUP(TQRPCInit)
#define SetRPCStatePtr TQ_LOOKUP(SetRPCStatePtr)
#define slrpc_init TQ_LOOKUP(slrpc_init)
#define slrpc_quit TQ_LOOKUP(slrpc_quit)
#define slgetnetconfigent TQ_LOOKUP(slgetnetconfigent)
#define slsvc_tli_create TQ_LOOKUP(slsvc_tli_create)
#define slsvc_run TQ_LOOKUP(slsvc_run)
#define slsvc_exit TQ_LOOKUP(slsvc_exit)
#define tq_svc_reg TQ_LOOKUP(tq_svc_reg)
#define tq_svc_sendreply TQ_LOOKUP(tq_svc_sendreply)
#define tq_svcerr_decode TQ_LOOKUP(tq_svcerr_decode)
#define tq_svcerr_noproc TQ_LOOKUP(tq_svcerr_noproc)
#define tq_xdr_u_int TQ_LOOKUP(tq_xdr_u_int)
#define tq_xdr_void TQ_LOOKUP(tq_xdr_void)
#define slclnt_tli_create TQ_LOOKUP(slclnt_tli_create)
#define slclnt_spcreateerror TQ_LOOKUP(slclnt_spcreateerror)
#define slclnt_sperror TQ_LOOKUP(slclnt_sperror)
#endif

#define TQ_PROG 0x20005B02u
#define TQ_VERS 1u
#define TQ_ADD_ONE 1u
#define TQ_STOP 99u

static void *host_alloc(size_t size, void *data) { (void)data; return size ? malloc(size) : NULL; }
static void host_free(void *block, void *data) { (void)data; free(block); }

static void tq_dispatch(struct svc_req *request, SVCXPRT *xprt) {
    unsigned number = 0;
    switch (request->rq_proc) {
    case TQ_ADD_ONE:
        if (!SVC_GETARGS(xprt, tq_xdr_u_int, &number)) {
            tq_svcerr_decode(xprt);
            break;
        }
        number += 1;
        tq_svc_sendreply(xprt, (xdrproc_t)tq_xdr_u_int, &number);
        break;
    case TQ_STOP:
        slsvc_exit(xprt->xp_state);
        tq_svc_sendreply(xprt, (xdrproc_t)tq_xdr_void, NULL);
        break;
    default:
        tq_svcerr_noproc(xprt);
        break;
    }
}

static void *tq_serve(void *server) {
    slsvc_run((RPCState *)server);
    return NULL;
}

static int call(RPCState *state, const char *netid, unsigned short port, unsigned proc, unsigned *result) {
    struct sockaddr_in sin;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct netbuf at = {sizeof sin, sizeof sin, (char *)&sin};
    CLIENT *client = slclnt_tli_create(state, RPC_ANYFD, slgetnetconfigent(state, netid), &at, TQ_PROG,
                                       TQ_VERS, 0, 0);
    if (!client) {
        fprintf(stderr, "libtq: %s\n", slclnt_spcreateerror(state, netid));
        return 1;
    }
    struct timeval wait = {10, 0};
    unsigned number = 41;
    enum clnt_stat st = proc == TQ_STOP
        ? CLNT_CALL(client, proc, (xdrproc_t)tq_xdr_void, NULL, (xdrproc_t)tq_xdr_void, NULL, wait)
        : CLNT_CALL(client, proc, (xdrproc_t)tq_xdr_u_int, &number, (xdrproc_t)tq_xdr_u_int, result, wait);
    if (st != RPC_SUCCESS) fprintf(stderr, "libtq: %s\n", slclnt_sperror(state, client, netid));
    CLNT_DESTROY(client);
    return st != RPC_SUCCESS;
}

int tq_round_trip(void) {
    TQRPCInit();
    RPCState *state = slrpc_init(NULL, host_alloc, host_free, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                 NULL);
    RPCState *server = slrpc_init(NULL, host_alloc, host_free, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                  NULL);
    if (!state || !server) return 1;
    SetRPCStatePtr(state);

    struct sockaddr_in sin;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct t_bind where = {{sizeof sin, sizeof sin, (char *)&sin}, 8};
    SVCXPRT *overTcp = slsvc_tli_create(server, RPC_ANYFD, slgetnetconfigent(server, "tcp"), &where, 0, 0);
    SVCXPRT *overUdp = slsvc_tli_create(server, RPC_ANYFD, slgetnetconfigent(server, "udp"), &where, 0, 0);
    if (!overTcp || !overUdp || !tq_svc_reg(overTcp, TQ_PROG, TQ_VERS, tq_dispatch, NULL) ||
        !tq_svc_reg(overUdp, TQ_PROG, TQ_VERS, tq_dispatch, NULL)) {
        fprintf(stderr, "libtq: no server\n");
        return 1;
    }
    unsigned short tcpPort = (unsigned short)overTcp->xp_port;
    unsigned short udpPort = (unsigned short)overUdp->xp_port;
    pthread_t loop;
    if (pthread_create(&loop, NULL, tq_serve, server) != 0) return 1;

    unsigned overTcpResult = 0, overUdpResult = 0, unused = 0;
    int failed = call(state, "tcp", tcpPort, TQ_ADD_ONE, &overTcpResult) ||
                 call(state, "udp", udpPort, TQ_ADD_ONE, &overUdpResult);
    failed = call(state, "udp", udpPort, TQ_STOP, &unused) || failed;
    pthread_join(loop, NULL);
    SetRPCStatePtr(NULL);
    slrpc_quit(server);
    slrpc_quit(state);
    if (failed || overTcpResult != 42 || overUdpResult != 42) return 1;
    printf("libtq client -> libtq server: 41 + 1 = %u over tcp, %u over udp\n", overTcpResult, overUdpResult);
    return 0;
}
