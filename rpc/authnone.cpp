// The AUTH_NONE authenticator: one handle per state, made on first use, and
// the shared constant null authenticator.
#include <cstdlib>

#include "rpc/xdr_internal.h"
#include "tq/auth.h"

namespace tq {
namespace {

constexpr unsigned kMarshalledSize = 20;

// The handle and its credential and verifier, already encoded.
struct AuthNone {
    AUTH auth;
    char marshalled[kMarshalledSize];
    unsigned int marshalledCount;
};

const opaque_auth kNullAuth = {AUTH_NONE, nullptr, 0};

void none_nextverf(AUTH *) {}

int none_marshal(AUTH *auth, XDR *xdrs) {
    if (auth == nullptr || xdrs == nullptr || xdrs->ops == nullptr) return 0;
    auto *none = reinterpret_cast<AuthNone *>(auth);
    return xdrs->ops->putbytes(xdrs, none->marshalled, none->marshalledCount);
}

int none_validate(AUTH *, opaque_auth *) { return 1; }

int none_refresh(AUTH *, void *) { return 0; }

// The handle belongs to its state, which releases it.
void none_destroy(AUTH *) {}

const auth_ops kNoneOps = {none_nextverf, none_marshal, none_validate, none_refresh, none_destroy};

}  // namespace
}  // namespace tq

using namespace tq;

extern "C" {

AUTH *slauthnone_create(RPCState *state) noexcept {
    if (state == nullptr) return nullptr;
    if (state->authNone != nullptr) return &static_cast<AuthNone *>(state->authNone)->auth;
    auto *none = static_cast<AuthNone *>(std::calloc(1, sizeof(AuthNone)));
    if (none == nullptr) return nullptr;
    none->auth.ah_cred = kNullAuth;
    none->auth.ah_verf = kNullAuth;
    none->auth.ah_ops = &kNoneOps;
    XDR xdrs;
    slxdrmem_create(state, &xdrs, none->marshalled, kMarshalledSize, XDR_ENCODE);
    if (!xdr_opaque_auth(&xdrs, &none->auth.ah_cred) ||
        !xdr_opaque_auth(&xdrs, &none->auth.ah_verf)) {
        std::free(none);
        return nullptr;
    }
    none->marshalledCount = xdrs.ops->getpos(&xdrs);
    // One block from the C allocator: slrpc_quit releases it with the
    // state's other plain buffers.
    state->authNone = none;
    return &none->auth;
}

const opaque_auth *_null_auth_func(RPCState *) noexcept { return &kNullAuth; }

}  // extern "C"
