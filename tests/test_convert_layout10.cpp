// Index lists, field mappings, field limits and character menus between
// layout 10 and layouts 1 and 8: target bytes against Python's encodings,
// sources left as they were, lossless round trips, every arm's bytes or
// 310, allocation failures at every step, null arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "status_alloc_probe.h"
#include "convert_rows.h"
#include "tq/layout_convert.h"

namespace {

using namespace convcheck;
using namespace convrows;

const char *const kScript = "layout10_convert.py";

const Side I1 = side(xdr_TqIndexList), I10 = side(xdr_TqIndexList10);
const Side II1 = side(xdr_TqIndexListList), II10 = side(xdr_TqIndexListList10);
const Side M8 = side(xdr_TqFieldMappingStruct8), M10 = side(xdr_TqFieldMappingStruct10);
const Side ML8 = side(xdr_TqFieldMappingList8), ML10 = side(xdr_TqFieldMappingList10);
const Side L8 = side(xdr_TqFieldLimitStruct8), L10 = side(xdr_TqFieldLimitStruct10);
const Side LL8 = side(xdr_TqFieldLimitList8), LL10 = side(xdr_TqFieldLimitList10);
const Side C8 = side(xdr_TqCharMenuStruct8), C10 = side(xdr_TqCharMenuStruct10);
const Side IT8 = side(xdr_TqCharMenuItemStruct8), IT10 = side(xdr_TqCharMenuItemStruct10);
const Side IL8 = side(xdr_TqCharMenuItemList8), IL10 = side(xdr_TqCharMenuItemList10);
const Side Q8 = side(xdr_TqCharMenuQueryStruct8), Q10 = side(xdr_TqCharMenuQueryStruct10);

const Convert MAP_UP = as_convert(V8ToV10TqFieldMappingStruct), MAP_DOWN = as_convert(V10ToV8TqFieldMappingStruct);
const Convert LIM_UP = as_convert(V8ToV10TqFieldLimitStruct), LIM_DOWN = as_convert(V10ToV8TqFieldLimitStruct);
const Convert MENU_UP = as_convert(V8ToV10TqCharMenuStruct), MENU_DOWN = as_convert(V10ToV8TqCharMenuStruct);
const Convert SHARE_UP = as_convert(V8ToV10CharMenuStruct), SHARE_DOWN = as_convert(V10ToV8CharMenuStruct);

// Layouts 8 and 10 encode these limits and menus alike: each converts to
// its own bytes in both directions.
const char *const kSameLimits[] = {"lim_int",  "lim_real",     "lim_char",   "lim_diary",  "lim_enum_names",
                                   "lim_enum_items", "lim_enum_query", "lim_none", "lim_decimal", "lim_attach",
                                   "lim_currency", "lim_date", "lim_column", "lim_view", "lim_display"};
const char *const kSameMenus[] = {"menu_file", "menu_sql", "menu_search", "menu_dd_forms", "menu_dd_fields",
                                  "menu_none"};
const char *const kMappings[] = {"map_none", "map_one", "map_join", "map_view", "map_vendor"};

const Row kRows[] = {
    // indexes: empty names and numbers going up, dropped going down
    {{"idx1", I1, as_convert(V1ToV10TqIndexList), I10, 0, "idx10"}, kKeeps, false},
    {{"idx10_named", I10, as_convert(V10ToV1TqIndexList), I1, 0, "idx1"}, kKeeps, false},
    {{"idx_empty", I1, as_convert(V1ToV10TqIndexList), I10, 0, "idx_empty"}, kKeeps, false},
    {{"idxll1", II1, as_convert(V1ToV10TqIndexListList), II10, 0, "idxll10"}, kKeeps, false},
    {{"idxll10", II10, as_convert(V10ToV1TqIndexListList), II1, 0, "idxll1"}, kKeeps, false},
    // mappings: an inheritance mapping has no place in layout 8
    {{"map10_inherit", M10, MAP_DOWN, M8, 310, nullptr}, kKeeps, false},
    {{"maps", ML8, as_convert(V8ToV10TqFieldMappingList), ML10, 0, "maps"}, kKeeps, false},
    {{"maps", ML10, as_convert(V10ToV8TqFieldMappingList), ML8, 0, "maps"}, kKeeps, false},
    {{"maps10_inherit", ML10, as_convert(V10ToV8TqFieldMappingList), ML8, 310, nullptr}, kKeeps, false},
    // table limits: the second schema and server are empty going up and
    // dropped going down
    {{"lim8_table", L8, LIM_UP, L10, 0, "lim10_table"}, kKeeps, true},
    {{"lim10_table_wide", L10, LIM_DOWN, L8, 0, "lim8_table"}, kKeeps, true},
    {{"lims8", LL8, as_convert(V8ToV10TqFieldLimitList), LL10, 0, "lims10"}, kKeeps, true},
    {{"lims10", LL10, as_convert(V10ToV8TqFieldLimitList), LL8, 0, "lims8"}, kKeeps, true},
    // menus: the item tree converted into blocks of its own, a kind-2 item
    // without a child keeps none
    {{"menu8_tree", C8, MENU_UP, C10, 0, "menu10_tree"}, kKeeps, true},
    {{"menu10_tree", C10, MENU_DOWN, C8, 0, "menu8_tree"}, kKeeps, true},
    {{"menu8_query", C8, MENU_UP, C10, 0, "menu10_query"}, kKeeps, true},
    {{"menu10_query_wide", C10, MENU_DOWN, C8, 0, "menu8_query"}, kKeeps, true},
    {{"item8_value", IT8, as_convert(V8ToV10TqCharMenuItemStruct), IT10, 0, "item8_value"}, kKeeps, false},
    {{"item8_nochild", IT10, as_convert(V10ToV8TqCharMenuItemStruct), IT8, 0, "item8_nochild"}, kKeeps, false},
    {{"items8", IL8, as_convert(V8ToV10TqCharMenuItemList), IL10, 0, "items10"}, kKeeps, true},
    {{"items10", IL10, as_convert(V10ToV8TqCharMenuItemList), IL8, 0, "items8"}, kKeeps, true},
    {{"query8", Q8, as_convert(V8ToV10TqCharMenuQueryStruct), Q10, 0, "query10"}, kKeeps, true},
    {{"query10", Q10, as_convert(V10ToV8TqCharMenuQueryStruct), Q8, 0, "query8"}, kKeeps, true},
    // the sharing pair: no copies, and no item lists
    {{"menu8_query", C8, SHARE_UP, C10, 0, "menu10_query"}, kShares, false},
    {{"menu10_query_wide", C10, SHARE_DOWN, C8, 0, "menu8_query"}, kShares, false},
    {{"menu_search", C8, SHARE_UP, C10, 0, "menu_search"}, kShares, false},
    {{"menu_file", C10, SHARE_DOWN, C8, 0, "menu_file"}, kShares, false},
    {{"menu8_tree", C8, SHARE_UP, C10, 310, nullptr}, kKeeps, false},
    {{"menu10_tree", C10, SHARE_DOWN, C8, 310, nullptr}, kKeeps, false},
};

std::vector<Row> all_rows() {
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    for (const char *n : kSameLimits) {
        rows.push_back({{n, L8, LIM_UP, L10, 0, n}, kKeeps, true});
        rows.push_back({{n, L10, LIM_DOWN, L8, 0, n}, kKeeps, true});
    }
    for (const char *n : kMappings) {
        rows.push_back({{n, M8, MAP_UP, M10, 0, n}, kKeeps, false});
        rows.push_back({{n, M10, MAP_DOWN, M8, 0, n}, kKeeps, false});
    }
    // a search menu's two value lists move: its source is not kept
    for (const char *n : kSameMenus) {
        unsigned keeps = std::strcmp(n, "menu_search") == 0 ? kMoves : kKeeps;
        rows.push_back({{n, C8, MENU_UP, C10, 0, n}, keeps, true});
        rows.push_back({{n, C10, MENU_DOWN, C8, 0, n}, keeps, true});
    }
    return rows;
}

TEST(ConvertLayout10, TargetBytesMatchPython) {
    for (const Row &r : all_rows()) run(kScript, r);
}

TEST(ConvertLayout10, RoundTripsAreLossless) {
    const RoundTrip trips[] = {
        {"idx1", I1, as_convert(V1ToV10TqIndexList), I10, as_convert(V10ToV1TqIndexList)},
        {"idxll1", II1, as_convert(V1ToV10TqIndexListList), II10, as_convert(V10ToV1TqIndexListList)},
        {"maps", ML8, as_convert(V8ToV10TqFieldMappingList), ML10, as_convert(V10ToV8TqFieldMappingList)},
        {"lims8", LL8, as_convert(V8ToV10TqFieldLimitList), LL10, as_convert(V10ToV8TqFieldLimitList)},
        {"menu8_tree", C8, MENU_UP, C10, MENU_DOWN},
        {"menu_search", C8, MENU_UP, C10, MENU_DOWN},
        {"query8", Q8, as_convert(V8ToV10TqCharMenuQueryStruct), Q10, as_convert(V10ToV8TqCharMenuQueryStruct)},
    };
    run_round_trips(kScript, trips);
}

// Kinds the target layout lacks, or no layout has, give 310 and a zeroed
// destination (the source codecs refuse them, so the sources are built here).
TEST(ConvertLayout10, UnknownKindsAreRefused) {
    const Refusal refusals[] = {
        {"mapping up", MAP_UP, M8.size, M10.size, 5},
        {"mapping up", MAP_UP, M8.size, M10.size, 6},
        {"mapping down", MAP_DOWN, M10.size, M8.size, 6},
        {"limit up", LIM_UP, L8.size, L10.size, 1},
        {"limit down", LIM_DOWN, L10.size, L8.size, 44},
        {"menu up", MENU_UP, C8.size, C10.size, 7},
        {"menu down", MENU_DOWN, C10.size, C8.size, 7},
        {"shared menu up", SHARE_UP, C8.size, C10.size, 7},
        {"shared menu down", SHARE_DOWN, C10.size, C8.size, 1},
    };
    for (const Refusal &f : refusals) run_refusal(f);
}

// An item list whose second item's child menu cannot be converted: the
// first item is released, the list left empty, the code passed up.
TEST(ConvertLayout10, FailingChildEmptiesTheItemList) {
    auto *child = static_cast<TqCharMenuStruct8 *>(std::calloc(1, sizeof(TqCharMenuStruct8)));
    child->menuType = 7;
    auto *items = static_cast<TqCharMenuItemStruct8 *>(std::calloc(2, sizeof(TqCharMenuItemStruct8)));
    std::strcpy(items[0].name, "first");
    items[0].item.kind = 1;
    items[0].item.u.value = strdup("value");
    std::strcpy(items[1].name, "second");
    items[1].item.kind = 2;
    items[1].item.u.child = child;
    TqCharMenuStruct8 menu{};
    menu.menuType = 1;
    menu.u.items = {2, items};
    TqCharMenuStruct10 out;
    std::memset(&out, kPoison, sizeof out);
    EXPECT_EQ(V8ToV10TqCharMenuStruct(&menu, &out), 310u);
    EXPECT_TRUE(all_zero(&out, sizeof out));
    TqCharMenuItemList10 list;
    std::memset(&list, kPoison, sizeof list);
    EXPECT_EQ(V8ToV10TqCharMenuItemList(&menu.u.items, &list), 310u);
    EXPECT_TRUE(all_zero(&list, sizeof list));
    // the source is whole
    EXPECT_STREQ(items[0].item.u.value, "value");
    EXPECT_EQ(items[1].item.u.child, child);
    slxdr_free(nullptr, as_codec(xdr_TqCharMenuStruct8), &menu);
}

// A count kept beside a missing array gives an empty list, not a count
// with nothing behind it.
TEST(ConvertLayout10, CountWithoutArrayGivesEmptyList) {
    TqCharMenuItemList8 items{3, nullptr};
    TqCharMenuItemList10 items10;
    std::memset(&items10, kPoison, sizeof items10);
    EXPECT_EQ(V8ToV10TqCharMenuItemList(&items, &items10), 0u);
    EXPECT_TRUE(all_zero(&items10, sizeof items10));
    TqIndexListList lists{2, nullptr};
    TqIndexListList10 lists10;
    std::memset(&lists10, kPoison, sizeof lists10);
    EXPECT_EQ(V1ToV10TqIndexListList(&lists, &lists10), 0u);
    EXPECT_TRUE(all_zero(&lists10, sizeof lists10));
}

// A converted table limit owns its qualifier: changing the source's
// afterwards leaves the copy as it was.
TEST(ConvertLayout10, CopiesAreIndependent) {
    Value src(L10), dst(L8);
    decode_source(kScript, "lim10_table_wide", src);
    ASSERT_EQ(V10ToV8TqFieldLimitStruct(static_cast<TqFieldLimitStruct10 *>(src.p),
                                        static_cast<TqFieldLimitStruct8 *>(dst.p)),
              0u);
    slxdr_free(nullptr, as_codec(xdr_TqFieldLimitStruct10), src.p);
    std::memset(src.p, 0, L10.size);
    expect_encodes(dst, golden_case(kScript, "lim8_table"), "copy after the source's release");
}

// A search menu's value lists move: the destination owns them, the
// source's are empty; its qualifiers are copied.
TEST(ConvertLayout10, SearchMenuMovesItsValueLists) {
    Value src(C10), dst(C8);
    decode_source(kScript, "menu_search", src);
    auto *s = static_cast<TqCharMenuStruct10 *>(src.p);
    TqFieldValueStruct *values1 = s->u.search.values1.items;
    ASSERT_EQ(V10ToV8TqCharMenuStruct(s, static_cast<TqCharMenuStruct8 *>(dst.p)), 0u);
    auto *d = static_cast<TqCharMenuStruct8 *>(dst.p);
    EXPECT_EQ(d->u.search.values1.items, values1);
    EXPECT_EQ(s->u.search.values1.count, 0u);
    EXPECT_EQ(s->u.search.values2.items, nullptr);
    EXPECT_EQ(s->u.search.qualifiers.count, 2u);
    EXPECT_NE(s->u.search.qualifiers.items, d->u.search.qualifiers.items);
}

TEST(ConvertLayout10, AllocationFailures) {
    std::vector<Row> rows = all_rows();
    run_allocation_failures(kScript, rows.data(), rows.size());
}

TEST(ConvertLayout10, MissingArguments) {
    const Nulls nulls[] = {
        {"V1ToV10TqIndexList", as_convert(V1ToV10TqIndexList)},
        {"V10ToV1TqIndexList", as_convert(V10ToV1TqIndexList)},
        {"V1ToV10TqIndexListList", as_convert(V1ToV10TqIndexListList)},
        {"V10ToV1TqIndexListList", as_convert(V10ToV1TqIndexListList)},
        {"V8ToV10TqFieldMappingStruct", MAP_UP},
        {"V10ToV8TqFieldMappingStruct", MAP_DOWN},
        {"V8ToV10TqFieldMappingList", as_convert(V8ToV10TqFieldMappingList)},
        {"V10ToV8TqFieldMappingList", as_convert(V10ToV8TqFieldMappingList)},
        {"V8ToV10TqFieldLimitStruct", LIM_UP},
        {"V10ToV8TqFieldLimitStruct", LIM_DOWN},
        {"V8ToV10TqFieldLimitList", as_convert(V8ToV10TqFieldLimitList)},
        {"V10ToV8TqFieldLimitList", as_convert(V10ToV8TqFieldLimitList)},
        {"V8ToV10TqCharMenuStruct", MENU_UP},
        {"V10ToV8TqCharMenuStruct", MENU_DOWN},
        {"V8ToV10TqCharMenuItemStruct", as_convert(V8ToV10TqCharMenuItemStruct)},
        {"V10ToV8TqCharMenuItemStruct", as_convert(V10ToV8TqCharMenuItemStruct)},
        {"V8ToV10TqCharMenuItemList", as_convert(V8ToV10TqCharMenuItemList)},
        {"V10ToV8TqCharMenuItemList", as_convert(V10ToV8TqCharMenuItemList)},
        {"V8ToV10TqCharMenuQueryStruct", as_convert(V8ToV10TqCharMenuQueryStruct)},
        {"V10ToV8TqCharMenuQueryStruct", as_convert(V10ToV8TqCharMenuQueryStruct)},
        {"V8ToV10CharMenuStruct", SHARE_UP},
        {"V10ToV8CharMenuStruct", SHARE_DOWN},
    };
    for (const Nulls &n : nulls) run_nulls(n);
}

}  // namespace
