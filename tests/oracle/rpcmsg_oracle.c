/*
 * RPC message oracle: encodes call and reply headers with libtirpc's codecs.
 * One message per input line, one line of hex (or "FAIL") per message:
 *
 *   call XID PROG VERS PROC CFLAVOR CHEX VFLAVOR VHEX
 *   accepted XID VFLAVOR VHEX STAT [RESULT | LOW HIGH]
 *   denied XID RJSTAT [LOW HIGH | WHY]
 *
 * Bodies are hex, "-" for an empty one; a SUCCESS result is one u_int.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <rpc/rpc.h>

static unsigned unhex(const char *s, char *out) {
    if (strcmp(s, "-") == 0) return 0;
    unsigned n = 0;
    for (; s[0] && s[1]; s += 2) {
        unsigned v;
        sscanf(s, "%2x", &v);
        out[n++] = (char)v;
    }
    return n;
}

static void print_hex(const char *p, unsigned n) {
    for (unsigned i = 0; i < n; ++i) printf("%02x", (unsigned char)p[i]);
    printf("\n");
}

int main(void) {
    char line[8192];
    while (fgets(line, sizeof line, stdin)) {
        char *tok[16];
        int nt = 0;
        for (char *t = strtok(line, " \t\n"); t && nt < 16; t = strtok(NULL, " \t\n")) tok[nt++] = t;
        if (nt == 0) continue;
        static char out[4096], b1[1024], b2[1024];
        struct rpc_msg m;
        memset(&m, 0, sizeof m);
        u_int result = 0;
        /* libtirpc's inline path leaves the padding of bodies unwritten:
         * start from zeros so that it reads as the zero padding of XDR. */
        memset(out, 0, sizeof out);
        XDR x;
        xdrmem_create(&x, out, sizeof out, XDR_ENCODE);
        bool_t ok = FALSE;
        if (strcmp(tok[0], "call") == 0 && nt == 9) {
            m.rm_xid = strtoul(tok[1], NULL, 0);
            m.rm_direction = CALL;
            m.rm_call.cb_rpcvers = RPC_MSG_VERSION;
            m.rm_call.cb_prog = strtoul(tok[2], NULL, 0);
            m.rm_call.cb_vers = strtoul(tok[3], NULL, 0);
            m.rm_call.cb_proc = strtoul(tok[4], NULL, 0);
            m.rm_call.cb_cred.oa_flavor = atoi(tok[5]);
            m.rm_call.cb_cred.oa_length = unhex(tok[6], b1);
            m.rm_call.cb_cred.oa_base = b1;
            m.rm_call.cb_verf.oa_flavor = atoi(tok[7]);
            m.rm_call.cb_verf.oa_length = unhex(tok[8], b2);
            m.rm_call.cb_verf.oa_base = b2;
            ok = xdr_callmsg(&x, &m);
        } else if (strcmp(tok[0], "accepted") == 0 && nt >= 5) {
            m.rm_xid = strtoul(tok[1], NULL, 0);
            m.rm_direction = REPLY;
            m.rm_reply.rp_stat = MSG_ACCEPTED;
            m.acpted_rply.ar_verf.oa_flavor = atoi(tok[2]);
            m.acpted_rply.ar_verf.oa_length = unhex(tok[3], b1);
            m.acpted_rply.ar_verf.oa_base = b1;
            m.acpted_rply.ar_stat = atoi(tok[4]);
            if (m.acpted_rply.ar_stat == SUCCESS && nt == 6) {
                result = strtoul(tok[5], NULL, 0);
                m.acpted_rply.ar_results.where = (caddr_t)&result;
                m.acpted_rply.ar_results.proc = (xdrproc_t)xdr_u_int;
            } else if (m.acpted_rply.ar_stat == PROG_MISMATCH && nt == 7) {
                m.acpted_rply.ar_vers.low = strtoul(tok[5], NULL, 0);
                m.acpted_rply.ar_vers.high = strtoul(tok[6], NULL, 0);
            }
            ok = xdr_replymsg(&x, &m);
        } else if (strcmp(tok[0], "denied") == 0 && nt >= 4) {
            m.rm_xid = strtoul(tok[1], NULL, 0);
            m.rm_direction = REPLY;
            m.rm_reply.rp_stat = MSG_DENIED;
            m.rjcted_rply.rj_stat = atoi(tok[2]);
            if (m.rjcted_rply.rj_stat == RPC_MISMATCH && nt == 5) {
                m.rjcted_rply.rj_vers.low = strtoul(tok[3], NULL, 0);
                m.rjcted_rply.rj_vers.high = strtoul(tok[4], NULL, 0);
            } else {
                m.rjcted_rply.rj_why = atoi(tok[3]);
            }
            ok = xdr_replymsg(&x, &m);
        }
        if (ok)
            print_hex(out, xdr_getpos(&x));
        else
            printf("FAIL\n");
    }
    return 0;
}
