// The codec hooks: strings, fixed opaque data, counted bytes and the guards.
#include <cstring>

#include "model/codec_internal.h"

namespace {
// Coded in place of a null text; never written (decoding a null pointer
// allocates, so this is only ever read by the encoder).
char emptyText[1] = "";
}  // namespace

extern "C" {

int Tq_xdr_string(XDR *xdrs, char **text, unsigned int maximum) noexcept {
    if (xdrs == nullptr || text == nullptr) return 0;
    if (xdrs->mode == XDR_ENCODE && *text == nullptr) {
        char *empty = emptyText;
        return tq_xdr_string(xdrs, &empty, maximum);
    }
    return tq_xdr_string(xdrs, text, maximum);
}

int Tq_xdr_opaque(XDR *xdrs, char *data, unsigned int size) noexcept {
    return tq_xdr_opaque(xdrs, data, size);
}

int Tq_xdr_bytes(XDR *xdrs, char **data, unsigned int *length, unsigned int maximum) noexcept {
    return tq_xdr_bytes(xdrs, data, length, maximum);
}

int xdr_TqsGuardOpaqueOn(XDR *, void *) noexcept { return 1; }
int xdr_TqsGuardOpaqueOff(XDR *, void *) noexcept { return 1; }

int Tq_xdr_api_protocol_vers(void) noexcept { return 12; }

int tq_xdr_inplace_string(XDR *xdrs, char *array, unsigned int size, unsigned int maximum) noexcept {
    if (xdrs == nullptr || array == nullptr) return 0;
    if (xdrs->mode == XDR_FREE) return 1;
    if (xdrs->mode == XDR_ENCODE) {
        // Measure within the array: an unterminated array must not be read
        // past its end.
        size_t length = strnlen(array, size);
        if (length >= size || length > maximum) return 0;
    } else if (xdrs->mode == XDR_DECODE) {
        // The decoded text and its terminator must fit the array.
        if (maximum >= size) maximum = size - 1;
    }
    char *p = array;
    return tq_xdr_string(xdrs, &p, maximum);
}

}  // extern "C"
