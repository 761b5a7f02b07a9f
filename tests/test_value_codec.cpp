// Typed values, byte and coordinate lists, attachments in their three wire
// layouts, currency, field values, properties and the multi-schema field id:
// encodings against bytes computed in Python, the attachment type rewriting,
// refused data types, the soundness of the layout-6 and layout-11 locations,
// and truncated input.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>

#include "codec_check.h"

namespace {

static_assert(offsetof(TqValueStruct, u) == 8 && sizeof(TqValueStruct) == 16);
static_assert(offsetof(TqLocStruct8, u) == 8 && sizeof(TQLocStruct) == 24);
static_assert(offsetof(TQAttachStruct, loc) == 16 && sizeof(TQAttachStruct) == 40);
static_assert(sizeof(TqFuncCurrencyStruct) == 16);
static_assert(sizeof(TqMultiSchemaFieldIdStruct) == 260);

const Bytes &golden(const std::string &name) { return golden_case("value_codec.py", name); }

char *text(const char *s) { return const_cast<char *>(s); }

char kBuffer[] = "\x00\xff" "AB\x80";
constexpr unsigned kBufferLength = 5;
TqByteList kBytes = {77, 3, reinterpret_cast<unsigned char *>(const_cast<char *>("\x01\x02\xff"))};

TQAttachStruct attachment(unsigned locType) {
    TQAttachStruct a{};
    a.name = text("report.txt");
    a.number1 = 1234;
    a.number2 = -7;
    a.loc.locType = locType;
    if (locType == 1) a.loc.u.fileName = text("/tmp/a.bin");
    if (locType == 2) a.loc.u.buf = {kBufferLength, kBuffer};
    return a;
}

TqValueStruct value(unsigned type) {
    TqValueStruct v{};
    v.dataType = type;
    return v;
}

struct Case {
    const char *name;
    xdrproc_t codec;
    size_t size;
    // Builds the value to encode into a zero-filled block.
    std::function<void(void *)> build;
    // The data type the value reads after encoding and after decoding (0:
    // not a value).
    unsigned typeAfter;
};

template <class T> xdrproc_t codec(int (*c)(XDR *, T *)) { return reinterpret_cast<xdrproc_t>(c); }

std::vector<Case> cases() {
    static TQAttachStruct attach6 = attachment(2), attach8File = attachment(1), attach8Buffer = attachment(2),
                          attach11 = attachment(2);
    static TqFuncCurrencyStruct funcs[] = {{text("11.00"), "EUR"}, {nullptr, "JPY"}};
    static TQCurrencyStruct currency = {text("12.50"), "USD", 1600000000, {2, funcs}};
    static TQCurrencyStruct currencyNoFuncs = {text("1"), "CHF", 0, {0, nullptr}};
    static TQCoordStruct points[] = {{1, -2}, {300, -400}};
    static TQCoordList coords = {2, points};
    static TqPropStruct props[] = {{60006, value(2)}, {60007, value(0)}};
    props[0].value.u.intVal = 1;
    static TqValueStruct one = value(0);
    static TqValueList lists[] = {{1, &one}, {0, nullptr}};

    auto v = [](unsigned type, std::function<void(TqValueStruct &)> set) {
        return [type, set](void *p) {
            auto &x = *static_cast<TqValueStruct *>(p);
            x.dataType = type;
            if (set) set(x);
        };
    };
    const xdrproc_t val = codec(xdr_TqValueStruct);
    const size_t vs = sizeof(TqValueStruct);
    std::vector<Case> out = {
        {"value_type0", val, vs, v(0, nullptr), 0},
        {"value_type30", val, vs, v(30, nullptr), 30},
        {"value_type31", val, vs, v(31, nullptr), 31},
        {"value_type32", val, vs, v(32, nullptr), 32},
        {"value_unsigned", val, vs, v(6, [](auto &x) { x.u.unsignedVal = 0xFFFFFFFE; }), 6},
        {"value_int", val, vs, v(2, [](auto &x) { x.u.intVal = -5; }), 2},
        {"value_real", val, vs, v(3, [](auto &x) { x.u.realVal = -2.5; }), 3},
        {"value_char", val, vs, v(4, [](auto &x) { x.u.charVal = text("hello"); }), 4},
        {"value_char_null", val, vs, v(4, nullptr), 4},
        {"value_time", val, vs, v(7, [](auto &x) { x.u.timeVal = 1700000000; }), 7},
        {"value_bytes_null", val, vs, v(9, nullptr), 9},
        {"value_bytes", val, vs, v(9, [](auto &x) { x.u.byteListVal = &kBytes; }), 9},
        {"value_attach6", val, vs, v(11, [](auto &x) { x.u.attachVal = &attach6; }), 11},
        {"value_attach8_file", val, vs, v(49, [](auto &x) { x.u.attachVal = &attach8File; }), 11},
        {"value_attach8_buffer", val, vs, v(49, [](auto &x) { x.u.attachVal = &attach8Buffer; }), 11},
        {"value_attach11", val, vs, v(50, [](auto &x) { x.u.attachVal = &attach11; }), 11},
        {"value_attach_null", val, vs, v(11, nullptr), 11},
        {"value_currency", val, vs, v(12, [](auto &x) { x.u.currencyVal = &currency; }), 12},
        {"value_currency_no_funcs", val, vs, v(12, [](auto &x) { x.u.currencyVal = &currencyNoFuncs; }), 12},
        {"value_coords", val, vs, v(41, [](auto &x) { x.u.coordListVal = &coords; }), 41},
        {"byte_list_3", codec(xdr_TqByteList), sizeof(TqByteList),
         [](void *p) { *static_cast<TqByteList *>(p) = {5, 3, reinterpret_cast<unsigned char *>(text("abc"))}; }, 0},
        {"field_value", codec(xdr_TqFieldValueStruct), sizeof(TqFieldValueStruct),
         [](void *p) {
             auto &f = *static_cast<TQFieldValueStruct *>(p);
             f.fieldId = 536870913;
             f.value.dataType = 4;
             f.value.u.charVal = text("x");
         }, 0},
        {"prop_list", codec(xdr_TqPropList), sizeof(TqPropList),
         [](void *p) { *static_cast<TQPropList *>(p) = {2, props}; }, 0},
        {"ms_field_id", codec(xdr_TqMultiSchemaFieldIdStruct), sizeof(TqMultiSchemaFieldIdStruct),
         [](void *p) {
             auto &f = *static_cast<TQMultiSchemaFieldIdStruct *>(p);
             std::memcpy(f.queryAlias, "alias", 6);
             f.fieldId = 7;
         }, 0},
        {"ms_field_value", codec(xdr_TqMultiSchemaFieldValueStruct), sizeof(TqMultiSchemaFieldValueStruct),
         [](void *p) {
             auto &f = *static_cast<TQMultiSchemaFieldValueStruct *>(p);
             f.field.queryAlias[0] = 'q';
             f.field.fieldId = 8;
             f.value.dataType = 1;
             f.value.u.unsignedVal = 3;
         }, 0},
        {"value_list_list", codec(xdr_TqValueListList), sizeof(TqValueListList),
         [](void *p) { *static_cast<TQValueListList *>(p) = {2, lists}; }, 0},
    };
    return out;
}

// Every case encodes to the Python bytes, decodes them completely, encodes
// the decoded value to the same bytes (attachments sent in layout 8 or 11
// come back as type 11, sent in layout 6), and releases cleanly.
TEST(ValueCodec, EncodingsMatchPython) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const Bytes &want = golden(c.name);
        std::vector<char> block(c.size);
        c.build(block.data());
        bool ok = false;
        EXPECT_EQ(hex(encode_with(c.codec, block.data(), ok)), hex(want));
        EXPECT_TRUE(ok);
        if (c.codec == codec(xdr_TqValueStruct)) {
            EXPECT_EQ(reinterpret_cast<TqValueStruct *>(block.data())->dataType, c.typeAfter);
        }

