// Code-set conversions over arbitrary bytes, and against glibc iconv where
// both know the code set. The first byte chooses the check:
//   0 any pair of identifiers over arbitrary bytes (the buffers exactly as
//     large as the contract says; lengths agree with the conversion);
//   1 the single-pair converters, byte tables and detection over arbitrary
//     bytes, with the buffer each one documents;
//   2 UTF-8 text built from the input, converted into a code set that iconv
//     knows and back, compared with iconv;
//   3 the same text among the three Japanese forms, compared with iconv;
//   4 a file holding the input across the boundary of the pieces the file
//     conversion reads, which must convert as the whole text does at once.
// For the comparisons a character takes part only when iconv round-trips it
// and the library converts it alone as iconv does (the two sets of tables
// differ for some characters); the texts must then convert as the
// characters do one by one, so cuts, pieces and shift states are checked.
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tq/codeset.h"
#include "tq/convert.h"
#include "tq/mbstring.h"

namespace {

[[noreturn]] void fail(const char *what, int id) {
    std::fprintf(stderr, "conversion check failed: %s (code set %d)\n", what, id);
    std::abort();
}

void check(bool ok, const char *what, int id = -1) {
    if (!ok) fail(what, id);
}

void print_hex(const char *label, const std::string &bytes) {
    std::fprintf(stderr, "  %s:", label);
    for (unsigned char c : bytes) std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
}

// Fails with the text, the input converted and what was expected of it.
void check_equal(const std::string &got, const std::string &want, const char *what, int id,
                 const std::string &input) {
    if (got == want) return;
    print_hex("input", input);
    print_hex("got", got);
    print_hex("expected", want);
    fail(what, id);
}

// ---- iconv, one descriptor per pair kept open

bool iconv_run(const char *to, const char *from, const std::string &in, std::string &out) {
    struct Open {
        std::map<std::pair<std::string, std::string>, iconv_t> pairs;
        ~Open() {
            for (auto &p : pairs)
                if (p.second != reinterpret_cast<iconv_t>(-1)) iconv_close(p.second);
        }
    };
    static Open open;
    iconv_t &cd = open.pairs[{to, from}];
    if (cd == nullptr) cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.assign(in.size() * 8 + 16, '\0');
    char *ip = const_cast<char *>(in.data());
    char *op = out.data();
    size_t il = in.size(), ol = out.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 &&
                    iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<size_t>(-1);
    out.resize(ok ? out.size() - ol : 0);
    return ok;
}

// ---- the library's conversion with its own capacity

std::string convert(const std::string &src, int from, int to) {
    std::vector<char> dst(3 * src.size() + 1);
    convertStrExt(src.c_str(), from, dst.data(), to);
    return dst.data();
}

// ---- check 0: any pair

void any_pair(int from, int to, const std::string &text) {
    const size_t n = text.size();
    char *src = static_cast<char *>(std::malloc(n + 1));
    std::memcpy(src, text.c_str(), n + 1);
    char *dst = static_cast<char *>(std::malloc(3 * n + 1));
    check(convertStrExt(src, from, dst, to) == dst, "convertStrExt returns dst", from);
    const size_t got = strnlen(dst, 3 * n + 1);
    check(got <= 3 * n, "convertStrExt keeps its capacity", from);
    check(GetLengthInAnotherCodeset(from, to, src) == static_cast<int>(got), "length agrees with the conversion", from);
    char *hook = static_cast<char *>(std::malloc(3 * n + 1));
    if (Tq_xdr_clntsvr_convert(src, hook, from, to)) check(std::strcmp(hook, dst) == 0, "the codec hook converts alike", from);
    check(Tq_xdr_svrclnt_convert(src, hook, from, to) == 1 && std::strcmp(hook, dst) == 0, "the codec hook", from);
    std::free(hook);
    std::free(dst);
    std::free(src);
}

// ---- check 1: the single-pair converters

using Pair = char *(*)(const char *, char *);

std::string run_pair(Pair f, const std::string &text, size_t capacity) {
    char *src = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(src, text.c_str(), text.size() + 1);
    char *dst = static_cast<char *>(std::malloc(capacity));
    check(f(src, dst) == dst, "a converter returns dst");
    std::string out(dst, strnlen(dst, capacity));
    check(out.size() < capacity, "a converter keeps its documented buffer");
    std::free(dst);
    std::free(src);
    return out;
}

std::string run_table(void (*f)(const char *, char *), const std::string &text) {
    char *src = static_cast<char *>(std::malloc(text.size() + 1));
    std::memcpy(src, text.c_str(), text.size() + 1);
    char *dst = static_cast<char *>(std::malloc(text.size() + 1));
    f(src, dst);
    std::string out(dst, strnlen(dst, text.size() + 1));
    check(out.size() == text.size(), "a byte table keeps the length");
    std::free(dst);
    std::free(src);
    return out;
}

void single_pairs(const std::string &text, const uint8_t *raw, size_t rawSize, int id, int order) {
    const size_t n = text.size();
    run_pair(jis2shiftx, text, n + 1);
    run_pair(jis2eucx, text, n + 1);
    const std::string sjis = run_pair(euc2shiftx, text, n + 1);
    check(shiftLength(text.c_str()) == static_cast<int>(sjis.size()), "shiftLength");
    run_pair(euc2jisx, text, 5 * n + 4);
    const std::string euc = run_pair(shift2eucx, text, 2 * n + 1);
    check(eucLength(text.c_str()) == static_cast<int>(euc.size()), "eucLength");
    run_pair(shift2jisx, text, 5 * n + 4);
    const std::string cns = run_pair(big2euchx, text, 2 * n + 1);
    check(euchLength(text.c_str()) == static_cast<int>(cns.size()), "euchLength");
    const std::string big5 = run_pair(euch2bigx, text, n + 1);
    check(big5Length(text.c_str()) == static_cast<int>(big5.size()), "big5Length");
    char one[5];
    const int r = Big5ToCnsCodeConvert(text.c_str(), one);
    check((r == 0 && strnlen(one, 5) < 5) || (r == -1 && one[0] == '\0'), "Big5ToCnsCodeConvert");
    check(Big5Code(order) == 0 || (order >= 0 && order <= 14757), "Big5Code");
    check(CnsCode(order) == 0 || (order >= 0 && order <= 8835), "CnsCode");
    // The byte tables map each byte to one byte, both ways.
    for (auto f : {c8859_5To1251x, c1251To8859_5x, c8859_2To1250x, c1250To8859_2x}) run_table(f, text);

    InitMbutilExt(id);
    run_pair(UnixCodingToWindowsCodingExt, text, n + 1);
    run_pair(WindowsCodingToUnixCodingExt, text, 2 * n + 1);
    run_pair(ConvertMBNumberToSBNumber, text, n + 1);
    char *native = static_cast<char *>(std::malloc(3 * n + 1));
    check(mbconvertnativestring(native, text.c_str(), id) == 1 && strnlen(native, 3 * n + 1) <= 3 * n,
          "mbconvertnativestring", id);
    std::free(native);
    check(mbImportStrLen(id, text.c_str()) >= 0 && mbExportStrLen(id, text.c_str()) >= 0, "import and export lengths", id);

    if (rawSize) {
        FILE *f = fmemopen(const_cast<uint8_t *>(raw), rawSize, "rb");
        if (f) {
            const int kind = DetectJPCodeType(f);
            check(kind == 0 || (kind >= 3 && kind <= 6), "DetectJPCodeType");
            std::fclose(f);
        }
    }
}

// ---- checks 2 and 3: against iconv

struct Known {
    int id;
    const char *iconvName;
};

// Code sets whose library converter and iconv mean the same tables (up to
// the characters filtered out below).
constexpr Known kKnown[] = {
    {0, "CP1252"},       {3, "ISO-2022-JP"},  {4, "EUC-JP"},       {5, "SHIFT_JIS"},    {7, "EUC-CN"},
    {8, "EUC-CN"},       {9, "BIG5"},         {10, "EUC-TW"},      {13, "EUC-KR"},      {14, "ISO-8859-2"},
    {15, "ISO-8859-3"},  {16, "ISO-8859-4"},  {17, "ISO-8859-5"},  {18, "ISO-8859-6"},  {19, "ISO-8859-7"},
    {20, "ISO-8859-8"},  {21, "ISO-8859-9"},  {22, "ISO-8859-10"}, {23, "CP1250"},      {24, "CP1251"},
    {25, "CP1253"},      {26, "CP1254"},      {27, "CP1255"},      {28, "CP1256"},      {29, "CP1257"},
    {30, "CP1258"},      {31, "CP874"},       {33, "ISO-8859-13"}, {34, "ISO-8859-14"}, {40, "CP874"},
    {41, "ISO-2022-CN"}, {42, "ISO-2022-KR"},
};

bool stateful(int id) { return id == 3 || id == 41 || id == 42; }

struct Range {
    uint32_t first, count;
};

// Where the characters of the input come from.
constexpr Range kRanges[] = {
    {0x20, 0x5F},   {0xA0, 0x1B0},  {0x370, 0x190}, {0x5D0, 0x130}, {0xE00, 0x80},  {0x1E00, 0x100},
    {0x2000, 0x70}, {0x2100, 0x100}, {0x3000, 0x100}, {0x4E00, 0x5200}, {0xAC00, 0x2BA4}, {0xFF00, 0xF0},
};

std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The code points the input names, three bytes each.
std::vector<uint32_t> code_points(const uint8_t *p, size_t n) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 3 <= n && out.size() < 48; i += 3) {
        const Range &r = kRanges[p[i] % (sizeof kRanges / sizeof kRanges[0])];
        out.push_back(r.first + ((uint32_t{p[i + 1]} << 8 | p[i + 2]) % r.count));
    }
    return out;
}

