// Multibyte string functions, checked against Python's codecs and glibc iconv.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oracle.h"
#include "tq/codeset.h"
#include "text_oracle.h"
#include "tq/mbstring.h"

namespace {



// Sends requests to the Python oracle; returns one answer line per request.
std::vector<std::string> python(const std::vector<std::string> &requests) {
    // All requests go to a single run of the script, one per line, and answers are matched to
    // requests by position alone.
    std::string input;
    for (auto &r : requests) input += r + "\n";
    std::string out = run_program({TQ_PYTHON, TQ_SOURCE_DIR "/tests/oracle/mbtext_oracle.py"}, input);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A wrong count is recorded as a failure without stopping the test. The resize then pads with
    // empty strings, so callers can index one answer per request without running off the end.
    EXPECT_EQ(lines.size(), requests.size());
    lines.resize(requests.size());
    return lines;
}

// Splits UTF-8 text into code points (the test's own samples are valid).
std::vector<std::string> code_points(const std::string &s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<uint8_t>(s[i]);
        // The lead byte alone gives the length, so C3 means two bytes and E6 means three. A stray
        // continuation byte such as 81 would be taken as a two-byte lead, which is why the input
        // has to be valid for the pieces to be real code points.
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}


// Each row names one source of expected bytes: a Python codec or, with that null, an iconv
// charset. encode_samples looks at the codec first.
struct Sample {
    int id;
    const char *python; // Python codec, or null
    const char *iconv;  // iconv charset when Python has no codec
    const char *text;   // UTF-8
};

// Trail bytes in the ASCII range ("\\", "c", "A"), half-width kana, the
// three-byte and four-byte EUC forms, combining marks after letters and punctuation.
const Sample kSamples[] = {
    {4, "euc_jp", nullptr, "ab日本語\\ｱｲ丂表示x"},
    {5, "shift_jis", nullptr, "ab表ソ\\ｱｲ日本語アヂx"},
    {7, "gb2312", nullptr, "ab中文\\测试简体x"},
    {8, "gb2312", nullptr, "ab中文\\测试x"},
    {9, "big5", nullptr, "ab許功蓋\\中文x"},
    {10, nullptr, "EUC-TW", "ab中文乂乜\\丌x"},
    {11, "cp949", nullptr, "ab똠한국어\\텍스트x"},
    {12, "johab", nullptr, "ab한글\\똠x"},
    {13, "euc_kr", nullptr, "ab한국어\\텍스트x"},
    {65, "utf-8-marks", nullptr, "ae\xCC\x81\xCC\xA3.\xCC\x81x\xCC\x88 日本 \xD7\xA9\xD7\x81 क्ष \xF0\x9D\x84\x9E!"},
};

// The expected form of one sample. Offsets are ascending and count from the start of the bytes, so
// the Shift_JIS bytes 61 62 95 5C have ends 1, 2 and 4, and the last end equals the byte length.
struct Encoded {
    std::string bytes;
    std::vector<size_t> ends; // byte offset after each character
    std::vector<size_t> cuts; // where a byte limit may cut: character ends, and
                              // in UTF-8 every code point end (a limit that
                              // falls among the marks keeps the whole code points)
};

std::vector<Encoded> encode_samples() {
    std::vector<std::string> req;
    for (const Sample &s : kSamples)
        if (s.python) req.push_back(std::string("encode ") + s.python + " " + hexs(s.text));
    std::vector<std::string> answers = python(req);
    std::vector<Encoded> out;
    // Samples without a codec sent no request, so answers need their own index. Using the sample
    // index would give every row after the EUC-TW one its neighbour's answer.
    size_t next = 0;
    for (const Sample &s : kSamples) {
        Encoded e;
        if (s.python) {
            std::istringstream in(answers[next++]);
            std::string h, bounds;
            in >> h >> bounds;
            EXPECT_NE(h, "-") << s.text;
            e.bytes = unhex(h);
            std::stringstream bs(bounds);
            for (std::string x; std::getline(bs, x, ',');) e.ends.push_back(std::stoul(x));
        } else {
            // iconv reports no character boundaries, so the text is converted one code point at a
            // time and the growing length is noted after each. The pieces can simply be joined
            // because EUC-TW has no shift state.
            for (const std::string &cp : code_points(s.text)) {
                std::string enc;
                EXPECT_TRUE(iconv_convert(s.iconv, "UTF-8", cp, &enc)) << s.iconv;
                e.bytes += enc;
                e.ends.push_back(e.bytes.size());
            }
        }
        e.cuts = e.ends;
        // In UTF-8 a character may hold several code points, so the cuts are rebuilt as a running
        // sum of code point lengths. For "a", "e" and two combining marks the cuts are 1, 2, 4 and
        // 6, although the "e" and its marks form one character.
        if (s.id == 65) {
            e.cuts.clear();
            for (const std::string &cp : code_points(e.bytes)) e.cuts.push_back((e.cuts.empty() ? 0 : e.cuts.back()) + cp.size());
        }
        out.push_back(e);
    }
    return out;
}

// The last cut at or before n.
size_t boundary_at(const Encoded &e, size_t n) {
    // Cuts ascend, so the last one that passes the test is the nearest. With cuts 1, 2 and 4, n=3
    // gives 2 and n=9 gives 4; an n before the first cut gives 0.
    size_t b = 0;
    for (size_t end : e.cuts)
        if (end <= n) b = end;
    return b;
}

// Holds the encoded samples for the whole suite, so the Python oracle runs once and not once per
// test. The tests read the shared samples and must not change them, since a later test would see
// the change.
class MbBoundaries : public ::testing::Test {
protected:
    static void SetUpTestSuite() { samples = new std::vector<Encoded>(encode_samples()); }
    static void TearDownTestSuite() {
        delete samples;
        samples = nullptr;
    }
    static std::vector<Encoded> *samples;
};
std::vector<Encoded> *MbBoundaries::samples = nullptr;

TEST_F(MbBoundaries, NamedCodeSetFunctionsMatchTheCodecs) {
    // The loops below use one index for both the table and the encoded samples, so the two must
    // have the same length.
    ASSERT_EQ(samples->size(), std::size(kSamples));
    for (size_t k = 0; k < samples->size(); ++k) {
        const int id = kSamples[k].id;
        const Encoded &e = (*samples)[k];
        const char *s = e.bytes.c_str();
        SCOPED_TRACE("code set " + std::to_string(id) + ": " + hexs(e.bytes));
        ASSERT_FALSE(e.ends.empty());
        int offset = -1;
        EXPECT_TRUE(mbvalidatestring(s, &offset, id));
        // The limit runs two bytes past the end to check that an oversized one yields the full
        // byte length and no more.
        for (size_t n = 0; n <= e.bytes.size() + 2; ++n)
            EXPECT_EQ(mbidxtype(s, static_cast<int>(n), id), static_cast<int>(boundary_at(e, n))) << "n=" << n;
        size_t start = 0;
        for (size_t end : e.ends) {
            EXPECT_EQ(mbbytesinchartype(s + start, id), static_cast<int>(end - start)) << "at " << start;
            // The text cut after the first byte of a multibyte code point is invalid there.
            if (id == 65 ? static_cast<uint8_t>(s[start]) >= 0x80 : end - start > 1) {
                // UTF-8 needs its own condition above: "e" with a mark is a three-byte character,
                // yet cutting after its first byte leaves a valid "e". There the lead byte
                // decides, while in the other code sets the character length does. The reported
                // offset must be the start of the broken character, not the place of the cut.
                std::string cut = e.bytes.substr(0, start + 1);
                offset = -1;
                EXPECT_FALSE(mbvalidatestring(cut.c_str(), &offset, id)) << "cut at " << start + 1;
                EXPECT_EQ(offset, static_cast<int>(start));
            }
            start = end;
        }
        // At the terminator the length is 0, which lets a loop that steps by this value notice the
        // end.
        EXPECT_EQ(mbbytesinchartype(s + e.bytes.size(), id), 0);
    }
}

TEST_F(MbBoundaries, ProcessCodeSetFunctionsNeverSplitACharacter) {
    for (size_t k = 0; k < samples->size(); ++k) {
        const int id = kSamples[k].id;
        if (semispoofServerCodeSet(id) != id) continue; // 12 cannot be the process code set
        // The functions below take no code set argument and work from this process-wide setting,
        // so it must be set before each sample is tried.
        InitMbutilExt(id);
        ASSERT_EQ(mbGetLocaleCodeSet(), id);
        const Encoded &e = (*samples)[k];
        const std::string &t = e.bytes;
        const char *s = t.c_str();
        const size_t len = t.size();
        SCOPED_TRACE("code set " + std::to_string(id) + ": " + hexs(t));
        EXPECT_EQ(mblengthc(s), static_cast<int>(e.ends.size()));
        for (size_t n = 0; n <= len + 1; ++n) {
            const size_t b = boundary_at(e, n);
            // Four marker bytes follow the n usable ones, so a write past the limit shows up as a
            // changed 0x55.
            std::string d(n + 4, '\x55');
            EXPECT_EQ(mbstrncpy(d.data(), s, n), d.data());
            EXPECT_EQ(d.substr(0, b), t.substr(0, b)) << "mbstrncpy n=" << n;
            // As with strncpy, the space left after the last whole character is filled with zeros
            // up to n, and there is no terminator when the text fills n exactly. For the bytes 61
            // 62 95 5C and n=3, "ab" is copied and the third byte becomes zero.
            EXPECT_EQ(d.substr(b, n - b), std::string(n - b, '\0')) << "mbstrncpy fill n=" << n;
            EXPECT_EQ(d.substr(n), std::string(4, '\x55')) << "mbstrncpy overrun n=" << n;

            std::string i(n + 4, '\x55');
            // This variant returns the bytes copied and puts one terminator right after them, even
            // when b equals n. The destination therefore needs room for n + 1 bytes.
            EXPECT_EQ(mbstrncpyi(i.data(), s, n), b);
            EXPECT_EQ(i.substr(0, b + 1), t.substr(0, b) + '\0');

            // The size given to mbstrlcpy includes the terminator, so at most n - 1 bytes of text
            // fit. The return value is the full source length whatever was copied, and with size 0
            // not even a terminator is written.
            const size_t lb = n == 0 ? 0 : boundary_at(e, n - 1);
            std::string l(n + 4, '\x55');
            EXPECT_EQ(mbstrlcpy(l.data(), s, n), len);
            if (n == 0)
                EXPECT_EQ(l, std::string(4, '\x55'));
            else
                EXPECT_EQ(l.substr(0, lb + 1), t.substr(0, lb) + '\0') << "mbstrlcpy size=" << n;
            EXPECT_EQ(l.substr(n), std::string(4, '\x55'));

            // Both round a byte limit down to a cut. In UTF-8 that may fall between a letter and
            // its mark, unlike mbnextidx below, which moves to the end of the whole character.
            EXPECT_EQ(mbstrnlen(s, n), b);
            EXPECT_EQ(mbidx(s, static_cast<int>(n)), static_cast<int>(b));

            // The expected value is the first character end strictly greater than n, so an n that
            // is already an end moves on by one character. 0 means that no character follows.
            auto next = std::upper_bound(e.ends.begin(), e.ends.end(), n);
            EXPECT_EQ(mbnextidx(s, static_cast<int>(n)), next == e.ends.end() ? 0 : static_cast<int>(*next)) << n;
        }
        for (size_t c = 0; c <= e.ends.size(); ++c) {
            const size_t b = c ? e.ends[c - 1] : 0;
            // The left and right functions shorten the text in place, so each count starts from a
            // fresh copy.
            std::string left = t;
            EXPECT_EQ(mbleftc(left.data(), static_cast<int>(c)), static_cast<int>(c));
            EXPECT_EQ(std::string(left.c_str()), t.substr(0, b));
            std::string right = t;
            // Keeping the last c characters means starting where the character before them ends.
            // With ends 1, 2 and 4, c=1 starts at 2 and c=0 starts at 4, leaving an empty string.
            // When all are kept there is no earlier character, so the start is 0.
            const size_t from = e.ends.size() - c == 0 ? 0 : e.ends[e.ends.size() - c - 1];
            EXPECT_EQ(mbrightc(right.data(), static_cast<int>(c)), static_cast<int>(c));
            EXPECT_EQ(std::string(right.c_str()), t.substr(from));
            if (id == 65) {
                // UTF8Limit turns a count of characters into a byte offset, and marks belong to
                // the character they follow.
                EXPECT_EQ(UTF8Limit(s, static_cast<int>(c)), static_cast<int>(b));
            }
        }
    }
}

// Every one- and two-byte character glibc decodes is measured as one
// character of that length; every three- and four-byte EUC form too.
TEST(MbLeadTrail, AgreesWithIconv) {
    // One code set to compare with an iconv charset. The lead range bounds the two-byte
    // comparison, while single bytes are tried over the whole range.
    struct Row {
        int id;
        const char *charset;
        unsigned leadFrom, leadTo; // leads compared (all others for single bytes)
    } rows[] = {
        {4, "EUC-JP", 0x80, 0xFF}, {5, "SHIFT_JIS", 0x80, 0xEF}, {7, "EUC-CN", 0x80, 0xFF},
        {8, "EUC-CN", 0x80, 0xFF}, {9, "BIG5", 0x80, 0xFF},      {10, "EUC-TW", 0x80, 0xFF},
        {11, "CP949", 0x80, 0xFF}, {13, "EUC-KR", 0x80, 0xFF},
        // Johab's symbol rows take trail bytes 31..40 and 91..FE; the rule
        // for code set 12 is that of its Hangul rows.
        {12, "JOHAB", 0x84, 0xD3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.charset);
        // Counts the pairs that were really compared. Without the check on it after the loops, a
        // charset that iconv fails to decode would pass with nothing tested.
        int checked = 0;
        for (unsigned a = 1; a < 0x100; ++a) {
            // glibc passes the C1 control bytes through alone; the rules
            // of these code sets take them as invalid.
            std::string one(1, static_cast<char>(a));
            if ((a < 0x80 || a > 0x9F) && iconv_convert("UTF-32LE", r.charset, one, nullptr)) {
                EXPECT_EQ(mblenExt(one.c_str(), 1, r.id), 1) << std::hex << a;
            }
            if (a < r.leadFrom || a > r.leadTo) continue;
            for (unsigned b = 1; b < 0x100; ++b) {
                std::string two{static_cast<char>(a), static_cast<char>(b)}, u;
                // UTF-32LE takes four bytes per code point, so a result of four bytes means the
                // pair decoded as one character. The Shift_JIS bytes B1 B2 are two half-width kana
                // and give eight, so they are skipped.
                if (!iconv_convert("UTF-32LE", r.charset, two, &u) || u.size() != 4) continue;
                ++checked;
                EXPECT_EQ(mblenExt(two.c_str(), 2, r.id), 2) << std::hex << a << " " << b;
                // With one byte allowed the result is still 2, so a caller has to compare it with
                // its limit to notice a cut character.
                EXPECT_EQ(mblenExt(two.c_str(), 1, r.id), 2) << std::hex << a;
            }
        }
        EXPECT_GT(checked, 1000);
    }
    // Three-byte EUC-JP (JIS X 0212) and four-byte EUC-TW (CNS planes 2 to 16).
    int checked = 0;
    for (unsigned b = 0xA1; b < 0xFF; ++b)
        for (unsigned c = 0xA1; c < 0xFF; ++c) {
            std::string t{'\x8F', static_cast<char>(b), static_cast<char>(c)}, u;
            if (iconv_convert("UTF-32LE", "EUC-JP", t, &u) && u.size() == 4) {
                ++checked;
                EXPECT_EQ(mblenExt(t.c_str(), 3, 4), 3) << std::hex << b << " " << c;
            }
            for (unsigned plane = 0xA2; plane <= 0xB0; ++plane) {
                std::string f{'\x8E', static_cast<char>(plane), static_cast<char>(b), static_cast<char>(c)};
                if (iconv_convert("UTF-32LE", "EUC-TW", f, &u) && u.size() == 4) {
                    ++checked;
                    EXPECT_EQ(mblenExt(f.c_str(), 4, 10), 4) << std::hex << plane << " " << b << " " << c;
                }
            }
        }
    // One total covers both the EUC-JP and the EUC-TW forms.
    EXPECT_GT(checked, 10000);
    // UTF-8: valid exactly where glibc decodes it (two- and three-byte forms, and
    // four-byte forms around the limits).
    for (unsigned a = 0x80; a < 0x100; ++a)
        for (unsigned b = 0x01; b < 0x100; ++b)
            for (unsigned c : {0x00u, 0x80u, 0xBFu, 0x41u}) {
                // A zero c stands for no third byte, which keeps a NUL out of the middle of the
                // text. The second byte starts at 1 for the same reason.
                std::string t{static_cast<char>(a), static_cast<char>(b)};
                if (c) t.push_back(static_cast<char>(c));
                for (unsigned d : {0x80u, 0xBFu})
                    if (a >= 0xF0) t.push_back(static_cast<char>(d));
                // Left unset because this loop compares the verdict alone and never reads the
                // offset.
                int offset;
                bool ours = mbvalidatestring(t.c_str(), &offset, 65);
                std::string u;
                EXPECT_EQ(ours, iconv_convert("UTF-32LE", "UTF-8", t, &u)) << hexs(t);
            }
}

// ---------------------------------------------------------------------------
// Searching never matches half a character.

TEST(MbSearch, TrailBytesInTheAsciiRangeAreNotCharacters) {
    // In each text the pair fills bytes 0 and 1 and the real single character is byte 2. A
    // bytewise search would stop at offset 1, so the expected answer is s + 2.
    struct Row {
        int id;
        const char *text; // a double-byte character whose trail is `c`, then `c` itself
        char c;
    } rows[] = {
        {9, "\xB3\x5C\x5C", '\\'},  // Big5 U+8A31 then a backslash
        {5, "\x95\x5C\x5C", '\\'},  // Shift_JIS U+8868
        {10, "\xC4\x5C\x5C", '\\'}, // EUC-TW with an ASCII-range trail
        {11, "\x8C\x63\x63", 'c'},  // KSC 1987 U+B620
        {5, "\x83\x41\x41", 'A'},   // Shift_JIS katakana A
    };
    for (const Row &r : rows) {
        InitMbutilExt(r.id);
        SCOPED_TRACE(r.id);
        const char *s = r.text;
        const std::string one(1, r.c);
        EXPECT_EQ(mbstrchr(s, r.c), s + 2);
        EXPECT_EQ(mbstrchrEncr(s, r.c), s + 2);
        EXPECT_EQ(mbstrrchr(s, r.c), s + 2);
        EXPECT_EQ(mbstrstr(s, one.c_str()), s + 2);
        EXPECT_EQ(mbstrrstr(s, one.c_str()), s + 2);
        EXPECT_EQ(mbstrpbrk(s, one.c_str()), s + 2);
        // mbstrcspn counts bytes, so the pair adds 2. mbstrstrc below counts characters, so the
        // same position is 1.
        EXPECT_EQ(mbstrcspn(s, one.c_str()), 2u);
        EXPECT_EQ(mbstrspn(s + 2, one.c_str()), 1u);
        EXPECT_EQ(mbstrstrc(s, one.c_str()), 1);
        // Only the pair is left, so its trail byte is the one place where a wrong match could
        // occur.
        const std::string lone(s, 2);
        EXPECT_EQ(mbstrchr(lone.c_str(), r.c), nullptr);
        EXPECT_EQ(mbstrrchr(lone.c_str(), r.c), nullptr);
        EXPECT_EQ(mbstrpbrk(lone.c_str(), one.c_str()), nullptr);
        EXPECT_EQ(mbstrstr(lone.c_str(), one.c_str()), nullptr);
        EXPECT_EQ(mbstrstrc(lone.c_str(), one.c_str()), -1);
    }
    // An occurrence must also end on a boundary.
    InitMbutilExt(4);
    // Three EUC-JP characters. The needle A4 A2 A4 equals the first three bytes but would end
    // halfway through the second character, and a lone A2 occurs only as a trail byte, at offsets
    // 1 and 5.
    const char *euc = "\xA4\xA2\xA4\xA3\xA4\xA2";
    EXPECT_EQ(mbstrstr(euc, "\xA4\xA2\xA4"), nullptr);
    EXPECT_EQ(mbstrstr(euc, "\xA4\xA3"), euc + 2);
    EXPECT_EQ(mbstrrstr(euc, "\xA4\xA2"), euc + 4);
    EXPECT_EQ(mbstrrstr(euc, "\xA2"), nullptr);
}

// For every double-byte character of every multibyte process code set, a
// search for its trail byte finds nothing.
TEST(MbSearch, NoTrailByteIsEverFound) {
    for (int id : {4, 5, 7, 8, 9, 10, 11, 13}) {
        InitMbutilExt(id);
        SCOPED_TRACE(id);
        int pairs = 0;
        for (unsigned a = 0x80; a < 0x100; ++a)
            for (unsigned b = 1; b < 0x100; ++b) {
                const char t[] = {static_cast<char>(a), static_cast<char>(b), 0};
                // mblenExt picks the pairs, so this test covers what the library itself treats as
                // double-byte; the comparison with iconv above is what ties that to the real
                // charset.
                if (mblenExt(t, 2, id) != 2) continue;
                ++pairs;
                const char set[] = {static_cast<char>(b), 0};
                // Assertions that stop the test are used here because one faulty rule could
                // otherwise report thousands of pairs.
                ASSERT_EQ(mbstrchr(t, static_cast<char>(b)), nullptr) << std::hex << a << " " << b;
                ASSERT_EQ(mbstrrchr(t, static_cast<char>(b)), nullptr) << std::hex << a << " " << b;
                ASSERT_EQ(mbstrpbrk(t, set), nullptr) << std::hex << a << " " << b;
                ASSERT_EQ(mbstrcspn(t, set), 2u) << std::hex << a << " " << b;
                ASSERT_EQ(mbstrstr(t, set), nullptr) << std::hex << a << " " << b;
            }
        EXPECT_GT(pairs, 1000);
    }
}

TEST(MbSearch, UnicodeMatchesWholeCharactersOnly) {
    InitMbutilExt(65);
    // The byte offsets are "a" at 0, its mark at 1 and 2, "b" at 3, the dot at 4, the bare "a" at
    // 5 and the terminator at 6. The literal is split because "b" is a hex digit and would
    // otherwise join the escape before it.
    const char *s = "a\xCC\x81" "b.a"; // a + combining acute, b, '.', a
    EXPECT_EQ(mbstrchr(s, 'a'), s + 5);
    EXPECT_EQ(mbstrrchr(s, 'a'), s + 5);
    EXPECT_EQ(mbstrpbrk(s, "a"), s + 5);
    // Searching for the zero character finds the terminator, as strchr does.
    EXPECT_EQ(mbstrchr(s, 0), s + 6);
    EXPECT_EQ(mbstrrchr(s, 0), s + 6);
    EXPECT_EQ(mbstrchr(s, 'z'), nullptr);
    EXPECT_EQ(mbstrstr(s, ""), s);
    EXPECT_EQ(mbstrstr(s, "a"), s + 5); // the first "a" carries a mark
    const char *twice = "a.a.";
    EXPECT_EQ(mbstrrstr(twice, "a."), twice + 2);
    // The result is a character index: "a" with its mark counts as one, so "b" is number 1
    // although it is at byte 3.
    EXPECT_EQ(mbstrstrc(s, "b"), 1);
    EXPECT_EQ(mbstrchr(nullptr, 'a'), nullptr);
    EXPECT_EQ(mbstrstr(nullptr, "a"), nullptr);
    EXPECT_EQ(mbstrstrc(s, nullptr), -1);
    EXPECT_EQ(mbstrcspn(nullptr, "a"), 0u);
}

TEST(MbTokens, SplitOnWholeCharacters) {
    InitMbutilExt(9);
    // In Big5 this reads as a pair, a backslash, another pair, two backslashes and "x". The
    // backslash bytes inside the pairs must not split, and neighbouring separators count as one.
    // The array is writable because splitting changes the text.
    char text[] = "\xB3\x5C\x5C\xA5\x5C\\\\x";
    std::vector<std::string> tokens;
    for (char *t = mbstrtok(text, "\\"); t; t = mbstrtok(nullptr, "\\")) tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"\xB3\x5C", "\xA5\x5C", "x"}));

    char again[] = ",a,,\xB3\x5C,";
    // The reentrant form keeps its position in the caller's variable, so it must be passed
    // unchanged to each following call.
    char *save = nullptr;
    tokens.clear();
    for (char *t = mbstrtok_r(again, ",", &save); t; t = mbstrtok_r(nullptr, ",", &save)) tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "\xB3\x5C"}));

    char fields[] = "a,,\xB3\x5C,";
    // Here the function advances the caller's pointer and keeps empty fields, so two commas in a
    // row give an empty token and the final comma gives one more at the end.
    char *p = fields;
    tokens.clear();
    while (char *t = mbstrtoken(&p, ",")) tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "", "\xB3\x5C", ""}));
    EXPECT_EQ(mbstrtoken(nullptr, ","), nullptr);
    EXPECT_EQ(mbstrtok_r(again, nullptr, &save), nullptr);
}

