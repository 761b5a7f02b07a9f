// Multibyte string functions over the process code set or a named one.
#include "tq/mbstring.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include <unicode/uchar.h>
#include <unicode/uiter.h>
#include <unicode/ucol.h>
#include <unicode/utf8.h>

#include "platform/codeset_internal.h"

using namespace tq::cs;

namespace {

constexpr size_t kMaxCopy = 2147483646;

// The kinds of characters mbvalidatestringtype checks for.
constexpr int kPrintable = 104, kNoLowerCase = 105, kNoUpperCase = 106;

bool single_byte(const CodeSetRecord &r) { return r.maxLength == 1; }
bool unicode(const CodeSetRecord &r) { return (r.flags & kFlagUnicode) != 0; }
bool combining(const CodeSetRecord &r) { return (r.flags & kFlagCombining) != 0; }
bool safe_byte(const CodeSetRecord &r, uint8_t b) { return ((*r.classes)[b] & kClassSafe) != 0; }

// Length of the character at p as the string functions measure it: the
// record's maximum length is the number of bytes offered to the rule.
int clen(const CodeSetRecord &r, const char *p) { return char_len(r, p, r.maxLength ? r.maxLength : 1); }

// Bytes to step over at p: the character's length, 1 for an invalid byte,
// 0 at the terminator.
size_t step(const CodeSetRecord &r, const char *p) {
    int len = clen(r, p);
    return len < 0 ? 1 : static_cast<size_t>(len);
}

int sign(int v) { return (v > 0) - (v < 0); }

int null_order(const void *a, const void *b) {
    if (a == b) return 0;
    return a ? 1 : -1;
}

// ---------------------------------------------------------------------------
// UTF-8 case mapping

// Decodes one code point at s[i] of a text of `len` bytes; *next is set past
// it. Returns a negative value for an invalid sequence.
UChar32 decode(const char *s, size_t i, size_t len, size_t *next) {
    const auto *u = reinterpret_cast<const uint8_t *>(s + i);
    int32_t j = 0;
    const auto avail = static_cast<int32_t>(std::min<size_t>(len - i, INT32_MAX));
    UChar32 c;
    U8_NEXT(u, j, avail, c);
    *next = i + static_cast<size_t>(j);
    return c;
}

// Maps the code points of s[0, len) in place; a code point whose mapping
// takes more bytes than itself is kept, so the text never grows. At an
// invalid sequence the text ends there (cut) or the rest is kept as it is.
// Returns the bytes now used.
size_t map_code_points(char *s, size_t len, bool upper, bool cut) {
    size_t r = 0, w = 0;
    while (r < len) {
        size_t next;
        const UChar32 c = decode(s, r, len, &next);
        if (c < 0) {
            if (cut) return w;
            std::memmove(s + w, s + r, len - r);
            return w + (len - r);
        }
        const size_t had = next - r;
        const UChar32 m = upper ? u_toupper(c) : u_tolower(c);
        if (static_cast<size_t>(U8_LENGTH(m)) > had) {
            std::memmove(s + w, s + r, had);
            w += had;
        } else {
            auto *out = reinterpret_cast<uint8_t *>(s);
            U8_APPEND_UNSAFE(out, w, m);
        }
        r = next;
    }
    return w;
}

// Maps a whole UTF-8 string in place, cutting it at its first invalid sequence.
void ustrcase(char *s, bool upper) { s[map_code_points(s, std::strlen(s), upper, true)] = '\0'; }

int map_first(char *s, bool upper) {
    if (!s) return 0;
    const CodeSetRecord &rec = process_record();
    int len = clen(rec, s);
    if (len == 0) return 0;
    if (len < 0) return 1;
    if (unicode(rec)) {
        const size_t n = static_cast<size_t>(len);
        const size_t w = map_code_points(s, n, upper, false);
        if (w != n) std::memmove(s + w, s + n, std::strlen(s + n) + 1);
        return static_cast<int>(w);
    }
    if (len == 1) {
        auto b = static_cast<unsigned char>(*s);
        *s = static_cast<char>(upper ? std::toupper(b) : std::tolower(b));
    }
    return len;
}

char *map_string(char *s, bool upper) {
    if (!s) return nullptr;
    const CodeSetRecord &rec = process_record();
    if (unicode(rec)) {
        ustrcase(s, upper);
        return s;
    }
    for (char *p = s; *p;) {
        int len = clen(rec, p);
        if (len < 0) break;
        if (len == 1) {
            auto b = static_cast<unsigned char>(*p);
            *p = static_cast<char>(upper ? std::toupper(b) : std::tolower(b));
        }
        p += len;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Character sets

// True when the character c (len bytes) is one of the characters of set.
bool in_set(const CodeSetRecord &rec, const char *set, const char *c, size_t len) {
    for (const char *p = set; *p;) {
        size_t n = step(rec, p);
        if (n == len && std::memcmp(p, c, len) == 0) return true;
        p += n;
    }
    return false;
}

// True when every byte of the set may be searched for as a plain byte.
bool plain_set(const CodeSetRecord &rec, const char *set) {
    if (combining(rec)) return false;
    for (const char *p = set; *p; ++p)
        if (!safe_byte(rec, static_cast<uint8_t>(*p))) return false;
    return true;
}

// Bytes of the leading part of s whose characters are (in == true) or are
// not (in == false) in set.
size_t span(const char *s, const char *set, bool in) {
    if (!s) return 0;
    if (!set) set = "";
    const CodeSetRecord &rec = process_record();
    if (plain_set(rec, set)) return in ? std::strspn(s, set) : std::strcspn(s, set);
    const char *p = s;
    while (*p) {
        size_t n = step(rec, p);
        if (in_set(rec, set, p, n) != in) break;
        p += n;
    }
    return static_cast<size_t>(p - s);
}

// Walks s for characters equal to the byte c: calls found(p) for each until
// it returns true.
template <typename F>
const char *each_char_equal(const CodeSetRecord &rec, const char *s, uint8_t c, F found) {
    if (safe_byte(rec, c)) {
        for (const char *p = std::strchr(s, c); p; p = *p ? std::strchr(p + 1, c) : nullptr) {
            if (c != 0 && combining(rec) && clen(rec, p) != 1) continue;
            if (found(p)) return p;
            if (!*p) break;
        }
        return nullptr;
    }
    const char *p = s;
    for (; *p;) {
        size_t n = step(rec, p);
        if (n == 1 && static_cast<uint8_t>(*p) == c && found(p)) return p;
        p += n;
    }
    if (c == 0 && found(p)) return p;
    return nullptr;
}

// Counts characters of s before p, stepping over invalid bytes one by one.
int chars_before(const CodeSetRecord &rec, const char *s, const char *p) {
    int n = 0;
    for (const char *q = s; q < p && *q; ++n) q += step(rec, q);
    return n;
}

unsigned char pad(char **out, const char *s, int n, const char *padding, bool left) {
    if (!out) return 0;
    *out = nullptr;
    if (!s) return 0;
    const CodeSetRecord &rec = process_record();
    const size_t len = std::strlen(s);
    const Count have = count(rec, s, kNoLimit, kNoLimit);
    const Count padAll = padding ? count(rec, padding, kNoLimit, kNoLimit) : Count{};
    if (n < 0 || have.chars >= static_cast<size_t>(n) || padAll.chars == 0) {
        *out = static_cast<char *>(std::malloc(len + 1));
        if (!*out) return 0;
        std::memcpy(*out, s, len + 1);
        return 1;
    }
    const size_t need = static_cast<size_t>(n) - have.chars;
    const size_t copies = need / padAll.chars;
    const size_t restBytes = count(rec, padding, kNoLimit, need % padAll.chars).bytes;
    size_t padBytes, total;
    if (__builtin_mul_overflow(copies, padAll.bytes, &padBytes) ||
        __builtin_add_overflow(padBytes, restBytes, &padBytes) ||
        __builtin_add_overflow(padBytes, len + 1, &total))
        return 0;
    char *r = static_cast<char *>(std::malloc(total));
    if (!r) return 0;
    char *w = r;
    if (!left) {
        std::memcpy(w, s, len);
        w += len;
    }
    for (size_t k = 0; k < copies; ++k, w += padAll.bytes) std::memcpy(w, padding, padAll.bytes);
    std::memcpy(w, padding, restBytes);
    w += restBytes;
    if (left) {
        std::memcpy(w, s, len);
        w += len;
    }
    *w = '\0';
    *out = r;
    return 1;
}

int compare_ci(const char *a, const char *b, size_t n) {
    if (a == b || n == 0) return 0;
    if (!a || !b) return null_order(a, b);
    const CodeSetRecord &rec = process_record();
    if (single_byte(rec)) return sign(strncasecmp(a, b, n));
    if (unicode(rec)) return ustrnicmp(a, b, n);
    for (size_t i = 0; i < n;) {
        size_t la = step(rec, a + i), lb = step(rec, b + i);
        if (la != lb) return la < lb ? -1 : 1;
        if (la == 0) return 0;
        if (la == 1) {
            int ca = std::tolower(static_cast<unsigned char>(a[i]));
            int cb = std::tolower(static_cast<unsigned char>(b[i]));
            if (ca != cb) return ca < cb ? -1 : 1;
        } else if (int r = std::memcmp(a + i, b + i, la)) {
            return sign(r);
        }
        i += la;
    }
    return 0;
}

std::once_flag gCollatorOnce;
UCollator *gSharedCollator = nullptr; // the process's shared collator

int collate(UCollator *coll, const char *a, const char *b) {
    UCharIterator ia, ib;
    uiter_setUTF8(&ia, a, -1);
    uiter_setUTF8(&ib, b, -1);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollIter(coll, &ia, &ib, &status);
    if (status > U_ZERO_ERROR) return sign(std::strcmp(a, b));
    return r;
}

std::atomic<char *> gTokenPosition{nullptr};

} // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Characters and boundaries

int mbbytesinchartype(const char *s, int id) noexcept {
    if (!s) return 0;
    int len = clen(record(id), s);
    return len < 0 ? 1 : len;
}

int mbbytesinchar(const char *s) noexcept { return mbbytesinchartype(s, process_id()); }

int mbidxtype(const char *s, int n, int id) noexcept {
    if (!s || n <= 0) return 0;
    return static_cast<int>(count(record(id), s, static_cast<size_t>(n), kNoLimit).bytes);
}

int mbidx(const char *s, int n) noexcept { return mbidxtype(s, n, process_id()); }

int mbnextidx(const char *s, int n) noexcept {
    if (!s || n < 0) return 0;
    const CodeSetRecord &rec = process_record();
    size_t pos = 0;
    while (true) {
        int len = clen(rec, s + pos);
        if (len <= 0) return 0;
        pos += static_cast<size_t>(len);
        if (pos > static_cast<size_t>(n)) return pos > INT_MAX ? 0 : static_cast<int>(pos);
    }
}

char *mbnextchar(const char *s, int n) noexcept {
    int at = mbnextidx(s, n);
    return at ? const_cast<char *>(s) + at : nullptr;
}

int mblengthc(const char *s) noexcept {
    if (!s) return 0;
    return static_cast<int>(count(process_record(), s, kNoLimit, kNoLimit).chars);
}

int UTF8Limit(const char *s, int n) noexcept {
    if (!s || n <= 0) return 0;
    return static_cast<int>(utf8_count(s, kNoLimit, static_cast<size_t>(n)).bytes);
}

// ---------------------------------------------------------------------------
// Copying and measuring

char *mbstrncpy(char *d, const char *s, size_t n) noexcept {
    if (!d || !s || n > kMaxCopy) return d;
    const size_t k = count(process_record(), s, n, kNoLimit).bytes;
    std::memcpy(d, s, k);
    std::memset(d + k, 0, n - k);
    return d;
}

size_t mbstrncpyi(char *d, const char *s, size_t n) noexcept {
    if (!d || !s || n > kMaxCopy) return 0;
    const size_t k = count(process_record(), s, n, kNoLimit).bytes;
    std::memcpy(d, s, k);
    d[k] = '\0';
    return k;
}

size_t mbstrlcpy(char *d, const char *s, size_t size) noexcept {
    if (!s) return 0;
    if (!d || size == 0) return std::strlen(s);
    const size_t k = count(process_record(), s, size - 1, kNoLimit).bytes;
    std::memcpy(d, s, k);
    d[k] = '\0';
    return k + std::strlen(s + k);
}

size_t mbstrnlen(const char *s, size_t n) noexcept {
    if (!s) return 0;
    return count(process_record(), s, n, kNoLimit).bytes;
}

// ---------------------------------------------------------------------------
// Comparing and case

int mbstricmp(const char *a, const char *b) noexcept { return compare_ci(a, b, kNoLimit); }

int mbstrnicmp(const char *a, const char *b, size_t n) noexcept { return compare_ci(a, b, n); }

int ustrnicmp(const char *a, const char *b, size_t n) noexcept {
    if (a == b || n == 0) return 0;
    if (!a || !b) return null_order(a, b);
    const size_t lenA = std::strlen(a) + 1, lenB = std::strlen(b) + 1; // the NUL compares too
    for (size_t i = 0; i < n;) {
        size_t na, nb;
        UChar32 ca = decode(a, i, lenA, &na), cb = decode(b, i, lenB, &nb);
        const size_t la = na - i, lb = nb - i;
        if (la != lb) return la < lb ? -1 : 1;
        // An invalid sequence orders after every code point, by its first byte.
        const UChar32 fa = ca < 0 ? 0x110000 + static_cast<uint8_t>(a[i]) : u_foldCase(ca, U_FOLD_CASE_DEFAULT);
        const UChar32 fb = cb < 0 ? 0x110000 + static_cast<uint8_t>(b[i]) : u_foldCase(cb, U_FOLD_CASE_DEFAULT);
        if (fa != fb) return fa < fb ? -1 : 1;
        if (ca == 0) return 0;
        i = na;
    }
    return 0;
}

int mbcharcmp(const char *a, const char *b, size_t n) noexcept {
    if (a == b || n == 0) return 0;
    if (!a || !b) return null_order(a, b);
    const CodeSetRecord &rec = process_record();
    const size_t avail = std::min<size_t>(n, rec.maxLength ? rec.maxLength : 1);
    int la = char_len(rec, a, avail), lb = char_len(rec, b, avail);
    if (la < 0) la = 1;
    if (lb < 0) lb = 1;
    if (la != lb) return la < lb ? -1 : 1;
    return sign(std::memcmp(a, b, std::min<size_t>(static_cast<size_t>(la), n)));
}

int mbtoupper(char *s) noexcept { return map_first(s, true); }
int mbtolower(char *s) noexcept { return map_first(s, false); }
char *mbstrtoupper(char *s) noexcept { return map_string(s, true); }
char *mbstrtolower(char *s) noexcept { return map_string(s, false); }

int mbstrcoll(const char *a, const char *b) noexcept {
    if (!a || !b) return null_order(a, b);
    if (!unicode(process_record())) return sign(std::strcoll(a, b));
    UErrorCode status = U_ZERO_ERROR;
    UCollator *coll = ucol_open(nullptr, &status);
    if (status > U_ZERO_ERROR || !coll) {
        ucol_close(coll);
        return sign(std::strcmp(a, b));
    }
    int r = collate(coll, a, b);
    ucol_close(coll);
    return r;
}

int SingleThreadMbstrcoll(const char *a, const char *b) noexcept {
    if (!a || !b) return null_order(a, b);
    if (!unicode(process_record())) return sign(std::strcoll(a, b));
    std::call_once(gCollatorOnce, [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *coll = ucol_open(nullptr, &status);
        if (status > U_ZERO_ERROR) {
            ucol_close(coll);
            coll = nullptr;
        }
        gSharedCollator = coll;
    });
    if (!gSharedCollator) return sign(std::strcmp(a, b));
    return collate(gSharedCollator, a, b);
}

// ---------------------------------------------------------------------------
// Searching

char *mbstrchr(const char *s, int c) noexcept {
    if (!s) return nullptr;
    const char *p = each_char_equal(process_record(), s, static_cast<uint8_t>(c), [](const char *) { return true; });
    return const_cast<char *>(p);
}

char *mbstrchrEncr(const char *s, int c) noexcept { return mbstrchr(s, c); }

char *mbstrrchr(const char *s, int c) noexcept {
    if (!s) return nullptr;
    const CodeSetRecord &rec = process_record();
    const auto b = static_cast<uint8_t>(c);
    if (safe_byte(rec, b) && !combining(rec)) return const_cast<char *>(std::strrchr(s, b));
    const char *last = nullptr;
    each_char_equal(rec, s, b, [&](const char *p) {
        last = p;
        return false;
    });
    return const_cast<char *>(last);
}

char *mbstrstr(const char *s, const char *t) noexcept {
    if (!s || !t) return nullptr;
    if (!*t) return const_cast<char *>(s);
    const CodeSetRecord &rec = process_record();
    if (single_byte(rec)) return const_cast<char *>(std::strstr(s, t));
    // An occurrence counts when it starts and ends on character boundaries.
    const size_t len = std::strlen(t);
    const char *p = s;
    while (const char *q = std::strstr(p, t)) {
        while (p < q) p += step(rec, p);
        if (p != q) continue;
        const char *end = q;
        while (end < q + len) end += step(rec, end);
        if (end == q + len) return const_cast<char *>(q);
        p += step(rec, p);
    }
    return nullptr;
}

char *mbstrrstr(const char *s, const char *t) noexcept {
    if (!s || !t) return nullptr;
    if (!*t) return const_cast<char *>(s);
    const char *last = nullptr;
    for (const char *p = mbstrstr(s, t); p; p = *p ? mbstrstr(p + step(process_record(), p), t) : nullptr)
        last = p;
    return const_cast<char *>(last);
}

char *mbstrpbrk(const char *s, const char *set) noexcept {
    if (!s || !set) return nullptr;
    const char *p = s + span(s, set, false);
    return *p ? const_cast<char *>(p) : nullptr;
}

size_t mbstrcspn(const char *s, const char *set) noexcept { return span(s, set, false); }

size_t mbstrspn(const char *s, const char *set) noexcept { return span(s, set, true); }

int mbstrstrc(const char *s, const char *t) noexcept {
    const char *p = mbstrstr(s, t);
    return p ? chars_before(process_record(), s, p) : -1;
}

// ---------------------------------------------------------------------------
// Tokens

char *mbstrtok_r(char *s, const char *delim, char **save) noexcept {
    if (!delim || !save) return nullptr;
    if (!s) s = *save;
    if (!s) return nullptr;
    s += span(s, delim, true);
    if (!*s) {
        *save = s;
        return nullptr;
    }
    char *end = s + span(s, delim, false);
    if (*end) {
        size_t n = step(process_record(), end);
        *end = '\0';
        *save = end + n;
    } else {
        *save = end;
    }
    return s;
}

char *mbstrtok(char *s, const char *delim) noexcept {
    char *save = gTokenPosition.load(std::memory_order_relaxed);
    char *token = mbstrtok_r(s, delim, &save);
    if (delim) gTokenPosition.store(save, std::memory_order_relaxed);
    return token;
}

char *mbstrtoken(char **sp, const char *delim) noexcept {
    if (!sp || !*sp) return nullptr;
    char *s = *sp;
    char *end = s + span(s, delim ? delim : "", false);
    if (*end) {
        size_t n = step(process_record(), end);
        *end = '\0';
        *sp = end + n;
    } else {
        *sp = nullptr;
    }
    return s;
}

// ---------------------------------------------------------------------------
// Validation

unsigned char mbvalidatestring(const char *s, int *offset, int id) noexcept {
    if (!s) return 0;
    if (!valid_id(id)) {
        if (offset) *offset = 0;
        return 0;
    }
    const CodeSetRecord &rec = record(id);
    if (single_byte(rec)) return 1;
    const size_t at = count(rec, s, kNoLimit, kNoLimit).bytes;
    if (s[at] == '\0') return 1;
    if (offset) *offset = at > INT_MAX ? INT_MAX : static_cast<int>(at);
    return 0;
}

unsigned char mbvalidatestringtype(const char *s, int *offset, int kind) noexcept {
    if (!s) return 0;
    auto fail = [&](size_t at) -> unsigned char {
        if (offset) *offset = at > INT_MAX ? INT_MAX : static_cast<int>(at);
        return 0;
    };
    if (kind != kPrintable && kind != kNoLowerCase && kind != kNoUpperCase) return fail(0);
    const CodeSetRecord &rec = process_record();
    if (unicode(rec)) {
        const size_t len = std::strlen(s);
        for (size_t i = 0; i < len;) {
            size_t next;
            UChar32 c = decode(s, i, len, &next);
            if (c < 0) return fail(i);
            bool ok = kind == kPrintable     ? u_isprint(c) || (c < 0x80 && std::isspace(c))
                      : kind == kNoLowerCase ? !u_islower(c)
                                             : !u_isupper(c);
            if (!ok) return fail(i);
            i = next;
        }
        return 1;
    }
    for (const char *p = s; *p;) {
        int len = clen(rec, p);
        if (len < 0) return fail(static_cast<size_t>(p - s));
        if (len == 1) {
            const auto b = static_cast<unsigned char>(*p);
            bool ok = kind == kPrintable     ? ((*rec.classes)[b] & (kClassSafe | kClassSingle)) || std::isspace(b)
                      : kind == kNoLowerCase ? !std::islower(b)
                                             : !std::isupper(b);
            if (!ok) return fail(static_cast<size_t>(p - s));
        }
        p += len;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Character-counted editing

int mbleftc(char *s, int n) noexcept {
    if (!s) return 0;
    const Count c = count(process_record(), s, kNoLimit, n < 0 ? 0 : static_cast<size_t>(n));
    s[c.bytes] = '\0';
    return static_cast<int>(c.chars);
}

int mbrightc(char *s, int n) noexcept {
    if (!s) return 0;
    const CodeSetRecord &rec = process_record();
    const size_t keep = n < 0 ? 0 : static_cast<size_t>(n);
    const Count all = count(rec, s, kNoLimit, kNoLimit);
    size_t from = 0;
    if (keep < all.chars) from = count(rec, s, kNoLimit, all.chars - keep).bytes;
    std::memmove(s, s + from, all.bytes - from);
    s[all.bytes - from] = '\0';
    return static_cast<int>(std::min(keep, all.chars));
}

int mbsubstrc(char *s, int from, int to) noexcept {
    if (!s) return 0;
    const CodeSetRecord &rec = process_record();
    const Count all = count(rec, s, kNoLimit, kNoLimit);
    if (from < 0) return static_cast<int>(all.chars);
    const auto first = static_cast<size_t>(from);
    size_t end = all.chars;
    if (to >= 0 && static_cast<size_t>(to) < all.chars) end = static_cast<size_t>(to) + 1;
    if (first >= end) {
        s[0] = '\0';
        return 0;
    }
    const size_t a = count(rec, s, kNoLimit, first).bytes;
    const size_t b = count(rec, s, kNoLimit, end).bytes;
    std::memmove(s, s + a, b - a);
    s[b - a] = '\0';
    return static_cast<int>(end - first);
}

unsigned char mblpadc(char **out, const char *s, int n, const char *padding) noexcept { return pad(out, s, n, padding, true); }

unsigned char mbrpadc(char **out, const char *s, int n, const char *padding) noexcept { return pad(out, s, n, padding, false); }

// ---------------------------------------------------------------------------
// Files

size_t mbfreadstringtype(char *buf, size_t n, FILE *file, int id) noexcept {
    if (!buf || !file) return 0;
    size_t got = std::fread(buf, 1, n, file);
    buf[got] = '\0';
    const CodeSetRecord &rec = record(id);
    if (rec.maxLength <= 1 || got != n) return got;
    for (size_t pos = 0; pos < got;) {
        const size_t avail = got - pos;
        if (buf[pos] == '\0') {
            ++pos;
            continue;
        }
        int len = char_len(rec, buf + pos, avail);
        if (len > 0 && static_cast<size_t>(len) <= avail) {
            pos += static_cast<size_t>(len);
        } else if (len > 0) {
            // A character cut by the end of the buffer goes back to the file.
            if (pos > 0 && std::fseek(file, -static_cast<long>(avail), SEEK_CUR) == 0) {
                got = pos;
                buf[got] = '\0';
            }
            break;
        } else {
            buf[pos++] = '?';
        }
    }
    return got;
}

size_t mbfreadstring(char *buf, size_t n, FILE *file) noexcept { return mbfreadstringtype(buf, n, file, process_id()); }

} // extern "C"
