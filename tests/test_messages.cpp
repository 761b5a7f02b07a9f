// Request and reply messages of the generic and entry calls: encodings
// against bytes computed in Python (control blocks of every generation
// inside messages, counted names, members after a status list), text bounds
// by layout, the memory forms that change between layouts, the status list
// of the layout-14 transaction reply, deep qualifiers, and truncated and
// hostile input for every message layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "codec_check.h"
#include "message_codecs.h"
#include "message_fixture.h"
#include "tq/status.h"

namespace {

using namespace msgfix;

// Memory forms fixed by the layouts.
static_assert(std::is_same_v<TqNameOnly6In, TqNameMask6In>, "a name-only request is a name-and-mask prefix");
static_assert(std::is_same_v<decltype(TqMergeEntryIn::mergeOption), int>);
static_assert(std::is_same_v<decltype(TqMergeEntry2In::mergeOption), TqBoolean>);
static_assert(std::is_same_v<decltype(TqMergeEntry4In::mergeOption), unsigned int>);
static_assert(sizeof(TqCreateEntryOut::entryId) == 16);
static_assert(std::is_same_v<decltype(TqGetListEntry12In::localeFlag), TqBoolean>);
static_assert(std::is_same_v<decltype(TqBeginTransaction14Out::status), TQStatusList>);
static_assert(std::is_same_v<decltype(TqStatusOnly2Out::status), TQStatusList>);
static_assert(offsetof(TqGetEntryIn, control) == 0 && offsetof(TqGetEntry12Out, control) == 0);

const Bytes &golden(const std::string &name) {
    static const Bytes none;
    const auto &cases = golden_cases("messages.py");
    auto it = cases.find(name);
    if (it == cases.end()) {
        ADD_FAILURE() << "no golden case " << name;
        return none;
    }
    return it->second;
}

const std::string kName31(31, 'n'), kName32 = kName31 + "x", kSchema255(255, 'S'), kLong254a(254, 'a'),
    kLong254b(254, 'B');

TqInternalId twoFields[] = {1, 536870913}, oneField[] = {8};
TqFieldValueStruct open{8, {}};
char handle[] = {1, 2, 3};
TqTextString names8[] = {{5, text("First")}, {5, text("\0\xff" "bin")}};
char access31[2][31], access255[1][255], access15[2][255], names15[2][255];

std::vector<Case> cases() {
    open.value.dataType = 4;
    open.value.u.charVal = text("open");
    put(access31[0], "Admin");
    std::memcpy(access31[1], "Sub\0rest", 8);
    put(access255[0], "Admin");
    put(access15[0], "Admin");
    put(access15[1], kLong254a.c_str());
    put(names15[0], "Alpha");
    put(names15[1], kLong254b.c_str());
    return {
        make("status_only2", xdr_TqStatusOnly2Out, [](auto &m) { m.status = two_entries(); }),
        make("status_only6", xdr_TqStatusOnly6Out, [](auto &m) { m.status = two_entries(); }),
        make("name_only1_null", xdr_TqNameOnlyIn, [](auto &m) { m.name = nullptr; }),
        make("name_only6_31", xdr_TqNameOnly6In, [](auto &m) { m.name = text(kName31.c_str()); }),
        make("name_only8_32", xdr_TqNameOnly8In, [](auto &m) { m.name = text(kName32.c_str()); }),
        make("name_mask12", xdr_TqNameMask12In, [](auto &m) {
            m.name = text("Form");
            m.mask = 0x81;
        }),
        make("name_list_time15", xdr_TqNameListAndTime15In, [](auto &m) {
            m.names = {2, names15};
            m.mask = 3;
            m.changedSince = -1;
        }),
        make("delete_object15_null", xdr_TqDeleteObject15In, [](auto &m) {
            m.name = text("Old form");
            m.deleteOption = 2;
        }),
        make("list_time_only1", xdr_TqGetListTimeOnly, [](auto &m) { m.changedSince = 1234567; }),
        make("list_of_names8", xdr_TqGetListOfNames8Out, [](auto &m) { m.names = {2, names8}; }),
        make("access_names11", xdr_TqGetListOfAccessNames11Out, [](auto &m) { m.names = {2, access31}; }),
        make("access_names12", xdr_TqGetListOfAccessNames12Out, [](auto &m) { m.names = {1, access255}; }),
        make("access_names15", xdr_TqGetListOfAccessNames15Out, [](auto &m) { m.names = {2, access15}; }),
        make("get_entry2", xdr_TqGetEntry2In, [](auto &m) {
            m.schema = text("Tickets");
            m.entryId = kId1;
            m.fieldIds = {2, twoFields};
            m.valuesWanted = 1;
        }),
        make("get_entry4", xdr_TqGetEntry4In, [](auto &m) {
            m.schema = text("Tickets");
            m.entryId = id_list(2);
        }),
        make("get_entry12", xdr_TqGetEntry12In, [](auto &m) {
            m.schema = text(kSchema255.c_str());
            m.entryId = id_list(1);
            m.fieldIds = {1, oneField};
            m.valuesWanted = 1;
        }),
        make("get_entry_out1", xdr_TqGetEntryOut, [](auto &m) {
            m.values = {1, &open};
            m.status = two_entries();
        }),
        make("create_entry_out1", xdr_TqCreateEntryOut, [](auto &m) {
            std::memcpy(m.entryId, kId2, 16);
            m.status = two_entries();
        }),
        make("create_entry_out12", xdr_TqCreateEntry12Out, [](auto &m) {
            std::memcpy(m.entryId, kId1, 16);
            m.status = two_entries();
        }),
        make("merge_entry1", xdr_TqMergeEntryIn, [](auto &m) {
            m.schema = text("Tickets");
            m.mergeOption = 1;
        }),
        make("merge_entry2_byte5", xdr_TqMergeEntry2In, [](auto &m) {
            m.schema = text("Tickets");
            m.mergeOption = 5;          // the byte travels as its value
        }),
        make("get_list_entry8", xdr_TqGetListEntry8In, [](auto &m) {
            m.schema = text("Tickets");
            m.firstEntry = 10, m.maxEntries = 20, m.countWanted = 1;
        }),
        make("get_list_entry10", xdr_TqGetListEntry10In, [](auto &m) {
            m.schema = text("Tickets");
            m.firstEntry = 10, m.maxEntries = 20, m.localeFlag = 2, m.countWanted = 1;
        }),
        make("set_get_entry15_empty", xdr_TqSetGetEntry15Out, [](auto &) {}),
        make("set_get_entry15_two", xdr_TqSetGetEntry15Out, [](auto &m) {
            m.firstStatus = {1, &kStatus[0]};
            m.secondStatus = {1, &kStatus[1]};
        }),
        make("get_list_sql2_null", xdr_TqGetListSQL2In, [](auto &m) {
            m.maxEntries = 100;
            m.countWanted = 1;
        }),
        make("begin_transaction14", xdr_TqBeginTransaction14Out, [](auto &m) {
            m.transactionHandleLength = 3;
            m.transactionHandle = handle;
            m.status = two_entries();   // appended texts stay off the wire
        }),
        make("end_transaction14", xdr_TqEndTransaction14In, [](auto &m) { m.endAction = 2; }),
    };
}

TEST(Messages, EncodeAsPythonAndDecodeBack) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        void *m = std::calloc(1, c.size);
        c.build(m);
        bool ok = false;
        Bytes wire = encode_with(c.codec, m, ok);
        std::free(m);        // built from static parts: nothing to release
        ASSERT_TRUE(ok);
        EXPECT_EQ(hex(wire), hex(golden(c.name)));

