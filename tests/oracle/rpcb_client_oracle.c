/*
 * A libtirpc client that finds a program through the binder:
 *   rpcb_client_oracle HOST PROG VERS NETTYPE ARG
 * creates a client with clnt_create, calls procedure 1 with ARG (unsigned)
 * and prints "ok RESULT", or "create: TEXT" / "call: TEXT" on failure.
 */
#include <rpc/rpc.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    if (argc != 6) return 2;
    unsigned long prog = strtoul(argv[2], NULL, 0), vers = strtoul(argv[3], NULL, 0);
    unsigned arg = (unsigned)strtoul(argv[5], NULL, 0), res = 0;
    CLIENT *c = clnt_create(argv[1], prog, vers, argv[4]);
    if (c == NULL) {
        printf("create: %s\n", clnt_spcreateerror(""));
        return 0;
    }
    struct timeval t = {10, 0};
    enum clnt_stat st = clnt_call(c, 1, (xdrproc_t)xdr_u_int, (caddr_t)&arg, (xdrproc_t)xdr_u_int,
                                  (caddr_t)&res, t);
    if (st != RPC_SUCCESS) printf("call: %s\n", clnt_sperrno(st));
    else printf("ok %u\n", res);
    clnt_destroy(c);
    return 0;
}
