// Assignments, filter and active-link actions, field limits and character
// menus in every layout: the wire forms of each tag in each layout against
// bytes computed in Python (tags that appear or change kind at a later
// layout, one past the highest tag, all-ones tags, text bounds at N and
// N+1), the memory forms layouts share, the SQL menu's inline window, the
// nesting limit on decoding, and truncated input for every type.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "codec_check.h"
#include "type_codecs.h"

namespace {

// Sizes and offsets the layouts are known to have.
static_assert(sizeof(TQCallGuideStruct) == 680 && offsetof(TQCallGuideStruct, inputAssignments) == 328);
static_assert(sizeof(TqCharMenuStruct8) == 384 && offsetof(TqCharMenuStruct8, u) == 8);
static_assert(sizeof(TQCharMenuStruct) == 704 && offsetof(TQCharMenuStruct, u) == 8);
static_assert(sizeof(TQEnumItemStruct) == 260);
static_assert(sizeof(TQCOMMethodStruct) == 80 && sizeof(TQCOMMethodParmStruct) == 56);
static_assert(sizeof(TQCurrencyDetailStruct) == 8);
static_assert(sizeof(TQAssignStruct) == 24 && offsetof(TQAssignStruct, u) == 8);

// Layouts held in the memory of a newer one: one C type, so that release
// and copy routines walk every list with one stride.
static_assert(std::is_same_v<TqAssignStruct, TqAssignStruct4> && std::is_same_v<TqAssignList, TqAssignList4>);
static_assert(std::is_same_v<TqAssignFieldStruct, TqAssignFieldStruct4>);
static_assert(std::is_same_v<TqArithOpAssignStruct, TqArithOpAssignStruct4>);
static_assert(std::is_same_v<TqFieldAssignList, TqFieldAssignList4>);
static_assert(std::is_same_v<TqFilterActionNotify4, TqFilterActionNotify8>);
static_assert(std::is_same_v<TqFilterActionStruct10, TQFilterActionStruct>);
static_assert(std::is_same_v<TqFilterActionList10, TQFilterActionList>);
static_assert(std::is_same_v<TqFilterActionListList10, TQFilterActionListList>);
static_assert(std::is_same_v<TqActiveLinkActionStruct13, TQActiveLinkActionStruct>);
static_assert(std::is_same_v<TqActiveLinkActionListList13, TQActiveLinkActionListList>);
static_assert(std::is_same_v<TqFieldLimitStruct8, TQFieldLimitStruct> &&
              std::is_same_v<TqFieldLimitStruct10, TQFieldLimitStruct> &&
              std::is_same_v<TqFieldLimitStruct12, TQFieldLimitStruct> &&
              std::is_same_v<TqFieldLimitStruct14, TQFieldLimitStruct>);
static_assert(std::is_same_v<TqFieldLimitList8, TQFieldLimitList> && std::is_same_v<TqFieldLimitList14, TQFieldLimitList>);
static_assert(std::is_same_v<TqCharLimitsStruct8, TQCharLimitsStruct> && std::is_same_v<TqEnumItemList, TQEnumItemList>);
static_assert(std::is_same_v<TqAttachLimitsStruct6, TQAttachLimitsStruct>);
static_assert(std::is_same_v<TqNameList15, TqNameList8>);
static_assert(std::is_same_v<TqCharMenuStruct10, TQCharMenuStruct> && std::is_same_v<TqCharMenuList10, TQCharMenuStructList>);
static_assert(std::is_same_v<TqCharMenuItemList10, TQCharMenuList>);
static_assert(std::is_same_v<TqCharMenuSSStruct, TQCharMenuSSStruct>);
static_assert(!std::is_same_v<TqCharMenuStruct8, TQCharMenuStruct>);
// The interface's two search texts follow the members on the wire.
static_assert(offsetof(TQCharMenuSSStruct, text1) == 304 && sizeof(TQCharMenuSSStruct) == 320);

const char kScript[] = "workflow_codec.py";

const tq_type_codec *codec_named(const std::string &name) {
    for (size_t i = 0; i < tq_type_codec_count; ++i)
        if (name == tq_type_codecs[i].name) return &tq_type_codecs[i];
    return nullptr;
}

template <class T> xdrproc_t codec(int (*c)(XDR *, T *)) { return reinterpret_cast<xdrproc_t>(c); }

// Every Python wire form: accepted ones decode completely and encode back
// to the same bytes, refused ones fail; what was decoded is released (the
// sanitizers report a leak).
TEST(WorkflowCodec, EveryTagOfEveryLayoutAgainstPython) {
    const auto &cases = golden_cases(kScript);
    ASSERT_GT(cases.size(), 600u);
    for (const auto &[name, wire] : cases) {
        SCOPED_TRACE(name);
        size_t slash = name.find('/');
        ASSERT_NE(slash, std::string::npos);
        const tq_type_codec *c = codec_named(name.substr(0, slash));
        ASSERT_NE(c, nullptr);
        bool refuse = name[slash + 1] == '!';
        void *obj = std::calloc(1, c->size);
        Decoded d = decode_with(c->codec, wire, obj);
        if (refuse) {
            EXPECT_FALSE(d.ok) << hex(wire);
        } else {
            ASSERT_TRUE(d.ok) << hex(wire);
            EXPECT_EQ(d.left, 0);
            bool ok = false;
            EXPECT_EQ(hex(encode_with(c->codec, obj, ok)), hex(wire));
            EXPECT_TRUE(ok);
        }
        // A union left holding a refused tag cannot be released through its
        // codec (free mode refuses the tag too); it holds nothing then.
        EXPECT_TRUE(slxdr_free(nullptr, c->codec, obj) || refuse);
        std::free(obj);
    }
}

// Every prefix of each accepted Python wire form (cut at each unit, and one
// byte short) fails to decode, and free mode releases what it made.
TEST(WorkflowCodec, PrefixesOfThePythonFormsFailAndLeakNothing) {
    for (const auto &[name, wire] : golden_cases(kScript)) {
        size_t slash = name.find('/');
        if (name[slash + 1] == '!') continue;
        SCOPED_TRACE(name);
        const tq_type_codec *c = codec_named(name.substr(0, slash));
        ASSERT_NE(c, nullptr);
        std::vector<size_t> cuts;
        for (size_t n = 0; n < wire.size(); n += 4) cuts.push_back(n);
        cuts.push_back(wire.size() - 1);
        for (size_t n : cuts) {
            void *obj = std::calloc(1, c->size);
            EXPECT_FALSE(decode_with(c->codec, Bytes(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(n)),
                                     obj).ok)
                << n;
            slxdr_free(nullptr, c->codec, obj);
            std::free(obj);
        }
    }
}

Bytes golden(const std::string &name) { return golden_case(kScript, name); }

// Decoded values sit where the layout puts them in the shared memory form.
TEST(WorkflowCodec, OlderLayoutsFillTheNewerMemoryForm) {
    {   // a layout-8 character limit: a 255-byte name, no fifth and sixth number
        Block<TQFieldLimitStruct> l;
        ASSERT_TRUE(decode_with(codec(xdr_TqFieldLimitStruct8), golden("TqFieldLimitStruct8/tag4"), l.p).ok);
        EXPECT_EQ(l->dataType, 4u);
        EXPECT_STREQ(l->u.charLimits.name, "Menu");
        EXPECT_EQ(l->u.charLimits.number4, 4u);
        EXPECT_EQ(l->u.charLimits.number5, 0u);
        bool ok = false;  // the same memory sent as layout 15: a counted name and two more numbers
        Bytes as15 = encode_with(codec(xdr_TqFieldLimitStruct15), l.p, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(as15.size(), golden("TqFieldLimitStruct8/tag4").size() - 256 + 8 + 8);
        slxdr_free(nullptr, codec(xdr_TqFieldLimitStruct8), l.p);
    }
    {   // a first-layout field assignment leaves the option words of layout 4 zero
        Block<TqAssignStruct4> a;
        ASSERT_TRUE(decode_with(codec(xdr_TqAssignStruct), golden("TqAssignStruct/tag2"), a.p).ok);
        ASSERT_NE(a->u.field, nullptr);
        EXPECT_STREQ(a->u.field->schema, "Sch");
        EXPECT_EQ(a->u.field->option1, 0u);
        EXPECT_EQ(a->u.field->detail.tag, 6u);
        ASSERT_NE(a->u.field->detail.u.currencyPart, nullptr);
        EXPECT_EQ(a->u.field->detail.u.currencyPart->fieldId, 8u);
        slxdr_free(nullptr, codec(xdr_TqAssignStruct), a.p);
        EXPECT_EQ(a->u.field, nullptr);
    }
    {   // a layout-8 query menu: five name fields; a search menu's own texts stay null
        Block<TqCharMenuStruct8> m;
        ASSERT_TRUE(decode_with(codec(xdr_TqCharMenuStruct8), golden("TqCharMenuStruct8/type2"), m.p).ok);
        const TqInternalId want[5] = {1, 2, 3, 4, 5};
        EXPECT_EQ(std::memcmp(m->u.query.nameFieldIds, want, sizeof want), 0);
        EXPECT_EQ(m->u.query.valueFieldId, 6u);
        slxdr_free(nullptr, codec(xdr_TqCharMenuStruct8), m.p);
        Block<TQCharMenuStruct> s;
        ASSERT_TRUE(decode_with(codec(xdr_TqCharMenuStruct10), golden("TqCharMenuStruct10/type5"), s.p).ok);
        EXPECT_STREQ(s->u.search.schema, "SSch");
        EXPECT_EQ(s->u.search.text1, nullptr);
        EXPECT_EQ(s->u.search.text2, nullptr);
        slxdr_free(nullptr, codec(xdr_TqCharMenuStruct10), s.p);
    }
    {   // notify of layout 9: the field ids are released by free mode whatever the list mode
        Block<TQFilterActionNotify> n;
        ASSERT_TRUE(decode_with(codec(xdr_TqFilterActionNotify9), golden("TqFilterActionNotify9/advanced_absent"),
                                n.p).ok);
        EXPECT_EQ(n->fieldIds.count, 2u);
        EXPECT_EQ(n->advanced, nullptr);
        n->fieldListMode = 0;
        EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqFilterActionNotify9), n.p));
        EXPECT_EQ(n->fieldIds.items, nullptr);
    }
}

