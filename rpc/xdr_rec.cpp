// The record-marking stream: output buffered into fragments, input read
// across fragment boundaries, over the creator's read and write functions.
#include <syslog.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "rpc/xdr_internal.h"
#include "rpc/xdr_rec_internal.h"
#include "tq/xdr_rec.h"

namespace tq {
namespace {

constexpr uint32_t kLastFragment = 0x80000000u;
constexpr uint32_t kLengthMask = 0x7fffffffu;
// Gathered output: fragment blocks of one record held before a write, the
// pieces (parts of blocks and referenced runs of the caller's bytes) one
// write may carry, and spare fragment blocks kept between records (enough
// for a record of two).
constexpr int kMaxHeld = 16;
constexpr int kMaxPieces = 32;
constexpr int kMaxSpare = 1;
// Runs of bytes at least this long are referenced in gathered output rather
// than copied into the buffer.
constexpr size_t kReferenceMin = 2048;

struct RecStream {
    void *handle;               // first argument of the read and write functions
    char *buffer;               // one block: output buffer, then input buffer
    TqRecWriteFn writeFn;
    char *outBase;              // 4-aligned start of the output buffer
    char *outFinger;            // next byte to fill
    char *outBoundary;          // outBase + sendSize, less the bytes referenced
    char *fragHeader;           // slot of the header of the fragment being filled
    int fragSent;               // part of the current record already went out
    TqRecReadFn readFn;
    uint32_t inSize;
    char *inBase;               // homeBase + sendSize
    char *inFinger;             // next byte to consume
    char *inBoundary;           // end of the valid input bytes
    int64_t fragLeft;           // bytes of the current input fragment not consumed
    int lastFrag;               // current input fragment is the record's last
    uint32_t sendSize;
    uint32_t recvSize;
    uint64_t recordBytes;       // fragment lengths of the current input record so far
    uint64_t maxRecord;         // largest input record accepted
    // Gathered output (writevFn set): pieces of the current record not yet
    // written, the filled fragment blocks they lie in, and blocks of the
    // buffer's size to fill next. A long run of the caller's bytes is held
    // as a piece of its own; it takes room of the current fragment as if it
    // had been copied, so that the fragments are those of copied output.
    RecWritevFn writevFn;
    char *homeBase;             // the output buffer inside `buffer`
    char *pieceStart;           // first byte of the current block not in a held piece
    uint32_t fragReferenced;    // bytes of the current fragment held by reference
    int heldCount;
    iovec held[kMaxPieces];
    int usedCount;
    char *usedBlock[kMaxHeld];  // blocks of held pieces, allocated or homeBase
    int spareCount;
    char *spare[kMaxHeld];
};

RecStream *rec(XDR *xdrs) { return reinterpret_cast<RecStream *>(xdrs->position); }

// --- Output -----------------------------------------------------------------

void start_block(RecStream *r, char *base) {
    r->outBase = base;
    r->outBoundary = base + r->sendSize;
    r->fragHeader = base;
    r->outFinger = base + 4;
    r->pieceStart = base;
    r->fragReferenced = 0;
}

// Body bytes of the fragment being filled.
uint32_t fragment_length(const RecStream *r) {
    return static_cast<uint32_t>(r->outFinger - r->fragHeader - 4) + r->fragReferenced;
}

// Holds the bytes of the current block not yet held as a piece.
void hold_block_part(RecStream *r) {
    if (r->outFinger == r->pieceStart) return;
    r->held[r->heldCount++] = iovec{r->pieceStart, static_cast<size_t>(r->outFinger - r->pieceStart)};
    r->pieceStart = r->outFinger;
}

void recycle_block(RecStream *r, char *block) {
    if (block == r->homeBase) return;
    if (r->spareCount < kMaxSpare) r->spare[r->spareCount++] = block;
    else std::free(block);
}

// Writes the held pieces and the current buffer in one gathered write, and
// makes the output buffer the first block again.
bool write_gathered(RecStream *r) {
    hold_block_part(r);
    long long total = 0;
    for (int i = 0; i < r->heldCount; ++i) total += static_cast<long long>(r->held[i].iov_len);
    bool ok = r->writevFn(r->handle, r->held, r->heldCount) == total;
    for (int i = 0; i < r->usedCount; ++i) recycle_block(r, r->usedBlock[i]);
    if (r->outBase != r->homeBase) recycle_block(r, r->outBase);
    r->heldCount = 0;
    r->usedCount = 0;
    start_block(r, r->homeBase);
    return ok;
}

// Completes the current fragment's header and writes the whole buffer (with
// the fragments held before it, when output is gathered).
bool flush_out(RecStream *r, bool endOfRecord) {
    uint32_t len = fragment_length(r);
    store_be32(r->fragHeader, len | (endOfRecord ? kLastFragment : 0));
    if (r->writevFn != nullptr) return write_gathered(r);
    int total = static_cast<int>(r->outFinger - r->outBase);
    if (r->writeFn(r->handle, r->outBase, total) != total) return false;
    r->fragHeader = r->outBase;
    r->outFinger = r->outBase + 4;
    return true;
}

// The buffer is full in the middle of a record: it goes out now, or, when
// output is gathered, is held and filling goes on in another block.
bool buffer_full(RecStream *r) {
    r->fragSent = 1;
    if (r->writevFn == nullptr || r->usedCount == kMaxHeld || r->heldCount >= kMaxPieces - 1)
        return flush_out(r, false);
    char *next = r->spareCount > 0 ? r->spare[--r->spareCount]
                                   : static_cast<char *>(std::malloc(r->sendSize));
    if (next == nullptr) return flush_out(r, false);
    store_be32(r->fragHeader, fragment_length(r));
    hold_block_part(r);
    r->usedBlock[r->usedCount++] = r->outBase;
    start_block(r, next);
    return true;
}

// Gathered output: n bytes at src (no more than the fragment's room) join
// the record as a piece of their own. They are read when the record is
// written, which the end of the record brings about at once.
void hold_reference(RecStream *r, const char *src, size_t n) {
    hold_block_part(r);
    r->held[r->heldCount++] = iovec{const_cast<char *>(src), n};
    r->outBoundary -= n;
    r->fragReferenced += static_cast<uint32_t>(n);
    r->fragSent = 1;
}

int rec_putint32(XDR *xdrs, const int32_t *value) {
    RecStream *r = rec(xdrs);
    if (r->outBoundary - r->outFinger < 4 && !buffer_full(r)) return 0;
    store_be32(r->outFinger, static_cast<uint32_t>(*value));
    r->outFinger += 4;
    return 1;
}

int rec_putlong(XDR *xdrs, const long *value) {
    int32_t unit = static_cast<int32_t>(static_cast<uint32_t>(*value));
    return rec_putint32(xdrs, &unit);
}

int rec_putbytes(XDR *xdrs, const char *src, unsigned int count) {
    RecStream *r = rec(xdrs);
    while (count > 0) {
        size_t room = static_cast<size_t>(r->outBoundary - r->outFinger);
        size_t n = count < room ? count : room;
        if (r->writevFn != nullptr && n >= kReferenceMin && r->heldCount <= kMaxPieces - 3) {
            hold_reference(r, src, n);
        } else {
            std::memcpy(r->outFinger, src, n);
            r->outFinger += n;
        }
        src += n;
        count -= static_cast<unsigned int>(n);
        if (r->outFinger == r->outBoundary && !buffer_full(r)) return 0;
    }
    return 1;
}

// --- Input ------------------------------------------------------------------

// Refills the empty input buffer, keeping units at the alignment they had.
bool fill_input(RecStream *r) {
    uint32_t shift = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r->inBoundary) % 4);
    char *where = r->inBase + shift;
    int want = static_cast<int>(r->inSize - shift);
    int got = r->readFn(r->handle, where, want);
    // End of input (0) would have the caller ask again for ever; a count
    // beyond the request would claim bytes that were never written.
    if (got <= 0 || got > want) return false;
    r->inFinger = where;
    r->inBoundary = where + got;
    return true;
}

