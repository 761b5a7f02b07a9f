// Inside the library: gathered output of the record-marking stream.
#pragma once

#include <sys/uio.h>

#include "tq/xdr.h"

namespace tq {

// Writes the pieces in order as one stream of bytes (one gathered send);
// returns the total written, or -1 on failure.
using RecWritevFn = int (*)(void *handle, const iovec *pieces, int count);

// Makes the record stream keep the fragments of a record until the record
// ends, and then hand them, together with any whole records buffered before
// them, to fn in one call. Records longer than the held fragments allow
// leave in several calls. The fragments, and so the bytes on the wire, are
// those the stream makes without it. Long runs of bytes put into the stream
// are not copied but referenced until the write: the caller's bytes must stay
// as they are until the record has ended (a record holding such a run is
// written when it ends, even when the end does not ask to send at once).
// False when xdrs is no record stream.
bool xdrrec_set_gathered_write(XDR *xdrs, RecWritevFn fn);

}  // namespace tq
