// The scrambled password form of older peers: 30 printable characters made
// from a password of at most 30 under a 32-bit seed by padding, a
// substitution per position and a permutation of the positions. A fixed,
// reversible transformation (see builtin_constants.cpp), not encryption.
#include <climits>
#include <cmath>
#include <cstring>

#include "security/builtin_constants.h"
#include "tq/security.h"

namespace {

using namespace tq::sec::scrambler;

struct CharClass {
    bool member;
    int base;
};

// Bytes 32 to 126 and 160 to 254 are substituted; all others pass.
CharClass class_of(unsigned char c) {
    if (c >= 32 && c <= 126) return {true, 32};
    if (c >= 160 && c <= 254) return {true, 160};
    return {false, 0};
}

}  // namespace

extern "C" TQ_API void EncryptPassword(uint32_t seed, char *text) noexcept {
    if (text == nullptr || text[0] == '\0') return;
    const size_t n = strnlen(text, kFormLength + 1);
    // A text longer than a form can hold is left as it is.
    if (n > static_cast<size_t>(kFormLength)) return;
    unsigned char work[kFormLength];
    std::memcpy(work, text, n);
    const char *pad = pad_strings()[seed % kPadCount];
    std::memcpy(work + n, pad, kFormLength - n);
    const int offset = static_cast<int>(seed % kClassSize);
    const int start = static_cast<int>(seed % kOrderModulus);
    for (int i = 0; i < kFormLength; ++i) {
        const CharClass k = class_of(work[i]);
        if (!k.member) continue;
        int v = work[i] - k.base + offset;
        if (v > kClassSize - 1) v -= kClassSize;
        const unsigned char *row = char_mappings()[char_mapping_order()[i + start]];
        work[i] = static_cast<unsigned char>(k.base + row[v]);
    }
    const short *p = char_reordering()[seed % kPermutationCount];
    for (int i = 0; i < kFormLength; ++i) text[i] = static_cast<char>(work[p[i]]);
    text[kFormLength] = '\0';
}

extern "C" TQ_API void DecryptPassword(uint32_t seed, char *text) noexcept {
    if (text == nullptr || text[0] == '\0') return;
    // Only a whole form can be unscrambled; any other text stays as it is.
    if (strnlen(text, kFormLength + 1) != static_cast<size_t>(kFormLength)) return;
    unsigned char work[kFormLength];
    std::memcpy(work, text, kFormLength);
    const short *p = char_reordering()[seed % kPermutationCount];
    for (int j = 0; j < kFormLength; ++j) text[p[j]] = static_cast<char>(work[j]);
    const int offset = static_cast<int>(seed % kClassSize);
    const int start = static_cast<int>(seed % kOrderModulus);
    for (int i = 0; i < kFormLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const CharClass k = class_of(c);
        if (!k.member) continue;
        const int m = c - k.base;
        const unsigned char *row = char_mappings()[char_mapping_order()[i + start]];
        int j = offset;
        for (int step = 0; step < kClassSize; ++step, j = (j + 1) % kClassSize) {
            if (row[j] != m) continue;
            int plain = k.base + j - offset;
            if (plain < k.base) plain += kClassSize;
            text[i] = static_cast<char>(plain);
            break;
        }
    }
    const char *pad = pad_strings()[seed % kPadCount];
    const char *last = static_cast<const char *>(memrchr(text, pad[0], kFormLength));
    if (last != nullptr) {
        const size_t k = static_cast<size_t>(last - text);
        if (std::memcmp(text + k, pad, kFormLength - k) == 0) text[k] = '\0';
    }
}

extern "C" TQ_API int32_t GetNTPasswordSeed(const char *text) noexcept {
    if (text == nullptr) return 0;
    // Summed modulo 2^32, so that a long text wraps instead of overflowing.
    uint32_t sum = 0;
    for (const char *c = text; *c != '\0'; ++c)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    return static_cast<int32_t>(sum);
}

extern "C" TQ_API int32_t GeneratePasswordSeed(const char *text) noexcept {
    const uint32_t sum = static_cast<uint32_t>(kSeedStart) + static_cast<uint32_t>(GetNTPasswordSeed(text));
    const float start = static_cast<float>(static_cast<int32_t>(sum));
    const double value = std::trunc(static_cast<double>(start) * kSeedFactor / kSeedDivisor);
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(value);
}