// Raw bytes of the connection, regardless of fragments.
bool get_input_bytes(RecStream *r, char *dest, size_t count) {
    while (count > 0) {
        size_t have = static_cast<size_t>(r->inBoundary - r->inFinger);
        if (have == 0) {
            if (!fill_input(r)) return false;
            continue;
        }
        size_t n = count < have ? count : have;
        std::memcpy(dest, r->inFinger, n);
        r->inFinger += n;
        dest += n;
        count -= n;
    }
    return true;
}

// Reads the next fragment header; fails when the record would grow past the
// stream's limit.
bool next_fragment(RecStream *r) {
    char raw[4];
    if (!get_input_bytes(r, raw, 4)) return false;
    uint32_t header = load_be32(raw);
    uint64_t len = header & kLengthMask;
    if (r->recordBytes + len > r->maxRecord) return false;
    r->recordBytes += len;
    r->lastFrag = (header & kLastFragment) != 0;
    r->fragLeft = static_cast<int64_t>(len);
    return true;
}

bool skip_input_bytes(RecStream *r, int64_t count) {
    while (count > 0) {
        int64_t have = r->inBoundary - r->inFinger;
        if (have == 0) {
            if (!fill_input(r)) return false;
            continue;
        }
        int64_t n = count < have ? count : have;
        r->inFinger += n;
        count -= n;
    }
    return true;
}

