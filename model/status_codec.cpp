// Codecs of the status list layout before 6. Its entries are interface
// entries in memory (TQStatusStruct, appended text null) of which the wire
// carries type, number and a text of at most 256 bytes.
#include <cstddef>
#include <cstdlib>

#include "tq/codec.h"
#include "tq/status.h"

namespace {
constexpr unsigned kMaxWireText = 256;
constexpr unsigned kNoBound = ~0u;
}  // namespace

extern "C" TQ_API int xdr_TqStatusStruct(XDR *xdrs, TqStatusStruct *objp) {
    if (xdrs == nullptr || objp == nullptr) return 0;
    if (!tq_xdr_u_int(xdrs, &objp->messageType)) return 0;
    if (!tq_xdr_int(xdrs, &objp->messageNum)) return 0;
    if (!Tq_xdr_string(xdrs, &objp->messageText, kMaxWireText)) return 0;
    // The entry owns an appended text when it was built in memory (the same
    // record serves both layouts); free mode releases it too.
    if (xdrs->mode == XDR_FREE) {
        std::free(objp->appendedText);
        objp->appendedText = nullptr;
    }
    return 1;
}

extern "C" TQ_API int xdr_TqStatusList(XDR *xdrs, TqStatusList *objp) {
    if (xdrs == nullptr || objp == nullptr) return 0;
    return tq_xdr_array(xdrs, reinterpret_cast<char **>(&objp->items), &objp->count, kNoBound,
                        sizeof(TQStatusStruct), reinterpret_cast<xdrproc_t>(xdr_TqStatusStruct));
}

// Both layouts share the interface entry in memory.
static_assert(sizeof(TQStatusStruct) == 24);
static_assert(offsetof(TQStatusStruct, messageType) == 0 && offsetof(TQStatusStruct, messageNum) == 4 &&
              offsetof(TQStatusStruct, messageText) == 8 && offsetof(TQStatusStruct, appendedText) == 16);