// The bytes of one character in a code set, when iconv round-trips it and
// the library converts it alone both ways as iconv does; empty otherwise.
const std::string &usable(const Known &k, uint32_t cp) {
    static std::unordered_map<uint64_t, std::string> cache;
    if (cache.size() > 2000000) cache.clear();
    const uint64_t key = uint64_t(k.id) << 32 | cp;
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    std::string &bytes = cache[key];
    const std::string c = utf8(cp);
    std::string x, back;
    if (!iconv_run(k.iconvName, "UTF-8", c, x) || x.empty() || x.find('\0') != std::string::npos) return bytes;
    if (!iconv_run("UTF-8", k.iconvName, x, back) || back != c) return bytes;
    if (convert(x, k.id, 65) != c) return bytes;
    // Into a stateful form only what it decodes again matters (the escape
    // sequences may be chosen differently).
    const std::string ours = convert(c, 65, k.id);
    if (stateful(k.id) ? !iconv_run("UTF-8", k.iconvName, ours, back) || back != c : ours != x) return bytes;
    bytes = x;
    return bytes;
}

void against_iconv(const Known &k, const std::vector<uint32_t> &cps) {
    std::string text, bytes;
    for (uint32_t cp : cps) {
        const std::string &x = usable(k, cp);
        if (x.empty()) continue;
        text += utf8(cp);
        bytes += x;
    }
    // ISO-2022-CN designates one of several character sets for each
    // character, and in a text the choice depends on what is designated
    // already: a character that compares alone may come out of another set
    // in a text, where ICU's and glibc's tables differ (CNS 11643 0x2230 is
    // U+002B for one and U+FF0B for the other). Its texts are only checked
    // for safety (check 0).
    if (k.id == 41) return;
    if (stateful(k.id)) {
        // The whole text in iconv's stateful form reads as the text; ours
        // reads back through iconv (unless it was cut to the capacity).
        std::string whole, back;
        // glibc's ISO-2022-CN writes one single shift ahead of a run of
        // plane-2 characters and then cannot read its text back: compare
        // only texts that iconv itself round-trips.
        if (!iconv_run(k.iconvName, "UTF-8", text, whole) || !iconv_run("UTF-8", k.iconvName, whole, back) ||
            back != text)
            return;
        check_equal(convert(whole, k.id, 65), text, "a stateful text reads as iconv reads it", k.id, whole);
        const std::string ours = convert(text, 65, k.id);
        if (whole.size() + 8 < 3 * text.size())
            check(iconv_run("UTF-8", k.iconvName, ours, back) && back == text, "iconv reads our stateful text", k.id);
        return;
    }
    check_equal(convert(text, 65, k.id), bytes, "UTF-8 into the code set as iconv", k.id, text);
    check_equal(convert(bytes, k.id, 65), text, "the code set into UTF-8 as iconv", k.id, bytes);
}

