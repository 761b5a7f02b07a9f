// Entry lists, container owners and information, references, struct
// items, users and groups between their layouts: target bytes against
// Python's encodings, what stays in the source, round trips, refused kinds,
// description cuts by code set, allocation failures, null arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "status_alloc_probe.h"
#include "convert_rows.h"
#include "tq/codeset.h"
#include "tq/layout_convert.h"

namespace {

using namespace convcheck;
using namespace convrows;

const char *const kScript = "layout10_convert.py";

const Side E4 = side(xdr_TqEntryListStruct4), E8 = side(xdr_TqEntryListStruct8);
const Side EL4 = side(xdr_TqEntryListList4), EL8 = side(xdr_TqEntryListList8);
const Side O1 = side(xdr_TqContainerOwnerObj), O8 = side(xdr_TqContainerOwnerObj8);
const Side OL1 = side(xdr_TqContainerOwnerObjList), OL8 = side(xdr_TqContainerOwnerObjList8);
const Side RU1 = side(xdr_TqReferenceUnion), RU8 = side(xdr_TqReferenceUnion8);
const Side R1 = side(xdr_TqReferenceStruct), R8 = side(xdr_TqReferenceStruct8);
const Side RL1 = side(xdr_TqReferenceList), RL8 = side(xdr_TqReferenceList8);
const Side CI1 = side(xdr_TqContainerInfoStruct), CI8 = side(xdr_TqContainerInfoStruct8);
const Side CL1 = side(xdr_TqContainerInfoList), CL8 = side(xdr_TqContainerInfoList8);
const Side S1 = side(xdr_TqStructItemStruct), S8 = side(xdr_TqStructItemStruct8);
const Side SL1 = side(xdr_TqStructItemList), SL8 = side(xdr_TqStructItemList8);
const Side U3 = side(xdr_TqUserInfoStruct3), U8 = side(xdr_TqUserInfoStruct8);
const Side UL3 = side(xdr_TqUserInfoList3), UL8 = side(xdr_TqUserInfoList8), UL10 = side(xdr_TqUserInfoList10);
const Side G1 = side(xdr_TqGroupInfoList), G10 = side(xdr_TqGroupInfoList10);

const Convert E_DOWN = as_convert(V8ToV4EntryListStruct), E_UP = as_convert(V4ToV8EntryListStruct);
const Convert RU_UP = as_convert(V1ToV8ReferenceUnion), RU_DOWN = as_convert(V8ToV1ReferenceUnion);

const Row kRows[] = {
    // entry lists: a description cut to 128 bytes into a block of its own
    {{"entry8_200", E8, E_DOWN, E4, 0, "entry4_128"}, kMoves, false},
    {{"entry8_utf8", E8, E_DOWN, E4, 0, "entry4_utf8"}, kMoves, false},
    {{"entry_short", E8, E_DOWN, E4, 0, "entry_short"}, kMoves, false},
    {{"entry_blank", E8, E_DOWN, E4, 0, "entry_blank"}, kMoves, false},
    {{"entry_short", E4, E_UP, E8, 0, "entry_short"}, kMoves, false},
    {{"entries8", EL8, as_convert(V8ToV4EntryListList), EL4, 0, "entries4"}, kMoves, false},
    {{"entries4", EL4, as_convert(V4ToV8EntryListList), EL8, 0, "entries4"}, kMoves, false},
    // owners and references: names widened or cut
    {{"owner1", O1, as_convert(V1ToV8ContainerOwnerObj), O8, 0, "owner8"}, kKeeps, false},
    {{"owner8_long", O8, as_convert(V8ToV1ContainerOwnerObj), O1, 0, "owner1_cut"}, kKeeps, false},
    {{"owners1", OL1, as_convert(V1ToV8ContainerOwnerObjList), OL8, 0, "owners8"}, kKeeps, false},
    {{"owners8", OL8, as_convert(V8ToV1ContainerOwnerObjList), OL1, 0, "owners1"}, kKeeps, false},
    {{"refu1_name", RU1, RU_UP, RU8, 0, "refu8_name"}, kKeeps, false},
    {{"refu8_long", RU8, RU_DOWN, RU1, 0, "refu1_cut"}, kKeeps, false},
    {{"refu1_ext", RU1, RU_UP, RU8, 0, "refu8_ext"}, kMoves, false},
    {{"refu8_ext", RU8, RU_DOWN, RU1, 0, "refu1_ext"}, kMoves, false},
    {{"ref1", R1, as_convert(V1ToV8ReferenceStruct), R8, 0, "ref8"}, kMoves, false},
    {{"ref8", R8, as_convert(V8ToV1ReferenceStruct), R1, 0, "ref1"}, kMoves, false},
    {{"refs1", RL1, as_convert(V1ToV8ReferenceList), RL8, 0, "refs8"}, kMoves, false},
    {{"refs8", RL8, as_convert(V8ToV1ReferenceList), RL1, 0, "refs1"}, kMoves, false},
    // containers: one owner up; the first owner, cut, down
    {{"cont1", CI1, as_convert(V1ToV8ContainerInfoStruct), CI8, 0, "cont8_one"}, kKeeps, false},
    {{"cont8_three", CI8, as_convert(V8ToV1ContainerInfoStruct), CI1, 0, "cont1_first"}, kKeeps, false},
    {{"cont8_none", CI8, as_convert(V8ToV1ContainerInfoStruct), CI1, 0, "cont1_none"}, kKeeps, false},
    {{"conts1", CL1, as_convert(V1ToV8ContainerInfoList), CL8, 0, "conts8"}, kKeeps, false},
    {{"conts8", CL8, as_convert(V8ToV1ContainerInfoList), CL1, 0, "conts1"}, kKeeps, false},
    // struct items: the layout-8 name list stays in the source
    {{"sitem1", S1, as_convert(V1ToV8StructItemStruct), S8, 0, "sitem8"}, kKeeps, false},
    {{"sitem8_names", S8, as_convert(V8ToV1StructItemStruct), S1, 0, "sitem1_cut"}, kKeeps, false},
    {{"sitems1", SL1, as_convert(V1ToV8StructItemList), SL8, 0, "sitems8"}, kKeeps, false},
    {{"sitems8", SL8, as_convert(V8ToV1StructItemList), SL1, 0, "sitems1"}, kKeeps, false},
    // users: the text moves between 3 and 8, is duplicated between 8 and 10
    {{"user", U3, as_convert(V3ToV8UserInfoStruct), U8, 0, "user"}, kMoves, false},
    {{"user", U8, as_convert(V8ToV3UserInfoStruct), U3, 0, "user"}, kMoves, false},
    {{"users", UL3, as_convert(V3ToV8UserInfoList), UL8, 0, "users"}, kMoves, false},
    {{"users", UL8, as_convert(V8ToV3UserInfoList), UL3, 0, "users"}, kMoves, false},
    {{"users", UL8, as_convert(V8ToV10TqUserInfoList), UL10, 0, "users"}, kKeeps, false},
    {{"users", UL10, as_convert(V10ToV8TqUserInfoList), UL8, 0, "users"}, kKeeps, false},
    {{"empty", UL10, as_convert(V10ToV8TqUserInfoList), UL8, 0, "empty"}, kKeeps, false},
    // groups: group 7 gets the number 1 going up; name lists deep-copied
    {{"groups1", G1, as_convert(V1ToV10TqGroupInfoList), G10, 0, "groups10"}, kKeeps, true},
    {{"groups10", G10, as_convert(V10ToV1TqGroupInfoList), G1, 0, "groups1"}, kKeeps, true},
    {{"groups1_empty_names", G1, as_convert(V1ToV10TqGroupInfoList), G10, 0, "groups10_empty_names"}, kKeeps,
     true},
    {{"empty", G10, as_convert(V10ToV1TqGroupInfoList), G1, 0, "empty"}, kKeeps, true},
};

TEST(ConvertEntryLists, TargetBytesMatchPython) {
    for (const Row &r : kRows) run(kScript, r);
}

TEST(ConvertEntryLists, RoundTripsAreLossless) {
    const RoundTrip trips[] = {
        {"entries4", EL4, as_convert(V4ToV8EntryListList), EL8, as_convert(V8ToV4EntryListList)},
        {"owners1", OL1, as_convert(V1ToV8ContainerOwnerObjList), OL8, as_convert(V8ToV1ContainerOwnerObjList)},
        {"refs1", RL1, as_convert(V1ToV8ReferenceList), RL8, as_convert(V8ToV1ReferenceList)},
        {"conts1", CL1, as_convert(V1ToV8ContainerInfoList), CL8, as_convert(V8ToV1ContainerInfoList)},
        {"sitems1", SL1, as_convert(V1ToV8StructItemList), SL8, as_convert(V8ToV1StructItemList)},
        {"users", UL3, as_convert(V3ToV8UserInfoList), UL8, as_convert(V8ToV3UserInfoList)},
        {"users", UL8, as_convert(V8ToV10TqUserInfoList), UL10, as_convert(V10ToV8TqUserInfoList)},
        {"groups1", G1, as_convert(V1ToV10TqGroupInfoList), G10, as_convert(V10ToV1TqGroupInfoList)},
    };
    run_round_trips(kScript, trips);
}

// A reference of kind 2 (no layout has it) gives 310 in both directions.
TEST(ConvertEntryLists, UnknownKindsAreRefused) {
    const Refusal refusals[] = {
        {"reference union up", RU_UP, RU1.size, RU8.size, 2},
        {"reference union down", RU_DOWN, RU8.size, RU1.size, 2},
    };
    for (const Refusal &f : refusals) run_refusal(f);
    // A reference whose union fails keeps its texts.
    TqReferenceStruct src{};
    src.label = strdup("label");
    src.description = strdup("description");
    src.reference.dataType = 2;
    TqReferenceStruct8 dst;
    std::memset(&dst, kPoison, sizeof dst);
    EXPECT_EQ(V1ToV8ReferenceStruct(&src, &dst), 310u);
    EXPECT_TRUE(all_zero(&dst, sizeof dst));
    EXPECT_STREQ(src.label, "label");
    EXPECT_STREQ(src.description, "description");
    std::free(src.label);
    std::free(src.description);
}

// The description is cut on a character boundary of the process code set;
// the source keeps its whole text; a missing one becomes empty.
TEST(ConvertEntryLists, DescriptionsCutOnCharacterBoundaries) {
    struct Cut {
        int codeSet;          // 0 windows-1252, 65 UTF-8, 5 Shift_JIS
        std::string text;
        size_t kept;
    };
    const Cut cuts[] = {
        {0, std::string(200, 'd'), 128},
        {0, std::string(128, 'd'), 128},
        {65, std::string(127, 'a') + "\xC3\xA9", 127},          // the lead byte at 128 goes
        {65, std::string(126, 'a') + "\xC3\xA9" + "b", 128},
        {5, "a" + [] { std::string s; for (int i = 0; i < 100; ++i) s += "\x82\xA0"; return s; }(), 127},
        {5, std::string(129, '\xA0'), 128},                    // stray bytes count one each
    };
    int before = InitMbutilExt(0);
    for (const Cut &c : cuts) {
        InitMbutilExt(c.codeSet);
        TqEntryListStruct8 src{};
        src.description = strdup(c.text.c_str());
        TqEntryListStruct4 dst;
        std::memset(&dst, kPoison, sizeof dst);
        ASSERT_EQ(V8ToV4EntryListStruct(&src, &dst), 0u);
        EXPECT_EQ(std::strlen(dst.description), c.kept) << "code set " << c.codeSet << " " << c.text.size();
        EXPECT_EQ(std::memcmp(dst.description, c.text.data(), c.kept), 0);
        EXPECT_EQ(src.description, std::string(c.text));
        std::free(src.description);
        std::free(dst.description);
    }
    InitMbutilExt(before);
    TqEntryListStruct8 src{};
    TqEntryListStruct4 dst;
    ASSERT_EQ(V8ToV4EntryListStruct(&src, &dst), 0u);
    EXPECT_STREQ(dst.description, "");
    std::free(dst.description);
}

TEST(ConvertEntryLists, AllocationFailures) {
    run_allocation_failures(kScript, kRows, std::size(kRows));
}

TEST(ConvertEntryLists, MissingArguments) {
    const Nulls nulls[] = {
        {"V4ToV8EntryListStruct", E_UP},
        {"V8ToV4EntryListStruct", E_DOWN},
        {"V4ToV8EntryListList", as_convert(V4ToV8EntryListList)},
        {"V8ToV4EntryListList", as_convert(V8ToV4EntryListList)},
        {"V1ToV8ContainerOwnerObj", as_convert(V1ToV8ContainerOwnerObj)},
        {"V8ToV1ContainerOwnerObj", as_convert(V8ToV1ContainerOwnerObj)},
        {"V1ToV8ContainerOwnerObjList", as_convert(V1ToV8ContainerOwnerObjList)},
        {"V8ToV1ContainerOwnerObjList", as_convert(V8ToV1ContainerOwnerObjList)},
        {"V1ToV8ReferenceUnion", RU_UP},
        {"V8ToV1ReferenceUnion", RU_DOWN},
        {"V1ToV8ReferenceStruct", as_convert(V1ToV8ReferenceStruct)},
        {"V8ToV1ReferenceStruct", as_convert(V8ToV1ReferenceStruct)},
        {"V1ToV8ReferenceList", as_convert(V1ToV8ReferenceList)},
        {"V8ToV1ReferenceList", as_convert(V8ToV1ReferenceList)},
        {"V1ToV8ContainerInfoStruct", as_convert(V1ToV8ContainerInfoStruct)},
        {"V8ToV1ContainerInfoStruct", as_convert(V8ToV1ContainerInfoStruct)},
        {"V1ToV8ContainerInfoList", as_convert(V1ToV8ContainerInfoList)},
        {"V8ToV1ContainerInfoList", as_convert(V8ToV1ContainerInfoList)},
        {"V1ToV8StructItemStruct", as_convert(V1ToV8StructItemStruct)},
        {"V8ToV1StructItemStruct", as_convert(V8ToV1StructItemStruct)},
        {"V1ToV8StructItemList", as_convert(V1ToV8StructItemList)},
        {"V8ToV1StructItemList", as_convert(V8ToV1StructItemList)},
        {"V3ToV8UserInfoStruct", as_convert(V3ToV8UserInfoStruct)},
        {"V8ToV3UserInfoStruct", as_convert(V8ToV3UserInfoStruct)},
        {"V3ToV8UserInfoList", as_convert(V3ToV8UserInfoList)},
        {"V8ToV3UserInfoList", as_convert(V8ToV3UserInfoList)},
        {"V8ToV10TqUserInfoList", as_convert(V8ToV10TqUserInfoList)},
        {"V10ToV8TqUserInfoList", as_convert(V10ToV8TqUserInfoList)},
        {"V1ToV10TqGroupInfoList", as_convert(V1ToV10TqGroupInfoList)},
        {"V10ToV1TqGroupInfoList", as_convert(V10ToV1TqGroupInfoList)},
    };
    for (const Nulls &n : nulls) run_nulls(n);
}

}  // namespace
