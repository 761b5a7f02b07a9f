// Service messages (generic lists, groups and roles, admin extensions and
// processes, server information, containers, signals, XML and bulk entry
// calls, entry points, the workflow debugger and multi-schema queries)
// against bytes computed in Python: every case decodes completely and
// encodes back to its bytes, or is refused where it must be; texts given as
// null pointers, the memory forms that differ between union arms, bulk
// results, the terminator after counted texts, and truncated input for the
// structure families are checked by name.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>

#include "codec_check.h"
#include "message_fixture.h"
#include "tq/codec.h"
#include "tq/service_messages.h"

namespace {

using namespace msgfix;

// Memory forms: every arm is held as its codec decodes it.
static_assert(sizeof(TqMultiSchemaCurrencyPartStruct) == 268);
static_assert(sizeof(TqMultiSchemaFuncCurrencyPartStruct) == 272);
static_assert(std::is_same_v<decltype(TqMultiSchemaFieldFuncValueOrArithStruct::u.currencyField),
                             TqMultiSchemaCurrencyPartStruct *>);
static_assert(std::is_same_v<decltype(TqMultiSchemaFieldFuncValueOrArithStruct::u.funcCurrencyField),
                             TqMultiSchemaFuncCurrencyPartStruct *>);
static_assert(std::is_same_v<decltype(TqMultiSchemaFieldFuncValueOrArithStruct::u.field),
                             TqMultiSchemaFieldIdStruct>);
static_assert(std::is_same_v<decltype(TqMultiSchemaFieldValueOrArithStruct17::u.currencyField),
                             TqMultiSchemaFuncCurrencyPartStruct *>);
static_assert(std::is_same_v<decltype(TqMultiSchemaStatHistoryValue::enumValue), unsigned long>);
static_assert(std::is_same_v<decltype(TqMultiSchemaNestedFuncQueryStruct::qualifier),
                             TqMultiSchemaQualifierStruct *>);
static_assert(std::is_same_v<decltype(TqMultiSchemaFuncAndOrStruct::operand1), TqMultiSchemaQualifierStruct17 *>);
static_assert(offsetof(TqReferenceUnion8, u) == 8 && offsetof(TqReferenceUnion, u) == 8);
static_assert(std::is_same_v<decltype(TqBulkEntryArgStruct12::u.mergeEntry), TqMergeEntry12In>);
static_assert(std::is_same_v<decltype(TqBulkEntryReturn::u.createEntry), TqCreateEntry6Out>);
static_assert(std::is_same_v<decltype(TqBulkEntry12In::operations), TqBulkEntryArgList12>);
static_assert(std::is_same_v<decltype(TqGetListGroup12In::user), TqAccessNameType>);
static_assert(sizeof(TqGetListGroup11In::user) == 31);
// The replies held in memory only.
static_assert(std::is_same_v<decltype(TqGetListEntryWithMultiSchemaFields17Out::rows),
                             TqMultiSchemaFieldFuncValueListList *>);
static_assert(std::is_same_v<decltype(TqGetListEntryWithFields12Out::entries), TqEntryListFieldValueList6 *>);
static_assert(std::is_same_v<decltype(TqGetEntryBLOB12Out::status), TqStatusList6>);

const char kScript[] = "service_messages.py";


// Cases that must not decode: texts and blocks over their bounds, unknown
// tags and codes, a result list cut off after the status list, the lists of
// a multiple-object reply that disagree in length.
const std::set<std::string> kRefused = {
    "TqGetListGroup8In:pw32",
    "TqGetListGroup12In:pw122",
    "TqGetAdminExt12Out:block257",
    "TqSetAdminExt12In:text257",
    "TqReferenceStruct8:tag2",
    "TqSetContainer11In:owner40",
    "TqBulkEntry12In:code8",
    "TqBulkEntry12Out:truncated",
    "TqBulkEntryReturn12:code8",
    "TqMultiSchemaFieldFuncValueOrArithStruct:code52",
    "TqMultiSchemaFieldFuncValueOrArithStruct:code53",
    "TqMultiSchemaFieldValueOrArithStruct:code52",
    "TqMultiSchemaFieldValueOrArithStruct:code53",
    "TqMultiSchemaFieldValueOrArithStruct17:code52",
    "TqMultiSchemaFieldValueOrArithStruct17:code53",
    "TqGetMultipleContainers15Out:disagree",
    "TqGetMultipleEntryPoints15Out:disagree",
    "TqMultiSchemaQualifierStruct:code6",
    "TqMultiSchemaQueryFromStruct:code3",
};

TEST(ServiceMessages, EveryCaseDecodesAndEncodesBackOrIsRefused) {
    EXPECT_GT(golden_cases(kScript).size(), 90u);
    expect_cases_decode_or_refused(kScript, kRefused);
}

// Decodes a golden case into a block released at the end of the scope.
struct Golden : Decoding {
    explicit Golden(const char *name)
        : Decoding(Case{name, fill_type(type_of(name))->codec, fill_type(type_of(name))->size, [](void *) {}},
                   golden_case(kScript, name)) {
        EXPECT_TRUE(ok) << name;
    }
};

template <class M, class F> void expect_built(const char *name, int (*codec)(XDR *, M *), F build) {
    expect_built_case(kScript, name, codec, build);
}

template <class M, class F> bool encodes(int (*codec)(XDR *, M *), F build) {
    M m{};
    set_control(m.control);
    build(m);
    bool ok = false;
    encode_with(reinterpret_cast<xdrproc_t>(codec), &m, ok);
    return ok;
}

TEST(ServiceMessages, NullTextsAreSentEmptyAndDecodeAsAllocatedEmptyTexts) {
    static TqPropStruct prop{60008, {}};
    prop.value.dataType = 2;
    prop.value.u.intVal = 5;
    expect_built("TqGetListByName17In:null_schema", xdr_TqGetListByName17In, [](auto &m) {
        m.schema = nullptr;
        m.changedSince = 1700000000;
        m.listOption = 3;
        m.properties = {1, &prop};
    });
    expect_built("TqXmlCreateEntry12In:null_texts", xdr_TqXmlCreateEntry12In, [](auto &) {});
    expect_built("TqSignal12In:null_text", xdr_TqSignal12In, [](auto &m) {
        static TqSignalStruct9 signals[] = {{1, nullptr}, {7, text("arg")}};
        m.signals = {2, signals};
    });
    Golden decoded("TqGetListByName17In:null_schema");
    ASSERT_NE(decoded.as<TqGetListByName17In>().schema, nullptr);
    EXPECT_STREQ(decoded.as<TqGetListByName17In>().schema, "");
}

TEST(ServiceMessages, EncodingRefusesWhatDecodingRefuses) {
    static const std::string pw121(121, 'p'), pw122(122, 'p'), pw31(31, 'p'), pw32(32, 'p'), owner40(40, 'o'),
        name256(256, 'e');
    EXPECT_TRUE(encodes(xdr_TqGetListGroup12In, [](auto &m) { m.password = text(pw121.c_str()); }));
    EXPECT_FALSE(encodes(xdr_TqGetListGroup12In, [](auto &m) { m.password = text(pw122.c_str()); }));
    EXPECT_TRUE(encodes(xdr_TqGetListGroup8In, [](auto &m) { m.password = text(pw31.c_str()); }));
    EXPECT_FALSE(encodes(xdr_TqGetListGroup8In, [](auto &m) { m.password = text(pw32.c_str()); }));
    EXPECT_FALSE(encodes(xdr_TqSetContainer11In, [](auto &m) { m.owner = text(owner40.c_str()); }));
    EXPECT_TRUE(encodes(xdr_TqSetContainer12In, [](auto &m) { m.owner = text(owner40.c_str()); }));
    EXPECT_FALSE(encodes(xdr_TqRunEscalation14In, [](auto &m) { m.escalation = text(name256.c_str()); }));

    TqReferenceStruct8 ref{};
    ref.reference.dataType = 2;
    bool ok = true;
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqReferenceStruct8), &ref, ok);
    EXPECT_FALSE(ok);
    TqBulkEntryArgStruct12 op{};
    op.operation = 8;
    ok = true;
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqBulkEntryArgStruct12), &op, ok);
    EXPECT_FALSE(ok);
}

