// Entry lists, field-value lists, sorting, statistics, indexes, archive and
// audit settings and display records: encodings against bytes computed in
// Python, the description bounds of each layout, the archive types, the
// display record's inline fast path against the plain path, and truncated
// input.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "codec_check.h"
#include "tq/entry.h"

namespace {

static_assert(sizeof(TqEntryListFieldStruct) == 20);
static_assert(sizeof(TqEntryListStruct) == 24 && sizeof(TQEntryListStruct) == 24);
static_assert(sizeof(TqSortStruct) == 8);
static_assert(sizeof(TqIndexStruct) == 72 && sizeof(TQIndexStruct) == 328);
static_assert(sizeof(TqDisplayStruct) == 92 && offsetof(TqDisplayStruct, number1) == 64);
static_assert(sizeof(TqArchiveTarget) == 264 && offsetof(TqArchiveTarget, u) == 8);
static_assert(offsetof(TqArchiveInfoStruct, qualifier) == 288 && sizeof(TqArchiveInfoStruct) == 568);
static_assert(offsetof(TQArchiveInfoStruct, target) == 8 && offsetof(TQArchiveInfoStruct, day) == 264 &&
              offsetof(TQArchiveInfoStruct, qualifier) == 280 && offsetof(TQArchiveInfoStruct, schema) == 304 &&
              sizeof(TQArchiveInfoStruct) == 560);

const Bytes &golden(const std::string &name) { return golden_case("entry_codec.py", name); }

template <class T> xdrproc_t codec(int (*c)(XDR *, T *)) { return reinterpret_cast<xdrproc_t>(c); }

template <class T> T *array(unsigned n) { return static_cast<T *>(std::calloc(n, sizeof(T))); }

template <class T> T *heap(const T &v) {
    T *p = array<T>(1);
    *p = v;
    return p;
}

constexpr char kId1[] = "000000000000001";
constexpr char kId2[] = "000000000000002";

TqEntryIdList ids(std::initializer_list<const char *> list) {
    TqEntryIdList out{static_cast<unsigned>(list.size()), nullptr};
    if (out.count == 0) return out;
    out.items = array<TqEntryIdType>(out.count);
    unsigned i = 0;
    for (const char *id : list) std::memcpy(out.items[i++], id, sizeof(TqEntryIdType));
    return out;
}

TqValueStruct integer(int v) {
    TqValueStruct x{};
    x.dataType = 2;
    x.u.intVal = v;
    return x;
}

TqValueStruct text(const char *s) {
    TqValueStruct x{};
    x.dataType = 4;
    x.u.charVal = strdup(s);
    return x;
}

TQQualifierStruct field_qualifier(unsigned fid) {
    TQQualifierStruct q{};
    q.operation = 5;
    q.u.fieldId = fid;
    return q;
}

TqDayStruct day() { return {1, -2, 3, 4}; }

TQPropList props(std::initializer_list<TqPropStruct> list) {
    TQPropList out{static_cast<unsigned>(list.size()), nullptr};
    if (out.count == 0) return out;
    out.items = array<TqPropStruct>(out.count);
    unsigned i = 0;
    for (const TqPropStruct &p : list) out.items[i++] = p;
    return out;
}

TqDisplayStruct display() {
    TqDisplayStruct d{};
    std::strcpy(d.name1, "Label");
    std::memcpy(d.name2, "Second\0zz", 9);
    d.number1 = 1;
    d.number2 = 2;
    d.number3 = 0xFFFFFFFF;
    d.number4 = 4;
    d.number5 = 5;
    d.signedNumber1 = -6;
    d.signedNumber2 = 2147483647;
    return d;
}

template <class T> void index_slots(T &x, unsigned char flag) {
    x.numFields = 2;
    x.fieldIds[0] = 5;
    x.fieldIds[1] = 6;
    for (unsigned i = 2; i < 16; ++i) x.fieldIds[i] = 0xDEADBEEF;
    x.unique = flag;
}

using Case = GoldenCase;

template <class T> Case make(const char *name, int (*c)(XDR *, T *), std::function<T()> build) {
    return {name, codec(c), sizeof(T), [build](void *p) { *static_cast<T *>(p) = build(); }};
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

std::vector<Case> cases() {
    return {
        make<TqEntryListFieldStruct>("column", xdr_TqEntryListFieldStruct, [] {
            TqEntryListFieldStruct c{536870913, 20, {}};
            std::memcpy(c.text, "ab\0xyz\x01\x02\x03\x04", 10);
            return c;
        }),
        make<TQEntryListFieldListList>("column_list_list", xdr_TqEntryListFieldListList, [] {
            auto *lists = array<TqEntryListFieldList>(2);
            lists[0] = {1, heap(TqEntryListFieldStruct{1, 2, {' '}})};
            return TQEntryListFieldListList{2, lists};
        }),
        make<TqEntryListStruct>("entry1", xdr_TqEntryListStruct, [] {
            TqEntryListStruct e{};
            std::memcpy(e.entryId, kId1, 16);
            e.description = strdup("first");
            return e;
        }),
        make<TqEntryListStruct>("entry1_desc129", xdr_TqEntryListStruct, [] {
            TqEntryListStruct e{};
            std::memcpy(e.entryId, kId1, 16);
            e.description = strdup(repeat('d', 129).c_str());
            return e;
        }),
        make<TqEntryListStruct4>("entry4", xdr_TqEntryListStruct4, [] {
            return TqEntryListStruct4{ids({kId1, kId2}), strdup("joined")};
        }),
        make<TqEntryListStruct4>("entry4_desc129", xdr_TqEntryListStruct4, [] {
            return TqEntryListStruct4{ids({kId1}), strdup(repeat('d', 129).c_str())};
        }),
        make<TQEntryListStruct>("entry8_desc130", xdr_TqEntryListStruct8, [] {
            return TQEntryListStruct{ids({kId1}), strdup(repeat('d', 130).c_str())};
        }),
        make<TQEntryListStruct>("entry8_desc255", xdr_TqEntryListStruct8, [] {
            return TQEntryListStruct{ids({kId1}), strdup(repeat('e', 255).c_str())};
        }),
        make<TQEntryListList>("entry_list8", xdr_TqEntryListList8, [] {
            auto *items = array<TQEntryListStruct>(2);
            items[1] = {ids({kId2}), strdup("x")};
            return TQEntryListList{2, items};
        }),
        make<TQFieldValueList>("field_values", xdr_TqFieldValueList, [] {
            auto *items = array<TQFieldValueStruct>(2);
            items[0] = {1, integer(7)};
            items[1] = {536870914, text("txt")};
            return TQFieldValueList{2, items};
        }),
        make<TQFieldValueListList>("field_values_list", xdr_TqFieldValueListList, [] {
            auto *lists = array<TQFieldValueList>(2);
            lists[1] = {1, heap(TQFieldValueStruct{3, {}})};
            return TQFieldValueListList{2, lists};
        }),
        make<TQEntryListFieldValueStruct>("entry_values6", xdr_TqEntryListFieldValueStruct6, [] {
            return TQEntryListFieldValueStruct{ids({kId1}), heap(TQFieldValueList{1, heap(TQFieldValueStruct{8, integer(7)})})};
        }),
        make<TQEntryListFieldValueStruct>("entry_values6_null", xdr_TqEntryListFieldValueStruct6, [] {
            return TQEntryListFieldValueStruct{};
        }),
        make<TQEntryListFieldValueList>("entry_values_list6", xdr_TqEntryListFieldValueList6, [] {
            auto *items = array<TQEntryListFieldValueStruct>(2);
            items[1] = {ids({kId2}), heap(TQFieldValueList{})};
            return TQEntryListFieldValueList{2, items};
        }),
        make<TQSortList>("sort_list", xdr_TqSortList, [] {
            auto *items = array<TqSortStruct>(2);
            items[0] = {1, 1};
            items[1] = {536870913, 2};
            return TQSortList{2, items};
        }),
        make<TQSortListList>("sort_list_list", xdr_TqSortListList, [] {
            auto *lists = array<TQSortList>(2);
            lists[1] = {1, heap(TqSortStruct{7, 0})};
            return TQSortListList{2, lists};
        }),
        make<TqStatisticsStruct>("statistic", xdr_TqStatisticsStruct, [] {
            TqStatisticsStruct s{};
            s.operation = 3;
            s.operand.tag = 1;
            s.operand.u.fieldId = 536870913;
            return s;
        }),
        make<TQStatisticsList>("statistics", xdr_TqStatisticsList, [] {
            auto *items = array<TqStatisticsStruct>(2);
            items[0].operation = 1;
            items[1].operation = 2;
            items[1].operand.tag = 2;
            items[1].operand.u.value = integer(7);
            return TQStatisticsList{2, items};
        }),
        make<TqStatisticsResultStruct>("stat_result", xdr_TqStatisticsResultStruct, [] {
            auto *group = array<TqValueStruct>(2);
            group[0] = text("txt");
            group[1] = integer(7);
            TqValueStruct result{};
            result.dataType = 3;
            result.u.realVal = 2.5;
            return TqStatisticsResultStruct{{2, group}, result};
        }),
        make<TqIndexStruct>("index1", xdr_TqIndexStruct, [] {
            TqIndexStruct x{};
            index_slots(x, 1);
            return x;
        }),
        make<TQIndexStruct>("index10", xdr_TqIndexStruct10, [] {
            TQIndexStruct x{};
            index_slots(x, 0);
            std::strcpy(x.name, "by_status");
            x.number = 77;
            return x;
        }),
        make<TQIndexListList>("index_list_list10", xdr_TqIndexListList10, [] {
            auto *lists = array<TQIndexList>(2);
            TQIndexStruct x{};
            x.numFields = 2;
            x.unique = 2;
            lists[1] = {1, heap(x)};
            return TQIndexListList{2, lists};
        }),
        make<TqDayStruct>("day", xdr_TqDayStruct, day),
        make<TqArchiveTarget>("target0", xdr_TqArchiveTarget, [] { return TqArchiveTarget{}; }),
        make<TqArchiveTarget>("target2", xdr_TqArchiveTarget, [] {
            TqArchiveTarget t{};
            t.archiveType = 2;
            return t;
        }),
        make<TqArchiveTarget>("target1", xdr_TqArchiveTarget, [] {
            TqArchiveTarget t{};
            t.archiveType = 1;
            std::strcpy(t.u.schema, "Archive");
            return t;
        }),
        make<TqArchiveTarget>("target3", xdr_TqArchiveTarget, [] {
            TqArchiveTarget t{};
            t.archiveType = 3;
            std::strcpy(t.u.schema, "Other");
            return t;
        }),
        make<TqArchiveTarget>("target4", xdr_TqArchiveTarget, [] {
            TqArchiveTarget t{};
            t.archiveType = 4;
            t.u.path = strdup("/var/arch/out.arx");
            return t;
        }),
        make<TqArchiveTarget>("target8", xdr_TqArchiveTarget, [] {
            TqArchiveTarget t{};
            t.archiveType = 8;          // a null text is sent empty
            return t;
        }),
        make<TqArchiveInfoStruct>("archive", xdr_TqArchiveInfoStruct, [] {
            TqArchiveInfoStruct a{};
            a.number1 = 11;
            a.archiveType = 4;
            a.target.archiveType = 4;
            a.target.u.path = strdup("/a");
            a.day = day();
            a.qualifier = field_qualifier(9);
            std::strcpy(a.schema, "Source");
            return a;
        }),
        make<TqArchiveInfoList>("archive_list", xdr_TqArchiveInfoList, [] {
            TqArchiveInfoStruct a{};
            a.archiveType = 2;
            a.target.archiveType = 2;
            a.day = day();
            return TqArchiveInfoList{1, heap(a)};
        }),
        make<TqAuditInfoStruct>("audit", xdr_TqAuditInfoStruct, [] {
            TqAuditInfoStruct a{1, 2, {}, field_qualifier(9)};
            std::strcpy(a.schema, "Audited");
            return a;
        }),
        make<TQAuditInfoStruct>("audit14", xdr_TqAuditInfoStruct14, [] {
            TQAuditInfoStruct a{1, 2, {}, {}, 3};
            std::strcpy(a.schema, "Audited");
            return a;
        }),
        make<TQAuditInfoList>("audit_list14", xdr_TqAuditInfoList14, [] {
            return TQAuditInfoList{1, heap(TQAuditInfoStruct{0, 0, {}, {}, 9})};
        }),
        make<TqDisplayStruct>("display", xdr_TqDisplayStruct, display),
        make<TQDisplayList>("display_list", xdr_TqDisplayList, [] { return TQDisplayList{1, array<TqDisplayStruct>(1)}; }),
        make<TQDisplayInstanceList>("display_instances", xdr_TqDisplayInstanceList, [] {
            auto *items = array<TQDisplayInstanceStruct>(2);
            items[0] = {536870913, {}};
            items[1] = {3, props({{1, text("txt")}, {2, {}}})};
            return TQDisplayInstanceList{props({{20, integer(7)}}), 2, items};
        }),
        make<TQDisplayInstanceList>("display_instances_common_only", xdr_TqDisplayInstanceList, [] {
            return TQDisplayInstanceList{props({{5, {}}}), 0, nullptr};
        }),
        make<TQDisplayInstanceListList>("display_instances_list", xdr_TqDisplayInstanceListList, [] {
            auto *lists = array<TQDisplayInstanceList>(2);
            lists[1] = {{}, 1, heap(TQDisplayInstanceStruct{1, {}})};
            return TQDisplayInstanceListList{2, lists};
        }),
    };
}

// Every case encodes to the Python bytes, decodes them completely, encodes
// the decoded value to the same bytes, and releases cleanly.
TEST(EntryCodec, EncodingsMatchPython) {
    for (const Case &c : cases()) expect_golden_round_trip(c, golden(c.name));
}

// Fixed arrays travel whole: the column text after its terminator, the index
// slots beyond the number in use.
TEST(EntryCodec, FixedArraysDecodeWhole) {
    Block<TqEntryListFieldStruct> column;
    ASSERT_TRUE(decode_with(codec(xdr_TqEntryListFieldStruct), golden("column"), column.p).ok);
    EXPECT_EQ(std::memcmp(column->text, "ab\0xyz\x01\x02\x03\x04", 10), 0);

    Block<TQIndexStruct> index;
    ASSERT_TRUE(decode_with(codec(xdr_TqIndexStruct10), golden("index10"), index.p).ok);
    EXPECT_EQ(index->numFields, 2u);
    EXPECT_EQ(index->fieldIds[1], 6u);
    EXPECT_EQ(index->fieldIds[15], 0xDEADBEEFu);
    EXPECT_STREQ(index->name, "by_status");
    EXPECT_EQ(index->number, 77u);
}

// Descriptions are bounded by 129 characters in layouts 1 and 4 and by 255 in
// layout 8, when sending and when receiving.
TEST(EntryCodec, DescriptionBoundsByLayout) {
    struct Row {
        const char *wire;       // a golden case
        xdrproc_t codec;
        size_t size;
        bool decodes;
    };
    const Row rows[] = {
        {"entry1_desc129", codec(xdr_TqEntryListStruct), sizeof(TqEntryListStruct), true},
        {"entry1_desc130", codec(xdr_TqEntryListStruct), sizeof(TqEntryListStruct), false},
        {"entry4_desc129", codec(xdr_TqEntryListStruct4), sizeof(TqEntryListStruct4), true},
        {"entry8_desc130", codec(xdr_TqEntryListStruct4), sizeof(TqEntryListStruct4), false},
        {"entry8_desc130", codec(xdr_TqEntryListStruct8), sizeof(TqEntryListStruct8), true},
        {"entry8_desc255", codec(xdr_TqEntryListStruct8), sizeof(TqEntryListStruct8), true},
        {"entry8_desc256", codec(xdr_TqEntryListStruct8), sizeof(TqEntryListStruct8), false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.wire) + (r.codec == codec(xdr_TqEntryListStruct4) ? " layout 4" : ""));
        void *e = std::calloc(1, r.size);
        EXPECT_EQ(decode_with(r.codec, golden(r.wire), e).ok, r.decodes);
        EXPECT_TRUE(slxdr_free(nullptr, r.codec, e));
        std::free(e);
    }

    std::string d130 = repeat('d', 130), d256 = repeat('e', 256);
    TqEntryListStruct e1{};
    e1.description = d130.data();
    TqEntryListStruct4 e4{{}, d130.data()};
    TqEntryListStruct8 e8{{}, d256.data()};
    bool ok = true;
    encode_with(codec(xdr_TqEntryListStruct), &e1, ok);
    EXPECT_FALSE(ok);
    encode_with(codec(xdr_TqEntryListStruct4), &e4, ok);
    EXPECT_FALSE(ok);
    encode_with(codec(xdr_TqEntryListStruct8), &e8, ok);
    EXPECT_FALSE(ok);
    e8.description = d130.data();
    encode_with(codec(xdr_TqEntryListStruct8), &e8, ok);
    EXPECT_TRUE(ok);
}

// Archive types 0 to 4 and 8 are known; 5 to 7 and above 8 fail in both
// directions, the type stored when decoding.
TEST(EntryCodec, ArchiveTypesOutsideTheTableFail) {
    for (unsigned type : {5u, 6u, 7u, 9u, 10u, 16u, 0x80000000u, ~0u}) {
        SCOPED_TRACE(type);
        Bytes wire = {static_cast<uint8_t>(type >> 24), static_cast<uint8_t>(type >> 16),
                      static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type)};
        wire.resize(4 + 300, 0);
        Block<TqArchiveTarget> t;
        EXPECT_FALSE(decode_with(codec(xdr_TqArchiveTarget), wire, t.p).ok);
        EXPECT_EQ(t->archiveType, type);
        TqArchiveTarget out{};
        out.archiveType = type;
        bool ok = true;
        encode_with(codec(xdr_TqArchiveTarget), &out, ok);
        EXPECT_FALSE(ok);
    }
}

