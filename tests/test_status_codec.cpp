// Status list codecs of both layouts and the workflow message, against
// encodings computed by Python's xdrlib; a list of the layout before 6
// decodes into interface entries that merge into an interface list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "oracle.h"
#include "tq/status.h"

namespace {

// This initializer runs before main, so the catalog path is set before a test can look up a
// message text. The bool is there only to give the lambda something to initialize.
const bool kEnvironment = [] {
    setenv("NLSPATH", TQ_BINARY_DIR "/catalog/%N", 1);
    return true;
}();

// The script runs once, on the first call, and the static map keeps its output for later calls.
// Output is read as pairs of words, a case name and its hex digits, so a case must have at least
// one byte.
const std::map<std::string, Bytes> &golden() {
    static const std::map<std::string, Bytes> cases = [] {
        std::map<std::string, Bytes> out;
        std::istringstream lines(run_program({TQ_PYTHON, TQ_SOURCE_DIR "/tests/golden/status_lists.py"}, ""));
        std::string name, hexed;
        while (lines >> name >> hexed) {
            Bytes bytes;
            // Two digits make one byte: "0a1f" is read at i = 0 and i = 2 and gives 0x0A, 0x1F. An
            // odd last digit would be dropped by the i + 1 bound.
            for (size_t i = 0; i + 1 < hexed.size(); i += 2)
                bytes.push_back(static_cast<uint8_t>(std::stoul(hexed.substr(i, 2), nullptr, 16)));
            out[name] = bytes;
        }
        return out;
    }();
    return cases;
}

// An unknown name records a failure and yields no bytes, so the end iterator is not dereferenced
// and the test can go on.
Bytes wire(const char *name) {
    auto it = golden().find(name);
    EXPECT_NE(it, golden().end()) << name;
    return it == golden().end() ? Bytes{} : it->second;
}

// The encoding, or nothing when the codec fails.
template <class T>
std::optional<Bytes> encode(int (*codec)(XDR *, T *), T *object) {
    std::vector<char> buffer(1 << 16);
    XDR x;
    slxdrmem_create(nullptr, &x, buffer.data(), static_cast<unsigned>(buffer.size()), XDR_ENCODE);
    if (!codec(&x, object)) return std::nullopt;
    // bytesLeft counts down from the buffer size as the codec writes, so the difference is the
    // length of the encoding.
    return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(buffer.size() - x.bytesLeft));
}

// Decodes all of bytes into object; false when the codec fails or bytes remain.
template <class T>
bool decode(int (*codec)(XDR *, T *), const Bytes &bytes, T *object) {
    // The stream takes a non-const pointer, so it works on a copy and the golden bytes stay
    // untouched.
    Bytes copy = bytes;
    XDR x;
    slxdrmem_create(nullptr, &x, reinterpret_cast<char *>(copy.data()), static_cast<unsigned>(copy.size()),
                    XDR_DECODE);
    // The second condition catches a codec that succeeds but reads too little. On failure the
    // object may be partly filled, and the caller still has to release it.
    return codec(&x, object) && x.bytesLeft == 0;
}

// Runs the same codec in free mode. This releases what the object points to, not the object, which
// is a local variable in these tests.
template <class T>
void release(int (*codec)(XDR *, T *), T *object) {
    slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(codec), object);
}

TEST(StatusCodecs, EncodeAsPythonDoes) {
    char oom[] = "Out of memory", ignored[] = "not sent before layout 6";
    // The first entry has an appended text that the old layout leaves out; the second covers a
    // negative number and null texts.
    TQStatusStruct pre6[] = {{2, 300, oom, ignored}, {0, -5, nullptr, nullptr}};
    TqStatusList pre6List{2, pre6};
    EXPECT_EQ(hex(encode(xdr_TqStatusList, &pre6List).value()), hex(wire("pre6_two")));
    TqStatusList none{0, nullptr};
    EXPECT_EQ(hex(encode(xdr_TqStatusList, &none).value()), hex(wire("pre6_empty")));

    std::string x300(300, 'x');
    char nothing[] = "Nothing", schema[] = "schema \"a\"";
    // The 300-byte message text is accepted here, while TextBounds shows the older entry codec
    // refusing 257 bytes.
    TQStatusStruct v6[] = {{1, 54, nothing, schema}, {0xFFFFFFFFu, -1, x300.data(), nullptr}};
    TqStatusList6 v6List{2, v6};
    EXPECT_EQ(hex(encode(xdr_TqStatusList6, &v6List).value()), hex(wire("v6_two")));

    char failed[] = "failed", call[] = "TQIGetEntry";
    TQStatusStruct inner[] = {{2, 9905, failed, call}};
    TqStatusList6 lists[] = {{1, inner}, {0, nullptr}};
    TqStatusListList6 listList{2, lists};
    EXPECT_EQ(hex(encode(xdr_TqStatusListList6, &listList).value()), hex(wire("list6_two")));

    char note[] = "note text";
    TqMessageStruct message{1, 71, note, 5};
    EXPECT_EQ(hex(encode(xdr_TqMessageStruct, &message).value()), hex(wire("message")));
}

