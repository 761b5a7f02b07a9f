// The built-in constants of the security layer, all in this one unit: the
// tables of the scrambled password form, the start value, factor and divisor
// of GeneratePasswordSeed, the salt vector of the salt layer, the pad of
// ObfuscatePassword, and the key and the two scrambler seeds with which
// passwords are re-encrypted between the two peer generations.
//
// None of them is a secret. The scrambled form is an obfuscation that anyone
// holding these tables can undo; the salt vector is the fixed initial vector
// of a layer whose key travels with the data; the pad only fills short
// passwords before they are digested. They must be equal in every party that
// exchanges the forms, which is why they may not change between releases.
// The salt vector and the pad are settings: TQSALTVECTOR (16 hexadecimal
// digits) and TQPASSWORDPAD (30 printable characters) replace the values
// below, which are their defaults, for peers that were configured otherwise.
// So are the re-encryption key and seeds: TQPASSWORDKEY (48 hexadecimal
// digits), TQUSERPASSWORDSEED and TQSERVERINFOSEED (unsigned 32-bit
// decimal numbers). The key is obfuscation too: every party holds it.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <openssl/crypto.h>

#include "security/builtin_constants.h"
#include "security/crypto_core.h"

namespace tq::sec {
namespace {

constexpr char kPadStrings[11][31] = {
    "x>Pwd>V#I.afec/D7n:[T@OA>lGA(:",
    "_]lMMd=HUfcq;&sv0w7(TgL31EPKEs",
    "_K4tX{X5CE(z6-Of4G<Ozfbxvz3O*+",
    "L~SnaF`!%bsUfFOjacQ_-6NPz'F!v/",
    "<qAbpK'fuP:2gada&JRxz.S[Rb[i0a",
    "oWc*x3h.hQs^3@8zW8:}A4bd]ncY-_",
    "SNgvE[OGiTn<jUP@%<yC'D_OQrI+9%",
    "/s4F1=}GT(i@YO2*:nA:2#p];m0[<:",
    "l`i4uy%y/Fn2N<L<Q7y:4wQ68Oh@yk",
    "eg_Vx)NKqv><[DJ]>_0MDfWr&<A7/E",
    "vG~Xn&D5x^8yba=#IR9$}T4_7F5[=B",
};
constexpr unsigned char kCharMappings[7][95] = {
    {44, 81, 76, 12, 74, 75, 69, 93, 50, 60, 66, 38, 42, 56, 32, 14, 49, 36, 40,
     11, 2, 25, 39, 5, 72, 7, 94, 55, 63, 83, 10, 70, 89, 45, 23, 84, 15, 3,
     80, 53, 87, 37, 90, 64, 13, 46, 16, 43, 28, 48, 91, 59, 85, 31, 27, 21, 79,
     0, 58, 4, 34, 26, 61, 65, 24, 1, 18, 78, 82, 33, 52, 47, 54, 19, 17, 86,
     68, 30, 9, 41, 67, 6, 35, 71, 22, 77, 73, 88, 57, 51, 8, 62, 29, 92, 20},
    {38, 63, 54, 43, 15, 57, 52, 69, 45, 85, 10, 46, 29, 7, 92, 8, 90, 66, 31,
     27, 30, 79, 86, 59, 81, 60, 26, 20, 24, 23, 67, 28, 5, 87, 6, 89, 41, 51,
     72, 33, 22, 78, 73, 42, 18, 37, 53, 17, 40, 61, 76, 84, 56, 39, 21, 75, 55,
     36, 64, 91, 48, 82, 93, 68, 71, 77, 49, 65, 25, 12, 35, 9, 80, 16, 74, 4,
     94, 14, 3, 2, 19, 58, 0, 70, 83, 44, 47, 13, 32, 88, 62, 50, 11, 1, 34},
    {81, 6, 53, 27, 24, 63, 31, 72, 49, 17, 64, 33, 93, 1, 94, 45, 40, 30, 39,
     74, 20, 16, 50, 83, 19, 55, 60, 11, 89, 47, 68, 92, 73, 84, 42, 2, 34, 35,
     91, 44, 82, 28, 56, 54, 15, 37, 10, 66, 58, 69, 80, 29, 76, 4, 86, 75, 51,
     77, 43, 0, 22, 41, 5, 14, 62, 85, 36, 88, 78, 87, 9, 71, 79, 7, 38, 70,
     32, 59, 25, 23, 65, 57, 46, 21, 12, 18, 48, 8, 26, 3, 67, 61, 90, 13, 52},
    {83, 64, 4, 71, 53, 5, 44, 78, 65, 26, 10, 75, 94, 47, 68, 1, 84, 28, 88,
     29, 16, 54, 73, 37, 60, 20, 39, 35, 93, 72, 49, 6, 58, 67, 36, 38, 57, 61,
     62, 85, 9, 21, 50, 82, 31, 42, 51, 59, 74, 18, 81, 12, 41, 87, 34, 79, 14,
     76, 80, 13, 48, 30, 66, 7, 90, 69, 70, 40, 43, 2, 15, 8, 17, 19, 24, 77,
     56, 45, 91, 63, 33, 25, 32, 89, 11, 55, 3, 86, 27, 92, 46, 52, 23, 0, 22},
    {27, 24, 68, 94, 86, 52, 56, 80, 60, 58, 65, 18, 5, 93, 76, 72, 77, 42, 39,
     59, 82, 41, 21, 28, 92, 40, 63, 9, 87, 45, 46, 23, 14, 54, 38, 10, 19, 12,
     43, 7, 75, 67, 69, 49, 1, 62, 13, 51, 73, 35, 30, 81, 22, 47, 89, 61, 85,
     55, 74, 64, 31, 3, 29, 26, 50, 2, 34, 25, 78, 6, 16, 57, 48, 11, 17, 32,
     15, 4, 71, 33, 84, 20, 91, 88, 66, 90, 70, 36, 79, 0, 37, 8, 53, 44, 83},
    {84, 2, 72, 91, 32, 78, 66, 69, 48, 88, 35, 52, 49, 44, 34, 55, 37, 77, 11,
     30, 33, 47, 67, 85, 71, 45, 3, 23, 64, 56, 54, 18, 15, 75, 36, 80, 5, 58,
     73, 39, 51, 40, 60, 28, 50, 86, 65, 61, 14, 19, 4, 16, 43, 22, 41, 7, 63,
     90, 13, 83, 20, 9, 57, 82, 31, 74, 89, 94, 70, 27, 53, 8, 29, 24, 79, 25,
     12, 93, 62, 38, 6, 0, 68, 81, 76, 26, 21, 1, 17, 59, 46, 42, 92, 10, 87},
    {67, 29, 49, 33, 63, 62, 60, 12, 23, 72, 7, 9, 68, 44, 6, 54, 53, 75, 22,
     84, 45, 3, 0, 1, 58, 81, 15, 26, 40, 34, 79, 52, 80, 65, 73, 90, 88, 38,
     89, 36, 85, 13, 11, 76, 5, 8, 21, 41, 18, 57, 64, 91, 24, 78, 20, 10, 55,
     69, 46, 17, 28, 31, 30, 83, 4, 50, 93, 35, 94, 92, 71, 66, 48, 25, 70, 56,
     51, 61, 19, 37, 86, 42, 43, 39, 2, 47, 16, 82, 27, 59, 77, 32, 14, 74, 87},
};
constexpr short kCharMappingOrder[43] = {
    2, 6, 0, 4, 4, 6, 0, 1, 6, 6, 4, 1, 6, 5, 3, 1, 6, 4, 2, 0, 3, 0,
    0, 6, 0, 1, 2, 6, 0, 5, 2, 1, 1, 6, 1, 1, 6, 6, 6, 5, 5, 2, 4};
constexpr short kCharReordering[8][30] = {
    {21, 24, 0, 14, 2, 7, 6, 5, 19, 1, 10, 3, 20, 8, 17, 4, 16, 11, 12, 28, 25, 9, 18, 27, 15, 22, 23, 13, 26, 29},
    {17, 9, 7, 25, 24, 6, 28, 8, 4, 2, 15, 3, 1, 13, 18, 26, 0, 22, 29, 10, 27, 23, 14, 11, 5, 21, 16, 20, 19, 12},
    {24, 20, 5, 11, 15, 7, 25, 18, 14, 6, 26, 19, 16, 27, 23, 8, 10, 0, 13, 28, 22, 12, 17, 9, 4, 3, 1, 21, 29, 2},
    {8, 28, 1, 13, 19, 11, 12, 7, 9, 29, 27, 21, 2, 23, 18, 10, 3, 24, 20, 14, 25, 17, 0, 16, 6, 4, 22, 5, 26, 15},
    {28, 3, 23, 19, 20, 12, 9, 2, 21, 24, 8, 25, 1, 14, 5, 18, 27, 6, 16, 13, 26, 22, 11, 4, 17, 10, 0, 7, 15, 29},
    {25, 8, 14, 20, 4, 11, 27, 16, 6, 26, 22, 18, 0, 19, 10, 9, 24, 28, 7, 13, 3, 2, 29, 23, 21, 1, 17, 5, 15, 12},
    {2, 20, 18, 0, 13, 10, 12, 7, 5, 14, 6, 19, 11, 17, 28, 25, 3, 26, 9, 29, 4, 16, 27, 23, 15, 8, 24, 1, 21, 22},
    {4, 18, 7, 9, 16, 2, 6, 27, 3, 23, 21, 19, 17, 22, 0, 1, 28, 15, 10, 13, 5, 24, 12, 29, 8, 25, 26, 14, 20, 11},
};
constexpr char kDefaultPasswordPad[31] = "R@mUxi$u`YR>`7e-2jgbz6N:0JE[<@";
constexpr unsigned char kDefaultSaltVector[8] = {0x3a, 0x55, 0xfe, 0x41, 0xae, 0xce, 0x95, 0xe3};
constexpr unsigned char kDefaultVersion10Key[24] = {
    0x5c, 0x21, 0x9e, 0x47, 0x03, 0xb8, 0x6a, 0xd1, 0x7f, 0x14, 0xc2, 0x58,
    0xe9, 0x30, 0x8d, 0x66, 0xa4, 0x0b, 0x3f, 0x92, 0x75, 0xce, 0x19, 0xe0};
constexpr uint32_t kDefaultUserPasswordSeed = 0x2f6b1c45u;
constexpr uint32_t kDefaultServerInfoSeed = 0x61d3a907u;

// Table properties the scrambler relies on, checked at compile time.
consteval bool rows_are_permutations() {
    for (const auto &row : kCharMappings) {
        bool seen[95] = {};
        for (unsigned char v : row) {
            if (v >= 95 || seen[v]) return false;
            seen[v] = true;
        }
    }
    return true;
}
consteval bool reorderings_are_permutations() {
    for (const auto &p : kCharReordering) {
        bool seen[30] = {};
        for (short v : p) {
            if (v < 0 || v >= 30 || seen[v]) return false;
            seen[v] = true;
        }
    }
    return true;
}
consteval bool pads_are_usable() {
    for (const auto &pad : kPadStrings) {
        for (int i = 0; i < 30; ++i)
            if (pad[i] < 32 || pad[i] > 126) return false;
        if (pad[30] != '\0') return false;
        for (int i = 1; i < 29; ++i)
            if (pad[i] == pad[0]) return false;
    }
    return true;
}
consteval bool order_is_in_range() {
    for (short v : kCharMappingOrder)
        if (v < 0 || v >= 7) return false;
    return true;
}
static_assert(rows_are_permutations());
static_assert(reorderings_are_permutations());
static_assert(pads_are_usable());
static_assert(order_is_in_range());

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Settings {
    unsigned char saltVector[8];
    char pad[31];
    unsigned char version10Key[24];
    uint32_t userSeed;
    uint32_t serverInfoSeed;
};

// count bytes from 2 * count hexadecimal digits; false when v is not that.
bool parse_hex(const char *v, unsigned char *out, size_t count) {
    if (std::strlen(v) != 2 * count) return false;
    for (size_t i = 0; i < count; ++i) {
        const int hi = hex_value(v[2 * i]);
        const int lo = hex_value(v[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

// A seed setting: an unsigned 32-bit decimal number, else the default.
uint32_t seed_setting(const char *name, uint32_t fallback) {
    const char *v = secure_getenv(name);
    if (v == nullptr || *v == '\0') return fallback;
    uint64_t n = 0;
    bool ok = std::strlen(v) <= 10;
    for (const char *c = v; ok && *c != '\0'; ++c) {
        ok = *c >= '0' && *c <= '9';
        n = n * 10 + static_cast<uint64_t>(*c - '0');
    }
    if (ok && n <= UINT32_MAX) return static_cast<uint32_t>(n);
    STAT_CryptoLog(TQ_TRACE_FAILURE, "-->Setting ignored:(%s)\n", name);
    return fallback;
}
Settings g_settings;
std::once_flag g_settingsOnce;

void read_settings() {
    std::memcpy(g_settings.saltVector, kDefaultSaltVector, 8);
    std::memcpy(g_settings.pad, kDefaultPasswordPad, 31);
    if (const char *v = secure_getenv("TQSALTVECTOR"); v != nullptr && *v != '\0') {
        unsigned char parsed[8];
        bool ok = std::strlen(v) == 16;
        for (int i = 0; ok && i < 8; ++i) {
            const int hi = hex_value(v[2 * i]);
            const int lo = hex_value(v[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            if (ok) parsed[i] = static_cast<unsigned char>(hi * 16 + lo);
        }
        if (ok)
            std::memcpy(g_settings.saltVector, parsed, 8);
        else
            STAT_CryptoLog(TQ_TRACE_FAILURE, "-->Setting ignored:(%s)\n", "TQSALTVECTOR");
    }
    std::memcpy(g_settings.version10Key, kDefaultVersion10Key, 24);
    if (const char *v = secure_getenv("TQPASSWORDKEY"); v != nullptr && *v != '\0') {
        unsigned char parsed[24];
        if (parse_hex(v, parsed, sizeof parsed))
            std::memcpy(g_settings.version10Key, parsed, sizeof parsed);
        else
            STAT_CryptoLog(TQ_TRACE_FAILURE, "-->Setting ignored:(%s)\n", "TQPASSWORDKEY");
        OPENSSL_cleanse(parsed, sizeof parsed);
    }
    g_settings.userSeed = seed_setting("TQUSERPASSWORDSEED", kDefaultUserPasswordSeed);
    g_settings.serverInfoSeed = seed_setting("TQSERVERINFOSEED", kDefaultServerInfoSeed);
    if (const char *v = secure_getenv("TQPASSWORDPAD"); v != nullptr && *v != '\0') {
        bool ok = std::strlen(v) == 30;
        for (int i = 0; ok && i < 30; ++i) ok = v[i] >= 32 && v[i] <= 126;
        if (ok)
            std::memcpy(g_settings.pad, v, 31);
        else
            STAT_CryptoLog(TQ_TRACE_FAILURE, "-->Setting ignored:(%s)\n", "TQPASSWORDPAD");
    }
}

const Settings &settings() {
    try {
        std::call_once(g_settingsOnce, read_settings);
    } catch (...) {
    }
    return g_settings;
}

}  // namespace

const unsigned char *salt_vector() { return settings().saltVector; }
const char *password_pad() { return settings().pad; }
const unsigned char *version10_key() { return settings().version10Key; }
uint32_t user_password_seed() { return settings().userSeed; }
uint32_t server_info_seed() { return settings().serverInfoSeed; }

namespace scrambler {
const char (&pad_strings())[kPadCount][31] { return kPadStrings; }
const unsigned char (&char_mappings())[kRowCount][kClassSize] { return kCharMappings; }
const short (&char_mapping_order())[kOrderCount] { return kCharMappingOrder; }
const short (&char_reordering())[kPermutationCount][kFormLength] { return kCharReordering; }
}  // namespace scrambler

}  // namespace tq::sec