        void *back = std::calloc(1, c.size);
        Decoded d = decode_with(c.codec, want, back);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.left, 0);
        if (c.codec == codec(xdr_TqValueStruct)) {
            auto *v = static_cast<TqValueStruct *>(back);
            EXPECT_EQ(v->dataType, c.typeAfter);
            if (v->dataType == 4) {
                EXPECT_STREQ(v->u.charVal, c.name == std::string("value_char") ? "hello" : "");
            }
        }
        if (c.typeAfter != 11 || want[3] == 11) {
            EXPECT_EQ(hex(encode_with(c.codec, back, ok)), hex(want));
        }
        EXPECT_TRUE(slxdr_free(nullptr, c.codec, back));
        std::free(back);
    }
}

// Sent in layout 8 or 11, an attachment reads type 11 once decoded and is
// then sent in layout 6; free mode through the value codec releases all of
// it, a file name included.
TEST(ValueCodec, AttachmentsOfLayouts8And11ReadType11) {
    struct Row {
        const char *name;
        unsigned locType;
        const char *layout6;      // the re-encoding, or null when it must fail
    };
    const Row rows[] = {
        {"value_attach8_file", 1, nullptr},
        {"value_attach8_buffer", 2, "value_attach6"},
        {"value_attach11", 2, "value_attach6"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Block<TqValueStruct> v;
        Decoded d = decode_with(codec(xdr_TqValueStruct), golden(r.name), v.p);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(v->dataType, 11u);
        ASSERT_NE(v->u.attachVal, nullptr);
        const TQAttachStruct &a = *v->u.attachVal;
        EXPECT_STREQ(a.name, "report.txt");
        EXPECT_EQ(a.number1, 1234);
        EXPECT_EQ(a.number2, -7);
        ASSERT_EQ(a.loc.locType, r.locType);
        if (r.locType == 1) {
            EXPECT_STREQ(a.loc.u.fileName, "/tmp/a.bin");
        } else {
            ASSERT_EQ(a.loc.u.buf.length, kBufferLength);
            EXPECT_EQ(std::memcmp(a.loc.u.buf.buffer, kBuffer, kBufferLength), 0);
        }
        bool ok = false;
        Bytes again = encode_with(codec(xdr_TqValueStruct), v.p, ok);
        EXPECT_EQ(ok, r.layout6 != nullptr);
        if (r.layout6) {
            EXPECT_EQ(hex(again), hex(golden(r.layout6)));
        }
        EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqValueStruct), v.p));
        EXPECT_EQ(v->u.attachVal, nullptr);
    }
}

