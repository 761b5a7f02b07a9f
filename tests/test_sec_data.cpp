// Channel data keys, message tags, data encryption and the salt layer,
// checked against the openssl command line and Python's hashlib and hmac.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "child_process.h"
#include "sec_oracle.h"
#include "tq/security.h"

using namespace tqtest;

namespace {

// Frees a buffer the library allocated, even when an ASSERT leaves the test early. Each instance
// takes one result, since passing &p to a second call would lose the first pointer. It must not be
// copied, because both copies would free the same block.
struct Owned {
    unsigned char *p = nullptr;
    ~Owned() { std::free(p); }
};

// The record borrows the data key, so the vector must outlive it and must not be resized, and
// dataKey must not be freed. The MAC key is copied instead, and mac must hold at least 8 bytes.
EncryptKeyData record(Bytes &key, const Bytes &mac, int algorithm = TQ_DATA_ALG_DES) {
    EncryptKeyData k{key.data(), static_cast<uint32_t>(key.size()), {}, algorithm};
    std::memcpy(k.macKey, mac.data(), 8);
    return k;
}

// Key and data travel as one stream on standard input and the script cuts it after 8 bytes, so the
// key must be exactly 8 bytes long. A shorter key would take its missing bytes from the data.
Bytes python_hmac_md5(const Bytes &key, const Bytes &data) {
    return from_hex(python("import hmac,hashlib,sys;d=sys.stdin.buffer.read();"
                           "print(hmac.new(d[:8],d[8:],hashlib.md5).hexdigest())",
                           str(key) + str(data)));
}

}  // namespace

TEST(SecData, KeyDerivationMatchesHashlib) {
    std::mt19937 rng(11);
    const Bytes secret = random_bytes(rng, 40), r1 = random_bytes(rng, 20), r2 = random_bytes(rng, 20);
    EncryptKeyData server{}, client{};
    ASSERT_EQ(STAT_GenDataEncryptKeys(nullptr, 1, secret.data(), r1.data(), r2.data(), &server, &client), 0);
    ASSERT_EQ(server.dataKeyLength, 16u);
    ASSERT_EQ(client.dataKeyLength, 16u);
    // The script hashes 16 padding bytes, the 40-byte secret and both 20-byte randoms, 96 bytes in
    // all. Round i first overwrites the start of the padding with i+1 bytes of value 82+i: one 82,
    // then two 83, then three 84. Each of the three rounds yields 16 bytes, whose first half goes
    // to the server and second half to the client. Rounds 0 and 1 form the data keys and round 2
    // the MAC keys.
    const std::string expected = python(
        "import hashlib,sys\n"
        "d=sys.stdin.buffer.read();s,a,b=d[:40],d[40:60],d[60:80]\n"
        "w=bytearray(16)+s+a+b;blocks=[]\n"
        "for i in range(3):\n"
        "  w[:i%16+1]=bytes([82+i])*(i%16+1)\n"
        "  blocks.append(hashlib.md5(s+hashlib.sha1(bytes(w)).digest()).digest())\n"
        "sk=blocks[0][:8]+blocks[1][:8];ck=blocks[0][8:]+blocks[1][8:]\n"
        "print((sk+blocks[2][:8]+ck+blocks[2][8:]).hex())\n",
        str(secret) + str(r1) + str(r2));
    const Bytes want = from_hex(expected);
    ASSERT_EQ(want.size(), 48u);
    // The script prints server key, server MAC key, client key and client MAC key, so the 48 bytes
    // are cut at 16, 24 and 40.
    EXPECT_EQ(bytes(server.dataKey, 16), Bytes(want.begin(), want.begin() + 16));
    EXPECT_EQ(bytes(server.macKey, 8), Bytes(want.begin() + 16, want.begin() + 24));
    EXPECT_EQ(bytes(client.dataKey, 16), Bytes(want.begin() + 24, want.begin() + 40));
    EXPECT_EQ(bytes(client.macKey, 8), Bytes(want.begin() + 40, want.end()));

    // The same material gives the same keys; swapped random values change all.
    EncryptKeyData s2{}, c2{};
    ASSERT_EQ(STAT_GenDataEncryptKeys(nullptr, 1, secret.data(), r2.data(), r1.data(), &s2, &c2), 0);
    EXPECT_NE(bytes(s2.dataKey, 16), bytes(server.dataKey, 16));
    EXPECT_NE(bytes(c2.macKey, 8), bytes(client.macKey, 8));
    // Unlike the keys that record() borrows, these were allocated by the derivation and belong to
    // the caller.
    for (auto *k : {&server, &client, &s2, &c2}) std::free(k->dataKey);
}

