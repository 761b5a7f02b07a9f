// Qualifier trees, operands, query values and workflow connections in both
// layouts: encodings against bytes computed in Python, the tags each layout
// accepts, the depth limit on decoding, operator 6's first operand, and
// truncated input.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <set>

#include "codec_check.h"
#include "tq/entry.h"

namespace {

// Memory layout: unions at the first 8-byte boundary, blocks of fixed size.
static_assert(sizeof(TQQualifierStruct) == 24 && offsetof(TQQualifierStruct, u) == 8);
static_assert(sizeof(TqQualifierStruct) == 24 && offsetof(TqQualifierStruct, u) == 8);
static_assert(sizeof(TQFieldValueOrArithStruct) == 24 && offsetof(TQFieldValueOrArithStruct, u) == 8);
static_assert(sizeof(TQRelOpStruct) == 56 && offsetof(TQRelOpStruct, operand1) == 8);
static_assert(sizeof(TQArithOpStruct) == 56 && offsetof(TQArithOpStruct, operand2) == 32);
static_assert(sizeof(TqCurrencyPartStruct) == 12);
static_assert(sizeof(TqQueryValueStruct) == 112 && offsetof(TqQueryValueStruct, qualifier) == 96);
static_assert(sizeof(TQQueryValueStruct) == 336 && offsetof(TQQueryValueStruct, qualifier) == 320);
static_assert(sizeof(TQWorkflowConnectStruct) == 16 && offsetof(TQWorkflowConnectStruct, u) == 8);
static_assert(sizeof(TqWorkflowConnectStruct8) == 16 && offsetof(TqWorkflowConnectStruct8, u) == 8);

const Bytes &golden(const std::string &name) { return golden_case("qualifier_codec.py", name); }

template <class T> xdrproc_t codec(int (*c)(XDR *, T *)) { return reinterpret_cast<xdrproc_t>(c); }

template <class T> T *heap(const T &v) {
    T *p = static_cast<T *>(std::calloc(1, sizeof(T)));
    *p = v;
    return p;
}

// Builders of trees in either layout. Blocks come from the C allocator, as
// decoding makes them, so that the codec's free mode releases them.
template <class Q_, class AndOr_, class Rel_, class Arith_, class Op_, class Query_, size_t kName>
struct Layout {
    using Q = Q_;
    using Rel = Rel_;
    using Arith = Arith_;
    using Op = Op_;
    using Query = Query_;

