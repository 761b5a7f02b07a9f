// Password re-encryption between the scrambled form of older peers, the
// encrypted form of newer ones and stored hashes. Every encrypted form is
// opened by the openssl command line (both DES-CBC layers) after Python's
// base64 took it apart; every stored hash is checked with Python's hashlib
// (tests/golden/password_forms.py).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sec_oracle.h"
#include "status_alloc_probe.h"
#include "tq/layout_convert.h"
#include "tq/release.h"
#include "tq/security.h"
#include "tq/status.h"

using namespace tqtest;

namespace {

// The settings of the re-encryption, fixed for this program before the
// library reads them.
const char *const kKeyHex = "0123456789abcdeffedcba98765432100f1e2d3c4b5a6978";
const char *const kSaltHex = "3a55fe41aece95e3";
constexpr uint32_t kUserSeed = 424242u;
constexpr uint32_t kServerSeed = 777u;

const bool kSettings = [] {
    setenv("TQPASSWORDKEY", kKeyHex, 1);
    setenv("TQSALTVECTOR", kSaltHex, 1);
    setenv("TQUSERPASSWORDSEED", "424242", 1);
    setenv("TQSERVERINFOSEED", "777", 1);
    return true;
}();

std::string golden(const std::string &requests) {
    return run_program({TQ_PYTHON, "-B", TQ_SOURCE_DIR "/tests/golden/password_forms.py"}, requests);
}

std::vector<std::string> lines(const std::string &s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t nl = s.find('\n', at);
        if (nl == std::string::npos) nl = s.size();
        out.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

// The password inside a 120-character form, opened without libtq: base64
// by Python, the outer DES-CBC under the key's first 8 bytes and the next 8
// as initial vector by openssl, then the salt layer (its key the last 8
// bytes, the salt vector as initial vector) by openssl, then the frame (a
// random prefix, the password, its 32-bit little-endian length). "?" when
// any layer refuses it.
std::string open_form(const std::string &form) {
    const std::string block = lines(golden("form " + hex(bytes(form)) + "\n")).at(0);
    if (block == "bad") return "?";
    const Bytes b = from_hex(block);
    const Bytes key = from_hex(kKeyHex), salt = from_hex(kSaltHex);
    const Bytes salted = openssl_des(false, key.data(), key.data() + 8, Bytes(b.begin(), b.begin() + 64));
    if (salted.size() != 56) return "?";
    const Bytes frame = openssl_des(false, salted.data() + 48, salt.data(), Bytes(salted.begin(), salted.begin() + 48));
    if (frame.size() != 40) return "?";
    const uint32_t n = frame[36] | frame[37] << 8 | frame[38] << 16 | static_cast<uint32_t>(frame[39]) << 24;
    if (n > 36) return "?";
    return std::string(frame.begin() + 36 - n, frame.begin() + 36);
}

bool hash_matches(const std::string &stored, const std::string &plain) {
    return golden("hash " + hex(bytes(stored)) + " " + hex(bytes(plain)) + "\n") == "1\n";
}

std::string scrambled(uint32_t seed, const std::string &plain) {
    char buf[TQ_SCRAMBLED_SIZE] = {};
    std::memcpy(buf, plain.data(), plain.size());
    EncryptPassword(seed, buf);
    return std::string(buf);
}

TQValueStruct text_value(const std::string &s) {
    TQValueStruct v{};
    v.dataType = TQ_DATA_TYPE_CHAR;
    v.u.charVal = strdup(s.c_str());
    return v;
}

bool is_null(const TQValueStruct &v) { return v.dataType == 0 && v.u.charVal == nullptr; }

// A value of one text, released with its codec's free mode.
struct Value {
    TQValueStruct v;
    explicit Value(const std::string &s) : v(text_value(s)) {}
    ~Value() { FreeTQValueStruct(&v, 0); }
    std::string text() const { return v.u.charVal != nullptr ? v.u.charVal : "<null>"; }
};

struct Status {
    TQStatusList list{};
    ~Status() { FreeTQStatusList(&list, 0); }
    bool holds(int code) const {
        for (unsigned i = 0; i < list.count; ++i)
            if (list.items[i].messageType == 2 && list.items[i].messageNum == code) return true;
        return false;
    }
};

// Splits "prefix" + 120-character form entries at ';'.
std::vector<std::string> split(const std::string &s) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t semi = s.find(';', at);
        out.push_back(s.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
        if (semi == std::string::npos) return out;
        at = semi + 1;
    }
}

}  // namespace

