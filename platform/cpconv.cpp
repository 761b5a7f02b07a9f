// Cyrillic (ISO-8859-5 and windows-1251) and Latin-2 (ISO-8859-2 and
// windows-1250) byte tables, built at compile time from the code pages.
#include <array>
#include <cstdint>

#include "tq/convert.h"

namespace {

using Page = std::array<uint16_t, 128>; // Unicode of bytes 0x80-0xFF
using ByteMap = std::array<uint8_t, 256>;

#include "platform/cp_tables.inc"

constexpr uint16_t kNone = 0xFFFF;

// Windows characters that the ISO page lacks, outside 0x80-0x9F: they
// travel as the control bytes 0x01, 0x02, ... in this order.
constexpr std::array<uint8_t, 14> kCyrillicTravellers{0xA4, 0xA6, 0xA9, 0xAB, 0xAC, 0xAE, 0xB0,
                                                      0xB1, 0xB4, 0xB5, 0xB6, 0xB7, 0xBB, 0xA5};
constexpr std::array<uint8_t, 10> kLatin2Travellers{0xA6, 0xA9, 0xAB, 0xAC, 0xAE, 0xB1, 0xB5, 0xB6, 0xB7, 0xBB};

// The byte of a character on a page, -1 when the page lacks it.
constexpr int byte_of(const Page &page, uint16_t u) {
    if (u == kNone) return -1;
    for (int i = 0; i < 128; ++i)
        if (page[i] == u) return 0x80 + i;
    return -1;
}

template <size_t N>
constexpr int index_of(const std::array<uint8_t, N> &list, uint8_t b) {
    for (size_t i = 0; i < N; ++i)
        if (list[i] == b) return static_cast<int>(i);
    return -1;
}

// '?' would mark a windows byte with neither an ISO counterpart nor a control
// byte to travel as (no byte is left so; checked below).
template <size_t N>
constexpr ByteMap windows_to_iso(const Page &windows, const Page &iso, const std::array<uint8_t, N> &travellers) {
    ByteMap m{};
    for (int b = 0; b < 256; ++b) {
        if (b < 0x80) {
            m[b] = static_cast<uint8_t>(b);
            continue;
        }
        const int to = byte_of(iso, windows[b - 0x80]);
        const int travel = index_of(travellers, static_cast<uint8_t>(b));
        if (to >= 0) m[b] = static_cast<uint8_t>(to);
        else if (b <= 0x9F) m[b] = static_cast<uint8_t>(b);
        else m[b] = travel >= 0 ? static_cast<uint8_t>(1 + travel) : '?';
    }
    return m;
}

template <size_t N>
constexpr ByteMap iso_to_windows(const Page &iso, const Page &windows, const std::array<uint8_t, N> &travellers) {
    ByteMap m{};
    for (int b = 0; b < 256; ++b) {
        if (b >= 1 && b <= static_cast<int>(N)) {
            m[b] = travellers[b - 1];
            continue;
        }
        if (b < 0x80) {
            m[b] = static_cast<uint8_t>(b);
            continue;
        }
        const int to = byte_of(windows, iso[b - 0x80]);
        if (to >= 0) m[b] = static_cast<uint8_t>(to);
        else m[b] = b <= 0x9F ? static_cast<uint8_t>(b) : '?';
    }
    return m;
}

constexpr bool complete(const ByteMap &m) {
    for (int b = 0; b < 256; ++b)
        if (m[b] == '?' && b != '?') return false;
    return true;
}

constexpr ByteMap k1251To8859_5 = windows_to_iso(kWindows1251, kIso8859_5, kCyrillicTravellers);
constexpr ByteMap k8859_5To1251 = iso_to_windows(kIso8859_5, kWindows1251, kCyrillicTravellers);
constexpr ByteMap k1250To8859_2 = windows_to_iso(kWindows1250, kIso8859_2, kLatin2Travellers);
constexpr ByteMap k8859_2To1250 = iso_to_windows(kIso8859_2, kWindows1250, kLatin2Travellers);

static_assert(complete(k1251To8859_5) && complete(k8859_5To1251));
static_assert(complete(k1250To8859_2) && complete(k8859_2To1250));
// The travellers come back: windows -> ISO -> windows is the identity above 0x7F.
constexpr bool round_trip(const ByteMap &there, const ByteMap &back) {
    for (int b = 0x80; b < 256; ++b)
        if (back[there[b]] != b) return false;
    return true;
}
static_assert(round_trip(k1251To8859_5, k8859_5To1251) && round_trip(k1250To8859_2, k8859_2To1250));

void map_bytes(const ByteMap &m, const char *src, char *dst) {
    if (!src || !dst) return;
    size_t i = 0;
    for (; src[i]; ++i) dst[i] = static_cast<char>(m[static_cast<uint8_t>(src[i])]);
    dst[i] = '\0';
}

} // namespace

extern "C" {

void c8859_5To1251x(const char *src, char *dst) noexcept { map_bytes(k8859_5To1251, src, dst); }
void c1251To8859_5x(const char *src, char *dst) noexcept { map_bytes(k1251To8859_5, src, dst); }
void c8859_2To1250x(const char *src, char *dst) noexcept { map_bytes(k8859_2To1250, src, dst); }
void c1250To8859_2x(const char *src, char *dst) noexcept { map_bytes(k1250To8859_2, src, dst); }

} // extern "C"
