/*
 * Example host: what a server that loads libtq does first.
 *   - prepares the library and its thread's RPC state,
 *   - codes a few values of the client interface through a memory stream,
 *   - opens a TLI connection over loopback and moves a message through it,
 *   - serves a small program of its own over TCP and UDP (registered with
 *     rpcbind when one runs) and calls it with the library's clients.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tq/tq.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpcb.h"
#include "tq/svc.h"
#include "tq/svc_create.h"

static void *host_alloc(size_t size, void *data) { (void)data; return size ? malloc(size) : NULL; }
static void host_free(void *block, void *data) { (void)data; free(block); }
static void host_log(int priority, const char *text, void *data) {
    (void)data;
    fprintf(stderr, "[libtq %d] %s\n", priority, text);
}

static void dump(const char *what, const char *bytes, unsigned n) {
    printf("  %-28s", what);
    for (unsigned i = 0; i < n; ++i) printf("%s%02x", i && i % 4 == 0 ? " " : "", (unsigned char)bytes[i]);
    printf("\n");
}

static int show_codecs(RPCState *state) {
    char buf[512];
    XDR x;
    printf("Values through a memory stream:\n");

    int number = -2;
    slxdrmem_create(state, &x, buf, sizeof buf, XDR_ENCODE);
    if (!tq_xdr_int(&x, &number)) return 1;
    dump("int -2", buf, sizeof buf - x.bytesLeft);

    char *text = "hello";
    slxdrmem_create(state, &x, buf, sizeof buf, XDR_ENCODE);
    if (!Tq_xdr_string(&x, &text, 256)) return 1;
    dump("text \"hello\"", buf, sizeof buf - x.bytesLeft);

    TqNameType15 name = "Schema";
    slxdrmem_create(state, &x, buf, sizeof buf, XDR_ENCODE);
    if (!xdr_TqNameType15(&x, &name)) return 1;
    dump("layout-15 name \"Schema\"", buf, sizeof buf - x.bytesLeft);

    TqInternalId ids[] = {1, 536870913, 7};
    TqInternalIdList list = {3, ids};
    slxdrmem_create(state, &x, buf, sizeof buf, XDR_ENCODE);
    if (!xdr_TqInternalIdList(&x, &list)) return 1;
    unsigned used = sizeof buf - x.bytesLeft;
    dump("id list {1, 536870913, 7}", buf, used);

    TqInternalIdList back = {0, NULL};
    slxdrmem_create(state, &x, buf, used, XDR_DECODE);
    if (!xdr_TqInternalIdList(&x, &back) || back.count != 3 || back.items[1] != 536870913) return 1;
    printf("  decoded back: %u ids, second %u\n", back.count, back.items[1]);
    slxdr_free(state, (xdrproc_t)xdr_TqInternalIdList, &back);
    return 0;
}

static int show_tli(RPCState *state) {
    printf("TLI connection over loopback:\n");
    struct sockaddr_in sin;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    struct t_bind request = {{sizeof sin, sizeof sin, (char *)&sin}, 8};
    int server = slt_open(state, "@tcp", 0, NULL);
    struct t_bind *bound = slt_alloc(state, server, T_BIND, T_ADDR);
    if (!bound || server < 0 || slt_bind(state, server, &request, bound) < 0) return 1;
    struct sockaddr_in at;
    memcpy(&at, bound->addr.buf, sizeof at);
    printf("  listening endpoint %d on 127.0.0.1:%u\n", server, ntohs(at.sin_port));

    struct pollfd pfd = {server, POLLIN, 0};
    slpoll(state, &pfd, 1, 0);      /* the first poll starts listening */

    int client = slt_open(state, "@tcp", 0, NULL);
    struct t_call call = {{sizeof at, sizeof at, (char *)&at}, {0, 0, NULL}, {0, 0, NULL}, 0};
    if (client < 0 || slt_bind(state, client, NULL, NULL) < 0 || slt_connect(state, client, &call, NULL) < 0)
        return 1;
    if (slpoll(state, &pfd, 1, 5000) != 1 || slt_look(state, server) != T_LISTEN) return 1;
    struct t_call *peer = slt_alloc(state, server, T_CALL, T_ADDR);
    int conn = slt_open(state, "@tcp", 0, NULL);
    if (!peer || conn < 0 || slt_listen(state, server, peer) < 0 || slt_accept(state, server, conn, peer) < 0)
        return 1;
    printf("  accepted connection as descriptor %d\n", conn);

    const char message[] = "ping over TLI";
    char got[64] = {0};
    int flags = 0;
    if (slt_snd(state, client, message, sizeof message, 0) != (int)sizeof message) return 1;
    int n = slt_rcv(state, conn, got, sizeof got, &flags);
    printf("  received %d bytes: \"%s\"\n", n, got);

    slt_free(state, peer, T_CALL);
    slt_free(state, bound, T_BIND);
    slt_close(state, conn);
    slt_close(state, client);
    slt_close(state, server);
    return n == (int)sizeof message ? 0 : 1;
}

