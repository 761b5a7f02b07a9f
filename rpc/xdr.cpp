// XDR primitives: integers, characters, booleans, enumerations, hypers,
// fixed opaque data, counted bytes and strings.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "rpc/xdr_internal.h"

namespace tq {

void xdr_log_oom(XDR *xdrs, const char *what) {
    if (xdrs->state) slrpc_syslog(xdrs->state, 3, "xdr_%s: out of memory", what);
}

namespace {

// One long through getlong/putlong: the low 32 bits travel; the value read
// comes back zero-extended from the stream.
bool get_long_unit(XDR *xdrs, uint32_t *value) {
    if (xdrs->ops == &xdrmem_ops) return get_unit(xdrs, value);
    if (xdrs->ops == nullptr) return false;
    long v;
    if (!xdrs->ops->getlong(xdrs, &v)) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool put_long_unit(XDR *xdrs, uint32_t value) {
    if (xdrs->ops == &xdrmem_ops) return put_unit(xdrs, value);
    if (xdrs->ops == nullptr) return false;
    long v = static_cast<long>(value);
    return xdrs->ops->putlong(xdrs, &v) != 0;
}

// Reads `count` bytes of data and skips the padding after them.
bool get_opaque(XDR *xdrs, char *data, uint32_t count) {
    uint32_t pad = (4 - (count & 3)) & 3;
    if (xdrs->ops == &xdrmem_ops) {
        if (mem_left(xdrs) < count) return false;
        std::memcpy(data, xdrs->position, count);
        mem_advance(xdrs, count);
        if (mem_left(xdrs) < pad) return false;
        mem_advance(xdrs, pad);
        return true;
    }
    if (xdrs->ops == nullptr) return false;
    if (!xdrs->ops->getbytes(xdrs, data, count)) return false;
    if (pad == 0) return true;
    char scratch[4];
    return xdrs->ops->getbytes(xdrs, scratch, pad) != 0;
}

// Writes `count` bytes of data and zero bytes up to the next unit.
bool put_opaque(XDR *xdrs, const char *data, uint32_t count) {
    static constexpr char zeros[4] = {0, 0, 0, 0};
    uint32_t pad = (4 - (count & 3)) & 3;
    if (xdrs->ops == &xdrmem_ops) {
        if (mem_left(xdrs) < count) return false;
        std::memcpy(xdrs->position, data, count);
        mem_advance(xdrs, count);
        if (mem_left(xdrs) < pad) return false;
        std::memset(xdrs->position, 0, pad);
        mem_advance(xdrs, pad);
        return true;
    }
    if (xdrs->ops == nullptr) return false;
    if (!xdrs->ops->putbytes(xdrs, data, count)) return false;
    return pad == 0 || xdrs->ops->putbytes(xdrs, zeros, pad) != 0;
}

// Signed and unsigned values narrower than a unit: widened when encoding,
// the low bits kept when decoding.
template <typename T, typename Wide>
int code_narrow(XDR *xdrs, T *value) {
    if (xdrs == nullptr || value == nullptr) return 0;
    uint32_t unit;
    switch (xdrs->mode) {
    case XDR_ENCODE:
        return put_unit(xdrs, static_cast<uint32_t>(static_cast<Wide>(*value)));
    case XDR_DECODE:
        if (!get_unit(xdrs, &unit)) return 0;
        *value = static_cast<T>(unit);
        return 1;
    case XDR_FREE: return 1;
    default: return 0;
    }
}

int code_int32(XDR *xdrs, void *value) {
    if (xdrs == nullptr || value == nullptr) return 0;
    uint32_t unit;
    switch (xdrs->mode) {
    case XDR_ENCODE:
        std::memcpy(&unit, value, 4);
        return put_unit(xdrs, unit);
    case XDR_DECODE:
        if (!get_unit(xdrs, &unit)) return 0;
        std::memcpy(value, &unit, 4);
        return 1;
    case XDR_FREE: return 1;
    default: return 0;
    }
}

int code_hyper(XDR *xdrs, void *value) {
    if (xdrs == nullptr || value == nullptr) return 0;
    uint64_t v;
    uint32_t hi, lo;
    switch (xdrs->mode) {
    case XDR_ENCODE:
        std::memcpy(&v, value, 8);
        return put_unit(xdrs, static_cast<uint32_t>(v >> 32)) &&
               put_unit(xdrs, static_cast<uint32_t>(v));
    case XDR_DECODE:
        if (!get_unit(xdrs, &hi) || !get_unit(xdrs, &lo)) return 0;
        v = (static_cast<uint64_t>(hi) << 32) | lo;
        std::memcpy(value, &v, 8);
        return 1;
    default:
        return 1;  // free and any other mode: nothing to do
    }
}

}  // namespace
}  // namespace tq

using namespace tq;

extern "C" {

TQ_API int tq_xdr_void(XDR *, void *) noexcept { return 1; }

TQ_API int tq_xdr_int(XDR *xdrs, int *value) noexcept { return code_int32(xdrs, value); }
TQ_API int tq_xdr_u_int(XDR *xdrs, unsigned int *value) noexcept { return code_int32(xdrs, value); }
TQ_API int tq_xdr_enum(XDR *xdrs, int *value) noexcept { return code_int32(xdrs, value); }

TQ_API int tq_xdr_long(XDR *xdrs, long *value) noexcept {
    if (xdrs == nullptr || value == nullptr) return 0;
    uint32_t unit;
    switch (xdrs->mode) {
    case XDR_ENCODE: return put_long_unit(xdrs, static_cast<uint32_t>(*value));
    case XDR_DECODE:
        if (!get_long_unit(xdrs, &unit)) return 0;
        *value = static_cast<int32_t>(unit);  // sign-extended
        return 1;
    case XDR_FREE: return 1;
    default: return 0;
    }
}

TQ_API int tq_xdr_u_long(XDR *xdrs, unsigned long *value) noexcept {
    if (xdrs == nullptr || value == nullptr) return 0;
    uint32_t unit;
    switch (xdrs->mode) {
    case XDR_ENCODE: return put_long_unit(xdrs, static_cast<uint32_t>(*value));
    case XDR_DECODE:
        if (!get_long_unit(xdrs, &unit)) return 0;
        *value = unit;  // zero-extended
        return 1;
    case XDR_FREE: return 1;
    default: return 0;
    }
}

TQ_API int tq_xdr_short(XDR *xdrs, short *value) noexcept { return code_narrow<short, int32_t>(xdrs, value); }
TQ_API int tq_xdr_u_short(XDR *xdrs, unsigned short *value) noexcept {
    return code_narrow<unsigned short, uint32_t>(xdrs, value);
}
TQ_API int tq_xdr_char(XDR *xdrs, char *value) noexcept {
    return code_narrow<char, int32_t>(xdrs, value);
}
TQ_API int tq_xdr_u_char(XDR *xdrs, unsigned char *value) noexcept {
    return code_narrow<unsigned char, uint32_t>(xdrs, value);
}

TQ_API int tq_xdr_bool(XDR *xdrs, int *value) noexcept {
    if (xdrs == nullptr || value == nullptr) return 0;
    uint32_t unit;
    switch (xdrs->mode) {
    case XDR_ENCODE: return put_unit(xdrs, *value ? 1u : 0u);
    case XDR_DECODE:
        if (!get_unit(xdrs, &unit)) return 0;
        *value = unit ? 1 : 0;
        return 1;
    case XDR_FREE: return 1;
    default: return 0;
    }
}

TQ_API int xdr_hyper(XDR *xdrs, int64_t *value) noexcept { return code_hyper(xdrs, value); }
TQ_API int xdr_u_hyper(XDR *xdrs, uint64_t *value) noexcept { return code_hyper(xdrs, value); }
TQ_API int xdr_longlong_t(XDR *xdrs, long long *value) noexcept { return code_hyper(xdrs, value); }
TQ_API int xdr_u_longlong_t(XDR *xdrs, unsigned long long *value) noexcept {
    return code_hyper(xdrs, value);
}

TQ_API int tq_xdr_opaque(XDR *xdrs, char *data, unsigned int count) noexcept {
    if (xdrs == nullptr) return 0;
    switch (xdrs->mode) {
    case XDR_ENCODE:
        if (count == 0) return 1;
        return data != nullptr && put_opaque(xdrs, data, count);
    case XDR_DECODE:
        if (count == 0) return 1;
        return data != nullptr && get_opaque(xdrs, data, count);
    case XDR_FREE: return 1;
    default: return 0;
    }
}

TQ_API int tq_xdr_bytes(XDR *xdrs, char **data, unsigned int *count, unsigned int maximum) noexcept {
    if (xdrs == nullptr || data == nullptr || count == nullptr) return 0;
    if (!code_unit(xdrs, count)) return 0;
    uint32_t n = *count;
    if (n > maximum && xdrs->mode != XDR_FREE) return 0;
    switch (xdrs->mode) {
    case XDR_DECODE:
        if (n == 0) return 1;
        // The bytes and their padding must all still be on the wire.
        if (!xdr_wire_can_hold(xdrs, round_up4(n))) return 0;
        if (*data == nullptr) {
            // One byte more, zeroed: counted texts are handed on as text
            // pointers. The stored length stays the wire's.
            *data = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
            if (*data == nullptr) {
                xdr_log_oom(xdrs, "bytes");
                return 0;
            }
            (*data)[n] = '\0';
        }
        return get_opaque(xdrs, *data, n);
    case XDR_ENCODE:
        if (n == 0) return 1;
        return *data != nullptr && put_opaque(xdrs, *data, n);
    case XDR_FREE:
        std::free(*data);
        *data = nullptr;
        return 1;
    default: return 0;
    }
}

TQ_API int xdr_netobj(XDR *xdrs, struct netobj *object) noexcept {
    if (object == nullptr) return 0;
    return tq_xdr_bytes(xdrs, &object->n_bytes, &object->n_len, 1024);
}

TQ_API int tq_xdr_string(XDR *xdrs, char **text, unsigned int maximum) noexcept {
    if (xdrs == nullptr || text == nullptr) return 0;
    char *s = *text;
    uint32_t size = 0;
    switch (xdrs->mode) {
    case XDR_FREE:
        if (s == nullptr) return 1;
        if (maximum == UINT_MAX) {
            // No bound to check: nothing to measure before the release.
            std::free(s);
            *text = nullptr;
            return 1;
        }
        [[fallthrough]];
    case XDR_ENCODE:
        if (s != nullptr) {
            size_t len = std::strlen(s);
            if (len > UINT_MAX) return 0;
            size = static_cast<uint32_t>(len);
        }
        break;
    case XDR_DECODE: break;
    default: return 0;
    }
    if (!code_unit(xdrs, &size)) return 0;
    if (size > maximum) return 0;

    switch (xdrs->mode) {
    case XDR_DECODE: {
        // size + 1 is taken in 64 bits: a length of all bits set cannot wrap
        // to an empty block, and no stream can carry that many bytes anyway.
        uint64_t need = static_cast<uint64_t>(size) + 1;
        if (need > UINT_MAX) return 0;
        if (!xdr_wire_can_hold(xdrs, round_up4(size))) return 0;
        if (s == nullptr) {
            s = static_cast<char *>(std::malloc(need));
            if (s == nullptr) {
                xdr_log_oom(xdrs, "string");
                return 0;
            }
            *text = s;
        }
        s[size] = '\0';
        return size == 0 || get_opaque(xdrs, s, size);
    }
    case XDR_ENCODE:
        return size == 0 || put_opaque(xdrs, s, size);
    default:  // XDR_FREE
        std::free(s);
        *text = nullptr;
        return 1;
    }
}

TQ_API int xdr_wrapstring(XDR *xdrs, char **text) noexcept {
    return tq_xdr_string(xdrs, text, UINT_MAX) ? 1 : 0;
}

}  // extern "C"
