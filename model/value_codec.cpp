// Hand-written codecs of the typed value and of the attachment locations of
// layouts 6 and 11.
#include <cstdlib>
#include <cstring>

#include "model/codec_internal.h"
#include "value_walk.h"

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

}  // namespace

extern "C" {

int xdr_TqLocStruct6(XDR *xdrs, TqLocStruct6 *objp) noexcept {
    return code_location(xdrs, objp, reinterpret_cast<xdrproc_t>(xdr_TqBufStruct6));
}

int xdr_TqLocStruct11(XDR *xdrs, TqLocStruct11 *objp) noexcept {
    return code_location(xdrs, objp, reinterpret_cast<xdrproc_t>(xdr_TqBufStruct8));
}

}  // extern "C"

// The typed value: the data type, then the member for it. The wire-only
// attachment types send an attachment in layout 8 or 11; once it is coded the
// type reads TQ_DATA_TYPE_ATTACH, in every mode, as attachments always have
// in memory. An unknown type fails after the type was coded. The three walks
// take part in the generated codecs' walks (model/wire_walk.h).

namespace {

// The layout an attachment of data type 49 or 50 travels in, by the
// protocol version the codecs assume.
unsigned wire_attach_type(unsigned dataType) {
    if (dataType == TQ_DATA_TYPE_ATTACH_8 && Tq_xdr_api_protocol_vers() <= 11)
        return TQ_DATA_TYPE_ATTACH_11;
    return dataType;
}

// An optional value through a decode walk.
template <class T>
int dec_optional(tq_wire *__restrict w, T **object, int (*walk)(tq_wire *__restrict, T *) noexcept) {
    int present;
    if (!tq_dec_optional(w, reinterpret_cast<void **>(object), sizeof(T), &present)) return 0;
    return !present || walk(w, *object);
}

template <class T>
int enc_optional(tq_wire *__restrict w, T *object, int (*walk)(tq_wire *__restrict, T *) noexcept) {
    if (!tq_enc_optional(w, object)) return 0;
    return object == nullptr || walk(w, object);
}

template <class T>
int free_optional(XDR *xdrs, T **object, int (*walk)(XDR *, T *) noexcept) {
    if (*object == nullptr) return 1;
    int ok = walk(xdrs, *object);
    std::free(*object);
    *object = nullptr;
    return ok;
}

}  // namespace