TEST(ServiceMessages, BulkResultsTakeTheReplyOfTheirOperation) {
    Golden reply("TqBulkEntry12Out:merge");
    const TqBulkEntry12Out &m = reply.as<TqBulkEntry12Out>();
    ASSERT_EQ(m.status.count, 2u);          // the batch's status, ahead of the results
    ASSERT_EQ(m.results.count, 3u);
    EXPECT_EQ(m.results.items[0].operation, 4u);
    EXPECT_EQ(std::memcmp(m.results.items[0].u.createEntry.entryId, kId2, 16), 0);
    EXPECT_EQ(m.results.items[1].operation, 0u);
    EXPECT_EQ(m.results.items[2].u.statusOnly.control.cacheId, 7);

    Golden request("TqBulkEntry12In:two_controls");
    const TqBulkEntryArgList12 &ops = request.as<TqBulkEntry12In>().operations;
    ASSERT_EQ(ops.count, 2u);
    EXPECT_STREQ(ops.items[0].u.createEntry.control.user, "Demo");
    EXPECT_STREQ(ops.items[1].u.deleteEntry.control.user, "");
    EXPECT_EQ(ops.items[1].u.deleteEntry.entryId.count, 1u);
}

TEST(ServiceMessages, MultiSchemaArmsDecodeIntoTheirOwnForms) {
    {
        Golden plain("TqMultiSchemaFieldFuncValueOrArithStruct:code6");
        const auto &v = plain.as<TqMultiSchemaFieldFuncValueOrArithStruct>();
        ASSERT_NE(v.u.currencyField, nullptr);
        EXPECT_STREQ(v.u.currencyField->field.queryAlias, "T");
        EXPECT_EQ(v.u.currencyField->field.fieldId, 8u);
        EXPECT_EQ(std::memcmp(v.u.currencyField->currencyCode, "USD", 4), 0);
    }
    {
        Golden func("TqMultiSchemaFieldFuncValueOrArithStruct:code54");
        const auto &v = func.as<TqMultiSchemaFieldFuncValueOrArithStruct>();
        ASSERT_NE(v.u.funcCurrencyField, nullptr);
        EXPECT_EQ(v.u.funcCurrencyField->field.funcId, 3);
        EXPECT_EQ(v.u.funcCurrencyField->partTag, 1u);
    }
    {
        Golden history("TqMultiSchemaStatHistoryValue:max");
        EXPECT_EQ(history.as<TqMultiSchemaStatHistoryValue>().enumValue, 0xFFFFFFFFul);
    }
    {
        // A nested source with its own sources and a plain qualifier (255-byte
        // names) inside a request of counted names; free mode releases it.
        Golden request("TqGetListEntryWithMultiSchemaFields17In:nested");
        const auto &m = request.as<TqGetListEntryWithMultiSchemaFields17In>();
        ASSERT_EQ(m.sources.count, 1u);
        const TqMultiSchemaFuncQueryFromUnion &source = m.sources.items[0].source;
        ASSERT_EQ(source.type, 1u);
        const TqMultiSchemaNestedFuncQueryStruct *nested = source.u.nestedQuery;
        ASSERT_NE(nested, nullptr);
        ASSERT_EQ(nested->sources.count, 1u);
        EXPECT_STREQ(nested->sources.items[0].source.u.schemaName, "Inner");
        ASSERT_NE(nested->qualifier, nullptr);
        EXPECT_EQ(nested->qualifier->operation, 5u);
        EXPECT_EQ(nested->qualifier->u.field.fieldId, 7u);
        EXPECT_EQ(m.qualifier.operation, 3u);
        EXPECT_EQ(m.qualifier.u.notQual, nullptr);
    }
}

