// XDR primitives of arrays: counted arrays and fixed vectors of elements
// coded by an element codec, with a bulk path for 32-bit elements.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "model/wire_walk.h"
#include "rpc/xdr_internal.h"

namespace tq {
namespace {

// Units per inline request on streams other than the memory stream: small
// enough to fit a record stream's buffer, large enough to amortise the call.
constexpr uint32_t kInlineChunkUnits = 256;

void swap_out(char *wire, const char *words, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v;
        std::memcpy(&v, words + 4 * size_t{i}, 4);
        store_be32(wire + 4 * size_t{i}, v);
    }
}

void swap_in(char *words, const char *wire, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = load_be32(wire + 4 * size_t{i});
        std::memcpy(words + 4 * size_t{i}, &v, 4);
    }
}

bool units_one_by_one(XDR *xdrs, char *words, uint32_t n) {
    bool enc = xdrs->mode == XDR_ENCODE;
    for (uint32_t i = 0; i < n; ++i) {
        char *w = words + 4 * size_t{i};
        uint32_t v;
        if (enc) {
            std::memcpy(&v, w, 4);
            if (!put_unit(xdrs, v)) return false;
        } else {
            if (!get_unit(xdrs, &v)) return false;
            std::memcpy(w, &v, 4);
        }
    }
    return true;
}

// Element codecs whose memory form is one 32-bit word coded as one unit.
bool is_word_codec(xdrproc_t codec, unsigned int elementSize) {
    return elementSize == 4 &&
           (codec == reinterpret_cast<xdrproc_t>(&tq_xdr_int) ||
            codec == reinterpret_cast<xdrproc_t>(&tq_xdr_u_int) ||
            codec == reinterpret_cast<xdrproc_t>(&tq_xdr_enum) ||
            codec == reinterpret_cast<xdrproc_t>(&tq_xdr_float));
}

// Unbounded texts (xdr_wrapstring) move through the inline text path of the
// generated codecs: one cursor for the whole list.
bool code_texts(XDR *xdrs, char **texts, uint32_t count) {
    if (xdrs->mode == XDR_FREE) {
        for (uint32_t i = 0; i < count; ++i) {
            std::free(texts[i]);
            texts[i] = nullptr;
        }
        return true;
    }
    tq_wire w;
    tq_wire_open(&w, xdrs);
    bool ok = true;
    if (xdrs->mode == XDR_DECODE) {
        for (uint32_t i = 0; ok && i < count; ++i) ok = tq_dec_string(&w, &texts[i], UINT_MAX) != 0;
    } else {
        for (uint32_t i = 0; ok && i < count; ++i) ok = tq_enc_string(&w, &texts[i], UINT_MAX) != 0;
    }
    tq_wire_close(&w);
    return ok;
}

bool code_elements(XDR *xdrs, char *target, uint32_t count, unsigned int elementSize,
                   xdrproc_t codec) {
    if (is_word_codec(codec, elementSize)) {
        // These elements own nothing: free mode has nothing to walk.
        return xdrs->mode == XDR_FREE || xdr_code_units(xdrs, target, count);
    }
    if (codec == reinterpret_cast<xdrproc_t>(&xdr_wrapstring) && elementSize == sizeof(char *))
        return code_texts(xdrs, reinterpret_cast<char **>(target), count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!codec(xdrs, target + size_t{i} * elementSize)) return false;
    }
    return true;
}

}  // namespace

bool xdr_code_units(XDR *xdrs, char *words, uint32_t count) {
    bool enc = xdrs->mode == XDR_ENCODE;
    if (xdrs->ops == &xdrmem_ops) {
        if (uint64_t{count} * 4 > mem_left(xdrs)) {
            // Not all fit: code the units that do, as single units would.
            return units_one_by_one(xdrs, words, count);
        }
        uint32_t bytes = count * 4;
        if (enc) swap_out(xdrs->position, words, count);
        else swap_in(words, xdrs->position, count);
        mem_advance(xdrs, bytes);
        return true;
    }
    if (xdrs->ops == nullptr) return false;
    while (count > 0) {
        uint32_t n = count < kInlineChunkUnits ? count : kInlineChunkUnits;
        // A stream kind without an inline operation codes unit by unit.
        char *wire = xdrs->ops->inline_ != nullptr ? reinterpret_cast<char *>(xdrs->ops->inline_(xdrs, n * 4))
                                                   : nullptr;
        if (wire != nullptr) {
            if (enc) swap_out(wire, words, n);
            else swap_in(words, wire, n);
        } else if (!units_one_by_one(xdrs, words, n)) {
            return false;
        }
        words += 4 * size_t{n};
        count -= n;
    }
    return true;
}

}  // namespace tq

using namespace tq;

extern "C" {

TQ_API int tq_xdr_array(XDR *xdrs, char **elements, unsigned int *count, unsigned int maximum,
                        unsigned int elementSize, xdrproc_t elementCodec) noexcept {
    if (xdrs == nullptr || elements == nullptr || count == nullptr || elementCodec == nullptr ||
        elementSize == 0)
        return 0;
    if (xdrs->mode > XDR_FREE) return 0;
    if (!code_unit(xdrs, count)) return 0;
    uint32_t c = *count;
    uint64_t total = uint64_t{c} * elementSize;
    if ((c > maximum || total > UINT_MAX) && xdrs->mode != XDR_FREE) return 0;

    char *target = *elements;
    if (target == nullptr) {
        switch (xdrs->mode) {
        case XDR_DECODE:
            if (c == 0) return 1;
            // Each element takes at least one unit on the wire.
            if (!xdr_wire_can_hold(xdrs, uint64_t{c} * kLeastElementWireSize)) return 0;
            target = static_cast<char *>(std::calloc(c, elementSize));
            if (target == nullptr) {
                xdr_log_oom(xdrs, "array");
                return 0;
            }
            *elements = target;
            break;
        case XDR_FREE: return 1;
        default:  // encode: nothing to send from
            return c == 0 ? 1 : 0;
        }
    }

    int stat;
    {
        DecodeNesting nesting(xdrs);
        stat = !nesting.too_deep() && code_elements(xdrs, target, c, elementSize, elementCodec) ? 1 : 0;
    }
    if (xdrs->mode == XDR_FREE) {
        std::free(*elements);
        *elements = nullptr;
    }
    return stat;
}

TQ_API int tq_xdr_vector(XDR *xdrs, char *elements, unsigned int count, unsigned int elementSize,
                         xdrproc_t elementCodec) noexcept {
    if (xdrs == nullptr || elementCodec == nullptr) return 0;
    if (xdrs->mode > XDR_FREE) return 0;
    if (count == 0) return 1;
    if (elements == nullptr || elementSize == 0) return 0;
    return code_elements(xdrs, elements, count, elementSize, elementCodec) ? 1 : 0;
}

}  // extern "C"