    static Q none() { return Q{}; }
    static Q and_(Q *a, Q *b) {
        Q q{};
        q.operation = 1;
        q.u.andOr = AndOr_{a, b};
        return q;
    }
    static Q not_(Q *inner) {
        Q q{};
        q.operation = 3;
        q.u.notQual = inner;
        return q;
    }
    static Q rel(unsigned op, const Op &left, const Op &right) {
        Q q{};
        q.operation = 4;
        q.u.relOp = heap(Rel{op, left, right});
        return q;
    }
    static Op field(unsigned fid, unsigned tag = 1) {
        Op o{};
        o.tag = tag;
        o.u.fieldId = fid;
        return o;
    }
    static Op text(const char *s) {
        Op o{};
        o.tag = 2;
        o.u.value.dataType = 4;
        o.u.value.u.charVal = strdup(s);
        return o;
    }
    static Op integer(int v) {
        Op o{};
        o.tag = 2;
        o.u.value.dataType = 2;
        o.u.value.u.intVal = v;
        return o;
    }
    static Op arith(unsigned op, const Op &left, const Op &right) {
        Op o{};
        o.tag = 3;
        o.u.arithOp = heap(Arith{op, left, right});
        return o;
    }
    static Op query(const char *schema, const char *server, Q *cond, unsigned fid, unsigned number) {
        Query v{};
        static_assert(sizeof v.schema == kName);
        std::strcpy(v.schema, schema);
        std::strcpy(v.server, server);
        v.qualifier = cond;
        v.fieldId = fid;
        v.number = number;
        Op o{};
        o.tag = 53;
        o.u.queryValue = heap(v);
        return o;
    }
    // and(not(field 7 = "abc"), (field 3 + -5) < query(S, srv, cond, 1, 2))
    static Q tree(Q cond) {
        return and_(heap(not_(heap(rel(1, field(7), text("abc"))))),
                    heap(rel(5, arith(1, field(3), integer(-5)), query("S", "srv", heap(cond), 1, 2))));
    }
};

using L1 = Layout<TqQualifierStruct, TqAndOrStruct, TqRelOpStruct, TqArithOpStruct, TqFieldValueOrArithStruct,
                  TqQueryValueStruct, 31>;
using L8 = Layout<TqQualifierStruct8, TqAndOrStruct8, TqRelOpStruct8, TqArithOpStruct8, TqFieldValueOrArithStruct8,
                  TqQueryValueStruct8, 255>;

using Case = GoldenCase;

template <class T> std::function<void(void *)> put(std::function<T()> make) {
    return [make](void *p) { *static_cast<T *>(p) = make(); };
}

TqNameList *names31(std::initializer_list<const char *> names) {
    auto *list = static_cast<TqNameList *>(std::calloc(1, sizeof(TqNameList)));
    list->count = static_cast<unsigned>(names.size());
    list->items = static_cast<TqNameType *>(std::calloc(names.size(), sizeof(TqNameType)));
    unsigned i = 0;
    for (const char *n : names) std::strcpy(list->items[i++], n);
    return list;
}

TqTextStringList *texts(std::initializer_list<const char *> items) {
    auto *list = static_cast<TqTextStringList *>(std::calloc(1, sizeof(TqTextStringList)));
    list->count = static_cast<unsigned>(items.size());
    list->items = static_cast<TqTextString *>(std::calloc(items.size(), sizeof(TqTextString)));
    unsigned i = 0;
    for (const char *t : items) {
        list->items[i].length = static_cast<unsigned>(std::strlen(t) + 1);
        list->items[i++].bytes = strdup(t);
    }
    return list;
}

std::vector<Case> cases() {
    using Q1 = TqQualifierStruct;
    using Q8 = TqQualifierStruct8;
    using O1 = TqFieldValueOrArithStruct;
    using O8 = TqFieldValueOrArithStruct8;
    const xdrproc_t q1 = codec(xdr_TqQualifierStruct), q8 = codec(xdr_TqQualifierStruct8);
    const xdrproc_t o1 = codec(xdr_TqFieldValueOrArithStruct), o8 = codec(xdr_TqFieldValueOrArithStruct8);
    const xdrproc_t w1 = codec(xdr_TqWorkflowConnectStruct), w8 = codec(xdr_TqWorkflowConnectStruct8);
    return {
        {"qual_none", q1, sizeof(Q1), put<Q1>([] { return L1::none(); })},
        {"qual_none", q8, sizeof(Q8), put<Q8>([] { return L8::none(); })},
        {"qual_andor_null", q1, sizeof(Q1), put<Q1>([] { return L1::and_(nullptr, nullptr); })},
        {"qual_andor_null", q8, sizeof(Q8), put<Q8>([] { return L8::and_(nullptr, nullptr); })},
        {"qual_or_one_side", q8, sizeof(Q8), put<Q8>([] {
             Q8 q = L8::and_(nullptr, heap(L8::none()));
             q.operation = 2;
             return q;
         })},
        {"qual8_field", q8, sizeof(Q8), put<Q8>([] {
             Q8 q{};
             q.operation = 5;
             q.u.fieldId = 536870913;
             return q;
         })},
        {"qual8_tree", q8, sizeof(Q8), put<Q8>([] {
             Q8 cond{};
             cond.operation = 5;
             cond.u.fieldId = 9;
             return L8::tree(cond);
         })},
        {"qual1_tree", q1, sizeof(Q1), put<Q1>([] { return L1::tree(L1::none()); })},
        {"qual8_list", codec(xdr_TqQualifierList8), sizeof(TQQualifierList), put<TQQualifierList>([] {
             auto *items = static_cast<Q8 *>(std::calloc(3, sizeof(Q8)));
             items[1].operation = 5;
             items[1].u.fieldId = 4;
             items[2] = L8::not_(nullptr);
             return TQQualifierList{3, items};
         })},
        {"operand1_query", o1, sizeof(O1), put<O1>([] { return L1::query("Sch", "server", heap(L1::none()), 8, 9); })},
        {"operand8_query", o8, sizeof(O8), put<O8>([] { return L8::query("Sch", "server", nullptr, 8, 9); })},
        {"operand8_tag24", o8, sizeof(O8), put<O8>([] { return L8::field(77, 24); })},
        {"operand8_tag26", o8, sizeof(O8), put<O8>([] { return L8::field(78, 26); })},
        {"operand_tag99", o1, sizeof(O1), put<O1>([] { return L1::field(79, 99); })},
        {"operand_tag99", o8, sizeof(O8), put<O8>([] { return L8::field(79, 99); })},
        {"operand8_currency", o8, sizeof(O8), put<O8>([] {
             O8 o{};
             o.tag = 6;
             o.u.currencyPart = heap(TqCurrencyPartStruct{11, 2, {'U', 'S', 'D', 0}});
             return o;
         })},
        {"operand8_currency54_null", o8, sizeof(O8), put<O8>([] {
             O8 o{};
             o.tag = 54;
             return o;
         })},
        {"operand_stat_history", o1, sizeof(O1), put<O1>([] {
             O1 o{};
             o.tag = 4;
             o.u.statHistory = {10, 0xFFFFFFFF};
             return o;
         })},
        {"operand_value_list", o8, sizeof(O8), put<O8>([] {
             O8 o{};
             o.tag = 5;
             o.u.valueList.count = 2;
             o.u.valueList.items = static_cast<TqValueStruct *>(std::calloc(2, sizeof(TqValueStruct)));
             o.u.valueList.items[0].dataType = 2;
             o.u.valueList.items[0].u.intVal = 1;
             return o;
         })},
        {"operand_number", o1, sizeof(O1), put<O1>([] {
             O1 o{};
             o.tag = 52;
             o.u.number = 123456;
             return o;
         })},
        {"operand_none", o8, sizeof(O8), put<O8>([] { return O8{}; })},
        {"arith6", codec(xdr_TqArithOpStruct), sizeof(TqArithOpStruct),
         put<TqArithOpStruct>([] { return TqArithOpStruct{6, L1::text("left"), L1::field(4)}; })},
        {"arith6", codec(xdr_TqArithOpStruct8), sizeof(TQArithOpStruct),
         put<TQArithOpStruct>([] { return TQArithOpStruct{6, L8::text("left"), L8::field(4)}; })},
        {"wfc_none", w1, sizeof(TqWorkflowConnectStruct), put<TqWorkflowConnectStruct>([] {
             return TqWorkflowConnectStruct{};
         })},
        {"wfc_null_list", w8, sizeof(TqWorkflowConnectStruct8), put<TqWorkflowConnectStruct8>([] {
             TqWorkflowConnectStruct8 w{};
             w.type = 1;
             return w;
         })},
        {"wfc1_names", w1, sizeof(TqWorkflowConnectStruct), put<TqWorkflowConnectStruct>([] {
             TqWorkflowConnectStruct w{};
             w.type = 1;
             w.u.schemaList = names31({"Alpha", "Beta"});
             return w;
         })},
        {"wfc8_texts", w8, sizeof(TqWorkflowConnectStruct8), put<TqWorkflowConnectStruct8>([] {
             TqWorkflowConnectStruct8 w{};
             w.type = 1;
             w.u.schemaList = texts({"Alpha", "Beta"});
             return w;
         })},
        {"wfc8_list", codec(xdr_TqWorkflowConnectList8), sizeof(TqWorkflowConnectList8),
         put<TqWorkflowConnectList8>([] {
             auto *items = static_cast<TqWorkflowConnectStruct8 *>(std::calloc(2, sizeof(TqWorkflowConnectStruct8)));
             items[1].type = 1;
             return TqWorkflowConnectList8{2, items};
         })},
    };
}

// Every case encodes to the Python bytes, decodes them completely, encodes
// the decoded value to the same bytes, and releases cleanly.
TEST(QualifierCodec, EncodingsMatchPython) {
    for (const Case &c : cases()) expect_golden_round_trip(c, golden(c.name));
}

// The decoded tree holds what was sent, each nested block in its place.
TEST(QualifierCodec, DecodedTreeHoldsTheNestedBlocks) {
    Block<TQQualifierStruct> q;
    ASSERT_TRUE(decode_with(codec(xdr_TqQualifierStruct8), golden("qual8_tree"), q.p).ok);
    ASSERT_EQ(q->operation, 1u);
    const TQQualifierStruct *left = q->u.andOr.operand1, *right = q->u.andOr.operand2;
    ASSERT_TRUE(left && right);
    ASSERT_EQ(left->operation, 3u);
    ASSERT_EQ(left->u.notQual->operation, 4u);
    const TQRelOpStruct &eq = *left->u.notQual->u.relOp;
    EXPECT_EQ(eq.operation, 1u);
    EXPECT_EQ(eq.operand1.tag, 1u);
    EXPECT_EQ(eq.operand1.u.fieldId, 7u);
    EXPECT_STREQ(eq.operand2.u.value.u.charVal, "abc");
    ASSERT_EQ(right->operation, 4u);
    const TQRelOpStruct &lt = *right->u.relOp;
    ASSERT_EQ(lt.operand1.tag, 3u);
    EXPECT_EQ(lt.operand1.u.arithOp->operand2.u.value.u.intVal, -5);
    ASSERT_EQ(lt.operand2.tag, 53u);
    const TQQueryValueStruct &qv = *lt.operand2.u.queryValue;
    EXPECT_STREQ(qv.schema, "S");
    EXPECT_STREQ(qv.server, "srv");
    EXPECT_EQ(qv.qualifier->operation, 5u);
    EXPECT_EQ(qv.qualifier->u.fieldId, 9u);
    EXPECT_EQ(qv.fieldId, 1u);
    EXPECT_EQ(qv.number, 2u);
    EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqQualifierStruct8), q.p));
    EXPECT_EQ(q->u.andOr.operand1, nullptr);
    EXPECT_EQ(q->u.andOr.operand2, nullptr);
}

