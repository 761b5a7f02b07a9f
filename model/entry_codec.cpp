// Hand-written codec of the field display record: its seven numbers go
// through the stream's inline window when the stream grants one.
#include <cstdint>

#include "model/codec_internal.h"
#include "tq/gen/entry.h"

namespace {

constexpr unsigned kNumbers = 7;
constexpr unsigned kWindow = kNumbers * 4;

// The numbers in member order; the signed ones travel as their bit pattern.
void numbers_to_words(const TqDisplayStruct &d, uint32_t (&w)[kNumbers]) {
    w[0] = d.number1;
    w[1] = d.number2;
    w[2] = d.number3;
    w[3] = d.number4;
    w[4] = d.number5;
    w[5] = static_cast<uint32_t>(d.signedNumber1);
    w[6] = static_cast<uint32_t>(d.signedNumber2);
}

void words_to_numbers(const uint32_t (&w)[kNumbers], TqDisplayStruct &d) {
    d.number1 = w[0];
    d.number2 = w[1];
    d.number3 = w[2];
    d.number4 = w[3];
    d.number5 = w[4];
    d.signedNumber1 = static_cast<int32_t>(w[5]);
    d.signedNumber2 = static_cast<int32_t>(w[6]);
}

}  // namespace

extern "C" TQ_API int xdr_TqDisplayStruct(XDR *xdrs, TqDisplayStruct *objp) noexcept {
    if (xdrs == nullptr || objp == nullptr) return 0;
    if (!xdr_TqNameType(xdrs, &objp->name1)) return 0;
    if (!xdr_TqNameType(xdrs, &objp->name2)) return 0;
    if (xdrs->mode == XDR_ENCODE || xdrs->mode == XDR_DECODE) {
        if (char *window = tq_inline_window(xdrs, kWindow)) {
            uint32_t w[kNumbers];
            if (xdrs->mode == XDR_ENCODE) {
                numbers_to_words(*objp, w);
                for (unsigned i = 0; i < kNumbers; ++i) tq_store_be32(window + 4 * i, w[i]);
            } else {
                for (unsigned i = 0; i < kNumbers; ++i) w[i] = tq_load_be32(window + 4 * i);
                words_to_numbers(w, *objp);
            }
            return 1;
        }
    }
    return tq_xdr_u_int(xdrs, &objp->number1) && tq_xdr_u_int(xdrs, &objp->number2) &&
           tq_xdr_u_int(xdrs, &objp->number3) && tq_xdr_u_int(xdrs, &objp->number4) &&
           tq_xdr_u_int(xdrs, &objp->number5) && tq_xdr_int(xdrs, &objp->signedNumber1) &&
           tq_xdr_int(xdrs, &objp->signedNumber2);
}
