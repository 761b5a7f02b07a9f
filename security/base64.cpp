// Base64 of the security layer's printable forms: the RFC 4648 alphabet
// and padding, on one line or in lines of 57 input bytes, and a lenient
// decoder that skips every byte outside the alphabet.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tq/security.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kLineInput = 57;

constexpr int8_t value_of(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<int8_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<int8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<int8_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Writes the characters of length bytes to out; returns the count written.
size_t encode(const unsigned char *data, size_t length, char *out) {
    size_t o = 0;
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    if (length - i == 1) {
        const uint32_t v = uint32_t{data[i]} << 16;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (length - i == 2) {
        const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = '=';
    }
    return o;
}

}  // namespace

extern "C" TQ_API int EncodeBase64Line(const unsigned char *data, uint32_t length, const char *lineEnd,
                                       char *output) noexcept {
    if (output == nullptr || (data == nullptr && length > 0)) return TQ_SEC_MISSING_ARG;
    size_t o = length > 0 ? encode(data, length, output) : 0;
    if (lineEnd != nullptr) {
        const size_t n = std::strlen(lineEnd);
        std::memcpy(output + o, lineEnd, n);
        o += n;
    }
    output[o] = '\0';
    return 0;
}

extern "C" TQ_API int EncodeBase64(const unsigned char *data, uint32_t length, char **output) noexcept {
    if (output == nullptr || (data == nullptr && length > 0)) return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    // Exact size in 64 bits: the characters, one newline per line, the
    // terminator.
    const uint64_t lines = (uint64_t{length} + kLineInput - 1) / kLineInput;
    const uint64_t size = (uint64_t{length} + 2) / 3 * 4 + lines + 1;
    auto *text = static_cast<char *>(std::calloc(size, 1));
    if (text == nullptr) return TQ_SEC_NO_MEMORY;
    size_t o = 0;
    for (uint32_t i = 0; i < length; i += kLineInput) {
        const uint32_t piece = length - i < kLineInput ? length - i : kLineInput;
        o += encode(data + i, piece, text + o);
        text[o++] = '\n';
    }
    text[o] = '\0';
    *output = text;
    return 0;
}

extern "C" TQ_API int DecodeBase64(const char *text, unsigned char **output, int *outputLength) noexcept {
    if (text == nullptr || output == nullptr || outputLength == nullptr) return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    *outputLength = 0;
    const size_t length = std::strlen(text);
    if (length / 4 * 3 + 2 > static_cast<size_t>(INT_MAX)) return TQ_SEC_BAD_SIZE;
    auto *out = static_cast<unsigned char *>(std::calloc(length * 3 / 4 + 1, 1));
    if (out == nullptr) return TQ_SEC_NO_MEMORY;
    size_t o = 0;
    uint32_t group = 0;
    int held = 0;
    for (size_t i = 0; i < length; ++i) {
        const int8_t v = value_of(static_cast<unsigned char>(text[i]));
        if (v < 0) continue;
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++held == 4) {
            out[o++] = static_cast<unsigned char>(group >> 16);
            out[o++] = static_cast<unsigned char>(group >> 8);
            out[o++] = static_cast<unsigned char>(group);
            group = 0;
            held = 0;
        }
    }
    if (held == 2) {
        out[o++] = static_cast<unsigned char>(group >> 4);
    } else if (held == 3) {
        out[o++] = static_cast<unsigned char>(group >> 10);
        out[o++] = static_cast<unsigned char>(group >> 2);
    }
    *output = out;
    *outputLength = static_cast<int>(o);
    return 0;
}