Bytes units(const std::vector<unsigned> &words, size_t zeroBytes = 0) {
    Bytes out;
    for (unsigned w : words)
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(w >> shift));
    out.insert(out.end(), zeroBytes, 0);
    return out;
}

Bytes &operator+=(Bytes &a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes operator+(Bytes a, const Bytes &b) { return a += b; }

// Each layout accepts exactly its tags: a tag followed by zero bytes (a
// valid member for every arm) decodes when the layout knows the tag, and
// fails otherwise with the tag stored; encoding a refused tag fails.
TEST(QualifierCodec, EachLayoutAcceptsItsTags) {
    std::set<unsigned> fieldTags = {1, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 50, 51, 99};
    std::set<unsigned> operand1 = fieldTags;
    operand1.insert({0, 2, 3, 4, 5, 52, 53});
    std::set<unsigned> operand8 = operand1;
    operand8.insert({24, 25, 26, 6, 54, 55, 56});
    struct Row {
        const char *name;
        xdrproc_t codec;
        size_t size;
        std::set<unsigned> accepted;
    };
    const Row rows[] = {
        {"operand1", codec(xdr_TqFieldValueOrArithStruct), sizeof(TqFieldValueOrArithStruct), operand1},
        {"operand8", codec(xdr_TqFieldValueOrArithStruct8), sizeof(TqFieldValueOrArithStruct8), operand8},
        {"qualifier1", codec(xdr_TqQualifierStruct), sizeof(TqQualifierStruct), {0, 1, 2, 3, 4}},
        {"qualifier8", codec(xdr_TqQualifierStruct8), sizeof(TqQualifierStruct8), {0, 1, 2, 3, 4, 5}},
        {"workflow1", codec(xdr_TqWorkflowConnectStruct), sizeof(TqWorkflowConnectStruct), {0, 1}},
        {"workflow8", codec(xdr_TqWorkflowConnectStruct8), sizeof(TqWorkflowConnectStruct8), {0, 1}},
    };
    std::vector<unsigned> tags;
    for (unsigned t = 0; t <= 130; ++t) tags.push_back(t);
    tags.insert(tags.end(), {1000, 0x7FFFFFFF, 0xFFFFFFFF});
    for (const Row &r : rows) {
        for (unsigned tag : tags) {
            SCOPED_TRACE(std::string(r.name) + " tag " + std::to_string(tag));
            bool known = r.accepted.count(tag) != 0;
            void *obj = std::calloc(1, r.size);
            Decoded d = decode_with(r.codec, units({tag}, 64), obj);
            EXPECT_EQ(d.ok, known);
            EXPECT_EQ(*static_cast<unsigned *>(obj), tag);
            EXPECT_EQ(slxdr_free(nullptr, r.codec, obj), known ? 1 : 0);
            if (!known) {
                std::memset(obj, 0, r.size);
                *static_cast<unsigned *>(obj) = tag;
                bool ok = true;
                EXPECT_EQ(encode_with(r.codec, obj, ok).size(), 4u);
                EXPECT_FALSE(ok);
            }
            std::free(obj);
        }
    }
}

// Operator 6 uses only its second operand; its first is decoded like any
// other and free mode releases it too.
TEST(QualifierCodec, OperatorSixFirstOperandIsReleased) {
    Block<TqArithOpStruct> a1;
    ASSERT_TRUE(decode_with(codec(xdr_TqArithOpStruct), golden("arith6"), a1.p).ok);
    EXPECT_STREQ(a1->operand1.u.value.u.charVal, "left");
    EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqArithOpStruct), a1.p));
    EXPECT_EQ(a1->operand1.u.value.u.charVal, nullptr);

    Block<TQArithOpStruct> a8;
    ASSERT_TRUE(decode_with(codec(xdr_TqArithOpStruct8), golden("arith6"), a8.p).ok);
    EXPECT_STREQ(a8->operand1.u.value.u.charVal, "left");
    EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqArithOpStruct8), a8.p));
    EXPECT_EQ(a8->operand1.u.value.u.charVal, nullptr);
}

