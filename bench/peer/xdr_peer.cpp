// The same XDR cases through rpcgen's runtime, libtirpc (never linked with libtq).
#include <rpc/rpc.h>

#define XDR_MEM(x, buf, size, mode) xdrmem_create(x, buf, static_cast<u_int>(size), mode)
#define XDR_USED(x) xdr_getpos(x)
#define XDR_ARRAY(x, p, n, max, size, proc) xdr_array(x, p, n, max, size, reinterpret_cast<xdrproc_t>(proc))
#define XDR_BYTES(x, p, n, max) xdr_bytes(x, p, n, max)
#define XDR_U_INT xdr_u_int
#define XDR_WRAPSTRING xdr_wrapstring
#define XDR_FREE_ARRAY(p, n, size, proc)                                                         \
    do {                                                                                         \
        XDR f_;                                                                                  \
        f_.x_op = XDR_FREE;                                                                      \
        xdr_array(&f_, p, n, ~0u, size, reinterpret_cast<xdrproc_t>(proc));                      \
    } while (0)

#include "../xdr_cases.h"

XDR_BENCH_MAIN()
