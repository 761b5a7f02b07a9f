// Encryption configuration, names, levels, the policy check and the
// support checks. Scenarios that start from the process's first state run
// in a fresh process each.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "child_process.h"
#include "tq/security.h"

using namespace tqtest;

namespace {

// gtest skips tests whose name starts with DISABLED_ in a normal run, so each such body runs only
// through this helper. The name passed must repeat the part after the prefix exactly. The child's
// output is attached to a failure because its own assertions are not recorded in this process.
void expect_child(const char *name) {
    const ChildResult r = run_child_test(std::string("SecConfig.DISABLED_") + name, {});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace

// Must run before anything in the process calls STAT_InitializeSecurity. In that state option 7
// reads as a single space and -1, which differs from the "Invalid Option" that unknown options
// give after a start, while option 4 already reads "Disabled".
TEST(SecConfig, DISABLED_BeforeInitialisation) {
    EXPECT_STREQ(STAT_GetEncryptConfig(7), " ");
    EXPECT_EQ(STAT_GetEncryptConfigInt(7), -1);
    EXPECT_STREQ(STAT_GetEncryptConfig(4), "Disabled");
    EXPECT_EQ(STAT_GetEncryptConfigInt(14), -1);
    EXPECT_EQ(STAT_SetDefaultSecurityPolicy(), TQ_POLICY_REQUIRED);
    EXPECT_EQ(STAT_SetDefaultPublicKey(), TQ_PK_ALG_RSA);
}
TEST(SecConfig, BeforeInitialisation) { expect_child("BeforeInitialisation"); }

TEST(SecConfig, DISABLED_FipsRules) {
    // Algorithm 8 under policy 2 starts without FIPS; FIPS asked later is refused.
    ASSERT_EQ(STAT_InitializeSecurity(0, 8, 11, 4, 22, 2), 0);
    // The refused call must leave the first start's values in place. Options 7, 8 and 10 below
    // still read 2, 11 and 22; had the refused arguments been stored they would read 1, 0 and 0.
    EXPECT_EQ(STAT_InitializeSecurity(0, 8, 0, 4, 0, 1), TQ_SEC_FIPS_ENABLE_REFUSED);
    EXPECT_EQ(STAT_LastEncryptionError(), TQ_SEC_FIPS_ENABLE_REFUSED);
    EXPECT_EQ(STAT_GetEncryptConfigInt(7), 2);
    EXPECT_EQ(STAT_GetEncryptConfigInt(8), 11);
    EXPECT_EQ(STAT_GetEncryptConfigInt(10), 22);
    // Algorithms 8 and 4 were configured, yet both read "Disabled" because policy 2 overrides
    // them.
    EXPECT_STREQ(STAT_GetEncryptConfig(4), "Disabled");
    EXPECT_STREQ(STAT_GetEncryptConfig(9), "Disabled");
    EXPECT_EQ(STAT_GetEncryptConfigInt(4), 0);
    // A restart without FIPS is allowed.
    ASSERT_EQ(STAT_InitializeSecurity(0, 1, 0, 4, 0, 0), 0);
    EXPECT_STREQ(STAT_GetEncryptConfig(7), "Optional");
}
TEST(SecConfig, FipsRules) { expect_child("FipsRules"); }

TEST(SecConfig, DISABLED_FipsStart) {
    ASSERT_EQ(STAT_InitializeSecurity(0, 9, 0, 4, 0, 1), 0);
    // Repeating the same FIPS start succeeds. The next two calls would leave FIPS, one through
    // algorithm 1 and the other through policy 0, so both are refused and the options read
    // afterwards still describe the first start.
    EXPECT_EQ(STAT_InitializeSecurity(0, 9, 0, 4, 0, 1), 0);
    EXPECT_EQ(STAT_InitializeSecurity(0, 1, 0, 4, 0, 1), TQ_SEC_FIPS_DISABLE_REFUSED);
    EXPECT_EQ(STAT_InitializeSecurity(0, 9, 0, 4, 0, 0), TQ_SEC_FIPS_DISABLE_REFUSED);   // policy not Required
    EXPECT_STREQ(STAT_GetEncryptConfig(18), "Premium");
    EXPECT_STREQ(STAT_GetEncryptConfig(4), "FIPS AES (256)");
    EXPECT_EQ(STAT_GetEncryptConfigInt(4), 3);
    // The pending copy, and its FIPS adjustment.
    EXPECT_EQ(STAT_GetEncryptConfigInt(13), 7);
    // Option 13 holds 7 although the start was given 9, and option 20 gives the FIPS counterpart,
    // 9. STAT_SetFipsConfig applies the same step of two to whatever option 13 holds, so 6 becomes
    // 8 below. Once option 11 is 0 the number passes through unchanged as 6.
    EXPECT_EQ(STAT_GetEncryptConfigInt(20), 9);
    int out = 0;
    STAT_SetEncryptConfigInt(13, 6);
    ASSERT_EQ(STAT_SetFipsConfig(&out), 0);
    EXPECT_EQ(out, 8);
    STAT_SetEncryptConfigInt(11, 0);
    STAT_SetFipsConfig(&out);
    EXPECT_EQ(out, 6);
    // Setting the pending policy to 2 masks the pending algorithms: option 13 was last set to 6
    // but now reads 0.
    STAT_SetEncryptConfigInt(14, 2);
    EXPECT_EQ(STAT_GetEncryptConfigInt(13), 0);
    EXPECT_EQ(STAT_GetEncryptConfigInt(16), 0);
    EXPECT_STREQ(STAT_GetEncryptConfig(16), "Disabled");
}
TEST(SecConfig, FipsStart) { expect_child("FipsStart"); }

TEST(SecConfig, DISABLED_OptionsAfterAStart) {
    // The arguments differ from one another so that each row below can be traced to its source: 7
    // shows in option 13, 5 in options 8 and 15, 4 in 9 and 16, 6 in 10 and 17, and 1 in 7 and 14.
    ASSERT_EQ(STAT_InitializeSecurity(12345, 7, 5, 4, 6, 1), 0);
    // Text and number are independent answers. Option 8 has no text but the number 5, and option 5
    // has a text but the number 0. Unknown options also give 0, so a zero alone does not tell an
    // unknown option from a known one.
    struct Case {
        int option;
        const char *text;
        int number;
    } cases[] = {
        {1, "Disabled", 0}, {2, "Disabled", 0}, {3, "Disabled", 0},
        {4, "AES (256)", 3}, {5, "AES (256)", 0}, {7, "Required", 1},
        {8, "Invalid Option", 5}, {9, "RSA 512-bit", 4}, {10, "Invalid Option", 6},
        {12, "AES (256)", 3}, {13, "AES (256)", 7}, {14, "Invalid Option", 1},
        {15, "Invalid Option", 5}, {16, "RSA 512-bit", 4}, {17, "Invalid Option", 6},
        {18, "Premium", 0}, {19, "Standard", 1}, {20, "Invalid Option", 9},
        {0, "Invalid Option", 0}, {6, "Invalid Option", 0}, {99, "Invalid Option", 0},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(STAT_GetEncryptConfig(c.option), c.text) << c.option;
        EXPECT_EQ(STAT_GetEncryptConfigInt(c.option), c.number) << c.option;
    }
    // Numbers outside the tables are never looked up there.
    ASSERT_EQ(STAT_InitializeSecurity(0, 42, 0, 77, 0, 5), 0);
    EXPECT_STREQ(STAT_GetEncryptConfig(4), "Invalid Option");
    EXPECT_STREQ(STAT_GetEncryptConfig(9), "Invalid Option");
    EXPECT_STREQ(STAT_GetEncryptConfig(7), "Invalid Option");
    EXPECT_STREQ(STAT_GetEncryptConfig(18), "Invalid Option");
    EXPECT_EQ(STAT_GetEncryptConfigInt(4), 0);
    ASSERT_EQ(STAT_InitializeSecurity(0, 1, 0, 4, 0, 0), 0);
    EXPECT_STREQ(STAT_GetEncryptConfig(18), "Standard");
    EXPECT_EQ(STAT_GetEncryptConfigInt(4), 1);
}
TEST(SecConfig, OptionsAfterAStart) { expect_child("OptionsAfterAStart"); }

TEST(SecConfig, SupportChecksAndLastError) {
    EXPECT_FALSE(STAT_IsDataEncryptAlgSupported(2));
    EXPECT_EQ(STAT_LastEncryptionError(), TQ_SEC_DATA_ALG_UNSUPPORTED);
    EXPECT_TRUE(STAT_IsDataEncryptAlgSupported(1));
    // A successful check resets the last error to 0, so each error has to be read before the next
    // check runs.
    EXPECT_EQ(STAT_LastEncryptionError(), 0);
    EXPECT_FALSE(STAT_IsNewDataEncryptAlgSupported(6));
    EXPECT_EQ(STAT_LastEncryptionError(), TQ_SEC_DATA_ALG_UNSUPPORTED);
    EXPECT_TRUE(STAT_IsPublicKeyAlgSupported(4));
    EXPECT_FALSE(STAT_IsPublicKeyAlgSupported(5));
    // The last error is the calling thread's own.
    std::thread([] { EXPECT_TRUE(STAT_IsDataEncryptAlgSupported(1)); }).join();
    // Still the error of the check for algorithm 5. If the value were shared between threads, the
    // successful check in the other thread would have reset it to 0.
    EXPECT_EQ(STAT_LastEncryptionError(), TQ_SEC_PK_ALG_UNSUPPORTED);
    int pk = 0, data = 0;
    EXPECT_EQ(STAT_GetEncryptAlgDefaults(&pk, &data), 0);
    EXPECT_EQ(pk, 4);
    EXPECT_EQ(data, 1);
    EXPECT_EQ(STAT_GetEncryptAlgDefaults(nullptr, nullptr), 0);
}

TEST(SecConfig, PolicyCheckLevelsAndValues) {
    // Algorithms 8 and 9 conflict with policy 0. Under policy 1 they also need public key
    // algorithm 5, so 8 with 4 fails and 9 with 5 passes. Policy 2 lets the same 8 and 4 through.
    struct Policy {
        int policy, data, pk, want;
    } policies[] = {
        {0, 8, 4, TQ_SEC_POLICY_CONFLICT}, {0, 9, 5, TQ_SEC_POLICY_CONFLICT}, {1, 8, 4, TQ_SEC_PK_ALG_UNSUPPORTED},
        {1, 9, 5, 0}, {2, 8, 4, 0}, {0, 1, 4, 0}, {1, 7, 4, 0},
    };
    for (const Policy &p : policies)
        EXPECT_EQ(STAT_CheckEncryptionPolicy(p.policy, p.data, p.pk), p.want) << p.policy << " " << p.data;
    // Kind 4 hands the value itself back, 33 for 33, while the other rows give 0 or 1. A flag can
    // decide alone: kind 1 with flag 1 and kind 6 with flag 2 give 1 even for value 0.
    struct Value {
        int kind, flags, value, want;
    } values[] = {
        {1, 1, 0, 1}, {1, 0, 6, 1}, {1, 0, 9, 1}, {1, 0, 5, 0}, {2, 0, 8, 1}, {2, 0, 7, 0},
        {4, 0, 33, 33}, {6, 2, 0, 1}, {6, 0, 7, 1}, {6, 0, 8, 0}, {3, 7, 7, 0},
    };
    for (const Value &v : values)
        EXPECT_EQ(STAT_GetEncryptConfigValue(v.kind, v.flags, v.value), v.want) << v.kind << " " << v.value;
    int out = 0;
    // Level 4 comes right after 3, so a call that left the output untouched would show 3 instead
    // of -1.
    for (int level : {-1, 0, 1, 2, 3, 4}) {
        STAT_SetEncryptLevel(level, &out);
        EXPECT_EQ(out, level >= 1 && level <= 3 ? level : -1);
    }
    EXPECT_TRUE(EncryptionLevelSupported(1));
    EXPECT_FALSE(EncryptionLevelSupported(2));
    EXPECT_EQ(LibraryEncryptionLevel(), 1);
    EXPECT_EQ(EncryptionLevel(), 1);
    EXPECT_EQ(ValidMode(), 1);
    EXPECT_EQ(EncSharedLibraryOpen("x"), nullptr);
    EXPECT_EQ(SelfTestFailed(), 0);
    TQEncryptContext context;
    // The non-zero fill makes sure that zeros found in the reserved bytes were written by
    // STAT_InitEncryption.
    std::memset(&context, 0xAA, sizeof context);
    STAT_InitEncryption(&context);
    for (unsigned char b : context.reserved) EXPECT_EQ(b, 0);
    pthread_mutex_t m;
    EXPECT_EQ(CryptoOSInitializeCriticalSection(&m), 0);
    EXPECT_EQ(CryptoOSEnterCriticalSection(&m), 0);
    EXPECT_EQ(CryptoOSLeaveCriticalSection(&m), 0);
    EXPECT_NE(CryptoOSEnterCriticalSection(nullptr), 0);
}

TEST(SecConfig, RandomBytesAndSeeds) {
    unsigned char a[64] = {}, b[64] = {};
    EXPECT_EQ(STAT_GenRandomBytes(nullptr, 0, nullptr), 0);
    EXPECT_EQ(STAT_GenRandomBytes(nullptr, -1, a), TQ_SEC_BAD_SIZE);
    ASSERT_EQ(STAT_GenRandomBytes(nullptr, 64, a), 0);
    ASSERT_EQ(STAT_GenRandomBytes(nullptr, 64, b), 0);
    // Both arrays start as zeros, so this also fails if neither call writes anything. Two random
    // 64-byte draws have no realistic chance of being equal.
    EXPECT_NE(std::memcmp(a, b, 64), 0);
    // Seeds: 40 bytes are two whole digests, 45 take 5 of a third.
    unsigned char s1[45], s2[45];
    // The marker shows that asking for 40 bytes leaves bytes 40 to 44 alone, although the buffer
    // has room for them.
    std::memset(s1, 0xEE, sizeof s1);
    GenSeedValue(nullptr, s1, 40);
    for (int i = 40; i < 45; ++i) EXPECT_EQ(s1[i], 0xEE);
    GenSeedValue(nullptr, s2, 45);
    EXPECT_NE(std::memcmp(s1, s2, 40), 0);
    // A null buffer and a negative length have no result to compare; these two calls pass by
    // returning without a crash.
    GenSeedValue(nullptr, nullptr, 10);
    GenSeedValue(nullptr, s1, -5);
}
