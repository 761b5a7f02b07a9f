// Mail encodings against Python's email.header and quopri (and iconv for
// the charset labels Python lacks).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "oracle.h"
#include "text_oracle.h"
#include "tq/mail.h"

namespace {

std::vector<std::string> oracle(const std::string &requests) {
    std::istringstream out(run_program({TQ_PYTHON, TQ_SOURCE_DIR "/tests/oracle/mail_oracle.py"}, requests));
    std::vector<std::string> lines;
    for (std::string l; std::getline(out, l);) lines.push_back(l);
    return lines;
}

// Hex of bytes, "-" for none (the oracle reads words).
std::string hex_or_dash(const std::string &s) { return s.empty() ? "-" : hexs(s); }

std::string subject_for_mail(const std::string &subject, int mail, int from) {
    std::vector<char> out(TQ_MAIL_SUBJECT_SIZE(subject.size()), '\x7f');
    EXPECT_EQ(convertSubjectForMail(out.data(), subject.c_str(), mail, from), out.data());
    std::string s(out.data());
    EXPECT_LT(s.size(), out.size());
    return s;
}

struct SubjectCase {
    const char *utf8;    // the subject
    const char *iconvFrom; // its code set for iconv
    int from;
    int mail;
    bool nfkc;           // half-width kana become full-width in JIS
};

const SubjectCase kSubjects[] = {
    {"file_name", "UTF-8", 65, 65, false},
    {"Why?=", "UTF-8", 65, 65, false},
    {"Why?= file_name", "ISO-8859-1", 0, 0, false},
    {"Grüße aus Köln, café_au_lait? = ja", "ISO-8859-1", 0, 0, false},
    {"Příliš žluťoučký kůň úpěl ďábelské ódy", "UTF-8", 65, 14, false},
    {"Příliš žluťoučký kůň úpěl ďábelské ódy", "CP1250", 23, 23, false},
    {"Привет, мир! Проверка темы письма", "UTF-8", 65, 24, false},
    {"Ελληνικά γράμματα στο θέμα", "UTF-8", 65, 25, false},
    {"日本語の件名と English words と絵文字なし、長い長い長い件名です", "UTF-8", 65, 65, false},
    {"ｶﾀｶﾅﾃｽﾄ ﾊﾝｶｸ ｶﾅ ｶﾞｷﾞｸﾞ", "SHIFT_JIS", 5, 3, true},
    {"ｱaｲbｳcｴdｵeｶfｷgｸhｹiｺjｻkｼlｽmｾnｿo", "SHIFT_JIS", 5, 3, true},
    {"会議のお知らせ：来週月曜日の定例会議について（重要）", "SHIFT_JIS", 5, 3, false},
    {"Re: 会議のお知らせ", "EUC-JP", 4, 3, false},
    {"RE:会議", "UTF-8", 65, 3, false},
    {"A plain ASCII subject for Japanese mail that runs past the line length", "SHIFT_JIS", 5, 3, false},
    {"😀🎉🚀 emoji 😀🎉🚀😀🎉🚀😀🎉🚀😀🎉🚀😀🎉🚀", "UTF-8", 65, 65, false},
    {"", "UTF-8", 65, 65, false},
};

TEST(MailSubject, DecodesBackThroughPythonEmail) {
    std::string req;
    std::vector<std::string> headers;
    for (const SubjectCase &c : kSubjects) {
        std::string src = iconv_or_fail(c.iconvFrom, "UTF-8", c.utf8);
        std::string h = subject_for_mail(src, c.mail, c.from);
        headers.push_back(h);
        // Words of at most 71 characters.
        size_t from = 0;
        while (from <= h.size()) {
            size_t end = h.find("\n \t", from);
            std::string word = h.substr(from, end == std::string::npos ? std::string::npos : end - from);
            if (word.rfind("=?", 0) == 0) {
                EXPECT_LE(word.size(), 71u) << word;
            }
            if (end == std::string::npos) break;
            from = end + 3;
        }
        req += "header " + hex_or_dash(h) + " " + hex_or_dash(c.utf8) + (c.nfkc ? " nfkc" : "") + "\n";
    }
    auto answers = oracle(req);
    ASSERT_EQ(answers.size(), std::size(kSubjects));
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], "ok") << kSubjects[i].utf8 << "\n" << headers[i];
}