char *dup(const std::string &s) { return strdup(s.c_str()); }

// Bounds when encoding what a host built: the process text of active links
// is bounded up to layout 13 and not in 14; assignment texts at 256.
TEST(WorkflowCodec, EncodingKeepsTheBoundsOfTheLayout) {
    TQActiveLinkActionStruct a{};
    a.tag = 3;
    a.u.process = dup(std::string(300, 'p'));
    bool ok = true;
    encode_with(codec(xdr_TqActiveLinkActionStruct13), &a, ok);
    EXPECT_FALSE(ok);
    encode_with(codec(xdr_TqActiveLinkActionStruct14), &a, ok);
    EXPECT_TRUE(ok);
    slxdr_free(nullptr, codec(xdr_TqActiveLinkActionStruct14), &a);

    for (size_t n : {256u, 257u}) {
        TQAssignStruct s{};
        s.tag = 3;
        s.u.text = dup(std::string(n, 't'));
        encode_with(codec(xdr_TqAssignStruct8), &s, ok);
        EXPECT_EQ(ok, n == 256) << n;
        slxdr_free(nullptr, codec(xdr_TqAssignStruct8), &s);
    }

    // Layout 8 has no plug-in call; layout 4 refuses it on encode too.
    TQAssignStruct api{};
    api.tag = 8;
    encode_with(codec(xdr_TqAssignStruct4), &api, ok);
    EXPECT_FALSE(ok);
}