TEST(SecData, KeyDerivationRefusesOtherAlgorithmsAndMissingArguments) {
    unsigned char m[40] = {};
    EncryptKeyData s{}, c{};
    EXPECT_EQ(STAT_GenDataEncryptKeys(nullptr, 2, m, m, m, &s, &c), TQ_SEC_DATA_ALG_UNSUPPORTED);
    EXPECT_EQ(STAT_LastEncryptionError(), TQ_SEC_DATA_ALG_UNSUPPORTED);
    EXPECT_EQ(STAT_GenDataEncryptKeys(nullptr, 1, nullptr, m, m, &s, &c), TQ_SEC_MISSING_ARG);
    // The refused calls leave no key behind, so there is nothing to free here.
    EXPECT_EQ(s.dataKey, nullptr);
}

TEST(SecData, MessageTagMatchesPythonHmac) {
    std::mt19937 rng(12);
    // MD5 works on 64-byte blocks, so 63, 64 and 65 cover both sides of a block boundary.
    for (size_t n : {0u, 1u, 63u, 64u, 65u, 1000u}) {
        const Bytes key = random_bytes(rng, 8), data = random_bytes(rng, n);
        unsigned char tag[16];
        ASSERT_EQ(GenMessageMAC(key.data(), data.data(), static_cast<uint32_t>(n), tag), 0);
        EXPECT_EQ(bytes(tag, 16), python_hmac_md5(key, data)) << n;
    }
    unsigned char tag[16];
    EXPECT_EQ(GenMessageMAC(nullptr, tag, 1, tag), TQ_SEC_MISSING_ARG);
}

// The block is DES-CBC of the data, then DES-CBC of its HMAC-MD5 tag from
// the same initial vector: both halves as openssl and Python make them.
TEST(SecData, EncryptedBlockMatchesOpensslAndHmac) {
    std::mt19937 rng(13);
    for (size_t n : {0u, 7u, 8u, 9u, 100u, 4096u}) {
        Bytes key = random_bytes(rng, 16);
        const Bytes mac = random_bytes(rng, 8), data = random_bytes(rng, n);
        const EncryptKeyData k = record(key, mac);
        Owned out;
        int outLength = 0;
        ASSERT_EQ(STAT_EncryptData(nullptr, &k, data.data(), static_cast<uint32_t>(n), &out.p, &outLength), 0);
        // The padding adds 1 to 8 bytes, so a full last block still grows: 7 bytes become 8, and 8
        // become 16. By the same rule the 16-byte tag takes 24 bytes, which is the fixed trailer
        // added below.
        const size_t body = 8 * (n / 8 + 1);
        ASSERT_EQ(static_cast<size_t>(outLength), body + 24) << n;
        const Bytes got = bytes(out.p, outLength);
        // The 16-byte data key is used in two halves, the first 8 bytes as DES key and the other 8
        // as initial vector.
        EXPECT_EQ(Bytes(got.begin(), got.begin() + body), openssl_des(true, key.data(), key.data() + 8, data));
        EXPECT_EQ(Bytes(got.begin() + body, got.end()),
                  openssl_des(true, key.data(), key.data() + 8, python_hmac_md5(mac, data)));

        // Same record, same data: the same block. And back again.
        Owned again;
        int againLength = 0;
        ASSERT_EQ(STAT_EncryptData(nullptr, &k, data.data(), static_cast<uint32_t>(n), &again.p, &againLength), 0);
        // This layer adds nothing random and keeps no chaining state between calls. One record can
        // therefore encrypt repeatedly and still decrypt any of its blocks on its own.
        EXPECT_EQ(bytes(again.p, againLength), got);
        Owned plain;
        uint32_t plainLength = 0;
        ASSERT_EQ(STAT_DecryptData(nullptr, &k, out.p, outLength, &plain.p, &plainLength), 0);
        EXPECT_EQ(bytes(plain.p, plainLength), data);
    }
}