// ---------------------------------------------------------------------------
// Case

TEST(MbCase, Utf8MatchesPythonWithoutGrowing) {
    InitMbutilExt(65);
    std::vector<std::string> answers = python({"case upper", "case lower"});
    for (int k = 0; k < 2; ++k) {
        std::istringstream in(answers[static_cast<size_t>(k)]);
        // Each answer holds two hex fields: the source text and the result expected for it.
        std::string src, dst;
        in >> src >> dst;
        std::string text = unhex(src), expect = unhex(dst);
        ASSERT_GT(text.size(), 10000u);
        // Conversion happens in the same buffer, so the expected text must not be longer than the
        // source.
        ASSERT_LE(expect.size(), text.size());
        std::string got = text;
        char *r = k == 0 ? mbstrtoupper(got.data()) : mbstrtolower(got.data());
        EXPECT_EQ(r, got.data());
        // Shorter mappings move the terminator forward but leave the string object's size as it
        // was, so the unused tail has to be cut before comparing.
        got.resize(std::strlen(got.c_str()));
        if (got != expect) {
            std::vector<std::string> a = code_points(got), b = code_points(expect), c = code_points(text);
            // Reports the first differing code point with its source, as printing both texts would
            // be unreadable. The bound is the shortest of the three lists, so a lost or added code
            // point cannot cause a read past an end.
            for (size_t i = 0; i < std::min({a.size(), b.size(), c.size()}); ++i)
                if (a[i] != b[i]) {
                    ADD_FAILURE() << (k ? "lower " : "upper ") << hexs(c[i]) << ": got " << hexs(a[i])
                                  << ", expected " << hexs(b[i]);
                    break;
                }
            ADD_FAILURE() << "length " << got.size() << " vs " << expect.size();
        }
    }
    // Mappings that would lengthen the text keep the character; shorter ones shrink it.
    char s[] = "\xC8\xBA\xE1\xBA\x9E" "A"; // U+023A (lower is 3 bytes), U+1E9E (lower is 2 bytes)
    // C8 BA stays because its lower case needs three bytes, E1 BA 9E becomes C3 9F, and the rest
    // moves down, so six bytes become five.
    mbstrtolower(s);
    EXPECT_EQ(std::string(s), "\xC8\xBA\xC3\x9F" "a");
    char first[] = "\xE1\xBA\x9E" "B";
    // The return value is the length after conversion, 2 and not 3, so adding it to the pointer
    // lands on the "B" that has moved down.
    EXPECT_EQ(mbtolower(first), 2);
    EXPECT_EQ(std::string(first), "\xC3\x9F" "B");
    char grow[] = "\xC9\x90x"; // U+0250, upper is U+2C6F (3 bytes)
    EXPECT_EQ(mbtoupper(grow), 2);
    EXPECT_EQ(std::string(grow), "\xC9\x90x");
    char overlong[] = "\xC0\x80" "a"; // measured by its lead byte, left alone
    EXPECT_EQ(mbtoupper(overlong), 2);
    EXPECT_EQ(std::string(overlong), "\xC0\x80" "a");
    char bad[] = "ab\xFF" "cd";
    mbstrtoupper(bad);
    // In UTF-8 the text ends at the invalid byte, and what followed it is lost. The EUC-JP row in
    // the next test stops converting at such a byte but keeps the remaining bytes.
    EXPECT_EQ(std::string(bad), "AB");
    EXPECT_EQ(mbtoupper(nullptr), 0);
    EXPECT_EQ(mbstrtoupper(nullptr), nullptr);
}