// EUC-JP, Shift_JIS and JIS among themselves: the library's own arithmetic.
void japanese(const std::vector<uint32_t> &cps) {
    const Known &euc = kKnown[2], &sjis = kKnown[3];
    std::string text, e, s;
    for (uint32_t cp : cps) {
        // Half-width kana become full-width in JIS, and the JIS-Roman bytes
        // of the closing sequence are not ASCII there.
        if ((cp >= 0xFF61 && cp <= 0xFF9F) || cp == '\\' || cp == '~') continue;
        const std::string &a = usable(euc, cp);
        const std::string &b = usable(sjis, cp);
        if (a.empty() || b.empty() || static_cast<uint8_t>(a[0]) == 0x8F) continue;
        if (convert(a, 4, 5) != b || convert(b, 5, 4) != a) continue;
        text += utf8(cp);
        e += a;
        s += b;
    }
    check_equal(convert(e, 4, 5), s, "EUC-JP into Shift_JIS", 4, e);
    check_equal(convert(s, 5, 4), e, "Shift_JIS into EUC-JP", 5, s);
    std::string jis, back;
    if (!iconv_run("ISO-2022-JP", "UTF-8", text, jis)) return;
    check_equal(convert(jis, 3, 4), e, "JIS into EUC-JP", 3, jis);
    check_equal(convert(jis, 3, 5), s, "JIS into Shift_JIS", 3, jis);
    // Ours opens with ESC $ B and closes with ESC ( J as iconv's closes with
    // ESC ( B: the same length, which must fit the capacity.
    if (jis.size() <= 3 * e.size()) {
        check(iconv_run("EUC-JP", "ISO-2022-JP", convert(e, 4, 3), back) && back == e, "EUC-JP into JIS", 4);
        check(iconv_run("EUC-JP", "ISO-2022-JP", convert(s, 5, 3), back) && back == e, "Shift_JIS into JIS", 5);
    }
}

