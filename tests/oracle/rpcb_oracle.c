/*
 * Binder protocol records through libtirpc, for comparison with libtq's
 * codecs. One request per input line, one answer line each:
 *
 *   TYPE HEX              decode HEX as TYPE, re-encode:
 *                         "ok TEXT REHEX" or "fail"
 *   enc rmtcallargs P V C A        encode an indirect call of procedure C
 *   enc rpcb_rmtcallargs P V C A   with one unsigned argument A: "ok HEX"
 *
 * TYPE: rpcb rpcblist rpcb_entry_list pmap pmaplist netbuf rmtcallres
 * rpcb_rmtcallres (results: one unsigned int). TEXT forms are fields joined
 * by commas, list elements by semicolons after "N:".
 */
#include <rpc/rpc.h>
#include <rpc/pmap_prot.h>
#include <rpc/pmap_rmt.h>
#include <rpc/rpcb_prot.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char line[1 << 20];
static unsigned char in[1 << 19];
static char out[1 << 19];

static int unhex(const char *h, unsigned char *b) {
    size_t n = strlen(h);
    if (n % 2) return -1;
    for (size_t i = 0; i < n / 2; i++) {
        unsigned v;
        if (sscanf(h + 2 * i, "%2x", &v) != 1) return -1;
        b[i] = (unsigned char)v;
    }
    return (int)(n / 2);
}

static void put_hex(const char *b, unsigned n) {
    for (unsigned i = 0; i < n; i++) printf("%02x", (unsigned char)b[i]);
}

static int reencode(xdrproc_t proc, void *obj) {
    XDR x;
    xdrmem_create(&x, out, sizeof out, XDR_ENCODE);
    if (!proc(&x, obj)) return 0;
    printf(" ");
    put_hex(out, xdr_getpos(&x));
    return 1;
}

static void text_rpcb(const rpcb *r) {
    printf("%u,%u,%s,%s,%s", (unsigned)r->r_prog, (unsigned)r->r_vers, r->r_netid, r->r_addr,
           r->r_owner);
}