// A 255-byte name array sent as a counted name of layout 15 needs its
// terminator within the array: one without it fails instead of reading on.
TEST(WorkflowCodec, CountedNamesNeedATerminatorInTheirArray) {
    TQFieldLimitStruct l{};
    l.dataType = 33;
    std::memset(l.u.tableLimits.schema, 'S', sizeof l.u.tableLimits.schema);
    bool ok = true;
    encode_with(codec(xdr_TqFieldLimitStruct14), &l, ok);
    EXPECT_TRUE(ok);  // sent whole as opaque bytes
    encode_with(codec(xdr_TqFieldLimitStruct15), &l, ok);
    EXPECT_FALSE(ok);
    l.u.tableLimits.schema[254] = '\0';
    encode_with(codec(xdr_TqFieldLimitStruct15), &l, ok);
    EXPECT_TRUE(ok);

    TQCharMenuItemStruct item{};
    std::memset(item.name, 'n', sizeof item.name);
    encode_with(codec(xdr_TqCharMenuItemStruct15), &item, ok);
    EXPECT_FALSE(ok);
}

// A stream that grants no inline window: the memory stream's operations
// without its inline operation.
struct NoWindow {
    explicit NoWindow(XDR &x) : ops(*x.ops) {
        ops.inline_ = nullptr;
        x.ops = &ops;
    }
    xdr_ops ops;
};