// Skips what is left of the current record.
bool skip_record_rest(RecStream *r) {
    while (r->fragLeft > 0 || !r->lastFrag) {
        if (!skip_input_bytes(r, r->fragLeft)) return false;
        r->fragLeft = 0;
        if (!r->lastFrag && !next_fragment(r)) return false;
    }
    return true;
}

// Bytes of the current record, at most count, into dest; the number moved,
// or -1 when reading fails. Stops at the end of the record's last fragment.
int64_t read_record(RecStream *r, char *dest, uint64_t count) {
    uint64_t done = 0;
    while (done < count) {
        if (r->fragLeft == 0) {
            if (r->lastFrag) break;
            if (!next_fragment(r)) return -1;
            continue;
        }
        uint64_t n = count - done;
        if (n > static_cast<uint64_t>(r->fragLeft)) n = static_cast<uint64_t>(r->fragLeft);
        if (!get_input_bytes(r, dest + done, n)) return -1;
        r->fragLeft -= static_cast<int64_t>(n);
        done += n;
    }
    return static_cast<int64_t>(done);
}

int rec_getbytes(XDR *xdrs, char *dest, unsigned int count) {
    return read_record(rec(xdrs), dest, count) == static_cast<int64_t>(count);
}

int rec_getint32(XDR *xdrs, int32_t *value) {
    RecStream *r = rec(xdrs);
    char raw[4];
    if (r->fragLeft >= 4 && r->inBoundary - r->inFinger >= 4) {
        std::memcpy(raw, r->inFinger, 4);
        r->inFinger += 4;
        r->fragLeft -= 4;
    } else if (!rec_getbytes(xdrs, raw, 4)) {
        return 0;
    }
    *value = static_cast<int32_t>(load_be32(raw));
    return 1;
}

int rec_getlong(XDR *xdrs, long *value) {
    int32_t unit;
    if (!rec_getint32(xdrs, &unit)) return 0;
    *value = static_cast<long>(static_cast<uint32_t>(unit));  // zero-extended
    return 1;
}

// --- Other operations -------------------------------------------------------

unsigned int rec_getpos(XDR *) { return ~0u; }

int rec_setpos(XDR *, unsigned int) { return 0; }

// Hands out only 4-aligned spans, so that callers may use them as units.
int32_t *rec_inline(XDR *xdrs, unsigned int count) {
    RecStream *r = rec(xdrs);
    char *p = nullptr;
    switch (xdrs->mode) {
    case XDR_ENCODE:
        if (count <= static_cast<size_t>(r->outBoundary - r->outFinger) &&
            reinterpret_cast<uintptr_t>(r->outFinger) % 4 == 0) {
            p = r->outFinger;
            r->outFinger += count;
        }
        break;
    case XDR_DECODE:
        if (count <= r->fragLeft && count <= static_cast<size_t>(r->inBoundary - r->inFinger) &&
            reinterpret_cast<uintptr_t>(r->inFinger) % 4 == 0) {
            p = r->inFinger;
            r->inFinger += count;
            r->fragLeft -= count;
        }
        break;
    default:
        break;
    }
    return reinterpret_cast<int32_t *>(p);
}

void rec_destroy(XDR *xdrs) {
    RecStream *r = rec(xdrs);
    if (r == nullptr) return;
    for (int i = 0; i < r->usedCount; ++i) recycle_block(r, r->usedBlock[i]);
    if (r->outBase != r->homeBase) recycle_block(r, r->outBase);
    for (int i = 0; i < r->spareCount; ++i) std::free(r->spare[i]);
    std::free(r->buffer);
    std::free(r);
    xdrs->position = nullptr;
}

const xdr_ops rec_ops = {
    rec_getlong, rec_putlong, rec_getbytes, rec_putbytes, rec_getpos,
    rec_setpos, rec_inline, rec_destroy, rec_getint32, rec_putint32,
};

// Upper bound of the bytes a decoder can still read from the current
// record: the rest of the last fragment, or, before it, as much as the record
// limit still allows.
long long rec_available(XDR *xdrs) {
    RecStream *r = rec(xdrs);
    if (r == nullptr) return 0;
    if (r->lastFrag) return r->fragLeft;
    return r->fragLeft + static_cast<long long>(r->maxRecord - r->recordBytes);
}

RecStream *rec_of(XDR *xdrs) {
    if (xdrs == nullptr || xdrs->ops != &rec_ops) return nullptr;
    return rec(xdrs);
}