        Decoding back(c, golden(c.name));
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(hex(encode_with(c.codec, back.block, ok)), hex(golden(c.name)));
        EXPECT_TRUE(ok);
    }
}

const Case &case_named(const char *name) {
    static const std::vector<Case> all = cases();
    for (const Case &c : all)
        if (std::strcmp(c.name, name) == 0) return c;
    ADD_FAILURE() << name;
    return all.front();
}

TEST(Messages, DecodedFormsOfNamesFlagsAndStatusLists) {
    {
        Decoding m(case_named("name_only1_null"), golden("name_only1_null"));
        ASSERT_TRUE(m.ok);
        ASSERT_NE(m.as<TqNameOnlyIn>().name, nullptr);     // an allocated empty text
        EXPECT_STREQ(m.as<TqNameOnlyIn>().name, "");
    }
    {
        Decoding m(case_named("list_of_names8"), golden("list_of_names8"));
        ASSERT_TRUE(m.ok);
        const TqTextStringList &names = m.as<TqGetListOfNames8Out>().names;
        ASSERT_EQ(names.count, 2u);
        EXPECT_EQ(std::string(names.items[1].bytes, names.items[1].length), std::string("\0\xff" "bin", 5));
    }
    {
        // An XDR boolean reads any non-zero unit as 1; a boolean byte keeps it.
        Decoding first(case_named("merge_entry1"), golden("merge_entry1_unit5"));
        ASSERT_TRUE(first.ok);
        EXPECT_EQ(first.as<TqMergeEntryIn>().mergeOption, 1);
        Decoding second(case_named("merge_entry2_byte5"), golden("merge_entry2_byte5"));
        ASSERT_TRUE(second.ok);
        EXPECT_EQ(second.as<TqMergeEntry2In>().mergeOption, 5);
    }
    for (const char *name : {"status_only2", "begin_transaction14"}) {
        SCOPED_TRACE(name);
        Decoding m(case_named(name), golden(name));
        ASSERT_TRUE(m.ok);
        const TQStatusList &status = name[0] == 's' ? m.as<TqStatusOnly2Out>().status
                                                    : m.as<TqBeginTransaction14Out>().status;
        ASSERT_EQ(status.count, 2u);
        EXPECT_STREQ(status.items[0].messageText, "Failed");
        EXPECT_EQ(status.items[0].appendedText, nullptr);
    }
    {
        Decoding m(case_named("access_names11"), golden("access_names11"));
        ASSERT_TRUE(m.ok);
        EXPECT_EQ(std::memcmp(m.as<TqGetListOfAccessNames11Out>().names.items[1], "Sub\0rest", 8), 0);
    }
}