TEST(MbCase, MultibyteTrailBytesKeepTheirCase) {
    // Trail bytes such as 41, 61 and 63 have the values of ASCII letters. Changing their case
    // would turn them into other characters, so the pairs must come out as they went in.
    struct Row {
        int id;
        const char *in, *upper, *lower;
    } rows[] = {
        {5, "\x83\x41\x83\x61" "aB", "\x83\x41\x83\x61" "AB", "\x83\x41\x83\x61" "ab"},
        {11, "\x8C\x63" "c\x8C\x43", "\x8C\x63" "C\x8C\x43", "\x8C\x63" "c\x8C\x43"},
        {9, "\xA5\x5C" "a\xA4\x61", "\xA5\x5C" "A\xA4\x61", "\xA5\x5C" "a\xA4\x61"},
        {4, "a\xFF" "b", "A\xFF" "b", "a\xFF" "b"}, // stops at the invalid byte
    };
    for (const Row &r : rows) {
        InitMbutilExt(r.id);
        std::string u = r.in, l = r.in;
        mbstrtoupper(u.data());
        mbstrtolower(l.data());
        EXPECT_EQ(hexs(u), hexs(r.upper)) << r.id;
        EXPECT_EQ(hexs(l), hexs(r.lower)) << r.id;
    }
    InitMbutilExt(5);
    char c[] = "\x83\x61";
    EXPECT_EQ(mbtoupper(c), 2);
    EXPECT_EQ(hexs(c), "8361");
    char a[] = "q\x83";
    EXPECT_EQ(mbtoupper(a), 1);
    EXPECT_EQ(std::string(a), "Q\x83");
    // A lone lead byte still counts as one, so a loop stepping by the result keeps moving.
    EXPECT_EQ(mbtoupper(a + 1), 1); // invalid
}

