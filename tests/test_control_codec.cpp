// Control blocks of every protocol generation: encodings against bytes
// computed in Python, the texts of layout 12, and truncated input.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>

#include "codec_check.h"

namespace {

// Holds the encoders of the control blocks to stored bytes. A table pairs each codec with a
// function that fills a zeroed block; one test encodes these blocks, compares them with the golden
// bytes, decodes those and encodes the result again. Further tests look at single members after
// decoding, and the last cuts the input short. What decoding allocates inside a block belongs to
// it and is released with slxdr_free before the block's own memory goes.
static_assert(sizeof(TqControlStruct) == 88);
// The first member that layout 6 adds starts exactly where the 88 bytes of layout 1 end; a member
// put in before it stops the build.
static_assert(offsetof(TqControlStruct6, dataList) == 88);

const Bytes &golden(const std::string &name) { return golden_case("value_codec.py", name); }

// Lets literals stand in the char * members of blocks that are only encoded. Such a block must not
// go to slxdr_free, which would try to free them.
char *text(const char *s) { return const_cast<char *>(s); }

// T has to be a real array, as sizeof of a pointer would give the wrong length. strncpy fills the
// rest with zeros, which matters because the arrays are sent whole; a text as long as the array
// would get no terminator.
template <class T> void set_array(T &array, const char *s) { std::strncpy(array, s, sizeof array); }

// The members that layouts 1, 2 and 6 share.
template <class C> void base(C &c, int cacheId, int time, const char *password, const char *language) {
    c.cacheId = cacheId;
    c.operationTime = time;
    set_array(c.user, "Demo");
    set_array(c.password, password);
    set_array(c.language, language);
}

template <class C> xdrproc_t codec(int (*f)(XDR *, C *)) { return reinterpret_cast<xdrproc_t>(f); }

// build gets untyped memory, so codec, size and the cast inside build must all name the same
// structure.
struct Case {
    const char *name;
    xdrproc_t codec;
    size_t size;
    std::function<void(void *)> build;
};

std::vector<Case> cases() {
    // These objects are static because the built blocks keep pointers to them after cases() has
    // returned.
    static unsigned char twoBytes[] = {0x10, 0x20};
    static unsigned char z[] = {'z'};
    static TqPropStruct prop = {90, {}};
    // The type has to match the union member that is filled: 4 goes with charVal.
    prop.value.dataType = 4;
    prop.value.u.charVal = text("prop");
    return {
        {"control1", codec(xdr_TqControlStruct), sizeof(TqControlStruct),
         [](void *p) { base(*static_cast<TqControlStruct *>(p), -3, 1700000001, "secret", "en_US"); }},
        {"control2", codec(xdr_TqControlStruct2), sizeof(TqControlStruct2),
         [](void *p) {
             auto &c = *static_cast<TqControlStruct2 *>(p);
             base(c, -3, 1700000001, "secret", "en_US");
             c.number1 = 9;
             c.signedNumber = -9;
             c.flag = 5;      // a boolean byte travels as its value
         }},
        {"control6", codec(xdr_TqControlStruct6), sizeof(TqControlStruct6),
         [](void *p) {
             auto &c = *static_cast<TqControlStruct6 *>(p);
             base(c, 1, 2, "", "");
             c.dataList = {3, 2, twoBytes};
             unsigned *counters[] = {&c.counter1, &c.counter2, &c.counter3, &c.counter4};
             // The numbers run on from 11 to 19 and end with -20 in signedNumber, so two members
             // encoded in the wrong order give different bytes.
             for (unsigned i = 0; i < 4; ++i) *counters[i] = 11 + i;
             c.stamp = 15;
             unsigned *later[] = {&c.counter5, &c.counter6, &c.counter7, &c.counter8};
             for (unsigned i = 0; i < 4; ++i) *later[i] = 16 + i;
             c.signedNumber = -20;
             c.flag = 1;
         }},
        {"control11", codec(xdr_TqControlStruct11), sizeof(TqControlStruct11),
         [](void *p) {
             auto &c = *static_cast<TqControlStruct11 *>(p);
             c.cacheId = 1;
             c.operationTime = 2;
             set_array(c.user, "Demo");
             set_array(c.password, "pw");
             set_array(c.secondName, "second");
             // The third text is null and the fifth is empty; a null one decodes as an empty text.
             c.localization = {text("de_DE"), text("UTF-8"), nullptr, text("t4"), text(""), text("t6")};
             c.counter1 = 1, c.counter2 = 2, c.counter3 = 3, c.counter4 = 4;
             c.props = {1, &prop};
             c.stamp = 5;
             c.counter5 = 6, c.counter6 = 7, c.counter7 = 8, c.counter8 = 9;
             c.signedNumber = 10;
         }},
        {"control12_null_texts", codec(xdr_TqControlStruct12), sizeof(TqControlStruct12),
         [](void *p) {
             auto &c = *static_cast<TqControlStruct12 *>(p);
             c.cacheId = 7;
             c.operationTime = 8;
         }},
        {"control12", codec(xdr_TqControlStruct12), sizeof(TqControlStruct12),
         [](void *p) {
             auto &c = *static_cast<TqControlStruct12 *>(p);
             c.cacheId = 7;
             c.operationTime = 8;
             c.user = text("Demo");
             c.password = text("a password");
             c.dataList = {1, 1, z};
             c.secondName = text("other");
             c.localization = {text("l1"), text("l2"), text("l3"), text("l4"), text("l5"), text("l6")};
             c.counter1 = 1, c.counter2 = 2, c.counter3 = 3, c.counter4 = 4;
             c.stamp = 9;
             c.counter5 = 5, c.counter6 = 6, c.counter7 = 7, c.counter8 = 8;
             c.signedNumber = -1;
             c.flag = 1;
         }},
    };
}

// Each layout encodes to the Python bytes (layout 1 is 88 bytes: the names
// are fixed arrays sent whole with their padding) and decodes them back to
// the same encoding.
TEST(ControlCodec, EncodingsMatchPython) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        // The vector starts as zero bytes, and the builders rely on it: members they leave alone
        // are null pointers, empty lists or zeros.
        std::vector<char> block(c.size);
        c.build(block.data());
        bool ok = false;
        EXPECT_EQ(hex(encode_with(c.codec, block.data(), ok)), hex(golden(c.name)));
        EXPECT_TRUE(ok);
        // Zeroed because an XDR decoder allocates where it finds a null pointer but writes through
        // one that is already set.
        void *back = std::calloc(1, c.size);
        Decoded d = decode_with(c.codec, golden(c.name), back);
        EXPECT_TRUE(d.ok);
        // No bytes may be left over; a decoder that stopped early could otherwise pass.
        EXPECT_EQ(d.left, 0);
        // Encoding the decoded block again compares all that was sent without comparing
        // structures, whose pointers differ.
        EXPECT_EQ(hex(encode_with(c.codec, back, ok)), hex(golden(c.name)));
        // Comes before std::free, since the pointers to be released are stored in the block
        // itself.
        EXPECT_TRUE(slxdr_free(nullptr, c.codec, back));
        std::free(back);
    }
    EXPECT_EQ(golden("control1").size(), 88u);
}

