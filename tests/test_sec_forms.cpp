// Encrypted printable forms of passwords and texts: sizes, round trips,
// refusals, and the 120-character form taken apart by the openssl command
// line and Python's base64.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sec_oracle.h"
#include "tq/security.h"

using namespace tqtest;

namespace {

// A 24-byte key in three parts, as the peers of the password form hold it.
Bytes key_bytes() {
    Bytes k(24);
    for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(0x31 + 7 * i);
    return k;
}

struct Key {
    Bytes bytes = key_bytes();
    CryptBuffer buffer{static_cast<uint32_t>(bytes.size()), bytes.data()};
};

}  // namespace

TEST(SecForms, PasswordFormsOfEveryLength) {
    Key key;
    for (size_t n = 0; n <= 30; ++n) {
        std::string p(n, static_cast<char>('a' + n % 26));
        const CryptBuffer pw{static_cast<uint32_t>(n), reinterpret_cast<unsigned char *>(p.data())};
        char a[TQ_PASSWORD_FORM_SIZE], b[TQ_PASSWORD_FORM_SIZE];
        ASSERT_EQ(EncryptPasswordEx(&key.buffer, 1, &pw, a), 0);
        ASSERT_EQ(EncryptPasswordEx(&key.buffer, 1, &pw, b), 0);
        ASSERT_EQ(std::strlen(a), 120u);
        EXPECT_EQ(std::string(a).substr(118), "==");
        EXPECT_STRNE(a, b);
        for (const char *form : {a, b}) {
            CryptBuffer out{};
            ASSERT_EQ(DecryptPasswordEx(&key.buffer, 1, form, &out), 0);
            EXPECT_EQ(std::string(reinterpret_cast<char *>(out.data), out.length), p);
            std::free(out.data);
        }
    }
}

// The form taken apart layer by layer: base64 by Python, the DES-CBC body
// by openssl (DES key and initial vector are the key's first 16 bytes),
// then the salt layer (checked against openssl in test_sec_data) and the
// frame: 36 - n random bytes, the password, its length little-endian.
TEST(SecForms, PasswordFormTakenApartByOpenssl) {
    Key key;
    std::string p = "open sesame";
    const CryptBuffer pw{static_cast<uint32_t>(p.size()), reinterpret_cast<unsigned char *>(p.data())};
    char form[TQ_PASSWORD_FORM_SIZE];
    ASSERT_EQ(EncryptPasswordEx(&key.buffer, 1, &pw, form), 0);
    const Bytes block = from_hex(python("import base64,sys;print(base64.b64decode(sys.stdin.read()).hex())", form));
    ASSERT_EQ(block.size(), 88u);
    // The body is 64 bytes; the 24 after it hold the encrypted tag.
    const Bytes salted = openssl_des(false, key.bytes.data(), key.bytes.data() + 8, Bytes(block.begin(), block.begin() + 64));
    ASSERT_EQ(salted.size(), 56u);
    // Our own salt layer undoes it (its vector is the library's setting).
    unsigned char *frame = nullptr;
    int frameLength = 0;
    ASSERT_EQ(UnSaltData(nullptr, salted.data(), 56, &frame, &frameLength), 0);
    ASSERT_EQ(frameLength, 40);
    const Bytes f = bytes(frame, 40);
    std::free(frame);
    EXPECT_EQ(f[36] | f[37] << 8 | f[38] << 16 | f[39] << 24, static_cast<int>(p.size()));
    EXPECT_EQ(std::string(f.begin() + 36 - static_cast<long>(p.size()), f.begin() + 36), p);
}