TEST(MbCase, Comparisons) {
    InitMbutilExt(5);
    // Characters are compared by length first and by value second, so a one-byte character sorts
    // before any two-byte one.
    EXPECT_EQ(mbstricmp("\x83\x41" "abc", "\x83\x41" "ABC"), 0);
    EXPECT_NE(mbstricmp("\x83\x41", "\x83\x61"), 0); // distinct katakana, not a case pair
    EXPECT_EQ(mbstricmp("a", "\x83\x41"), -1);        // shorter character first
    EXPECT_EQ(mbstricmp("\x83\x41", "a"), 1);
    EXPECT_EQ(mbstricmp("ab", "abc"), -1);
    EXPECT_EQ(mbstrnicmp("abX", "ABy", 2), 0);
    // Only the first character counts here, so the differing "z" and "y" after it have no effect.
    EXPECT_EQ(mbcharcmp("\x83\x41z", "\x83\x41y", 8), 0);
    EXPECT_EQ(mbcharcmp("\x83\x41", "\x83\x42", 8), -1);
    EXPECT_EQ(mbcharcmp("a", "\x83\x41", 8), -1);
    // Null sorts before any text and equals another null.
    EXPECT_EQ(mbstricmp(nullptr, "a"), -1);
    EXPECT_EQ(mbstricmp(nullptr, nullptr), 0);

    InitMbutilExt(65);
    EXPECT_EQ(mbstricmp("\xC3\x84pfel", "\xC3\xA4PFEL"), 0);        // Äpfel
    EXPECT_EQ(ustrnicmp("\xC7\x85", "\xC7\x86", 100), 0);           // U+01C5 folds to U+01C6
    EXPECT_EQ(ustrnicmp("z", "\xC3\xA4", 100), -1);                 // one byte before two
    // The limit counts bytes: each sigma takes two, so the comparison ends before "x" and "y". If
    // it counted characters, they would be compared and the result would not be 0.
    EXPECT_EQ(ustrnicmp("\xCE\xA3x", "\xCF\x83y", 2), 0);            // Σ and σ, then cut
    EXPECT_EQ(ustrnicmp("ab", "abc", 100), -1);

    InitMbutilExt(0);
    EXPECT_EQ(mbstricmp("HeLLo", "hello"), 0);
    // Letters are folded before comparing. By raw bytes "a" (61) would sort after "B" (42).
    EXPECT_EQ(mbstricmp("a", "B"), -1);
}

