// Hand-written codecs of the typed value and of the attachment locations of
// layouts 6 and 11.
#include <cstdlib>
#include <cstring>

#include "model/codec_internal.h"
#include "tq/gen/value.h"

namespace {

constexpr unsigned kNoBound = ~0u;

// A location of layout 6 or 11 sends the location type and then a buffer,
// whatever the type says, while the memory (that of layout 8) holds a file
// name under type 1 and a buffer under type 2. The memory is read and
// written by its type so that a buffer is never taken for a file name or
// the other way round:
//  - encoding a file name fails (neither layout can carry one), type 0 sends
//    an empty buffer, any other type its buffer;
//  - decoding keeps a buffer only under type 2: a buffer that came with
//    another type is stored as type 2, an empty one is dropped as type 0;
//  - free mode releases by the type: type 1 the file name, type 0 nothing,
//    any other type the buffer.
int code_location(XDR *xdrs, TqLocStruct8 *loc, xdrproc_t bufferCodec) {
    if (xdrs == nullptr || loc == nullptr) return 0;
    switch (xdrs->mode) {
    case XDR_ENCODE: {
        if (loc->locType == TQ_LOC_FILENAME) return 0;
        if (!tq_xdr_u_int(xdrs, &loc->locType)) return 0;
        if (loc->locType == TQ_LOC_NONE) {
            TqBufStruct8 none{};
            return bufferCodec(xdrs, &none);
        }
        return bufferCodec(xdrs, &loc->u.buf);
    }
    case XDR_DECODE: {
        if (!tq_xdr_u_int(xdrs, &loc->locType)) return 0;
        // Decoded apart and stored by the resulting type, also after a
        // failure, so that releasing the location finds what was allocated.
        TqBufStruct8 buf{};
        int ok = bufferCodec(xdrs, &buf);
        if (loc->locType != TQ_LOC_BUFFER) {
            if (buf.length > 0 && buf.buffer != nullptr) {
                loc->locType = TQ_LOC_BUFFER;
            } else {
                std::free(buf.buffer);
                buf = TqBufStruct8{};
                loc->locType = TQ_LOC_NONE;
                std::memset(&loc->u, 0, sizeof loc->u);
            }
        }
        if (loc->locType == TQ_LOC_BUFFER) loc->u.buf = buf;
        return ok;
    }
    case XDR_FREE:
        if (loc->locType == TQ_LOC_FILENAME) return Tq_xdr_string(xdrs, &loc->u.fileName, kNoBound);
        if (loc->locType == TQ_LOC_NONE) return 1;
        return bufferCodec(xdrs, &loc->u.buf);
    default: return 0;
    }
}

template <class T>
int code_pointer(XDR *xdrs, T **object, int (*codec)(XDR *, T *)) {
    return tq_xdr_pointer(xdrs, reinterpret_cast<char **>(object), sizeof(T),
                          reinterpret_cast<xdrproc_t>(codec));
}

}  // namespace

extern "C" {

int xdr_TqLocStruct6(XDR *xdrs, TqLocStruct6 *objp) noexcept {
    return code_location(xdrs, objp, reinterpret_cast<xdrproc_t>(xdr_TqBufStruct6));
}

int xdr_TqLocStruct11(XDR *xdrs, TqLocStruct11 *objp) noexcept {
    return code_location(xdrs, objp, reinterpret_cast<xdrproc_t>(xdr_TqBufStruct8));
}

// The data type, then the member for it. The wire-only attachment types send
// an attachment in layout 8 or 11; once it is coded the type reads
// TQ_DATA_TYPE_ATTACH, in every mode, as attachments always have in memory.
int xdr_TqValueStruct(XDR *xdrs, TqValueStruct *objp) noexcept {
    if (xdrs == nullptr || objp == nullptr) return 0;
    if (!tq_xdr_u_int(xdrs, &objp->dataType)) return 0;
    if (objp->dataType == TQ_DATA_TYPE_ATTACH_8 && Tq_xdr_api_protocol_vers() <= 11)
        objp->dataType = TQ_DATA_TYPE_ATTACH_11;
    auto &u = objp->u;
    switch (objp->dataType) {
    case TQ_DATA_TYPE_NONE: case TQ_DATA_TYPE_NONE_30: case TQ_DATA_TYPE_NONE_31:
    case TQ_DATA_TYPE_NONE_32:
        return 1;
    case TQ_DATA_TYPE_UNSIGNED_1: case TQ_DATA_TYPE_ENUM: case TQ_DATA_TYPE_ENUM_8:
    case TQ_DATA_TYPE_UNSIGNED_40:
        return tq_xdr_u_int(xdrs, &u.unsignedVal);
    case TQ_DATA_TYPE_INTEGER: case TQ_DATA_TYPE_DATE: case TQ_DATA_TYPE_INTEGER_14:
        return tq_xdr_int(xdrs, &u.intVal);
    case TQ_DATA_TYPE_REAL:
        return tq_xdr_double(xdrs, &u.realVal);
    case TQ_DATA_TYPE_CHAR: case TQ_DATA_TYPE_DIARY: case TQ_DATA_TYPE_DECIMAL:
    case TQ_DATA_TYPE_VIEW: case TQ_DATA_TYPE_DISPLAY:
        return Tq_xdr_string(xdrs, &u.charVal, kNoBound);
    case TQ_DATA_TYPE_TIME:
        return xdr_TqTimestamp(xdrs, &u.timeVal);
    case TQ_DATA_TYPE_BYTES:
        return code_pointer(xdrs, &u.byteListVal, xdr_TqByteList);
    case TQ_DATA_TYPE_ATTACH:
        return code_pointer(xdrs, &u.attachVal, xdr_TqAttachStruct6);
    case TQ_DATA_TYPE_CURRENCY:
        return code_pointer(xdrs, &u.currencyVal, xdr_TqCurrencyStruct);
    case TQ_DATA_TYPE_COORDS:
        return code_pointer(xdrs, &u.coordListVal, xdr_TqCoordList);
    case TQ_DATA_TYPE_ATTACH_8:
    case TQ_DATA_TYPE_ATTACH_11:
        if (!code_pointer(xdrs, &u.attachVal,
                          objp->dataType == TQ_DATA_TYPE_ATTACH_8 ? xdr_TqAttachStruct8
                                                                  : xdr_TqAttachStruct11))
            return 0;
        objp->dataType = TQ_DATA_TYPE_ATTACH;
        return 1;
    default:
        return 0;
    }
}

}  // extern "C"