// A buffer size after adjustment, or 0 when it cannot be had.
uint32_t adjust_size(unsigned int size) {
    uint64_t s = size < 100 ? 4000 : size;
    s = round_up4(s);
    // Counts handed to the read and write functions are ints.
    return s > static_cast<uint64_t>(INT_MAX) ? 0 : static_cast<uint32_t>(s);
}

}  // namespace

bool xdrrec_set_gathered_write(XDR *xdrs, RecWritevFn fn) {
    RecStream *r = rec_of(xdrs);
    if (r == nullptr) return false;
    r->writevFn = fn;
    return true;
}

}  // namespace tq

using namespace tq;

extern "C" {

int slxdrrec_create(RPCState *state, XDR *xdrs, unsigned int sendSize, unsigned int recvSize,
                    void *handle, TqRecReadFn readFn, TqRecWriteFn writeFn) noexcept {
    if (xdrs == nullptr) return 0;
    xdrs->ops = nullptr;
    if (readFn == nullptr || writeFn == nullptr) return 0;
    uint32_t send = adjust_size(sendSize);
    uint32_t recv = adjust_size(recvSize);
    auto *r = static_cast<RecStream *>(std::calloc(1, sizeof(RecStream)));
    char *buffer = nullptr;
    if (r != nullptr && send != 0 && recv != 0)
        buffer = static_cast<char *>(std::malloc(uint64_t{send} + recv + 4));
    if (buffer == nullptr) {
        if (state) slrpc_syslog(state, LOG_ERR, "xdrrec_create: out of memory");
        std::free(r);
        return 0;
    }
    xdr_register_available(&rec_ops, rec_available);

    r->handle = handle;
    r->buffer = buffer;
    r->writeFn = writeFn;
    r->readFn = readFn;
    r->sendSize = send;
    r->recvSize = recv;
    uintptr_t misalign = reinterpret_cast<uintptr_t>(buffer) % 4;
    r->homeBase = buffer + (misalign ? 4 - misalign : 0);
    start_block(r, r->homeBase);
    r->fragSent = 0;
    r->inSize = recv;
    r->inBase = r->homeBase + send;
    r->inBoundary = r->inBase + recv;
    r->inFinger = r->inBoundary;
    r->fragLeft = 0;
    r->lastFrag = 1;
    r->recordBytes = 0;
    r->maxRecord = TQ_XDRREC_DEFAULT_MAX_RECORD;

    xdrs->ops = &rec_ops;
    xdrs->position = reinterpret_cast<char *>(r);
    xdrs->base = nullptr;
    xdrs->bytesLeft = 0;
    xdrs->state = state;
    return 1;
}

int slxdrrec_set_max_record(XDR *xdrs, uint32_t maxRecord) noexcept {
    RecStream *r = rec_of(xdrs);
    if (r == nullptr) return 0;
    r->maxRecord = maxRecord ? maxRecord : TQ_XDRREC_DEFAULT_MAX_RECORD;
    return 1;
}

int xdrrec_endofrecord(XDR *xdrs, int sendNow) noexcept {
    RecStream *r = rec_of(xdrs);
    if (r == nullptr) return 0;
    if (sendNow || r->fragSent || r->outBoundary - r->outFinger <= 4) {
        r->fragSent = 0;
        return flush_out(r, true);
    }
    uint32_t len = static_cast<uint32_t>(r->outFinger - r->fragHeader - 4);
    store_be32(r->fragHeader, len | kLastFragment);
    r->fragHeader = r->outFinger;
    r->outFinger += 4;
    return 1;
}

int xdrrec_skiprecord(XDR *xdrs) noexcept {
    RecStream *r = rec_of(xdrs);
    if (r == nullptr) return 0;
    if (!skip_record_rest(r)) return 0;
    r->lastFrag = 0;
    r->recordBytes = 0;
    return 1;
}

int xdrrec_eof(XDR *xdrs) noexcept {
    RecStream *r = rec_of(xdrs);
    if (r == nullptr) return 1;
    if (!skip_record_rest(r)) return 1;
    return r->inFinger == r->inBoundary;
}

int xdrrec_readbytes(XDR *xdrs, char *destination, unsigned int count) noexcept {
    RecStream *r = rec_of(xdrs);
    if (r == nullptr || (destination == nullptr && count != 0)) return -1;
    // The count read is returned as an int.
    uint64_t want = count > static_cast<unsigned int>(INT_MAX) ? INT_MAX : count;
    return static_cast<int>(read_record(r, destination, want));
}

}  // extern "C"
