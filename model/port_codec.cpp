// The notification server's port number: one unsigned 32-bit word on the
// wire that must hold a port. A value above 65535 is refused both ways, so
// that a registration can never name a port the host would cut short.
#include "tq/gen/all.h"

namespace {
constexpr unsigned int kHighestPort = 65535;
}

extern "C" int xdr_NtPortAddr(XDR *xdrs, NtPortAddr *objp) noexcept {
    if (xdrs == nullptr || objp == nullptr) return 0;
    if (xdrs->mode == XDR_ENCODE && *objp > kHighestPort) return 0;
    if (!tq_xdr_u_int(xdrs, objp)) return 0;
    return xdrs->mode != XDR_DECODE || *objp <= kHighestPort;
}