// A counted text decoded into a new block is followed by a terminator, on
// a memory stream and through the wrapper that serves the other streams.
TEST(ServiceMessages, CountedTextsDecodeTerminated) {
    Golden reply("TqXmlGetEntry12Out:binary");
    const auto &m = reply.as<TqXmlGetEntry12Out>();
    ASSERT_EQ(m.resultLength, 9u);
    EXPECT_EQ(std::memcmp(m.result, "<a>\0\xff</a>", 9), 0);
    EXPECT_EQ(m.result[9], '\0');

    Bytes wire = {0, 0, 0, 5, 'T', 'e', 'x', 't', 's', 0, 0, 0};
    XDR x;
    slxdrmem_create(nullptr, &x, reinterpret_cast<char *>(wire.data()), static_cast<unsigned>(wire.size()),
                    XDR_DECODE);
    char *bytes = nullptr;
    unsigned length = 0;
    ASSERT_TRUE(Tq_xdr_bytes(&x, &bytes, &length, ~0u));
    ASSERT_EQ(length, 5u);
    EXPECT_STREQ(bytes, "Texts");
    std::free(bytes);

    Golden ratios("TqGetListEntryBlocks12Out:zero_block");
    const TqEntryBlockList &blocks = ratios.as<TqGetListEntryBlocks12Out>().blocks;
    ASSERT_EQ(blocks.count, 2u);
    EXPECT_EQ(blocks.items[0].length, 0u);          // nothing allocated for none
    EXPECT_EQ(blocks.items[0].bytes, nullptr);
    EXPECT_STREQ(blocks.items[1].bytes, "blk");
}

// The structures and lists of these families: every prefix of an encoding
// fails and leaks nothing (the messages themselves are covered with every
// other message layout).
TEST(ServiceMessages, StructureFamiliesRefuseEveryPrefix) {
    const char *types[] = {
        "TqReferenceListList", "TqReferenceList", "TqContainerOwnerObjListList", "TqContainerInfoList",
        "TqContainerInfoList8", "TqSignalList9", "TqBulkEntryArgList11", "TqBulkEntryArgList12",
        "TqBulkEntryReturnList11", "TqBulkEntryReturnList12", "TqWfdBreakpointList", "TqWfdUserContext",
        "TqMultiSchemaQueryFromList", "TqMultiSchemaFuncQueryFromList", "TqMultiSchemaFuncQualifierList",
        "TqMultiSchemaQualifierList17", "TqMultiSchemaSortList17", "TqMultiSchemaFieldFuncValueListList",
        "TqMultiSchemaFieldValueListList",
    };
    uint64_t seed = 31000;
    for (const char *name : types) {
        SCOPED_TRACE(name);
        const TqFillType *t = fill_type(name);
        ASSERT_NE(t, nullptr);
        expect_truncations_fail(*t, seed++, 3);
    }
}

}  // namespace