// User passwords from an older peer become stored hashes of the plain
// password; other fields and types stay as they are. The scrambled form is
// taken as its 30 bytes under a multibyte code set too (plain passwords
// with bytes above 127 scramble to such bytes).
TEST(PasswordReencrypt, FieldValuesBecomeStoredHashes) {
    ASSERT_TRUE(kSettings);
    for (const char *locale : {"C", "C.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        const std::vector<std::string> plains = {"secret", "", std::string(30, 'x'), "p\xc3\xa4ss w\xc3\xb6rd \xe2\x82\xac!",
                                                 "\xff\xfe\x80 stray bytes"};
        std::vector<TQFieldValueStruct> items;
        for (const std::string &p : plains) items.push_back({102, text_value(scrambled(kUserSeed, p))});
        items.push_back({103, text_value(scrambled(kUserSeed, "other"))});
        TQFieldValueStruct integer{};
        integer.fieldId = 102;
        integer.value.dataType = TQ_DATA_TYPE_INTEGER;
        integer.value.u.intVal = 5;
        items.push_back(integer);
        TQFieldValueStruct nullText{};
        nullText.fieldId = 102;
        nullText.value.dataType = TQ_DATA_TYPE_CHAR;
        items.push_back(nullText);
        TQFieldValueList list{static_cast<unsigned>(items.size()), items.data()};
        ASSERT_EQ(V9ToV10TqFieldValueList(&list), 0u);
        for (size_t i = 0; i < plains.size(); ++i) {
            const std::string stored = items[i].value.u.charVal;
            EXPECT_EQ(stored.size(), 28u);
            EXPECT_TRUE(hash_matches(stored, plains[i])) << locale << " " << i;
            EXPECT_EQ(VerifyPassword(plains[i].c_str(), stored.c_str(), 0), 0) << locale << " " << i;
        }
        EXPECT_EQ(std::string(items[plains.size()].value.u.charVal), scrambled(kUserSeed, "other"));
        EXPECT_EQ(items[plains.size() + 1].value.u.intVal, 5);
        EXPECT_EQ(items[plains.size() + 2].value.u.charVal, nullptr);
        // Nothing happens going down: the hashes stay.
        const std::string first = items[0].value.u.charVal;
        EXPECT_EQ(V10ToV9TqFieldValueList(&list), 0u);
        EXPECT_EQ(std::string(items[0].value.u.charVal), first);
        for (TQFieldValueStruct &item : items) FreeTQValueStruct(&item.value, 0);
    }
    std::setlocale(LC_ALL, "C");
    TQFieldValueList none{3, nullptr};
    EXPECT_EQ(V9ToV10TqFieldValueList(nullptr), 0u);
    EXPECT_EQ(V9ToV10TqFieldValueList(&none), 0u);
    EXPECT_EQ(V10ToV9TqFieldValueList(nullptr), 0u);
}