// A block that openssl and Python made is accepted by our decryption.
TEST(SecData, DecryptsBlockMadeByOpenssl) {
    std::mt19937 rng(14);
    Bytes key = random_bytes(rng, 16);
    const Bytes mac = random_bytes(rng, 8), data = random_bytes(rng, 333);
    Bytes block = openssl_des(true, key.data(), key.data() + 8, data);
    // The tag is encrypted by a separate pass that starts again from the initial vector.
    // Encrypting data and tag as one stream would give different bytes. Here 333 bytes become 336,
    // plus 24 for the tag.
    const Bytes tag = openssl_des(true, key.data(), key.data() + 8, python_hmac_md5(mac, data));
    block.insert(block.end(), tag.begin(), tag.end());
    const EncryptKeyData k = record(key, mac);
    Owned plain;
    uint32_t plainLength = 0;
    ASSERT_EQ(STAT_DecryptData(nullptr, &k, block.data(), static_cast<uint32_t>(block.size()), &plain.p, &plainLength), 0);
    EXPECT_EQ(bytes(plain.p, plainLength), data);
}

TEST(SecData, DamagedBlocksAreRefused) {
    std::mt19937 rng(15);
    Bytes key = random_bytes(rng, 16);
    const Bytes mac = random_bytes(rng, 8), data = random_bytes(rng, 40);
    const EncryptKeyData k = record(key, mac);
    Owned out;
    int outLength = 0;
    ASSERT_EQ(STAT_EncryptData(nullptr, &k, data.data(), 40, &out.p, &outLength), 0);
    ASSERT_EQ(outLength, 48 + 24);
    // Every bit of the block.
    for (int bit = 0; bit < outLength * 8; ++bit) {
        // A new copy for each round keeps exactly one bit wrong. Bit 13, for example, is bit 5 of
        // byte 1.
        Bytes damaged = bytes(out.p, outLength);
        damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        // The impossible pointer and the length 99 show that a refusal actively clears both
        // outputs. A flip may spoil the padding or only the tag, and both must give the same error
        // code.
        unsigned char *plain = reinterpret_cast<unsigned char *>(1);
        uint32_t plainLength = 99;
        ASSERT_EQ(STAT_DecryptData(nullptr, &k, damaged.data(), outLength, &plain, &plainLength),
                  TQ_SEC_DECRYPT_REFUSED) << bit;
        EXPECT_EQ(plain, nullptr);
        EXPECT_EQ(plainLength, 0u);
    }
    // Every shorter prefix, including those below the trailer's length.
    for (int n = 0; n < outLength; ++n) {
        // At n = 48 the data part is complete and only the tag is gone; that prefix must be
        // refused like the others.
        unsigned char *plain = nullptr;
        uint32_t plainLength = 0;
        EXPECT_EQ(STAT_DecryptData(nullptr, &k, out.p, n, &plain, &plainLength), TQ_SEC_DECRYPT_REFUSED) << n;
        EXPECT_EQ(plain, nullptr);
    }
    EXPECT_EQ(STAT_DecryptData(nullptr, &k, nullptr, 32, nullptr, nullptr), TQ_SEC_MISSING_ARG);
}

