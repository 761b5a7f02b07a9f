/* The library's compressed data format and the compression API.
 *
 * Format (numbers little-endian):
 *   0x1F 0x8C, two bytes (0x02 0x00 written, any value read),
 *   the uncompressed length (unsigned 32-bit),
 *   raw DEFLATE data (no zlib header; window 15, memory level 8),
 *   the CRC-32 of the uncompressed bytes (unsigned 32-bit).
 * Bytes after the check value are ignored on reading.
 *
 * Every entry point returns 0 or one of the TQ_ZIP_* codes below. A
 * descriptor argument of 0 means "no descriptor". Memory results come back
 * through out and outLen; the buffer is allocated with malloc and the caller
 * releases it with free. Compressing writes the output descriptor from
 * offset 0 (without truncating it) and reads the input descriptor from its
 * current position; decompressing reads the input descriptor from offset 0
 * and writes at the output descriptor's current position.
 *
 * Input that is not in the format (shorter than 8 bytes or without the two
 * leading bytes) is not an error: decompression returns 0, sets *out to null
 * and *outLen to 0 and writes nothing. The input is left as it was (a
 * descriptor is rewound to offset 0), so a caller holding stored data that
 * may or may not be compressed keeps its own bytes whenever *out is null.
 *
 * A failed decompression returns no buffer (*out null, *outLen 0). Inputs
 * and outputs of 4 GiB or more are refused (TQ_ZIP_FAILED). */
#ifndef TQ_COMPRESS_H
#define TQ_COMPRESS_H

#include <stdint.h>
#include <zlib.h>

#include "tq/export.h"

TQ_BEGIN_DECLS

/* Results of the entry points. */
#define TQ_ZIP_OK             0
#define TQ_ZIP_LENGTH_DIFFERS 3005 /* data ended cleanly with another length than the header's */
#define TQ_ZIP_FAILED         3006 /* bad or truncated data, check value mismatch, no space */
#define TQ_ZIP_NO_MEMORY      3007
#define TQ_ZIP_BAD_ARGUMENT   3008 /* missing output pointers or input buffer */
#define TQ_ZIP_DESCRIPTOR     3009 /* positioning, querying, reading or writing a descriptor failed */

/* Modes of a control block. */
#define TQ_ZIP_MODE_COMPRESS   1
#define TQ_ZIP_MODE_DECOMPRESS 2
#define TQ_ZIP_MODE_STORED     3 /* input not in the format */

#define TQ_ZIP_DEFAULT_LEVEL 6
#define TQ_ZIP_HEADER_SIZE   8
#define TQ_ZIP_TRAILER_SIZE  4

/* The state of one call. */
typedef struct ZipControlBlock {
    int status;
    int level;
    uint64_t outputLength;
    int inputDescriptor;   /* 0: input from memory */
    int outputDescriptor;  /* 0: output to memory */
    unsigned char *inputBuffer;
    uint64_t inputLength;  /* decompression: the part after the header */
    uint64_t uncompressedLength;
    unsigned char *outputBuffer;
    uint64_t outputCapacity;
    int mode;
} ZipControlBlock;

/* Sets status 0, level 6, no output, uncompressed length 0; returns 0. */
TQ_API int InitZipControlBlock(ZipControlBlock *block) TQ_NOEXCEPT;

TQ_API int TQCompressFileToFile(int level, int inputDescriptor, int outputDescriptor) TQ_NOEXCEPT;
TQ_API int TQDecompressFileToFile(int inputDescriptor, int outputDescriptor) TQ_NOEXCEPT;
TQ_API int TQCompressMemToMem(int level, const unsigned char *input, uint32_t inputLength,
                              unsigned char **out, uint32_t *outLen) TQ_NOEXCEPT;
TQ_API int TQDecompressMemToMem(const unsigned char *input, uint32_t inputLength,
                                unsigned char **out, uint32_t *outLen) TQ_NOEXCEPT;
TQ_API int TQCompressFileToMem(int level, int inputDescriptor, unsigned char **out, uint32_t *outLen) TQ_NOEXCEPT;
TQ_API int TQDecompressFileToMem(int inputDescriptor, unsigned char **out, uint32_t *outLen) TQ_NOEXCEPT;
TQ_API int TQCompressMemToFile(int level, const unsigned char *input, uint32_t inputLength,
                               int outputDescriptor) TQ_NOEXCEPT;
TQ_API int TQDecompressMemToFile(const unsigned char *input, uint32_t inputLength, int outputDescriptor) TQ_NOEXCEPT;

