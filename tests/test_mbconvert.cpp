// The multibyte string and file functions that convert, checked against glibc iconv.
#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oracle.h"
#include "tq/codeset.h"
#include "text_oracle.h"
#include "tq/convert.h"

namespace {



std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test names the process code set it needs; files live in a fresh directory.
class MbConvert : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tq_mbconvert_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        for (const auto &p : made_) unlink(p.c_str());
        rmdir(dir_.c_str());
    }
    std::string path(const std::string &name) {
        made_.push_back(dir_ + "/" + name);
        return made_.back();
    }
    std::string dir_;
    std::vector<std::string> made_;
};

const char *const kText = "日本語のテキスト ｶﾀｶﾅ and ASCII\n";

TEST_F(MbConvert, FgetsConvertsIntoTheProcessCodeSet) {
    const std::string sjis = iconv_or_fail("SHIFT_JIS", "UTF-8", std::string(kText) + "二行目\n");
    const std::string file = path("lines.txt");
    write_file(file, sjis);

    InitMbutilExt(65);
    FILE *f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[256];
    EXPECT_EQ(mbfgets(buf, sizeof buf, f, 5), buf);
    EXPECT_STREQ(buf, kText);
    // A size that ends inside the converted text keeps whole characters: the
    // second line "二行目\n" is 7 bytes read and 10 converted; 6 bytes fit.
    char small[8];
    EXPECT_EQ(mbfgets(small, sizeof small, f, 5), small);
    EXPECT_STREQ(small, "二行");
    EXPECT_EQ(mbfgets(buf, sizeof buf, f, 5), nullptr);
    std::rewind(f);
    // id 0, or a single-byte process, reads the bytes as they are.
    EXPECT_EQ(mbfgets(buf, sizeof buf, f, 0), buf);
    EXPECT_EQ(hexs(buf), hexs(iconv_or_fail("SHIFT_JIS", "UTF-8", kText)));
    InitMbutilExt(24);
    std::rewind(f);
    EXPECT_EQ(mbfgets(buf, sizeof buf, f, 5), buf);
    EXPECT_EQ(hexs(buf), hexs(iconv_or_fail("SHIFT_JIS", "UTF-8", kText)));
    EXPECT_EQ(mbfgets(buf, 0, f, 5), nullptr);
    EXPECT_EQ(mbfgets(nullptr, 8, f, 5), nullptr);
    std::fclose(f);
    EXPECT_EQ(mbfgets(buf, sizeof buf, nullptr, 5), nullptr);
}

TEST_F(MbConvert, FputsConvertsFromTheProcessCodeSet) {
    InitMbutilExt(65);
    std::string longText;
    while (longText.size() < 3000) longText += kText; // past the local buffer
    for (const std::string &text : {std::string(kText), longText}) {
        const std::string file = path("out.txt");
        FILE *f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_GE(mbfputs(text.c_str(), f, 4), 0);
        std::fclose(f);
        EXPECT_EQ(read_file(file), iconv_or_fail("EUC-JP", "UTF-8", text));
    }
    EXPECT_EQ(mbfputs(nullptr, stdout, 4), -1);
    EXPECT_EQ(mbfputs("x", nullptr, 4), -1);
}