// A memory stream whose inline window is recorded, and granted or refused.
struct Window {
    Window(XDR &x, bool grant) {
        memory = x.ops;
        ops = *x.ops;
        ops.inline_ = grant ? [](XDR *s, unsigned n) { asked.push_back(n); return memory->inline_(s, n); }
                            : [](XDR *, unsigned n) -> int32_t * { asked.push_back(n); return nullptr; };
        x.ops = &ops;
    }
    xdr_ops ops;
    static inline const xdr_ops *memory;
    static inline std::vector<unsigned> asked;
};

struct DisplayRun {
    bool ok;
    Bytes bytes;     // encode: what was written
    int left;
};

DisplayRun run_display(unsigned mode, bool grant, TqDisplayStruct *d, Bytes input = {}) {
    std::vector<char> buf(mode == XDR_ENCODE ? 200 : input.size());
    if (!input.empty()) std::memcpy(buf.data(), input.data(), input.size());
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), static_cast<unsigned>(buf.size()), mode);
    Window window(x, grant);
    bool ok = xdr_TqDisplayStruct(&x, d) != 0;
    Bytes out(buf.begin(), buf.begin() + (static_cast<int>(buf.size()) - x.bytesLeft));
    return {ok, out, x.bytesLeft};
}

// The display record is 92 wire bytes through the inline window and through
// the plain codecs, and decodes to the same numbers either way.
TEST(EntryCodec, DisplayRecordIsTheSameWithAndWithoutTheInlineWindow) {
    const Bytes &want = golden("display");
    ASSERT_EQ(want.size(), 92u);
    for (bool window : {true, false}) {
        SCOPED_TRACE(window ? "window granted" : "window refused");
        TqDisplayStruct d = display();
        Window::asked.clear();
        DisplayRun enc = run_display(XDR_ENCODE, window, &d);
        EXPECT_TRUE(enc.ok);
        EXPECT_EQ(hex(enc.bytes), hex(want));
        EXPECT_EQ(Window::asked, std::vector<unsigned>{28});

        TqDisplayStruct back{};
        Window::asked.clear();
        DisplayRun dec = run_display(XDR_DECODE, window, &back, want);
        EXPECT_EQ(Window::asked, std::vector<unsigned>{28});
        EXPECT_TRUE(dec.ok);
        EXPECT_EQ(dec.left, 0);
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);

        // Short input fails on both paths, the window refused or not.
        for (size_t len : {0u, 32u, 64u, 65u, 88u, 91u}) {
            TqDisplayStruct part{};
            EXPECT_FALSE(run_display(XDR_DECODE, window, &part, Bytes(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(len))).ok)
                << len;
        }
    }
    // Free mode and a stream kind without an inline operation.
    TqDisplayStruct d = display();
    EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqDisplayStruct), &d));
    std::vector<char> buf(92);
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), 92, XDR_ENCODE);
    xdr_ops ops = *x.ops;
    ops.inline_ = nullptr;
    x.ops = &ops;
    EXPECT_TRUE(xdr_TqDisplayStruct(&x, &d));
    EXPECT_EQ(hex(reinterpret_cast<uint8_t *>(buf.data()), 92), hex(want));
    EXPECT_FALSE(xdr_TqDisplayStruct(nullptr, &d));
    EXPECT_FALSE(xdr_TqDisplayStruct(&x, nullptr));
}

