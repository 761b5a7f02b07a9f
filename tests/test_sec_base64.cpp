// Base64 lines and blocks against Python's base64 module, and the lenient
// decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sec_oracle.h"
#include "tq/security.h"

using namespace tqtest;

namespace {

// Python's encodebytes: lines of 76 characters (57 bytes), each ended by
// "\n"; b64encode: one line. Framed as hex per input line.
std::vector<std::string> python_encode(const std::vector<Bytes> &inputs, const char *function) {
    // One Python process serves all inputs. Hex keeps arbitrary bytes on one line, and an empty
    // input stays an empty line.
    std::string in;
    for (const Bytes &b : inputs) in += hex(b) + "\n";
    // The results come back as hex too, because encodebytes puts newlines into its own output.
    const std::string out = python(std::string("import base64,sys\nfor l in sys.stdin:\n"
                                               "  print(base64.") + function +
                                       "(bytes.fromhex(l.strip())).hex())\n",
                                   in);
    std::vector<std::string> result;
    size_t at = 0;
    while (at < out.size()) {
        const size_t nl = out.find('\n', at);
        // An empty output line becomes an empty string and keeps its place, so results line up
        // with inputs by index.
        result.push_back(str(from_hex(out.substr(at, nl - at))));
        at = nl + 1;
    }
    return result;
}

}  // namespace

TEST(SecBase64, EncodingMatchesPython) {
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(31);
    std::vector<Bytes> inputs;
    // The sizes cover the three remainders of a 3-byte group and both sides of the 57-byte line
    // limit: 56, 57, 58 and 113, 114, 115.
    for (size_t n : {0u, 1u, 2u, 3u, 16u, 21u, 56u, 57u, 58u, 88u, 113u, 114u, 115u, 1000u})
        inputs.push_back(random_bytes(rng, n));
    const auto lines = python_encode(inputs, "encodebytes");
    const auto single = python_encode(inputs, "b64encode");
    ASSERT_EQ(lines.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Bytes &b = inputs[i];
        char *text = nullptr;
        ASSERT_EQ(EncodeBase64(b.data(), static_cast<uint32_t>(b.size()), &text), 0);
        EXPECT_EQ(std::string(text), lines[i]) << b.size();
        std::free(text);
        // Three extra characters hold "\r\n" and the terminator. The 'x' filling exposes a missing
        // terminator.
        std::string line(single[i].size() + 3, 'x');
        ASSERT_EQ(EncodeBase64Line(b.data(), static_cast<uint32_t>(b.size()), "\r\n", line.data()), 0);
        EXPECT_EQ(std::string(line.c_str()), single[i] + "\r\n");
        ASSERT_EQ(EncodeBase64Line(b.data(), static_cast<uint32_t>(b.size()), nullptr, line.data()), 0);
        EXPECT_EQ(std::string(line.c_str()), single[i]);

        unsigned char *decoded = nullptr;
        int decodedLength = -1;
        ASSERT_EQ(DecodeBase64(lines[i].c_str(), &decoded, &decodedLength), 0);
        // The input still has its line breaks, so this also shows that the decoder passes over
        // them.
        EXPECT_EQ(bytes(decoded, decodedLength), b);
        // A zero byte follows the data and is not counted in the length.
        EXPECT_EQ(decoded[decodedLength], 0);
        std::free(decoded);
    }
}

TEST(SecBase64, SizesOfTheForms) {
    unsigned char data[88] = {};
    char line[200];
    // The sizes follow from 4 characters per started group of 3 bytes: 21 gives 28 without
    // padding, 16 gives 24, and 88 is 29 groups and one byte, so 30 * 4 = 120. Zero bytes encode
    // as 'A'.
    struct Case {
        uint32_t n;
        size_t chars;
        const char *tail;
    } cases[] = {{21, 28, "A"}, {16, 24, "=="}, {88, 120, "=="}};
    for (const Case &c : cases) {
        EncodeBase64Line(data, c.n, nullptr, line);
        EXPECT_EQ(std::strlen(line), c.chars);
        EXPECT_EQ(std::string(line).substr(c.chars - std::strlen(c.tail)), c.tail);
    }
    // The allocated form is never short: 1 byte gives "AA==\n".
    char *text = nullptr;
    ASSERT_EQ(EncodeBase64(data, 1, &text), 0);
    EXPECT_STREQ(text, "AA==\n");
    std::free(text);
    ASSERT_EQ(EncodeBase64(data, 0, &text), 0);
    EXPECT_STREQ(text, "");
    std::free(text);
}

TEST(SecBase64, LenientDecoding) {
    // Characters outside the alphabet are skipped, and a short last group yields its whole bytes:
    // "QUI" holds 18 bits and gives two bytes, while "Q" holds 6 and gives none.
    struct Case {
        const char *text;
        const char *want;
    } cases[] = {
        {"QUJD", "ABC"},      {"QU JD", "ABC"},      {"QUJD\n", "ABC"}, {"QUJD====", "ABC"},
        {"QUI", "AB"},        {"QUI=", "AB"},        {"QQ", "A"},       {"Q", ""},
        {"", ""},             {"\x7fQU\xffJD", "ABC"}, {"!!QUJD!!", "ABC"},
    };
    for (const Case &c : cases) {
        unsigned char *out = nullptr;
        int n = -1;
        ASSERT_EQ(DecodeBase64(c.text, &out, &n), 0) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), n), c.want) << c.text;
        EXPECT_EQ(out[n], 0);
        std::free(out);
    }
    unsigned char *out = nullptr;
    int n = 0;
    EXPECT_EQ(DecodeBase64(nullptr, &out, &n), TQ_SEC_MISSING_ARG);
    char *text = nullptr;
    EXPECT_EQ(EncodeBase64(nullptr, 3, &text), TQ_SEC_MISSING_ARG);
}