// Chains of `levels` nested blocks, each one pointer deeper, ending in an
// empty qualifier or operand.
Bytes not_chain(unsigned levels) {  // not(not(... ()))
    std::vector<unsigned> w;
    for (unsigned i = 0; i < levels; ++i) w.insert(w.end(), {3, 1});
    w.push_back(0);
    return units(w);
}

Bytes and_chain(unsigned levels) {  // and(-, and(-, ... ()))
    std::vector<unsigned> w;
    for (unsigned i = 0; i < levels; ++i) w.insert(w.end(), {1, 0, 1});
    w.push_back(0);
    return units(w);
}

Bytes arith_chain(unsigned levels) {  // rel(((... + -) + -) + -, -)
    std::vector<unsigned> w = {4, 1, 1};
    for (unsigned i = 1; i < levels; ++i) w.insert(w.end(), {3, 1, 1});
    w.push_back(0);
    for (unsigned i = 1; i < levels; ++i) w.push_back(0);
    w.push_back(0);
    return units(w);
}

// rel(query(rel(query(...)), ...), -): a relational operation, its query
// value and the query's condition are one pointer deeper each.
Bytes query_chain(unsigned levels, size_t nameBytes) {
    const Bytes rel = units({4, 1, 1});                   // rel present, operator 1
    const Bytes query = units({53, 1}, nameBytes + 68);   // query present, names
    const Bytes close = units({0, 0, 0});                 // field id, number; second operand
    Bytes out;
    unsigned cycles = levels / 3;
    for (unsigned i = 0; i < cycles; ++i) out += rel + query + units({1});  // condition present
    switch (levels % 3) {
    case 0: out += units({0}); break;                      // an empty condition
    case 1: out += rel + units({0, 0}); break;             // both operands empty
    case 2: out += rel + query + units({0}) + close; break;  // no condition
    }
    for (unsigned i = 0; i < cycles; ++i) out += close;
    return out;
}