TEST(ValueCodec, UnknownDataTypesFail) {
    for (unsigned type : {15u, 16u, 29u, 33u, 39u, 44u, 48u, 51u, 1000u, ~0u}) {
        SCOPED_TRACE(type);
        TqValueStruct v = value(type);
        bool ok = true;
        Bytes wire = encode_with(codec(xdr_TqValueStruct), &v, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(wire.size(), 4u);      // the type was coded first
        Block<TqValueStruct> back;
        Bytes in = {static_cast<uint8_t>(type >> 24), static_cast<uint8_t>(type >> 16),
                    static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), 0, 0, 0, 1, 0, 0, 0, 0};
        EXPECT_FALSE(decode_with(codec(xdr_TqValueStruct), in, back.p).ok);
        EXPECT_FALSE(slxdr_free(nullptr, codec(xdr_TqValueStruct), back.p));
    }
}

// Locations of layouts 6 and 11 carry a buffer whatever their type says; in
// memory a buffer is held only under type 2 (a file name lives under type 1),
// so a buffer that came with another type is kept as type 2, and no buffer
// with another type is no location.
TEST(ValueCodec, LayoutSixAndElevenLocationsDecodeSoundly) {
    struct Layout {
        const char *prefix;
        xdrproc_t codec;
    };
    const Layout layouts[] = {{"loc6", codec(xdr_TqLocStruct6)}, {"loc11", codec(xdr_TqLocStruct11)}};
    for (const Layout &l : layouts) {
        for (unsigned type : {0u, 1u, 2u, 7u}) {
            for (bool bytes : {true, false}) {
                std::string name = std::string(l.prefix) + "_type" + std::to_string(type) + (bytes ? "_bytes" : "_empty");
                SCOPED_TRACE(name);
                Block<TQLocStruct> loc;
                Decoded d = decode_with(l.codec, golden(name), loc.p);
                ASSERT_TRUE(d.ok);
                EXPECT_EQ(d.left, 0);
                unsigned want = bytes || type == 2 ? 2 : 0;
                ASSERT_EQ(loc->locType, want);
                if (bytes) {
                    ASSERT_EQ(loc->u.buf.length, 3u);
                    EXPECT_EQ(std::memcmp(loc->u.buf.buffer, "ab", 3), 0);
                } else {
                    EXPECT_EQ(loc->u.buf.length, 0u);
                    EXPECT_EQ(loc->u.buf.buffer, nullptr);
                }
                // Sent back as what memory now holds.
                std::string as = std::string(l.prefix) + "_type" + std::to_string(want) + (bytes ? "_bytes" : "_empty");
                bool ok = false;
                EXPECT_EQ(hex(encode_with(l.codec, loc.p, ok)), hex(golden(as)));
                EXPECT_TRUE(ok);
                EXPECT_TRUE(slxdr_free(nullptr, l.codec, loc.p));
            }
        }
    }
}

