// Code-set conversions, checked against Python's codecs, glibc iconv and ICU's uconv.
#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oracle.h"
#include "tq/codeset.h"
#include "text_oracle.h"
#include "tq/convert.h"

namespace {


// Python's codecs. Requests "enc CODEC HEX" (UTF-8 text to CODEC) and "dec
// CODEC HEX" (CODEC bytes to UTF-8); answers are hex, or "ERR". The codec
// "jis" is ISO-2022-JP of the text with half-width katakana made full-width
// (voiced marks merged), "jisJ" the same closing with ESC ( J; "full-CODEC"
// encodes the text with its half-width katakana made full-width.
const char *kPythonCodecs = R"PY(
import re, sys, unicodedata
def kana(s):
    def full(m):
        t = unicodedata.normalize('NFKC', m.group())
        return t.replace('\u3099', '\u309b').replace('\u309a', '\u309c')
    return re.sub('[\uff61-\uff9f]+', full, s)
def enc(codec, text):
    if codec.startswith('full-'): codec, text = codec[5:], kana(text)
    if codec == 'jis': return kana(text).encode('iso2022_jp')
    if codec == 'jisJ': return kana(text).encode('iso2022_jp').replace(b'\x1b(B', b'\x1b(J')
    return text.encode(codec)
for line in sys.stdin:
    op, codec, h = (line.rstrip('\n').split(' ') + [''])[:3]
    try:
        data = bytes.fromhex(h)
        out = enc(codec, data.decode('utf-8')) if op == 'enc' else data.decode(codec).encode('utf-8')
        print(out.hex())
    except Exception:
        print('ERR')
)PY";

std::vector<std::string> python(const std::vector<std::string> &requests) {
    std::string input;
    for (const auto &r : requests) input += r + "\n";
    std::string out = run_program({TQ_PYTHON, "-c", kPythonCodecs}, input);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line == "ERR" ? line : unhex(line));
    EXPECT_EQ(lines.size(), requests.size());
    lines.resize(requests.size());
    return lines;
}

std::string enc_request(const char *codec, const std::string &utf8) { return std::string("enc ") + codec + " " + hexs(utf8); }



std::string uconv(const char *from, const char *to, const std::string &in) {
    return run_program({"/usr/bin/uconv", "-f", from, "-t", to}, in);
}

// convertStrExt into a buffer of exactly 3 x length + 1 bytes, followed by
// guard bytes that must stay untouched.
std::string convert(const std::string &src, int from, int to) {
    const size_t cap = 3 * src.size() + 1, guard = 32;
    std::vector<char> buf(cap + guard, '\x5A');
    EXPECT_EQ(convertStrExt(src.c_str(), from, buf.data(), to), buf.data());
    const size_t n = strnlen(buf.data(), cap);
    EXPECT_LT(n, cap) << "not terminated";
    for (size_t i = cap; i < cap + guard; ++i)
        if (buf[i] != '\x5A') {
            ADD_FAILURE() << "wrote past 3 x length + 1 at " << i - cap << " for " << hexs(src) << " " << from
                          << " -> " << to;
            break;
        }
    return std::string(buf.data(), n);
}

// A single-pair converter into a generous buffer.
std::string direct(char *(*f)(const char *, char *), const std::string &src) {
    std::vector<char> buf(5 * src.size() + 4, '\x5A');
    EXPECT_EQ(f(src.c_str(), buf.data()), buf.data());
    return std::string(buf.data());
}

const std::string kEsc = "\x1b";

// ---------------------------------------------------------------------------
// The decision table