TEST(QualifierCodec, DecodingStopsAtTheNestingLimit) {
    struct Shape {
        const char *name;
        xdrproc_t codec;
        std::function<Bytes(unsigned)> wire;
        size_t size;
    };
    const Shape shapes[] = {
        {"not8", codec(xdr_TqQualifierStruct8), not_chain, sizeof(TqQualifierStruct8)},
        {"not1", codec(xdr_TqQualifierStruct), not_chain, sizeof(TqQualifierStruct)},
        {"and8", codec(xdr_TqQualifierStruct8), and_chain, sizeof(TqQualifierStruct8)},
        {"arith8", codec(xdr_TqQualifierStruct8), arith_chain, sizeof(TqQualifierStruct8)},
        {"arith1", codec(xdr_TqQualifierStruct), arith_chain, sizeof(TqQualifierStruct)},
        {"query8", codec(xdr_TqQualifierStruct8), [](unsigned n) { return query_chain(n, 256); },
         sizeof(TqQualifierStruct8)},
        {"query1", codec(xdr_TqQualifierStruct), [](unsigned n) { return query_chain(n, 32); },
         sizeof(TqQualifierStruct)},
    };
    for (const Shape &s : shapes) {
        for (unsigned levels : {1u, 2u, 3u, 100u, unsigned{TQ_XDR_MAX_NESTING}, TQ_XDR_MAX_NESTING + 1u, 20000u}) {
            SCOPED_TRACE(std::string(s.name) + " " + std::to_string(levels));
            expect_decoded_within(s.codec, s.size, s.wire(levels), levels <= TQ_XDR_MAX_NESTING);
        }
    }
}

