// Decodes arbitrary bytes as any type of the library, generated or
// hand-written (the display record, the typed value, the attachment
// locations), picked by name: the type's name and a zero byte, then the body
// (the corpus seeds), or two bytes that pick a type by index, then the body.
// What decodes is encoded, decoded again and encoded again: the two
// encodings must be the same bytes, and free mode must release everything
// (the sanitizers report leaks and stray accesses).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "type_codecs.h"

namespace {

const tq_type_codec *pick(const uint8_t *&data, size_t &size) {
    const void *end = std::memchr(data, 0, size < 64 ? size : 64);
    if (end != nullptr) {
        size_t n = static_cast<size_t>(static_cast<const uint8_t *>(end) - data);
        for (size_t i = 0; i < tq_type_codec_count; ++i) {
            const tq_type_codec &c = tq_type_codecs[i];
            if (std::strlen(c.name) == n && std::memcmp(c.name, data, n) == 0) {
                data += n + 1;
                size -= n + 1;
                return &c;
            }
        }
    }
    if (size < 2) return nullptr;
    size_t index = (size_t{data[0]} << 8 | data[1]) % tq_type_codec_count;
    data += 2;
    size -= 2;
    return &tq_type_codecs[index];
}

// Encodes object; returns the bytes, or nothing when encoding fails (room:
// an attachment read in a newer layout is sent one unit per byte).
bool encode(const tq_type_codec &c, void *object, size_t inputSize, std::vector<char> &out) {
    out.assign(4 * inputSize + 64, 0);
    XDR e;
    slxdrmem_create(nullptr, &e, out.data(), static_cast<unsigned>(out.size()), XDR_ENCODE);
    if (!c.codec(&e, object)) return false;
    out.resize(static_cast<size_t>(e.position - e.base));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    const tq_type_codec *c = pick(data, size);
    if (c == nullptr) return 0;
    std::vector<char> bytes(data, data + size);
    void *object = std::calloc(1, c->size);
    if (object == nullptr) return 0;
    XDR x;
    slxdrmem_create(nullptr, &x, bytes.data(), static_cast<unsigned>(bytes.size()), XDR_DECODE);
    std::vector<char> first;
    if (c->codec(&x, object) && encode(*c, object, size, first)) {
        void *again = std::calloc(1, c->size);
        if (again == nullptr) std::abort();
        XDR y;
        slxdrmem_create(nullptr, &y, first.data(), static_cast<unsigned>(first.size()), XDR_DECODE);
        std::vector<char> second;
        if (!c->codec(&y, again) || y.bytesLeft != 0 || !encode(*c, again, first.size(), second) ||
            second != first)
            std::abort();
        if (!slxdr_free(nullptr, c->codec, again)) std::abort();
        std::free(again);
    }
    slxdr_free(nullptr, c->codec, object);
    std::free(object);
    return 0;
}