// Server settings from an older peer: every password setting re-encrypted
// under the server seed, the name prefixes kept; other settings untouched;
// the first failure returned while the rest are still converted.
TEST(PasswordReencrypt, ServerInfoSettings) {
    struct Row {
        unsigned code;
        std::string in, prefix, plain;  // plain empty: stays as in
    };
    const std::string s = scrambled(kServerSeed, "srv pw");
    const Row rows[] = {
        {151, s, "", "srv pw"},       {153, scrambled(kServerSeed, "a"), "", "a"},
        {154, s, "", "srv pw"},       {161, "not scrambled", "", "not scrambled"},
        {164, s, "", "srv pw"},       {163, "user:host:" + s, "user:host:", "srv pw"},
        {165, "  name:" + s, "  name:", "srv pw"}, {152, "name:", "", ""},
        {157, s, "", ""},             {160, "x", "", ""},
    };
    std::vector<TQServerInfoStruct> items;
    for (const Row &r : rows) items.push_back({r.code, text_value(r.in)});
    TQServerInfoList list{static_cast<unsigned>(items.size()), items.data()};
    ASSERT_EQ(V9ToV10TqServerInfoList(&list), 0u);
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string out = items[i].value.u.charVal;
        if (rows[i].plain.empty() && rows[i].prefix.empty()) {
            EXPECT_EQ(out, rows[i].in) << rows[i].code;
            continue;
        }
        ASSERT_EQ(out.size(), rows[i].prefix.size() + 120) << rows[i].code;
        EXPECT_EQ(out.substr(0, rows[i].prefix.size()), rows[i].prefix);
        EXPECT_EQ(open_form(out.substr(rows[i].prefix.size())), rows[i].plain) << rows[i].code;
    }
    for (TQServerInfoStruct &item : items) FreeTQValueStruct(&item.value, 0);

    // A too-long password first, a good one after it: 9014, the first
    // value emptied, the later one converted.
    TQServerInfoStruct two[] = {{151, text_value(std::string(31, 'l'))}, {153, text_value(s)}};
    TQServerInfoList failing{2, two};
    EXPECT_EQ(V9ToV10TqServerInfoList(&failing), 9014u);
    EXPECT_TRUE(is_null(two[0].value));
    EXPECT_EQ(open_form(two[1].value.u.charVal), "srv pw");
    for (TQServerInfoStruct &item : two) FreeTQValueStruct(&item.value, 0);

    TQServerInfoList empty{0, nullptr}, noArray{2, nullptr};
    EXPECT_EQ(V9ToV10TqServerInfoList(nullptr), 216u);
    EXPECT_EQ(V9ToV10TqServerInfoList(&empty), 216u);
    EXPECT_EQ(V9ToV10TqServerInfoList(&noArray), 165u);
}

// Single values: the two-names flag decides where the password starts; a
// prefix with nothing after it, or without its colons, stays.
TEST(PasswordReencrypt, SingleAndPrefixedValues) {
    const uint32_t seed = 99;
    {
        Value v(scrambled(seed, "only"));
        ASSERT_EQ(V9ToV10Password(&v.v, seed), 0u);
        EXPECT_EQ(open_form(v.text()), "only");
    }
    {
        Value v("alice:bob:" + scrambled(seed, "pw"));
        ASSERT_EQ(V9ToV10NamePrefixedTargetPassword(&v.v, 1, seed), 0u);
        EXPECT_EQ(v.text().substr(0, 10), "alice:bob:");
        EXPECT_EQ(open_form(v.text().substr(10)), "pw");
    }
    {
        Value v("alice:bob:pw");
        ASSERT_EQ(V9ToV10NamePrefixedTargetPassword(&v.v, 0, seed), 0u);
        EXPECT_EQ(v.text().substr(0, 6), "alice:");
        EXPECT_EQ(open_form(v.text().substr(6)), "bob:pw");
    }
    for (const auto &[text, flag] : std::vector<std::pair<std::string, int>>{
             {"alice:", 0}, {"alice:bob:", 1}, {"no colon", 0}, {"one:colon", 1}, {"", 0}}) {
        Value v(text);
        EXPECT_EQ(V9ToV10NamePrefixedTargetPassword(&v.v, flag, seed), 0u) << text;
        EXPECT_EQ(v.text(), text);
    }
    {
        Value v(std::string(31, 'z'));
        EXPECT_EQ(V9ToV10Password(&v.v, seed), 9014u);
        EXPECT_TRUE(is_null(v.v));
        Value w("name:" + std::string(40, 'z'));
        EXPECT_EQ(V9ToV10NamePrefixedTargetPassword(&w.v, 0, seed), 9014u);
        EXPECT_TRUE(is_null(w.v));
    }
    TQValueStruct number{};
    number.dataType = TQ_DATA_TYPE_INTEGER;
    number.u.intVal = 7;
    EXPECT_EQ(V9ToV10Password(&number, seed), 0u);
    EXPECT_EQ(V9ToV10NamePrefixedTargetPassword(&number, 1, seed), 0u);
    EXPECT_EQ(number.u.intVal, 7);
    EXPECT_EQ(V9ToV10Password(nullptr, seed), 233u);
    EXPECT_EQ(V9ToV10NamePrefixedTargetPassword(nullptr, 0, seed), 233u);
}