int main(void) {
    while (fgets(line, sizeof line, stdin)) {
        char type[64], hexs[sizeof line];
        unsigned p, v, c, a;
        line[strcspn(line, "\n")] = 0;
        if (sscanf(line, "enc %63s %u %u %u %u", type, &p, &v, &c, &a) == 5) {
            XDR x;
            int ok;
            xdrmem_create(&x, out, sizeof out, XDR_ENCODE);
            if (strcmp(type, "rmtcallargs") == 0) {
                struct rmtcallargs r = {p, v, c, 0, (caddr_t)&a, (xdrproc_t)xdr_u_int};
                ok = xdr_rmtcall_args(&x, &r);
            } else {
                struct r_rpcb_rmtcallargs r;
                memset(&r, 0, sizeof r);
                r.prog = p;
                r.vers = v;
                r.proc = c;
                r.args.args_val = (char *)&a;
                r.xdr_args = (xdrproc_t)xdr_u_int;
                ok = xdr_rpcb_rmtcallargs(&x, (struct rpcb_rmtcallargs *)&r);
            }
            if (!ok) {
                printf("fail\n");
            } else {
                printf("ok ");
                put_hex(out, xdr_getpos(&x));
                printf("\n");
            }
            fflush(stdout);
            continue;
        }
        hexs[0] = 0;
        if (sscanf(line, "%63s %s", type, hexs) < 1) break;
        int n = unhex(hexs, in);
        XDR x;
        xdrmem_create(&x, (char *)in, n < 0 ? 0 : (unsigned)n, XDR_DECODE);
        int ok = 0;
        if (n >= 0 && strcmp(type, "rpcb") == 0) {
            rpcb r;
            memset(&r, 0, sizeof r);
            if ((ok = xdr_rpcb(&x, &r))) {
                printf("ok ");
                text_rpcb(&r);
                ok = reencode((xdrproc_t)xdr_rpcb, &r);
            }
            xdr_free((xdrproc_t)xdr_rpcb, (char *)&r);
        } else if (n >= 0 && strcmp(type, "rpcblist") == 0) {
            rpcblist_ptr l = NULL;
            if ((ok = xdr_rpcblist_ptr(&x, &l))) {
                int k = 0;
                for (rpcblist_ptr e = l; e; e = e->rpcb_next) k++;
                printf("ok %d:", k);
                for (rpcblist_ptr e = l; e; e = e->rpcb_next) {
                    text_rpcb(&e->rpcb_map);
                    if (e->rpcb_next) printf(";");
                }
                ok = reencode((xdrproc_t)xdr_rpcblist_ptr, &l);
            }
            xdr_free((xdrproc_t)xdr_rpcblist_ptr, (char *)&l);
        } else if (n >= 0 && strcmp(type, "rpcb_entry_list") == 0) {
            rpcb_entry_list_ptr l = NULL;
            if ((ok = xdr_rpcb_entry_list_ptr(&x, &l))) {
                int k = 0;
                for (rpcb_entry_list_ptr e = l; e; e = e->rpcb_entry_next) k++;
                printf("ok %d:", k);
                for (rpcb_entry_list_ptr e = l; e; e = e->rpcb_entry_next) {
                    rpcb_entry *m = &e->rpcb_entry_map;
                    printf("%s,%s,%u,%s,%s", m->r_maddr, m->r_nc_netid, (unsigned)m->r_nc_semantics,
                           m->r_nc_protofmly, m->r_nc_proto);
                    if (e->rpcb_entry_next) printf(";");
                }
                ok = reencode((xdrproc_t)xdr_rpcb_entry_list_ptr, &l);
            }
            xdr_free((xdrproc_t)xdr_rpcb_entry_list_ptr, (char *)&l);
        } else if (n >= 0 && strcmp(type, "pmap") == 0) {
            struct pmap m;
            if ((ok = xdr_pmap(&x, &m))) {
                printf("ok %lu,%lu,%lu,%lu", m.pm_prog, m.pm_vers, m.pm_prot, m.pm_port);
                ok = reencode((xdrproc_t)xdr_pmap, &m);
            }
        } else if (n >= 0 && strcmp(type, "pmaplist") == 0) {
            struct pmaplist *l = NULL;
            if ((ok = xdr_pmaplist(&x, &l))) {
                int k = 0;
                for (struct pmaplist *e = l; e; e = e->pml_next) k++;
                printf("ok %d:", k);
                for (struct pmaplist *e = l; e; e = e->pml_next) {
                    printf("%lu,%lu,%lu,%lu", e->pml_map.pm_prog, e->pml_map.pm_vers,
                           e->pml_map.pm_prot, e->pml_map.pm_port);
                    if (e->pml_next) printf(";");
                }
                ok = reencode((xdrproc_t)xdr_pmaplist, &l);
            }
            xdr_free((xdrproc_t)xdr_pmaplist, (char *)&l);
        } else if (n >= 0 && strcmp(type, "netbuf") == 0) {
            struct netbuf b;
            memset(&b, 0, sizeof b);
            if ((ok = xdr_netbuf(&x, &b))) {
                printf("ok %u,%u,", b.maxlen, b.len);
                put_hex(b.buf, b.len);
                ok = reencode((xdrproc_t)xdr_netbuf, &b);
            }
            free(b.buf);
        } else if (n >= 0 && strcmp(type, "rmtcallres") == 0) {
            u_long port = 0;
            unsigned res = 0;
            struct rmtcallres r = {&port, 0, (caddr_t)&res, (xdrproc_t)xdr_u_int};
            if ((ok = xdr_rmtcallres(&x, &r))) {
                printf("ok %lu,%lu,%u", port, r.resultslen, res);
                ok = 1;
                printf(" -");
            }
        } else if (n >= 0 && strcmp(type, "rpcb_rmtcallres") == 0) {
            unsigned res = 0;
            struct r_rpcb_rmtcallres r;
            memset(&r, 0, sizeof r);
            r.results.results_val = (char *)&res;
            r.xdr_res = (xdrproc_t)xdr_u_int;
            if ((ok = xdr_rpcb_rmtcallres(&x, (struct rpcb_rmtcallres *)&r))) {
                printf("ok %s,%u,%u -", r.addr, r.results.results_len, res);
            }
            free(r.addr);
        }
        if (!ok) printf("fail");
        printf("\n");
        fflush(stdout);
    }
    return 0;
}