// Layouts 6 and 11 have no wire form for a file name: encoding one fails
// instead of sending the name's pointer as a buffer. Free mode of those
// layouts releases a file name (an attachment decoded in layout 8 and held
// under type 11).
TEST(ValueCodec, FileNamesAreNeverTakenForBuffers) {
    TQAttachStruct a = attachment(1);
    bool ok = true;
    encode_with(codec(xdr_TqAttachStruct6), &a, ok);
    EXPECT_FALSE(ok);
    encode_with(codec(xdr_TqAttachStruct11), &a, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(hex(encode_with(codec(xdr_TqAttachStruct8), &a, ok)), hex(Bytes(golden("value_attach8_file").begin() + 8,
                                                                            golden("value_attach8_file").end())));
    EXPECT_TRUE(ok);

    for (xdrproc_t release : {codec(xdr_TqLocStruct6), codec(xdr_TqLocStruct11)}) {
        Block<TQLocStruct> loc;
        loc->locType = 1;
        loc->u.fileName = strdup("/tmp/name");
        EXPECT_TRUE(slxdr_free(nullptr, release, loc.p));
        EXPECT_EQ(loc->u.fileName, nullptr);     // released; a leak would show under the sanitizers
    }
}

// Every prefix of a valid encoding fails to decode, and what was decoded so
// far is released by free mode.
TEST(ValueCodec, TruncatedInputFailsAndLeaksNothing) {
    const char *types[] = {"TqValueStruct", "TqValueList", "TqValueListList", "TqByteList", "TqCoordList",
                           "TqAttachStruct6", "TqAttachStruct8", "TqAttachStruct11", "TqLocStruct6",
                           "TqLocStruct11", "TqCurrencyStruct", "TqCurrencyList", "TqFieldValueStruct",
                           "TqMultiSchemaFieldIdStruct", "TqMultiSchemaFieldValueStruct", "TqPropList",
                           "TqPropListList"};
    uint64_t seed = 1;
    for (const char *name : types) {
        const TqFillType *t = fill_type(name);
        ASSERT_NE(t, nullptr) << name;
        expect_truncations_fail(*t, seed++, 6);
    }
}

// A count far beyond the received bytes fails without allocating for it.
TEST(ValueCodec, ByteCountsBeyondTheInputFail) {
    const Bytes huge = {0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xf0, 0, 0, 0, 1};
    Block<TqValueStruct> v;
    EXPECT_FALSE(decode_with(codec(xdr_TqValueStruct), huge, v.p).ok);
    EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqValueStruct), v.p));
}

}  // namespace
