// XDR primitives of floating-point values: IEEE 754 single and double
// precision; quadruple precision is not supported.
#include <cstring>

#include "rpc/xdr_internal.h"

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE 754 binary32 and binary64");

using namespace tq;

extern "C" {

TQ_API int tq_xdr_float(XDR *xdrs, float *value) noexcept {
    if (xdrs == nullptr || value == nullptr) return 0;
    uint32_t bits;
    switch (xdrs->mode) {
    case XDR_ENCODE:
        std::memcpy(&bits, value, 4);
        return put_unit(xdrs, bits);
    case XDR_DECODE:
        if (!get_unit(xdrs, &bits)) return 0;
        std::memcpy(value, &bits, 4);
        return 1;
    case XDR_FREE: return 1;
    default: return 0;
    }
}

// Two units, the one holding sign, exponent and top of the mantissa first.
TQ_API int tq_xdr_double(XDR *xdrs, double *value) noexcept {
    if (xdrs == nullptr || value == nullptr) return 0;
    uint64_t bits;
    uint32_t hi, lo;
    switch (xdrs->mode) {
    case XDR_ENCODE:
        std::memcpy(&bits, value, 8);
        return put_unit(xdrs, static_cast<uint32_t>(bits >> 32)) &&
               put_unit(xdrs, static_cast<uint32_t>(bits));
    case XDR_DECODE:
        if (!get_unit(xdrs, &hi) || !get_unit(xdrs, &lo)) return 0;
        bits = (static_cast<uint64_t>(hi) << 32) | lo;
        std::memcpy(value, &bits, 8);
        return 1;
    case XDR_FREE: return 1;
    default: return 0;
    }
}

TQ_API int xdr_quadruple(XDR *xdrs, long double *value) noexcept {
    if (xdrs == nullptr) return 0;
    return xdrs->mode == XDR_FREE ? 1 : 0;
}

}  // extern "C"
