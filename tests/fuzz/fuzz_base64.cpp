// Lenient base64 decoding of arbitrary text, and encoding of arbitrary
// bytes: decoding never writes past its block, the block is followed by a
// zero byte, and encoding then decoding gives the bytes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tq/security.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    unsigned char *decoded = nullptr;
    int decodedLength = 0;
    if (DecodeBase64(text.c_str(), &decoded, &decodedLength) != 0) std::abort();
    if (decodedLength < 0 || static_cast<size_t>(decodedLength) > std::strlen(text.c_str()) * 3 / 4 ||
        decoded[decodedLength] != 0)
        std::abort();
    std::free(decoded);

    char *encoded = nullptr;
    if (EncodeBase64(data, static_cast<uint32_t>(size), &encoded) != 0) std::abort();
    if (DecodeBase64(encoded, &decoded, &decodedLength) != 0 || static_cast<size_t>(decodedLength) != size ||
        (size > 0 && std::memcmp(decoded, data, size) != 0))
        std::abort();
    std::free(decoded);
    std::string line(4 * ((size + 2) / 3) + 3, '\0');
    EncodeBase64Line(data, static_cast<uint32_t>(size), "\n", line.data());
    if (std::strlen(line.c_str()) != 4 * ((size + 2) / 3) + 1 || line[4 * ((size + 2) / 3)] != '\n') std::abort();
    std::free(encoded);
    return 0;
}
