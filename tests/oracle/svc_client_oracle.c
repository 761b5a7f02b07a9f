/*
 * libtirpc client for the server tests: calls a server at 127.0.0.1:PORT
 * directly (an explicit port, so no binder is asked).
 *
 *   svc_client_oracle tcp|udp PORT PROG VERS
 *
 * One call per input line, "PROC VALUE": procedure 1 sends VALUE as an
 * unsigned int, procedure 2 a string of VALUE letters, any other procedure
 * nothing; VALUE "-" sends no arguments. Results are one unsigned int
 * (nothing for procedure 0). Prints per call "ok RESULT" or
 * "err STATUS LOW HIGH" (the version range of a mismatch).
 */
#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <rpc/rpc.h>

static char *g_text;

static bool_t send_text(XDR *x, void *unused) {
    (void)unused;
    return xdr_string(x, &g_text, ~0u);  /* xdr_wrapstring stops at 9000 bytes */
}

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s tcp|udp PORT PROG VERS\n", argv[0]);
        return 2;
    }
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons((unsigned short)atoi(argv[2]));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    unsigned long prog = strtoul(argv[3], NULL, 0), vers = strtoul(argv[4], NULL, 0);
    int sock = RPC_ANYSOCK;
    CLIENT *cl;
    if (strcmp(argv[1], "tcp") == 0) {
        cl = clnttcp_create(&addr, prog, vers, &sock, 0, 0);
    } else {
        struct timeval wait = {1, 0};
        cl = clntudp_create(&addr, prog, vers, wait, &sock);
    }
    if (cl == NULL) {
        printf("create failed: %s\n", clnt_spcreateerror("oracle"));
        return 1;
    }
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        char value[64];
        unsigned proc;
        if (sscanf(line, "%u %63s", &proc, value) != 2) continue;
        int none = strcmp(value, "-") == 0;
        unsigned number = none ? 0 : (unsigned)strtoul(value, NULL, 0);
        unsigned result = 0;
        xdrproc_t args = (xdrproc_t)xdr_void;
        void *argp = NULL;
        if (!none && proc == 1) {
            args = (xdrproc_t)xdr_u_int;
            argp = &number;
        } else if (!none && proc == 2) {
            g_text = malloc(number + 1);
            memset(g_text, 'a', number);
            g_text[number] = 0;
            args = (xdrproc_t)send_text;
        }
        xdrproc_t res = proc == 0 ? (xdrproc_t)xdr_void : (xdrproc_t)xdr_u_int;
        struct timeval total = {10, 0};
        enum clnt_stat st = clnt_call(cl, proc, args, argp, res, (char *)&result, total);
        free(g_text);
        g_text = NULL;
        if (st == RPC_SUCCESS) {
            printf("ok %u\n", result);
        } else {
            struct rpc_err err;
            clnt_geterr(cl, &err);
            unsigned low = 0, high = 0;
            if (st == RPC_PROGVERSMISMATCH) {
                low = (unsigned)err.re_vers.low;
                high = (unsigned)err.re_vers.high;
            }
            printf("err %d %u %u\n", (int)st, low, high);
        }
        fflush(stdout);
    }
    clnt_destroy(cl);
    return 0;
}