// ---- check 4: file conversion in pieces against the whole text at once

void whole_file(int from, int native, const std::string &text, uint8_t where) {
    // In a memory file system where there is one: the files are rewritten
    // for every input. Removed at exit.
    struct Scratch {
        std::string dir;
        Scratch() {
            for (const char *base : {"/dev/shm", "/tmp"}) {
                std::string tmpl = std::string(base) + "/fuzz_convert_XXXXXX";
                if (mkdtemp(tmpl.data())) {
                    dir = tmpl;
                    break;
                }
            }
        }
        ~Scratch() {
            if (dir.empty()) return;
            std::remove((dir + "/src").c_str());
            std::remove((dir + "/dst").c_str());
            std::remove(dir.c_str());
        }
    };
    static Scratch scratch;
    const std::string &dir = scratch.dir;
    if (dir.empty()) return;
    if (text.empty()) return;
    // ASCII up to a point of the text that then straddles the end of the
    // first 8192-byte piece, with whatever shift state it has there.
    const size_t into = where % (text.size() + 1);
    std::string whole(8192 - std::min<size_t>(into, 8192), 'a');
    whole += text;
    const std::string src = dir + "/src", dst = dir + "/dst";
    FILE *f = std::fopen(src.c_str(), "wb");
    if (!f) return;
    std::fwrite(whole.data(), 1, whole.size(), f);
    std::fclose(f);
    InitMbutilExt(native);
    const int ok = mbconvertfile2native_ex(src.c_str(), dst.c_str(), from, 0);
    check(ok == IsConversionSupport(from, native), "file conversion succeeds for a convertible pair", from);
    if (!ok) return;
    f = std::fopen(dst.c_str(), "rb");
    check(f != nullptr, "the converted file is there", from);
    std::string got;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) got.append(buf, n);
    std::fclose(f);
    // Stateful sources convert as one text; the others piece by piece on
    // character boundaries, which for them is the same. Where the whole
    // text does not fit the capacity of a conversion at once there is
    // nothing to compare.
    const std::string once = convert(whole, from, native);
    if (once.size() + 64 < 3 * whole.size() && (from == 3 || from == 41 || from == 42))
        check_equal(got, once, "a file converts as its whole text", from, whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    const int check = data[0] % 5;
    const uint8_t *rest = data + 3;
    const size_t restSize = size - 3;
    const std::string text(reinterpret_cast<const char *>(rest), strnlen(reinterpret_cast<const char *>(rest), restSize));
    switch (check) {
    case 0:
        any_pair(data[1] % 70, data[2] % 70, text);
        break;
    case 1:
        single_pairs(text, rest, restSize, data[1] % 70, (data[1] << 8 | data[2]) - 200);
        break;
    case 2:
        InitMbutilExt(65);
        against_iconv(kKnown[data[1] % (sizeof kKnown / sizeof kKnown[0])], code_points(rest, restSize));
        break;
    case 3:
        InitMbutilExt(65);
        japanese(code_points(rest, restSize));
        break;
    default: {
        static constexpr int kSources[] = {3, 41, 42, 4, 5, 9, 10, 65, 13, 0};
        static constexpr int kNatives[] = {65, 4, 5, 9, 13};
        whole_file(kSources[data[1] % 10], kNatives[data[2] % 5], text, data[2] / 5);
        break;
    }
    }
    return 0;
}
