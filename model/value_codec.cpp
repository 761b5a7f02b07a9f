// Hand-written codecs of the typed value and of the attachment locations of
// layouts 6 and 11.
#include <cstdlib>
#include <cstring>

#include "model/codec_internal.h"
#include "tq/gen/value.h"

namespace {

constexpr unsigned kNoBound = ~0u;

enum : unsigned { kLocNone = 0, kLocFileName = 1, kLocBuffer = 2 };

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
        if (loc->locType == kLocFileName) return 0;
        if (!tq_xdr_u_int(xdrs, &loc->locType)) return 0;
        if (loc->locType == kLocNone) {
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
        if (loc->locType != kLocBuffer) {
            if (buf.length > 0 && buf.buffer != nullptr) {
                loc->locType = kLocBuffer;
            } else {
                std::free(buf.buffer);
                buf = TqBufStruct8{};
                loc->locType = kLocNone;
                std::memset(&loc->u, 0, sizeof loc->u);
            }
        }
        if (loc->locType == kLocBuffer) loc->u.buf = buf;
        return ok;
    }
    case XDR_FREE:
        if (loc->locType == kLocFileName) return Tq_xdr_string(xdrs, &loc->u.fileName, kNoBound);
        if (loc->locType == kLocNone) return 1;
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

// The data type, then the member for it. Types 49 and 50 send an attachment
// in layout 8 or 11; once it is coded the type reads 11, in every mode, as
// attachments always have in memory.
int xdr_TqValueStruct(XDR *xdrs, TqValueStruct *objp) noexcept {
    if (xdrs == nullptr || objp == nullptr) return 0;
    if (!tq_xdr_u_int(xdrs, &objp->dataType)) return 0;
    if (objp->dataType == 49 && Tq_xdr_api_protocol_vers() <= 11) objp->dataType = 50;
    auto &u = objp->u;
    switch (objp->dataType) {
    case 0: case 30: case 31: case 32:
        return 1;
    case 1: case 6: case 8: case 40:
        return tq_xdr_u_int(xdrs, &u.unsignedVal);
    case 2: case 13: case 14:
        return tq_xdr_int(xdrs, &u.intVal);
    case 3:
        return tq_xdr_double(xdrs, &u.realVal);
    case 4: case 5: case 10: case 42: case 43:
        return Tq_xdr_string(xdrs, &u.charVal, kNoBound);
    case 7:
        return xdr_TqTimestamp(xdrs, &u.timeVal);
    case 9:
        return code_pointer(xdrs, &u.byteListVal, xdr_TqByteList);
    case 11:
        return code_pointer(xdrs, &u.attachVal, xdr_TqAttachStruct6);
    case 12:
        return code_pointer(xdrs, &u.currencyVal, xdr_TqCurrencyStruct);
    case 41:
        return code_pointer(xdrs, &u.coordListVal, xdr_TqCoordList);
    case 49:
    case 50:
        if (!code_pointer(xdrs, &u.attachVal, objp->dataType == 49 ? xdr_TqAttachStruct8
                                                                    : xdr_TqAttachStruct11))
            return 0;
        objp->dataType = 11;
        return 1;
    default:
        return 0;
    }
}

}  // extern "C"