TEST(WorkflowCodec, SqlMenuColumnsSameBytesWithAndWithoutTheInlineWindow) {
    TQCharMenuSQLStruct s{};
    std::strcpy(s.server, "db");
    s.sqlCommand = dup("select a, b");
    const int columns[5] = {1, -2, 3, -4, 5};
    std::memcpy(s.nameColumns, columns, sizeof columns);
    s.valueColumn = -7;
    const Bytes want = golden("TqCharMenuSQLStruct8/columns");
    bool ok = false;
    EXPECT_EQ(hex(encode_with(codec(xdr_TqCharMenuSQLStruct8), &s, ok)), hex(want));
    EXPECT_TRUE(ok);

    std::vector<char> buf(want.size());
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    NoWindow plain(x);
    ASSERT_TRUE(xdr_TqCharMenuSQLStruct8(&x, &s));
    EXPECT_EQ(hex(Bytes(buf.begin(), buf.end())), hex(want));
    free(s.sqlCommand);

    for (bool window : {true, false}) {
        SCOPED_TRACE(window);
        Bytes copy = want;
        slxdrmem_create(nullptr, &x, reinterpret_cast<char *>(copy.data()), static_cast<unsigned>(copy.size()),
                        XDR_DECODE);
        std::optional<NoWindow> off;
        if (!window) off.emplace(x);
        TQCharMenuSQLStruct back{};
        ASSERT_TRUE(xdr_TqCharMenuSQLStruct8(&x, &back));
        EXPECT_EQ(x.bytesLeft, 0);
        EXPECT_EQ(std::memcmp(back.nameColumns, columns, sizeof columns), 0);
        EXPECT_EQ(back.valueColumn, -7);
        EXPECT_STREQ(back.sqlCommand, "select a, b");
        slxdr_free(nullptr, codec(xdr_TqCharMenuSQLStruct8), &back);
    }
}