// Null texts of layout 12 are sent empty and come back as allocated empty
// texts.
TEST(ControlCodec, Layout12NullTextsComeBackEmpty) {
    Block<TqControlStruct12> c;
    ASSERT_TRUE(decode_with(codec(xdr_TqControlStruct12), golden("control12_null_texts"), c.p).ok);
    EXPECT_EQ(c->cacheId, 7);
    EXPECT_EQ(c->operationTime, 8);
    const char *texts[] = {c->user, c->password, c->secondName, c->localization.localeText1,
                           c->localization.localeText6};
    for (const char *t : texts) EXPECT_STREQ(t, "");
    for (const char *t : texts) EXPECT_NE(t, nullptr);
    // Unlike the texts, empty lists come back as null pointers with a count of 0.
    EXPECT_EQ(c->dataList.count, 0u);
    EXPECT_EQ(c->dataList.bytes, nullptr);
    EXPECT_EQ(c->props.items, nullptr);
    EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqControlStruct12), c.p));
}

// Layout 11 holds user, password and second name in fixed arrays (sent whole,
// bytes after the terminator included) and the localisation texts as
// allocated strings.
TEST(ControlCodec, Layout11MixesFixedArraysAndTexts) {
    Bytes wire = golden("control11");
    // XDR sends cacheId and operationTime in 4 bytes each, so user starts at offset 8. "Demo"
    // fills its indexes 0 to 3 and the terminator is at 4, which makes 5 the first byte behind it.
    // wire is a copy, so the shared golden bytes stay as they are.
    wire[8 + 5] = 'x';     // a byte after the user's terminator travels too
    Block<TqControlStruct11> c;
    ASSERT_TRUE(decode_with(codec(xdr_TqControlStruct11), wire, c.p).ok);
    EXPECT_STREQ(c->user, "Demo");
    EXPECT_EQ(c->user[5], 'x');
    EXPECT_STREQ(c->password, "pw");
    EXPECT_STREQ(c->secondName, "second");
    EXPECT_STREQ(c->localization.localeText1, "de_DE");
    EXPECT_STREQ(c->localization.localeText3, "");
    EXPECT_STREQ(c->localization.localeText6, "t6");
    // Fatal, because the next lines read the first item.
    ASSERT_EQ(c->props.count, 1u);
    EXPECT_EQ(c->props.items[0].prop, 90u);
    EXPECT_STREQ(c->props.items[0].value.u.charVal, "prop");
    bool ok = false;
    // Compared with the changed wire, so the 'x' has to survive decoding and encoding.
    EXPECT_EQ(hex(encode_with(codec(xdr_TqControlStruct11), c.p, ok)), hex(wire));
    EXPECT_TRUE(slxdr_free(nullptr, codec(xdr_TqControlStruct11), c.p));
}

TEST(ControlCodec, TruncatedInputFailsAndLeaksNothing) {
    // The six types take the seeds 100 to 105 in list order; a name inserted in the middle shifts
    // the seeds of those after it.
    uint64_t seed = 100;
    for (const char *name : {"TqControlStruct", "TqControlStruct2", "TqControlStruct6", "TqLocalizationInfo",
                             "TqControlStruct11", "TqControlStruct12"}) {
        const TqFillType *t = fill_type(name);
        // An unknown name gives a null pointer, which must not reach the dereference below.
        ASSERT_NE(t, nullptr) << name;
        expect_truncations_fail(*t, seed++, 4);
    }
}

}  // namespace
