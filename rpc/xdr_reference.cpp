// XDR primitives that follow pointers and select union arms.
#include <cstdlib>

#include "rpc/xdr_internal.h"

using namespace tq;

__attribute__((tls_model("initial-exec"))) thread_local unsigned tq::DecodeNesting::depth_ = 0;

extern "C" {

TQ_API int xdr_reference(XDR *xdrs, char **object, unsigned int objectSize, xdrproc_t codec) noexcept {
    if (xdrs == nullptr || object == nullptr || codec == nullptr) return 0;
    if (xdrs->mode > XDR_FREE) return 0;
    char *loc = *object;
    if (loc == nullptr) {
        switch (xdrs->mode) {
        case XDR_DECODE:
            loc = static_cast<char *>(std::calloc(1, objectSize ? objectSize : 1));
            if (loc == nullptr) {
                xdr_log_oom(xdrs, "reference");
                return 0;
            }
            *object = loc;
            break;
        case XDR_FREE: return 1;
        default: return 0;  // encode: no object to send
        }
    }
    int stat;
    {
        DecodeNesting nesting(xdrs);
        stat = nesting.too_deep() ? 0 : codec(xdrs, loc);
    }
    if (xdrs->mode == XDR_FREE) {
        std::free(loc);
        *object = nullptr;
    }
    return stat;
}

TQ_API int tq_xdr_pointer(XDR *xdrs, char **object, unsigned int objectSize, xdrproc_t codec) noexcept {
    if (xdrs == nullptr || object == nullptr || codec == nullptr) return 0;
    int present = *object != nullptr;
    if (!tq_xdr_bool(xdrs, &present)) return 0;
    if (!present) {
        *object = nullptr;
        return 1;
    }
    return xdr_reference(xdrs, object, objectSize, codec);
}

TQ_API int xdr_union(XDR *xdrs, int *discriminant, char *storage, const struct xdr_discrim *arms,
                     xdrproc_t defaultCodec) noexcept {
    if (xdrs == nullptr || discriminant == nullptr) return 0;
    if (!tq_xdr_enum(xdrs, discriminant)) return 0;
    int d = *discriminant;
    for (const xdr_discrim *arm = arms; arm != nullptr && arm->proc != nullptr; ++arm) {
        if (arm->value == d) return arm->proc(xdrs, storage);
    }
    return defaultCodec ? defaultCodec(xdrs, storage) : 0;
}

}  // extern "C"
