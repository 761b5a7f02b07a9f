// Name lists and text-string lists turned into each other in place: the
// converted lists' bytes against Python's encodings, entry lengths at the
// slot's size, empty and array-less lists, walkers over struct items,
// workflow connections and menus, allocation failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert_check.h"
#include "status_alloc_probe.h"
#include "tq/text_lists.h"

namespace {

using namespace convcheck;

const char *const kScript = "layout_convert.py";

// A text-string list of the given texts; a negative length keeps the text's own.
TqTextStringList texts(const std::vector<std::string> &items, std::vector<int> lengths = {}) {
    TqTextStringList l{};
    l.count = static_cast<unsigned int>(items.size());
    l.items = static_cast<TqTextString *>(std::calloc(items.size(), sizeof(TqTextString)));
    for (size_t i = 0; i < items.size(); ++i) {
        int n = i < lengths.size() ? lengths[i] : -1;
        l.items[i].length = n < 0 ? static_cast<unsigned int>(items[i].size() + 1) : static_cast<unsigned int>(n);
        if (l.items[i].length != 0) l.items[i].bytes = strdup(items[i].c_str());
    }
    return l;
}

Bytes encode_names(TQNameList *l) {
    bool ok = false;
    Bytes b = encode_with(as_codec(xdr_TqNameList8), l, ok);
    EXPECT_TRUE(ok);
    return b;
}

TEST(TextLists, ToNameListMatchesPython) {
    Value v(side(xdr_TqTextStringList));
    decode_source(kScript, "texts_full", v);
    auto *l = static_cast<TqTextStringList *>(v.p);
    ASSERT_EQ(convert8TslToTQNameList(l), 0u);
    auto *names = reinterpret_cast<TQNameList *>(l);
    EXPECT_EQ(hex(encode_names(names)), hex(golden_case(kScript, "names8_full")));
    FreeTQNameList(names, 0);
}

TEST(TextLists, FromNameListMatchesPython) {
    Value v(side(xdr_TqNameList8));
    decode_source(kScript, "names8_full", v);
    ASSERT_EQ(convert8TslFromTqNameList8(static_cast<TQNameList *>(v.p)), 0u);
    v.side = side(xdr_TqTextStringList);  // the header now holds the wire form
    expect_encodes(v, golden_case(kScript, "texts_full"), "from names");
}

// Lengths count the terminator: 255 (254 characters) fits a slot, 256 does
// not, and the refused list is released whole, its last entry included.
TEST(TextLists, EntryLengthsAtTheSlotSize) {
    struct Row {
        size_t chars;
        unsigned int want;
    };
    for (Row r : {Row{253, 0u}, Row{254, 0u}, Row{255, 103u}}) {
        TqTextStringList l = texts({"first", std::string(r.chars, 'w')});
        EXPECT_EQ(convert8TslToTQNameList(&l), r.want) << r.chars;
        auto *names = reinterpret_cast<TQNameList *>(&l);
        if (r.want == 0) {
            ASSERT_EQ(names->count, 2u);
            EXPECT_STREQ(names->items[0], "first");
            EXPECT_EQ(strnlen(names->items[1], 255), r.chars);
        } else {
            EXPECT_EQ(names->count, 0u);
            EXPECT_EQ(names->items, nullptr);
        }
        FreeTQNameList(names, 0);
    }
}

// An entry of length 0 gives an empty slot; an entry whose text is longer
// than its length says is read no further than the length.
TEST(TextLists, EmptyAndShortEntries) {
    TqTextStringList l = texts({"unused", "longer text"}, {0, 4});
    ASSERT_EQ(convert8TslToTQNameList(&l), 0u);
    auto *names = reinterpret_cast<TQNameList *>(&l);
    EXPECT_TRUE(all_zero(names->items[0], 255));
    EXPECT_STREQ(names->items[1], "lon");
    FreeTQNameList(names, 0);
    // The last entry's text was released though it had length 0: none to free.
}

TEST(TextLists, EmptyListsUnchanged) {
    TqTextStringList none{}, countOnly{3, nullptr};
    EXPECT_EQ(convert8TslToTQNameList(&none), 0u);
    EXPECT_EQ(convert8TslToTQNameList(&countOnly), 0u);
    EXPECT_EQ(countOnly.count, 3u);
    TQNameList n{3, nullptr};
    EXPECT_EQ(convert8TslFromTqNameList8(&n), 0u);
    EXPECT_EQ(n.count, 3u);
    EXPECT_EQ(convert8TslToTQNameList(nullptr), 0u);
    EXPECT_EQ(convert8TslFromTqNameList8(nullptr), 0u);
}

// A name slot that fills all 255 bytes (no terminator) becomes a text of
// 255 characters; an empty slot a text of the terminator alone.
TEST(TextLists, FullSlotsFrom) {
    TQNameList n{2, static_cast<TqNameType8 *>(std::calloc(2, sizeof(TqNameType8)))};
    std::memset(n.items[0], 'f', 255);
    ASSERT_EQ(convert8TslFromTqNameList8(&n), 0u);
    auto *l = reinterpret_cast<TqTextStringList *>(&n);
    EXPECT_EQ(l->items[0].length, 256u);
    EXPECT_EQ(std::strlen(l->items[0].bytes), 255u);
    EXPECT_EQ(l->items[1].length, 1u);
    EXPECT_STREQ(l->items[1].bytes, "");
    slxdr_free(nullptr, as_codec(xdr_TqTextStringList), l);
}

// The walk goes on past a failing item, so that every item's list is of one
// form; the first failure is the result.
TEST(TextLists, StructItemWalkFinishes) {
    TQStructItemList list{4, static_cast<TQStructItemStruct *>(std::calloc(4, sizeof(TQStructItemStruct)))};
    list.items[0].names = texts({"a"});
    list.items[1].names = texts({"b", "c"});
    list.items[2].names = texts({std::string(300, 'x')});
    list.items[3].names = texts({"d"});
    EXPECT_EQ(convert8TslToTQStructItemList(&list), 103u);
    auto names = [&](int i) { return reinterpret_cast<TQNameList *>(&list.items[i].names); };
    EXPECT_STREQ(names(0)->items[0], "a");
    EXPECT_STREQ(names(1)->items[1], "c");
    EXPECT_EQ(names(2)->count, 0u);
    EXPECT_STREQ(names(3)->items[0], "d");
    for (int i = 0; i < 4; ++i) FreeTQNameList(names(i), 0);
    std::free(list.items);
}

TEST(TextLists, WorkflowConnections) {
    EXPECT_EQ(convert8TslFromTQWorkflowConnectStruct(nullptr), 0u);
    TQWorkflowConnectStruct nothing{1, {nullptr}};
    EXPECT_EQ(convert8TslToTQWorkflowConnectStruct(&nothing), 0u);
    // Only type 1 holds a list: any other type is left alone.
    TQNameList held{0, nullptr};
    TQWorkflowConnectStruct other{0, {&held}};
    held.count = 1;
    EXPECT_EQ(convert8TslFromTQWorkflowConnectStruct(&other), 0u);
    EXPECT_EQ(held.count, 1u);
    // Both directions through a list of connections.
    auto *block = static_cast<TQNameList *>(std::calloc(1, sizeof(TQNameList)));
    *block = {1, static_cast<TqNameType8 *>(std::calloc(1, sizeof(TqNameType8)))};
    std::strcpy(block->items[0], "Schema");
    TQWorkflowConnectStruct one{1, {block}};
    TQWorkflowConnectList list{1, &one};
    ASSERT_EQ(convert8TslFromTQWorkflowConnectList(&list), 0u);
    auto *wire = reinterpret_cast<TqTextStringList *>(block);
    EXPECT_EQ(wire->items[0].length, 7u);
    EXPECT_STREQ(wire->items[0].bytes, "Schema");
    ASSERT_EQ(convert8TslToTQWorkflowConnectList(&list), 0u);
    EXPECT_STREQ(block->items[0], "Schema");
    FreeTQNameList(block, 1);
}

TEST(TextLists, MenuWalkersChangeNothing) {
    // A chain of menus: each of kind 1 with one item of kind 2 leading on.
    const int depth = 50;
    std::vector<TQCharMenuStruct> menus(depth);
    std::vector<TQCharMenuItemStruct> items(depth);
    for (int i = 0; i < depth; ++i) {
        std::memset(&menus[i], 0, sizeof menus[i]);
        std::memset(&items[i], 0, sizeof items[i]);
        menus[i].menuType = 1;
        menus[i].u.items = {1, &items[i]};
        items[i].item.kind = i + 1 < depth ? 2 : 1;
        if (i + 1 < depth) items[i].item.u.child = &menus[i + 1];
    }
    std::vector<unsigned char> before(reinterpret_cast<unsigned char *>(menus.data()),
                                      reinterpret_cast<unsigned char *>(menus.data() + depth));
    EXPECT_EQ(convert10TslToTQCharMenuStruct(&menus[0]), 0u);
    EXPECT_EQ(convert10TslFromTQCharMenuStruct(&menus[0]), 0u);
    EXPECT_EQ(convert10TslFromTQCharMenuList(&menus[0].u.items), 0u);
    EXPECT_EQ(convert10TslToTQCharMenuItemStruct(&items[0]), 0u);
    EXPECT_EQ(convert10TslFromTQCharMenuItemStruct(nullptr), 0u);
    EXPECT_EQ(std::memcmp(before.data(), menus.data(), before.size()), 0);
}

// Every allocation fails in turn: 154, the list empty, nothing leaked.
TEST(TextLists, AllocationFailures) {
    for (int direction = 0; direction < 2; ++direction) {
        for (long k = 0;; ++k) {
            TqTextStringList l = texts({"one", "two", "three"});
            if (direction == 1) {
                ASSERT_EQ(convert8TslToTQNameList(&l), 0u);
            }
            unsigned int r;
            bool fired;
            {
                alloc_probe::FailAfter fail(k);
                r = direction == 0 ? convert8TslToTQNameList(&l)
                                   : convert8TslFromTqNameList8(reinterpret_cast<TQNameList *>(&l));
                fired = fail.fired();
            }
            if (!fired) {
                EXPECT_EQ(r, 0u);
                slxdr_free(nullptr, direction == 0 ? as_codec(xdr_TqNameList8) : as_codec(xdr_TqTextStringList), &l);
                break;
            }
            EXPECT_EQ(r, 154u) << direction << " " << k;
            EXPECT_EQ(l.count, 0u);
            EXPECT_EQ(l.items, nullptr);
        }
    }
}

}  // namespace
