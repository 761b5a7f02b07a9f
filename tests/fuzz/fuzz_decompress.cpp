// Decompresses arbitrary bytes from memory and through the stream layer in
// small steps. A success must give exactly the header's length with a NUL
// after it, and compressing the result must decompress to the same bytes;
// a failure must return no buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tq/compress.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

uint32_t le32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The stream layer over the bytes after the header, 1 to 8 bytes at a time.
void stream_steps(const uint8_t *data, size_t size) {
    if (size < 9) return;
    size_t step = (data[0] & 7) + 1;
    tq_z_stream s{};
    if (tq_inflateInit(&s) != Z_OK) return;
    unsigned char out[64];
    size_t at = 1;
    uint64_t total = 0;
    for (int rounds = 0; rounds < 100000; ++rounds) {
        size_t take = size - at < step ? size - at : step;
        s.zs.next_in = const_cast<uint8_t *>(data + at);
        s.zs.avail_in = static_cast<uInt>(take);
        s.zs.next_out = out;
        s.zs.avail_out = sizeof out;
        int r = tq_inflate(&s, Z_NO_FLUSH);
        at += take - s.zs.avail_in;
        total += sizeof out - s.zs.avail_out;
        if (r != Z_OK) break;
        if (at == size && s.zs.avail_out != 0) break;
    }
    check(s.zs.total_out == total);
    tq_inflateEnd(&s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    unsigned char *out = nullptr;
    uint32_t len = 0;
    int status = TQDecompressMemToMem(data, static_cast<uint32_t>(size), &out, &len);
    if (status == 0 && out != nullptr) {
        check(size >= 8 && len == le32(data + 4));
        check(out[len] == 0);
        unsigned char *again = nullptr, *back = nullptr;
        uint32_t againLen = 0, backLen = 0;
        check(TQCompressMemToMem(1, out, len, &again, &againLen) == 0);
        check(TQDecompressMemToMem(again, againLen, &back, &backLen) == 0);
        check(backLen == len && std::memcmp(back, out, len) == 0);
        std::free(again);
        std::free(back);
    } else if (status == 0) {
        check(len == 0);
        check(size < 8 || data[0] != 0x1F || data[1] != 0x8C);
    } else {
        check(out == nullptr && len == 0);
    }
    std::free(out);
    stream_steps(data, size);
    return 0;
}
