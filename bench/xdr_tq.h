// The XDR_* adapters of xdr_cases.h for libtq (bench_xdr.cpp and the floor).
#pragma once

#include "tq/xdr.h"

#define XDR_MEM(x, buf, size, mode) slxdrmem_create(nullptr, x, buf, static_cast<unsigned>(size), mode)
#define XDR_USED(x) static_cast<unsigned>((x)->position - (x)->base)
#define XDR_ARRAY(x, p, n, max, size, proc) tq_xdr_array(x, p, n, max, size, reinterpret_cast<xdrproc_t>(proc))
#define XDR_BYTES(x, p, n, max) tq_xdr_bytes(x, p, n, max)
#define XDR_U_INT tq_xdr_u_int
#define XDR_WRAPSTRING xdr_wrapstring
#define XDR_FREE_ARRAY(p, n, size, proc)                                                         \
    do {                                                                                         \
        XDR f_;                                                                                  \
        slxdrmem_create(nullptr, &f_, nullptr, 0, XDR_FREE);                                     \
        tq_xdr_array(&f_, p, n, ~0u, size, reinterpret_cast<xdrproc_t>(proc));                   \
    } while (0)