TEST(MailSubject, ShapeOfTheWords) {
    // Q words encode "_" and "?" and never hold a soft break.
    std::string h = subject_for_mail("Why?=_x", 65, 65);
    EXPECT_EQ(h, "=?UTF-8?Q?Why=3F=3D=5Fx?=");
    // A JIS subject without ESC is copied as it is.
    EXPECT_EQ(subject_for_mail("plain", 3, 5), "plain");
    // The plain part ends at the blank before the first Japanese word.
    std::string sjis = iconv_or_fail("SHIFT_JIS", "UTF-8", "Re: 会議");
    h = subject_for_mail(sjis, 3, 5);
    EXPECT_EQ(h.rfind("Re: =?iso-2022-jp?B?", 0), 0u) << h;
    EXPECT_EQ(h.find("=\r\n"), std::string::npos);
    char out[8];
    EXPECT_EQ(convertSubjectForMail(out, nullptr, 65, 65), out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(convertSubjectForMail(nullptr, "x", 65, 65), nullptr);
}

TEST(MailSubject, Base64WordsOfJisText) {
    // ESC $ B, 40 kanji, ESC ( J: cut into words that each end in ASCII.
    std::string jis = "Subject \x1b$B";
    for (int i = 0; i < 40; ++i) jis += "F|";
    jis += "\x1b(J tail";
    std::vector<char> out(TQ_MAIL_SUBJECT_SIZE(jis.size()));
    char *end = convertSubjectToBase64(out.data(), jis.c_str(), "iso-2022-jp");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, '\0');
    std::string h(out.data());
    EXPECT_EQ(static_cast<size_t>(end - out.data()), h.size());
    EXPECT_EQ(h.rfind("Subject =?iso-2022-jp?B?GyRC", 0), 0u) << h;
    std::string want = "Subject ";
    for (int i = 0; i < 40; ++i) want += "日";
    want += " tail";
    auto answers = oracle("header " + hexs(h) + " " + hexs(want) + "\n");
    EXPECT_EQ(answers.at(0), "ok") << h;
    EXPECT_EQ(convertSubjectToBase64(out.data(), "no escape", "iso-2022-jp") - out.data(), 9);
    EXPECT_STREQ(out.data(), "no escape");
}

TEST(QuotedPrintable, EncodingReadsBackWithQuopri) {
    std::vector<std::string> texts = {
        "plain", "a=b", "Why?=", "tab\there", std::string(200, 'x'), "\xc3\xa9t\xc3\xa9 \xe2\x82\xac",
        "line one\r\nline two", std::string("\x01\x7f\x80\xff", 4), "_under_score_",
    };
    std::string req;
    std::vector<std::string> encoded;
    for (auto &t : texts) {
        std::vector<char> out(TQ_MAIL_QP_SIZE(t.size()), '\x7f');
        ASSERT_EQ(convertToQuotedPrintable(out.data(), t.c_str()), out.data());
        std::string e(out.data());
        EXPECT_LT(e.size(), out.size());
        for (unsigned char c : e) EXPECT_TRUE(c >= 33 && c <= 126 ? c != '?' && c != '_' : c == '\r' || c == '\n');
        // Soft breaks come as "=\r\n" after 50 or more characters.
        size_t from = 0, at;
        while ((at = e.find('\n', from)) != std::string::npos) {
            EXPECT_GE(at, 2u);
            EXPECT_EQ(e.substr(at - 2, 3), "=\r\n");
            EXPECT_GE(at - 2 - from, 50u);
            EXPECT_LE(at - 2 - from, 52u);
            from = at + 1;
        }
        encoded.push_back(e);
        req += "qpdecode " + hexs(e) + "\n";
    }
    auto answers = oracle(req);
    ASSERT_EQ(answers.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(unhex(answers[i]), texts[i]) << encoded[i];
}

TEST(QuotedPrintable, DecodingLines) {
    struct {
        const char *line, *want;
    } cases[] = {
        {"caf=C3=A9", "caf\xc3\xa9"},
        {"caf=c3=a9 lower", "caf\xc3\xa9 lower"},
        {"soft break=", "soft break"},
        {"soft break=\r\n", "soft break"},
        {"ends at CR\rmore", "ends at CR"},
        {"=4 not hex =G1", "=4 not hex =G1"},
        {"tab\tkept", "tab\tkept"},
        {"ctl\x01\x7f dropped", "ctl dropped"},
        {"=3D=3F=5F", "=?_"},
        {"=00zero", ""},
        {"", ""},
    };
    for (auto &c : cases) {
        char out[64];
        ASSERT_EQ(convertFromQuotedPrintable(out, c.line), out);
        EXPECT_STREQ(out, c.want) << c.line;
    }
    // Lines of Python's quopri output decode to its input.
    std::string text = "Zum Gr\xfc\xdf" "en: " + std::string(120, '=') + " \xe4\xf6\xfc end";
    std::string py = run_program({TQ_PYTHON, "-c",
                                  "import quopri,sys; sys.stdout.buffer.write(quopri.encodestring(bytes.fromhex(sys.stdin.read())))"},
                                 hexs(text));
    std::string joined;
    std::istringstream lines(py);
    for (std::string l; std::getline(lines, l);) {
        char out[256];
        convertFromQuotedPrintable(out, l.c_str());
        joined += out;
    }
    EXPECT_EQ(joined, text);
}

FILE *memory_file(const std::string &content) {
    FILE *f = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), f);
    std::rewind(f);
    return f;
}