TEST(MbCollation, UnicodeByTheCollator) {
    InitMbutilExt(65);
    // a < ä < b by collation; by bytes ä (C3 A4) would follow b.
    for (auto coll : {mbstrcoll, SingleThreadMbstrcoll}) {
        // Apart from the null case and equality, the tests check just the sign, because the size
        // of a collation result has no meaning.
        EXPECT_LT(coll("a", "\xC3\xA4"), 0);
        EXPECT_LT(coll("\xC3\xA4", "b"), 0);
        EXPECT_EQ(coll("abc", "abc"), 0);
        EXPECT_GT(coll("b", "a"), 0);
        EXPECT_EQ(coll(nullptr, "a"), -1);
    }
    InitMbutilExt(0);
    EXPECT_LT(mbstrcoll("a", "b"), 0);
}

// ---------------------------------------------------------------------------
// Character-counted editing and padding

TEST(MbEditing, SubstringsAndPadding) {
    InitMbutilExt(0);
    // Positions are zero-based character numbers and both ends are included, so 1 to 3 keeps three
    // characters. An end of -1 means up to the last character, a negative start leaves the text
    // whole, and a start past the end or after the end position empties it. The result is the
    // number of characters kept.
    struct Sub {
        const char *in;
        int from, to;
        const char *out;
        int kept;
    } subs[] = {
        {"abcdef", 1, 3, "bcd", 3}, {"abcdef", 0, -1, "abcdef", 6}, {"abcdef", 4, 10, "ef", 2},
        {"abcdef", 6, 8, "", 0},    {"abc", 5, 6, "", 0},           {"abcdef", -1, 2, "abcdef", 6},
        {"abcdef", 3, 1, "", 0},
    };
    for (const Sub &x : subs) {
        std::string s = x.in;
        EXPECT_EQ(mbsubstrc(s.data(), x.from, x.to), x.kept) << x.in << " " << x.from << " " << x.to;
        EXPECT_STREQ(s.c_str(), x.out);
    }
    char left[] = "abc";
    // A negative count is taken as 0, and a count beyond the length keeps the whole text and
    // returns its real length.
    EXPECT_EQ(mbleftc(left, -2), 0);
    EXPECT_STREQ(left, "");
    char right[] = "abc";
    EXPECT_EQ(mbrightc(right, 10), 3);
    EXPECT_STREQ(right, "abc");

    InitMbutilExt(65);
    std::string u = "日本語テキスト";
    EXPECT_EQ(mbsubstrc(u.data(), 2, 3), 2);
    EXPECT_STREQ(u.c_str(), "語テ");
    EXPECT_EQ(mbstrstrc("日本語", "語"), 2);

    // The number is the total width in characters, not the amount of padding. "x" padded to 6
    // needs five more, so the two-character pad is used twice and then cut after its first
    // character. A width no larger than the text, or an empty or null pad, gives a plain copy.
    struct Pad {
        bool left;
        const char *s;
        int n;
        const char *pad, *out;
    } pads[] = {
        {true, "x", 6, "日本", "日本日本日x"}, {false, "x", 6, "日本", "x日本日本日"},
        {true, "abc", 2, "-", "abc"},          {true, "abc", -1, "-", "abc"},
        {false, "ab", 5, "", "ab"},            {false, "ab", 5, nullptr, "ab"},
        {true, "", 3, "e\xCC\x81", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81"},
    };
    for (const Pad &p : pads) {
        char *out = nullptr;
        ASSERT_TRUE((p.left ? mblpadc : mbrpadc)(&out, p.s, p.n, p.pad)) << p.s;
        EXPECT_STREQ(out, p.out);
        // The result is allocated with malloc and belongs to the caller.
        std::free(out);
    }
    // Starting from a non-null value shows that a failed call resets the pointer, so a caller can
    // pass it to free either way.
    char *out = reinterpret_cast<char *>(1);
    EXPECT_FALSE(mblpadc(&out, nullptr, 3, "x"));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(mblpadc(nullptr, "a", 3, "x"));
}

TEST(MbEditing, Utf8CharactersIncludeTheirMarks) {
    InitMbutilExt(65);
    EXPECT_EQ(mblengthc("e\xCC\x81"), 1);
    EXPECT_EQ(mbbytesinchar("e\xCC\x81z"), 3);
    EXPECT_EQ(mblengthc(".\xCC\x81"), 2); // after punctuation a mark stands alone
    EXPECT_EQ(mblengthc("\xCC\x81\xCC\x81" "a"), 2); // leading marks count as one
    EXPECT_EQ(mbbytesinchar("\xFF"), 1);
    // The result may exceed the given size, which tells a cut character (3 for two bytes) from a
    // malformed one (-1).
    EXPECT_EQ(mb_mblen("\xE6\x97", 2), 3);          // cut: the lead byte's length
    EXPECT_EQ(mb_mblen("\xE6\x41\x41", 3), -1);
    // Two characters are "e" with its mark, three bytes, and "x", one byte, hence 4.
    EXPECT_EQ(UTF8Limit("e\xCC\x81xyz", 2), 4);
    EXPECT_EQ(UTF8Limit("abc", 0), 0);
    EXPECT_EQ(mbnextidx("e\xCC\x81z", 0), 3);
    EXPECT_EQ(mbnextidx("e\xCC\x81z", 3), 4);
    EXPECT_EQ(mbnextidx("e\xCC\x81z", 4), 0);
    EXPECT_EQ(mbnextchar("ab", -1), nullptr);
}

// ---------------------------------------------------------------------------
// Copies: limits and null arguments

TEST(MbCopy, LimitsAndNullArguments) {
    InitMbutilExt(5);
    char d[8];
    std::memset(d, 'x', sizeof d);
    // Size 0 leaves the buffer alone, and size 1 leaves room for just the terminator. The source
    // length is returned in both cases, and with a null destination too, so a caller can measure
    // first.
    EXPECT_EQ(mbstrlcpy(d, "abc", 0), 3u);
    EXPECT_EQ(d[0], 'x');
    EXPECT_EQ(mbstrlcpy(d, "abc", 1), 3u);
    EXPECT_EQ(d[0], '\0');
    EXPECT_EQ(mbstrlcpy(nullptr, "abc", 4), 3u);
    EXPECT_EQ(mbstrlcpy(d, nullptr, 4), 0u);
    // Shift_JIS: n inside a double-byte character copies one byte less.
    std::memset(d, 'x', sizeof d);
    mbstrncpy(d, "a\x93\xFA\x96\x7B", 4);
    // Four bytes hold "a" and one pair, while the second pair would end at 5. The fourth byte is
    // therefore zero and the fifth is still "x". The length is given explicitly because the
    // expected text contains a NUL.
    EXPECT_EQ(std::string(d, 5), std::string("a\x93\xFA\0x", 5));
    std::memset(d, 'x', sizeof d);
    // A count this large is refused before anything is written; otherwise the zero fill would run
    // far past the eight-byte buffer. mbstrncpy still returns the destination, while mbstrncpyi
    // returns 0.
    EXPECT_EQ(mbstrncpy(d, "abc", 2147483647u), d);
    EXPECT_EQ(d[0], 'x');
    EXPECT_EQ(mbstrncpy(nullptr, "abc", 2), nullptr);
    EXPECT_EQ(mbstrncpyi(d, "abc", 2147483647u), 0u);
    EXPECT_EQ(mbstrnlen(nullptr, 3), 0u);
    EXPECT_EQ(mbidx("abc", -1), 0);
}

// ---------------------------------------------------------------------------
// Validation

TEST(MbValidation, KindsAndIdentifiers) {
    int offset = -1;
    // Identifiers outside 0 to 65 are rejected; record functions fall back to 0.
    for (int bad : {-1, 66}) {
        offset = -1;
        // Validation reports a bad identifier as a failure at offset 0, while the length functions
        // treat the text as single-byte, so the pair A4 A4 measures 1.
        EXPECT_FALSE(mbvalidatestring("abc", &offset, bad)) << bad;
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(mbmaxcharlenExt(bad), 1);
        EXPECT_EQ(mblenExt("\xA4\xA4", 2, bad), 1);
        EXPECT_EQ(mbidxtype("\xA4\xA4", 1, bad), 1);
        EXPECT_EQ(mbbytesinchartype("\xA4\xA4", bad), 1);
    }
    EXPECT_TRUE(mbvalidatestring("\xFF\x80", &offset, 0)); // single-byte sets always
    EXPECT_FALSE(mbvalidatestring(nullptr, &offset, 65));
    // The offset pointer may be null when the caller wants the verdict alone.
    EXPECT_FALSE(mbvalidatestring("ab\xA4", nullptr, 9));

    // The offset of a valid row is a filler and is not compared. In the Shift_JIS rows of kind
    // 105, the trail byte 61 passes but a real "a" after the pair fails at offset 2, so the kinds
    // judge whole characters.
    struct Row {
        int id, kind;
        const char *s;
        bool ok;
        int offset;
    } rows[] = {
        {65, 104, "ab \tc", true, 0},        {65, 104, "ab\x01", false, 2},   {65, 104, "\xE2\x80\x8D", false, 0},
        {65, 104, "e\xCC\x81", true, 0},     {65, 105, "AB\xC3\x89", true, 0}, {65, 105, "Ab", false, 1},
        {65, 106, "a\xC3\x89", false, 1},    {65, 106, "ab\xFF", false, 2},   {65, 107, "ab", false, 0},
        {5, 104, "\x83\x41" "a\t", true, 0}, {5, 104, "a\x80", false, 1},     {5, 105, "\x83\x61" "A", true, 0},
        {5, 105, "\x83\x61" "a", false, 2},  {5, 106, "\x83\x41" "a", true, 0}, {0, 105, "ABc", false, 2},
    };
    for (const Row &r : rows) {
        // This function takes a kind where mbvalidatestring takes a code set, so the code set has
        // to come from the process setting.
        InitMbutilExt(r.id);
        offset = -1;
        EXPECT_EQ(mbvalidatestringtype(r.s, &offset, r.kind) != 0, r.ok) << r.id << " " << r.kind << " " << hexs(r.s);
        if (!r.ok) {
            EXPECT_EQ(offset, r.offset) << r.id << " " << r.kind << " " << hexs(r.s);
        }
    }
    EXPECT_FALSE(mbvalidatestringtype(nullptr, &offset, 104));
}

// ---------------------------------------------------------------------------
// Reading files

TEST(MbFiles, CutCharactersGoBackToTheFile) {
    // In the first row a read of 5 bytes ends on 8C, the first half of a pair. That byte goes back
    // to the file, the call returns 4, and the next read starts at 8C and gets the whole
    // character.
    struct Row {
        int id;
        std::string content;
        size_t n;
        std::vector<std::string> reads; // successive reads of n bytes
    } rows[] = {
        {5, "\x93\xFA\x96\x7B\x8C\xEA", 5, {"\x93\xFA\x96\x7B", "\x8C\xEA"}},
        {65, "a\xC3\xA9\xE6\x97\xA5", 4, {"a\xC3\xA9", "\xE6\x97\xA5"}},
        {4, "ab\x80\xA4\xA2", 4, {"ab?", "\xA4\xA2"}},         // invalid byte replaced
        {4, "\xA4\xA2\xA4", 3, {"\xA4\xA2", "\xA4"}},          // a short last read is kept as it is
        {0, "\x93\xFA\x96", 2, {"\x93\xFA", "\x96"}},          // single-byte: plain reads
    };
    for (const Row &r : rows) {
        FILE *f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(r.content.data(), 1, r.content.size(), f);
        std::rewind(f);
        for (const std::string &expect : r.reads) {
            // One byte more than the read size is needed for the terminator. The filler makes a
            // missing one visible when the buffer is read as a string.
            std::vector<char> buf(r.n + 1, 'x');
            size_t got = mbfreadstringtype(buf.data(), r.n, f, r.id);
            EXPECT_EQ(got, expect.size()) << r.id;
            EXPECT_EQ(std::string(buf.data()), expect) << r.id;
        }
        std::vector<char> buf(r.n + 1);
        // After the listed reads the file must be used up, which shows that bytes put back were
        // delivered once and not again.
        EXPECT_EQ(mbfreadstringtype(buf.data(), r.n, f, r.id), 0u);
        std::fclose(f);
    }
    InitMbutilExt(65);
    FILE *f = std::tmpfile();
    std::fputs("\xE6\x97\xA5", f);
    std::rewind(f);
    char buf[3];
    // The limit is smaller than the three-byte character. Putting both bytes back would return 0,
    // which looks like the end of the file, and the caller could never get past this character.
    EXPECT_EQ(mbfreadstring(buf, 2, f), 2u); // nothing else to keep: the cut character stays
    std::fclose(f);
    EXPECT_EQ(mbfreadstring(nullptr, 2, nullptr), 0u);
}

} // namespace