TEST(SecForms, PasswordFormRefusals) {
    Key key;
    std::string p(31, 'x');
    CryptBuffer pw{31, reinterpret_cast<unsigned char *>(p.data())};
    char form[TQ_PASSWORD_FORM_SIZE];
    std::memset(form, '#', sizeof form);
    EXPECT_EQ(EncryptPasswordEx(&key.buffer, 1, &pw, form), TQ_SEC_BAD_SIZE);
    EXPECT_EQ(form[0], '#');
    pw.length = 5;
    EXPECT_EQ(EncryptPasswordEx(&key.buffer, 2, &pw, form), TQ_SEC_DATA_ALG_UNSUPPORTED);
    EXPECT_EQ(EncryptPasswordEx(nullptr, 1, &pw, form), TQ_SEC_MISSING_ARG);
    // A key too short for DES key and initial vector.
    CryptBuffer shortKey{15, key.bytes.data()};
    EXPECT_EQ(EncryptPasswordEx(&shortKey, 1, &pw, form), TQ_SEC_BAD_SIZE);

    CryptBuffer out{};
    EXPECT_EQ(DecryptPasswordEx(&key.buffer, 1, "", &out), 0);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(out.length, 0u);
    EXPECT_EQ(DecryptPasswordEx(&key.buffer, 1, "QUJD", &out), TQ_SEC_DECRYPT_REFUSED);
    EXPECT_EQ(DecryptPasswordEx(nullptr, 1, "QUJD", &out), TQ_SEC_MISSING_ARG);
    EXPECT_EQ(DecryptPasswordEx(&key.buffer, 1, "QUJD", nullptr), TQ_SEC_MISSING_ARG);
}

TEST(SecForms, CharPasswordInPlace) {
    Key key;
    char text[TQ_PASSWORD_FORM_SIZE] = "in place";
    ASSERT_EQ(EncryptCharPasswordEx(text, &key.buffer, text), 0);
    ASSERT_EQ(std::strlen(text), 120u);
    char copy[TQ_PASSWORD_FORM_SIZE];
    std::memcpy(copy, text, sizeof copy);
    ASSERT_EQ(DecryptCharPasswordEx(&key.buffer, text), 0);
    EXPECT_STREQ(text, "in place");
    // Under another key: refused, the text left empty.
    Bytes other = key_bytes();
    other[2] ^= 0x10;   // not a parity bit, which DES ignores
    CryptBuffer otherKey{24, other.data()};
    EXPECT_EQ(DecryptCharPasswordEx(&otherKey, copy), TQ_SEC_DECRYPT_REFUSED);
    EXPECT_STREQ(copy, "");
    EXPECT_EQ(DecryptCharPasswordEx(nullptr, copy), TQ_SEC_MISSING_ARG);
}

TEST(SecForms, CharDataWithAndWithoutDigest) {
    const std::string key = "0123456789abcdefXYZ";
    std::mt19937 rng(61);
    for (size_t n : {0u, 1u, 40u, 57u, 500u, 5000u}) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += static_cast<char>(1 + rng() % 255);
        for (int digest : {0, 1}) {
            char *form = nullptr;
            ASSERT_EQ(EncryptCharData(digest, text.c_str(), key.c_str(), &form), 0);
            ASSERT_NE(form, nullptr);
            EXPECT_NE(std::string(form).back(), '\n');
            char *back = nullptr;
            ASSERT_EQ(DecryptCharData(digest, form, key.c_str(), &back), 0);
            EXPECT_EQ(std::string(back), text);
            std::free(back);
            if (digest == 1) {
                // Read without the digest, the block does not decrypt.
                EXPECT_EQ(DecryptCharData(0, form, key.c_str(), &back), TQ_SEC_DECRYPT_REFUSED);
                EXPECT_EQ(back, nullptr);
            }
            std::free(form);
        }
    }
}

TEST(SecForms, DigestGuardCatchesEveryFlippedBit) {
    const std::string key = "0123456789abcdef";
    char *form = nullptr;
    ASSERT_EQ(EncryptCharData(1, "guarded text", key.c_str(), &form), 0);
    unsigned char *block = nullptr;
    int length = 0;
    ASSERT_EQ(DecodeBase64(form, &block, &length), 0);
    std::free(form);
    for (int bit = 0; bit < length * 8; ++bit) {
        Bytes damaged = bytes(block, length);
        damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        char *text = nullptr;
        ASSERT_EQ(EncodeBase64(damaged.data(), static_cast<uint32_t>(length), &text), 0);
        char *out = nullptr;
        EXPECT_EQ(DecryptCharData(1, text, key.c_str(), &out), TQ_SEC_BAD_DIGEST) << bit;
        EXPECT_EQ(out, nullptr);
        std::free(text);
    }
    std::free(block);
    char *out = nullptr;
    EXPECT_EQ(DecryptCharData(1, "QUJD", key.c_str(), &out), TQ_SEC_BAD_DIGEST);
    EXPECT_EQ(DecryptCharData(1, "", key.c_str(), &out), TQ_SEC_BAD_DIGEST);
    // A key text shorter than a DES key and vector is refused, never read past.
    EXPECT_EQ(EncryptCharData(1, "x", "short", &out), TQ_SEC_BAD_SIZE);
    EXPECT_EQ(out, nullptr);
}

