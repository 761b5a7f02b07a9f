// The multibyte string functions over arbitrary bytes in every code set.
// The first byte names the process code set (the functions' code set), the
// second a second code set for the functions that take one; the rest is two
// texts split at the first NUL byte. Every result must lie inside its text,
// keep the limits it was given and agree with the other functions' view of
// the same text; every buffer is exactly as large as the function's
// contract says, so the sanitizers see any write beyond it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tq/codeset.h"
#include "tq/mbstring.h"

namespace {

// Names the broken rule on stderr before aborting, since many checks share this one exit.
[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "mbstring check failed: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what) {
    if (!ok) fail(what);
}

// A heap copy of exactly the text and its terminator.
char *dup(const std::string &s) {
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The end is inclusive: a pointer to the terminator at s + n counts as inside.
bool within(const char *p, const char *s, size_t n) { return p >= s && p <= s + n; }

// Runs the bounded copies with the same limit k and holds them against mbstrnlen, so that all must
// cut the text at the same place.
void copies(const char *s, size_t n, size_t k) {
    // mbstrncpy writes exactly k bytes.
    if (k > 0) {
        char *d = static_cast<char *>(std::malloc(k));
        mbstrncpy(d, s, k);
        // A prefix that fills all k bytes has no terminator, hence strnlen; the length is compared
        // with mbstrnlen only when a NUL was found.
        const size_t got = strnlen(d, k);
        check(got <= n && std::memcmp(d, s, got) == 0, "mbstrncpy copies a prefix");
        if (got < k) check(mbstrnlen(s, k) == got, "mbstrncpy and mbstrnlen agree");
        std::free(d);
    }
    // Unlike mbstrncpy, mbstrncpyi must terminate, so its buffer has one byte more than k, and k =
    // 0 must give an empty text.
    char *d = static_cast<char *>(std::malloc(k + 1));
    const size_t got = mbstrncpyi(d, s, k);
    check(got <= k && got <= n && d[got] == '\0' && std::memcmp(d, s, got) == 0, "mbstrncpyi");
    check(mbstrnlen(s, k) == got, "mbstrncpyi and mbstrnlen agree");
    std::free(d);

    char *l = k ? static_cast<char *>(std::malloc(k)) : nullptr;
    // The result is the full source length even when the copy is cut: with n = 5 and k = 3 it
    // returns 5 and stores at most 2 bytes and a NUL. With k = 0 the destination is null.
    check(mbstrlcpy(l, s, k) == n, "mbstrlcpy returns the length");
    if (k) check(strnlen(l, k) < k && std::memcmp(l, s, std::strlen(l)) == 0, "mbstrlcpy copies a prefix");
    std::free(l);
    check(mbstrnlen(s, k) <= (k < n ? k : n), "mbstrnlen keeps the limit");
}

void boundaries(const char *s, size_t n, int id2) {
    const int len = mbbytesinchar(s);
    check(len >= 0 && static_cast<size_t>(len) <= n, "mbbytesinchar stays in the text");
    check((len == 0) == (n == 0), "mbbytesinchar is 0 only at the end");
    const int len2 = mbbytesinchartype(s, id2);
    check(len2 >= 0 && static_cast<size_t>(len2) <= n, "mbbytesinchartype stays in the text");
    const int chars = mblengthc(s);
    check(chars >= 0 && static_cast<size_t>(chars) <= n, "mblengthc");
    // Tries the start, the middle, the end and a place beyond it. An empty text makes n - 1 equal
    // to -1, so the bounds below treat a negative index as 0.
    for (int at : {0, 1, 2, 3, static_cast<int>(n / 2), static_cast<int>(n) - 1, static_cast<int>(n),
                   static_cast<int>(n) + 3}) {
        const int b = mbidx(s, at);
        check(b >= 0 && b <= (at > 0 ? at : 0), "mbidx is at or before the byte");
        // Going back to a boundary twice must not move further, or callers that cut at the result
        // would lose a character.
        check(mbidx(s, b) == b, "mbidx of a boundary is itself");
        const int b2 = mbidxtype(s, at, id2);
        check(b2 >= 0 && b2 <= (at > 0 ? at : 0), "mbidxtype");
        const int next = mbnextidx(s, at);
        // 0 means that no next character exists, which mbnextchar must report as null; otherwise
        // the index has to advance.
        check(next == 0 || (next > at && static_cast<size_t>(next) <= n), "mbnextidx is after the byte");
        char *np = mbnextchar(s, at);
        check(next == 0 ? np == nullptr : np == s + next, "mbnextchar and mbnextidx agree");
        const int limit = UTF8Limit(s, at);
        check(limit >= 0 && static_cast<size_t>(limit) <= n, "UTF8Limit");
    }
}

// Swapping the arguments must negate the exact result, not only its sign, and a text must equal
// itself.
void compares(const char *a, const char *b, size_t k) {
    check(mbstricmp(a, a) == 0, "mbstricmp of a text with itself");
    check(mbstricmp(a, b) == -mbstricmp(b, a), "mbstricmp is antisymmetric");
    check(mbstrnicmp(a, b, k) == -mbstrnicmp(b, a, k), "mbstrnicmp is antisymmetric");
    check(mbstrnicmp(a, a, k) == 0, "mbstrnicmp of a text with itself");
    check(ustrnicmp(a, b, k) == -ustrnicmp(b, a, k), "ustrnicmp is antisymmetric");
    check(ustrnicmp(a, a, k) == 0, "ustrnicmp of a text with itself");
    const int c = mbcharcmp(a, b, k);
    check(c >= -1 && c <= 1 && c == -mbcharcmp(b, a, k), "mbcharcmp");
    const int coll = mbstrcoll(a, b);
    check(coll >= -1 && coll <= 1, "mbstrcoll");
    const int shared = SingleThreadMbstrcoll(a, b);
    check(shared == coll, "both collations agree");
}

void cases(const std::string &text) {
    const size_t n = text.size();
    for (int upper = 0; upper < 2; ++upper) {
        char *s = dup(text);
        const int first = upper ? mbtoupper(s) : mbtolower(s);
        check(first >= 0 && static_cast<size_t>(first) <= n && std::strlen(s) <= n, "mbtoupper/lower");
        std::free(s);
        // The first call may have changed the text in place, so the second mapping starts from a
        // fresh copy. Each copy has no spare room, so growth would write beyond the block.
        s = dup(text);
        char *r = upper ? mbstrtoupper(s) : mbstrtolower(s);
        check(r == s && std::strlen(s) <= n, "case mapping never lengthens");
        std::free(s);
    }
}

void searches(const char *s, size_t n, const char *t, int byte) {
    const size_t tn = std::strlen(t);
    char *c = mbstrchr(s, byte);
    // The byte arrives as 0 to 255 while char may be signed, so it is cast before comparing: 0xE9
    // is 233 as an int but can be -23 as a char.
    check(c == nullptr || (within(c, s, n) && *c == static_cast<char>(byte)), "mbstrchr");
    check(mbstrchr(s, 0) == s + n, "mbstrchr finds the terminator");
    check(mbstrchrEncr(s, byte) == c, "mbstrchrEncr is mbstrchr");
    char *rc = mbstrrchr(s, byte);
    // Both directions must agree on whether there is a match, and the last match cannot lie before
    // the first.
    check((rc == nullptr) == (c == nullptr) && (rc == nullptr || (rc >= c && *rc == static_cast<char>(byte))),
          "mbstrrchr");
    char *f = mbstrstr(s, t);
    check(f == nullptr || (f >= s && f + tn <= s + n && std::memcmp(f, t, tn) == 0), "mbstrstr");
    if (tn == 0) check(f == s, "mbstrstr of an empty text");
    char *l = mbstrrstr(s, t);
    check((l == nullptr) == (f == nullptr) && (l == nullptr || (l >= f && l + tn <= s + n && std::memcmp(l, t, tn) == 0)),
          "mbstrrstr");
    const int at = mbstrstrc(s, t);
    check((at < 0) == (f == nullptr) && at >= -1, "mbstrstrc");
    char *p = mbstrpbrk(s, t);
    // A match must be a real byte, not the terminator: with n = 5 the offsets are 0 to 4. The
    // inner test keeps n - 1 from wrapping around when the text is empty.
    check(p == nullptr || within(p, s, n - (n ? 1 : 0)), "mbstrpbrk");
    const size_t cspn = mbstrcspn(s, t);
    check(cspn <= n, "mbstrcspn");
    check(p == nullptr || static_cast<size_t>(p - s) == cspn, "mbstrpbrk and mbstrcspn agree");
    check(mbstrspn(s, t) <= n, "mbstrspn");
}

void tokens(const std::string &text, const char *delim) {
    char *s = dup(text);
    const size_t n = text.size();
    char *save = nullptr;
    for (char *tok = mbstrtok_r(s, delim, &save); tok; tok = mbstrtok_r(nullptr, delim, &save))
        check(within(tok, s, n) && tok + std::strlen(tok) <= s + n, "mbstrtok_r");
    std::free(s);
    // The first tokenizer may have cut up its copy, so the second gets a new one.
    s = dup(text);
    char *cursor = s;
    int guard = 0;
    while (char *tok = mbstrtoken(&cursor, delim)) {
        check(within(tok, s, n) && (cursor == nullptr || within(cursor, s, n)), "mbstrtoken");
        // n bytes hold at most n delimiters and so at most n + 1 fields: two delimiters alone can
        // give three empty ones. More tokens mean that the cursor is stuck.
        check(++guard <= static_cast<int>(n) + 1, "mbstrtoken ends");
    }
    std::free(s);
}

void validation(const char *s, size_t n, int id2) {
    // Starting from -1 catches a function that reports failure without storing the offset.
    int offset = -1;
    if (!mbvalidatestring(s, &offset, id2)) check(offset >= 0 && static_cast<size_t>(offset) <= n, "mbvalidatestring");
    for (int kind : {104, 105, 106, 7}) {
        offset = -1;
        if (!mbvalidatestringtype(s, &offset, kind))
            check(offset >= 0 && static_cast<size_t>(offset) <= n, "mbvalidatestringtype");
    }
}

// With a from 0 to 23 and b from 0 to 10, the substring start and length also go down to -2. Each
// function that edits in place gets its own copy.
void editing(const std::string &text, const std::string &pad, int a, int b) {
    const size_t n = text.size();
    char *s = dup(text);
    check(mbleftc(s, a) >= 0 && std::strlen(s) <= n, "mbleftc");
    std::free(s);
    s = dup(text);
    check(mbrightc(s, a) >= 0 && std::strlen(s) <= n, "mbrightc");
    std::free(s);
    s = dup(text);
    mbsubstrc(s, a - 2, b - 2);
    check(std::strlen(s) <= n, "mbsubstrc");
    std::free(s);
    for (int left = 0; left < 2; ++left) {
        char *out = nullptr;
        if ((left ? mblpadc : mbrpadc)(&out, text.c_str(), a, pad.c_str())) {
            check(out != nullptr && std::strlen(out) >= text.size(), "padding keeps the text");
            // Padding adds at most a characters of the pad, each at most as
            // long as the pad.
            check(std::strlen(out) <= n + static_cast<size_t>(a > 0 ? a : 0) * (pad.size() + 1), "padding is bounded");
            // The padding functions allocate the result, and the caller frees it after success.
            std::free(out);
        }
    }
}

// Reads the raw bytes, NULs included, in pieces of at most piece bytes, with one more byte in the
// buffer for the terminator.
void reads(const uint8_t *data, size_t size, int id2, size_t piece) {
    if (size == 0) return;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!f) return;
    char *buf = static_cast<char *>(std::malloc(piece + 1));
    size_t total = 0;
    for (int guard = 0; guard < 4096; ++guard) {
        const size_t got = mbfreadstringtype(buf, piece, f, id2);
        check(got <= piece && buf[got] == '\0', "mbfreadstringtype keeps the size");
        if (got == 0) break;
        total += got;
    }
    // A character cut at the end of a piece must not be delivered twice, which would push the
    // total over the file size.
    check(total <= size, "mbfreadstringtype reads the file once");
    std::free(buf);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    // The static initializer sets the environment once, before the first call into the tested
    // functions.
    static const char *locale = [] {
        setenv("LC_ALL", "C.UTF-8", 1);
        return "set";
    }();
    (void)locale;
    const int id = data[0] % 70;   // 66 to 69 stand for 0
    const int id2 = data[1] % 70;
    const uint8_t param = data[2];
    const char *rest = reinterpret_cast<const char *>(data + 3);
    const size_t restSize = size - 3;
    const size_t split = strnlen(rest, restSize);
    const std::string text(rest, split);
    // The second text ends at its own first NUL: "ab", NUL, "cd", NUL, "e" gives "ab" and "cd",
    // and only reads sees the "e".
    const std::string other = split < restSize ? std::string(rest + split + 1, strnlen(rest + split + 1, restSize - split - 1))
                                               : std::string();
    // The code set is process state left over from the previous input, so it is set before any
    // check runs.
    InitMbutilExt(id);

    char *s = dup(text);
    char *t = dup(other);
    const size_t n = text.size();
    // Gives 0 to n + 1, which covers an empty limit, a cut inside the text, an exact fit and one
    // byte to spare. With n = 4 and a parameter of 11, k is 5.
    const size_t k = param % (n + 2);
    boundaries(s, n, id2);
    copies(s, n, k);
    compares(s, t, k);
    cases(text);
    searches(s, n, t, other.empty() ? param : static_cast<uint8_t>(other[0]));
    tokens(text, t);
    validation(s, n, id2);
    editing(text, other, param % 24, param / 24);
    reads(data + 3, restSize, id2, 1 + param % 64);
    std::free(s);
    std::free(t);
    return 0;
}