// Values for a peer: 30 scrambled characters up to API version 9, the
// encrypted form above; a password too long for the older form is refused
// with 9014, never cut; failures go to the status list and empty the value.
TEST(PasswordReencrypt, ForAPeerVersion) {
    struct Row {
        uint32_t api;
        std::string plain;
        unsigned want;
    };
    const Row rows[] = {{9, "pw", 0},  {9, std::string(30, 'q'), 0}, {9, std::string(31, 'q'), 2},
                        {1, "old", 0}, {10, "pw", 0},                 {12, std::string(30, 'r'), 0},
                        {10, std::string(31, 'r'), 2}};
    for (const Row &r : rows) {
        Value v(r.plain);
        Status st;
        EXPECT_EQ(EncryptPasswordBasedOnApiVersion(r.api, &v.v, &st.list), r.want) << r.api << " " << r.plain;
        if (r.want != 0) {
            EXPECT_TRUE(is_null(v.v));
            EXPECT_TRUE(st.holds(9014));
            EXPECT_EQ(st.list.count, 1u);
        } else if (r.api <= 9) {
            ASSERT_EQ(v.text().size(), 30u);
            char back[TQ_SCRAMBLED_SIZE];
            std::memcpy(back, v.text().c_str(), 31);
            DecryptPassword(kUserSeed, back);
            EXPECT_EQ(std::string(back), r.plain);
            EXPECT_EQ(st.list.count, 0u);
        } else {
            EXPECT_EQ(open_form(v.text()), r.plain);
        }
    }
    for (auto fn : {EncryptVersion10Password, EncryptVersion10PasswordRPC}) {
        Value ok("same"), bad(std::string(40, 'b'));
        Status st;
        EXPECT_EQ(fn(&ok.v, &st.list), 0u);
        EXPECT_EQ(open_form(ok.text()), "same");
        EXPECT_EQ(fn(&bad.v, &st.list), 2u);
        EXPECT_TRUE(is_null(bad.v));
        EXPECT_TRUE(st.holds(9014));
        Value nolist(std::string(40, 'b'));
        EXPECT_EQ(fn(&nolist.v, nullptr), 2u);
        EXPECT_TRUE(is_null(nolist.v));
        Status missing;
        EXPECT_EQ(fn(nullptr, &missing.list), 2u);
        EXPECT_TRUE(missing.holds(233));
    }
    Status missing;
    EXPECT_EQ(EncryptPasswordBasedOnApiVersion(9, nullptr, &missing.list), 2u);
    EXPECT_TRUE(missing.holds(233));
    EXPECT_EQ(EncryptVersion10NamePrefixedTargetPassword(nullptr, 0, nullptr), 2u);
}

// Lists of "name:password" entries: every entry handled, blanks before a
// name dropped, a second pass changes nothing, a 120-character part that is
// no form of the key is a password (too long) rather than taken as one.
TEST(PasswordReencrypt, PrefixedLists) {
    struct Row {
        std::string in;
        int twoNames;
        std::vector<std::pair<std::string, std::string>> want;  // prefix, plain ("=" kept as is)
    };
    const Row rows[] = {
        {"a:pw1; b:pw2;  c:", 0, {{"a:", "pw1"}, {"b:", "pw2"}, {"c:", ""}}},
        {"s:u:pw;t:v:x:y", 1, {{"s:u:", "pw"}, {"t:v:", "x:y"}}},
        {"s:u:pw;t:v:x:y", 0, {{"s:", "u:pw"}, {"t:", "v:x:y"}}},
        {"nocolon;a:b", 0, {{"nocolon", "="}, {"a:", "b"}}},
        {";a:b;", 0, {{"", "="}, {"a:", "b"}, {"", "="}}},
    };
    for (const Row &r : rows) {
        Value v(r.in);
        Status st;
        ASSERT_EQ(EncryptVersion10NamePrefixedTargetPassword(&v.v, r.twoNames, &st.list), 0u) << r.in;
        const std::string once = v.text();
        const std::vector<std::string> entries = split(once);
        ASSERT_EQ(entries.size(), r.want.size()) << once;
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto &[prefix, plain] = r.want[i];
            if (plain == "=") {
                EXPECT_EQ(entries[i], prefix);
                continue;
            }
            ASSERT_EQ(entries[i].size(), prefix.size() + 120) << r.in << " " << i;
            EXPECT_EQ(entries[i].substr(0, prefix.size()), prefix);
            EXPECT_EQ(open_form(entries[i].substr(prefix.size())), plain) << r.in << " " << i;
        }
        ASSERT_EQ(EncryptVersion10NamePrefixedTargetPassword(&v.v, r.twoNames, &st.list), 0u);
        EXPECT_EQ(v.text(), once);
        EXPECT_EQ(st.list.count, 0u);
    }
    // 120 characters that decrypt under no key of ours, in the second entry.
    for (const std::string &bad : {std::string(120, 'A'), "a:" + std::string(31, 'p')}) {
        Value v("a:ok;b:" + bad.substr(bad[0] == 'a' ? 2 : 0));
        Status st;
        EXPECT_EQ(EncryptVersion10NamePrefixedTargetPassword(&v.v, 0, &st.list), 2u);
        EXPECT_TRUE(is_null(v.v));
        EXPECT_TRUE(st.holds(9014));
    }
    TQValueStruct number{};
    number.dataType = TQ_DATA_TYPE_INTEGER;
    EXPECT_EQ(EncryptVersion10NamePrefixedTargetPassword(&number, 0, nullptr), 0u);
}