Bytes &operator+=(Bytes &a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes units(std::initializer_list<unsigned> words) {
    Bytes out;
    for (unsigned w : words)
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

// Left-deep chains, each level one pointer (assignments) or one pointer and
// one list (menus) deeper.
Bytes arith_chain(unsigned levels) {  // ((... op x) op x) op x
    Bytes out;
    for (unsigned i = 0; i < levels; ++i) out += units({4, 1, 6});
    out += units({0});
    for (unsigned i = 0; i < levels; ++i) out += units({0});
    return out;
}

// A list menu whose one item has a child menu, and so on; the item names
// are counted (layout 15) or nameBytes on the wire.
Bytes menu_chain(unsigned levels, size_t nameBytes) {
    Bytes out;
    for (unsigned i = 0; i < levels; ++i) {
        out += units({1, 1});  // items, one
        out += nameBytes ? Bytes(nameBytes, 0) : units({0});
        out += units({2, 1});  // a child, present
    }
    out += units({0});
    return out;
}

Bytes tree_chain(unsigned levels) {  // the first layout's tree: lists inside items
    Bytes out;
    for (unsigned i = 0; i < levels; ++i) {
        out += units({1});
        out += Bytes(32, 0);
        out += units({2});
    }
    out += units({0});
    return out;
}

Bytes function_chain(unsigned levels) {  // f(f(f(...)))
    Bytes out;
    for (unsigned i = 0; i < levels; ++i) out += units({5, 1, 9, 1});
    out += units({0});
    return out;
}

TEST(WorkflowCodec, DecodingStopsAtTheNestingLimit) {
    struct Shape {
        const char *name;
        xdrproc_t codec;
        size_t size;
        Bytes (*wire)(unsigned);
        unsigned perLevel;  // nesting each level adds
    };
    const Shape shapes[] = {
        {"arith8", codec(xdr_TqAssignStruct8), sizeof(TqAssignStruct8), arith_chain, 1},
        {"arith1", codec(xdr_TqAssignStruct), sizeof(TqAssignStruct), arith_chain, 1},
        {"function4", codec(xdr_TqAssignStruct4), sizeof(TqAssignStruct4), function_chain, 2},
        {"menu15", codec(xdr_TqCharMenuStruct15), sizeof(TqCharMenuStruct15), [](unsigned n) {
             return menu_chain(n, 0);
         }, 2},
        {"menu10", codec(xdr_TqCharMenuStruct10), sizeof(TqCharMenuStruct10), [](unsigned n) {
             return menu_chain(n, 256);
         }, 2},
        {"menu8", codec(xdr_TqCharMenuStruct8), sizeof(TqCharMenuStruct8), [](unsigned n) {
             return menu_chain(n, 256);
         }, 2},
        {"menu2", codec(xdr_TqCharMenuStruct2), sizeof(TqCharMenuStruct2), [](unsigned n) {
             return menu_chain(n, 32);
         }, 2},
        {"tree1", codec(xdr_TqCharMenuList), sizeof(TqCharMenuList), tree_chain, 1},
    };
    for (const Shape &s : shapes) {
        const unsigned limit = TQ_XDR_MAX_NESTING / s.perLevel;
        for (unsigned levels : {1u, 50u, limit - 1, limit, limit + 1, 20000u}) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(levels));
            expect_decoded_within(s.codec, s.size, s.wire(levels), levels * s.perLevel <= TQ_XDR_MAX_NESTING);
        }
    }
}

// Every type of these families: random values round-trip, every shorter
// prefix fails, and what a failed decode made is released (free mode stops
// at a zero tag that a union without tag 0 refuses, which decoding never
// reached: nothing after it was decoded).
TEST(WorkflowCodec, TruncatedInputFailsAndLeaksNothing) {
    const char *prefixes[] = {"TqAssign", "TqFieldAssign", "TqArithOpAssign", "TqFunctionAssign", "TqDDE", "TqCOM",
                              "TqAutomation", "TqFilter", "TqPushFields", "TqSetFields", "TqCallGuide",
                              "TqExitGuide", "TqGotoGuide", "TqGotoAction", "TqSvcAction", "TqSQLStruct",
                              "TqActiveLink", "TqMacroParm", "TqFieldCharacteristics", "TqOpenDlg", "TqCloseWnd",
                              "TqWait", "TqFieldLimit", "TqIntegerLimits", "TqRealLimits", "TqCharLimits",
                              "TqDiaryLimits", "TqEnum", "TqDecimalLimits", "TqAttachLimits", "TqCurrencyDetail",
                              "TqCurrencyLimits", "TqDateLimits", "TqTableLimits", "TqColumnLimits", "TqViewLimits",
                              "TqDisplayLimits", "TqCharMenu"};
    unsigned types = 0;
    uint64_t seed = 9000;
    for (size_t i = 0; i < tq_fill_type_count; ++i) {
        const TqFillType &t = tq_fill_types[i];
        bool ours = false;
        for (const char *p : prefixes) ours = ours || std::strncmp(t.name, p, std::strlen(p)) == 0;
        if (!ours) continue;
        ++types;
        SCOPED_TRACE(t.name);
        // field details and enumerations have no tag 0
        expect_truncations_fail(t, seed++, 3, true);
    }
    EXPECT_GT(types, 190u);
}

}  // namespace
