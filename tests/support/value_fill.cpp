// Random fillers written by hand for wire forms held in another type's
// memory: the attachment locations of layouts 6 and 11 (held as layout 8)
// carry only the locations they can send back unchanged, no location
// (nothing held) or a buffer.
#include "tq_fill.h"

namespace {
template <class Fill>
void fill_location(TqFill &f, TqLocStruct8 *loc, Fill fillBuffer) {
    if (f.pick(3) == 0) {
        loc->locType = TQ_LOC_NONE;
        return;
    }
    loc->locType = TQ_LOC_BUFFER;
    fillBuffer(f, &loc->u.buf);
}
}  // namespace

void tqfill_TqLocStruct6(TqFill &f, TqLocStruct6 *objp) { fill_location(f, objp, tqfill_TqBufStruct6); }

void tqfill_TqLocStruct11(TqFill &f, TqLocStruct11 *objp) { fill_location(f, objp, tqfill_TqBufStruct8); }