// Encoding of a message that one setter changes from a valid base case.
template <class M> bool encodes(const char *base, void (*change)(M &)) {
    const Case &c = case_named(base);
    void *m = std::calloc(1, sizeof(M));
    c.build(m);
    change(*static_cast<M *>(m));
    bool ok = false;
    encode_with(c.codec, m, ok);
    std::free(m);
    return ok;
}

TEST(Messages, TextBoundsFollowTheLayout) {
    static const std::string n32(32, 'x'), n255(255, 'x'), n256(256, 'x'), id17(17, '1'), t257(257, 't');
    // Object names: 31 characters below layout 8, 255 from 8.
    EXPECT_FALSE(encodes<TqNameOnly6In>("name_only6_31", [](auto &m) { m.name = text(n32.c_str()); }));
    EXPECT_TRUE(encodes<TqNameOnly8In>("name_only8_32", [](auto &m) { m.name = text(n255.c_str()); }));
    EXPECT_FALSE(encodes<TqNameOnly8In>("name_only8_32", [](auto &m) { m.name = text(n256.c_str()); }));
    // Entry ids as texts: 16 characters.
    EXPECT_FALSE(encodes<TqGetEntry2In>("get_entry2", [](auto &m) { m.entryId = text(id17.c_str()); }));
    // Schemas: 31 in layout 6 (same block as layout 8), 255 in 8.
    EXPECT_FALSE(encodes<TqGetEntry12In>("get_entry12", [](auto &m) { m.schema = text(n256.c_str()); }));
    // The status list of the layout-14 transaction reply keeps the older bound.
    EXPECT_FALSE(encodes<TqBeginTransaction14Out>("begin_transaction14", [](auto &m) {
        static TQStatusStruct longer{2, 1, text(t257.c_str()), nullptr};
        m.status = {1, &longer};
    }));

    // Decoding refuses what encoding refuses.
    Case layout6 = make("name_only6", xdr_TqNameOnly6In, [](auto &) {});
    Decoding name32(layout6, golden("name_only8_32"));
    EXPECT_FALSE(name32.ok);
    Decoding text257(case_named("begin_transaction14"), golden("begin_transaction14_text257"));
    EXPECT_FALSE(text257.ok);

    Case schema6 = make("get_entry6", xdr_TqGetEntry6In, [](auto &) {});
    TqGetEntry6In m{};
    set_control(m.control);
    m.schema = text(n32.c_str());
    bool ok = true;
    encode_with(schema6.codec, &m, ok);
    EXPECT_FALSE(ok);
}