TEST_F(MbConvert, ConvertFileToNative) {
    // Pieces of 8192 bytes: vary the alignment so that double-byte
    // characters straddle the piece boundaries; a NUL byte travels too.
    InitMbutilExt(65);
    for (size_t lead = 0; lead < 2; ++lead) {
        std::string text(lead, 'a');
        while (text.size() < 30000) text += "漢字とｶﾅ,";
        text += std::string(1, '\0') + "終わり";
        const std::string sjis = iconv_or_fail("SHIFT_JIS", "UTF-8", text);
        const std::string src = path("src.txt"), dst = path("dst.txt");
        write_file(src, sjis);
        EXPECT_EQ(mbconvertfile2native_ex(src.c_str(), dst.c_str(), 5, 0), 1);
        EXPECT_EQ(read_file(dst), text) << lead;
        // Appending adds a second copy; replacing starts over.
        EXPECT_EQ(mbconvertfile2native_ex(src.c_str(), dst.c_str(), 5, 1), 1);
        EXPECT_EQ(read_file(dst), text + text);
        EXPECT_EQ(mbconvertfile2native_ex(src.c_str(), dst.c_str(), 5, 0), 1);
        EXPECT_EQ(read_file(dst), text);
    }
    // EUC-JP into a Shift_JIS process.
    InitMbutilExt(5);
    const std::string src = path("euc.txt"), dst = path("sjis.txt");
    write_file(src, iconv_or_fail("EUC-JP", "UTF-8", kText));
    EXPECT_EQ(mbconvertfile2native_ex(src.c_str(), dst.c_str(), 4, 0), 1);
    EXPECT_EQ(read_file(dst), iconv_or_fail("SHIFT_JIS", "UTF-8", kText));

    // A pair that cannot be converted opens nothing.
    const std::string none = path("none.txt");
    EXPECT_EQ(mbconvertfile2native_ex(src.c_str(), none.c_str(), 13, 0), 0);
    EXPECT_EQ(mbconvertfile2native_ex(src.c_str(), none.c_str(), 64, 0), 0);
    struct stat st;
    EXPECT_NE(stat(none.c_str(), &st), 0);
    // A missing source or an unwritable target fails.
    EXPECT_EQ(mbconvertfile2native_ex((dir_ + "/missing").c_str(), none.c_str(), 4, 0), 0);
    EXPECT_EQ(mbconvertfile2native_ex(src.c_str(), (dir_ + "/no/such/dir").c_str(), 4, 0), 0);
    EXPECT_EQ(mbconvertfile2native_ex(nullptr, none.c_str(), 4, 0), 0);
    EXPECT_EQ(mbconvertfile2native_ex(src.c_str(), nullptr, 4, 0), 0);
}

// Stateful sources keep their shift state across the 8192-byte pieces the
// file is read in: escape and shift sequences, and double-byte characters,
// are placed across the piece boundaries, and the file must convert as
// iconv converts the whole of it.
TEST_F(MbConvert, ConvertFileKeepsTheShiftStateAcrossPieces) {
    constexpr size_t kPiece = 8192;
    struct Case {
        const char *iconvName;
        int id;
        const char *sample; // UTF-8, converted by iconv into the source form
    };
    const Case cases[] = {
        {"ISO-2022-JP", 3, "日本語の文章を変換する"},
        {"ISO-2022-KR", 42, "한국어 문장을 변환합니다"},
        {"ISO-2022-CN", 41, "中文字符转换测试"},
    };
    struct Native {
        int id;
        const char *iconvName;
        bool jisOnly; // the library's own JIS converter is used
    };
    const Native natives[] = {{65, "UTF-8", false}, {4, "EUC-JP", true}, {5, "SHIFT_JIS", true}};
    for (const Native &native : natives) {
        InitMbutilExt(native.id);
        for (const Case &c : cases) {
            if (native.jisOnly && c.id != 3) continue;
            // A double-byte run begins one to eight bytes before the first
            // boundary (its escape or shift sequence straddles it for some
            // leads), and a long run crosses the second boundary at either
            // byte of a pair.
            for (size_t before = 1; before <= 8; ++before) {
                SCOPED_TRACE(std::string(c.iconvName) + " into " + native.iconvName + ", run opens " +
                             std::to_string(before) + " bytes before the boundary");
                const std::string head = iconv_or_fail(c.iconvName, "UTF-8", "x");
                // The single-byte part ends `before` bytes ahead of the
                // boundary, where the run's shift sequence begins.
                const size_t headLength = head.size() - 1; // header bytes ahead of the text, if any
                std::string text(kPiece - before - headLength, 'a');
                std::string run;
                while (run.size() < 2 * kPiece) run += c.sample;
                text += run + " tail\n";
                const std::string source = iconv_or_fail(c.iconvName, "UTF-8", text);
                ASSERT_GT(source.size(), 2 * kPiece);
                const std::string src = path("stateful.txt"), dst = path("native.txt");
                write_file(src, source);
                ASSERT_EQ(mbconvertfile2native_ex(src.c_str(), dst.c_str(), c.id, 0), 1);
                const std::string got = read_file(dst);
                const std::string want = iconv_or_fail(native.iconvName, c.iconvName, source);
                size_t at = 0;
                while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
                EXPECT_EQ(got.size(), want.size());
                EXPECT_EQ(at, want.size()) << "first difference at byte " << at;
            }
        }
    }
    InitMbutilExt(65);
}

