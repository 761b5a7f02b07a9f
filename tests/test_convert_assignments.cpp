// Field assignments between layouts 4 and 8, join, view and compound
// schemas between layouts 1 and 8: target bytes against Python's
// encodings, every kind, round trips, moved members, name cuts by code
// set, allocation failures at every step, missing arguments.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "convert_alloc.h"
#include "tq/codeset.h"
#include "tq/layout_convert.h"

namespace {

using namespace convcheck;

const char *const kScript = "convert_assignments.py";

const Side AF4 = side(xdr_TqAssignFieldStruct4), AF8 = side(xdr_TqAssignFieldStruct8);
const Side A4 = side(xdr_TqAssignStruct4), A8 = side(xdr_TqAssignStruct8);
const Side L4 = side(xdr_TqAssignList4), L8 = side(xdr_TqAssignList8);
const Side AR4 = side(xdr_TqArithOpAssignStruct4), AR8 = side(xdr_TqArithOpAssignStruct8);
const Side F4 = side(xdr_TqFunctionAssignStruct4), F8 = side(xdr_TqFunctionAssignStruct8);
const Side J1 = side(xdr_TqJoinSchema), J8 = side(xdr_TqJoinSchema8);
const Side VW1 = side(xdr_TqViewSchema), VW8 = side(xdr_TqViewSchema8);
const Side CS1 = side(xdr_TqCompoundSchema), CS8 = side(xdr_TqCompoundSchema8);

const Convert AF_UP = as_convert(V4ToV8AssignFieldStruct), AF_DOWN = as_convert(V8ToV4AssignFieldStruct);
const Convert A_UP = as_convert(V4ToV8AssignStruct), A_DOWN = as_convert(V8ToV4AssignStruct);
const Convert L_UP = as_convert(V4ToV8AssignList), L_DOWN = as_convert(V8ToV4AssignList);
const Convert J_UP = as_convert(V1ToV8JoinSchema), J_DOWN = as_convert(V8ToV1JoinSchema);
const Convert VW_UP = as_convert(V1ToV8ViewSchema), VW_DOWN = as_convert(V8ToV1ViewSchema);
const Convert CS_UP = as_convert(V1ToV8CompoundSchema), CS_DOWN = as_convert(V8ToV1CompoundSchema);

const Case kCases[] = {
    // assign-field: each detail; a long schema name cut, a field condition
    // down as 1 = 1; a qualifier layout 4 cannot hold
    {"af4", AF4, AF_UP, AF8, 0, "af8"},
    {"af8", AF8, AF_DOWN, AF4, 0, "af4"},
    {"af4_stat", AF4, AF_UP, AF8, 0, "af8_stat"},
    {"af8_field", AF8, AF_DOWN, AF4, 0, "af4_field"},
    {"af8_long", AF8, AF_DOWN, AF4, 0, "af4_cut"},
    {"af8_badqual", AF8, AF_DOWN, AF4, 310, nullptr},
    // assignments: every kind, both directions
    {"a_empty", A4, A_UP, A8, 0, "a_empty"},
    {"a_empty", A8, A_DOWN, A4, 0, "a_empty"},
    {"a_value", A4, A_UP, A8, 0, "a_value"},
    {"a_value", A8, A_DOWN, A4, 0, "a_value"},
    {"a4_field", A4, A_UP, A8, 0, "a8_field"},
    {"a8_field", A8, A_DOWN, A4, 0, "a4_field"},
    {"a_field_absent", A4, A_UP, A8, 0, "a_field_absent"},
    {"a_field_absent", A8, A_DOWN, A4, 0, "a_field_absent"},
    {"a_text", A4, A_UP, A8, 0, "a_text"},
    {"a_text", A8, A_DOWN, A4, 0, "a_text"},
    {"a_arith_unary", A4, A_UP, A8, 0, "a_arith_unary"},
    {"a_arith_unary", A8, A_DOWN, A4, 0, "a_arith_unary"},
    {"a_arith_absent", A8, A_DOWN, A4, 0, "a_arith_absent"},
    {"a_function_empty", A4, A_UP, A8, 0, "a_function_empty"},
    {"a_function_absent", A4, A_UP, A8, 0, "a_function_absent"},
    {"a_dde", A4, A_UP, A8, 0, "a_dde"},
    {"a_dde", A8, A_DOWN, A4, 0, "a_dde"},
    {"a_sql", A4, A_UP, A8, 0, "a_sql"},
    {"a_sql", A8, A_DOWN, A4, 0, "a_sql"},
    // a plug-in call, which layout 4 lacks, becomes an empty assignment
    {"a8_filter_api", A8, A_DOWN, A4, 0, "a_empty"},
    {"a4_nested", A4, A_UP, A8, 0, "a8_nested"},
    {"a8_nested", A8, A_DOWN, A4, 0, "a4_nested"},
    {"a8_nested_bad", A8, A_DOWN, A4, 310, nullptr},
    {"arith_body", AR4, as_convert(V4ToV8ArithOpAssignStruct), AR8, 0, "arith_body"},
    {"arith_body", AR8, as_convert(V8ToV4ArithOpAssignStruct), AR4, 0, "arith_body"},
    {"function_body", F4, as_convert(V4ToV8FunctionAssignStruct), F8, 0, "function_body"},
    {"function_body", F8, as_convert(V8ToV4FunctionAssignStruct), F4, 0, "function_body"},
    // lists: empty, mixed, one element refused half-way
    {"list_empty", L4, L_UP, L8, 0, "list_empty"},
    {"list4", L4, L_UP, L8, 0, "list8"},
    {"list8", L8, L_DOWN, L4, 0, "list4"},
    {"list8_api", L8, L_DOWN, L4, 0, "list4_api"},
    {"list8_bad", L8, L_DOWN, L4, 310, nullptr},
    // join and view schemas
    {"join1", J1, J_UP, J8, 0, "join8"},
    {"join8", J8, J_DOWN, J1, 0, "join1"},
    {"join8_long", J8, J_DOWN, J1, 0, "join1_cut"},
    {"join8_bad", J8, J_DOWN, J1, 310, nullptr},
    // the trailing text of layout 1 stays behind going up, is empty going down
    {"view1", VW1, VW_UP, VW8, 0, "view8"},
    {"view8", VW8, VW_DOWN, VW1, 0, "view1_notext"},
    {"view8_long", VW8, VW_DOWN, VW1, 0, "view1_cut"},
    // compound schemas: every kind
    {"cs_0", CS1, CS_UP, CS8, 0, "cs_0"},
    {"cs_1", CS8, CS_DOWN, CS1, 0, "cs_1"},
    {"cs_4", CS1, CS_UP, CS8, 0, "cs_4"},
    {"cs_4", CS8, CS_DOWN, CS1, 0, "cs_4"},
    {"cs1_join", CS1, CS_UP, CS8, 0, "cs8_join"},
    {"cs8_join", CS8, CS_DOWN, CS1, 0, "cs1_join"},
    {"cs1_view", CS1, CS_UP, CS8, 0, "cs8_view"},
    {"cs8_view", CS8, CS_DOWN, CS1, 0, "cs1_view"},
    {"cs1_vendor", CS1, CS_UP, CS8, 310, nullptr},
    {"cs8_vendor", CS8, CS_DOWN, CS1, 0, "cs_1"},
    {"cs8_join_bad", CS8, CS_DOWN, CS1, 310, nullptr},
};

TEST(ConvertAssignments, TargetBytesMatchPython) {
    for (const Case &c : kCases) run(kScript, c);
}

TEST(ConvertAssignments, RoundTripsAreLossless) {
    const RoundTrip trips[] = {
        {"af4", AF4, AF_UP, AF8, AF_DOWN},        {"af4_stat", AF4, AF_UP, AF8, AF_DOWN},
        {"a4_nested", A4, A_UP, A8, A_DOWN},      {"a8_nested", A8, A_DOWN, A4, A_UP},
        {"list4", L4, L_UP, L8, L_DOWN},          {"join1", J1, J_UP, J8, J_DOWN},
        {"view1_notext", VW1, VW_UP, VW8, VW_DOWN}, {"cs1_join", CS1, CS_UP, CS8, CS_DOWN},
        {"cs8_view", CS8, CS_DOWN, CS1, CS_UP},
    };
    run_round_trips(kScript, trips);
}

// Kinds the source's codec never decodes, set in memory.
TEST(ConvertAssignments, UnknownKindsAreRefused) {
    const KindCase kinds[] = {
        {A_UP, sizeof(TqAssignStruct4), 8, sizeof(TqAssignStruct8), 310},
        {A_UP, sizeof(TqAssignStruct4), 9, sizeof(TqAssignStruct8), 310},
        {A_DOWN, sizeof(TqAssignStruct8), 9, sizeof(TqAssignStruct4), 310},
        {CS_UP, sizeof(TqCompoundSchema), 6, sizeof(TqCompoundSchema8), 310},
        {CS_DOWN, sizeof(TqCompoundSchema8), 6, sizeof(TqCompoundSchema), 310},
    };
    run_kinds(kinds);
}

// What moves leaves the source: the currency part of a field detail, a
// process text; what is converted or duplicated stays.
TEST(ConvertAssignments, MovedMembersLeaveTheSource) {
    Value src(AF4), dst(AF8);
    decode_source(kScript, "af4", src);
    auto *s = static_cast<TqAssignFieldStruct4 *>(src.p);
    TqCurrencyPartStruct *part = s->detail.u.currencyPart;
    ASSERT_EQ(V4ToV8AssignFieldStruct(s, static_cast<TqAssignFieldStruct8 *>(dst.p)), 0u);
    EXPECT_EQ(static_cast<TqAssignFieldStruct8 *>(dst.p)->detail.u.currencyPart, part);
    // what is left is a record its codec still encodes and releases
    expect_encodes(src, golden_case(kScript, "af4_moved"), "assign-field source");

    Value a8(A8), a4(A4);
    decode_source(kScript, "a_text", a8);
    auto *t = static_cast<TqAssignStruct8 *>(a8.p);
    char *text = t->u.text;
    ASSERT_EQ(V8ToV4AssignStruct(t, static_cast<TqAssignStruct4 *>(a4.p)), 0u);
    EXPECT_EQ(t->u.text, nullptr);
    EXPECT_EQ(static_cast<TqAssignStruct4 *>(a4.p)->u.text, text);

    // the plug-in call stays with the source
    Value api(A8), empty(A4);
    decode_source(kScript, "a8_filter_api", api);
    ASSERT_EQ(V8ToV4AssignStruct(static_cast<TqAssignStruct8 *>(api.p), static_cast<TqAssignStruct4 *>(empty.p)),
              0u);
    EXPECT_NE(static_cast<TqAssignStruct8 *>(api.p)->u.filterApi, nullptr);
    expect_encodes(api, golden_case(kScript, "a8_filter_api"), "filter-API source");
}

// Names going down are cut on a character boundary of the process code set
// (a lead byte whose trail byte lies past byte 30 goes too); 30 bytes stay.
TEST(ConvertAssignments, NamesCutOnCharacterBoundaries) {
    struct Cut {
        int codeSet;        // 0 windows-1252, 65 UTF-8, 5 Shift_JIS
        std::string text;
        size_t kept;
    };
    std::string u8 = std::string(29, 'a') + "\xC3\xA9";       // a lead byte at 30
    std::string sj = std::string(29, 'a') + "\x82\xA0";       // a lead byte at 30
    const Cut cuts[] = {
        {0, std::string(30, 'a'), 30}, {0, std::string(31, 'a'), 30}, {65, u8, 29},
        {5, sj, 29},                   {5, std::string(40, '\xA0'), 30}, {65, std::string(255, 'z'), 30},
    };
    // Each converter with the place of its name in the source and target.
    struct Where {
        Convert convert;
        size_t source_size, source_at, target_size, target_at;
    };
    const Where where[] = {
        {AF_DOWN, sizeof(TqAssignFieldStruct8), offsetof(TqAssignFieldStruct8, schema),
         sizeof(TqAssignFieldStruct4), offsetof(TqAssignFieldStruct4, schema)},
        {J_DOWN, sizeof(TqJoinSchema8), offsetof(TqJoinSchema8, memberB), sizeof(TqJoinSchema),
         offsetof(TqJoinSchema, memberB)},
        {VW_DOWN, sizeof(TqViewSchema8), offsetof(TqViewSchema8, keyField), sizeof(TqViewSchema),
         offsetof(TqViewSchema, keyField)},
    };
    int before = InitMbutilExt(0);
    for (const Cut &c : cuts) {
        InitMbutilExt(c.codeSet);
        for (const Where &w : where) {
            std::string src(w.source_size, '\0'), dst(w.target_size, static_cast<char>(kPoison));
            std::memcpy(&src[w.source_at], c.text.data(), c.text.size());  // 255: no terminator
            if (w.convert == AF_DOWN) {
                auto *af = reinterpret_cast<TqAssignFieldStruct8 *>(src.data());
                af->detail.tag = 1;
            }
            ASSERT_EQ(w.convert(src.data(), dst.data()), 0u);
            const char *name = &dst[w.target_at];
            EXPECT_EQ(strnlen(name, sizeof(TqNameType)), c.kept) << "code set " << c.codeSet;
            EXPECT_EQ(std::memcmp(name, c.text.data(), c.kept), 0);
            EXPECT_TRUE(all_zero(name + c.kept, sizeof(TqNameType) - c.kept));
        }
    }
    InitMbutilExt(before);
}

TEST(ConvertAssignments, AllocationFailures) { run_allocation_failures(kScript, kCases); }

TEST(ConvertAssignments, MissingArguments) {
    TqAssignStruct4 a4{};
    TqAssignStruct8 a8{};
    TqCompoundSchema cs{};
    const unsigned int results[] = {
        V4ToV8AssignStruct(nullptr, &a8),
        V4ToV8AssignStruct(&a4, nullptr),
        V8ToV4AssignStruct(nullptr, nullptr),
        V4ToV8AssignFieldStruct(nullptr, nullptr),
        V8ToV4ArithOpAssignStruct(nullptr, nullptr),
        V4ToV8FunctionAssignStruct(nullptr, nullptr),
        V8ToV4AssignList(nullptr, nullptr),
        V1ToV8JoinSchema(nullptr, nullptr),
        V8ToV1ViewSchema(nullptr, nullptr),
        V1ToV8CompoundSchema(&cs, nullptr),
        V8ToV1CompoundSchema(nullptr, nullptr),
    };
    for (unsigned int r : results) EXPECT_EQ(r, 233u);
    // A count beside a missing array is an empty list.
    TqAssignList4 l4{3, nullptr};
    TqAssignList8 l8{7, reinterpret_cast<TqAssignStruct8 *>(&a8)};
    EXPECT_EQ(V4ToV8AssignList(&l4, &l8), 0u);
    EXPECT_EQ(l8.count, 0u);
    EXPECT_EQ(l8.items, nullptr);
}

}  // namespace
