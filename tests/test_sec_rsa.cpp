// RSA key pairs and OAEP blocks, checked against the openssl command line
// in both directions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "sec_oracle.h"
#include "tq/security.h"

using namespace tqtest;

namespace {

struct Dir {
    std::string path;
    Dir() {
        char t[] = "/tmp/tq_rsa_XXXXXX";
        path = mkdtemp(t);
    }
    ~Dir() { std::system(("rm -rf " + path).c_str()); }
    std::string file(const std::string &name) const { return path + "/" + name; }
};

void write_file(const std::string &path, const Bytes &b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string upper_hex(const Bytes &b) {
    std::string h = hex(b);
    for (auto &c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return h;
}

const std::vector<std::string> kOaep = {"-pkeyopt", "rsa_padding_mode:oaep", "-pkeyopt", "rsa_oaep_md:sha1",
                                        "-pkeyopt", "rsa_mgf1_md:sha1"};

// A PEM public key of modulus n and exponent 3 made by openssl itself.
std::string openssl_public_key(const Dir &dir, const Bytes &modulus) {
    const std::string conf = dir.file("pub.cnf");
    std::ofstream(conf) << "asn1=SEQUENCE:pub\n[pub]\nn=INTEGER:0x" << upper_hex(modulus) << "\ne=INTEGER:3\n";
    run_program({"/usr/bin/openssl", "asn1parse", "-genconf", conf, "-out", dir.file("pub.der"), "-noout"}, "");
    run_program({"/usr/bin/openssl", "rsa", "-RSAPublicKey_in", "-inform", "DER", "-in", dir.file("pub.der"),
                 "-pubout", "-out", dir.file("pub.pem")}, "");
    return dir.file("pub.pem");
}

}  // namespace

TEST(SecRsa, KeyPairShape) {
    PublicKeyData pub{};
    PrivateKeyData priv{};
    ASSERT_EQ(STAT_GenPPKeyPair(nullptr, TQ_PK_ALG_RSA, &pub, &priv), 0);
    EXPECT_EQ(pub.algorithm, 4);
    EXPECT_EQ(pub.length, 84);
    EXPECT_GE(pub.modulus[0], 0x80);   // a full 672-bit modulus
    ASSERT_NE(priv.text, nullptr);
    EXPECT_EQ(static_cast<size_t>(priv.length), std::strlen(priv.text) + 1);
    const std::string text = priv.text;
    const size_t newline = text.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_GT(newline, 0u);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n', newline + 1), std::string::npos);
    EXPECT_EQ(text.substr(text.find('\n') + 1), upper_hex(bytes(pub.modulus, 84)));
    EXPECT_EQ(DestroyPPKeyPair(&pub, &priv), 0);
    EXPECT_EQ(pub.algorithm, -1);
    EXPECT_EQ(pub.modulus, nullptr);
    EXPECT_EQ(priv.text, nullptr);
    EXPECT_EQ(DestroyPPKeyPair(&pub, &priv), 0);
    EXPECT_EQ(DestroyPPKeyPair(nullptr, nullptr), 0);
}

// Our public-key block decrypted by openssl pkeyutl with the key our private
// record names (rebuilt by openssl from the modulus and exponents), and
// openssl's block under a key openssl made decrypted by us.
TEST(SecRsa, OaepBlocksAgreeWithOpenssl) {
    Dir dir;
    const std::string key = dir.file("key.pem");
    run_program({"/usr/bin/openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:672",
                 "-pkeyopt", "rsa_keygen_pubexp:3", "-out", key}, "");
    const std::string dump = run_program({"/usr/bin/openssl", "rsa", "-in", key, "-noout", "-modulus"}, "");
    ASSERT_EQ(dump.rfind("Modulus=", 0), 0u) << dump;
    const std::string nHex = dump.substr(8, dump.find('\n') - 8);
    const std::string dHex = python(
        "import subprocess,re\n"
        "t=subprocess.run(['/usr/bin/openssl','rsa','-in','" + key + "','-noout','-text'],"
        "capture_output=True,text=True).stdout\n"
        "m=re.search(r'privateExponent:\\n((?:\\s+[0-9a-f:]+\\n)+)',t)\n"
        "print(format(int(re.sub(r'[\\s:]','',m.group(1)),16),'X'))\n");
    const Bytes modulus = from_hex(nHex);
    ASSERT_EQ(modulus.size(), 84u);
    std::string privText = dHex.substr(0, dHex.find('\n')) + "\n" + nHex;
    PrivateKeyData priv{4, privText.data(), static_cast<int32_t>(privText.size() + 1)};
    PublicKeyData pub{4, const_cast<unsigned char *>(modulus.data()), 84};

    std::mt19937 rng(21);
    const Bytes secret = random_bytes(rng, 40);
    // openssl encrypts, we decrypt.
    write_file(dir.file("secret"), secret);
    const Bytes theirs = bytes(run_program(
        [&] {
            std::vector<std::string> a = {"/usr/bin/openssl", "pkeyutl", "-encrypt", "-inkey", key, "-in",
                                          dir.file("secret")};
            a.insert(a.end(), kOaep.begin(), kOaep.end());
            return a;
        }(),
        ""));
    ASSERT_EQ(theirs.size(), 84u);
    unsigned char *plain = nullptr;
    int plainLength = 0;
    ASSERT_EQ(STAT_PublicKeyDecrypt(nullptr, &priv, theirs.data(), 84, &plain, &plainLength), 0);
    EXPECT_EQ(bytes(plain, plainLength), secret);
    std::free(plain);

    // We encrypt under the public record, openssl decrypts with the full key.
    unsigned char *block = nullptr;
    int blockLength = 0;
    ASSERT_EQ(STAT_PublicKeyEncrypt(nullptr, &pub, secret.data(), 40, &block, &blockLength), 0);
    ASSERT_EQ(blockLength, 84);
    write_file(dir.file("block"), bytes(block, 84));
    std::free(block);
    std::vector<std::string> a = {"/usr/bin/openssl", "pkeyutl", "-decrypt", "-inkey", key, "-in", dir.file("block")};
    a.insert(a.end(), kOaep.begin(), kOaep.end());
    EXPECT_EQ(bytes(run_program(a, "")), secret);

    // A generated pair of ours: openssl encrypts under its public half (a PEM
    // key made from the modulus and exponent 3), we decrypt.
    PublicKeyData ourPub{};
    PrivateKeyData ourPriv{};
    ASSERT_EQ(STAT_GenPPKeyPair(nullptr, 4, &ourPub, &ourPriv), 0);
    const std::string pem = openssl_public_key(dir, bytes(ourPub.modulus, ourPub.length));
    std::vector<std::string> e = {"/usr/bin/openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", pem, "-in",
                                  dir.file("secret")};
    e.insert(e.end(), kOaep.begin(), kOaep.end());
    const Bytes toUs = bytes(run_program(e, ""));
    ASSERT_EQ(STAT_PublicKeyDecrypt(nullptr, &ourPriv, toUs.data(), static_cast<uint32_t>(toUs.size()), &plain,
                                    &plainLength), 0);
    EXPECT_EQ(bytes(plain, plainLength), secret);
    std::free(plain);
    DestroyPPKeyPair(&ourPub, &ourPriv);
}

TEST(SecRsa, RefusedAndFailingOperations) {
    PublicKeyData pub{}, other{};
    PrivateKeyData priv{}, otherPriv{};
    ASSERT_EQ(STAT_GenPPKeyPair(nullptr, 4, &pub, &priv), 0);
    ASSERT_EQ(STAT_GenPPKeyPair(nullptr, 4, &other, &otherPriv), 0);
    unsigned char data[43] = {1, 2, 3};
    unsigned char *out = nullptr;
    int outLength = 0;
    // At most 42 bytes fit an 84-byte modulus.
    EXPECT_EQ(STAT_PublicKeyEncrypt(nullptr, &pub, data, 43, &out, &outLength), TQ_SEC_CRYPTO_FAILED);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(STAT_PublicKeyEncrypt(nullptr, &pub, data, 42, &out, &outLength), 0);
    unsigned char *plain = nullptr;
    int plainLength = 0;
    EXPECT_EQ(STAT_PublicKeyDecrypt(nullptr, &otherPriv, out, outLength, &plain, &plainLength), TQ_SEC_CRYPTO_FAILED);
    EXPECT_EQ(plain, nullptr);
    ASSERT_EQ(STAT_PublicKeyDecrypt(nullptr, &priv, out, outLength, &plain, &plainLength), 0);
    EXPECT_EQ(plainLength, 42);
    std::free(plain);

    // Other algorithm numbers: nothing is done.
    for (int alg : {0, 5, 6}) {
        PublicKeyData p{};
        PrivateKeyData q{};
        EXPECT_EQ(STAT_GenPPKeyPair(nullptr, static_cast<uint32_t>(alg), &p, &q), TQ_SEC_PK_ALG_UNSUPPORTED);
        PublicKeyData pa = pub;
        pa.algorithm = alg;
        PrivateKeyData qa = priv;
        qa.algorithm = alg;
        unsigned char *o = nullptr;
        int ol = 0;
        EXPECT_EQ(STAT_PublicKeyEncrypt(nullptr, &pa, data, 8, &o, &ol), TQ_SEC_PK_ALG_UNSUPPORTED);
        EXPECT_EQ(STAT_PublicKeyDecrypt(nullptr, &qa, out, outLength, &o, &ol), TQ_SEC_PK_ALG_UNSUPPORTED);
    }
    // Unreadable private texts.
    for (const char *t : {"", "ABC", "XYZ\n12", "12\n", "\n12", "12\nQ3"}) {
        std::string text = t;
        PrivateKeyData q{4, text.data(), static_cast<int32_t>(text.size() + 1)};
        unsigned char *o = nullptr;
        int ol = 0;
        EXPECT_EQ(STAT_PublicKeyDecrypt(nullptr, &q, out, outLength, &o, &ol), TQ_SEC_CRYPTO_FAILED) << t;
    }
    // A length shorter than the text: the newline beyond it is not seen.
    PrivateKeyData cut = priv;
    cut.length = static_cast<int32_t>(std::strchr(priv.text, '\n') - priv.text);
    EXPECT_EQ(STAT_PublicKeyDecrypt(nullptr, &cut, out, outLength, &plain, &plainLength), TQ_SEC_CRYPTO_FAILED);
    std::free(out);
    DestroyPPKeyPair(&pub, &priv);
    DestroyPPKeyPair(&other, &otherPriv);
}
