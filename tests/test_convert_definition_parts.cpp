// Workflow connections, character menus, field limits and field mappings
// between their older layouts and layout 8: target bytes against Python's
// encodings for every kind, round trips, what is copied or moved, allocation
// failures at every step, missing arguments.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "convert_alloc.h"
#include "tq/layout_convert.h"

namespace {

using namespace convcheck;

// Cases are found by this script name plus a case name. The helpers that load source records and
// expected bytes both take the pair, so a name used in the tests below must exist in that script.
const char *const kScript = "convert_definition_parts.py";

// Each pair holds the older layout first and layout 8 second, with the digit in the constant
// naming the layout. A Side ties a record type to its codec routine and carries the record's size,
// which is what lets a Value be built for a type the test picks at run time.
const Side WF1 = side(xdr_TqWorkflowConnectStruct), WF8 = side(xdr_TqWorkflowConnectStruct8);
const Side M2 = side(xdr_TqCharMenuStruct2), M8 = side(xdr_TqCharMenuStruct8);
const Side MU2 = side(xdr_TqCharMenuUnion2), MU8 = side(xdr_TqCharMenuUnion8);
// The older item type has no number in its name and its converters are called V1ToV8 and V8ToV1,
// yet it pairs with the layout 2 menus here. The field limit list does the same beside layout 7,
// so go by the codec routine and not by the digit when adding rows.
const Side MI2 = side(xdr_TqCharMenuItemStruct), MI8 = side(xdr_TqCharMenuItemStruct8);
const Side ML2 = side(xdr_TqCharMenuItemList2), ML8 = side(xdr_TqCharMenuItemList8);
const Side FL7 = side(xdr_TqFieldLimitStruct7), FL8 = side(xdr_TqFieldLimitStruct8);
const Side FLL7 = side(xdr_TqFieldLimitList), FLL8 = side(xdr_TqFieldLimitList8);
const Side FM1 = side(xdr_TqFieldMappingStruct), FM8 = side(xdr_TqFieldMappingStruct8);
const Side FML1 = side(xdr_TqFieldMappingList), FML8 = side(xdr_TqFieldMappingList8);

// UP converts to layout 8 and DOWN converts from it. as_convert gives the typed converters one
// common type, so a table can hold them side by side and call them on untyped record pointers;
// nothing then checks that a row's sides fit its converter.
const Convert WF_UP = as_convert(V1ToV8WorkflowConnectStruct);
const Convert WF_DOWN = as_convert(V8ToV1WorkflowConnectStruct);
const Convert M_UP = as_convert(V2ToV8CharMenuStruct), M_DOWN = as_convert(V8ToV2CharMenuStruct);
const Convert MU_UP = as_convert(V2ToV8CharMenuUnion), MU_DOWN = as_convert(V8ToV2CharMenuUnion);
const Convert MI_UP = as_convert(V1ToV8CharMenuItemStruct), MI_DOWN = as_convert(V8ToV1CharMenuItemStruct);
const Convert ML_UP = as_convert(V2ToV8CharMenuItemList), ML_DOWN = as_convert(V8ToV2CharMenuItemList);
const Convert FL_UP = as_convert(V7ToV8FieldLimitStruct), FL_DOWN = as_convert(V8ToV7FieldLimitStruct);
const Convert FLL_UP = as_convert(V1ToV8FieldLimitList), FLL_DOWN = as_convert(V8ToV1FieldLimitList);
const Convert FM_UP = as_convert(V1ToV8FieldMappingStruct), FM_DOWN = as_convert(V8ToV1FieldMappingStruct);
const Convert FML_UP = as_convert(V1ToV8FieldMappingList), FML_DOWN = as_convert(V8ToV1FieldMappingList);

// A row reads: source case, source side, converter, target side, expected result, expected target
// case. A refused row has nullptr last, since there are no bytes to compare: fl8_enum_items going
// down must return 8949, and fl8_view 310. A row may also succeed with a reduced record:
// fm8_vendor returns 0 and must encode as fm_1. Where the first and last names are equal, as in
// wf_0, the same bytes serve both layouts.
const Case kCases[] = {
    // workflow connections: names copied; a long one left out going down; a
    // missing list stays missing
    {"wf_0", WF1, WF_UP, WF8, 0, "wf_0"},
    {"wf_0", WF8, WF_DOWN, WF1, 0, "wf_0"},
    {"wf_nolist", WF1, WF_UP, WF8, 0, "wf_nolist"},
    {"wf_nolist", WF8, WF_DOWN, WF1, 0, "wf_nolist"},
    {"wf1", WF1, WF_UP, WF8, 0, "wf8"},
    {"wf8", WF8, WF_DOWN, WF1, 0, "wf1"},
    {"wf8_long", WF8, WF_DOWN, WF1, 0, "wf1_kept"},
    {"wf_empty", WF8, WF_DOWN, WF1, 0, "wf_empty"},
    // menus: every kind both ways; a tree with a value, a child, a missing
    // child and an empty item; labels cut; five label fields to one
    {"menu_0", M2, M_UP, M8, 0, "menu_0"},
    {"menu_0", M8, M_DOWN, M2, 0, "menu_0"},
    {"menu2_tree", M2, M_UP, M8, 0, "menu8_tree"},
    {"menu8_tree", M8, M_DOWN, M2, 0, "menu2_tree"},
    {"menu8_tree_long", M8, M_DOWN, M2, 0, "menu2_tree_cut"},
    {"menu2_query", M2, M_UP, M8, 0, "menu8_query"},
    {"menu8_query", M8, M_DOWN, M2, 0, "menu2_query"},
    {"menu8_query_five", M8, M_DOWN, M2, 0, "menu2_query_five"},
    {"menu8_query_bad", M8, M_DOWN, M2, 310, nullptr},
    {"menu_file", M2, M_UP, M8, 0, "menu_file"},
    {"menu_file", M8, M_DOWN, M2, 0, "menu_file"},
    {"menu2_sql", M2, M_UP, M8, 0, "menu8_sql"},
    {"menu8_sql", M8, M_DOWN, M2, 0, "menu2_sql"},
    {"menu8_sql_five", M8, M_DOWN, M2, 0, "menu2_sql_five"},
    {"menu8_search", M8, M_DOWN, M2, 310, nullptr},
    {"menu8_dd", M8, M_DOWN, M2, 310, nullptr},
    {"menu8_tree_search", M8, M_DOWN, M2, 310, nullptr},
    {"mu_text", MU2, MU_UP, MU8, 0, "mu_text"},
    {"mu_text", MU8, MU_DOWN, MU2, 0, "mu_text"},
    {"mu_nochild", MU2, MU_UP, MU8, 0, "mu_nochild"},
    {"mu_nochild", MU8, MU_DOWN, MU2, 0, "mu_nochild"},
    {"mu2_child", MU2, MU_UP, MU8, 0, "mu8_child"},
    {"mu8_child", MU8, MU_DOWN, MU2, 0, "mu2_child"},
    {"mi2", MI2, MI_UP, MI8, 0, "mi8"},
    {"mi8", MI8, MI_DOWN, MI2, 0, "mi2"},
    {"ml_empty", ML2, ML_UP, ML8, 0, "ml_empty"},
    {"ml2", ML2, ML_UP, ML8, 0, "ml8"},
    {"ml8", ML8, ML_DOWN, ML2, 0, "ml2"},
    {"ml8_bad", ML8, ML_DOWN, ML2, 310, nullptr},
    // field limits: every data type both ways
    {"fl_0", FL7, FL_UP, FL8, 0, "fl_0"},
    {"fl_7", FL8, FL_DOWN, FL7, 0, "fl_7"},
    {"fl_9", FL7, FL_UP, FL8, 0, "fl_9"},
    {"fl_int", FL7, FL_UP, FL8, 0, "fl_int"},
    {"fl_int", FL8, FL_DOWN, FL7, 0, "fl_int"},
    {"fl_real", FL7, FL_UP, FL8, 0, "fl_real"},
    {"fl_real", FL8, FL_DOWN, FL7, 0, "fl_real"},
    {"fl3_char", FL7, FL_UP, FL8, 0, "fl8_char"},
    {"fl8_char", FL8, FL_DOWN, FL7, 0, "fl3_char"},
    {"fl8_char_long", FL8, FL_DOWN, FL7, 0, "fl3_char_cut"},
    {"fl_diary", FL7, FL_UP, FL8, 0, "fl_diary"},
    {"fl_diary", FL8, FL_DOWN, FL7, 0, "fl_diary"},
    {"fl7_enum", FL7, FL_UP, FL8, 0, "fl8_enum"},
    {"fl8_enum", FL8, FL_DOWN, FL7, 0, "fl7_enum"},
    {"fl7_enum8", FL7, FL_UP, FL8, 0, "fl8_enum8"},
    {"fl8_enum8", FL8, FL_DOWN, FL7, 0, "fl7_enum8"},
    {"fl7_enum_none", FL7, FL_UP, FL8, 0, "fl8_enum_none"},
    {"fl8_enum_none", FL8, FL_DOWN, FL7, 0, "fl7_enum_none"},
    {"fl8_enum_long", FL8, FL_DOWN, FL7, 0, "fl7_enum_cut"},
    {"fl8_enum_items", FL8, FL_DOWN, FL7, 8949, nullptr},
    {"fl8_enum_query", FL8, FL_DOWN, FL7, 8949, nullptr},
    {"fl_decimal", FL7, FL_UP, FL8, 0, "fl_decimal"},
    {"fl_decimal", FL8, FL_DOWN, FL7, 0, "fl_decimal"},
    {"fl_attach", FL7, FL_UP, FL8, 0, "fl_attach"},
    {"fl_attach", FL8, FL_DOWN, FL7, 0, "fl_attach"},
    {"fl7_table", FL7, FL_UP, FL8, 0, "fl8_table"},
    {"fl8_table", FL8, FL_DOWN, FL7, 0, "fl7_table"},
    {"fl8_table_long", FL8, FL_DOWN, FL7, 0, "fl7_table_cut"},
    {"fl8_table_bad", FL8, FL_DOWN, FL7, 310, nullptr},
    {"fl7_column", FL7, FL_UP, FL8, 0, "fl8_column"},
    {"fl8_column_source", FL8, FL_DOWN, FL7, 0, "fl7_column"},
    {"fl8_currency", FL8, FL_DOWN, FL7, 310, nullptr},
    {"fl8_date", FL8, FL_DOWN, FL7, 310, nullptr},
    {"fl8_view", FL8, FL_DOWN, FL7, 310, nullptr},
    {"fl8_display", FL8, FL_DOWN, FL7, 310, nullptr},
    {"fll_empty", FLL7, FLL_UP, FLL8, 0, "fll_empty"},
    {"fll7", FLL7, FLL_UP, FLL8, 0, "fll8"},
    {"fll8", FLL8, FLL_DOWN, FLL7, 0, "fll7"},
    {"fll8_bad", FLL8, FLL_DOWN, FLL7, 8949, nullptr},
    // field mappings: every kind both ways
    {"fm_0", FM1, FM_UP, FM8, 0, "fm_0"},
    {"fm_1", FM8, FM_DOWN, FM1, 0, "fm_1"},
    {"fm_join", FM1, FM_UP, FM8, 0, "fm_join"},
    {"fm_join", FM8, FM_DOWN, FM1, 0, "fm_join"},
    {"fm1_view", FM1, FM_UP, FM8, 0, "fm8_view"},
    {"fm8_view", FM8, FM_DOWN, FM1, 0, "fm1_view"},
    {"fm8_view_long", FM8, FM_DOWN, FM1, 0, "fm1_view_cut"},
    {"fm8_vendor", FM8, FM_DOWN, FM1, 0, "fm_1"},
    {"fml1", FML1, FML_UP, FML8, 0, "fml8"},
    {"fml8", FML8, FML_DOWN, FML1, 0, "fml1"},
    {"fml8_vendor", FML8, FML_DOWN, FML1, 0, "fml1_vendor"},
};

TEST(ConvertDefinitionParts, TargetBytesMatchPython) {
    // Each row names its own source case and both sides, so no row builds on the result of an
    // earlier one.
    for (const Case &c : kCases) run(kScript, c);
}

TEST(ConvertDefinitionParts, RoundTripsAreLossless) {
    // A row gives the starting case and side, the converter out, the middle side and the converter
    // back. Only cases that lose nothing belong here: menu8_tree_long has its labels cut going
    // down and fm8_vendor loses its kind, so neither could come back. wf8 and menu_file start at
    // layout 8 and go down first; the others start at the older layout.
    const RoundTrip trips[] = {
        {"wf1", WF1, WF_UP, WF8, WF_DOWN},          {"wf8", WF8, WF_DOWN, WF1, WF_UP},
        {"menu2_tree", M2, M_UP, M8, M_DOWN},       {"menu2_query", M2, M_UP, M8, M_DOWN},
        {"menu2_sql", M2, M_UP, M8, M_DOWN},        {"menu_file", M8, M_DOWN, M2, M_UP},
        {"fll7", FLL7, FLL_UP, FLL8, FLL_DOWN},     {"fl7_table", FL7, FL_UP, FL8, FL_DOWN},
        {"fl7_column", FL7, FL_UP, FL8, FL_DOWN},   {"fl_decimal", FL7, FL_UP, FL8, FL_DOWN},
        {"fl7_enum8", FL7, FL_UP, FL8, FL_DOWN},    {"fml1", FML1, FML_UP, FML8, FML_DOWN},
    };
    run_round_trips(kScript, trips);
}

// Kinds the source's codec never decodes, set in memory: refused, except the
// view and display limits going up, which come up empty.
TEST(ConvertDefinitionParts, KindsByMemory) {
    // A row gives the converter, the source size, the kind to plant, the target size and the
    // expected result. Sizes stand in for sides because these records do not come from a codec.
    // Types 42 and 43 going up are left out, since they succeed and are checked in the loop below.
    const KindCase kinds[] = {
        {WF_UP, sizeof(TqWorkflowConnectStruct), 2, sizeof(TqWorkflowConnectStruct8), 310},
        {WF_DOWN, sizeof(TqWorkflowConnectStruct8), 2, sizeof(TqWorkflowConnectStruct), 310},
        {M_UP, sizeof(TqCharMenuStruct2), 5, sizeof(TqCharMenuStruct8), 310},
        {M_UP, sizeof(TqCharMenuStruct2), 6, sizeof(TqCharMenuStruct8), 310},
        {M_DOWN, sizeof(TqCharMenuStruct8), 7, sizeof(TqCharMenuStruct2), 310},
        {MU_UP, sizeof(TqCharMenuUnion2), 3, sizeof(TqCharMenuUnion8), 310},
        {MU_DOWN, sizeof(TqCharMenuUnion8), 3, sizeof(TqCharMenuUnion2), 310},
        {FL_UP, sizeof(TqFieldLimitStruct7), 12, sizeof(TqFieldLimitStruct8), 310},
        {FL_UP, sizeof(TqFieldLimitStruct7), 13, sizeof(TqFieldLimitStruct8), 310},
        {FL_UP, sizeof(TqFieldLimitStruct7), 1, sizeof(TqFieldLimitStruct8), 310},
        {FL_DOWN, sizeof(TqFieldLimitStruct8), 44, sizeof(TqFieldLimitStruct7), 310},
        {FM_UP, sizeof(TqFieldMappingStruct), 4, sizeof(TqFieldMappingStruct8), 310},
        {FM_UP, sizeof(TqFieldMappingStruct), 5, sizeof(TqFieldMappingStruct8), 310},
        {FM_DOWN, sizeof(TqFieldMappingStruct8), 5, sizeof(TqFieldMappingStruct), 310},
    };
    run_kinds(kinds);
    // The two directions differ on purpose in what is expected: fl8_view and fl8_display are
    // refused with 310 going down in kCases, while types 42 and 43 going up must return 0 and give
    // those same layout 8 encodings.
    for (unsigned int type : {42u, 43u}) {
        TqFieldLimitStruct7 src{};
        src.dataType = type;
        Value dst(FL8);
        // The expected record is an empty limit, so the target starts out filled with poison. A
        // converter that set the type and left the rest alone would otherwise go unnoticed if the
        // memory happened to be zero.
        std::memset(dst.p, kPoison, FL8.size);
        ASSERT_EQ(V7ToV8FieldLimitStruct(&src, static_cast<TqFieldLimitStruct8 *>(dst.p)), 0u);
        expect_encodes(dst, golden_case(kScript, type == 42 ? "fl8_view" : "fl8_display"), "empty limit");
    }
    // An enumeration of a kind no layout has.
    TqFieldLimitStruct8 e{};
    // Type 6 itself is accepted, as the last check in MissingArguments shows with kind 1. The
    // refusal here must therefore come from the inner enumeration kind, 4, and not from the data
    // type.
    e.dataType = 6;
    e.u.enumLimits.kind = 4;
    TqFieldLimitStruct7 out;
    std::memset(&out, kPoison, sizeof out);
    EXPECT_EQ(V8ToV7FieldLimitStruct(&e, &out), 310u);
    // A refused conversion must leave the target cleared, not half written or untouched. The check
    // covers the whole struct, padding included, so clearing it member by member may not be enough
    // to pass.
    EXPECT_TRUE(all_zero(&out, sizeof out));
}

// Menu values are duplicated, the source keeping its own; a form-name list
// is copied; a pattern text, a file name and an SQL command move.
TEST(ConvertDefinitionParts, CopiedAndMovedMembers) {
    Value mu(MU8), mu2(MU2);
    decode_source(kScript, "mu_text", mu);
    auto *u8 = static_cast<TqCharMenuUnion8 *>(mu.p);
    auto *u2 = static_cast<TqCharMenuUnion2 *>(mu2.p);
    ASSERT_EQ(V8ToV2CharMenuUnion(u8, u2), 0u);
    // A moved string would have left null in the source, so this check comes before the two
    // pointers are compared.
    ASSERT_NE(u8->u.value, nullptr);
    // Different addresses with equal text together prove a duplicate. If both unions held the same
    // address, they could not each release their string.
    EXPECT_NE(u8->u.value, u2->u.value);
    EXPECT_STREQ(u8->u.value, u2->u.value);

    Value wf(WF1), wf8(WF8);
    decode_source(kScript, "wf1", wf);
    ASSERT_EQ(WF_UP(wf.p, wf8.p), 0u);
    // The source is encoded again after the conversion and compared with the very case it was
    // decoded from, so a list taken away or a name changed in the source would show up as
    // different bytes.
    expect_encodes(wf, golden_case(kScript, "wf1"), "form names stay with the source");

    // The offset lets one loop reach pointers that sit in unrelated record types. It is applied to
    // the source record; the target's offset comes from the separate array below.
    struct Moved {
        const char *from;
        Side source;
        Convert convert;
        Side target;
        size_t at;  // the moved pointer in both unions
    };
    const Moved moved[] = {
        {"fl3_char", FL7, FL_UP, FL8, offsetof(TqFieldLimitStruct7, u.charLimits.text)},
        {"menu_file", M2, M_UP, M8, offsetof(TqCharMenuStruct2, u.file.fileName)},
        {"menu2_sql", M2, M_UP, M8, offsetof(TqCharMenuStruct2, u.sql.sqlCommand)},
        {"fl_decimal", FL7, FL_UP, FL8, offsetof(TqFieldLimitStruct7, u.decimalLimits.low)},
    };
    // Entry k belongs to row k of moved. The loop runs to the size of moved, so a row added there
    // needs its offset added here at the same position, or the loop reads past the end of this
    // array.
    const size_t target_at[] = {offsetof(TqFieldLimitStruct8, u.charLimits.text),
                                offsetof(TqCharMenuStruct8, u.file.fileName),
                                offsetof(TqCharMenuStruct8, u.sql.sqlCommand),
                                offsetof(TqFieldLimitStruct8, u.decimalLimits.low)};
    for (size_t k = 0; k < std::size(moved); ++k) {
        const Moved &m = moved[k];
        Value src(m.source), dst(m.target);
        decode_source(kScript, m.from, src);
        char *before;
        // The pointer is copied out as bytes because the record's type is known only by its offset
        // and size. It has to be read before the conversion, which is expected to clear it.
        std::memcpy(&before, static_cast<char *>(src.p) + m.at, sizeof before);
        // With a null pointer in the source, both checks at the end of the loop would pass
        // although nothing had moved.
        ASSERT_NE(before, nullptr) << m.from;
        ASSERT_EQ(m.convert(src.p, dst.p), 0u) << m.from;
        char *left, *taken;
        std::memcpy(&left, static_cast<char *>(src.p) + m.at, sizeof left);
        std::memcpy(&taken, static_cast<char *>(dst.p) + target_at[k], sizeof taken);
        // Both halves are needed: the target holding the old address shows that the text was not
        // copied, and null in the source shows that ownership has passed on, so that only one
        // record will release it.
        EXPECT_EQ(left, nullptr) << m.from;
        EXPECT_EQ(taken, before) << m.from;
    }
}

// The whole table is used, refused rows included, so a new row in kCases is also exercised here
// with failing allocations.
TEST(ConvertDefinitionParts, AllocationFailures) { run_allocation_failures(kScript, kCases); }

TEST(ConvertDefinitionParts, MissingArguments) {
    TqCharMenuStruct2 m2{};
    TqFieldLimitStruct8 f8{};
    // One call has only the target missing, one has only the source missing, and the others lack
    // both. Some converters for inner parts, such as V8ToV3CharLimitsStruct, are called directly
    // here although no table row names them.
    const unsigned int results[] = {
        V1ToV8WorkflowConnectStruct(nullptr, nullptr),
        V8ToV1WorkflowConnectStruct(nullptr, nullptr),
        V2ToV8CharMenuStruct(&m2, nullptr),
        V8ToV2CharMenuStruct(nullptr, nullptr),
        V2ToV8CharMenuUnion(nullptr, nullptr),
        V8ToV1CharMenuItemStruct(nullptr, nullptr),
        V2ToV8CharMenuItemList(nullptr, nullptr),
        V1ToV8CharMenuQueryStruct(nullptr, nullptr),
        V8ToV3CharLimitsStruct(nullptr, nullptr),
        V7ToV8TableLimitsStruct(nullptr, nullptr),
        V7ToV8FieldLimitStruct(nullptr, &f8),
        V8ToV1FieldLimitList(nullptr, nullptr),
        V1ToV8FieldMappingStruct(nullptr, nullptr),
        V8ToV1FieldMappingList(nullptr, nullptr),
    };
    // A failure shows the value returned but not the call it came from, since the results are
    // collected first and compared afterwards.
    for (unsigned int r : results) EXPECT_EQ(r, 233u);
    // A count beside a missing array is an empty list.
    TqFieldMappingList l1{4, nullptr};
    // The target starts with a count of 9 so that the expected 0 has to be written by the
    // converter: 4 in the source with no array must become 0, not 4, and not a leftover 9.
    TqFieldMappingList8 l8{9, nullptr};
    EXPECT_EQ(V1ToV8FieldMappingList(&l1, &l8), 0u);
    EXPECT_EQ(l8.count, 0u);
    TqFieldLimitStruct8 en{};
    en.dataType = 6;
    en.u.enumLimits.kind = 1;
    // The same rule one level down: an enumeration that claims five names but has no array
    // attached must arrive in layout 7 as an empty list, not be refused.
    en.u.enumLimits.u.names.count = 5;
    TqFieldLimitStruct7 e7;
    // Poison again makes sure that the zero count and the null array are written by the converter
    // and were not there beforehand.
    std::memset(&e7, kPoison, sizeof e7);
    EXPECT_EQ(V8ToV7FieldLimitStruct(&en, &e7), 0u);
    EXPECT_EQ(e7.u.enumLimits.count, 0u);
    EXPECT_EQ(e7.u.enumLimits.items, nullptr);
}

}  // namespace
