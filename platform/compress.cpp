// The compressed data format: an 8-byte header, raw DEFLATE data from zlib
// and a CRC-32 trailer, between memory buffers and file descriptors.
#include "tq/compress.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both bytes must match when decompressing; input that fails the comparison is treated as stored
// data, not as an error.
constexpr unsigned char kMagic0 = 0x1F;
constexpr unsigned char kMagic1 = 0x8C;
constexpr unsigned char kFormat2 = 0x02;
constexpr unsigned char kFormat3 = 0x00;
// The init functions negate this before handing it to zlib, which then produces or reads raw
// DEFLATE data without a zlib header or checksum of its own.
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
// Largest length the 4-byte header field can hold, and also the largest that fits zlib's 32-bit
// avail_in and avail_out counters. Lengths are checked against it before they are narrowed.
constexpr uint64_t kMax32 = 0xFFFFFFFFu;
// DEFLATE cannot expand data by more than 1032:1 (a 258-byte match coded in
// two bits); a header length beyond that ratio of the input is not genuine.
constexpr uint64_t kMaxExpansion = 1032;
// Size of each descriptor buffer, and so the most that one refill reads or one zlib step writes to
// a descriptor.
constexpr size_t kChunk = 64 * 1024;
const char kBadCheck[] = "incorrect data check";

// Descriptor buffers and trailer state of a stream record.
struct StreamIo {
    // Set once a read returns 0. No further read is tried after that, and deflate may then be
    // given the caller's flush value.
    bool inEof;
    bool ended;          // the DEFLATE data is complete; the trailer follows
    // Trailer bytes already written when deflating, or already collected when inflating. Keeping
    // the count here lets a trailer be split over several calls.
    unsigned trailerDone;
    unsigned char trailer[TQ_ZIP_TRAILER_SIZE];
    unsigned char in[kChunk];
    unsigned char out[kChunk];
};

void put_le32(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Each byte is widened to 32 bits unsigned before the shift; a promoted int shifted left by 24
// could run into the sign bit.
uint32_t get_le32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}


