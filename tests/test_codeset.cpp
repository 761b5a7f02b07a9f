// Code-set names and identification, records, and the process code set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tq/codeset.h"

namespace {

// Checks the mapping of numeric code-set ids to and from names, locales, MIME charsets and code
// pages, then the code set installed for the whole process. InitMbutilExt changes that shared
// setting and nothing restores it, so a test that depends on it installs its own value first. The
// choice made from the environment can't be repeated in one process, so ChosenFromLocale generates
// locales, starts this binary again for each, and compares the line printed by
// CodeSetLocaleChild.Report. Here the buffer is filled with 'x' first, so an id without a name
// passes only if an empty string is really written.
std::string canonical(int id) {
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    mbGetCodeSetString(id, buf);
    return buf;
}

// Several names fit more than one rule, and the rows pin which one wins. "Shift_JIS" must give 5
// although it contains "JIS", which alone gives 3. "zh_TW.Big5" gives 9 from its encoding, while
// plain "zh_TW" gives 10 from the locale.
TEST(CodeSetNames, IdentifiesNamesInRuleOrder) {
    struct Row {
        const char *name;
        int id;
    } rows[] = {
        {"UTF-8", 65},          {"utf8", 65},           {"en_US.utf8", 65},     {"de_DE.UTF-8@euro", 65},
        {"x;UTF_8", 65},        {"UTF-16", 64},         {"utf_16le", 64},       {"ISO-8859-15", 0},
        {"ISO-8859-13", 0},     {"ISO-8859-10", 22},    {"8859_11", 31},        {"windows-1252", 0},
        {"Western", 0},         {"ISO-8859-1", 0},      {"EUC_H", 10},          {"euc_tw", 10},
        {"EUC-TW", 10},         {"EUC_C", 8},           {"EUC-CN", 8},          {"EUC-KR", 13},
        {"euc-k", 13},          {"EUC-JP", 4},          {"eucJP", 4},           {"Shift_JIS", 5},
        {"sjis", 5},            {"JIS", 3},     {"GB2312", 7},
        {"gbk", 7},             {"Big5", 9},            {"big5-hkscs", 9},      {"KSC_5601_87", 11},
        {"ksc_5601_92", 12},    {"windows-1250", 23},   {"cp1251", 24},         {"windows-1253", 25},
        {"windows-1258", 30},   {"windows-874", 40},    {"ISO-8859-2", 14},     {"iso8859_5", 17},
        {"ISO-8859-9", 21},     {"ja_JP", 4},           {"ko_KR", 13},          {"ru_RU", 17},
        {"zh_TW", 10},          {"zh_TW.Big5", 9},      {"zh_CN.GB2312", 7},    {"th_TH", 31},
        {"sv_SE", 1},           {"xx", -1},             {"", -1},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(mbCheckCodeSet(r.name), r.id) << r.name;
        // mbGetCodeSet folds the -1 for an unknown name into 0, so its callers can't tell an
        // unknown name from one that really means 0, such as "ISO-8859-1".
        EXPECT_EQ(mbGetCodeSet(r.name), r.id < 0 ? 0 : r.id) << r.name;
    }
    EXPECT_EQ(mbCheckCodeSet(nullptr), -1);
    EXPECT_EQ(mbGetCodeSet(nullptr), 0);
}

TEST(CodeSetNames, CanonicalNamesRoundTrip) {
    for (int id = 0; id < 66; ++id) {
        std::string name = canonical(id);
        // Ids such as 1 have no canonical name, so there is nothing to map back.
        if (name.empty()) continue;
        // 11 and 13 share the name "EUC-KR", which names 13.
        EXPECT_EQ(mbGetCodeSet(name.c_str()), id == 11 ? 13 : id) << name;
    }
    EXPECT_EQ(canonical(11), "EUC-KR");
    EXPECT_EQ(canonical(13), "EUC-KR");
    EXPECT_EQ(canonical(1), "");
    EXPECT_EQ(canonical(10), "EUC_H");
    // Ids just outside the range on both sides, 0 to 65, must give an empty name rather than read
    // past the table.
    for (int bad : {-1, 66, 70, -1000}) EXPECT_EQ(canonical(bad), "") << bad;
    mbGetCodeSetString(65, nullptr); // ignored
}

// An encoding in the locale outranks its country: "zh_CN.big5" gives 9 although the country alone
// suggests a different set. Case does not matter, as "PT_br" shows. These rules differ from the
// name rules above: "zh.GBK" is 8 here, while the bare name "gbk" is 7 there.
TEST(CodeSetNames, LocaleRules) {
    struct Row {
        const char *locale;
        int id;
    } rows[] = {
        {"de_DE", 1},  {"PT_br", 1},  {"cs_CZ", 14}, {"cz", 14},         {"sq_AL", 14},    {"bg_BG", 17},
        {"ar_EG", 18}, {"el_GR", 19}, {"iw_IL", 20}, {"tr_TR", 21},      {"th_TH", 31},    {"lv_LV", 16},
        {"ja_JP", 4},  {"ko_KR", 13}, {"zh_CN.big5", 9}, {"zh_TW.Big5", 9}, {"zh_CN.GB2312", 7},
        {"zh_TW", 10}, {"zh.GBK", 8}, {"zh_SG", 7},  {"uk_UA", -1},      {"C", -1},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(checkCodeSetFromLangInfo(r.locale), r.id) << r.locale;
        EXPECT_EQ(codeSetFromLangInfo(r.locale), r.id < 0 ? 0 : r.id) << r.locale;
    }
    EXPECT_EQ(checkCodeSetFromLangInfo(nullptr), -1);
    EXPECT_EQ(isUTF8("C.UTF-8"), 1);
    EXPECT_EQ(isUTF8("en_US.ISO-8859-1"), 0);
    EXPECT_EQ(isUTF8(nullptr), 0);
}

TEST(CodeSetNames, MimeAndCodePages) {
    struct Row {
        const char *charset;
        int id;
    } mime[] = {
        {"us-ascii", 0}, {"ISO-2022-JP", 3}, {"iso-2022-cn-ext", 7}, {"iso-2022-cn-bg5", 9}, {"iso-2022-kr", 12},
        {"cp-1251", 24}, {"CP-1256", 28},    {"cp-874", 40},         {"iso-8859-10", 22},    {"iso-8859-11", 31},
        {"utf-8", 65},   {"iso-8859-1", 0},  {"koi8-r", 0},          {"", 0},
    };
    // Unrecognised charsets such as "koi8-r" and the empty string give 0, the same answer as
    // "us-ascii", so 0 does not show that a charset was recognised.
    for (const Row &r : mime) EXPECT_EQ(mbGetMIMECodeSet(r.charset), r.id) << r.charset;
    EXPECT_EQ(mbGetMIMECodeSet(nullptr), 0);

    struct Out {
        int id;
        const char *charset;
    } out[] = {
        {3, "iso-2022-jp"}, {7, "iso-2022-cn"}, {9, "iso-2022-cn"}, {12, "iso-2022-kr"}, {14, "iso-8859-2"},
        {22, "iso-8859-10"}, {23, "cp-1250"},   {30, "cp-1258"},    {31, "iso-8859-11"}, {40, "cp-874"},
        {65, "UTF-8"},       {4, "iso-8859-1"}, {-1, "iso-8859-1"}, {66, "iso-8859-1"},
    };
    // The outgoing mapping is no inverse of the incoming one. Ids 7 and 9 share "iso-2022-cn", and
    // an id without a charset here, such as 4, falls back to "iso-8859-1", as do ids out of range.
    for (const Out &o : out) EXPECT_STREQ(mbGetMIMECharset(o.id), o.charset) << o.id;
    EXPECT_STREQ(getTransferEncodingFromCodeSet(3), "7bit");
    EXPECT_STREQ(getTransferEncodingFromCodeSet(65), "8bit");

    // Code page 1252 maps to 0, and so do pages without a mapping, such as 1259 and 437.
    int pages[][2] = {{874, 40}, {932, 5}, {936, 7}, {949, 11}, {950, 9}, {1250, 23}, {1251, 24},
                      {1252, 0}, {1253, 25}, {1258, 30}, {1259, 0}, {437, 0}};
    for (auto &p : pages) EXPECT_EQ(codeSetFromCodePage(p[0]), p[1]) << p[0];
}

TEST(CodeSetNames, CharsetAndWindowsNames) {
    struct Row {
        int id;
        const char *charset;
    } rows[] = {{11, "euc-kr"}, {13, "euc-kr"}, {0, "windows-1252"}, {1, "iso-8859-1"}, {2, "iso-8859-15"},
                {4, "euc-jp"},  {41, "iso-2022-cn"}, {64, "utf-16"}, {6, ""}, {66, ""}, {-1, ""}};
    for (const Row &r : rows) {
        // The old content makes a skipped write visible: for ids without a charset, such as 6, 66
        // and -1, the buffer must end up empty and not still read "junk".
        char buf[32] = "junk";
        SetCharset(buf, r.id);
        EXPECT_STREQ(buf, r.charset) << r.id;
    }

    struct Map {
        const char *in, *out;
    } maps[] = {{"iso-8859-1", "windows-1252"}, {"ISO-8859-15", "windows-1252"}, {"iso-8859-2", "windows-1250"},
                {"iso-8859-4", "windows-1257"}, {"iso-8859-5", "windows-1251"},  {"iso-8859-9", "windows-1254"},
                {"iso-8859-11", "windows-874"}, {"iso-8859-3", "iso-8859-3"},    {"x-8859", "x-8859"}};
    for (const Map &m : maps) {
        char buf[32];
        // The name is rewritten in place and may grow, as "iso-8859-1" goes from 10 characters to
        // the 12 of "windows-1252". The buffer therefore needs more room than the input takes.
        std::strcpy(buf, m.in);
        // The buffer itself comes back even when the name is left as it was, as for "iso-8859-3"
        // and "x-8859". Null is the answer for "utf-8" below, so it does not simply mean that
        // nothing changed.
        ASSERT_EQ(MapToWindowsCharsetName(buf), buf) << m.in;
        EXPECT_STREQ(buf, m.out) << m.in;
    }
    char utf8[] = "utf-8";
    EXPECT_EQ(MapToWindowsCharsetName(utf8), nullptr);
    EXPECT_EQ(MapToWindowsCharsetName(nullptr), nullptr);
}

TEST(CodeSetNames, RederivedAndCorrectedLocales) {
    struct Row {
        const char *locale, *name;
    } rows[] = {{"de_DE.UTF-8", "UTF-8"}, {"pl_PL", "8859_2"},   {"el_GR", "8859_7"},       {"UTF-8", "UTF8"},
                {"ja_JP", "EUC"},         {"ko_KR", "EUC_K"},    {"lt_LT", "8859_4"},       {"sr_RS", "8859_5"},
                {"ar_SA", "8859_6"},      {"he_IL", "8859_8"},   {"th_TH", "8859_11"},      {"tr_TR", "8859_9"},
                {"zh_CH.big5", "BIG5"},   {"zh_TW.Big5", "BIG5"}, {"zh_CN.GB2312", "GB2312"}, {"zh_TW", "EUC_H"},
                {"zh.GBK", "EUC_C"},      {"zh_SG", "GB2312"},   {"en_US", "WESTERN"}};
    // The result is a code-set name and not always the canonical one: a locale ending in ".UTF-8"
    // gives "UTF-8", but the bare word gives "UTF8". A locale that no other rule claims, such as
    // "en_US", ends as "WESTERN".
    for (const Row &r : rows) {
        char buf[16];
        RederiveCodeSetName(r.locale, buf);
        EXPECT_STREQ(buf, r.name) << r.locale;
    }

    struct Corrected {
        // The id passed to InitMbutilExt before the conversion; what gets installed may be its
        // Windows equivalent.
        int process;
        const char *in, *out;
    } cases[] = {
        {14, "pl_PL", "pl_PL.cp1250"},                       // installed as 23
        {17, "ru_RU@x", "ru_RU.cp1251@x"},                   // installed as 24
        {0, "de_DE@euro", "de_DE.cp1252@euro"},
        {0, "de_DE.ISO8859-15@euro", "de_DE.cp1252@euro"},
        {0, "lt_LT.ISO-8859-13", "lt_LT.cp1257"},
        {0, "cs_CZ.ISO8859-2", "cs_CZ.cp1250"},
        {0, "th_TH.ISO8859-11", "th_TH.cp874"},
        {0, "en_US.ISO_8859_1", "en_US.cp1252"},
        {0, "de_DE.UTF-8", "de_DE.UTF-8"},
        {0, "de_DE.ISO8859-3", "de_DE.ISO8859-3"},
        {65, "zh_TW", "zh_TW.big5"},
        {65, "zh_CN", "zh_CN.gb2312"},
        {65, "ja_JP", "ja_JP"},
    };
    // An encoding in the locale is replaced by its Windows code page and the modifier after '@' is
    // kept: "de_DE.ISO8859-15@euro" becomes "de_DE.cp1252@euro". Without an encoding, the
    // installed set supplies one, so "pl_PL" gains ".cp1250" from 23. Encodings without an
    // equivalent, such as ISO8859-3, stay untouched.
    for (const Corrected &c : cases) {
        InitMbutilExt(c.process);
        char buf[64];
        mbGetCorrectedLocaleForUnix(c.in, buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    // With 65 installed the locale's own set is ignored and the answer is "UTF-8". With 4
    // installed, the same "pl_PL" is judged by its name and gives "8859_2".
    InitMbutilExt(65);
    char buf[16];
    SetCodePage("pl_PL", buf);
    EXPECT_STREQ(buf, "UTF-8");
    InitMbutilExt(4);
    SetCodePage("pl_PL", buf);
    EXPECT_STREQ(buf, "8859_2");
}

TEST(CodeSetPairs, MailDataLanguageAndGrowth) {
    // Mail turns some sets into a related one, for example 4 into 3 and the Windows set 23 into
    // 14, but 25 stays as it is. Ids 32 and 64 give 0, as do ids out of range.
    int mail[][2] = {{3, 3}, {4, 3}, {6, 3}, {23, 14}, {24, 17}, {7, 7}, {22, 22}, {25, 25}, {31, 31},
                     {40, 40}, {65, 65}, {0, 0}, {32, 0}, {64, 0}, {-1, 0}, {66, 0}};
    for (auto &m : mail) EXPECT_EQ(mbGetCodeSetForMail(m[0]), m[1]) << m[0];

    // Each row holds the two arguments and the result. The second set is taken when both serve the
    // same language, so 4 with 5 gives 5; otherwise the first is kept, so 4 with 9 gives 4. An
    // invalid first id comes back unchanged.
    int data[][3] = {{0, 5, 0}, {4, 5, 5}, {5, 4, 4}, {7, 10, 10}, {8, 9, 9}, {11, 13, 13}, {12, 11, 11},
                     {17, 24, 24}, {4, 9, 4}, {65, 4, 65}, {-1, 4, -1}};
    for (auto &d : data) EXPECT_EQ(mbGetCodeSetForData(d[0], d[1]), d[2]) << d[0] << "," << d[1];

    EXPECT_TRUE(sameLanguage(4, 5));
    EXPECT_TRUE(sameLanguage(17, 24));
    EXPECT_TRUE(sameLanguage(65, 64));
    EXPECT_FALSE(sameLanguage(4, 9));
    EXPECT_FALSE(sameLanguage(0, 0)); // no flags to share
    // Equal ids are no shortcut: an id out of range does not match even itself.
    EXPECT_FALSE(sameLanguage(-1, -1));
    EXPECT_FALSE(sameLanguage(66, 66));

    EXPECT_TRUE(IsConversionSupport(4, 65));
    EXPECT_TRUE(IsConversionSupport(0, 65));
    EXPECT_TRUE(IsConversionSupport(9, 10));
    // Both sets can be converted to 65, yet that does not make a direct conversion between them
    // supported.
    EXPECT_FALSE(IsConversionSupport(4, 9));
    EXPECT_FALSE(IsConversionSupport(64, 65));
    EXPECT_FALSE(IsConversionSupport(-1, 65));
    EXPECT_FALSE(IsConversionSupport(65, 66));

    // This factor is separate from the longest character length tested below: id 12 has factor 1
    // but length 2, and id 65 has factor 4 but length 18. Ids out of range get 1, so a size
    // multiplied by the factor never becomes zero because of a bad id.
    int growth[][2] = {{5, 2}, {7, 2}, {13, 2}, {64, 2}, {4, 3}, {65, 4}, {0, 1}, {12, 1}, {-1, 1}, {66, 1}};
    for (auto &g : growth) EXPECT_EQ(mbGetCharLengthFactor(g[0]), g[1]) << g[0];
}

TEST(CodeSetRecords, LengthsAndLeadBytes) {
    // The range runs past both ends of the valid ids, where the length must be the default of 1.
    // Four valid ids report 0 instead, so a caller can't take the length to be positive.
    for (int id = -2; id <= 70; ++id) {
        int expect = 1;
        switch (id) {
        case 3: case 41: case 42: case 64: expect = 0; break;
        case 4: expect = 3; break;
        case 5: case 7: case 8: case 9: case 11: case 12: case 13: expect = 2; break;
        case 10: expect = 4; break;
        case 65: expect = 18; break;
        }
        EXPECT_EQ(mbmaxcharlenExt(id), expect) << id;
    }
    struct Lead {
        int id, byte;
        bool lead;
    } leads[] = {{9, 0xA4, true},  {9, 0x5C, false}, {9, 0x80, false}, {8, 0xB0, false}, {4, 0x8F, true},
                 {4, 0x8D, false}, {5, 0x81, true},  {5, 0xA1, false}, {5, 0xF0, false}, {12, 0xD8, true},
                 {12, 0xD4, false}, {11, 0x81, true}, {65, 0xC0, true}, {65, 0xF8, false}, {65, 0x80, false},
                 {0, 0xA4, false}, {-1, 0xA4, false}, {66, 0xA4, false}, {9, -92, true}, {9, 256, false}};
    // A byte may arrive as a negative char: -92 is 0xA4 in eight bits, since 256 - 92 = 164, and
    // counts as the same lead byte. The value 256 does not fit a byte and is refused rather than
    // cut to 0.
    for (const Lead &l : leads) EXPECT_EQ(isleadbyteExt(l.byte, l.id) != 0, l.lead) << l.id << " " << l.byte;
}

TEST(CodeSetProcess, InstallsWindowsEquivalents) {
    // ICU's default converter is set too where ICU lets it be set; Linux
    // builds of ICU keep UTF-8 whatever they are told.
    int rows[][2] = {{65, 65}, {17, 24}, {12, 11}, {14, 23}, {1, 0}, {4, 4}, {66, 4}, {-1, 4}, {70, 4}};
    for (auto &r : rows) {
        int before = mbGetLocaleCodeSet();
        // The return value is the set that was installed before, even when the request is refused.
        EXPECT_EQ(InitMbutilExt(r[0]), before) << r[0];
        EXPECT_EQ(mbGetLocaleCodeSet(), r[1]) << r[0];
        EXPECT_EQ(mbmaxcharlen(), mbmaxcharlenExt(r[1])) << r[0];
    }
    InitMbutilExt(5);
    EXPECT_TRUE(mbIsMultiByte());
    EXPECT_TRUE(mbIsJapanese());
    EXPECT_TRUE(mb_isleadbyte(0x81));
    // Under 5 the byte 0xA1 is a complete character, while 0x81 on the next line starts a two-byte
    // one and so can't be printed alone.
    EXPECT_TRUE(ismbcprint(0xA1));
    EXPECT_FALSE(ismbcprint(0x81));
    EXPECT_FALSE(ismbcprint(-1));
    EXPECT_EQ(mb_mblen("\x81\x40", 2), 2);
    EXPECT_EQ(mb_mblen("\x81", 1), 2); // a lead byte alone counts whole
    // The byte 0x20 can't follow a lead byte in this set, so the pair is invalid; with 0x40 above,
    // the same lead byte gives 2.
    EXPECT_EQ(mb_mblen("\x81\x20", 2), -1);
    EXPECT_EQ(mb_mblen("", 4), 0);
    EXPECT_EQ(mb_mblen("a", 0), 0);
    EXPECT_EQ(mb_mblen(nullptr, 4), 0);
    InitMbutilExt(0);
    EXPECT_FALSE(mbIsMultiByte());
    EXPECT_FALSE(mbIsJapanese());
    // InitMbutil runs once and does not replace a code set the host installed.
    EXPECT_EQ(InitMbutil(), 0);
    // The value is the 0 installed a few lines up, so these two checks depend on that call coming
    // last.
    EXPECT_EQ(mbGetLocaleCodeSet(), 0);
}

// ---------------------------------------------------------------------------
// The process code set chosen from the locale, in a fresh process each.

struct LocaleCase {
    const char *lang;     // LANG of the child
    const char *source;   // localedef input, null for a built-in locale
    const char *charmap;
    int before;           // mbGetLocaleCodeSet after setlocale, before initialising
    int native;           // the process code set
    // The set to use where UTF-8 is not wanted. It differs from native for UTF-8 locales, as with
    // 4 beside 65 for ja_JP.UTF-8, and where native is a Windows equivalent, as with 17 beside 24
    // for ru_RU.
    int nonUnicode;
    int language;
};

// The rows show the step from the locale's own set to the installed one: de_DE starts as 1 and is
// installed as 0, and zh_CN goes from 7 to 8. The target directory is named after lang, so two
// rows with the same lang would share one generated locale.
const LocaleCase kLocales[] = {
    {"ja_JP.EUC-JP", "ja_JP", "EUC-JP", 4, 4, 4, 15},
    {"ko_KR.EUC-KR", "ko_KR", "EUC-KR", 13, 13, 13, 16},
    {"zh_TW.EUC-TW", "zh_TW", "EUC-TW", 10, 10, 10, 14},
    // glibc's zh_TW and zh_HK are Big5 locales.
    {"zh_TW", "zh_TW", "BIG5", 9, 9, 9, 14},
    {"zh_HK", "zh_HK", "BIG5-HKSCS", 9, 9, 9, 14},
    {"zh_CN", "zh_CN", "GB2312", 7, 8, 7, 13},
    {"zh_CN.GB2312", "zh_CN", "GB2312", 7, 8, 7, 13},
    {"ru_RU", "ru_RU", "ISO-8859-5", 17, 24, 17, 0},
    {"pl_PL", "pl_PL", "ISO-8859-2", 14, 23, 14, 0},
    {"de_DE", "de_DE", "ISO-8859-1", 1, 0, 1, 2},
    {"fr_CH.ISO8859-1", "fr_CH", "ISO-8859-1", 1, 0, 1, 2},
    {"fr_FR", "fr_FR", "ISO-8859-1", 1, 0, 1, 6},
    {"ja_JP.UTF-8", "ja_JP", "UTF-8", 65, 65, 4, 15},
    {"zh_TW.UTF-8", "zh_TW", "UTF-8", 65, 65, 9, 14},
    {"C.UTF-8", nullptr, nullptr, 65, 65, 0, 0},
    {"C", nullptr, nullptr, 0, 0, 0, 0},
    {"xx_NOWHERE", nullptr, nullptr, 0, 0, 0, 0}, // setlocale fails: "C"
};

std::string locale_dir() { return std::string(TQ_BINARY_DIR) + "/tests/locales"; }

// Generates a locale under locale_dir(); false when localedef cannot.
bool make_locale(const LocaleCase &c) {
    std::string dir = locale_dir(), target = dir + "/" + c.lang;
    struct stat st{};
    // A locale left by an earlier run is reused, because generating one is slow.
    if (stat((target + "/LC_CTYPE").c_str(), &st) == 0) return true;
    mkdir((std::string(TQ_BINARY_DIR) + "/tests").c_str(), 0755);
    // mkdir creates one level at a time, hence the two calls. Their results are ignored because
    // the directories usually exist already; a real failure shows up when the finished file is
    // looked for.
    mkdir(dir.c_str(), 0755);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("localedef", "localedef", "-c", "-i", c.source, "-f", c.charmap, target.c_str(), (char *)nullptr);
        // Reached only when localedef can't be started. _exit keeps the forked copy from flushing
        // the parent's buffered output a second time or running its exit handlers.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit status is not used, because with -c localedef can write a usable locale and still
    // report warnings through its status. The file decides.
    return stat((target + "/LC_CTYPE").c_str(), &st) == 0;
}

// Runs this test binary's CodeSetLocaleChild.Report with LANG set; returns its RESULT line.
std::string run_child(const LocaleCase &c) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        // The environment is built from nothing because an inherited LC_ALL or LC_CTYPE would
        // override LANG and the child would report the wrong locale.
        std::vector<std::string> env = {"TQ_LOCALE_CHILD=1", std::string("LANG=") + c.lang};
        // Built-in locales are looked up without LOCPATH, which would send the search to the
        // generated directory.
        if (c.source) env.push_back("LOCPATH=" + locale_dir());
        for (const char *keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char *v = getenv(keep)) env.push_back(std::string(keep) + "=" + v);
        std::vector<char *> envp;
        // These pointers refer to the strings inside env, so env must not grow or change between
        // here and execve.
        for (auto &e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char exe[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=CodeSetLocaleChild.Report";
        char *argv[] = {exe, filter, nullptr};
        execve(exe, argv, envp.data());
        _exit(127);
    }
    // The parent's copy of the write end must be closed, or the read loop would never see the end
    // of the output.
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained; the other way round, a child with more output than
    // the pipe holds would block and both would wait forever.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.lang << ": child failed\n" << out;
    std::istringstream lines(out);
    // The child's output also contains the test framework's own lines, so the prefix picks out the
    // report. Dropping its 7 characters leaves just the numbers.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("RESULT ", 0) == 0) return line.substr(7);
    return {};
}

TEST(CodeSetLocaleChild, Report) {
    // The variable is set by run_child, so an ordinary run of the whole binary skips this test.
    if (!getenv("TQ_LOCALE_CHILD")) GTEST_SKIP() << "runs in a child process of CodeSetProcess.ChosenFromLocale";
    // If the locale can't be found, setlocale changes nothing and the process stays in "C", which
    // is what the xx_NOWHERE row expects.
    std::setlocale(LC_ALL, "");
    // This must be read before InitMbutil, which installs the process code set and so replaces the
    // answer derived from the locale.
    int before = mbGetLocaleCodeSet(); // not yet initialised: from the locale's name
    int previous = InitMbutil();
    int native = mbGetLocaleCodeSet();
    std::printf("RESULT %d %d %d %d %d\n", before, previous, native, mbGetNonUnicodeLocaleCodeSet(),
                mbGetLocaleLanguage());
    std::fflush(stdout);
}

TEST(CodeSetProcess, ChosenFromLocale) {
    int ran = 0;
    for (const LocaleCase &c : kLocales) {
        // The test of source comes first because built-in locales have none, and make_locale would
        // pass the null on to localedef.
        if (c.source && !make_locale(c)) {
            std::printf("skipping %s: localedef cannot make it here\n", c.lang);
            continue;
        }
        std::string got = run_child(c);
        char expect[128];
        // The fixed 0 is the previous set that InitMbutil returns in a fresh process. For ru_RU
        // the whole line is "17 0 24 17 0".
        std::snprintf(expect, sizeof expect, "%d 0 %d %d %d", c.before, c.native, c.nonUnicode, c.language);
        EXPECT_EQ(got, expect) << "LANG=" << c.lang;
        ++ran;
    }
    if (ran == 0) GTEST_SKIP() << "no locale could be made";
}

} // namespace
