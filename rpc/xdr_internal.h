// Helpers shared by the XDR primitives and the stream kinds.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "tq/rpcstate.h"
#include "tq/xdr.h"

static_assert(std::endian::native == std::endian::little, "wire units are byte-swapped");

// Operation table of the memory stream; the primitives and the generated
// codecs (model/wire_walk.h) recognise it to move units and byte runs
// without going through the table.
extern "C" __attribute__((visibility("hidden"))) const xdr_ops tq_xdrmem_ops;

namespace tq {

inline constexpr const xdr_ops &xdrmem_ops = tq_xdrmem_ops;

// --- Bytes a decoder may count on -------------------------------------------
//
// A decoder never allocates more than the bytes that arrived can justify. Each
// stream kind may report how many bytes are still readable; the memory stream
// reports its bytes left. Other kinds (the record stream) plug in by
// registering a reporter for their operation table, e.g. once from their
// create function; registering the same table again is harmless.

// Bytes that can still be read from the stream, or -1 when its kind cannot
// tell.
using xdr_available_fn = long long (*)(XDR *xdrs);

// Registers (or replaces) the reporter of one stream kind. Returns false when
// the registry is full. Safe to call from any thread at any time.
bool xdr_register_available(const xdr_ops *ops, xdr_available_fn fn);

// Bytes that can still be read from the stream, or -1 when unknown.
long long xdr_bytes_available(XDR *xdrs);

// Whether `wireBytes` more bytes may be read: false only when the stream's
// kind knows it has fewer left. Used before an allocation sized by the wire.
inline bool xdr_wire_can_hold(XDR *xdrs, uint64_t wireBytes) {
    long long have = xdr_bytes_available(xdrs);
    return have < 0 || wireBytes <= static_cast<uint64_t>(have);
}

// Least wire size of one array element. Every element codec of the library
// codes at least one 4-byte unit (scalars, discriminants, counts, presence
// flags, non-empty fixed opaque data), so a count of c elements needs at least
// 4c bytes. A codec that codes nothing (tq_xdr_void) would be cut short by
// this bound, and no list of the library uses one.
inline constexpr uint64_t kLeastElementWireSize = 4;

// --- Units ------------------------------------------------------------------

inline uint64_t round_up4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

inline uint32_t load_be32(const char *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
inline void store_be32(char *p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// Bytes left of a memory stream, read as unsigned (a buffer may exceed 2 GiB).
inline uint32_t mem_left(const XDR *xdrs) { return static_cast<uint32_t>(xdrs->bytesLeft); }
inline void mem_advance(XDR *xdrs, uint32_t n) {
    xdrs->position += n;
    xdrs->bytesLeft = static_cast<int>(mem_left(xdrs) - n);
}

// One 32-bit unit through the memory fast path or the stream's table.
inline bool get_unit(XDR *xdrs, uint32_t *value) {
    if (xdrs->ops == &xdrmem_ops) {
        if (mem_left(xdrs) < 4) return false;
        *value = load_be32(xdrs->position);
        mem_advance(xdrs, 4);
        return true;
    }
    if (xdrs->ops == nullptr) return false;
    int32_t v;
    if (!xdrs->ops->getint32(xdrs, &v)) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}
inline bool put_unit(XDR *xdrs, uint32_t value) {
    if (xdrs->ops == &xdrmem_ops) {
        if (mem_left(xdrs) < 4) return false;
        store_be32(xdrs->position, value);
        mem_advance(xdrs, 4);
        return true;
    }
    if (xdrs->ops == nullptr) return false;
    int32_t v = static_cast<int32_t>(value);
    return xdrs->ops->putint32(xdrs, &v) != 0;
}

// Codes one unit in encode or decode mode; free mode does nothing and any
// other mode fails.
inline bool code_unit(XDR *xdrs, uint32_t *value) {
    switch (xdrs->mode) {
    case XDR_ENCODE: return put_unit(xdrs, *value);
    case XDR_DECODE: return get_unit(xdrs, value);
    case XDR_FREE: return true;
    default: return false;
    }
}

// Codes `count` consecutive 32-bit values (memory form: native 32-bit words,
// possibly unaligned) in encode or decode mode, as that many single units
// would. Takes the stream's inline buffer for the whole run when it can.
bool xdr_code_units(XDR *xdrs, char *words, uint32_t count);

// Logs an out-of-memory failure of a decoder through the stream's state.
void xdr_log_oom(XDR *xdrs, const char *what);

// --- Nesting --------------------------------------------------------------
//
// Decoding a recursive structure (a qualifier tree, nested lists) follows
// pointers and arrays as deep as the wire says; the depth of that walk on
// this thread is counted and refused beyond TQ_XDR_MAX_NESTING, so that a
// hostile message cannot exhaust the stack. Encoding and freeing walk what is
// in memory (at most what decoding built) and are not limited.
class DecodeNesting {
public:
    explicit DecodeNesting(const XDR *xdrs) : counted_(xdrs->mode == XDR_DECODE) {
        if (counted_) ++depth_;
    }
    ~DecodeNesting() {
        if (counted_) --depth_;
    }
    DecodeNesting(const DecodeNesting &) = delete;
    DecodeNesting &operator=(const DecodeNesting &) = delete;
    bool too_deep() const { return counted_ && depth_ > TQ_XDR_MAX_NESTING; }

private:
    // Initial-exec: one thread-pointer-relative access, no call to find it.
    __attribute__((tls_model("initial-exec"))) static thread_local unsigned depth_;
    bool counted_;
};

}  // namespace tq