/* The common body of the eight entry points: mode 1 compresses, 2
 * decompresses; level 1 to 9 (anything else is 6). A decompressed memory
 * result holds a NUL byte after its last byte. */
TQ_API int TQProcessInput(int mode, int level, int inputDescriptor, int outputDescriptor,
                          const unsigned char *input, uint32_t inputLength,
                          unsigned char **out, uint32_t *outLen) TQ_NOEXCEPT;
/* Compresses length bytes (from the block's input buffer or descriptor) into
 * the format; with memory output, allocates the block's output buffer. */
TQ_API int TQZip(ZipControlBlock *block, uint64_t length) TQ_NOEXCEPT;
/* Decompresses the block's input (after the header) into its output. */
TQ_API int TQUnzip(ZipControlBlock *block) TQ_NOEXCEPT;

/* ---- Stream layer ----
 * zlib's stream record followed by the check value and two descriptors.
 * The deflater writes raw DEFLATE data and then the CRC-32 of what it read;
 * the inflater expects the same and checks it ("incorrect data check"). With
 * inDescriptor non-zero the deflater reads its input from that descriptor as
 * it needs it; with outDescriptor non-zero output goes to that descriptor
 * (avail_out still bounds it and total_out counts it). Results are zlib's
 * (Z_OK, Z_STREAM_END, Z_ERRNO for a failed read or write, ...). */
typedef struct tq_z_stream {
    z_stream zs;
    uLong check;
    int inDescriptor;
    int outDescriptor;
    void *io; /* private: descriptor buffers and trailer state */
} tq_z_stream;

/* windowBits 8 to 15 (the sign is ignored: the data is always raw). */
TQ_API int tq_deflateInit_(tq_z_stream *strm, int level, const char *version, int streamSize) TQ_NOEXCEPT;
TQ_API int tq_deflateInit2_(tq_z_stream *strm, int level, int method, int windowBits, int memLevel,
                            int strategy, const char *version, int streamSize) TQ_NOEXCEPT;
TQ_API int tq_deflate(tq_z_stream *strm, int flush) TQ_NOEXCEPT;
TQ_API int tq_deflateReset(tq_z_stream *strm) TQ_NOEXCEPT;
/* Changes level and strategy as zlib's deflateParams. */
TQ_API int tq_deflateParams(tq_z_stream *strm, int level, int strategy) TQ_NOEXCEPT;
/* Most bytes the deflater writes for sourceLen bytes, the check value included. */
TQ_API uLong tq_deflateBound(tq_z_stream *strm, uLong sourceLen) TQ_NOEXCEPT;
TQ_API int tq_deflateEnd(tq_z_stream *strm) TQ_NOEXCEPT;
TQ_API int tq_inflateInit_(tq_z_stream *strm, const char *version, int streamSize) TQ_NOEXCEPT;
TQ_API int tq_inflateInit2_(tq_z_stream *strm, int windowBits, const char *version, int streamSize) TQ_NOEXCEPT;
TQ_API int tq_inflate(tq_z_stream *strm, int flush) TQ_NOEXCEPT;
TQ_API int tq_inflateReset(tq_z_stream *strm) TQ_NOEXCEPT;
TQ_API int tq_inflateEnd(tq_z_stream *strm) TQ_NOEXCEPT;
TQ_API uLong tq_crc32(uLong crc, const unsigned char *buf, uInt len) TQ_NOEXCEPT;
TQ_API uLong tq_adler32(uLong adler, const unsigned char *buf, uInt len) TQ_NOEXCEPT;
TQ_API const char *tq_zlibVersion(void) TQ_NOEXCEPT;

#define tq_deflateInit(strm, level) \
    tq_deflateInit_((strm), (level), ZLIB_VERSION, (int)sizeof(tq_z_stream))
#define tq_inflateInit(strm) tq_inflateInit_((strm), ZLIB_VERSION, (int)sizeof(tq_z_stream))

/* Preset dictionaries are not offered: data made with one could not be
 * read back by the inflater of the format. */

/* One-call steps over a control block: its descriptors (when set) replace
 * the memory source or destination. *destLen is the output space on entry
 * and the bytes produced on return. Results are zlib's codes. */
TQ_API int tq_compress2(ZipControlBlock *block, unsigned char *dest, uint64_t *destLen,
                        const unsigned char *source, uint64_t sourceLen, int level) TQ_NOEXCEPT;
TQ_API int tq_uncompress(ZipControlBlock *block, unsigned char *dest, uint64_t *destLen,
                         const unsigned char *source, uint64_t sourceLen) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