TEST_F(MbConvert, NativeString) {
    InitMbutilExt(65);
    std::vector<char> out(3 * std::strlen(kText) + 1);
    EXPECT_EQ(mbconvertnativestring(out.data(), kText, 5), 1);
    EXPECT_EQ(hexs(out.data()), hexs(iconv_or_fail("SHIFT_JIS", "UTF-8", kText)));
    EXPECT_EQ(mbconvertnativestring(nullptr, kText, 5), 0);
    EXPECT_EQ(mbconvertnativestring(out.data(), nullptr, 5), 0);
}

TEST_F(MbConvert, Lengths) {
    const std::string utf8 = kText;
    const std::string sjis = iconv_or_fail("SHIFT_JIS", "UTF-8", utf8);
    const std::string euc = iconv_or_fail("EUC-JP", "UTF-8", utf8);
    ASSERT_LT(sjis.size(), euc.size()); // the half-width kana take two bytes in EUC-JP
    struct Case {
        int process, id;
        const std::string &text;
        int import, exportLen;
    } cases[] = {
        // Neither side UTF-8: the byte length, or the EUC-JP length in a
        // Shift_JIS process; export gives the byte length.
        {5, 4, sjis, int(euc.size()), int(sjis.size())},
        {5, 5, sjis, int(euc.size()), int(sjis.size())},
        {4, 5, euc, int(euc.size()), int(euc.size())},
        {0, 24, utf8, int(utf8.size()), int(utf8.size())},
        // UTF-8 process: converted into id, Shift_JIS measured as EUC-JP.
        {65, 5, utf8, int(euc.size()), int(euc.size())},
        {65, 4, utf8, int(euc.size()), int(euc.size())},
        {65, 65, utf8, int(utf8.size()), int(utf8.size())},
        // Into UTF-8 from another process code set.
        {5, 65, sjis, int(utf8.size()), int(utf8.size())},
        {4, 65, euc, int(utf8.size()), int(utf8.size())},
    };
    for (const Case &c : cases) {
        InitMbutilExt(c.process);
        EXPECT_EQ(mbImportStrLen(c.id, c.text.c_str()), c.import) << c.process << " " << c.id;
        EXPECT_EQ(mbExportStrLen(c.id, c.text.c_str()), c.exportLen) << c.process << " " << c.id;
        EXPECT_EQ(mbImportStrLen(c.id, nullptr), 0);
        EXPECT_EQ(mbExportStrLen(c.id, nullptr), 0);
    }
    InitMbutilExt(5);
    EXPECT_EQ(MaxStringLengthOnWinAndUnix(sjis.c_str()), int(euc.size()));
    EXPECT_EQ(MaxStringLengthOnWinAndUnix("\x93\xfa"), 2);
    InitMbutilExt(4);
    EXPECT_EQ(MaxStringLengthOnWinAndUnix(sjis.c_str()), int(sjis.size()));
    EXPECT_EQ(MaxStringLengthOnWinAndUnix(nullptr), 0);
}

TEST_F(MbConvert, AccumulateAscii) {
    auto sum = [](const std::string &s) {
        long v = 0;
        for (unsigned char c : s) v += c;
        return v;
    };
    const std::string sjis = iconv_or_fail("SHIFT_JIS", "UTF-8", kText);
    const std::string euc = iconv_or_fail("EUC-JP", "UTF-8", kText);
    InitMbutilExt(0);
    EXPECT_EQ(AccumulateAsciiForStr("abc\xe9"), 'a' + 'b' + 'c' + 0xE9);
    // A multibyte process sums the EUC-JP form of the text.
    InitMbutilExt(5);
    EXPECT_EQ(AccumulateAsciiForStr(sjis.c_str()), sum(euc));
    InitMbutilExt(65);
    EXPECT_EQ(AccumulateAsciiForStr(kText), sum(euc));
    EXPECT_EQ(AccumulateAsciiForStr(""), 0);
    EXPECT_EQ(AccumulateAsciiForStr(nullptr), 0);
}

} // namespace