TEST(SecForms, EncryptFunctionUnderAPassword) {
    const std::string p1 = std::string(30, 'P') + "-one", p2 = std::string(30, 'P') + "-two";
    char *form = nullptr;
    ASSERT_EQ(EncryptFunction("a text under a password", p1.c_str(), &form), 0);
    char *back = nullptr;
    ASSERT_EQ(DecryptFunction(form, p2.c_str(), &back), 0);
    EXPECT_STREQ(back, "a text under a password");
    std::free(back);
    EXPECT_EQ(DecryptFunction(form, "other", &back), TQ_SEC_DECRYPT_REFUSED);
    std::free(form);
    char *none = reinterpret_cast<char *>(1);
    EXPECT_EQ(EncryptFunction(nullptr, "p", &none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(SecForms, FramingLayer) {
    const Bytes keyBytes = key_bytes();
    EncryptKeyData key{const_cast<uint8_t *>(keyBytes.data()), 24, {}, 1};
    std::mt19937 rng(62);
    const Bytes data = random_bytes(rng, 100);
    for (unsigned char salt : {0, 1}) {
        for (uint32_t prefix : {0u, 1u, 36u}) {
            const CryptBuffer in{100, const_cast<uint8_t *>(data.data())};
            CryptBuffer enc{}, dec{};
            ASSERT_EQ(CRYPTLIB_EncryptBuffer(&key, salt, &in, prefix, &enc), 0);
            ASSERT_EQ(CRYPTLIB_DecryptBuffer(&key, salt, &enc, &dec), 0);
            EXPECT_EQ(bytes(dec.data, dec.length), data);
            std::free(dec.data);
            // Read with the other salt flag, the frame is refused or wrong.
            CryptBuffer cross{};
            const int r = CRYPTLIB_DecryptBuffer(&key, salt ? 0 : 1, &enc, &cross);
            EXPECT_TRUE(r == TQ_SEC_BAD_SIZE || (r == 0 && bytes(cross.data, cross.length) != data));
            std::free(cross.data);
            std::free(enc.data);
        }
    }
    // A frame whose trailer claims more than it holds.
    Bytes frame(8, 0);
    frame[4] = 0xff;
    frame[7] = 0x7f;
    int outLength = 0;
    unsigned char *enc = nullptr;
    ASSERT_EQ(STAT_EncryptData(nullptr, &key, frame.data(), 8, &enc, &outLength), 0);
    const CryptBuffer encBuf{static_cast<uint32_t>(outLength), enc};
    CryptBuffer out{};
    EXPECT_EQ(CRYPTLIB_DecryptBuffer(&key, 0, &encBuf, &out), TQ_SEC_BAD_SIZE);
    EXPECT_EQ(out.data, nullptr);
    std::free(enc);
    const CryptBuffer empty{0, nullptr};
    EXPECT_EQ(CRYPTLIB_DecryptBuffer(&key, 1, &empty, &out), 0);
    EXPECT_EQ(CRYPTLIB_DecryptBuffer(nullptr, 1, &empty, &out), TQ_SEC_MISSING_ARG);

    // The salt buffer wrapper both ways.
    CryptBuffer salted{}, unsalted{};
    const CryptBuffer in{100, const_cast<uint8_t *>(data.data())};
    ASSERT_EQ(CRYPTLIB_SaltBuffer(&in, &salted, 1), 0);
    EXPECT_EQ(salted.length, 112u);
    ASSERT_EQ(CRYPTLIB_SaltBuffer(&salted, &unsalted, 0), 0);
    EXPECT_EQ(bytes(unsalted.data, unsalted.length), data);
    std::free(salted.data);
    std::free(unsalted.data);
}
