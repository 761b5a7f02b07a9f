/*
 * A libtirpc server registered with the binder for versions 2 to 4 of a
 * program over "netpath":
 *   rpcb_server_oracle PROG
 * Procedure 1 answers an unsigned x with x + 1000 * version. Prints
 * "ready" once registered (or "failed"), then serves until it is killed.
 */
#include <rpc/rpc.h>
#include <stdio.h>
#include <stdlib.h>

static void dispatch(struct svc_req *rq, SVCXPRT *x) {
    unsigned v = 0;
    switch (rq->rq_proc) {
    case 0:
        svc_sendreply(x, (xdrproc_t)xdr_void, NULL);
        return;
    case 1:
        if (!svc_getargs(x, (xdrproc_t)xdr_u_int, (caddr_t)&v)) {
            svcerr_decode(x);
            return;
        }
        v += 1000 * (unsigned)rq->rq_vers;
        svc_sendreply(x, (xdrproc_t)xdr_u_int, (caddr_t)&v);
        return;
    default:
        svcerr_noproc(x);
    }
}

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    unsigned long prog = strtoul(argv[1], NULL, 0);
    for (unsigned long v = 2; v <= 4; v++) {
        if (svc_create(dispatch, prog, v, "netpath") == 0) {
            printf("failed\n");
            return 1;
        }
    }
    printf("ready\n");
    fflush(stdout);
    svc_run();
    return 0;
}