// Reads up to n bytes; the count, 0 at end of file, -1 on error.
ssize_t read_some(int fd, unsigned char *p, size_t n) {
    // A read interrupted by a signal before it delivered data is repeated, so callers see -1 only
    // for real errors.
    for (;;) {
        ssize_t r = ::read(fd, p, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

// Reads exactly n bytes; false on error or early end of file.
bool read_full(int fd, unsigned char *p, uint64_t n) {
    while (n > 0) {
        // One request is capped at 16 chunks, 1 MiB; longer reads take several rounds. Short reads
        // simply advance p and shrink n.
        ssize_t r = read_some(fd, p, n > kChunk * 16 ? kChunk * 16 : static_cast<size_t>(n));
        if (r <= 0) return false;
        p += r;
        n -= static_cast<uint64_t>(r);
    }
    return true;
}

bool write_full(int fd, const unsigned char *p, size_t n) {
    while (n > 0) {
        ssize_t r = ::write(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        // A write that returns 0 counts as a failure, since retrying it could loop without end.
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Checks that the caller was built against a compatible zlib and the same stream layout. Only the
// first character, the major version, is compared, and the size is that of tq_z_stream, not of
// zlib's own z_stream.
bool version_ok(const char *version, int streamSize) {
    return version != nullptr && version[0] == ZLIB_VERSION[0] &&
           streamSize == static_cast<int>(sizeof(tq_z_stream));
}

// The zeroed record is the valid starting state: not at end of file, DEFLATE data not ended, no
// trailer bytes done. Returns null when memory runs out; the matching End function frees it.
StreamIo *new_io() {
    return static_cast<StreamIo *>(std::calloc(1, sizeof(StreamIo)));
}

// Writes what remains of the trailer within the caller's output space.
// True when all of it is out.
bool emit_trailer(tq_z_stream *s, StreamIo &io, int *err) {
    z_stream &z = s->zs;
    unsigned left = TQ_ZIP_TRAILER_SIZE - io.trailerDone;
    // The trailer may be cut by the space left. With 3 bytes of space the first call emits 3 and
    // returns false; the next call resumes at trailerDone 3 and emits the last one.
    unsigned n = left < z.avail_out ? left : z.avail_out;
    if (n > 0) {
        if (s->outDescriptor) {
            if (!write_full(s->outDescriptor, io.trailer + io.trailerDone, n)) {
                *err = Z_ERRNO;
                return false;
            }
        } else {
            std::memcpy(z.next_out, io.trailer + io.trailerDone, n);
            z.next_out += n;
        }
        // The space and total counters move for descriptor output too, so the caller's accounting
        // includes the trailer wherever it goes.
        z.avail_out -= n;
        z.total_out += n;
        io.trailerDone += n;
    }
    return io.trailerDone == TQ_ZIP_TRAILER_SIZE;
}

// Runs one zlib step with the output sent to the record's descriptor (when
// set) through the chunk buffer, keeping the caller's output bookkeeping.
// Returns the step's code; *produced is the bytes it made.
template <typename Step>
int run_step(tq_z_stream *s, StreamIo &io, Step step, uInt *produced, unsigned char **outStart) {
    z_stream &z = s->zs;
    if (!s->outDescriptor) {
        *outStart = z.next_out;
        uInt before = z.avail_out;
        int r = step();
        *produced = before - z.avail_out;
        return r;
    }
    // With a descriptor, the caller's avail_out is only a budget for how much may be written. zlib
    // is pointed at the chunk buffer for the step, and next_out is put back unchanged afterwards.
    Bytef *callerOut = z.next_out;
    uInt budget = z.avail_out;
    // A budget of 200000 gives a chunk of 65536; if the step fills it, 134464 remains as the
    // budget for later steps.
    uInt chunk = budget < kChunk ? budget : static_cast<uInt>(kChunk);
    z.next_out = io.out;
    z.avail_out = chunk;
    int r = step();
    *produced = chunk - z.avail_out;
    *outStart = io.out;
    z.next_out = callerOut;
    z.avail_out = budget - *produced;
    // A failed write replaces the step's own code, even Z_STREAM_END, because the bytes did not
    // reach the descriptor.
    if (*produced > 0 && !write_full(s->outDescriptor, io.out, *produced)) return Z_ERRNO;
    return r;
}

// Refills the input from the record's descriptor when it has run dry.
// Returns Z_OK, or Z_ERRNO when the read fails.
int refill(tq_z_stream *s, StreamIo &io, bool crcInput) {
    z_stream &z = s->zs;
    // The buffer is refilled only when zlib has used all of it: next_in points into io.in, so an
    // earlier read would overwrite bytes not yet consumed.
    if (!s->inDescriptor || z.avail_in > 0 || io.inEof) return Z_OK;
    ssize_t n = read_some(s->inDescriptor, io.in, kChunk);
    if (n < 0) return Z_ERRNO;
    if (n == 0) {
        io.inEof = true;
        return Z_OK;
    }
    // Deflating checks its uncompressed input, so the bytes are added to the CRC here, once, as
    // they arrive. Inflating passes false because its CRC covers the output instead.
    if (crcInput) s->check = crc32(s->check, io.in, static_cast<uInt>(n));
    z.next_in = io.in;
    z.avail_in = static_cast<uInt>(n);
    return Z_OK;
}

// Loops over refill and run_step until the data ends, the output budget is used up or nothing more
// can be done. Once the data has ended, later calls only emit what is left of the trailer.
// Z_STREAM_END is returned when the last trailer byte is out.
int deflate_stream(tq_z_stream *s, int flush) {
    StreamIo &io = *static_cast<StreamIo *>(s->io);
    z_stream &z = s->zs;
    bool progress = false;
    for (;;) {
        if (io.ended) {
            int err = Z_OK;
            if (emit_trailer(s, io, &err)) return Z_STREAM_END;
            // Z_OK here means the trailer did not fit completely and the caller should come back
            // with more space; Z_BUF_ERROR means that this call moved nothing at all.
            return err != Z_OK ? err : (progress ? Z_OK : Z_BUF_ERROR);
        }
        if (int r = refill(s, io, true); r != Z_OK) return r;
        // The caller's flush, such as Z_FINISH, is held back until the descriptor reaches end of
        // file, since zlib accepts no further input once finishing has begun.
        int f = (s->inDescriptor && !io.inEof) ? Z_NO_FLUSH : flush;
        const Bytef *in0 = z.next_in;
        uInt avail0 = z.avail_in;
        uInt produced = 0;
        unsigned char *outStart = nullptr;
        int r = run_step(s, io, [&] { return deflate(&z, f); }, &produced, &outStart);
        // For memory input only the bytes zlib consumed enter the CRC. The caller may present the
        // unconsumed rest again in the next call, and it must not be counted twice.
        if (!s->inDescriptor && avail0 > z.avail_in) s->check = crc32(s->check, in0, avail0 - z.avail_in);
        if (produced > 0 || avail0 > z.avail_in) progress = true;
        if (r == Z_STREAM_END) {
            io.ended = true;
            // The CRC is complete at this point because zlib ends the stream only after taking all
            // input. The next round of the loop emits the trailer.
            put_le32(io.trailer, static_cast<uint32_t>(s->check));
            continue;
        }
        // Z_BUF_ERROR is not fatal in zlib: it says that no progress was possible with the current
        // input and space, so the checks below decide whether to go on.
        if (r != Z_OK && r != Z_BUF_ERROR) return r;
        if (z.avail_out == 0) return progress ? Z_OK : Z_BUF_ERROR;
        if (s->inDescriptor && !io.inEof) continue;
        // A completely filled chunk suggests that zlib holds more output. The budget is not used
        // up yet, so another step fetches it.
        if (s->outDescriptor && r == Z_OK && produced == kChunk) continue;
        return progress ? Z_OK : r;
    }
}

// Mirrors deflate_stream: inflates until the DEFLATE data ends, then gathers the trailer from the
// input and compares it with the CRC of the output. Input after the trailer is left unread in
// avail_in.
int inflate_stream(tq_z_stream *s, int flush) {
    StreamIo &io = *static_cast<StreamIo *>(s->io);
    z_stream &z = s->zs;
    // With Z_FINISH, inflate reports Z_BUF_ERROR unless it finishes in that one step. Output to a
    // descriptor is made chunk by chunk, and the loop needs Z_OK to carry on after a full chunk.
    int f = flush == Z_FINISH ? Z_NO_FLUSH : flush;
    bool progress = false;
    for (;;) {
        if (int r = refill(s, io, false); r != Z_OK) return r;
        if (io.ended) {
            // The trailer can straddle two reads or two calls, so it is collected byte by byte.
            // zlib no longer sees these bytes, so the input counters are moved by hand.
            while (io.trailerDone < TQ_ZIP_TRAILER_SIZE && z.avail_in > 0) {
                io.trailer[io.trailerDone++] = *z.next_in++;
                --z.avail_in;
                ++z.total_in;
            }
            if (io.trailerDone < TQ_ZIP_TRAILER_SIZE) {
                // Reaching this point with an incomplete trailer means avail_in is 0, so going
                // round again makes refill read more.
                if (s->inDescriptor && !io.inEof) continue;
                return progress ? Z_OK : Z_BUF_ERROR;
            }
            if (get_le32(io.trailer) != static_cast<uint32_t>(s->check)) {
                z.msg = const_cast<char *>(kBadCheck);
                return Z_DATA_ERROR;
            }
            // The record keeps its finished state, so a repeated call gives Z_STREAM_END again
            // until the stream is reset.
            return Z_STREAM_END;
        }
        uInt avail0 = z.avail_in;
        uInt produced = 0;
        unsigned char *outStart = nullptr;
        int r = run_step(s, io, [&] { return inflate(&z, f); }, &produced, &outStart);
        // outStart is where the step really wrote, the caller's buffer or the chunk buffer, so the
        // CRC is right in both modes.
        if (produced > 0) s->check = crc32(s->check, outStart, produced);
        if (produced > 0 || avail0 > z.avail_in) progress = true;
        // Tested before the check for exhausted space below: output that exactly fills the buffer
        // must still have its trailer read and compared.
        if (r == Z_STREAM_END) {
            io.ended = true;
            continue;
        }
        if (r == Z_NEED_DICT) return Z_DATA_ERROR;
        if (r != Z_OK && r != Z_BUF_ERROR) return r;
        if (z.avail_out == 0) return progress ? Z_OK : Z_BUF_ERROR;
        if (s->inDescriptor && !io.inEof && z.avail_in == 0) continue;
        if (s->outDescriptor && r == Z_OK && produced == kChunk) continue;
        return progress ? Z_OK : r;
    }
}

// Maps a failed zlib step to a format status. Everything apart from lack of memory and descriptor
// errors, including damaged data and too little space, becomes TQ_ZIP_FAILED.
int status_of_step(int code) {
    if (code == Z_MEM_ERROR) return TQ_ZIP_NO_MEMORY;
    if (code == Z_ERRNO) return TQ_ZIP_DESCRIPTOR;
    return TQ_ZIP_FAILED;
}

// A valid address for zlib pointers whose length is zero or that run_step replaces before use.
const unsigned char kEmpty[1] = {0};

} // namespace

extern "C" {

// ---- Stream layer ----

int tq_deflateInit2_(tq_z_stream *strm, int level, int method, int windowBits, int memLevel,
                     int strategy, const char *version, int streamSize) noexcept {
    if (!version_ok(version, streamSize)) return Z_VERSION_ERROR;
    if (strm == nullptr) return Z_STREAM_ERROR;
    // The sign is dropped and then forced negative, so 15 and -15 both reach zlib as -15, its
    // request for raw DEFLATE.
    int bits = windowBits < 0 ? -windowBits : windowBits;
    // Cleared before zlib is initialised: if that fails, io stays null and the other stream
    // functions answer Z_STREAM_ERROR. The descriptors are not touched here.
    strm->io = nullptr;
    strm->check = 0;
    int r = deflateInit2_(&strm->zs, level, method, -bits, memLevel, strategy, ZLIB_VERSION,
                          static_cast<int>(sizeof(z_stream)));
    if (r != Z_OK) return r;
    strm->io = new_io();
    if (strm->io == nullptr) {
        // zlib's state already exists at this point, so it must be released before the failure is
        // reported.
        deflateEnd(&strm->zs);
        return Z_MEM_ERROR;
    }
    return Z_OK;
}

int tq_deflateInit_(tq_z_stream *strm, int level, const char *version, int streamSize) noexcept {
    return tq_deflateInit2_(strm, level, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY,
                            version, streamSize);
}

int tq_deflate(tq_z_stream *strm, int flush) noexcept {
    if (strm == nullptr || strm->io == nullptr) return Z_STREAM_ERROR;
    return deflate_stream(strm, flush);
}

int tq_deflateReset(tq_z_stream *strm) noexcept {
    if (strm == nullptr || strm->io == nullptr) return Z_STREAM_ERROR;
    int r = deflateReset(&strm->zs);
    // Clears the end-of-file flag, the ended flag and the trailer count along with the buffers, so
    // the next data starts a new trailer and a new CRC.
    std::memset(strm->io, 0, sizeof(StreamIo));
    strm->check = 0;
    return r;
}

int tq_deflateParams(tq_z_stream *strm, int level, int strategy) noexcept {
    if (strm == nullptr || strm->io == nullptr) return Z_STREAM_ERROR;
    return deflateParams(&strm->zs, level, strategy);
}

uLong tq_deflateBound(tq_z_stream *strm, uLong sourceLen) noexcept {
    if (strm == nullptr || strm->io == nullptr) return 0;
    // zlib's bound for raw data does not know about the CRC trailer added by this layer.
    return deflateBound(&strm->zs, sourceLen) + TQ_ZIP_TRAILER_SIZE;
}

int tq_deflateEnd(tq_z_stream *strm) noexcept {
    if (strm == nullptr || strm->io == nullptr) return Z_STREAM_ERROR;
    std::free(strm->io);
    // The null pointer marks the stream as closed; a second End call returns Z_STREAM_ERROR
    // instead of freeing twice.
    strm->io = nullptr;
    return deflateEnd(&strm->zs);
}

int tq_inflateInit2_(tq_z_stream *strm, int windowBits, const char *version, int streamSize) noexcept {
    if (!version_ok(version, streamSize)) return Z_VERSION_ERROR;
    if (strm == nullptr) return Z_STREAM_ERROR;
    int bits = windowBits < 0 ? -windowBits : windowBits;
    strm->io = nullptr;
    strm->check = 0;
    int r = inflateInit2_(&strm->zs, -bits, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
    if (r != Z_OK) return r;
    strm->io = new_io();
    if (strm->io == nullptr) {
        inflateEnd(&strm->zs);
        return Z_MEM_ERROR;
    }
    return Z_OK;
}

int tq_inflateInit_(tq_z_stream *strm, const char *version, int streamSize) noexcept {
    return tq_inflateInit2_(strm, kWindowBits, version, streamSize);
}

int tq_inflate(tq_z_stream *strm, int flush) noexcept {
    if (strm == nullptr || strm->io == nullptr) return Z_STREAM_ERROR;
    return inflate_stream(strm, flush);
}

int tq_inflateReset(tq_z_stream *strm) noexcept {
    if (strm == nullptr || strm->io == nullptr) return Z_STREAM_ERROR;
    int r = inflateReset(&strm->zs);
    std::memset(strm->io, 0, sizeof(StreamIo));
    strm->check = 0;
    return r;
}

int tq_inflateEnd(tq_z_stream *strm) noexcept {
    if (strm == nullptr || strm->io == nullptr) return Z_STREAM_ERROR;
    std::free(strm->io);
    strm->io = nullptr;
    return inflateEnd(&strm->zs);
}

uLong tq_crc32(uLong crc, const unsigned char *buf, uInt len) noexcept { return crc32(crc, buf, len); }

uLong tq_adler32(uLong adler, const unsigned char *buf, uInt len) noexcept {
    return adler32(adler, buf, len);
}

const char *tq_zlibVersion(void) noexcept { return zlibVersion(); }

// Compresses everything in one call, without the 8-byte header. On entry *destLen is the space or
// descriptor budget; once deflate has run it is the number of bytes produced, trailer included.
// Descriptor 0, or a null block, selects the memory buffers.
int tq_compress2(ZipControlBlock *block, unsigned char *dest, uint64_t *destLen,
                 const unsigned char *source, uint64_t sourceLen, int level) noexcept {
    if (destLen == nullptr) return Z_STREAM_ERROR;
    if (*destLen > kMax32 || sourceLen > kMax32) return Z_BUF_ERROR;
    int inFd = block ? block->inputDescriptor : 0;
    int outFd = block ? block->outputDescriptor : 0;
    if ((!outFd && dest == nullptr) || (!inFd && source == nullptr && sourceLen > 0)) return Z_STREAM_ERROR;
    // Value initialisation leaves the allocator hooks null, which makes zlib use its own
    // allocation functions.
    tq_z_stream s{};
    int r = tq_deflateInit2_(&s, level, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY,
                             ZLIB_VERSION, static_cast<int>(sizeof(tq_z_stream)));
    if (r != Z_OK) return r;
    s.inDescriptor = inFd;
    s.outDescriptor = outFd;
    s.zs.next_in = const_cast<Bytef *>(inFd || source == nullptr ? kEmpty : source);
    // Descriptor input starts with nothing available, which makes the first refill read.
    s.zs.avail_in = inFd ? 0 : static_cast<uInt>(sourceLen);
    s.zs.next_out = outFd ? nullptr : dest;
    s.zs.avail_out = static_cast<uInt>(*destLen);
    r = tq_deflate(&s, Z_FINISH);
    uint64_t consumed = s.zs.total_in;
    *destLen = s.zs.total_out;
    tq_deflateEnd(&s);
    // After Z_FINISH, Z_OK means only that some output was made before the space ran out. The
    // result is incomplete, so it becomes Z_BUF_ERROR.
    if (r != Z_STREAM_END) return r == Z_OK ? Z_BUF_ERROR : r;
    // Descriptor input must deliver the length the header announced.
    if (inFd && consumed != sourceLen) return Z_DATA_ERROR;
    return Z_OK;
}

// Input always comes from source, even if the block names an input descriptor; only the output may
// go to a descriptor. The source starts after the header and includes the trailer.
int tq_uncompress(ZipControlBlock *block, unsigned char *dest, uint64_t *destLen,
                  const unsigned char *source, uint64_t sourceLen) noexcept {
    if (destLen == nullptr) return Z_STREAM_ERROR;
    if (*destLen > kMax32 || sourceLen > kMax32) return Z_BUF_ERROR;
    int outFd = block ? block->outputDescriptor : 0;
    if ((!outFd && dest == nullptr) || (source == nullptr && sourceLen > 0)) return Z_STREAM_ERROR;
    tq_z_stream s{};
    int r = tq_inflateInit2_(&s, kWindowBits, ZLIB_VERSION, static_cast<int>(sizeof(tq_z_stream)));
    if (r != Z_OK) return r;
    s.outDescriptor = outFd;
    s.zs.next_in = const_cast<Bytef *>(source ? source : kEmpty);
    s.zs.avail_in = static_cast<uInt>(sourceLen);
    s.zs.next_out = outFd ? const_cast<Bytef *>(kEmpty) : dest;
    s.zs.avail_out = static_cast<uInt>(*destLen);
    r = tq_inflate(&s, Z_FINISH);
    *destLen = s.zs.total_out;
    // Both facts are noted before the stream is closed; they tell too little space from truncated
    // input below.
    bool inputLeft = s.zs.avail_in > 0;
    bool spaceLeft = s.zs.avail_out > 0;
    tq_inflateEnd(&s);
    if (r == Z_STREAM_END) return Z_OK;
    if (r == Z_OK || r == Z_BUF_ERROR) {
        // Out of output space with data left is a buffer error; input that
        // ran out before the end of the stream is truncated data.
        return (!spaceLeft && inputLeft) ? Z_BUF_ERROR : Z_DATA_ERROR;
    }
    return r;
}

// ---- The format ----

int InitZipControlBlock(ZipControlBlock *block) noexcept {
    if (block == nullptr) return TQ_ZIP_BAD_ARGUMENT;
    block->status = TQ_ZIP_OK;
    block->level = TQ_ZIP_DEFAULT_LEVEL;
    block->outputLength = 0;
    block->outputBuffer = nullptr;
    block->outputCapacity = 0;
    block->uncompressedLength = 0;
    return 0;
}

// Writes the header with the given length, then the compressed data. The block must have been
// through InitZipControlBlock: success returns the status already in it, and the error path frees
// outputBuffer even when output goes to a descriptor.
int TQZip(ZipControlBlock *block, uint64_t length) noexcept {
    if (block == nullptr) return TQ_ZIP_BAD_ARGUMENT;
    if (length > kMax32) return block->status = TQ_ZIP_FAILED;
    if (!block->inputDescriptor && block->inputBuffer == nullptr && length > 0)
        return block->status = TQ_ZIP_BAD_ARGUMENT;
    unsigned char header[TQ_ZIP_HEADER_SIZE] = {kMagic0, kMagic1, kFormat2, kFormat3, 0, 0, 0, 0};
    // The uncompressed length fills bytes 4 to 7, low byte first: 1000 is stored as E8 03 00 00.
    put_le32(header + 4, static_cast<uint32_t>(length));
    bool toMemory = block->outputDescriptor == 0;
    uint64_t space;
    if (toMemory) {
        // Leaves room for header, trailer and slight growth. A length of 1000 gives 1000 + 10 + 20
        // = 1030 bytes, of which 1022 remain after the header; a length of 0 gives 20.
        uint64_t cap = length + (length + 8) / 100 + 20;
        block->outputBuffer = static_cast<unsigned char *>(std::malloc(cap));
        if (block->outputBuffer == nullptr) return block->status = TQ_ZIP_NO_MEMORY;
        block->outputCapacity = cap;
        std::memcpy(block->outputBuffer, header, sizeof header);
        space = cap - TQ_ZIP_HEADER_SIZE;
        // For lengths near 4 GiB the margin pushes the space beyond 32 bits, which tq_compress2
        // would refuse.
        if (space > kMax32) space = kMax32;
    } else {
        if (!write_full(block->outputDescriptor, header, sizeof header))
            return block->status = TQ_ZIP_DESCRIPTOR;
        // Incompressible data grows a little: the output may exceed the input.
        space = kMax32;
    }
    int r = tq_compress2(block, toMemory ? block->outputBuffer + TQ_ZIP_HEADER_SIZE : nullptr, &space,
                         block->inputBuffer, length, block->level);
    if (r != Z_OK) {
        std::free(block->outputBuffer);
        block->outputBuffer = nullptr;
        block->outputCapacity = 0;
        return block->status = status_of_step(r);
    }
    if (toMemory) {
        uint64_t total = TQ_ZIP_HEADER_SIZE + space;
        // The finished size has to fit the 32-bit length that TQProcessInput hands back.
        if (total > kMax32) {
            std::free(block->outputBuffer);
            block->outputBuffer = nullptr;
            return block->status = TQ_ZIP_FAILED;
        }
        // A shrink that fails leaves the larger block, which is still valid.
        if (auto *shrunk = static_cast<unsigned char *>(std::realloc(block->outputBuffer, total)))
            block->outputBuffer = shrunk;
        block->outputLength = total;
    }
    return block->status;
}

// Expects uncompressedLength from the header and inputLength without the header. An input
// descriptor must already stand after the header, whereas inputBuffer must still begin with it.
int TQUnzip(ZipControlBlock *block) noexcept {
    if (block == nullptr) return TQ_ZIP_BAD_ARGUMENT;
    uint64_t ulen = block->uncompressedLength;
    uint64_t n = block->inputLength;
    if (ulen > kMax32 || n > kMax32) return block->status = TQ_ZIP_FAILED;
    // Checked before allocating, so a short input cannot demand a huge buffer. With 10 input bytes
    // the limit is 11 * 1032 = 11352; the added 1 keeps the limit above zero for empty input.
    if (ulen > (n + 1) * kMaxExpansion) return block->status = TQ_ZIP_FAILED;
    bool toMemory = block->outputDescriptor == 0;
    if (toMemory) {
        // The extra byte holds a terminating NUL and keeps the request above zero when ulen is 0.
        // It is not part of outputCapacity or outputLength.
        block->outputBuffer = static_cast<unsigned char *>(std::malloc(ulen + 1));
        if (block->outputBuffer == nullptr) return block->status = TQ_ZIP_NO_MEMORY;
        block->outputBuffer[ulen] = 0;
        block->outputCapacity = ulen;
    }
    unsigned char *owned = nullptr;
    const unsigned char *src;
    if (block->inputDescriptor) {
        // malloc(0) may return null, which would be mistaken for a lack of memory.
        owned = static_cast<unsigned char *>(std::malloc(n ? n : 1));
        if (owned == nullptr) {
            std::free(block->outputBuffer);
            block->outputBuffer = nullptr;
            return block->status = TQ_ZIP_NO_MEMORY;
        }
        if (!read_full(block->inputDescriptor, owned, n)) {
            std::free(owned);
            std::free(block->outputBuffer);
            block->outputBuffer = nullptr;
            return block->status = TQ_ZIP_DESCRIPTOR;
        }
        src = owned;
    } else {
        if (block->inputBuffer == nullptr) return block->status = TQ_ZIP_BAD_ARGUMENT;
        src = block->inputBuffer + TQ_ZIP_HEADER_SIZE;
    }
    uint64_t produced = ulen;
    int r = tq_uncompress(block, block->outputBuffer, &produced, src, n);
    std::free(owned);
    // The value 1 is a local marker, distinct from anything tq_uncompress returns. Only shorter
    // data gets here, because the space passed in was exactly ulen; longer data fails in the step
    // itself.
    if (r == Z_OK && produced != ulen) r = 1; // ended cleanly with another length
    if (r != Z_OK) {
        std::free(block->outputBuffer);
        block->outputBuffer = nullptr;
        block->outputCapacity = 0;
        block->outputLength = 0;
        return block->status = r == 1 ? TQ_ZIP_LENGTH_DIFFERS : status_of_step(r);
    }
    block->outputLength = produced;
    return block->status;
}

// Common path of the eight wrappers below. Descriptor 0 means memory on that side. On success with
// memory output the caller receives a malloc buffer and must free it; on failure *out is null and
// *outLen is 0.
int TQProcessInput(int mode, int level, int inputDescriptor, int outputDescriptor,
                   const unsigned char *input, uint32_t inputLength, unsigned char **out,
                   uint32_t *outLen) noexcept {
    if (!outputDescriptor && (out == nullptr || outLen == nullptr)) return TQ_ZIP_BAD_ARGUMENT;
    if (mode != TQ_ZIP_MODE_COMPRESS && mode != TQ_ZIP_MODE_DECOMPRESS) return TQ_ZIP_BAD_ARGUMENT;
    if (!outputDescriptor) {
        *out = nullptr;
        *outLen = 0;
    }
    // Zeroed because InitZipControlBlock does not set every field.
    auto *block = static_cast<ZipControlBlock *>(std::calloc(1, sizeof(ZipControlBlock)));
    if (block == nullptr) return TQ_ZIP_NO_MEMORY;
    InitZipControlBlock(block);
    block->inputDescriptor = inputDescriptor;
    block->outputDescriptor = outputDescriptor;
    block->inputBuffer = const_cast<unsigned char *>(input);
    block->inputLength = inputLength;
    block->mode = mode;

    int status = TQ_ZIP_OK;
    if (mode == TQ_ZIP_MODE_DECOMPRESS) {
        unsigned char header[TQ_ZIP_HEADER_SIZE];
        uint64_t total;
        bool haveHeader = false;
        if (inputDescriptor) {
            struct stat st;
            // Decompression starts at offset 0 wherever the descriptor stood, so the input must be
            // seekable; a pipe ends in TQ_ZIP_DESCRIPTOR.
            if (::lseek(inputDescriptor, 0, SEEK_SET) < 0 || ::fstat(inputDescriptor, &st) < 0) {
                status = TQ_ZIP_DESCRIPTOR;
                goto done;
            }
            total = static_cast<uint64_t>(st.st_size);
            if (total > kMax32) {
                status = TQ_ZIP_FAILED;
                goto done;
            }
            // Anything shorter than a header cannot be in this format and falls through to the
            // stored case.
            if (total >= TQ_ZIP_HEADER_SIZE) {
                if (!read_full(inputDescriptor, header, sizeof header)) {
                    status = TQ_ZIP_DESCRIPTOR;
                    goto done;
                }
                haveHeader = true;
            }
        } else {
            if (input == nullptr) {
                status = TQ_ZIP_BAD_ARGUMENT;
                goto done;
            }
            total = inputLength;
            if (total >= TQ_ZIP_HEADER_SIZE) {
                std::memcpy(header, input, sizeof header);
                haveHeader = true;
            }
        }
        // Stored data is not a failure: the status stays TQ_ZIP_OK unless the rewind fails,
        // nothing is decompressed, and for memory output *out remains null with length 0.
        if (!haveHeader || header[0] != kMagic0 || header[1] != kMagic1) {
            block->mode = TQ_ZIP_MODE_STORED;
            // Leave stored data where the caller can read it as it is.
            if (inputDescriptor && ::lseek(inputDescriptor, 0, SEEK_SET) < 0) status = TQ_ZIP_DESCRIPTOR;
            goto done;
        }
        block->uncompressedLength = get_le32(header + 4);
        // The remaining length still includes the trailer: a 100-byte input leaves 92.
        block->inputLength = total - TQ_ZIP_HEADER_SIZE;
        status = TQUnzip(block);
    } else {
        // A level outside 1 to 9, such as 0 or 12, keeps the default set by InitZipControlBlock.
        if (level >= 1 && level <= 9) block->level = level;
        if (outputDescriptor && ::lseek(outputDescriptor, 0, SEEK_SET) < 0) {
            status = TQ_ZIP_DESCRIPTOR;
            goto done;
        }
        uint64_t length = inputLength;
        if (inputDescriptor) {
            struct stat st;
            off_t pos;
            if (::fstat(inputDescriptor, &st) < 0 || (pos = ::lseek(inputDescriptor, 0, SEEK_CUR)) < 0) {
                status = TQ_ZIP_DESCRIPTOR;
                goto done;
            }
            // Compression starts at the current position, unlike decompression. A 500-byte file
            // positioned at 100 gives 400; a position at or past the end gives 0. The length must
            // be known now because the header is written before the data is read.
            length = st.st_size > pos ? static_cast<uint64_t>(st.st_size - pos) : 0;
            if (length > kMax32) {
                status = TQ_ZIP_FAILED;
                goto done;
            }
            block->inputLength = length;
        } else if (input == nullptr && inputLength > 0) {
            status = TQ_ZIP_BAD_ARGUMENT;
            goto done;
        }
        status = TQZip(block, length);
    }
    if (status == TQ_ZIP_OK && !outputDescriptor) {
        *out = block->outputBuffer;
        *outLen = static_cast<uint32_t>(block->outputLength);
        // Ownership has passed to the caller; without this the cleanup below would free the buffer
        // just handed out.
        block->outputBuffer = nullptr;
    }
// Success and failure both end here. Freeing a null outputBuffer does nothing, so the cleanup fits
// every path.
done:
    std::free(block->outputBuffer);
    std::free(block);
    return status;
}

// The null result pointers are allowed only because an output descriptor is given; with
// outputDescriptor 0 the call returns TQ_ZIP_BAD_ARGUMENT.
int TQCompressFileToFile(int level, int inputDescriptor, int outputDescriptor) noexcept {
    return TQProcessInput(TQ_ZIP_MODE_COMPRESS, level, inputDescriptor, outputDescriptor, nullptr, 0,
                          nullptr, nullptr);
}

int TQDecompressFileToFile(int inputDescriptor, int outputDescriptor) noexcept {
    return TQProcessInput(TQ_ZIP_MODE_DECOMPRESS, 0, inputDescriptor, outputDescriptor, nullptr, 0,
                          nullptr, nullptr);
}

int TQCompressMemToMem(int level, const unsigned char *input, uint32_t inputLength, unsigned char **out,
                       uint32_t *outLen) noexcept {
    return TQProcessInput(TQ_ZIP_MODE_COMPRESS, level, 0, 0, input, inputLength, out, outLen);
}

int TQDecompressMemToMem(const unsigned char *input, uint32_t inputLength, unsigned char **out,
                         uint32_t *outLen) noexcept {
    return TQProcessInput(TQ_ZIP_MODE_DECOMPRESS, 0, 0, 0, input, inputLength, out, outLen);
}

int TQCompressFileToMem(int level, int inputDescriptor, unsigned char **out, uint32_t *outLen) noexcept {
    return TQProcessInput(TQ_ZIP_MODE_COMPRESS, level, inputDescriptor, 0, nullptr, 0, out, outLen);
}

int TQDecompressFileToMem(int inputDescriptor, unsigned char **out, uint32_t *outLen) noexcept {
    return TQProcessInput(TQ_ZIP_MODE_DECOMPRESS, 0, inputDescriptor, 0, nullptr, 0, out, outLen);
}

int TQCompressMemToFile(int level, const unsigned char *input, uint32_t inputLength,
                        int outputDescriptor) noexcept {
    return TQProcessInput(TQ_ZIP_MODE_COMPRESS, level, 0, outputDescriptor, input, inputLength, nullptr,
                          nullptr);
}

int TQDecompressMemToFile(const unsigned char *input, uint32_t inputLength, int outputDescriptor) noexcept {
    return TQProcessInput(TQ_ZIP_MODE_DECOMPRESS, 0, 0, outputDescriptor, input, inputLength, nullptr,
                          nullptr);
}

} // extern "C"