TEST(ConvertDecision, RulesBeforeAnyConverter) {
    struct Case {
        int from, to;
        std::string in, out;
    } cases[] = {
        {5, 5, "\x93\xfa\x96\x7b", "\x93\xfa\x96\x7b"},   // same identifier: copy
        {3, 3, "\x1b$BF|\x1b(B", "\x1b$BF|\x1b(B"},
        {64, 64, "abc", "abc"},                           // UTF-16 to itself still copies
        {64, 65, "abc", ""},                              // UTF-16 on either side: empty
        {65, 64, "abc", ""},
        {5, 64, "abc", ""},
        {70, 0, "\xe9t\xe9", "\xe9t\xe9"},                // 70 stands for 0
        {70, 65, "caf\xe9", "caf\xc3\xa9"},               // ... windows-1252
        {65, -3, "caf\xc3\xa9", "caf\xe9"},
        {17, 24, "\xbf\xe0\xd8", "\xbf\xe0\xd8"},          // no converter for the pair: copy
        {0, 14, "\xe9", "\xe9"},
        {7, 8, "\xd6\xd0", "\xd6\xd0"},
        {65, 65, "\xff", "\xff"},                         // a copy does not validate
        {5, 3, "", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(hexs(convert(c.in, c.from, c.to)), hexs(c.out)) << c.from << " -> " << c.to;

    char dst[8] = "zzz";
    EXPECT_EQ(convertStrExt(nullptr, 5, dst, 4), dst);
    EXPECT_STREQ(dst, "");
    EXPECT_EQ(convertStrExt("abc", 5, nullptr, 4), nullptr);
}

TEST(ConvertDecision, Names) {
    char dst[32];
    EXPECT_STREQ(convertStrExtWithNames("caf\xc3\xa9", "UTF-8", dst, "windows-1252"), "caf\xe9");
    EXPECT_STREQ(convertStrExtWithNames("\x93\xfa", "Shift_JIS", dst, "EUC-JP"), "\xc6\xfc");
    std::strcpy(dst, "keep");
    EXPECT_EQ(convertStrExtWithNames("x", nullptr, dst, "UTF-8"), dst);
    EXPECT_EQ(convertStrExtWithNames("x", "UTF-8", dst, nullptr), dst);
    EXPECT_STREQ(dst, "keep");
}

// ---------------------------------------------------------------------------
// Japanese forms

const char *const kJapanese[] = {
    "日本語のテキスト",
    "abc漢字def",
    "Line1\r\n改行\nLine2 end",
    "記号「」、。・ー",
    "ｱｲｳｴｵ ｶﾞｷﾞﾊﾟﾋﾟｳﾞ｡｢｣",
    "全角ＡＢＣ１２３ and ｶﾀｶﾅ mixed 漢字",
    "ASCII only \\ ~ text",
    "",
};

bool has_half_width_kana(const std::string &utf8) { return utf8.find("\xef\xbd") != std::string::npos || utf8.find("\xef\xbe") != std::string::npos; }

TEST(JapaneseForms, MatchPythonCodecs) {
    struct Form {
        int id;
        const char *codec;
    };
    const Form forms[] = {{3, "jis"}, {4, "euc_jp"}, {5, "shift_jis"}, {65, "utf-8"}};
    // One batch: every sample in every form, as it is and made full-width.
    std::vector<std::string> req;
    for (const char *s : kJapanese) {
        for (const Form &f : forms) req.push_back(enc_request(f.codec, s));
        req.push_back(enc_request("jisJ", s));
        for (const Form &f : forms) req.push_back(enc_request((std::string("full-") + f.codec).c_str(), s));
    }
    const auto ans = python(req);
    const size_t per = 2 * std::size(forms) + 1;
    for (size_t k = 0; k < std::size(kJapanese); ++k) {
        const std::string text = kJapanese[k];
        const bool kana = has_half_width_kana(text);
        auto in_form = [&](size_t f) { return ans[k * per + f]; };
        const std::string jisJ = ans[k * per + std::size(forms)];
        auto full_in_form = [&](size_t f) { return ans[k * per + std::size(forms) + 1 + f]; };
        for (size_t a = 0; a < std::size(forms); ++a)
            for (size_t b = 0; b < std::size(forms); ++b) {
                if (a == b) continue;
                const int from = forms[a].id, to = forms[b].id;
                // ICU's ISO-2022-JP has no half-width katakana.
                if (kana && from == 65 && to == 3) continue;
                // JIS input carries the full-width text.
                const std::string input = from == 3 ? full_in_form(0) : in_form(a);
                std::string expected = from == 3 ? full_in_form(b) : in_form(b);
                if (to == 3 && from != 65) expected = jisJ;
                ASSERT_NE(input, "ERR") << text;
                ASSERT_NE(expected, "ERR") << text;
                const std::string got = convert(input, from, to);
                const size_t cap = 3 * input.size();
                if (expected.size() <= cap) {
                    EXPECT_EQ(hexs(got), hexs(expected)) << text << ": " << from << " -> " << to;
                } else {
                    // Too long for the caller's buffer: cut after a whole character.
                    EXPECT_LE(got.size(), cap);
                    EXPECT_EQ(expected.compare(0, got.size(), got), 0) << text << ": " << from << " -> " << to;
                }
            }
        // The single-pair converters give the whole result.
        EXPECT_EQ(hexs(direct(shift2jisx, in_form(2))), hexs(jisJ)) << text;
        EXPECT_EQ(hexs(direct(euc2jisx, in_form(1))), hexs(jisJ)) << text;
        EXPECT_EQ(hexs(direct(shift2eucx, in_form(2))), hexs(in_form(1))) << text;
        EXPECT_EQ(hexs(direct(euc2shiftx, in_form(1))), hexs(in_form(2))) << text;
        EXPECT_EQ(hexs(direct(jis2shiftx, full_in_form(0))), hexs(full_in_form(2))) << text;
        EXPECT_EQ(hexs(direct(jis2eucx, full_in_form(0))), hexs(full_in_form(1))) << text;
        EXPECT_EQ(hexs(direct(jis2eucx, jisJ)), hexs(full_in_form(1))) << text;
        // Lengths in the other form.
        EXPECT_EQ(eucLength(in_form(2).c_str()), static_cast<int>(in_form(1).size())) << text;
        EXPECT_EQ(shiftLength(in_form(1).c_str()), static_cast<int>(in_form(2).size())) << text;
    }
}

TEST(JapaneseForms, EdgeCases) {
    // One kanji into JIS: ESC $ B, its two bytes, ESC ( J.
    EXPECT_EQ(direct(shift2jisx, "\x93\xfa"), kEsc + "$BF|" + kEsc + "(J");
    EXPECT_EQ(direct(euc2jisx, "\xc6\xfc"), kEsc + "$BF|" + kEsc + "(J");
    // Through convertStrExt the closing sequence does not fit in 3 x 2 + 1.
    EXPECT_EQ(convert("\x93\xfa", 5, 3), kEsc + "$BF|");
    EXPECT_EQ(convert("\x93\xfa" "a", 5, 3), kEsc + "$BF|" + kEsc + "(Ja");
    // CR and LF close the double-byte run.
    EXPECT_EQ(direct(shift2jisx, "\x93\xfa\r\n\x93\xfa"), kEsc + "$BF|" + kEsc + "(J\r\n" + kEsc + "$BF|" + kEsc + "(J");

    struct Case {
        char *(*f)(const char *, char *);
        std::string in, out;
    } cases[] = {
        // Voiced marks merge only where the kana takes them.
        {shift2jisx, "\xb6\xde", kEsc + "$B%," + kEsc + "(J"},               // ｶﾞ -> ガ
        {shift2jisx, "\xca\xdf", kEsc + "$B%Q" + kEsc + "(J"},               // ﾊﾟ -> パ
        {shift2jisx, "\xdc\xde", kEsc + "$B%o!+" + kEsc + "(J"},             // ﾜﾞ -> ワ゛
        {shift2jisx, "\xde", kEsc + "$B!+" + kEsc + "(J"},                   // ﾞ alone -> ゛
        {euc2jisx, "\x8e\xb3\x8e\xde", kEsc + "$B%t" + kEsc + "(J"},         // ｳﾞ -> ヴ
        // A pair with an invalid trail travels as it is.
        {shift2eucx, "\x81\x20z", "\x81\x20z"},
        {shift2eucx, "a\x81", "a\x81"},
        // JIS X 0212 has no Shift_JIS or JIS form.
        {euc2shiftx, "a\x8f\xb0\xa1" "b", "a??b"},
        {euc2jisx, "\x8f\xb0\xa1", "??"},
        // Escape sequences: $ and K switch double-byte mode on, others off;
        // CR and LF switch it off.
        {jis2shiftx, kEsc + "$@F|" + kEsc + "(JF|", "\x93\xfa" "F|"},
        {jis2shiftx, kEsc + "KF|" + kEsc + "HF|", "\x93\xfa" "F|"},
        {jis2eucx, kEsc + "$BF|\nF|", "\xc6\xfc\nF|"},
        {jis2eucx, kEsc + "$BF", "F"},
        {jis2eucx, "a" + kEsc, "a"},
    };
    for (const Case &c : cases) EXPECT_EQ(hexs(direct(c.f, c.in)), hexs(c.out)) << hexs(c.in);

    // Null pointers do nothing.
    char dst[4] = "zz";
    EXPECT_EQ(shift2jisx(nullptr, dst), dst);
    EXPECT_STREQ(dst, "zz");
    EXPECT_EQ(jis2eucx("a", nullptr), nullptr);
    EXPECT_EQ(eucLength(nullptr), 0);
    EXPECT_EQ(shiftLength(nullptr), 0);
}

TEST(JapaneseForms, CharacterLengths) {
    struct Case {
        const char *p;
        int euc, sjis;
    } cases[] = {{"", 0, 0}, {"a", 1, 1}, {"\x8f\xb0\xa1", 3, 2}, {"\x8e\xb1", 2, 2}, {"\xc6\xfc", 2, 1},
                 {"\x93\xfa", 1, 2}, {"\xe0\x40", 2, 2}, {"\xb1", 2, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(bytesInEucChar(c.p), c.euc) << hexs(c.p);
        EXPECT_EQ(bytesInShiftChar(c.p), c.sjis) << hexs(c.p);
    }
    EXPECT_EQ(bytesInEucChar(nullptr), 0);
    EXPECT_EQ(bytesInShiftChar(nullptr), 0);
}

TEST(JapaneseForms, DetectCodeType) {
    const auto enc = python({enc_request("iso2022_jp", "テキスト日本語"), enc_request("shift_jis", "テキスト日本語"),
                             enc_request("euc_jp", "テキスト日本語"), enc_request("euc_jp", "アイ")});
    struct Case {
        std::string bytes;
        int type;
    } cases[] = {
        {enc[0], 3},
        {kEsc + "$@", 3},
        {kEsc + "K", 3},
        {enc[1], 5},
        {enc[2], 4},
        {enc[3], 6},                       // kana-range pairs fit both forms
        {"plain ASCII", 0},
        {"", 0},
        {"\xb1\xe0\x40\x40\xfd", 4},       // kana then E0..EF: only FD/FE or SJIS leads tell
        {"\xb1\xe0\x40\x82\x60", 5},
        {"\x8e\x40", 5},
        {"\xe0\xfd", 4},
    };
    for (const Case &c : cases) {
        FILE *f = tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::rewind(f);
        EXPECT_EQ(DetectJPCodeType(f), c.type) << hexs(c.bytes);
        std::fclose(f);
    }
    EXPECT_EQ(DetectJPCodeType(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Big5 and EUC-TW

std::string big5_char(int order) {
    const unsigned code = Big5Code(order);
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

TEST(Big5EucTw, EveryBig5CharacterAsIconv) {
    int mapped = 0;
    for (int order = 0; order < 94 * 157; ++order) {
        const std::string b = big5_char(order);
        std::string expected;
        if (iconv_convert("EUC-TW", "BIG5", b, &expected)) ++mapped;
        else expected = "??";
        ASSERT_EQ(hexs(direct(big2euchx, b)), hexs(expected)) << hexs(b);
        char out[5];
        EXPECT_EQ(Big5ToCnsCodeConvert(b.c_str(), out), expected == "??" ? -1 : 0);
        EXPECT_EQ(hexs(out), expected == "??" ? "" : hexs(expected));
    }
    EXPECT_GT(mapped, 13000);
}

TEST(Big5EucTw, EveryCnsCharacterAsIconv) {
    int mapped = 0;
    for (int plane = 1; plane <= 16; ++plane)
        for (int order = 0; order < 94 * 94; ++order) {
            const unsigned code = CnsCode(order);
            std::string e;
            if (plane > 1) e = {'\x8e', static_cast<char>(0xA0 + plane)};
            e += {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            std::string expected;
            if (iconv_convert("BIG5", "EUC-TW", e, &expected) && expected.size() == 2) ++mapped;
            else expected = "??";
            ASSERT_EQ(hexs(direct(euch2bigx, e)), hexs(expected)) << hexs(e);
        }
    EXPECT_GT(mapped, 13000);
}

TEST(Big5EucTw, Texts) {
    const char *texts[] = {"中文字測試，繁體。", "ASCII 與 中文 mixed", "臺灣的資料庫系統"};
    for (const char *t : texts) {
        const std::string big5 = iconv_or_fail("BIG5", "UTF-8", t);
        const std::string euctw = iconv_or_fail("EUC-TW", "UTF-8", t);
        EXPECT_EQ(hexs(convert(big5, 9, 10)), hexs(euctw)) << t;
        EXPECT_EQ(hexs(convert(euctw, 10, 9)), hexs(big5)) << t;
        // ICU's converters agree for these characters.
        EXPECT_EQ(hexs(uconv("Big5", "EUC-TW", big5)), hexs(euctw)) << t;
        EXPECT_EQ(euchLength(big5.c_str()), static_cast<int>(euctw.size()));
        EXPECT_EQ(big5Length(euctw.c_str()), static_cast<int>(big5.size()));
    }
    // A pair outside the tables gives two question marks; other bytes pass.
    EXPECT_EQ(convert("a\xa3\xe1" "b\xfe\xfe", 9, 10), "a??b??");
    EXPECT_EQ(convert("\x8e\xaf\xa1\xa1" "c", 10, 9), "??c");
    EXPECT_EQ(convert("\xa4\x40\x80", 9, 10), "\xc4\xa1\x80");
    EXPECT_EQ(Big5Code(-1), 0u);
    EXPECT_EQ(Big5Code(94 * 157), 0u);
    EXPECT_EQ(CnsCode(94 * 94), 0u);
    EXPECT_EQ(Big5Code(63), 0xA1A1u);
    char out[5] = "x";
    EXPECT_EQ(Big5ToCnsCodeConvert("a", out), -1);
    EXPECT_EQ(Big5ToCnsCodeConvert(nullptr, out), -1);
    EXPECT_EQ(Big5ToCnsCodeConvert("\xa4", out), -1);
}

// ---------------------------------------------------------------------------
// Cyrillic and Latin-2

struct PagePair {
    void (*toIso)(const char *, char *);
    void (*toWindows)(const char *, char *);
    const char *iso, *windows;
    std::vector<uint8_t> travellers; // windows bytes carried by 0x01, 0x02, ...
};

const PagePair kPages[] = {
    {c1251To8859_5x, c8859_5To1251x, "ISO-8859-5", "CP1251",
     {0xA4, 0xA6, 0xA9, 0xAB, 0xAC, 0xAE, 0xB0, 0xB1, 0xB4, 0xB5, 0xB6, 0xB7, 0xBB, 0xA5}},
    {c1250To8859_2x, c8859_2To1250x, "ISO-8859-2", "CP1250", {0xA6, 0xA9, 0xAB, 0xAC, 0xAE, 0xB1, 0xB5, 0xB6, 0xB7, 0xBB}},
};

std::string map1(void (*f)(const char *, char *), uint8_t b) {
    const char in[2] = {static_cast<char>(b), 0};
    char out[2] = {'x', 'x'};
    f(in, out);
    EXPECT_EQ(out[1], 0);
    return std::string(1, out[0]);
}

TEST(CodePages, EveryByteAsIconv) {
    for (const PagePair &p : kPages) {
        for (int b = 1; b < 256; ++b) {
            const std::string s(1, static_cast<char>(b));
            const auto t = std::find(p.travellers.begin(), p.travellers.end(), b);
            // windows to ISO: the same character, else the byte itself in
            // 0x80-0x9F, else its control byte.
            std::string expected;
            if (!iconv_convert(p.iso, p.windows, s, &expected) || expected.size() != 1) {
                if (b >= 0x80 && b <= 0x9F) expected = s;
                else if (t != p.travellers.end()) expected = std::string(1, static_cast<char>(1 + (t - p.travellers.begin())));
                else ADD_FAILURE() << p.windows << " byte " << b << " has no counterpart";
            }
            EXPECT_EQ(hexs(map1(p.toIso, static_cast<uint8_t>(b))), hexs(expected)) << p.windows << " " << b;
            // ISO to windows: control bytes carry the travellers back.
            if (b <= static_cast<int>(p.travellers.size())) expected = std::string(1, static_cast<char>(p.travellers[b - 1]));
            else if (!iconv_convert(p.windows, p.iso, s, &expected)) expected = s;
            EXPECT_EQ(hexs(map1(p.toWindows, static_cast<uint8_t>(b))), hexs(expected)) << p.iso << " " << b;
        }
    }
}

TEST(CodePages, Texts) {
    struct Case {
        const PagePair &pair;
        const char *text;
    } cases[] = {{kPages[0], "Привет, мир! Ёё Ђђ Ўў Џџ №"}, {kPages[0], "Съешь же ещё этих мягких булок"},
                 {kPages[1], "Příliš žluťoučký kůň úpěl ďábelské ódy"}, {kPages[1], "Zażółć gęślą jaźń ŁŚŹ"}};
    for (const Case &c : cases) {
        const std::string win = iconv_or_fail(c.pair.windows, "UTF-8", c.text);
        const std::string iso = iconv_or_fail(c.pair.iso, "UTF-8", c.text);
        std::vector<char> out(win.size() + 1);
        c.pair.toIso(win.c_str(), out.data());
        EXPECT_EQ(hexs(out.data()), hexs(iso)) << c.text;
        c.pair.toWindows(iso.c_str(), out.data());
        EXPECT_EQ(hexs(out.data()), hexs(win)) << c.text;
    }
    // Windows characters the ISO page lacks survive the round trip; tab
    // and line feed in ISO input become characters.
    char out[16];
    c1251To8859_5x("\xab\xa9\xbb", out);
    EXPECT_STREQ(out, "\x04\x03\x0d");
    c8859_5To1251x(out, out);
    EXPECT_STREQ(out, "\xab\xa9\xbb");
    c8859_5To1251x("a\tb\n", out);
    EXPECT_STREQ(out, "a\xb4" "b\xb5");
    c8859_2To1250x("\x0a", out);
    EXPECT_STREQ(out, "\xbb");
    std::strcpy(out, "keep");
    c1250To8859_2x(nullptr, out);
    EXPECT_STREQ(out, "keep");
    c1250To8859_2x("x", nullptr);
}

// ---------------------------------------------------------------------------
// Through ICU

TEST(ConvertIcu, MatchIconv) {
    struct Target {
        int id;
        const char *iconv;
        const char *text;
    } targets[] = {
        {0, "WINDOWS-1252", "café € naïve — “quoted”"},
        {14, "ISO-8859-2", "Příliš žluťoučký kůň"},
        {17, "ISO-8859-5", "Привет, мир"},
        {24, "CP1251", "Привет, мир — «ёлка»"},
        {5, "SHIFT_JIS", "日本語のテキスト ｶﾀｶﾅ"},
        {7, "GB2312", "中文简体字测试"},
        {8, "EUC-CN", "中华人民共和国"},
        {9, "BIG5", "中文字測試"},
        {10, "EUC-TW", "臺灣的資料"},
        {11, "CP949", "한국어 텍스트"},
        {13, "EUC-KR", "한국어 텍스트"},
        {19, "ISO-8859-7", "Καλημέρα κόσμε"},
    };
    for (const Target &t : targets) {
        const std::string native = iconv_or_fail(t.iconv, "UTF-8", t.text);
        EXPECT_EQ(hexs(convert(t.text, 65, t.id)), hexs(native)) << t.iconv;
        EXPECT_EQ(convert(native, t.id, 65), t.text) << t.iconv;
        EXPECT_EQ(GetLengthInAnotherCodeset(65, t.id, t.text), static_cast<int>(native.size()));
    }
    // ISO-2022-JP through ICU (ESC ( B), as Python writes it.
    const char *jis[] = {"日本語のテキスト", "abc漢字def\r\n"};
    for (const char *t : jis) {
        const std::string expected = python({enc_request("iso2022_jp", t)})[0];
        EXPECT_EQ(hexs(convert(t, 65, 3)), hexs(expected)) << t;
        EXPECT_EQ(convert(expected, 3, 65), t);
        EXPECT_EQ(hexs(uconv("UTF-8", "ISO-2022-JP", t)), hexs(expected));
    }
    EXPECT_EQ(GetLengthInAnotherCodeset(65, 0, nullptr), 0);
}

// UTF-8 and EUC-JP meet through Shift_JIS in pieces of at most 4095 bytes.
TEST(ConvertIcu, LongTextsThroughShiftJis) {
    for (size_t lead = 0; lead < 3; ++lead) {
        std::string text(lead, 'a');
        while (text.size() < 3 * 4096 + 100) text += "日本語ｶﾅ, text ";
        const std::string euc = iconv_or_fail("EUC-JP", "UTF-8", text);
        EXPECT_EQ(convert(text, 65, 4), euc) << lead;
        EXPECT_EQ(convert(euc, 4, 65), text) << lead;
    }
    // EUC-JP's three-byte form has no Shift_JIS counterpart.
    EXPECT_EQ(convert("a\x8f\xb0\xa1" "b", 4, 65), "a??b");
}

// Threads convert at once, each with converters of its own that are closed
// when it ends (the sanitizer build reports any left open).
TEST(ConvertIcu, ThreadsConvertAtOnce) {
    std::string text, simplified;
    for (int i = 0; i < 200; ++i) {
        text += "日本語のテキスト and 中文 ";
        simplified += "中文简体";
    }
    const std::string sjis = iconv_or_fail("SHIFT_JIS", "UTF-8", text);
    const std::string gb = iconv_or_fail("GB2312", "UTF-8", simplified);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            std::vector<char> buf(3 * text.size() + 1);
            for (int i = 0; i < 200; ++i) {
                if (sjis != convertStrExt(text.c_str(), 65, buf.data(), 5)) ++wrong;
                if (text != convertStrExt(sjis.c_str(), 5, buf.data(), 65)) ++wrong;
                if (gb != convertStrExt(simplified.c_str(), 65, buf.data(), 7)) ++wrong;
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---------------------------------------------------------------------------
// The output never reaches past 3 x length + 1

TEST(ConvertBounds, CutToTheCallersBuffer) {
    struct Case {
        std::string in;
        int from, to;
        std::string full; // the whole conversion
    } cases[] = {
        {"\xb1", 5, 3, kEsc + "$B%\"" + kEsc + "(J"},                      // ｱ: 8 bytes from 1
        {"\xb1" "a\xb1" "a", 5, 3, kEsc + "$B%\"" + kEsc + "(Ja" + kEsc + "$B%\"" + kEsc + "(Ja"},
        {"\x8e\xb1", 4, 3, kEsc + "$B%\"" + kEsc + "(J"},
        {"\xd0\xb6", 65, 3, kEsc + "$B'X" + kEsc + "(B"},                    // ж through ICU
        {"\xd0\xb6" "a\xd0\xb6", 65, 3, kEsc + "$B'X" + kEsc + "(Ba" + kEsc + "$B'X" + kEsc + "(B"},
    };
    for (const Case &c : cases) {
        const std::string got = convert(c.in, c.from, c.to);
        EXPECT_LE(got.size(), 3 * c.in.size());
        EXPECT_EQ(c.full.compare(0, got.size(), got), 0) << hexs(got) << " not a prefix of " << hexs(c.full);
    }
    EXPECT_EQ(hexs(direct(shift2jisx, "\xb1" "a\xb1" "a")), hexs(cases[1].full));
    // A short kana text is cut after the last whole character.
    EXPECT_EQ(convert("\xb1\xb2", 5, 3), kEsc + "$B%\"");
    // Long and short texts into the other ISO-2022 forms stay in bounds too.
    for (int to : {41, 42, 3})
        for (const char *t : {"한", "中", "жжж", "a中b中c中"}) convert(t, 65, to);
}

// ---------------------------------------------------------------------------
// Process code set dependent conversions

TEST(ConvertProcess, FullWidthNumbers) {
    struct Set {
        int id;
        const char *iconv;
        const char *minus; // the code set's full-width minus
    } sets[] = {{4, "EUC-JP", "−"}, {5, "SHIFT_JIS", "−"}, {7, "GB2312", "－"}, {9, "BIG5", "－"},
                {10, "EUC-TW", "－"}, {65, "UTF-8", "－"}};
    for (const Set &s : sets) {
        InitMbutilExt(s.id);
        ASSERT_EQ(mbGetLocaleCodeSet(), s.id);
        const std::string in = iconv_or_fail(s.iconv, "UTF-8", std::string("中１２３．４５，＋６") + s.minus + "x中");
        const std::string out = iconv_or_fail(s.iconv, "UTF-8", "中123.45,+6-x中");
        std::vector<char> dst(in.size() + 1);
        EXPECT_EQ(ConvertMBNumberToSBNumber(in.c_str(), dst.data()), dst.data());
        EXPECT_EQ(hexs(dst.data()), hexs(out)) << s.iconv;
    }
    char dst[32];
    InitMbutilExt(65);
    ConvertMBNumberToSBNumber("\xe2\x88\x92\xef\xbc\x91\xcc\x81", dst); // −, １ with a combining mark
    EXPECT_STREQ(dst, "-\xef\xbc\x91\xcc\x81");
    InitMbutilExt(0);
    ConvertMBNumberToSBNumber("\xa3\xb1", dst);
    EXPECT_STREQ(dst, "\xa3\xb1");
    EXPECT_EQ(ConvertMBNumberToSBNumber(nullptr, dst), dst);
}

// A text that ends inside a character is copied as it is, into no more than
// strlen + 1 bytes: a guard byte after them stays.
TEST(ConvertProcess, NumbersOfATextCutInsideACharacter) {
    const struct {
        int id;
        const char *text;
    } cases[] = {
        {5, "\x82\x50\xee"},               // Shift_JIS: a full-width 1, then a lone lead byte
        {4, "\xa3\xb1\xb0"},               // EUC-JP
        {4, "\xa3\xb1\x8f\xb0"},          // EUC-JP: three-byte form cut after two
        {10, "\x8e\xa2\xa1"},              // EUC-TW: four-byte form cut after three
        {9, "\xa2\xb0\xa4"},               // Big5
        {65, "\xef\xbc\x91\xe4\xb8"},    // UTF-8: １ then two bytes of three
    };
    for (const auto &c : cases) {
        InitMbutilExt(c.id);
        const size_t n = std::strlen(c.text);
        std::vector<char> dst(n + 2, '#');
        ConvertMBNumberToSBNumber(c.text, dst.data());
        EXPECT_EQ(dst[n + 1], '#') << c.id;
        EXPECT_LE(std::strlen(dst.data()), n) << c.id;
    }
    InitMbutilExt(65);
}

TEST(ConvertProcess, UnixAndWindowsCoding) {
    char dst[16];
    InitMbutilExt(4);
    EXPECT_STREQ(UnixCodingToWindowsCodingExt("\xc6\xfc\x8e\xb1", dst), "\x93\xfa\xb1");
    EXPECT_STREQ(WindowsCodingToUnixCodingExt("\x93\xfa\xb1", dst), "\xc6\xfc\x8e\xb1");
    InitMbutilExt(5);
    EXPECT_STREQ(UnixCodingToWindowsCodingExt("\xc6\xfc", dst), "\x93\xfa");
    InitMbutilExt(0);
    EXPECT_STREQ(UnixCodingToWindowsCodingExt("\xc6\xfc", dst), "\xc6\xfc");
    EXPECT_STREQ(WindowsCodingToUnixCodingExt("\x93\xfa", dst), "\x93\xfa");
    EXPECT_EQ(UnixCodingToWindowsCodingExt(nullptr, dst), nullptr);
    EXPECT_EQ(WindowsCodingToUnixCodingExt("a", nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// The codec hooks

TEST(ConvertHooks, ValidityCheck) {
    char dst[16];
    // "\x81\x20": a Shift_JIS lead byte with an invalid trail.
    std::strcpy(dst, "untouched");
    EXPECT_EQ(Tq_xdr_clntsvr_convert("a\x81\x20", dst, 5, 4), 0);
    EXPECT_STREQ(dst, "untouched");
    EXPECT_EQ(Tq_xdr_svrclnt_convert("a\x81\x20", dst, 5, 4), 1);
    EXPECT_STREQ(dst, "a\x81\x20");

    EXPECT_EQ(Tq_xdr_clntsvr_convert("\x93\xfa", dst, 5, 4), 1);
    EXPECT_STREQ(dst, "\xc6\xfc");
    for (auto hook : {Tq_xdr_clntsvr_convert, Tq_xdr_svrclnt_convert}) {
        EXPECT_EQ(hook("\xc6\xfc", dst, 4, 4), 1);
        EXPECT_STREQ(dst, "\xc6\xfc");
        EXPECT_EQ(hook(nullptr, dst, 4, 4), 0);
        EXPECT_EQ(hook("a", nullptr, 4, 4), 0);
    }
}

} // namespace
