// Hand-written codec of the SQL menu of layouts 8 to 15: after the server
// and the command, its five name columns and the value column go through
// the stream's inline window when the stream grants one. Either way the
// same six big-endian words are on the wire.
#include <cstdint>

#include "model/codec_internal.h"
#include "tq/gen/char_menu.h"

namespace {

constexpr unsigned kColumns = 5;
constexpr unsigned kWindow = (kColumns + 1) * 4;

}  // namespace

extern "C" TQ_API int xdr_TqCharMenuSQLStruct8(XDR *xdrs, TqCharMenuSQLStruct8 *objp) noexcept {
    if (xdrs == nullptr || objp == nullptr) return 0;
    if (!xdr_TqServerNameType(xdrs, &objp->server)) return 0;
    if (!Tq_xdr_string(xdrs, &objp->sqlCommand, ~0u)) return 0;
    if (xdrs->mode == XDR_ENCODE || xdrs->mode == XDR_DECODE) {
        if (char *window = tq_inline_window(xdrs, kWindow)) {
            if (xdrs->mode == XDR_ENCODE) {
                for (unsigned i = 0; i < kColumns; ++i)
                    tq_store_be32(window + 4 * i, static_cast<uint32_t>(objp->nameColumns[i]));
                tq_store_be32(window + 4 * kColumns, static_cast<uint32_t>(objp->valueColumn));
            } else {
                for (unsigned i = 0; i < kColumns; ++i)
                    objp->nameColumns[i] = static_cast<int32_t>(tq_load_be32(window + 4 * i));
                objp->valueColumn = static_cast<int32_t>(tq_load_be32(window + 4 * kColumns));
            }
            return 1;
        }
    }
    return tq_xdr_vector(xdrs, reinterpret_cast<char *>(objp->nameColumns), kColumns, sizeof objp->nameColumns[0],
                         reinterpret_cast<xdrproc_t>(tq_xdr_int)) &&
           tq_xdr_int(xdrs, &objp->valueColumn);
}
