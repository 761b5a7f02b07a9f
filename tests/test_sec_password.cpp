// Password hashes, digests and the key text against Python's hashlib, and
// the scrambled form of older peers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "child_process.h"
#include "sec_oracle.h"
#include "tq/security.h"

using namespace tqtest;

TEST(SecPassword, StoredHashMatchesHashlib) {
    const std::string passwords[] = {"", "a", "secret", std::string(30, 'p'), std::string(29, 'q') + "\t",
                                     "caf\xc3\xa9"};
    for (const std::string &p : passwords) {
        char text[64] = {};
        std::memcpy(text, p.data(), p.size());
        ASSERT_EQ(HashPassword(text), 0);
        ASSERT_EQ(std::strlen(text), 28u);
        EXPECT_EQ(std::string(text).find('='), std::string::npos);
        // md5(salt + password + tabs to 30) behind the 5 salt bytes.
        const std::string check = python(
            "import base64,hashlib,sys\n"
            "f,p=sys.stdin.buffer.read().split(b'\\0')\n"
            "r=base64.b64decode(f)\n"
            "print(int(len(r)==21 and hashlib.md5(r[:5]+p+b'\\t'*(30-len(p))).digest()==r[5:]))\n",
            std::string(text) + '\0' + p);
        EXPECT_EQ(check, "1\n") << p;
        EXPECT_EQ(VerifyPassword(p.c_str(), text, 0), 0);
        EXPECT_EQ(VerifyPassword((p + "x").c_str(), text, 0), p.size() < 30 ? TQ_SEC_WRONG_PASSWORD : TQ_SEC_BAD_ARGUMENT);
    }
}

TEST(SecPassword, HashesDifferAndVerifyAlike) {
    char a[31] = "same", b[31] = "same";
    ASSERT_EQ(HashPassword(a), 0);
    ASSERT_EQ(HashPassword(b), 0);
    EXPECT_STRNE(a, b);
    EXPECT_EQ(VerifyPassword("same", a, 0), 0);
    EXPECT_EQ(VerifyPassword("same", b, 0), 0);
    // A password ending in tabs hashes as the one without them.
    EXPECT_EQ(VerifyPassword("same\t\t", a, 0), 0);
    // Longer than 30 characters: cut by the hash, refused by the check.
    char longer[64];
    std::memset(longer, 'z', 40);
    longer[40] = '\0';
    unsigned char raw[21];
    ASSERT_EQ(TQHashPassword(longer, raw), 0);
    EXPECT_EQ(std::strlen(longer), 30u);
    EXPECT_EQ(VerifyPassword(std::string(31, 'z').c_str(), a, 0), TQ_SEC_BAD_ARGUMENT);
}

TEST(SecPassword, BlankConventionAndShortValues) {
    char blank[31] = " ";
    ASSERT_EQ(HashPassword(blank), 0);
    struct Case {
        const char *password;
        const char *stored;
        int flag;
        int want;
    } cases[] = {
        {"", " ", 0, 0},
        {"", blank, 0, TQ_SEC_WRONG_PASSWORD},
        {"", blank, 1, 0},
        {"x", blank, 1, TQ_SEC_WRONG_PASSWORD},
        {"x", "123456789012345678901234567", 0, TQ_SEC_BAD_ARGUMENT},
        {"x", "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!", 0, TQ_SEC_BAD_ARGUMENT},
        {nullptr, blank, 0, TQ_SEC_BAD_ARGUMENT},
    };
    for (const Case &c : cases) EXPECT_EQ(VerifyPassword(c.password, c.stored, c.flag), c.want) << c.stored;
}

TEST(SecPassword, DigestsMatchHashlib) {
    std::mt19937 rng(41);
    const Bytes data = random_bytes(rng, 1234);
    unsigned char d[16];
    ASSERT_EQ(TQGetDataDigest(data.data(), 1234, d), 0);
    EXPECT_EQ(hex(d, 16), python("import hashlib,sys;print(hashlib.md5(sys.stdin.buffer.read()).hexdigest(),end='')",
                                 str(data)));
    ASSERT_EQ(TQGetPasswordDigest(std::string(40, 'k').c_str(), d), 0);
    EXPECT_EQ(hex(d, 16), python("import hashlib;print(hashlib.md5(b'k'*30).hexdigest(),end='')"));
}

// The key text is the MD5 of the password laid over the pad, on one base64
// line; the pad is a setting.
TEST(SecPassword, DISABLED_KeyTextChild) {
    const std::string pad = "abcdefghijklmnopqrstuvwxyz0123";
    for (const std::string &p : {std::string(""), std::string("pw"), std::string(30, 'x'), std::string(35, 'y')}) {
        char text[64] = {};
        std::memcpy(text, p.data(), p.size());
        ASSERT_EQ(ObfuscatePassword(text), 0);
        const std::string over = p.size() >= 30 ? p.substr(0, 30) : p + pad.substr(p.size());
        EXPECT_EQ(std::string(text),
                  python("import base64,hashlib,sys;print(base64.b64encode(hashlib.md5(sys.stdin.buffer.read())"
                         ".digest()).decode(),end='')",
                         over));
    }
}

