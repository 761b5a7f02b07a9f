// Active-link and filter actions between layouts: every kind of every
// action converter against Python's encodings of the expected target (or
// its refusal), kinds beyond a layout's range, lists, lossless round trips,
// what the shared conversions down release from the source and when, text
// cuts in multibyte code sets, allocation failures at every step and null
// arguments. Set fields, push fields and open dialogs between layouts 6
// and 8 carry every kind of assignment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "convert_check.h"
#include "status_alloc_probe.h"
#include "tq/codeset.h"
#include "tq/layout_convert.h"

namespace {

using namespace convcheck;

const char *const kScript = "action_convert.py";

const Side AL6 = side(xdr_TqActiveLinkActionStruct6), AL8 = side(xdr_TqActiveLinkActionStruct8);
const Side AL10 = side(xdr_TqActiveLinkActionStruct10);
const Side FA6 = side(xdr_TqFilterActionStruct6), FA8 = side(xdr_TqFilterActionStruct8);
const Side FA9 = side(xdr_TqFilterActionStruct9), FA10 = side(xdr_TqFilterActionStruct10);
const Side AL6L = side(xdr_TqActiveLinkActionList6), AL8L = side(xdr_TqActiveLinkActionList8);
const Side AL10L = side(xdr_TqActiveLinkActionList10);
const Side AL8LL = side(xdr_TqActiveLinkActionListList), AL10LL = side(xdr_TqActiveLinkActionListList10);
const Side FA6L = side(xdr_TqFilterActionList6), FA8L = side(xdr_TqFilterActionList8);
const Side FA9L = side(xdr_TqFilterActionList9), FA10L = side(xdr_TqFilterActionList10);

// After a shared conversion the source keeps only its own arrays: these
// free them (and zero the source) instead of a release by its codec.
using Drop = void (*)(void *);
void drop_element(void *) {}
template <class L> void drop_list(void *p) {
    auto *l = static_cast<L *>(p);
    std::free(l->items);
    std::memset(l, 0, sizeof *l);
}
template <class LL> void drop_list_list(void *p) {
    auto *ll = static_cast<LL *>(p);
    for (unsigned int i = 0; i < ll->count; ++i) std::free(ll->items[i].items);
    std::free(ll->items);
    std::memset(ll, 0, sizeof *ll);
}

// After a successful conversion: the source released, or only its arrays
// (shared); the sanitizer build shows what either leaves behind.
void settle_source(Value &src, Drop shared) {
    if (shared == nullptr) return;  // released by its codec when it goes
    if (shared != drop_element) shared(src.p);
    std::memset(src.p, 0, src.side.size);
}

bool has_case(const std::string &name) { return golden_cases(kScript).count(name) != 0; }

// ---- Every kind of every action converter ------------------------------------

struct Family {
    const char *name;       // golden prefix
    Side source;
    Convert convert;
    Side target;
    bool shared;
    unsigned int last;      // highest kind of the source layout
};

const Family kFamilies[] = {
    {"al6to8", AL6, as_convert(V6ToV8ActiveLinkActionStruct), AL8, false, 17},
    {"al8to6", AL8, as_convert(V8ToV6ActiveLinkActionStruct), AL6, false, 17},
    {"al8to10", AL8, as_convert(V8ToV10ActiveLinkActionStruct), AL10, true, 17},
    {"al10to8", AL10, as_convert(V10ToV8ActiveLinkActionStruct), AL8, true, 17},
    {"fa6to8", FA6, as_convert(V6ToV8FilterActionStruct), FA8, false, 8},
    {"fa8to6", FA8, as_convert(V8ToV6FilterActionStruct), FA6, false, 11},
    {"fa8to9", FA8, as_convert(V8ToV9FilterActionStruct), FA9, true, 11},
    {"fa9to8", FA9, as_convert(V9ToV8FilterActionStruct), FA8, true, 11},
    {"fa9to10", FA9, as_convert(V9ToV10FilterActionStruct), FA10, true, 11},
    {"fa10to9", FA10, as_convert(V10ToV9FilterActionStruct), FA9, true, 11},
};

std::string arm(const Family &f, unsigned int k, const char *end) {
    return std::string(f.name) + "/tag" + std::to_string(k) + "/" + end;
}

// One conversion from golden bytes into a poisoned destination: the
// result, and the target's bytes or its zeroes.
void run_one(const std::string &from, Side source, Convert convert, Side target, bool shared,
             unsigned int want, const std::string &to, Drop drop) {
    Value src(source), dst(target);
    decode_source(kScript, from.c_str(), src);
    std::memset(dst.p, kPoison, target.size);
    EXPECT_EQ(convert(src.p, dst.p), want) << from;
    if (want == 0) {
        expect_encodes(dst, golden_case(kScript, to), from + " -> " + to);
        settle_source(src, shared ? drop : nullptr);
    } else {
        EXPECT_TRUE(all_zero(dst.p, target.size)) << from << ": destination not zeroed";
    }
}

TEST(ConvertActions, EveryKindMatchesPython) {
    for (const Family &f : kFamilies) {
        for (unsigned int k = 0; k <= f.last; ++k) {
            std::string from = arm(f, k, "src");
            ASSERT_TRUE(has_case(from)) << from;
            std::string to = arm(f, k, "dst");
            bool refused = !has_case(to);
            run_one(from, f.source, f.convert, f.target, f.shared, refused ? 310u : 0u, to, drop_element);
        }
    }
}

// Kinds beyond the source layout's range (which its codec would refuse
// too) give 310 and a zeroed destination; the source is left as it was.
TEST(ConvertActions, KindsBeyondTheRangeAreRefused) {
    for (const Family &f : kFamilies) {
        for (unsigned int tag : {f.last + 1, 12u, 18u, 20u, 0xFFFFFFFFu}) {
            if (tag <= f.last) continue;
            Value src(f.source), dst(f.target);
            *static_cast<unsigned int *>(src.p) = tag;
            std::memset(dst.p, kPoison, f.target.size);
            EXPECT_EQ(f.convert(src.p, dst.p), 310u) << f.name << " tag " << tag;
            EXPECT_TRUE(all_zero(dst.p, f.target.size)) << f.name << " tag " << tag;
            EXPECT_EQ(*static_cast<unsigned int *>(src.p), tag);
        }
    }
}

// ---- Lists --------------------------------------------------------------------

struct ListCase {
    const char *from;
    Side source;
    Convert convert;
    Side target;
    Drop shared;            // null: moved, the source released by its codec
    unsigned int want;
    const char *to;
};

const ListCase kLists[] = {
    {"al6_list", AL6L, as_convert(V6ToV8ActiveLinkActionList), AL8L, nullptr, 0, "al8_list"},
    {"al8_list", AL8L, as_convert(V8ToV6ActiveLinkActionList), AL6L, nullptr, 0, "al6_list"},
    {"al6_list_assign", AL6L, as_convert(V6ToV8ActiveLinkActionList), AL8L, nullptr, 0, "al8_list_assign"},
    {"al8_list_assign", AL8L, as_convert(V8ToV6ActiveLinkActionList), AL6L, nullptr, 0, "al6_list_assign"},
    {"al8_list_up", AL8L, as_convert(V8ToV10ActiveLinkActionList), AL10L, drop_list<TqActiveLinkActionList8>, 0,
     "al10_list_up"},
    {"al10_list", AL10L, as_convert(V10ToV8ActiveLinkActionList), AL8L, drop_list<TqActiveLinkActionList10>, 0,
     "al8_list_from10"},
    {"al10_listlist", AL10LL, as_convert(V10ToV9ActiveLinkActionListList), AL8LL,
     drop_list_list<TqActiveLinkActionListList10>, 0, "al8_listlist"},
    {"fa6_list", FA6L, as_convert(V6ToV8FilterActionList), FA8L, nullptr, 0, "fa8_list"},
    {"fa8_list", FA8L, as_convert(V8ToV6FilterActionList), FA6L, nullptr, 0, "fa6_list"},
    {"fa8_list_bad", FA8L, as_convert(V8ToV6FilterActionList), FA6L, nullptr, 310, nullptr},
    {"fa6_list_assign", FA6L, as_convert(V6ToV8FilterActionList), FA8L, nullptr, 0, "fa8_list_assign"},
    {"fa8_list_assign", FA8L, as_convert(V8ToV6FilterActionList), FA6L, nullptr, 0, "fa6_list_assign"},
    {"fa8_list_long", FA8L, as_convert(V8ToV6FilterActionList), FA6L, nullptr, 0, "fa6_list_long"},
    {"fa8_list", FA8L, as_convert(V8ToV9FilterActionList), FA9L, drop_list<TqFilterActionList8>, 0,
     "fa9_list_from8"},
    {"fa9_list", FA9L, as_convert(V9ToV8FilterActionList), FA8L, drop_list<TqFilterActionList9>, 0,
     "fa8_list_from9"},
    {"fa9_list_up", FA9L, as_convert(V9ToV10FilterActionList), FA10L, drop_list<TqFilterActionList9>, 0,
     "fa10_list_up"},
    {"fa10_list", FA10L, as_convert(V10ToV9FilterActionList), FA9L, drop_list<TqFilterActionList10>, 0,
     "fa9_list_from10"},
    {"empty_list", AL6L, as_convert(V6ToV8ActiveLinkActionList), AL8L, nullptr, 0, "empty_list"},
    {"empty_list", AL10LL, as_convert(V10ToV9ActiveLinkActionListList), AL8LL,
     drop_list_list<TqActiveLinkActionListList10>, 0, "empty_list"},
    {"empty_list", FA10L, as_convert(V10ToV9FilterActionList), FA9L, drop_list<TqFilterActionList10>, 0,
     "empty_list"},
};

TEST(ConvertActions, ListsMatchPython) {
    for (const ListCase &c : kLists)
        run_one(c.from, c.source, c.convert, c.target, c.shared != nullptr, c.want, c.to ? c.to : "", c.shared);
}

// A moved list refused at its last element, after set fields, push fields
// and an open dialog have converted: 310, the destination released and
// zeroed (no leak under ASan), the source still releasable by its codec.
TEST(ConvertActions, MovedListRefusedPartWay) {
    Value src(AL6L), dst(AL8L);
    decode_source(kScript, "al6_list_assign", src);
    auto *l = static_cast<TqActiveLinkActionList6 *>(src.p);
    ASSERT_EQ(l->count, 5u);
    l->items[4].tag = 18;
    std::memset(dst.p, kPoison, AL8L.size);
    EXPECT_EQ(V6ToV8ActiveLinkActionList(l, static_cast<TqActiveLinkActionList8 *>(dst.p)), 310u);
    EXPECT_TRUE(all_zero(dst.p, AL8L.size));
    l->items[4].tag = 0;
}

// An open dialog down leaves the members layout 6 lacks (the number, the
// texts, the qualifier, the message, the sort list) with the source.
TEST(ConvertActions, OpenDialogDownLeavesTheAdditionsInTheSource) {
    Value src(AL8), dst(AL6);
    decode_source(kScript, "al8to6/tag10/src", src);
    auto *s = static_cast<TqActiveLinkActionStruct8 *>(src.p);
    ASSERT_EQ(V8ToV6ActiveLinkActionStruct(s, static_cast<TqActiveLinkActionStruct6 *>(dst.p)), 0u);
    const TqOpenDlgStruct8 &o = s->u.openDialog;
    EXPECT_EQ(o.mode, -2);
    ASSERT_NE(o.text1, nullptr);
    EXPECT_STREQ(o.text1, "t1");
    EXPECT_EQ(o.qualifier.operation, 5u);
    EXPECT_EQ(o.flag3, 1u);
    ASSERT_NE(o.message.messageText, nullptr);
    EXPECT_EQ(std::strlen(o.message.messageText), 64u);
    EXPECT_EQ(o.number2, 3);
    ASSERT_NE(o.text2, nullptr);
    EXPECT_STREQ(o.text2, "t2");
    EXPECT_EQ(o.sortOrder.count, 1u);
    EXPECT_NE(o.sortOrder.items, nullptr);
}

// ---- Round trips ------------------------------------------------------------

struct Trip {
    const char *family;     // golden prefix of the sources
    Side a;
    Convert there;
    Side b;
    Convert back;
    bool shared;
};

const Trip kTrips[] = {
    {"al6to8", AL6, as_convert(V6ToV8ActiveLinkActionStruct), AL8, as_convert(V8ToV6ActiveLinkActionStruct), false},
    {"al8to10", AL8, as_convert(V8ToV10ActiveLinkActionStruct), AL10, as_convert(V10ToV8ActiveLinkActionStruct),
     true},
    {"fa6to8", FA6, as_convert(V6ToV8FilterActionStruct), FA8, as_convert(V8ToV6FilterActionStruct), false},
    {"fa8to9", FA8, as_convert(V8ToV9FilterActionStruct), FA9, as_convert(V9ToV8FilterActionStruct), true},
    {"fa9to10", FA9, as_convert(V9ToV10FilterActionStruct), FA10, as_convert(V10ToV9FilterActionStruct), true},
};

// Every kind that converts up converts back to the same bytes.
TEST(ConvertActions, RoundTripsAreLossless) {
    for (const Trip &t : kTrips) {
        for (unsigned int k = 0; k <= 17; ++k) {
            std::string from = std::string(t.family) + "/tag" + std::to_string(k) + "/src";
            std::string to = std::string(t.family) + "/tag" + std::to_string(k) + "/dst";
            if (!has_case(to)) continue;
            Value src(t.a), mid(t.b), end(t.a);
            decode_source(kScript, from.c_str(), src);
            std::memset(mid.p, kPoison, t.b.size);
            std::memset(end.p, kPoison, t.a.size);
            ASSERT_EQ(t.there(src.p, mid.p), 0u) << from;
            ASSERT_EQ(t.back(mid.p, end.p), 0u) << from;
            expect_encodes(end, golden_case(kScript, from), from + " round trip");
            if (t.shared) {  // end owns the blocks
                std::memset(src.p, 0, t.a.size);
                std::memset(mid.p, 0, t.b.size);
            }
        }
    }
}

// ---- What the shared conversions down release, and when -------------------

// Down to layout 8 the call guide's two assignment lists go: released from
// the source, which is left with empty lists (no count beside a null array).
TEST(ConvertActions, CallGuideDownReleasesTheSourceLists) {
    struct Down {
        const char *from;
        Side source;
        Convert convert;
        Side target;
    } downs[] = {
        {"al10to8/tag13/src", AL10, as_convert(V10ToV8ActiveLinkActionStruct), AL8},
        {"fa10to9/tag9/src", FA10, as_convert(V10ToV9FilterActionStruct), FA9},
    };
    for (const Down &c : downs) {
        Value src(c.source), dst(c.target);
        decode_source(kScript, c.from, src);
        auto *action = static_cast<TqActiveLinkActionStruct10 *>(src.p);
        TqCallGuideStruct10 *g = c.source.codec == AL10.codec
                                     ? &action->u.callGuide
                                     : &static_cast<TqFilterActionStruct10 *>(src.p)->u.callGuide;
        ASSERT_EQ(g->inputAssignments.count, 2u);
        ASSERT_EQ(g->outputAssignments.count, 2u);
        ASSERT_EQ(c.convert(src.p, dst.p), 0u) << c.from;
        EXPECT_EQ(g->inputAssignments.items, nullptr);
        EXPECT_EQ(g->outputAssignments.items, nullptr);
        EXPECT_EQ(g->inputAssignments.count, 0u);
        EXPECT_EQ(g->outputAssignments.count, 0u);
        std::memset(src.p, 0, c.source.size);
    }
}

// Down to layout 8 a notify's advanced block is released, not left to leak.
TEST(ConvertActions, NotifyDownReleasesTheAdvancedBlock) {
    Value src(FA9), dst(FA8);
    decode_source(kScript, "fa9to8/tag1/src", src);
    auto *s = static_cast<TqFilterActionStruct9 *>(src.p);
    ASSERT_NE(s->u.notify.advanced, nullptr);
    ASSERT_EQ(V9ToV8FilterActionStruct(s, static_cast<TqFilterActionStruct8 *>(dst.p)), 0u);
    EXPECT_EQ(s->u.notify.advanced, nullptr);
    std::memset(src.p, 0, FA9.size);
}

// A shared list that fails part-way leaves the source whole (nothing is
// released from it before every element has converted) and the
// destination empty.
TEST(ConvertActions, FailedSharedListsLeaveTheSourceWhole) {
    {
        Value src(FA8L), dst(FA9L);
        decode_source(kScript, "fa8_list", src);
        auto *l = static_cast<TqFilterActionList8 *>(src.p);
        l->items[1].tag = 12;  // beyond layout 8's kinds
        std::memset(dst.p, kPoison, FA9L.size);
        EXPECT_EQ(V8ToV9FilterActionList(l, static_cast<TqFilterActionList9 *>(dst.p)), 310u);
        EXPECT_TRUE(all_zero(dst.p, FA9L.size));
        EXPECT_NE(l->items[0].u.notify.text, nullptr);
        l->items[1].tag = 8;
    }
    {
        Value src(FA10L), dst(FA9L);
        decode_source(kScript, "fa10_list", src);
        auto *l = static_cast<TqFilterActionList10 *>(src.p);
        l->items[2].tag = 12;  // layout 9 has no service action
        std::memset(dst.p, kPoison, FA9L.size);
        EXPECT_EQ(V10ToV9FilterActionList(l, static_cast<TqFilterActionList9 *>(dst.p)), 310u);
        EXPECT_TRUE(all_zero(dst.p, FA9L.size));
        EXPECT_EQ(l->items[0].u.callGuide.inputAssignments.count, 2u);
        EXPECT_NE(l->items[0].u.callGuide.inputAssignments.items, nullptr);
        l->items[2].tag = 3;
    }
    {
        Value src(AL10L), dst(AL8L);
        decode_source(kScript, "al10_list", src);
        auto *l = static_cast<TqActiveLinkActionList10 *>(src.p);
        l->items[1].tag = 18;
        EXPECT_EQ(V10ToV8ActiveLinkActionList(l, static_cast<TqActiveLinkActionList8 *>(dst.p)), 310u);
        EXPECT_TRUE(all_zero(dst.p, AL8L.size));
        EXPECT_NE(l->items[0].u.callGuide.outputAssignments.items, nullptr);
        l->items[1].tag = 12;
    }
    {
        Value src(AL10LL), dst(AL8LL);
        decode_source(kScript, "al10_listlist", src);
        auto *ll = static_cast<TqActiveLinkActionListList10 *>(src.p);
        ll->items[2].items[0].tag = 20;
        std::memset(dst.p, kPoison, AL8LL.size);
        EXPECT_EQ(V10ToV9ActiveLinkActionListList(ll, static_cast<TqActiveLinkActionListList *>(dst.p)), 310u);
        EXPECT_TRUE(all_zero(dst.p, AL8LL.size));
        EXPECT_NE(ll->items[0].items[0].u.callGuide.inputAssignments.items, nullptr);
        ll->items[2].items[0].tag = 14;
    }
    {
        Value src(FA9L), dst(FA8L);
        decode_source(kScript, "fa9_list", src);
        auto *l = static_cast<TqFilterActionList9 *>(src.p);
        l->items[2].tag = 12;
        EXPECT_EQ(V9ToV8FilterActionList(l, static_cast<TqFilterActionList8 *>(dst.p)), 310u);
        EXPECT_NE(l->items[0].u.notify.advanced, nullptr);
        l->items[2].tag = 0;
    }
}

// ---- Moves and copies ----------------------------------------------------

// A notify up moves every member: the source is left all zero. Down makes
// an independent copy: the source keeps its blocks and its bytes.
TEST(ConvertActions, NotifyMovesUpAndCopiesDown) {
    {
        Value src(side(xdr_TqFilterActionNotify4)), dst(side(xdr_TqFilterActionNotify8));
        auto *s = static_cast<TqFilterActionNotify4 *>(src.p);
        s->user = strdup("u");
        s->text = strdup("t");
        s->option1 = 1;
        s->fieldListMode = 2;
        s->fieldIds.count = 1;
        s->fieldIds.items = static_cast<TqInternalId *>(std::calloc(1, sizeof(TqInternalId)));
        ASSERT_EQ(V4ToV8FilterActionNotify(s, static_cast<TqFilterActionNotify8 *>(dst.p)), 0u);
        EXPECT_TRUE(all_zero(src.p, src.side.size));
    }
    {
        Value src(FA8), dst(FA6);
        decode_source(kScript, "fa8to6/tag1/src", src);
        bool ok = false;
        Bytes before = encode_with(FA8.codec, src.p, ok);
        ASSERT_TRUE(ok);
        auto *s = static_cast<TqFilterActionStruct8 *>(src.p);
        auto *d = static_cast<TqFilterActionStruct6 *>(dst.p);
        ASSERT_EQ(V8ToV6FilterActionStruct(s, d), 0u);
        EXPECT_NE(d->u.notify.user, s->u.notify.user);
        EXPECT_NE(d->u.notify.fieldIds.items, s->u.notify.fieldIds.items);
        EXPECT_EQ(hex(encode_with(FA8.codec, src.p, ok)), hex(before));
    }
}

// ---- Cuts on character boundaries ------------------------------------------

std::string rep(const char *s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The menu name of the characteristics (30 bytes) and the second text of a
// notify (255 bytes), cut in UTF-8 and Shift_JIS; a stray byte is one
// character; texts that fit are kept whole.
TEST(ConvertActions, TextsCutOnCharacterBoundaries) {
    struct Cut {
        int codeSet;
        std::string text;
        size_t menuKept, notifyKept;
    } cuts[] = {
        {65, rep("\xC3\xA9", 150), 30, 254},
        {65, "a" + rep("\xC3\xA9", 150), 29, 255},
        {5, "a" + rep("\x82\xA0", 150), 29, 255},
        {5, rep("\x82\xA0", 150), 30, 254},
        {5, rep("\xA0", 300), 30, 255},
        {0, rep("z", 30), 30, 30},
        {65, rep("\xC3\xA9", 15), 30, 30},
    };
    int before = InitMbutilExt(0);
    for (const Cut &c : cuts) {
        InitMbutilExt(c.codeSet);
        TqFieldCharacteristics8 fc8{};
        fc8.name = const_cast<char *>(c.text.c_str());
        TqFieldCharacteristics4 fc4;
        std::memset(&fc4, kPoison, sizeof fc4);
        ASSERT_EQ(V8ToV4FieldCharacteristics(&fc8, &fc4), 0u);
        EXPECT_EQ(std::strlen(fc4.name), c.menuKept) << "code set " << c.codeSet << " " << c.text.size();
        EXPECT_EQ(std::memcmp(fc4.name, c.text.data(), c.menuKept), 0);
        std::free(fc4.name);

        TqFilterActionNotify8 n8{};
        n8.text = const_cast<char *>(c.text.c_str());
        TqFilterActionNotify4 n4;
        std::memset(&n4, kPoison, sizeof n4);
        ASSERT_EQ(V8ToV4FilterActionNotify(&n8, &n4), 0u);
        EXPECT_EQ(std::strlen(n4.text), c.notifyKept) << "code set " << c.codeSet << " " << c.text.size();
        EXPECT_EQ(std::memcmp(n4.text, c.text.data(), c.notifyKept), 0);
        EXPECT_EQ(n4.user, nullptr);
        EXPECT_EQ(n4.fieldIds.items, nullptr);
        std::free(n4.text);
    }
    InitMbutilExt(before);
}

// ---- Allocation failures ------------------------------------------------------

// Every allocation of each successful conversion fails in turn: 154, the
// destination zeroed, the source still released whole by its codec (a
// shared conversion has released nothing from it); no leak under ASan.
long failures = 0;

void fail_each(const std::string &from, Side source, Convert convert, Side target, Drop shared) {
    for (long k = 0;; ++k, ++failures) {
        Value src(source), dst(target);
        decode_source(kScript, from.c_str(), src);
        std::memset(dst.p, kPoison, target.size);
        unsigned int r;
        bool fired;
        {
            alloc_probe::FailAfter fail(k);
            r = convert(src.p, dst.p);
            fired = fail.fired();
        }
        if (!fired) {
            EXPECT_EQ(r, 0u) << from;
            settle_source(src, shared);
            return;
        }
        EXPECT_EQ(r, 154u) << from << " allocation " << k;
        EXPECT_TRUE(all_zero(dst.p, target.size)) << from << " allocation " << k;
    }
}

TEST(ConvertActions, AllocationFailures) {
    InitMbutilExt(0);
    for (const Family &f : kFamilies)
        for (unsigned int k = 0; k <= f.last; ++k)
            if (has_case(arm(f, k, "dst")))
                fail_each(arm(f, k, "src"), f.source, f.convert, f.target, f.shared ? drop_element : nullptr);
    for (const ListCase &c : kLists)
        if (c.want == 0) fail_each(c.from, c.source, c.convert, c.target, c.shared);
    // the macros, characteristics, notifies and lists allocate
    EXPECT_GE(failures, 30);
}

// ---- Null arguments -----------------------------------------------------------

TEST(ConvertActions, NullArgumentsGive233) {
    const Convert all[] = {
        as_convert(V1ToV8MacroParmStruct), as_convert(V8ToV1MacroParmStruct), as_convert(V1ToV8MacroParmList),
        as_convert(V8ToV1MacroParmList), as_convert(V1ToV8ActiveLinkMacroStruct),
        as_convert(V8ToV1ActiveLinkMacroStruct), as_convert(V4ToV8FieldCharacteristics),
        as_convert(V8ToV4FieldCharacteristics), as_convert(V6ToV8CallGuideStruct), as_convert(V8ToV6CallGuideStruct),
        as_convert(V6ToV8ActiveLinkActionStruct), as_convert(V8ToV6ActiveLinkActionStruct),
        as_convert(V6ToV8ActiveLinkActionList), as_convert(V8ToV6ActiveLinkActionList),
        as_convert(V8ToV10ActiveLinkActionStruct), as_convert(V10ToV8ActiveLinkActionStruct),
        as_convert(V8ToV10ActiveLinkActionList), as_convert(V10ToV8ActiveLinkActionList),
        as_convert(V10ToV9ActiveLinkActionListList), as_convert(V4ToV8FilterActionNotify),
        as_convert(V8ToV4FilterActionNotify), as_convert(V6ToV8FilterActionStruct),
        as_convert(V8ToV6FilterActionStruct), as_convert(V6ToV8FilterActionList), as_convert(V8ToV6FilterActionList),
        as_convert(V8ToV9FilterActionStruct), as_convert(V9ToV8FilterActionStruct),
        as_convert(V9ToV10FilterActionStruct), as_convert(V10ToV9FilterActionStruct),
        as_convert(V8ToV9FilterActionList), as_convert(V9ToV8FilterActionList), as_convert(V9ToV10FilterActionList),
        as_convert(V10ToV9FilterActionList), as_convert(V4ToV8FieldAssignStruct),
        as_convert(V8ToV4FieldAssignStruct), as_convert(V4ToV8FieldAssignList), as_convert(V8ToV4FieldAssignList),
        as_convert(V6ToV8PushFieldsStruct), as_convert(V8ToV6PushFieldsStruct), as_convert(V6ToV8PushFieldsList),
        as_convert(V8ToV6PushFieldsList), as_convert(V6ToV8OpenDlgStruct), as_convert(V8ToV6OpenDlgStruct),
    };
    for (Convert c : all) {
        alignas(16) unsigned char a[4096], b[4096];
        std::memset(a, 0, sizeof a);
        std::memset(b, kPoison, sizeof b);
        EXPECT_EQ(c(nullptr, b), 233u);
        EXPECT_EQ(b[0], kPoison);
        EXPECT_EQ(c(a, nullptr), 233u);
        EXPECT_TRUE(all_zero(a, sizeof a));
    }
}

}  // namespace