// The begin-transaction reply codes its status list in the form of the
// layouts below 6, but holds interface entries: a reply filled in memory by
// the host merges into the caller's list with its appended texts, and its
// free mode releases them (the leak checker sees any left).
TEST(Messages, TransactionReplyStatusMergesInMemoryForm) {
    TqBeginTransaction14Out reply{};
    ASSERT_EQ(TQAddErrorMessage(&reply.status, 2, 9905, "TQIBeginTransaction"), 2u);
    TQAddErrorMessage(&reply.status, 0, 8, "reply note");
    TQStatusList caller{0, nullptr};
    TQAddErrorMessage(&caller, 1, 71, "caller warning");
    MergeTQStatusLists(&reply.status, &caller, &caller);
    ASSERT_EQ(caller.count, 3u);
    EXPECT_EQ(caller.items[0].messageType, 2u);
    EXPECT_STREQ(caller.items[0].appendedText, "TQIBeginTransaction");
    EXPECT_STREQ(caller.items[1].appendedText, "caller warning");
    EXPECT_STREQ(caller.items[2].appendedText, "reply note");
    EXPECT_EQ(reply.status.count, 0u);
    FreeTQStatusList(&caller, 0);

    // A decoded reply merges the same way.
    Decoding decoded(case_named("begin_transaction14"), golden("begin_transaction14"));
    ASSERT_TRUE(decoded.ok);
    TQStatusList into{0, nullptr};
    TQAddErrorMessage(&into, 1, 71, "caller warning");
    MergeTQStatusLists(&decoded.as<TqBeginTransaction14Out>().status, &into, &into);
    ASSERT_EQ(into.count, 3u);
    EXPECT_EQ(into.items[0].messageNum, 9905);
    EXPECT_STREQ(into.items[0].messageText, "Failed");
    EXPECT_EQ(into.items[0].appendedText, nullptr);
    EXPECT_EQ(into.items[1].messageNum, 71);
    EXPECT_EQ(into.items[2].messageNum, 8);
    FreeTQStatusList(&into, 0);

    // Free mode of a host-filled reply releases the texts the wire omits,
    // however long.
    TqBeginTransaction14Out filled{};
    TQAddErrorMessage(&filled.status, 2, 9905, "appended");
    TQAddErrorMessage(&filled.status, 1, 54, "replaced");
    std::free(filled.status.items[1].appendedText);
    filled.status.items[1].appendedText = strdup(std::string(300, 'a').c_str());
    filled.transactionHandle = static_cast<char *>(std::malloc(4));
    filled.transactionHandleLength = 4;
    EXPECT_TRUE(slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_TqBeginTransaction14Out), &filled));
    EXPECT_EQ(filled.status.items, nullptr);
    EXPECT_EQ(filled.transactionHandle, nullptr);
}

// A list request whose qualifier is a chain of `depth` nested conditions.
Bytes deep_request(unsigned depth) {
    TqGetListEntry12In m{};
    set_control(m.control);
    m.schema = text("Tickets");
    TqQualifierStruct8 *at = &m.qualifier;
    for (unsigned i = 0; i < depth; ++i) {
        at->operation = 3;
        at->u.notQual = static_cast<TqQualifierStruct8 *>(std::calloc(1, sizeof(TqQualifierStruct8)));
        at = at->u.notQual;
    }
    bool ok = false;
    Bytes wire = encode_with(reinterpret_cast<xdrproc_t>(xdr_TqGetListEntry12In), &m, ok);
    EXPECT_TRUE(ok);
    m.schema = nullptr;
    m.control = {};
    slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_TqGetListEntry12In), &m);
    return wire;
}

TEST(Messages, DeepQualifiersAreRefusedAndReleased) {
    Case request = make("deep", xdr_TqGetListEntry12In, [](auto &) {});
    Decoding fine(request, deep_request(100));
    EXPECT_TRUE(fine.ok);
    Decoding deep(request, deep_request(TQ_XDR_MAX_NESTING + 100));
    EXPECT_FALSE(deep.ok);    // released by the destructor's free mode
}

// Every message layout, with random values: every prefix of an encoding
// fails to decode and releases cleanly; an encoding with any one word
// replaced by a huge count or tag decodes or fails without reading past its
// bytes or allocating more than they justify, and what it decoded is
// released by free mode (the sanitizer build checks for leaks).
TEST(Messages, EveryLayoutSurvivesTruncatedAndHostileInput) {
    ASSERT_EQ(tq_message_codec_count, 1136u);
    for (size_t i = 0; i < tq_message_codec_count; ++i) {
        const tq_message_codec &mc = tq_message_codecs[i];
        SCOPED_TRACE(mc.name);
        const TqFillType *t = fill_type(mc.name);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->size, mc.size);
        // Free mode of a prefix may stop at a member not yet decoded whose
        // zero tag its union refuses (filter actions, field details,
        // enumerations): nothing from there on was decoded, and the
        // sanitizer build checks that nothing leaks.
        expect_truncations_fail(*t, 7000 + i, 4, true);

        TqFill fill(9000 + i);
        void *obj = std::calloc(1, t->size);
        t->fill(fill, obj);
        bool ok = false;
        Bytes wire = encode_with(t->codec, obj, ok);
        slxdr_free(nullptr, t->codec, obj);
        std::free(obj);
        ASSERT_TRUE(ok);
        for (size_t at = 0; at + 4 <= wire.size(); at += 4) {
            for (uint32_t word : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x00100000u}) {
                Bytes hostile = wire;
                for (int b = 0; b < 4; ++b) hostile[at + b] = static_cast<uint8_t>(word >> (24 - 8 * b));
                void *back = std::calloc(1, t->size);
                decode_with(t->codec, hostile, back);
                // Free mode stops (and fails) at a refused tag, where decoding
                // stopped too: nothing after it was allocated.
                slxdr_free(nullptr, t->codec, back);
                std::free(back);
            }
        }
    }
}

}  // namespace