TEST(SecPassword, KeyTextMatchesHashlibUnderAConfiguredPad) {
    const ChildResult r = run_child_test("SecPassword.DISABLED_KeyTextChild",
                                         {{"TQPASSWORDPAD", "abcdefghijklmnopqrstuvwxyz0123"}});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

TEST(SecPassword, KeyTextShape) {
    char a[64] = "password", b[64] = "password";
    ASSERT_EQ(ObfuscatePassword(a), 0);
    EXPECT_EQ(std::strlen(a), 24u);
    EXPECT_EQ(std::string(a).substr(22), "==");
    ASSERT_EQ(ObfuscatePassword(b), 0);
    EXPECT_STREQ(a, b);
    std::string l1 = std::string(30, 'L') + "one", l2 = std::string(30, 'L') + "two";
    char c[64], d[64];
    std::strcpy(c, l1.c_str());
    std::strcpy(d, l2.c_str());
    ObfuscatePassword(c);
    ObfuscatePassword(d);
    EXPECT_STREQ(c, d);
}

// ---- Scrambled form ---------------------------------------------------------

TEST(SecScrambler, RoundTripsUnderEverySeedClass) {
    std::mt19937 rng(51);
    std::set<std::string> forms;
    for (int trial = 0; trial < 3000; ++trial) {
        const uint32_t seed = static_cast<uint32_t>(rng());
        const size_t n = 1 + rng() % 30;
        std::string p;
        for (size_t i = 0; i < n; ++i) p += static_cast<char>(32 + rng() % 95);
        char text[31] = {};
        std::memcpy(text, p.data(), n);
        EncryptPassword(seed, text);
        ASSERT_EQ(std::strlen(text), 30u);
        for (char ch : std::string(text)) ASSERT_TRUE(ch >= 32 && ch <= 126);
        if (trial < 50) forms.insert(text);
        DecryptPassword(seed, text);
        // A password whose end equals the start of the seed's pad comes
        // back shortened where that match begins; otherwise unchanged.
        ASSERT_EQ(std::string(text), p.substr(0, std::strlen(text))) << seed;
        if (std::strlen(text) != n) {
            char again[31] = {};
            std::memcpy(again, p.data(), n);
            EncryptPassword(seed, again);
            char shortened[31] = {};
            std::memcpy(shortened, text, std::strlen(text));
            EncryptPassword(seed, shortened);
            EXPECT_STREQ(again, shortened);
        }
    }
    EXPECT_EQ(forms.size(), 50u);
}

TEST(SecScrambler, SeedsAndClasses) {
    const uint32_t seed = 123456;
    const uint32_t alike = seed + 11u * 95u * 13u * 8u;   // same residues
    char a[31] = "hunter2", b[31] = "hunter2", c[31] = "hunter2";
    EncryptPassword(seed, a);
    EncryptPassword(alike, b);
    EncryptPassword(seed + 1, c);
    EXPECT_STREQ(a, b);
    EXPECT_STRNE(a, c);
    char wrong[31];
    std::strcpy(wrong, a);
    DecryptPassword(seed + 1, wrong);
    EXPECT_STRNE(wrong, "hunter2");

    // Bytes outside the classes are moved, never substituted.
    char ctl[31];
    for (int i = 0; i < 30; ++i) ctl[i] = static_cast<char>(i % 2 ? 0x7f : 0x81);
    ctl[30] = '\0';
    char form[31];
    std::memcpy(form, ctl, 31);
    EncryptPassword(seed, form);
    EXPECT_EQ(std::count(form, form + 30, '\x7f'), 15);
    DecryptPassword(seed, form);
    EXPECT_EQ(std::memcmp(form, ctl, 31), 0);
    // Second class round trip.
    char high[31];
    for (int i = 0; i < 30; ++i) high[i] = static_cast<char>(160 + i * 3);
    high[30] = '\0';
    char h2[31];
    std::memcpy(h2, high, 31);
    EncryptPassword(seed, h2);
    DecryptPassword(seed, h2);
    EXPECT_EQ(std::memcmp(h2, high, 31), 0);
}

TEST(SecScrambler, TextsThatAreNoFormAreLeftAlone) {
    char empty[31] = "";
    EncryptPassword(5, empty);
    EXPECT_STREQ(empty, "");
    DecryptPassword(5, empty);
    EXPECT_STREQ(empty, "");
    std::string longer(40, 'w');
    EncryptPassword(5, longer.data());
    EXPECT_EQ(longer, std::string(40, 'w'));
    char shortForm[31] = "not thirty";
    DecryptPassword(5, shortForm);
    EXPECT_STREQ(shortForm, "not thirty");
    EncryptPassword(5, nullptr);
    DecryptPassword(5, nullptr);
}

TEST(SecScrambler, SeedFunctions) {
    EXPECT_EQ(GetNTPasswordSeed(nullptr), 0);
    EXPECT_EQ(GetNTPasswordSeed("AB"), 65 + 66);
    EXPECT_EQ(GetNTPasswordSeed("\xff\x80"), -1 - 128);
    EXPECT_EQ(GeneratePasswordSeed("AB"), GeneratePasswordSeed("BA"));
    EXPECT_NE(GeneratePasswordSeed("AB"), GeneratePasswordSeed("AC"));
    EXPECT_EQ(GeneratePasswordSeed(nullptr), GeneratePasswordSeed(""));
    // A sum that would overflow a 32-bit integer wraps.
    std::string huge(20'000'000, '\x7f');
    EXPECT_EQ(GetNTPasswordSeed(huge.c_str()), static_cast<int32_t>(static_cast<uint32_t>(127u * 20'000'000u)));
    (void)GeneratePasswordSeed(huge.c_str());
}