// Every prefix of a valid encoding fails to decode, and what was decoded so
// far is released by free mode.
TEST(EntryCodec, TruncatedInputFailsAndLeaksNothing) {
    const char *types[] = {
        "TqEntryListFieldStruct", "TqEntryListFieldList", "TqEntryListFieldListList", "TqEntryListStruct",
        "TqEntryListList", "TqEntryListStruct8", "TqEntryListList8", "TqEntryListStruct4", "TqEntryListList4",
        "TqFieldValueList", "TqFieldValueListList", "TqEntryListFieldValueStruct6", "TqEntryListFieldValueList6",
        "TqSortStruct", "TqSortList", "TqSortListList", "TqStatisticsStruct", "TqStatisticsList",
        "TqStatisticsResultStruct", "TqStatisticsResultList", "TqIndexStruct", "TqIndexList", "TqIndexListList",
        "TqIndexStruct10", "TqIndexList10", "TqIndexListList10", "TqDayStruct", "TqArchiveTarget",
        "TqArchiveInfoStruct", "TqArchiveInfoList", "TqAuditInfoStruct", "TqAuditInfoList",
        "TqAuditInfoStruct14", "TqAuditInfoList14", "TqDisplayStruct", "TqDisplayList",
        "TqDisplayInstanceStruct", "TqDisplayInstanceList", "TqDisplayInstanceListList"};
    uint64_t seed = 3105;
    for (const char *name : types) {
        const TqFillType *t = fill_type(name);
        ASSERT_NE(t, nullptr) << name;
        expect_truncations_fail(*t, seed++, 4);
    }
}

}  // namespace