extern "C" {

int tq_enc_TqValueStruct(tq_wire *__restrict w, TqValueStruct *objp) noexcept {
    if (!tq_enc_u_int(w, &objp->dataType)) return 0;
    objp->dataType = wire_attach_type(objp->dataType);
    auto &u = objp->u;
    switch (objp->dataType) {
    case TQ_DATA_TYPE_NONE: case TQ_DATA_TYPE_NONE_30: case TQ_DATA_TYPE_NONE_31:
    case TQ_DATA_TYPE_NONE_32:
        return 1;
    case TQ_DATA_TYPE_UNSIGNED_1: case TQ_DATA_TYPE_ENUM: case TQ_DATA_TYPE_ENUM_8:
    case TQ_DATA_TYPE_UNSIGNED_40:
        return tq_enc_u_int(w, &u.unsignedVal);
    case TQ_DATA_TYPE_INTEGER: case TQ_DATA_TYPE_DATE: case TQ_DATA_TYPE_INTEGER_14:
        return tq_enc_int(w, &u.intVal);
    case TQ_DATA_TYPE_REAL:
        return tq_enc_double(w, &u.realVal);
    case TQ_DATA_TYPE_CHAR: case TQ_DATA_TYPE_DIARY: case TQ_DATA_TYPE_DECIMAL:
    case TQ_DATA_TYPE_VIEW: case TQ_DATA_TYPE_DISPLAY:
        return tq_enc_string(w, &u.charVal, kNoBound);
    case TQ_DATA_TYPE_TIME:
        return tq_enc_int(w, &u.timeVal);
    case TQ_DATA_TYPE_BYTES:
        return enc_optional(w, u.byteListVal, tq_enc_TqByteList);
    case TQ_DATA_TYPE_ATTACH:
        return enc_optional(w, u.attachVal, tq_enc_TqAttachStruct6);
    case TQ_DATA_TYPE_CURRENCY:
        return enc_optional(w, u.currencyVal, tq_enc_TqCurrencyStruct);
    case TQ_DATA_TYPE_COORDS:
        return enc_optional(w, u.coordListVal, tq_enc_TqCoordList);
    case TQ_DATA_TYPE_ATTACH_8:
    case TQ_DATA_TYPE_ATTACH_11: {
        int ok = objp->dataType == TQ_DATA_TYPE_ATTACH_8 ? enc_optional(w, u.attachVal, tq_enc_TqAttachStruct8)
                                                         : enc_optional(w, u.attachVal, tq_enc_TqAttachStruct11);
        if (!ok) return 0;
        objp->dataType = TQ_DATA_TYPE_ATTACH;
        return 1;
    }
    default:
        return 0;
    }
}

int tq_dec_TqValueStruct(tq_wire *__restrict w, TqValueStruct *objp) noexcept {
    if (!tq_dec_u_int(w, &objp->dataType)) return 0;
    objp->dataType = wire_attach_type(objp->dataType);
    auto &u = objp->u;
    switch (objp->dataType) {
    case TQ_DATA_TYPE_NONE: case TQ_DATA_TYPE_NONE_30: case TQ_DATA_TYPE_NONE_31:
    case TQ_DATA_TYPE_NONE_32:
        return 1;
    case TQ_DATA_TYPE_UNSIGNED_1: case TQ_DATA_TYPE_ENUM: case TQ_DATA_TYPE_ENUM_8:
    case TQ_DATA_TYPE_UNSIGNED_40:
        return tq_dec_u_int(w, &u.unsignedVal);
    case TQ_DATA_TYPE_INTEGER: case TQ_DATA_TYPE_DATE: case TQ_DATA_TYPE_INTEGER_14:
        return tq_dec_int(w, &u.intVal);
    case TQ_DATA_TYPE_REAL:
        return tq_dec_double(w, &u.realVal);
    case TQ_DATA_TYPE_CHAR: case TQ_DATA_TYPE_DIARY: case TQ_DATA_TYPE_DECIMAL:
    case TQ_DATA_TYPE_VIEW: case TQ_DATA_TYPE_DISPLAY:
        return tq_dec_string(w, &u.charVal, kNoBound);
    case TQ_DATA_TYPE_TIME:
        return tq_dec_int(w, &u.timeVal);
    case TQ_DATA_TYPE_BYTES:
        return dec_optional(w, &u.byteListVal, tq_dec_TqByteList);
    case TQ_DATA_TYPE_ATTACH:
        return dec_optional(w, &u.attachVal, tq_dec_TqAttachStruct6);
    case TQ_DATA_TYPE_CURRENCY:
        return dec_optional(w, &u.currencyVal, tq_dec_TqCurrencyStruct);
    case TQ_DATA_TYPE_COORDS:
        return dec_optional(w, &u.coordListVal, tq_dec_TqCoordList);
    case TQ_DATA_TYPE_ATTACH_8:
    case TQ_DATA_TYPE_ATTACH_11: {
        int ok = objp->dataType == TQ_DATA_TYPE_ATTACH_8 ? dec_optional(w, &u.attachVal, tq_dec_TqAttachStruct8)
                                                         : dec_optional(w, &u.attachVal, tq_dec_TqAttachStruct11);
        if (!ok) return 0;
        objp->dataType = TQ_DATA_TYPE_ATTACH;
        return 1;
    }
    default:
        return 0;
    }
}

int tq_free_TqValueStruct(XDR *xdrs, TqValueStruct *objp) noexcept {
    objp->dataType = wire_attach_type(objp->dataType);
    auto &u = objp->u;
    switch (objp->dataType) {
    case TQ_DATA_TYPE_NONE: case TQ_DATA_TYPE_NONE_30: case TQ_DATA_TYPE_NONE_31:
    case TQ_DATA_TYPE_NONE_32:
    case TQ_DATA_TYPE_UNSIGNED_1: case TQ_DATA_TYPE_ENUM: case TQ_DATA_TYPE_ENUM_8:
    case TQ_DATA_TYPE_UNSIGNED_40:
    case TQ_DATA_TYPE_INTEGER: case TQ_DATA_TYPE_DATE: case TQ_DATA_TYPE_INTEGER_14:
    case TQ_DATA_TYPE_REAL:
    case TQ_DATA_TYPE_TIME:
        return 1;
    case TQ_DATA_TYPE_CHAR: case TQ_DATA_TYPE_DIARY: case TQ_DATA_TYPE_DECIMAL:
    case TQ_DATA_TYPE_VIEW: case TQ_DATA_TYPE_DISPLAY:
        std::free(u.charVal);
        u.charVal = nullptr;
        return 1;
    case TQ_DATA_TYPE_BYTES:
        return free_optional(xdrs, &u.byteListVal, tq_free_TqByteList);
    case TQ_DATA_TYPE_ATTACH:
        return free_optional(xdrs, &u.attachVal, tq_free_TqAttachStruct6);
    case TQ_DATA_TYPE_CURRENCY:
        return free_optional(xdrs, &u.currencyVal, tq_free_TqCurrencyStruct);
    case TQ_DATA_TYPE_COORDS:
        return free_optional(xdrs, &u.coordListVal, tq_free_TqCoordList);
    case TQ_DATA_TYPE_ATTACH_8:
    case TQ_DATA_TYPE_ATTACH_11: {
        int ok = objp->dataType == TQ_DATA_TYPE_ATTACH_8 ? free_optional(xdrs, &u.attachVal, tq_free_TqAttachStruct8)
                                                         : free_optional(xdrs, &u.attachVal, tq_free_TqAttachStruct11);
        if (!ok) return 0;
        objp->dataType = TQ_DATA_TYPE_ATTACH;
        return 1;
    }
    default:
        return 0;
    }
}

int xdr_TqValueStruct(XDR *xdrs, TqValueStruct *objp) noexcept {
    if (xdrs == nullptr || objp == nullptr) return 0;
    tq_wire w;
    int ok;
    switch (xdrs->mode) {
    case XDR_ENCODE:
        tq_wire_open(&w, xdrs);
        ok = tq_enc_TqValueStruct(&w, objp);
        tq_wire_close(&w);
        return ok;
    case XDR_DECODE:
        tq_wire_open(&w, xdrs);
        ok = tq_dec_TqValueStruct(&w, objp);
        tq_wire_close(&w);
        return ok;
    case XDR_FREE:
        return tq_free_TqValueStruct(xdrs, objp);
    default:
        return 0;
    }
}

}  // extern "C"
