// Character measurement: the length rules of the code sets, the UTF-8
// counter (a base code point with its combining marks) and the core counter.
#include <algorithm>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/codeset_internal.h"

namespace tq::cs {
namespace {

// Measures characters in place, without converting them. char_len gives the length of the first
// character by its code set's rule, and count repeats it until a limit, a bad byte or the end;
// single-byte and Unicode sets take shorter ways. utf8_count treats a base code point and its
// combining marks as one character. Count carries bytes and characters together, so a caller can
// cut a text on a character boundary.
constexpr size_t kUtf8Cap = 2147483647;

constexpr bool ascii_punct_or_control(UChar32 c) {
    return c < 0x20 || c == 0x7F || (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

} // namespace

// The lead byte sets the length, and the continuation bytes are checked as far as `avail` reaches.
// A cut character therefore reports its full length: 0xE3 0x81 with two bytes available gives 3.
int simple_utf8_len(const char *p, size_t avail) {
    if (!p || avail == 0 || *p == 0) return 0;
    const auto *s = reinterpret_cast<const uint8_t *>(p);
    int len;
    if (s[0] < 0x80) return 1;
    if (s[0] >= 0xC0 && s[0] <= 0xDF) len = 2;
    else if (s[0] >= 0xE0 && s[0] <= 0xEF) len = 3;
    else if (s[0] >= 0xF0 && s[0] <= 0xF7) len = 4;
    else return -1;
    for (int k = 1; k < len && static_cast<size_t>(k) < avail; ++k)
        if (s[k] < 0x80 || s[k] > 0xBF) return -1;
    return len;
}

Count utf8_count(const char *text, size_t maxBytes, size_t maxChars) {
    Count c;
    if (!text || maxChars == 0) return c;
    const auto *s = reinterpret_cast<const uint8_t *>(text);
    // U8_NEXT works with int32_t lengths, so the limit is capped before the casts below.
    const size_t avail = std::min(maxBytes, kUtf8Cap);
    size_t i = 0;
    bool open = false; // a base character, or a run of leading marks, is open
    UChar32 prev = 0xFFFF;
    while (i < avail && s[i] != 0) {
        const size_t start = i;
        UChar32 cp;
        if (s[i] < 0x80) {
            cp = s[i++];
        } else if (s[i] >= 0xC0 && s[i] <= 0xFD) {
            int32_t j = 0;
            const auto len = static_cast<int32_t>(avail - i);
            U8_NEXT(s + i, j, len, cp);
            // `i` has not moved yet, so an ill-formed or cut sequence stays outside the count.
            if (cp < 0) break;
            i += static_cast<size_t>(j);
        } else {
            break;
        }
        // A mark joins the character before it, except after ASCII punctuation or a control: "a"
        // with U+0301 is one character, "!" with U+0301 two.
        const bool starts =
            cp < 0x80 || (prev < 0x80 && ascii_punct_or_control(prev)) || u_getCombiningClass(cp) == 0;
        if (starts && open) {
            ++c.chars;
            // A character is complete once the next one starts, so its end is where the current
            // code point began.
            c.bytes = start;
            if (c.chars == maxChars) return c;
        }
        open = true;
        prev = cp;
    }
    if (open) {
        ++c.chars;
        c.bytes = i;
    }
    return c;
}

int char_len(const CodeSetRecord &rec, const char *p, size_t avail) {
    if (!p || avail == 0 || *p == 0) return 0;
    const CharRule &r = *rec.rule;
    if (r.utf8) {
        Count c = utf8_count(p, avail, 1);
        return c.chars ? static_cast<int>(c.bytes) : simple_utf8_len(p, avail);
    }
    const auto *s = reinterpret_cast<const uint8_t *>(p);
    for (uint8_t k = 0; k < r.shiftCount; ++k) {
        const ShiftForm &f = r.shifts[k];
        if (s[0] != f.lead) continue;
        // A sequence cut by `avail` is checked as far as it goes and still reports its full
        // length.
        for (size_t at = 1; at < f.length && at < avail; ++at)
            if (!(at == 1 ? f.second : f.rest).has(s[at])) return -1;
        return f.length;
    }
    if (r.lead.has(s[0])) {
        if (avail == 1) return 2;
        return r.trail.has(s[1]) ? 2 : -1;
    }
    return r.single.has(s[0]) ? 1 : -1;
}

Count count(const CodeSetRecord &rec, const char *s, size_t maxBytes, size_t maxChars) {
    Count c;
    if (!s) return c;
    if (rec.maxLength == 1) {
        c.bytes = c.chars = strnlen(s, std::min(maxBytes, maxChars));
        return c;
    }
    if (rec.flags & kFlagUnicode) return utf8_count(s, maxBytes, maxChars);
    while (c.chars < maxChars && c.bytes < maxBytes) {
        const size_t left = maxBytes - c.bytes;
        const int len = char_len(rec, s + c.bytes, left);
        // A length beyond what is left means a cut character. Stopping before it keeps c.bytes on
        // a boundary.
        if (len <= 0 || static_cast<size_t>(len) > left) break;
        c.bytes += static_cast<size_t>(len);
        ++c.chars;
    }
    return c;
}

} // namespace tq::cs