// A tree deeper than the limit can be built and sent; it cannot be received.
TEST(QualifierCodec, DeepTreesEncodeButDoNotDecode) {
    const unsigned levels = TQ_XDR_MAX_NESTING + 50;
    TQQualifierStruct root{};
    TQQualifierStruct *at = &root;
    for (unsigned i = 0; i < levels; ++i) {
        *at = L8::not_(heap(L8::none()));
        at = at->u.notQual;
    }
    *at = L8::rel(2, L8::field(1), L8::text("deep"));
    bool ok = false;
    Bytes wire = encode_with(codec(xdr_TqQualifierStruct8), &root, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqQualifierStruct8), &root));
    EXPECT_EQ(root.u.notQual, nullptr);

    Block<TQQualifierStruct> back;
    EXPECT_FALSE(decode_with(codec(xdr_TqQualifierStruct8), wire, back.p).ok);
    EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqQualifierStruct8), back.p));
}

// Every prefix of a valid encoding fails to decode, and what was decoded so
// far is released by free mode.
TEST(QualifierCodec, TruncatedInputFailsAndLeaksNothing) {
    const char *types[] = {"TqStatHistoryValue", "TqCurrencyPartStruct", "TqAndOrStruct", "TqQualifierStruct",
                           "TqQualifierList", "TqQueryValueStruct", "TqFieldValueOrArithStruct",
                           "TqArithOpStruct", "TqRelOpStruct", "TqAndOrStruct8", "TqQualifierStruct8",
                           "TqQualifierList8", "TqQueryValueStruct8", "TqFieldValueOrArithStruct8",
                           "TqArithOpStruct8", "TqRelOpStruct8", "TqWorkflowConnectStruct",
                           "TqWorkflowConnectList", "TqWorkflowConnectStruct8", "TqWorkflowConnectList8"};
    uint64_t seed = 105;
    for (const char *name : types) {
        const TqFillType *t = fill_type(name);
        ASSERT_NE(t, nullptr) << name;
        expect_truncations_fail(*t, seed++, 6);
    }
    for (const char *name : {"qual8_tree", "qual1_tree"}) {
        const Bytes &wire = golden(name);
        xdrproc_t c = name[4] == '8' ? codec(xdr_TqQualifierStruct8) : codec(xdr_TqQualifierStruct);
        for (size_t len = 0; len < wire.size(); ++len) {
            Block<TQQualifierStruct> q;
            EXPECT_FALSE(decode_with(c, Bytes(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(len)), q.p).ok);
            EXPECT_TRUE(slxdr_free(nullptr, c, q.p));
        }
    }
}

}  // namespace