// Every allocation of each successful case fails in turn: the function
// fails (or succeeds with a sound result), a failed value is null, and the
// sanitizer build finds nothing left behind.
TEST(PasswordReencrypt, AllocationFailures) {
    const std::string s9 = scrambled(kUserSeed, "pw9");
    const std::string ss = scrambled(kServerSeed, "pws");
    enum Kind { kFields, kServer, kSingle, kPrefixed, kApi9, kApi10, kList };
    struct Row {
        Kind kind;
        std::string text;
    };
    const Row rows[] = {{kFields, s9}, {kServer, ss}, {kSingle, ss}, {kPrefixed, "n:m:" + ss},
                        {kApi9, "pw"}, {kApi10, "pw"}, {kList, "a:x;b:y"}};
    auto run = [&](const Row &r, TQValueStruct *v, TQStatusList *st) -> unsigned {
        switch (r.kind) {
        case kFields: {
            TQFieldValueStruct item{102, *v};
            TQFieldValueList l{1, &item};
            const unsigned x = V9ToV10TqFieldValueList(&l);
            *v = item.value;
            return x;
        }
        case kServer: {
            TQServerInfoStruct item{151, *v};
            TQServerInfoList l{1, &item};
            const unsigned x = V9ToV10TqServerInfoList(&l);
            *v = item.value;
            return x;
        }
        case kSingle: return V9ToV10Password(v, kServerSeed);
        case kPrefixed: return V9ToV10NamePrefixedTargetPassword(v, 1, kServerSeed);
        case kApi9: return EncryptPasswordBasedOnApiVersion(9, v, st);
        case kApi10: return EncryptPasswordBasedOnApiVersion(10, v, st);
        case kList: return EncryptVersion10NamePrefixedTargetPassword(v, 0, st);
        }
        return 1;
    };
    for (const Row &r : rows) {  // once through: the library's own set-up
        Value v(r.text);
        Status st;
        ASSERT_EQ(run(r, &v.v, &st.list), 0u) << r.text;
    }
    long failed = 0;
    for (const Row &r : rows) {
        for (long k = 0;; ++k) {
            Value v(r.text);
            Status st;
            unsigned got;
            bool fired;
            {
                alloc_probe::FailAfter fail(k);
                got = run(r, &v.v, &st.list);
                fired = fail.fired();
            }
            if (!fired) {
                EXPECT_EQ(got, 0u);
                break;
            }
            ++failed;
            if (got != 0) {
                EXPECT_TRUE(is_null(v.v)) << r.text << " allocation " << k;
            } else {
                EXPECT_EQ(v.v.dataType, static_cast<unsigned>(TQ_DATA_TYPE_CHAR)) << r.text << " allocation " << k;
                EXPECT_NE(v.v.u.charVal, nullptr);
            }
        }
    }
    EXPECT_GT(failed, 6);
}