/* A status list: messages kept gravest first, texts from the catalog. */
static int show_status_list(void) {
#ifdef TQ_DEMO_CATALOG_DIR
    setenv("NLSPATH", TQ_DEMO_CATALOG_DIR "/%N", 0);   /* a host's own setting wins */
#endif
    TQOpenSharedCatalog();
    TQStatusList status = {0, NULL};
    TQAddErrorMessage(&status, 0, 42, "a note");
    TQAddErrorMessage(&status, 2, 9905, "TQIGetEntry");
    TQAddErrorMessage(&status, 1, 54, NULL);
    unsigned first = TQAddErrorMessage(&status, 2, 300, NULL);
    printf("Status list, gravest first (first type %u):\n", first);
    for (unsigned i = 0; i < status.count; ++i) {
        const TQStatusStruct *e = &status.items[i];
        printf("  type %u  number %4d  %s%s%s\n", e->messageType, e->messageNum,
               e->messageText ? e->messageText : "", e->appendedText ? " : " : "",
               e->appendedText ? e->appendedText : "");
    }
    int ok = status.count == 4 && first == 2 && status.items[0].messageNum == 300;
    FreeTQStatusList(&status, 0);
    return !ok;
}

/* --- A program of its own: served on one thread, called from another --- */

#define DEMO_PROG 0x20005A5Au
#define DEMO_VERS 1u
#define DEMO_ADD_ONE 1u     /* unsigned -> unsigned + 1 */
#define DEMO_LENGTH 2u      /* text -> its length */
#define DEMO_STOP 99u       /* ends the server's loop */

static void demo_dispatch(struct svc_req *request, SVCXPRT *xprt) {
    unsigned number = 0;
    char *text = NULL;
    switch (request->rq_proc) {
    case 0:
        tq_svc_sendreply(xprt, (xdrproc_t)tq_xdr_void, NULL);
        break;
    case DEMO_ADD_ONE:
        if (!SVC_GETARGS(xprt, tq_xdr_u_int, &number)) {
            tq_svcerr_decode(xprt);
            break;
        }
        number += 1;
        tq_svc_sendreply(xprt, (xdrproc_t)tq_xdr_u_int, &number);
        break;
    case DEMO_LENGTH:
        if (!SVC_GETARGS(xprt, xdr_wrapstring, &text)) {
            tq_svcerr_decode(xprt);
            break;
        }
        number = text ? (unsigned)strlen(text) : 0;
        SVC_FREEARGS(xprt, xdr_wrapstring, &text);
        tq_svc_sendreply(xprt, (xdrproc_t)tq_xdr_u_int, &number);
        break;
    case DEMO_STOP:
        slsvc_exit(xprt->xp_state);
        tq_svc_sendreply(xprt, (xdrproc_t)tq_xdr_void, NULL);
        break;
    default:
        tq_svcerr_noproc(xprt);
        break;
    }
}

static void *demo_serve(void *server) {
    slsvc_run((RPCState *)server);
    return NULL;
}

/* Whether a binder answers on this host: a connection to its port is
 * refused at once when none runs. */
static int binder_runs(RPCState *state) {
    struct sockaddr_in sin;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_port = htons(PMAPPORT);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct netbuf at = {sizeof sin, sizeof sin, (char *)&sin};
    CLIENT *probe = slclnt_tli_create(state, RPC_ANYFD, slgetnetconfigent(state, "tcp"), &at,
                                      PMAPPROG, PMAPVERS, 0, 0);
    if (!probe) return 0;
    struct timeval wait = {2, 0};
    int ok = CLNT_CALL(probe, PMAPPROC_NULL, (xdrproc_t)tq_xdr_void, NULL, (xdrproc_t)tq_xdr_void,
                       NULL, wait) == RPC_SUCCESS;
    CLNT_DESTROY(probe);
    return ok;
}

/* Calls the program over one transport at the server's address. */
static int demo_calls(RPCState *state, const char *netid, unsigned short port) {
    struct sockaddr_in sin;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct netbuf at = {sizeof sin, sizeof sin, (char *)&sin};
    CLIENT *client = slclnt_tli_create(state, RPC_ANYFD, slgetnetconfigent(state, netid), &at,
                                       DEMO_PROG, DEMO_VERS, 0, 0);
    if (!client) {
        fprintf(stderr, "%s\n", slclnt_spcreateerror(state, netid));
        return 1;
    }
    struct timeval wait = {10, 0};
    unsigned number = 41, result = 0, length = 0;
    char *text = "hello, libtq";
    enum clnt_stat st = CLNT_CALL(client, DEMO_ADD_ONE, (xdrproc_t)tq_xdr_u_int, &number,
                                  (xdrproc_t)tq_xdr_u_int, &result, wait);
    if (st == RPC_SUCCESS)
        st = CLNT_CALL(client, DEMO_LENGTH, (xdrproc_t)xdr_wrapstring, &text,
                       (xdrproc_t)tq_xdr_u_int, &length, wait);
    if (st != RPC_SUCCESS) {
        fprintf(stderr, "%s\n", slclnt_sperror(state, client, netid));
        CLNT_DESTROY(client);
        return 1;
    }
    printf("  over %s (port %u): add one to %u -> %u; length of \"%s\" -> %u\n", netid, port, number,
           result, text, length);
    CLNT_DESTROY(client);
    return result != 42 || length != strlen(text);
}

