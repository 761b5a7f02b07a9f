// Code-set records, names and identification, and the process code set.
#include "tq/codeset.h"

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include <unicode/ucnv.h>

#include "platform/codeset_internal.h"

namespace tq::cs {
namespace {

// ---------------------------------------------------------------------------
// Byte classes

struct ClassRange {
    // Both ends are inclusive.
    unsigned lo, hi;
    uint8_t value;
};

// The loop counter is wider than a byte on purpose: with hi at FF a byte counter would wrap to 0
// and never end.
constexpr std::array<uint8_t, 256> classes(std::initializer_list<ClassRange> ranges) {
    // Bytes that no range names stay 0, and where ranges overlap the later one wins.
    std::array<uint8_t, 256> t{};
    for (const ClassRange &r : ranges)
        for (unsigned b = r.lo; b <= r.hi; ++b) t[b] = r.value;
    return t;
}

constexpr auto kClassesDefault = classes({{0x00, 0x7F, 7}, {0x80, 0x9F, 5}, {0xA0, 0xFF, 7}});
constexpr auto kClassesSingle = classes({{0x00, 0x7F, 7}, {0x80, 0xFF, 5}});
constexpr auto kClassesUtf8 = classes({{0x00, 0x7F, 7}, {0x80, 0xBF, 0}, {0xC0, 0xF7, 8}, {0xF8, 0xFF, 0}});
// Here 40..7F and A1..DF are characters by themselves but also occur as second bytes, so they get
// 4 instead of 7. The ranges with 8 must match the lead bytes in kRuleSjis.
constexpr auto kClassesSjis = classes({{0x00, 0x3F, 7}, {0x40, 0x7F, 4}, {0x80, 0x80, 0}, {0x81, 0x9F, 8},
                                       {0xA0, 0xA0, 0}, {0xA1, 0xDF, 4}, {0xE0, 0xEF, 8}, {0xF0, 0xFF, 0}});
// 8E and 8F count with the lead bytes, because kRuleEucJp starts its shift forms with them.
constexpr auto kClassesEucJp = classes({{0x00, 0x7F, 7}, {0x80, 0x8D, 0}, {0x8E, 0x8F, 8}, {0x90, 0xA0, 0},
                                        {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}});
// GB2312 and EUC-KR: trail bytes are A1..FE only.
constexpr auto kClassesEucPair = classes({{0x00, 0x7F, 7}, {0x80, 0xA0, 0}, {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}});
constexpr auto kClassesEucCn = classes({{0x00, 0x7F, 7}, {0x80, 0xFF, 0}});
// Big5, EUC-TW and the KSC forms take trail bytes in the ASCII range: those
// bytes are characters by themselves but never safe for a plain byte search.
constexpr auto kClassesBig5 = classes({{0x00, 0x3F, 7}, {0x40, 0x7E, 4}, {0x7F, 0x7F, 7}, {0x80, 0xA0, 0},
                                       {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}});
constexpr auto kClassesEucTw = classes({{0x00, 0x3F, 7}, {0x40, 0x7E, 4}, {0x7F, 0x7F, 7}, {0x80, 0x8D, 0},
                                        {0x8E, 0x8E, 8}, {0x8F, 0xA0, 0}, {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}});
constexpr auto kClassesKsc87 = classes({{0x00, 0x40, 7}, {0x41, 0x5A, 4}, {0x5B, 0x60, 7}, {0x61, 0x7A, 4},
                                        {0x7B, 0x7F, 7}, {0x80, 0x80, 0}, {0x81, 0xFE, 8}, {0xFF, 0xFF, 0}});
constexpr auto kClassesKsc92 = classes({{0x00, 0x40, 7}, {0x41, 0x7E, 4}, {0x7F, 0x7F, 7}, {0x80, 0x83, 0},
                                        {0x84, 0xD3, 8}, {0xD4, 0xD7, 0}, {0xD8, 0xDE, 8}, {0xDF, 0xDF, 0},
                                        {0xE0, 0xF9, 8}, {0xFA, 0xFF, 0}});
constexpr std::array<uint8_t, 256> kClassesNone{};

// ---------------------------------------------------------------------------
// Character rules

constexpr ByteSet kAscii = bytes(0x00, 0x7F);
constexpr ByteSet kHigh = bytes(0xA1, 0xFE);

// Every byte is a whole character, so no other set is needed. The stateful sets and UTF-16 borrow
// this rule too.
constexpr CharRule kRuleSingle{false, bytes(0x00, 0xFF), {}, {}, {}, 0};
// The byte sets stay empty; the leading true marks UTF-8 instead.
constexpr CharRule kRuleUtf8{true, {}, {}, {}, {}, 0};
// After 8E comes one byte of half-width kana, so 8E B1 is two bytes long; after 8F come two high
// bytes, making three.
constexpr CharRule kRuleEucJp{false, kAscii, kHigh, kHigh,
                              {ShiftForm{0x8E, 2, bytes(0xA1, 0xDF), {}}, ShiftForm{0x8F, 3, kHigh, kHigh}}, 2};
// EUC-CN, EUC-KR and GB2312.
constexpr CharRule kRuleEucPair{false, kAscii, kHigh, kHigh, {}, 0};
// 8E starts a four-byte form whose second byte picks the plane: 8E A2 and two high bytes is a
// plane 2 character. The last number counts the forms in use, so the empty second one is not
// considered.
constexpr CharRule kRuleEucTw{false, kAscii, kHigh, kHigh | bytes(0x40, 0x7E),
                              {ShiftForm{0x8E, 4, bytes(0xA2, 0xB0), kHigh}, ShiftForm{}}, 1};
// A1..DF are half-width katakana in one byte, which is why the lead bytes leave that stretch out.
constexpr CharRule kRuleSjis{false, kAscii | bytes(0xA1, 0xDF), bytes(0x81, 0x9F) | bytes(0xE0, 0xEF),
                             bytes(0x40, 0xFC), {}, 0};
constexpr CharRule kRuleBig5{false, kAscii, kHigh, kHigh | bytes(0x40, 0x7E), {}, 0};
constexpr CharRule kRuleKsc92{false, kAscii, bytes(0x84, 0xD3) | bytes(0xD8, 0xDE) | bytes(0xE0, 0xF9),
                              bytes(0x41, 0x7E) | bytes(0x81, 0xFE), {}, 0};
constexpr CharRule kRuleKsc87{false, kAscii, bytes(0x81, 0xFE),
                              bytes(0x41, 0x5A) | bytes(0x61, 0x7A) | bytes(0x81, 0xFE), {}, 0};

// ---------------------------------------------------------------------------
// The records, one per identifier

constexpr CodeSetRecord kDefault{&kRuleSingle, 1, 0x00, "windows-1252", &kClassesDefault};
// For one-byte sets that differ only in converter and flags.
constexpr CodeSetRecord single(const char *icu, uint8_t flags = 0x00) {
    return {&kRuleSingle, 1, flags, icu, &kClassesSingle};
}

// Identifiers without a record of their own keep the default one.
constexpr std::array<CodeSetRecord, kCodeSetCount> kRecords = [] {
    std::array<CodeSetRecord, kCodeSetCount> r{};
    // Must come before the assignments below, which overwrite single entries.
    r.fill(kDefault);
    // The length is 0 because escape sequences switch the meaning of the bytes, so no fixed length
    // per character holds.
    r[kJis] = {&kRuleSingle, 0, kFlagStateful | kFlagJapanese, "iso_2022_jp", &kClassesNone};
    r[kEucJp] = {&kRuleEucJp, 3, kFlagJapanese, "euc-jp", &kClassesEucJp};
    r[kShiftJis] = {&kRuleSjis, 2, kFlagJapanese, "Shift_JIS", &kClassesSjis};
    r[kGb2312] = {&kRuleEucPair, 2, kFlagChinese, "gb2312", &kClassesEucPair};
    r[kEucCn] = {&kRuleEucPair, 2, kFlagChinese, "EUC-CN", &kClassesEucCn};
    r[kBig5] = {&kRuleBig5, 2, kFlagChinese, "Big5", &kClassesBig5};
    r[kEucTw] = {&kRuleEucTw, 4, kFlagChinese, "EUC-TW", &kClassesEucTw};
    // Both KSC forms use one converter; they differ in which trail bytes their rules and class
    // tables accept.
    r[kKsc5601_1987] = {&kRuleKsc87, 2, kFlagKorean, "ibm-1363_P11B-1998", &kClassesKsc87};
    r[kKsc5601_1992] = {&kRuleKsc92, 2, kFlagKorean, "ibm-1363_P11B-1998", &kClassesKsc92};
    r[kEucKr] = {&kRuleEucPair, 2, kFlagKorean, "EUC-KR", &kClassesEucPair};
    r[kIso8859_2] = single("iso-8859-2");
    r[kIso8859_3] = single("iso-8859-3");
    r[kIso8859_4] = single("iso-8859-4");
    r[kIso8859_5] = single("iso-8859-5", kFlagCyrillic);
    r[kIso8859_6] = single("iso-8859-6");
    r[kIso8859_7] = single("iso-8859-7");
    r[kIso8859_8] = single("iso-8859-8");
    r[kIso8859_9] = single("iso-8859-9");
    r[kIso8859_10] = single("iso-8859-10");
    r[kWindows1250] = single("windows-1250");
    r[kWindows1251] = single("windows-1251", kFlagCyrillic);
    r[kWindows1253] = single("windows-1253");
    r[kWindows1254] = single("windows-1254");
    r[kWindows1255] = single("windows-1255");
    r[kWindows1256] = single("windows-1256");
    r[kWindows1257] = single("windows-1257");
    r[kWindows1258] = single("windows-1258");
    // Shares the converter of kWindows874.
    r[kIso8859_11] = single("windows-874");
    r[kIso8859_13] = single("iso-8859-13");
    r[kIso8859_14] = single("iso-8859-14");
    r[kWindows874] = single("windows-874");
    r[kIso2022Cn] = {&kRuleSingle, 0, kFlagStateful | kFlagChinese, "iso_2022_cn", &kClassesNone};
    r[kIso2022Kr] = {&kRuleSingle, 0, kFlagStateful | kFlagKorean, "iso_2022_kr", &kClassesNone};
    // The converter name is null, so check kFlagNoConvert, as IsConversionSupport does, before
    // using it.
    r[kUtf16] = {&kRuleSingle, 0, kFlagNoConvert | kFlagCombining | kFlagUnicode, nullptr, &kClassesNone};
    r[kUtf8] = {&kRuleUtf8, 18, kFlagCombining | kFlagUnicode, "UTF-8", &kClassesUtf8};
    return r;
}();

// Canonical names (empty for identifiers that have none).
constexpr std::array<const char *, kCodeSetCount> kCanonicalNames = [] {
    std::array<const char *, kCodeSetCount> n{};
    // An empty string instead of null lets mbGetCodeSetString copy any entry without a test.
    n.fill("");
    n[kWindows1252] = "windows-1252";
    n[kJis] = "JIS";
    n[kEucJp] = "EUC-JP";
    n[kShiftJis] = "Shift_JIS";
    n[kGb2312] = "GB2312";
    n[kEucCn] = "EUC_C";
    n[kBig5] = "Big5";
    n[kEucTw] = "EUC_H";
    // The same name as kEucKr, so names do not lead back to a unique identifier: mbCheckCodeSet
    // turns it into kEucKr.
    n[kKsc5601_1987] = "EUC-KR";
    n[kKsc5601_1992] = "KSC_5601_92";
    n[kEucKr] = "EUC-KR";
    n[kIso8859_2] = "ISO-8859-2";
    n[kIso8859_3] = "ISO-8859-3";
    n[kIso8859_4] = "ISO-8859-4";
    n[kIso8859_5] = "ISO-8859-5";
    n[kIso8859_6] = "ISO-8859-6";
    n[kIso8859_7] = "ISO-8859-7";
    n[kIso8859_8] = "ISO-8859-8";
    n[kIso8859_9] = "ISO-8859-9";
    n[kIso8859_10] = "ISO-8859-10";
    n[kWindows1250] = "windows-1250";
    n[kWindows1251] = "windows-1251";
    n[kWindows1253] = "windows-1253";
    n[kWindows1254] = "windows-1254";
    n[kWindows1255] = "windows-1255";
    n[kWindows1256] = "windows-1256";
    n[kWindows1257] = "windows-1257";
    n[kWindows1258] = "windows-1258";
    n[kIso8859_11] = "ISO-8859-11";
    n[kWindows874] = "windows-874";
    n[kUtf16] = "UTF-16";
    n[kUtf8] = "UTF-8";
    return n;
}();

// ---------------------------------------------------------------------------
// Text helpers

bool iequal_n(const char *a, const char *b, size_t n) {
    // Reads n bytes of both strings without looking for a terminator, so callers check the lengths
    // first. The casts keep negative char values away from tolower, which does not accept them.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool iprefix(const char *s, const char *prefix) {
    size_t n = std::strlen(prefix);
    return std::strlen(s) >= n && iequal_n(s, prefix, n);
}

bool icontains(const char *s, const char *needle) {
    size_t n = std::strlen(needle), len = std::strlen(s);
    // Adding n to i, instead of taking n from len, avoids an unsigned wrap when the needle is the
    // longer one.
    for (size_t i = 0; i + n <= len; ++i)
        if (iequal_n(s + i, needle, n)) return true;
    return false;
}

// With equal lengths the search has just one position to try, so it becomes a full comparison.
bool iequal(const char *a, const char *b) { return std::strlen(a) == std::strlen(b) && icontains(a, b); }

// In kNameRules the first hit wins, so a text must stand before any shorter text it contains:
// 8859-10 before 8859-1, SJIS before JIS. A name such as 8859-15 has no rule of its own and is
// caught by 8859-1 as kWindows1252.
struct NameRule {
    // Read only for kNameRules. kMimeNames entries are compared without case whatever this says.
    bool caseless;
    const char *text;
    int id;
};

// Names found anywhere in the text, tried in order once it is not a UTF-8 name.
constexpr NameRule kNameRules[] = {
    {true, "UTF_16", kUtf16},          {true, "UTF-16", kUtf16},
    {false, "8859-10", kIso8859_10},   {false, "8859_10", kIso8859_10},
    {false, "8859-11", kIso8859_11},   {false, "8859_11", kIso8859_11},
    {true, "WESTERN", kWindows1252},   {false, "1252", kWindows1252},
    {false, "8859-1", kWindows1252},   {false, "8859_1", kWindows1252},
    // The hyphenated EUC-TW and EUC-CN forms (the records' own converter
    // names) belong here too, not to the EUC-JP catch-all below.
    {true, "EUC_H", kEucTw},           {true, "EUC_TW", kEucTw},
    {true, "EUC-H", kEucTw},           {true, "EUC-TW", kEucTw},
    {true, "EUC_C", kEucCn},           {true, "EUC_ZH", kEucCn},
    {true, "EUC-C", kEucCn},           {true, "EUC-ZH", kEucCn},
    {true, "EUC_K", kEucKr},           {true, "EUC-K", kEucKr},           {true, "EUC", kEucJp},
    {true, "SJIS", kShiftJis},         {true, "Shift_JIS", kShiftJis},    {true, "JIS", kJis},
    {true, "GB", kGb2312},             {true, "BIG5", kBig5},
    {true, "KSC_5601_87", kKsc5601_1987}, {true, "KSC_5601_92", kKsc5601_1992},
    {false, "1250", kWindows1250},     {false, "1251", kWindows1251},     {false, "1253", kWindows1253},
    {false, "1254", kWindows1254},     {false, "1255", kWindows1255},     {false, "1256", kWindows1256},
    {false, "1257", kWindows1257},     {false, "1258", kWindows1258},     {false, "874", kWindows874},
    {false, "8859-2", kIso8859_2},     {false, "8859_2", kIso8859_2},
    {false, "8859-3", kIso8859_3},     {false, "8859_3", kIso8859_3},
    {false, "8859-4", kIso8859_4},     {false, "8859_4", kIso8859_4},
    {false, "8859-5", kIso8859_5},     {false, "8859_5", kIso8859_5},
    {false, "8859-6", kIso8859_6},     {false, "8859_6", kIso8859_6},
    {false, "8859-7", kIso8859_7},     {false, "8859_7", kIso8859_7},
    {false, "8859-8", kIso8859_8},     {false, "8859_8", kIso8859_8},
    {false, "8859-9", kIso8859_9},     {false, "8859_9", kIso8859_9},
};

// The first matching prefix wins, so the longer forms, such as zh_TW.Big5, must stay ahead of
// zh_TW and zh.
struct PrefixRule {
    const char *prefix;
    int id;
};

// Locale prefixes (case-insensitive), tried in order.
constexpr PrefixRule kLocaleRules[] = {
    {"de", kLatin1}, {"fr", kLatin1}, {"nl", kLatin1}, {"pt", kLatin1}, {"en", kLatin1}, {"da", kLatin1},
    {"fi", kLatin1}, {"is", kLatin1}, {"it", kLatin1}, {"no", kLatin1}, {"es", kLatin1}, {"sv", kLatin1},
    {"cz", kIso8859_2}, {"cs", kIso8859_2}, {"hu", kIso8859_2}, {"pl", kIso8859_2}, {"hr", kIso8859_2},
    {"ro", kIso8859_2}, {"sh", kIso8859_2}, {"sl", kIso8859_2}, {"sq", kIso8859_2}, {"sk", kIso8859_2},
    {"ru", kIso8859_5}, {"bg", kIso8859_5}, {"mk", kIso8859_5}, {"sr", kIso8859_5},
    {"ar", kIso8859_6}, {"el", kIso8859_7}, {"he", kIso8859_8}, {"iw", kIso8859_8}, {"tr", kIso8859_9},
    {"th", kIso8859_11},
    {"et", kIso8859_4}, {"lt", kIso8859_4}, {"lv", kIso8859_4}, {"ja", kEucJp}, {"ko", kEucKr},
    {"zh_CN.big5", kBig5}, {"zh_TW.Big5", kBig5}, {"zh_CN.GB2312", kGb2312}, {"zh_TW", kEucTw},
    {"zh.GBK", kEucCn}, {"zh", kGb2312},
};

// The numbers are what mbGetLocaleLanguage returns. zh_CN.big5 gets 14 like the zh_TW and zh_HK
// entries, so it has to come before the general zh with 13.
constexpr PrefixRule kLanguageRules[] = {
    {"da", 1}, {"de", 2}, {"en", 3}, {"es", 4}, {"fi", 5}, {"fr", 6}, {"it", 7}, {"nl", 8}, {"no", 9},
    {"nn", 10}, {"pt", 11}, {"sv", 12}, {"ja", 15}, {"ko", 16},
    {"zh_CN.big5", 14}, {"zh_TW.Big5", 14}, {"zh_TW", 14}, {"zh_HK", 14},
    {"zh.GBK", 13}, {"zh_CN.GB2312", 13}, {"zh", 13},
};

// For example, zh_TW.EUC in kLocaleRules passes the zh_TW.Big5 row and stops at zh_TW with kEucTw.
template <size_t N>
int first_prefix(const PrefixRule (&rules)[N], const char *s, int otherwise) {
    for (const PrefixRule &r : rules)
        if (iprefix(s, r.prefix)) return r.id;
    return otherwise;
}

// Compared as whole names, so the order does not matter here. The general iso-2022-cn means
// GB2312, and only the bg5 variant leads to Big5.
constexpr NameRule kMimeNames[] = {
    {true, "us-ascii", kWindows1252},     {true, "iso-2022-jp", kJis},          {true, "iso-2022-cn", kGb2312},
    {true, "iso-2022-cn-gb", kGb2312},    {true, "iso-2022-cn-ext", kGb2312},   {true, "iso-2022-cn-bg5", kBig5},
    {true, "iso-2022-kr", kKsc5601_1992}, {true, "cp-1250", kWindows1250},      {true, "cp-1251", kWindows1251},
    {true, "cp-1253", kWindows1253},      {true, "cp-1254", kWindows1254},      {true, "cp-1255", kWindows1255},
    {true, "cp-1256", kWindows1256},      {true, "cp-1257", kWindows1257},      {true, "cp-1258", kWindows1258},
    {true, "cp-874", kWindows874},        {true, "iso-8859-2", kIso8859_2},     {true, "iso-8859-3", kIso8859_3},
    {true, "iso-8859-4", kIso8859_4},     {true, "iso-8859-5", kIso8859_5},     {true, "iso-8859-6", kIso8859_6},
    {true, "iso-8859-7", kIso8859_7},     {true, "iso-8859-8", kIso8859_8},     {true, "iso-8859-9", kIso8859_9},
    {true, "iso-8859-10", kIso8859_10},   {true, "iso-8859-11", kIso8859_11},
};

struct CharsetRow {
    // The longest alias, ibm-33722, fills the array with its terminator.
    char alias[10];
    // SetCharset copies this text, and an empty one ends the table.
    char charset[22];
    int32_t id;
};

constexpr CharsetRow kCharsets[] = {
    {"LATIN-1", "iso-8859-1", kLatin1},          {"ibm-819", "iso-8859-1", kLatin1},
    {"ibm-912", "iso-8859-2", kIso8859_2},       {"ibm-913", "iso-8859-3", kIso8859_3},
    {"ibm-914", "iso-8859-4", kIso8859_4},       {"ibm-915", "iso-8859-5", kIso8859_5},
    {"ibm-916", "iso-8859-8", kIso8859_8},       {"ibm-920", "iso-8859-9", kIso8859_9},
    {"ibm-923", "iso-8859-15", kLatin9},         {"ibm-943", "shift_jis", kShiftJis},
    {"ibm-949", "euc-kr", kKsc5601_1987},        {"ibm-964", "euc-tw", kEucTw},
    {"ibm-970", "euc-kr", kEucKr},               {"ibm-1089", "iso-8859-6", kIso8859_6},
    {"ibm-1162", "windows-874", kWindows874},    {"ibm-1363", "cp949", kKsc5601_1987},
    {"ibm-1370", "big5", kBig5},                 {"ibm-1383", "euc-cn", kEucCn},
    {"ibm-1386", "gb2312", kGb2312},             {"ibm-4909", "iso-8859-7", kIso8859_7},
    {"ibm-5346", "windows-1250", kWindows1250},  {"ibm-5347", "windows-1251", kWindows1251},
    {"ibm-5348", "windows-1252", kWindows1252},  {"ibm-5349", "windows-1253", kWindows1253},
    {"ibm-5350", "windows-1254", kWindows1254},  {"ibm-5351", "windows-1255", kWindows1255},
    {"ibm-5352", "windows-1256", kWindows1256},  {"ibm-5353", "windows-1257", kWindows1257},
    {"ibm-5354", "windows-1258", kWindows1258},  {"ibm-33722", "euc-jp", kEucJp},
    {"ISO-2022", "iso-2022-jp", kJis},           {"ISO-2022", "iso-2022-cn", kIso2022Cn},
    {"ISO-2022", "iso-2022-kr", kIso2022Kr},     {"UTF8", "utf-8", kUtf8},
    {"UTF16", "utf-16", kUtf16},                 {"", "", kWindows1252},
};

// ---------------------------------------------------------------------------
// Locale names

// A locale name held in a fixed buffer (these helpers sit behind C entry
// points and allocate nothing); longer names are cut, far beyond any real one.
struct LocaleName {
    char text[256];
};

// The name of the character-type category, one leading "/" skipped.
LocaleName ctype_locale_name() {
    // Starts out zeroed, so a failed query yields an empty name.
    LocaleName n{};
    // A null locale only asks for the name. The text belongs to the C library and a later
    // setlocale may overwrite it, hence the copy.
    const char *name = std::setlocale(LC_CTYPE, nullptr);
    if (!name) return n;
    if (*name == '/') ++name;
    std::snprintf(n.text, sizeof n.text, "%s", name);
    return n;
}

// glibc names its Big5 locales "zh_TW" and "zh_HK" (Big5-HKSCS), with no
// code-set part or with a Big5 one; elsewhere "zh_TW" meant EUC-TW.
bool glibc_big5_locale(const char *name) {
    // For example, zh_TW, zh_TW.Big5 and zh_HK.big5hkscs give true, while zh_TW.EUC-TW and
    // zh_TW.UTF-8 give false.
    if (!iprefix(name, "zh_TW") && !iprefix(name, "zh_HK")) return false;
    const char *dot = std::strchr(name, '.');
    if (!dot) return true;
    // The code-set part ends at the modifier, so text after @ cannot count as Big5.
    size_t partLength = std::strcspn(dot + 1, "@");
    if (partLength == 0) return true;
    for (size_t i = 0; i + 4 <= partLength; ++i)
        if (iequal_n(dot + 1 + i, "big5", 4)) return true;
    return false;
}

int locale_code_set(const char *name) {
    if (isUTF8(name)) return kUtf8;
    // Has to precede the prefix table, which would turn zh_TW into kEucTw and zh_HK into kGb2312.
    if (glibc_big5_locale(name)) return kBig5;
    return codeSetFromLangInfo(name);
}

// ---------------------------------------------------------------------------
// Process-wide state

std::atomic<int> gNativeCodeSet{0};
// Set after gNativeCodeSet, so a thread that reads true here also sees the installed identifier.
std::atomic<bool> gInitialized{false};
// This and gLocaleLanguage hold -1 until compute_cached has run.
std::atomic<int> gNonUnicodeLocaleCodeSet{-1};
std::atomic<int> gLocaleLanguage{-1};
// Guards init_from_locale, which itself reaches gCachedOnce through InitMbutilExt. The two flags
// must stay separate, or that nested call would wait for itself.
std::once_flag gLocaleOnce;
std::once_flag gCachedOnce;
// Serialises InitMbutilExt, including its writes to gDefaultConverterName.
std::mutex gInstallMutex;
char gDefaultConverterName[128];

// Runs once, so both values describe the locale in force at that moment and later setlocale calls
// do not change them. It may run while gInstallMutex is held and inside gLocaleOnce, so it must
// not call InitMbutil, InitMbutilExt or ensure_init.
void compute_cached() {
    const LocaleName name = ctype_locale_name();
    LocaleName base = name;
    char *dot = std::strchr(base.text, '.');
    // Cuts a UTF part off to learn what the locale would use without Unicode: ja_JP.UTF-8 becomes
    // ja_JP and gives kEucJp, and zh_TW.UTF-8 becomes zh_TW and gives kBig5.
    if (dot && iprefix(dot + 1, "UTF")) *dot = '\0';
    int cs = glibc_big5_locale(base.text) ? kBig5 : codeSetFromLangInfo(base.text);
    gNonUnicodeLocaleCodeSet.store(cs, std::memory_order_release);

    // This one locale gets 2, the number of German, where the fr rule would give 6. The full name
    // is used here, not the shortened one.
    int lang = iequal(name.text, "fr_CH.ISO8859-1") ? 2 : first_prefix(kLanguageRules, name.text, 0);
    gLocaleLanguage.store(lang, std::memory_order_release);
}

void init_from_locale() {
    // A code set installed earlier through InitMbutilExt stands, and the process locale is then
    // left alone.
    if (gInitialized.load(std::memory_order_acquire)) return;
    // Takes the locale of the environment for the whole process. It must come before the name is
    // read, since a C program starts in the "C" locale.
    std::setlocale(LC_ALL, "");
    const LocaleName locale = ctype_locale_name();
    const char *name = locale.text;
    int choice;
    // UTF-8 is tested first because the language tests below would also accept a name like
    // ja_JP.UTF-8. The Big5 test must precede zh_tw, and both must precede the general zh, which
    // here means kEucCn and not the kGb2312 of the prefix table.
    if (isUTF8(name))
        choice = kUtf8;
    else if (std::strncmp(name, "ja", 2) == 0 || std::strncmp(name, "jpn", 3) == 0)
        choice = kEucJp;
    else if (std::strncmp(name, "ko", 2) == 0)
        choice = kEucKr;
    else if (glibc_big5_locale(name))
        choice = kBig5;
    else if (iprefix(name, "zh_tw"))
        choice = kEucTw;
    else if (std::strncmp(name, "zh", 2) == 0)
        choice = kEucCn;
    else
        choice = codeSetFromLangInfo(name);
    // The choice still passes through semispoofServerCodeSet there: pl_PL gives kIso8859_2 and is
    // installed as kWindows1250.
    InitMbutilExt(choice);
}

} // namespace

// An invalid identifier falls back to record 0, so callers can use the reference without a check.
const CodeSetRecord &record(int id) { return kRecords[valid_id(id) ? id : 0]; }

// The load is a shortcut for the usual case. Threads that arrive together all go on to InitMbutil,
// where call_once makes them wait for the one doing the work.
void ensure_init() {
    if (!gInitialized.load(std::memory_order_acquire)) InitMbutil();
}

int process_id() {
    ensure_init();
    return gNativeCodeSet.load(std::memory_order_acquire);
}

const CodeSetRecord &process_record() { return record(process_id()); }

} // namespace tq::cs