TEST(StatusCodecs, DecodeAndEncodeBackEveryAcceptedCase) {
    for (const char *name : {"pre6_two", "pre6_empty", "pre6_text256", "pre6_reply"}) {
        SCOPED_TRACE(name);
        TqStatusList list{0, nullptr};
        ASSERT_TRUE(decode(xdr_TqStatusList, wire(name), &list));
        // The old layout carries no appended text, so decoding has to set the field to null
        // instead of leaving it undefined.
        for (unsigned i = 0; i < list.count; ++i) EXPECT_EQ(list.items[i].appendedText, nullptr);
        EXPECT_EQ(hex(encode(xdr_TqStatusList, &list).value()), hex(wire(name)));
        release(xdr_TqStatusList, &list);
        EXPECT_EQ(list.items, nullptr);
    }
    for (const char *name : {"v6_two", "v6_appended256"}) {
        SCOPED_TRACE(name);
        TqStatusList6 list{0, nullptr};
        ASSERT_TRUE(decode(xdr_TqStatusList6, wire(name), &list));
        EXPECT_EQ(hex(encode(xdr_TqStatusList6, &list).value()), hex(wire(name)));
        release(xdr_TqStatusList6, &list);
    }
    TqStatusListList6 lists{0, nullptr};
    ASSERT_TRUE(decode(xdr_TqStatusListList6, wire("list6_two"), &lists));
    ASSERT_EQ(lists.count, 2u);
    EXPECT_STREQ(lists.items[0].items[0].appendedText, "TQIGetEntry");
    release(xdr_TqStatusListList6, &lists);

    TqMessageStruct message{};
    ASSERT_TRUE(decode(xdr_TqMessageStruct, wire("message"), &message));
    EXPECT_EQ(message.flag, 5);
    EXPECT_STREQ(message.messageText, "note text");
    release(xdr_TqMessageStruct, &message);
}

TEST(StatusCodecs, TextBounds) {
    TqStatusList pre6{0, nullptr};
    EXPECT_FALSE(decode(xdr_TqStatusList, wire("pre6_text257"), &pre6));
    release(xdr_TqStatusList, &pre6);   // a partial decode releases cleanly
    TqStatusList6 v6{0, nullptr};
    EXPECT_FALSE(decode(xdr_TqStatusList6, wire("v6_appended257"), &v6));
    release(xdr_TqStatusList6, &v6);

    std::string y257(257, 'y'), y256(256, 'y');
    // These entries borrow the strings' buffers, so they must not go through release.
    TQStatusStruct entry{1, 7, y257.data(), nullptr};
    EXPECT_FALSE(encode(xdr_TqStatusStruct, &entry).has_value());
    entry.messageText = y256.data();
    EXPECT_TRUE(encode(xdr_TqStatusStruct, &entry).has_value());
}

TEST(StatusCodecs, FreeModeOfTheOldLayoutReleasesAppendedTexts) {
    // An interface list handed to the old layout's codec is released whole.
    TQStatusList list{0, nullptr};
    TQAddErrorMessage(&list, 2, 9905, "TQIGetEntry");
    TQAddErrorMessage(&list, 1, 300, "second");
    // old shares the array with list. After the release list still holds the dead pointer and must
    // not be used or freed.
    TqStatusList old{list.count, list.items};
    release(xdr_TqStatusList, &old);   // the leak checker sees anything left
    EXPECT_EQ(old.items, nullptr);
}

TEST(StatusCodecs, OldLayoutReplyMergesIntoAnInterfaceList) {
    TqStatusList reply{0, nullptr};
    ASSERT_TRUE(decode(xdr_TqStatusList, wire("pre6_reply"), &reply));
    ASSERT_EQ(reply.count, 3u);

    TQStatusList caller{0, nullptr};
    TQAddErrorMessage(&caller, 0, 300, "caller note");
    TQAddErrorMessage(&caller, 1, 71, "caller warning");
    // The decoded array is handed to the merge through fromReply, so reply must not be released
    // afterwards.
    TQStatusList fromReply{reply.count, reply.items};
    MergeTQStatusLists(&fromReply, &caller, &caller);

    struct Expected {
        unsigned type;
        int number;
        const char *text;        // null: the catalog's
        const char *appended;
    };
    // Within a class the caller's entries come first, being the second list: warning 71 precedes
    // 54 and note 300 precedes 8.
    const Expected expected[] = {
        {2, 9905, "Reply error", nullptr},
        {1, 71, nullptr, "caller warning"},
        {1, 54, "Reply warning", nullptr},
        {0, 300, nullptr, "caller note"},
        {0, 8, "Reply note", nullptr},
    };
    ASSERT_EQ(caller.count, 5u);
    for (unsigned i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TQStatusStruct &e = caller.items[i];
        EXPECT_EQ(e.messageType, expected[i].type);
        EXPECT_EQ(e.messageNum, expected[i].number);
        // A null text is not compared; the catalog's wording is left to the status list tests.
        if (expected[i].text != nullptr) {
            EXPECT_STREQ(e.messageText, expected[i].text);
        }
        if (expected[i].appended != nullptr)
            EXPECT_STREQ(e.appendedText, expected[i].appended);
        else
            EXPECT_EQ(e.appendedText, nullptr);
    }
    // The merge took over the reply's entries, so freeing caller releases all five.
    EXPECT_EQ(fromReply.count, 0u);
    FreeTQStatusList(&caller, 0);
}

}  // namespace