TEST(SecData, ServerAndClientRecordsDoNotCross) {
    unsigned char secret[40], r1[20], r2[20];
    std::memset(secret, 7, 40);
    std::memset(r1, 1, 20);
    std::memset(r2, 2, 20);
    EncryptKeyData server{}, client{};
    ASSERT_EQ(STAT_GenDataEncryptKeys(nullptr, 1, secret, r1, r2, &server, &client), 0);
    const char text[] = "call body";
    Owned out;
    int outLength = 0;
    // One record serves both directions: the side that encrypts with the server record needs a
    // peer that decrypts with the same one. The client record comes from the same secret but has
    // other keys, so it is refused.
    ASSERT_EQ(STAT_EncryptData(nullptr, &server, reinterpret_cast<const unsigned char *>(text), 9, &out.p, &outLength), 0);
    unsigned char *plain = nullptr;
    uint32_t plainLength = 0;
    EXPECT_EQ(STAT_DecryptData(nullptr, &client, out.p, outLength, &plain, &plainLength), TQ_SEC_DECRYPT_REFUSED);
    ASSERT_EQ(STAT_DecryptData(nullptr, &server, out.p, outLength, &plain, &plainLength), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(plain), plainLength), "call body");
    std::free(plain);
    std::free(server.dataKey);
    std::free(client.dataKey);
}

