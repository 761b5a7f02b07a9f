/* The libtirpc half of a host that has both RPC libraries loaded: a
 * libtirpc server on loopback TCP, served on its own thread, called by a
 * libtirpc client. Only libtirpc's headers are seen here. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <rpc/rpc.h>

#include "coexist.h"

#define TIRPC_PROG 0x20005B01u
#define TIRPC_VERS 1u
#define TIRPC_ADD_ONE 1u

static void tirpc_dispatch(struct svc_req *request, SVCXPRT *xprt) {
    u_int number = 0;
    switch (request->rq_proc) {
    case TIRPC_ADD_ONE:
        if (!svc_getargs(xprt, (xdrproc_t)xdr_u_int, (char *)&number)) {
            svcerr_decode(xprt);
            break;
        }
        number += 1;
        svc_sendreply(xprt, (xdrproc_t)xdr_u_int, (char *)&number);
        break;
    default:
        svcerr_noproc(xprt);
        break;
    }
}

static void *tirpc_serve(void *unused) {
    (void)unused;
    svc_run();   /* never returns; the process ends with the thread running */
    return NULL;
}

int tirpc_round_trip(void) {
    static int served = 0;
    static struct sockaddr_in at;
    if (!served) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        memset(&at, 0, sizeof at);
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof at;
        if (fd < 0 || bind(fd, (struct sockaddr *)&at, sizeof at) != 0 ||
            getsockname(fd, (struct sockaddr *)&at, &len) != 0 || listen(fd, 8) != 0) {
            perror("tirpc: socket");
            return 1;
        }
        SVCXPRT *xprt = svc_vc_create(fd, 0, 0);
        if (!xprt || !svc_register(xprt, TIRPC_PROG, TIRPC_VERS, tirpc_dispatch, 0)) {
            fprintf(stderr, "tirpc: no server\n");
            return 1;
        }
        pthread_t loop;
        if (pthread_create(&loop, NULL, tirpc_serve, NULL) != 0) return 1;
        pthread_detach(loop);
        served = 1;
    }
    int sock = RPC_ANYSOCK;
    struct sockaddr_in to = at;
    CLIENT *client = clnttcp_create(&to, TIRPC_PROG, TIRPC_VERS, &sock, 0, 0);
    if (!client) {
        clnt_pcreateerror("tirpc: client");
        return 1;
    }
    struct timeval wait = {10, 0};
    u_int number = 41, result = 0;
    enum clnt_stat st = clnt_call(client, TIRPC_ADD_ONE, (xdrproc_t)xdr_u_int, (caddr_t)&number,
                                  (xdrproc_t)xdr_u_int, (caddr_t)&result, wait);
    if (st != RPC_SUCCESS) clnt_perror(client, "tirpc: call");
    clnt_destroy(client);
    if (st != RPC_SUCCESS || result != 42) return 1;
    printf("libtirpc client -> libtirpc server: 41 + 1 = %u\n", result);
    return 0;
}
