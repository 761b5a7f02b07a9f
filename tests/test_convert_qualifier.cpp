// Names, name lists and qualifier trees between layouts 1 and 8: results
// and target bytes against Python's encodings, round trips, name cuts in
// single- and multibyte code sets, allocation failures at every step.
#include <gtest/gtest.h>

#include <cstring>

#include "convert_alloc.h"
#include "tq/codeset.h"
#include "tq/layout_convert.h"

namespace {

using namespace convcheck;

const char *const kScript = "layout_convert.py";

const Side Q1 = side(xdr_TqQualifierStruct), Q8 = side(xdr_TqQualifierStruct8);
const Side O1 = side(xdr_TqFieldValueOrArithStruct), O8 = side(xdr_TqFieldValueOrArithStruct8);
const Side A1 = side(xdr_TqArithOpStruct), A8 = side(xdr_TqArithOpStruct8);
const Side N1 = side(xdr_TqNameList), N8 = side(xdr_TqNameList8), TSL = side(xdr_TqTextStringList);

const Convert Q_UP = as_convert(V1ToV8QualifierStruct), Q_DOWN = as_convert(V8ToV1QualifierStruct);
const Convert O_UP = as_convert(V1ToV8FieldValueOrArithStruct);
const Convert O_DOWN = as_convert(V8ToV1FieldValueOrArithStruct);

const Case kCases[] = {
    {"qual1_tree", Q1, Q_UP, Q8, 0, "qual8_tree1"},
    {"qual8_tree1", Q8, Q_DOWN, Q1, 0, "qual1_tree"},
    // a field condition becomes 1 = 1, wherever it stands
    {"qual8_tree5", Q8, Q_DOWN, Q1, 0, "qual1_tree_always"},
    {"qual8_field", Q8, Q_DOWN, Q1, 0, "qual1_always"},
    // missing qualifiers of a pair stay missing
    {"qual_andor_null", Q1, Q_UP, Q8, 0, "qual_andor_null"},
    {"qual_andor_null", Q8, Q_DOWN, Q1, 0, "qual_andor_null"},
    {"qual_or_second", Q1, Q_UP, Q8, 0, "qual_or_second"},
    {"qual8_andor_bad", Q8, Q_DOWN, Q1, 310, nullptr},
    {"arith6", A1, as_convert(V1ToV8ArithOpStruct), A8, 0, "arith6"},
    {"arith6", A8, as_convert(V8ToV1ArithOpStruct), A1, 0, "arith6"},
    {"operand_stat", O1, O_UP, O8, 0, "operand_stat"},
    {"operand_number", O8, O_DOWN, O1, 0, "operand_number"},
    {"operand_tag99", O1, O_UP, O8, 0, "operand_tag99"},
    {"operand_valuelist", O8, O_DOWN, O1, 0, "operand_valuelist"},
    {"operand_tag0", O1, O_UP, O8, 310, nullptr},
    {"operand_tag12", O1, O_UP, O8, 310, nullptr},
    {"operand_tag12", O8, O_DOWN, O1, 310, nullptr},
    {"operand8_tag24", O8, O_DOWN, O1, 310, nullptr},
    {"operand8_currency", O8, O_DOWN, O1, 310, nullptr},
    // names cut on the way down; a 65-byte server name without terminator
    {"query8_long", O8, O_DOWN, O1, 0, "query1_cut"},
    {"query8_full", O8, O_DOWN, O1, 0, "query1_full"},
    {"query1_full", O1, O_UP, O8, 0, "query8_full"},
    // name lists and text-string lists
    {"names8_mixed", N8, as_convert(V8ToV1NameList), N1, 0, "names1_kept"},
    {"names1_full", N1, as_convert(V1ToV8NameList), N8, 0, "names8_full"},
    {"names1_full", N1, as_convert(V1NameListToV8TextStringList), TSL, 0, "texts_full"},
    {"names8_full", N8, as_convert(TQNameListToV8TextStringList), TSL, 0, "texts_full"},
    {"texts_mixed", TSL, as_convert(V8TextStringListToV1NameList), N1, 0, "names1_kept"},
    {"names_empty", N8, as_convert(V8ToV1NameList), N1, 0, "names_empty"},
    // every name left out: an empty list whose array is still released
    {"names8_long", N8, as_convert(V8ToV1NameList), N1, 0, "names_empty"},
    {"names_empty", N1, as_convert(V1NameListToV8TextStringList), TSL, 0, "names_empty"},
};

TEST(ConvertQualifier, TargetBytesMatchPython) {
    for (const Case &c : kCases) run(kScript, c);
}

TEST(ConvertQualifier, RoundTripsAreLossless) {
    run_round_trip(kScript, "qual1_tree", Q1, Q_UP, Q8, Q_DOWN);
    run_round_trip(kScript, "qual_or_second", Q1, Q_UP, Q8, Q_DOWN);
    run_round_trip(kScript, "query1_full", O1, O_UP, O8, O_DOWN);
    run_round_trip(kScript, "names1_full", N1, as_convert(V1ToV8NameList), N8, as_convert(V8ToV1NameList));
}

TEST(ConvertQualifier, MissingArguments) {
    TqQualifierStruct q1{};
    TqQualifierStruct8 q8{};
    EXPECT_EQ(V1ToV8QualifierStruct(nullptr, &q8), 233u);
    EXPECT_EQ(V1ToV8QualifierStruct(&q1, nullptr), 233u);
    EXPECT_EQ(V8ToV1QueryValueStruct(nullptr, nullptr), 233u);
    EXPECT_EQ(V8ToV1NameList(nullptr, nullptr), 233u);
    EXPECT_EQ(V1NameListToV8TextStringList(nullptr, nullptr), 233u);
    // The single name cut does nothing and succeeds.
    TqNameType n1;
    std::memset(n1, 'x', sizeof n1);
    EXPECT_EQ(V8ToV1NameType(nullptr, n1), 0u);
    EXPECT_EQ(n1[0], 'x');
}

// Moved members leave the source; a value operand up leaves the source's
// value zeroed and the destination owning it.
TEST(ConvertQualifier, MovedValueLeavesSource) {
    TqFieldValueOrArithStruct src{};
    src.tag = 2;
    src.u.value.dataType = 4;
    src.u.value.u.charVal = strdup("moved");
    TqFieldValueOrArithStruct8 dst{};
    ASSERT_EQ(V1ToV8FieldValueOrArithStruct(&src, &dst), 0u);
    EXPECT_EQ(src.u.value.u.charVal, nullptr);
    EXPECT_EQ(src.u.value.dataType, 0u);
    EXPECT_STREQ(dst.u.value.u.charVal, "moved");
    slxdr_free(nullptr, as_codec(xdr_TqFieldValueOrArithStruct8), &dst);
    slxdr_free(nullptr, as_codec(xdr_TqFieldValueOrArithStruct), &src);
}

// ---- Name cuts by code set --------------------------------------------------

struct CutCase {
    int codeSet;            // 0 windows-1252 (the C locale), 65 UTF-8, 5 Shift_JIS
    const char *text;       // the 255-byte name's text (may fill the array)
    size_t length;
    size_t kept;            // bytes of the 31-byte result
};

std::string rep(const char *s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(ConvertQualifier, NamesCutOnCharacterBoundaries) {
    const std::string a30 = rep("a", 30), a31 = rep("a", 31);
    // UTF-8: 14 two-byte characters and "a" are 29 bytes; one more "é" would end at 31.
    const std::string u = rep("\xC3\xA9", 14) + "a" + "\xC3\xA9";
    // Shift_JIS: "a" then 15 two-byte characters (31 bytes): the lead byte at 30 goes.
    const std::string sj = "a" + rep("\x82\xA0", 15);
    // A stray trail byte counts as one character.
    const std::string stray = rep("\xA0", 31);
    const std::string full(255, 'z');  // no terminator anywhere
    // UTF-8: a base letter with eight combining marks is one 17-byte character;
    // after 14 bytes it would end at 31, so it goes whole.
    const std::string marks = rep("a", 14) + "e" + rep("\xCC\x81", 8);
    const CutCase cases[] = {
        {0, a30.c_str(), 30, 30},       {0, a31.c_str(), 31, 30},  {65, a30.c_str(), 30, 30},
        {65, u.c_str(), u.size(), 29},  {5, sj.c_str(), sj.size(), 29},
        {5, stray.c_str(), stray.size(), 30}, {0, full.c_str(), 255, 30}, {65, full.c_str(), 255, 30},
        {65, marks.c_str(), marks.size(), 14},
    };
    int before = InitMbutilExt(0);
    for (const CutCase &c : cases) {
        InitMbutilExt(c.codeSet);
        TqNameType8 src;
        std::memset(src, 0, sizeof src);
        std::memcpy(src, c.text, c.length);
        TqNameType dst;
        std::memset(dst, kPoison, sizeof dst);
        EXPECT_EQ(V8ToV1NameType(src, dst), 0u);
        EXPECT_EQ(strnlen(dst, sizeof dst), c.kept) << "code set " << c.codeSet << " length " << c.length;
        EXPECT_EQ(std::memcmp(dst, c.text, c.kept), 0);
        EXPECT_TRUE(all_zero(dst + c.kept, sizeof dst - c.kept));
    }
    InitMbutilExt(before);
}

// A 31-byte name that fills its array (no terminator) widens into a
// terminated 255-byte name.
TEST(ConvertQualifier, UnterminatedNameWidens) {
    TqNameType src;
    std::memset(src, 'q', sizeof src);
    TqNameType8 dst;
    std::memset(dst, kPoison, sizeof dst);
    ASSERT_EQ(V1ToV8NameType(src, dst), 0u);
    EXPECT_EQ(strnlen(dst, sizeof dst), 31u);
    EXPECT_TRUE(all_zero(dst + 31, sizeof dst - 31));
}

// ---- Allocation failures ------------------------------------------------------

// Every allocation of each successful case fails in turn: the result is 154,
// the destination zeroed; the sanitizer build shows any leak.
TEST(ConvertQualifier, AllocationFailures) { run_allocation_failures(kScript, kCases); }

}  // namespace
