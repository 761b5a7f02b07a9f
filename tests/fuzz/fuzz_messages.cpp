// Decodes arbitrary bytes as a request or reply message or as any other
// wire type, encodes what decoded, and releases it in free mode. The input
// names its type: either the type's name and a zero byte, then the body
// (the corpus seeds), or two bytes that pick a type by index, then the body.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "message_codecs.h"

namespace {

const tq_message_codec *pick(const uint8_t *&data, size_t &size) {
    const void *end = std::memchr(data, 0, size < 64 ? size : 64);
    if (end != nullptr) {
        size_t n = static_cast<size_t>(static_cast<const uint8_t *>(end) - data);
        for (size_t i = 0; i < tq_message_codec_count; ++i) {
            const tq_message_codec &c = tq_message_codecs[i];
            if (std::strlen(c.name) == n && std::memcmp(c.name, data, n) == 0) {
                data += n + 1;
                size -= n + 1;
                return &c;
            }
        }
    }
    if (size < 2) return nullptr;
    size_t index = (size_t{data[0]} << 8 | data[1]) % tq_message_codec_count;
    data += 2;
    size -= 2;
    return &tq_message_codecs[index];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const tq_message_codec *c = pick(data, size);
    if (c == nullptr) return 0;
    std::vector<char> bytes(data, data + size);
    void *message = std::calloc(1, c->size);
    if (message == nullptr) return 0;
    XDR x;
    slxdrmem_create(nullptr, &x, bytes.data(), static_cast<unsigned>(bytes.size()), XDR_DECODE);
    if (c->codec(&x, message)) {
        // Encode what was decoded (an attachment read in a newer layout is
        // sent in layout 6, one unit per byte: hence the room).
        std::vector<char> out(4 * bytes.size() + 64);
        XDR e;
        slxdrmem_create(nullptr, &e, out.data(), static_cast<unsigned>(out.size()), XDR_ENCODE);
        c->codec(&e, message);
    }
    slxdr_free(nullptr, c->codec, message);
    std::free(message);
    return 0;
}