TEST(SecData, RecordsTheLayerCannotUseAreRefused) {
    // One byte less than the 16 needed for DES key and initial vector.
    Bytes key(16, 1), shortKey(15, 1);
    const Bytes mac(8, 2);
    const unsigned char data[8] = {};
    struct Case {
        EncryptKeyData key;
        int encrypt;
        int decrypt;
    } cases[] = {
        {record(key, mac, 2), TQ_SEC_DATA_ALG_UNSUPPORTED, TQ_SEC_DATA_ALG_UNSUPPORTED},
        {record(key, mac, 0), TQ_SEC_DATA_ALG_UNSUPPORTED, TQ_SEC_DATA_ALG_UNSUPPORTED},
        {record(shortKey, mac), TQ_SEC_BAD_SIZE, TQ_SEC_BAD_SIZE},
    };
    // 32 bytes is the smallest length a real block can have, 8 of data and 24 of trailer. The
    // refusals therefore come from the record and not from the block's size.
    unsigned char block[32] = {};
    for (const Case &c : cases) {
        unsigned char *out = nullptr;
        int outLength = 0;
        EXPECT_EQ(STAT_EncryptData(nullptr, &c.key, data, 8, &out, &outLength), c.encrypt);
        EXPECT_EQ(out, nullptr);
        uint32_t plainLength = 0;
        EXPECT_EQ(STAT_DecryptData(nullptr, &c.key, block, 32, &out, &plainLength), c.decrypt);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(SecData, SaltLayerRoundTripsAndDiffers) {
    std::mt19937 rng(16);
    for (int n : {0, 1, 7, 8, 9, 100}) {
        const Bytes data = random_bytes(rng, n);
        Owned a, b;
        int aLength = 0, bLength = 0;
        ASSERT_EQ(SaltData(nullptr, data.data(), n, &a.p, &aLength), 0);
        ASSERT_EQ(SaltData(nullptr, data.data(), n, &b.p, &bLength), 0);
        // The padded data is followed by the 8-byte key made for this call: 8 bytes give 16 + 8 =
        // 24, and empty input gives 16. That fresh key is why two blocks of the same data differ,
        // even for n = 0.
        EXPECT_EQ(aLength, 8 * (n / 8 + 1) + 8);
        EXPECT_NE(bytes(a.p, aLength), bytes(b.p, bLength));
        Owned plain;
        int plainLength = 0;
        ASSERT_EQ(UnSaltData(nullptr, a.p, aLength, &plain.p, &plainLength), 0);
        EXPECT_EQ(bytes(plain.p, plainLength), data);
    }
    // Too short to hold a block and its key: nothing comes back.
    const unsigned char few[15] = {};
    for (int n = 0; n < 16; ++n) {
        Owned plain;
        // Starting at -1 proves that the length is set to 0. The call reports success for input
        // that is too short, so callers must look at the length and not only at the return value.
        int plainLength = -1;
        ASSERT_EQ(UnSaltData(nullptr, few, n, &plain.p, &plainLength), 0);
        EXPECT_EQ(plainLength, 0);
    }
    unsigned char *out = nullptr;
    int outLength = 0;
    EXPECT_EQ(SaltData(nullptr, few, -1, &out, &outLength), TQ_SEC_BAD_SIZE);
}

// A salted block is DES-CBC under the appended key with the salt vector as
// initial vector: openssl undoes it with the configured vector.
TEST(SecData, DISABLED_SaltVectorSettingChild) {
    // Must stay equal to the hex text that SaltVectorIsASetting passes in TQSALTVECTOR.
    const unsigned char vector[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    std::mt19937 rng(17);
    const Bytes data = random_bytes(rng, 50);
    Owned salted;
    int saltedLength = 0;
    ASSERT_EQ(SaltData(nullptr, data.data(), 50, &salted.p, &saltedLength), 0);
    ASSERT_EQ(saltedLength, 56 + 8);
    const Bytes block = bytes(salted.p, saltedLength);
    // 50 bytes pad to 56, so the DES key sits at offset 56 and only the bytes before it are
    // decrypted.
    EXPECT_EQ(openssl_des(false, block.data() + 56, vector, Bytes(block.begin(), block.begin() + 56)), data);
}

TEST(SecData, SaltVectorIsASetting) {
    // The setting is handed over in the child's environment, so the other tests in this process
    // keep their own vector.
    const ChildResult r = run_child_test("SecData.DISABLED_SaltVectorSettingChild",
                                         {{"TQSALTVECTOR", "0123456789abcdef"}});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Without OpenSSL's legacy provider there is no DES: every pass fails with
// the primitive's error and a trace line, never a crash, and the digests of
// the default provider still work.
TEST(SecData, DISABLED_NoLegacyProviderChild) {
    Bytes key(16, 3);
    const Bytes mac(8, 4);
    const EncryptKeyData k = record(key, mac);
    const unsigned char data[8] = {};
    unsigned char *out = nullptr;
    int outLength = 0;
    EXPECT_EQ(STAT_EncryptData(nullptr, &k, data, 8, &out, &outLength), TQ_SEC_CRYPTO_FAILED);
    EXPECT_EQ(out, nullptr);
    // 40 is a well-formed length, 16 of data and 24 of trailer, so the call gets as far as the
    // cipher and reports its failure instead of refusing the size.
    unsigned char block[40] = {};
    uint32_t plainLength = 0;
    EXPECT_EQ(STAT_DecryptData(nullptr, &k, block, 40, &out, &plainLength), TQ_SEC_CRYPTO_FAILED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(SaltData(nullptr, data, 8, &out, &outLength), TQ_SEC_CRYPTO_FAILED);
    unsigned char tag[16];
    // HMAC-MD5 needs no DES, so it must succeed while the calls above fail.
    EXPECT_EQ(GenMessageMAC(mac.data(), data, 8, tag), 0);
    char text[31] = "pw";
    EXPECT_EQ(HashPassword(text), 0);
}

TEST(SecData, MissingLegacyProviderIsAnErrorNotACrash) {
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/tq_nomodules_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string trace = std::string(dir) + "/trace";
    // Pointing OPENSSL_MODULES at an empty directory leaves OpenSSL no legacy module to load. The
    // default provider is not loaded from there, so it stays available.
    const ChildResult r = run_child_test("SecData.DISABLED_NoLegacyProviderChild",
                                         {{"OPENSSL_MODULES", dir}, {"TQCRYPTOTRACE", trace.c_str()}});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::ifstream f(trace);
    const std::string text((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(text.find("-->OpenSSL provider not loaded:(legacy)"), std::string::npos) << text;
    EXPECT_NE(text.find("-->Cipher not available:(DES-CBC)"), std::string::npos);
    // rmdir removes only an empty directory, so the trace file has to go first.
    std::remove(trace.c_str());
    rmdir(dir);
}