using namespace tq::cs;

// ---------------------------------------------------------------------------
// Names to identifiers

extern "C" {

unsigned char isUTF8(const char *name) noexcept {
    if (!name) return 0;
    // Only the text after the first dot or semicolon counts, so en_US.UTF-8 is judged by UTF-8; a
    // name without either is judged whole.
    const char *sep = std::strpbrk(name, ".;");
    const char *part = sep ? sep + 1 : name;
    if (icontains(part, "UTF-8") || icontains(part, "UTF_8")) return 1;
    // ICU ignores case, hyphens and underscores here, which adds forms such as utf8. It compares
    // the whole part, while the searches above also accept text around the name.
    return ucnv_compareNames(part, "UTF-8") == 0;
}

// Returns -1 for null or an unknown locale, which codeSetFromLangInfo turns into 0. Callers that
// must tell "unknown" from identifier 0 need this one.
int checkCodeSetFromLangInfo(const char *locale) noexcept {
    if (!locale) return -1;
    return first_prefix(kLocaleRules, locale, -1);
}

int codeSetFromLangInfo(const char *locale) noexcept {
    int id = checkCodeSetFromLangInfo(locale);
    return id < 0 ? 0 : id;
}

// Accepts code-set names as well as locale names and returns -1 when nothing fits.
int mbCheckCodeSet(const char *name) noexcept {
    if (!name || !*name) return -1;
    if (isUTF8(name)) return kUtf8;
    // An explicit code set outweighs the language: ja_JP.SJIS matches SJIS and gives kShiftJis,
    // though the ja prefix alone would mean kEucJp.
    for (const NameRule &r : kNameRules)
        if (r.caseless ? icontains(name, r.text) : std::strstr(name, r.text) != nullptr) return r.id;
    return checkCodeSetFromLangInfo(name);
}

int mbGetCodeSet(const char *name) noexcept {
    int id = mbCheckCodeSet(name);
    return id < 0 ? 0 : id;
}

// Null, empty and unlisted names all give 0.
int mbGetMIMECodeSet(const char *charset) noexcept {
    if (!charset || !*charset) return 0;
    if (isUTF8(charset)) return kUtf8;
    for (const NameRule &r : kMimeNames)
        if (iequal(charset, r.text)) return r.id;
    return 0;
}

int codeSetFromCodePage(int page) noexcept {
    switch (page) {
    case 874: return kWindows874;
    case 932: return kShiftJis;
    case 936: return kGb2312;
    case 949: return kKsc5601_1987;
    case 950: return kBig5;
    case 1250: return kWindows1250;
    case 1251: return kWindows1251;
    // Relies on kWindows1253 to kWindows1258 being consecutive: page 1255 becomes kWindows1253 +
    // 2. Page 1252 itself and all other pages end at kWindows1252.
    default: return page >= 1253 && page <= 1258 ? page - 1253 + kWindows1253 : kWindows1252;
    }
}

// ---------------------------------------------------------------------------
// Identifiers to names

void mbGetCodeSetString(int id, char *out) noexcept {
    if (!out) return;
    std::strcpy(out, valid_id(id) ? kCanonicalNames[id] : "");
}

const char *mbGetMIMECharset(int id) noexcept {
    // Indexed by distance from kIso8859_2, so this order must follow the identifiers. The same
    // holds for kCp from kWindows1253.
    static constexpr const char *kIso[] = {"iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5", "iso-8859-6",
                                           "iso-8859-7", "iso-8859-8", "iso-8859-9", "iso-8859-10"};
    static constexpr const char *kCp[] = {"cp-1253", "cp-1254", "cp-1255", "cp-1256", "cp-1257", "cp-1258"};
    switch (id) {
    case kJis: return "iso-2022-jp";
    case kGb2312:
    // Both share one name, so going back through mbGetMIMECodeSet yields kGb2312 even for Big5.
    case kBig5: return "iso-2022-cn";
    case kKsc5601_1987:
    // Likewise, the way back from this name yields kKsc5601_1992 for both.
    case kKsc5601_1992: return "iso-2022-kr";
    case kWindows1250: return "cp-1250";
    case kWindows1251: return "cp-1251";
    case kIso8859_11: return "iso-8859-11";
    case kWindows874: return "cp-874";
    case kUtf8: return "UTF-8";
    default:
        if (id >= kIso8859_2 && id <= kIso8859_10) return kIso[id - kIso8859_2];
        if (id >= kWindows1253 && id <= kWindows1258) return kCp[id - kWindows1253];
        return "iso-8859-1";
    }
}

// ISO-2022-JP consists of 7-bit bytes and escape sequences.
const char *getTransferEncodingFromCodeSet(int id) noexcept { return id == kJis ? "7bit" : "8bit"; }

// The first row with the identifier decides, so kKsc5601_1987 gives euc-kr and not the later
// cp949. Identifiers without a row give an empty string.
void SetCharset(char *out, int id) noexcept {
    if (!out) return;
    for (const CharsetRow &row : kCharsets) {
        // The closing row carries a real identifier, so the loop has to stop before comparing it.
        if (!row.charset[0]) break;
        if (row.id == id) {
            std::strcpy(out, row.charset);
            return;
        }
    }
    out[0] = '\0';
}

// Rewrites the name in place and returns it. Null, or a name without 8859, gives null; an 8859
// name that has no pair, such as iso-8859-3, comes back unchanged.
char *MapToWindowsCharsetName(char *name) noexcept {
    struct Pair {
        const char *iso, *windows;
    };
    static constexpr Pair kPairs[] = {
        {"iso-8859-1", "windows-1252"}, {"iso-8859-15", "windows-1252"}, {"iso-8859-2", "windows-1250"},
        {"iso-8859-4", "windows-1257"}, {"iso-8859-5", "windows-1251"},  {"iso-8859-6", "windows-1256"},
        {"iso-8859-7", "windows-1253"}, {"iso-8859-8", "windows-1255"},  {"iso-8859-9", "windows-1254"},
        {"iso-8859-11", "windows-874"},
    };
    if (!name || !std::strstr(name, "8859")) return nullptr;
    for (const Pair &p : kPairs)
        if (iequal(name, p.iso)) {
            // The new name can be longer: iso-8859-1 has 10 characters and windows-1252 has 12, so
            // the caller's buffer must hold 13 bytes.
            std::strcpy(name, p.windows);
            break;
        }
    return name;
}

// Writes names that mbCheckCodeSet understands, such as EUC for Japanese or 8859_2 for Polish. The
// longest have seven characters, so out needs eight bytes.
void RederiveCodeSetName(const char *locale, char *out) noexcept {
    if (!out) return;
    const char *s = locale ? locale : "";
    const char *dot = std::strchr(s, '.');
    const char *result;
    // A UTF part decides before the language, so pl_PL.UTF-8 does not become 8859_2.
    if (dot && iprefix(dot + 1, "UTF"))
        result = "UTF-8";
    else if (iprefix(s, "cz") || iprefix(s, "cs") || iprefix(s, "hu") || iprefix(s, "pl") || iprefix(s, "hr") ||
             iprefix(s, "ro") || iprefix(s, "sh") || iprefix(s, "sl") || iprefix(s, "sq") || iprefix(s, "sk"))
        result = "8859_2";
    else if (iprefix(s, "el"))
        result = "8859_7";
    else if (iprefix(s, "UTF-8"))
        result = "UTF8";
    else if (iprefix(s, "ja"))
        result = "EUC";
    else if (iprefix(s, "ko"))
        result = "EUC_K";
    else if (iprefix(s, "lt") || iprefix(s, "lv") || iprefix(s, "et"))
        result = "8859_4";
    else if (iprefix(s, "ru") || iprefix(s, "bg") || iprefix(s, "mk") || iprefix(s, "sr"))
        result = "8859_5";
    else if (iprefix(s, "ar"))
        result = "8859_6";
    else if (iprefix(s, "he") || iprefix(s, "iw"))
        result = "8859_8";
    else if (iprefix(s, "th"))
        result = "8859_11";
    else if (iprefix(s, "tr"))
        result = "8859_9";
    else if (iprefix(s, "zh_CH.big5") || iprefix(s, "zh_TW.Big5"))
        result = "BIG5";
    else if (iprefix(s, "zh_CN.GB2312"))
        result = "GB2312";
    else if (iprefix(s, "zh_TW"))
        result = "EUC_H";
    else if (iprefix(s, "zh.GBK"))
        result = "EUC_C";
    else if (iprefix(s, "zh"))
        result = "GB2312";
    else
        result = "WESTERN";
    std::strcpy(out, result);
}

void SetCodePage(const char *locale, char *out) noexcept {
    if (!out) return;
    // In a UTF-8 process the locale argument plays no part. The call also initialises the process
    // code set if that has not happened yet.
    if (process_id() == kUtf8)
        std::strcpy(out, "UTF-8");
    else
        RederiveCodeSetName(locale, out);
}

// The result can be up to seven characters longer than locale, because a missing part is added
// with its dot, as in .cp1252. A part that is replaced does not grow.
void mbGetCorrectedLocaleForUnix(const char *locale, char *out) noexcept {
    if (!out) return;
    if (!locale) {
        out[0] = '\0';
        return;
    }
    // locale is base[.part][@modifier]; the result is the same with the
    // part rewritten (or added), written straight into out.
    const size_t length = std::strlen(locale);
    const size_t headLength = std::strcspn(locale, "@");
    // The search stops at the modifier, so a dot behind @ is not taken for the start of a part.
    const char *dotAt = static_cast<const char *>(std::memchr(locale, '.', headLength));
    const size_t baseLength = dotAt ? static_cast<size_t>(dotAt - locale) : headLength;
    const char *part = dotAt ? dotAt + 1 : locale + headLength;
    const size_t partLength = dotAt ? headLength - baseLength - 1 : 0;
    // The part is not terminated at its own end, so strstr would run on into the modifier. The
    // comparison is case-sensitive.
    auto partHas = [&](const char *text) {
        size_t n = std::strlen(text);
        for (size_t i = 0; i + n <= partLength; ++i)
            if (std::memcmp(part + i, text, n) == 0) return true;
        return false;
    };
    const char *newPart = nullptr;   // null: the head stays as it is

    if (!dotAt) {
        // The process code set names the part; the Windows equivalents that
        // the process code set is installed as count with their ISO forms.
        const char *cp = nullptr;
        // This does not force initialisation. Before it, the plain ISO identifiers can appear
        // here; after it, their Windows equivalents. That is why each case lists both.
        switch (mbGetLocaleCodeSet()) {
        case kIso8859_2: case kWindows1250: cp = "cp1250"; break;
        case kIso8859_4: case kWindows1257: cp = "cp1257"; break;
        case kIso8859_5: case kWindows1251: cp = "cp1251"; break;
        case kIso8859_7: case kWindows1253: cp = "cp1253"; break;
        case kIso8859_9: case kWindows1254: cp = "cp1254"; break;
        case kIso8859_11: case kWindows874: cp = "cp874"; break;
        case kWindows1252: case kLatin1: case kLatin9: cp = "cp1252"; break;
        default:
            // The length test makes this a match of the whole base and keeps the comparison inside
            // the string.
            if (baseLength == 5 && iequal_n(locale, "zh_TW", 5)) cp = "big5";
            else if (baseLength == 5 && iequal_n(locale, "zh_CN", 5)) cp = "gb2312";
        }
        newPart = cp;
    } else if (partHas("8859")) {
        struct Suffix {
            const char *text, *cp;
        };
        static constexpr Suffix kSuffixes[] = {
            {"-13", "cp1257"}, {"_13", "cp1257"}, {"-4", "cp1257"},  {"_4", "cp1257"},  {"-2", "cp1250"},
            {"_2", "cp1250"},  {"-5", "cp1251"},  {"_5", "cp1251"},  {"-7", "cp1253"},  {"_7", "cp1253"},
            {"-9", "cp1254"},  {"_9", "cp1254"},  {"-11", "cp874"},  {"_11", "cp874"},  {"-15", "cp1252"},
            {"_15", "cp1252"}, {"-1", "cp1252"},  {"_1", "cp1252"},
        };
        // The first hit wins, so -13, -11 and -15 must come before -1, which they contain.
        // ISO8859-15 thus reaches its own row, while -10 and -14 fall to -1 and cp1252. Parts such
        // as ISO8859-6 match nothing and stay.
        for (const Suffix &x : kSuffixes)
            if (partHas(x.text)) {
                newPart = x.cp;
                break;
            }
    }
    if (!newPart) {
        // The length includes the terminator, and memmove copes with out being locale itself.
        std::memmove(out, locale, length + 1);
        return;
    }
    // The modifier moves first, so that out may be locale itself.
    const size_t partAt = baseLength + 1, newPartLength = std::strlen(newPart);
    // With de_DE@euro and cp1252, the six bytes of @euro and its terminator move from offset 5 to
    // 12, leaving room for .cp1252 in between. Writing the part first would destroy them when both
    // pointers are equal.
    std::memmove(out + partAt + newPartLength, locale + headLength, length - headLength + 1);
    std::memmove(out, locale, baseLength);
    out[baseLength] = '.';
    std::memcpy(out + partAt, newPart, newPartLength);
}

// ---------------------------------------------------------------------------
// Code-set pairs

int mbGetCodeSetForMail(int id) noexcept {
    // All Japanese sets in this range travel as JIS.
    if (id >= kJis && id <= kJapaneseReserved) return kJis;
    // Mail uses the ISO names for these two, the reverse of what semispoofServerCodeSet does.
    if (id == kWindows1250) return kIso8859_2;
    if (id == kWindows1251) return kIso8859_5;
    if ((id >= kGb2312 && id <= kIso8859_10) || (id >= kWindows1253 && id <= kIso8859_11) || id == kWindows874 ||
        id == kUtf8)
        return id;
    return kWindows1252;
}

// Returns b when both sets belong to one group, otherwise a, so the order of arguments matters:
// kEucJp with kShiftJis gives kShiftJis, while kIso8859_5 with kIso8859_2 stays kIso8859_5.
int mbGetCodeSetForData(int a, int b) noexcept {
    struct Group {
        int first, last, also; // first..last, and `also` when not 0
    };
    static constexpr Group kGroups[] = {{kEucJp, kShiftJis, 0},
                                        {kGb2312, kGb2312, kEucTw},
                                        {kEucCn, kBig5, 0},
                                        {kKsc5601_1987, kEucKr, 0},
                                        {kIso8859_5, kIso8859_5, kWindows1251}};
    // The test of also keeps identifier 0 from matching groups that have no extra member.
    auto in = [](const Group &g, int x) { return (x >= g.first && x <= g.last) || (g.also && x == g.also); };
    if (a == 0) return 0;
    for (const Group &g : kGroups)
        if (in(g, a) && in(g, b)) return b;
    return a;
}

// One common flag bit is enough. Records without flags share nothing, so kWindows1252 gives 0 even
// when compared with itself.
unsigned char sameLanguage(int a, int b) noexcept {
    if (!valid_id(a) || !valid_id(b)) return 0;
    return (record(a).flags & record(b).flags) != 0;
}

unsigned char IsConversionSupport(int a, int b) noexcept {
    if (!valid_id(a) || !valid_id(b)) return 0;
    uint8_t fa = record(a).flags, fb = record(b).flags;
    // Must precede the Unicode test, because UTF-16 carries that flag as well and would otherwise
    // be accepted.
    if ((fa | fb) & kFlagNoConvert) return 0;
    // Unicode pairs with any valid set. The rest need a common flag: kShiftJis and kEucJp share
    // the Japanese one, kShiftJis and kBig5 share none.
    if ((fa | fb) & kFlagUnicode) return 1;
    return sameLanguage(a, b);
}

// These factors are kept apart from maxLength in the records: UTF-8 has 4 here and 18 there,
// EUC-TW 2 here and 4 there.
int mbGetCharLengthFactor(int id) noexcept {
    switch (id) {
    case kShiftJis: case kGb2312: case kEucCn: case kBig5: case kEucTw: case kKsc5601_1987: case kEucKr:
    case kUtf16: return 2;
    case kEucJp: return 3;
    case kUtf8: return 4;
    default: return 1;
    }
}

// Replaces ISO sets by their Windows equivalents. Several may share one target, as kIso8859_4,
// kIso8859_10 and kIso8859_13 do with kWindows1257, so the original cannot be recovered. Applying
// it twice changes nothing more.
int semispoofServerCodeSet(int id) noexcept {
    switch (id) {
    case kWindows1252: case kLatin1: case kLatin9: return kWindows1252;
    case kKsc5601_1992: return kKsc5601_1987;
    case kIso8859_2: return kWindows1250;
    case kIso8859_4: return kWindows1257;
    case kIso8859_5: return kWindows1251;
    case kIso8859_6: return kWindows1256;
    case kIso8859_7: return kWindows1253;
    case kIso8859_8: return kWindows1255;
    case kIso8859_9: return kWindows1254;
    case kIso8859_10: return kWindows1257;
    case kIso8859_11: return kWindows874;
    case kIso8859_13: return kWindows1257;
    // Invalid identifiers pass through too, so InitMbutilExt checks the result.
    default: return id;
    }
}

// ---------------------------------------------------------------------------
// The process code set

int InitMbutil(void) noexcept {
    // Read before the initialisation, so a first call normally returns the starting value 0 and
    // not the set it installs.
    int previous = gNativeCodeSet.load(std::memory_order_acquire);
    std::call_once(gLocaleOnce, init_from_locale);
    return previous;
}

// Returns the set that was in force before. An invalid identifier installs nothing and leaves
// gInitialized as it was.
int InitMbutilExt(int id) noexcept {
    std::lock_guard<std::mutex> lock(gInstallMutex);
    int previous = gNativeCodeSet.load(std::memory_order_acquire);
    int mapped = semispoofServerCodeSet(id);
    if (valid_id(mapped)) {
        // These two stores must keep this order, or a reader could see the flag and still get the
        // old identifier.
        gNativeCodeSet.store(mapped, std::memory_order_release);
        gInitialized.store(true, std::memory_order_release);
    }
    std::call_once(gCachedOnce, compute_cached);
    // ICU's default converter changes only when the identifier was replaced, as when kIso8859_2
    // becomes windows-1250. Installing kUtf8 directly leaves it alone.
    if (mapped != id && valid_id(mapped)) {
        std::strcpy(gDefaultConverterName, kCanonicalNames[mapped]);
        if (gDefaultConverterName[0]) ucnv_setDefaultName(gDefaultConverterName);
    }
    return previous;
}

// Never initialises anything. Until a set is installed, the answer follows the current locale and
// is not mapped to Windows sets, so it can change from kIso8859_2 to kWindows1250 later.
int mbGetLocaleCodeSet(void) noexcept {
    if (gInitialized.load(std::memory_order_acquire)) return gNativeCodeSet.load(std::memory_order_acquire);
    return locale_code_set(ctype_locale_name().text);
}

int mbGetNonUnicodeLocaleCodeSet(void) noexcept {
    // Goes first because it may adopt the environment's locale, which compute_cached then reads.
    // The call_once below is usually a mere check, since InitMbutilExt has already run it.
    ensure_init();
    std::call_once(gCachedOnce, compute_cached);
    return gNonUnicodeLocaleCodeSet.load(std::memory_order_acquire);
}

int mbGetLocaleLanguage(void) noexcept {
    ensure_init();
    std::call_once(gCachedOnce, compute_cached);
    return gLocaleLanguage.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------------------
// Accessors over the records

unsigned char mbIsMultiByte(void) noexcept { return process_record().maxLength > 1; }

unsigned char mbIsJapanese(void) noexcept { return (process_record().flags & kFlagJapanese) != 0; }

// Gives 0 for the stateful sets and UTF-16, so do not divide by it or size a buffer from it
// without a check.
int mbmaxcharlen(void) noexcept { return process_record().maxLength; }

int mbmaxcharlenExt(int id) noexcept { return record(id).maxLength; }

static unsigned char has_class(const CodeSetRecord &rec, int byte, uint8_t bits) {
    // Accepts a byte passed as signed or unsigned char: -95 and A1 reach the same entry. Other
    // values are refused, since the cast would fold 141 hex onto 41.
    if (byte < -128 || byte > 255) return 0;
    return ((*rec.classes)[static_cast<uint8_t>(byte)] & bits) != 0;
}

unsigned char mb_isleadbyte(int byte) noexcept { return has_class(process_record(), byte, kClassLead); }

// Uses the given set alone and, unlike mb_isleadbyte, does not initialise the process code set.
unsigned char isleadbyteExt(int byte, int id) noexcept { return has_class(record(id), byte, kClassLead); }

unsigned char ismbcprint(int byte) noexcept {
    // Stricter than has_class: a high byte passed as a negative char gives 0 here, so callers must
    // convert to unsigned char first.
    if (byte < 0) return 0;
    return has_class(process_record(), byte, kClassSafe | kClassSingle);
}

int mb_mblen(const char *p, size_t n) noexcept { return char_len(process_record(), p, n); }

int mblenExt(const char *p, size_t n, int id) noexcept { return char_len(record(id), p, n); }

} // extern "C"
