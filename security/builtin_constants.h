// Tables of the scrambled password form (builtin_constants.cpp).
#ifndef TQ_SECURITY_BUILTIN_CONSTANTS_H
#define TQ_SECURITY_BUILTIN_CONSTANTS_H

#include <cstdint>

namespace tq::sec::scrambler {

constexpr int kFormLength = 30;       // characters of a scrambled form
constexpr int kPadCount = 11;         // pad strings, chosen by seed mod 11
constexpr int kRowCount = 7;          // substitution rows
constexpr int kClassSize = 95;        // members of a character class
constexpr int kOrderCount = 43;       // row order entries (positions + seed mod 13)
constexpr int kOrderModulus = 13;
constexpr int kPermutationCount = 8;  // position permutations, seed mod 8

// GeneratePasswordSeed: (start + byte sum) as float, times factor, divided
// by divisor, truncated.
constexpr int32_t kSeedStart = 1979;
constexpr double kSeedFactor = 1103515.0;
constexpr double kSeedDivisor = 12345.0;

const char (&pad_strings())[kPadCount][31];
const unsigned char (&char_mappings())[kRowCount][kClassSize];
const short (&char_mapping_order())[kOrderCount];
const short (&char_reordering())[kPermutationCount][kFormLength];

}  // namespace tq::sec::scrambler

#endif
