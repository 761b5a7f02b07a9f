/*
 * Record-marking XDR stream (RFC 5531 record marking).
 *
 * A connection carries each message as one record: a sequence of fragments,
 * each opened by a 4-byte big-endian header whose top bit marks the record's
 * last fragment and whose low 31 bits give the fragment's length. The stream
 * buffers output into fragments and input across fragment boundaries, over a
 * read and a write function supplied by its creator.
 *
 * Decoding a record: call xdrrec_skiprecord first (it moves to the start of
 * the next record), then run the codecs; a codec never reads past the end of
 * its record. Encoding: run the codecs, then xdrrec_endofrecord.
 */
#ifndef TQ_XDR_REC_H
#define TQ_XDR_REC_H

#include <stdint.h>

#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

/* Reads up to count bytes from the connection into bytes; returns the count
 * read, or -1 on failure (0, end of input, is treated as a failure too). */
typedef int (*TqRecReadFn)(void *handle, char *bytes, int count);
/* Writes count bytes; returns the count written (anything else fails). */
typedef int (*TqRecWriteFn)(void *handle, char *bytes, int count);

/* Default largest record a stream accepts on input: 64 MiB. */
#define TQ_XDRREC_DEFAULT_MAX_RECORD (64u * 1024u * 1024u)

/* Makes xdrs a record stream over handle. Sizes below 100 become 4000 and
 * every size is rounded up to a multiple of 4. The mode is left to the
 * caller. The largest input record starts at TQ_XDRREC_DEFAULT_MAX_RECORD.
 * Returns 1; on failure (bad argument, no memory) returns 0, logs
 * "xdrrec_create: out of memory" through state when memory ran out, and
 * leaves xdrs without operations. Release with the stream's destroy
 * operation, which does not touch the connection. */
TQ_API int slxdrrec_create(RPCState *state, XDR *xdrs, unsigned int sendSize,
                           unsigned int recvSize, void *handle,
                           TqRecReadFn readFn, TqRecWriteFn writeFn) TQ_NOEXCEPT;

/* Sets the largest record (sum of its fragment lengths) the stream accepts
 * on input; a fragment header that would take the record past it fails the
 * read. 0 restores the default. Returns 1, or 0 when xdrs is no record
 * stream. */
TQ_API int slxdrrec_set_max_record(XDR *xdrs, uint32_t maxRecord) TQ_NOEXCEPT;

/* Ends the current output record. It is sent at once as the last fragment
 * when sendNow is non-zero, when part of the record already went out, or
 * when the buffer is nearly full; otherwise it stays buffered with its header
 * complete so that several short records leave in one write. Returns 1, or
 * 0 when the write fails or xdrs is no record stream. */
TQ_API int xdrrec_endofrecord(XDR *xdrs, int sendNow) TQ_NOEXCEPT;

/* Skips the rest of the current input record and prepares the stream to read
 * the next one. Returns 1, or 0 when reading fails. */
TQ_API int xdrrec_skiprecord(XDR *xdrs) TQ_NOEXCEPT;

/* Skips the rest of the current input record; returns 1 when no bytes of a
 * further record are buffered (or reading failed), 0 when there are. */
TQ_API int xdrrec_eof(XDR *xdrs) TQ_NOEXCEPT;

/* Reads up to count bytes of the current record into destination, stopping
 * early at the end of the record. Returns the count read, or -1 when reading
 * fails or xdrs is no record stream. */
TQ_API int xdrrec_readbytes(XDR *xdrs, char *destination, unsigned int count) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