static int show_rpc_program(RPCState *state) {
    printf("A program served over TCP and UDP on loopback:\n");
    RPCState *server = slrpc_init(NULL, host_alloc, host_free, NULL, NULL, NULL, NULL, NULL, NULL,
                                  NULL, NULL);
    if (!server) return 1;
    slrpc_set_syslog(server, host_log);
    struct sockaddr_in sin;
    memset(&sin, 0, sizeof sin);
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct netconfig *tcp = slgetnetconfigent(server, "tcp");
    struct netconfig *udp = slgetnetconfigent(server, "udp");
    struct t_bind where = {{sizeof sin, sizeof sin, (char *)&sin}, 8};
    SVCXPRT *overTcp = slsvc_tli_create(server, RPC_ANYFD, tcp, &where, 0, 0);
    SVCXPRT *overUdp = slsvc_tli_create(server, RPC_ANYFD, udp, &where, 0, 0);
    if (!overTcp || !overUdp || !tq_svc_reg(overTcp, DEMO_PROG, DEMO_VERS, demo_dispatch, NULL) ||
        !tq_svc_reg(overUdp, DEMO_PROG, DEMO_VERS, demo_dispatch, NULL)) {
        slrpc_quit(server);
        return 1;
    }
    unsigned short tcpPort = (unsigned short)overTcp->xp_port;
    unsigned short udpPort = (unsigned short)overUdp->xp_port;

    int registered = 0;
    if (binder_runs(state)) {
        registered = slrpcb_set(server, DEMO_PROG, DEMO_VERS, tcp, &overTcp->xp_ltaddr) &&
                     slrpcb_set(server, DEMO_PROG, DEMO_VERS, udp, &overUdp->xp_ltaddr);
        printf("  rpcbind %s the program\n", registered ? "registered" : "refused to register");
    }

    pthread_t loop;
    if (pthread_create(&loop, NULL, demo_serve, server) != 0) {
        slrpc_quit(server);
        return 1;
    }
    int failed = demo_calls(state, "tcp", tcpPort) || demo_calls(state, "udp", udpPort);

    if (!failed && registered) {
        /* Found through the binder this time. */
        unsigned number = 99, result = 0;
        enum clnt_stat st = slrpc_call(state, "127.0.0.1", DEMO_PROG, DEMO_VERS, DEMO_ADD_ONE,
                                       (xdrproc_t)tq_xdr_u_int, &number, (xdrproc_t)tq_xdr_u_int,
                                       &result, "tcp");
        printf("  through rpcbind: add one to %u -> %u (%s)\n", number, result,
               slclnt_sperrno(state, st));
        failed = st != RPC_SUCCESS || result != 100;
    }

    /* Ends the server's loop. */
    struct sockaddr_in stopAt = sin;
    stopAt.sin_port = htons(udpPort);
    struct netbuf at = {sizeof stopAt, sizeof stopAt, (char *)&stopAt};
    CLIENT *stopper = slclnt_tli_create(state, RPC_ANYFD, udp, &at, DEMO_PROG, DEMO_VERS, 0, 0);
    struct timeval wait = {10, 0};
    if (!stopper || CLNT_CALL(stopper, DEMO_STOP, (xdrproc_t)tq_xdr_void, NULL,
                              (xdrproc_t)tq_xdr_void, NULL, wait) != RPC_SUCCESS)
        failed = 1;
    if (stopper) CLNT_DESTROY(stopper);
    pthread_join(loop, NULL);
    if (registered) slsvc_unreg(server, DEMO_PROG, DEMO_VERS);
    slrpc_quit(server);
    return failed;
}

/* examples/host/inprocess.c */
int show_inprocess(void);

int main(void) {
    TQRPCInit();
    RPCState *state = slrpc_init(NULL, host_alloc, host_free, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
    if (!state) {
        fprintf(stderr, "no RPC state\n");
        return 1;
    }
    SetRPCStatePtr(state);
    slrpc_set_syslog(state, host_log);
    char version[64];
    printf("libtq runtime: %s\n", rpc_version(version, sizeof version));

    int failed = show_codecs(state) || show_tli(state);
    failed = failed || show_status_list();
    failed = failed || show_rpc_program(state);
    failed = failed || show_inprocess();

    SetRPCStatePtr(NULL);
    slrpc_quit(state);
    if (failed) fprintf(stderr, "demo failed\n");
    return failed;
}