TEST(MailLines, QuotedPrintableLinesAreJoinedAndConverted) {
    // Latin-2 text made quoted-printable by Python, read as UTF-8.
    std::string utf8 = "P\xc5\x99\xc3\xadli\xc5\xa1 \xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88 ";
    std::string line1 = utf8 + utf8 + utf8 + utf8;
    std::string latin2 = iconv_or_fail("ISO-8859-2", "UTF-8", line1 + "\n" + "second line\n");
    std::string qp = run_program({TQ_PYTHON, "-c",
                                  "import quopri,sys; sys.stdout.buffer.write(quopri.encodestring(bytes.fromhex(sys.stdin.read())))"},
                                 hexs(latin2));
    ASSERT_NE(qp.find("=\n"), std::string::npos) << "the fixture needs a soft break";
    FILE *f = memory_file(qp);
    char buf[512];
    ASSERT_EQ(getLine(buf, sizeof buf, f, 14, TQ_MAIL_TRANSFER_QUOTED_PRINTABLE, 65), buf);
    EXPECT_EQ(std::string(buf), line1 + "\n");
    ASSERT_EQ(getLine(buf, sizeof buf, f, 14, TQ_MAIL_TRANSFER_QUOTED_PRINTABLE, 65), buf);
    EXPECT_STREQ(buf, "second line\n");
    EXPECT_EQ(getLine(buf, sizeof buf, f, 14, TQ_MAIL_TRANSFER_QUOTED_PRINTABLE, 65), nullptr);
    std::fclose(f);

    // A small buffer keeps whole UTF-8 characters only.
    f = memory_file("=C5=99=C5=99=C5=99=C5=99\n");
    char small[6];
    ASSERT_EQ(getLine(small, sizeof small, f, 65, TQ_MAIL_TRANSFER_QUOTED_PRINTABLE, 65), small);
    EXPECT_STREQ(small, "\xc5\x99\xc5\x99");
    std::fclose(f);
}

TEST(MailLines, OtherTransfersAdvance) {
    FILE *f = memory_file("QUJD\nREVG\n");
    char buf[32];
    ASSERT_EQ(getLine(buf, sizeof buf, f, 65, TQ_MAIL_TRANSFER_BASE64, 65), buf);
    EXPECT_STREQ(buf, "QUJD\n");
    ASSERT_EQ(getLine(buf, sizeof buf, f, 65, TQ_MAIL_TRANSFER_BASE64, 65), buf);
    EXPECT_STREQ(buf, "REVG\n");
    EXPECT_EQ(getLine(buf, sizeof buf, f, 65, TQ_MAIL_TRANSFER_BASE64, 65), nullptr);
    std::fclose(f);

    std::string sjis = iconv_or_fail("SHIFT_JIS", "UTF-8", "会議です\n二行目\n");
    f = memory_file(sjis);
    ASSERT_EQ(getLine(buf, sizeof buf, f, 5, 0, 65), buf);
    EXPECT_STREQ(buf, "会議です\n");
    ASSERT_EQ(getLine(buf, sizeof buf, f, 5, 0, 65), buf);
    EXPECT_STREQ(buf, "二行目\n");
    EXPECT_EQ(getLine(buf, sizeof buf, f, 5, 0, 65), nullptr);
    EXPECT_EQ(getLine(buf, 1, f, 5, 0, 65), nullptr);
    EXPECT_EQ(getLine(nullptr, 8, f, 5, 0, 65), nullptr);
    std::fclose(f);
}

}  // namespace
