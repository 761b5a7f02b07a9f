// The crypto trace: opened once per process from the environment, mode
// 0600, level mask, line formats, and never a key, password or plain text
// whatever the level. Each scenario runs in a fresh process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "child_process.h"
#include "sec_oracle.h"
#include "tq/security.h"

using namespace tqtest;

namespace {

std::string trace_path(const char *name) { return std::string("/tmp/tq_trace_") + name + "_" + std::to_string(getpid()); }

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void run(const char *name, const std::map<std::string, const char *> &env) {
    const ChildResult r = run_child_test(std::string("SecTrace.DISABLED_") + name, env);
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

const char *kPassword = "Tr0ub4dor&3";
const char *kPlain = "plain text of a call body";

}  // namespace

TEST(SecTrace, DISABLED_Silent) {
    for (int level : {1, 2, 256, -1}) EXPECT_EQ(STAT_CryptoLog(level, "x\n"), 0);
    EXPECT_EQ(CryptoLog(2, "x\n"), 0);
    EXPECT_EQ(STAT_BinOut(reinterpret_cast<const unsigned char *>("ab"), 2, "L:", 2), 0);
}
TEST(SecTrace, UnsetWritesNothing) {
    run("Silent", {{"TQCRYPTOTRACE", nullptr}, {"TQCRYPTOTRACELEVEL", "65535"}});
    run("Silent", {{"TQCRYPTOTRACE", ""}, {"TQCRYPTOTRACELEVEL", "65535"}});
}

TEST(SecTrace, DISABLED_DefaultMask) {
    EXPECT_EQ(STAT_CryptoLog(256, "entry line\n"), 0);
    EXPECT_EQ(STAT_CryptoLog(2, "-->failure line\n"), 0);
    EXPECT_EQ(CryptoLog(2, "-->second failure\n"), 0);
}
TEST(SecTrace, DefaultMaskIsBannerAndFailures) {
    const std::string path = trace_path("default");
    unlink(path.c_str());
    run("DefaultMask", {{"TQCRYPTOTRACE", path.c_str()}, {"TQCRYPTOTRACELEVEL", nullptr}});
    const std::string text = read_file(path);
    EXPECT_NE(text.find("Trace file Opened TraceLevel(3)\n-----"), std::string::npos) << text;
    EXPECT_NE(text.find("-->failure line"), std::string::npos);
    EXPECT_NE(text.find("-->second failure"), std::string::npos);
    EXPECT_EQ(text.find("entry line"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    unlink(path.c_str());
}

TEST(SecTrace, DISABLED_EntryMask) {
    STAT_CryptoLog(256, "entry line %d\n", 7);
    STAT_CryptoLog(512, "password note\n");
    const unsigned char tag[3] = {0, '\n', 7};
    EXPECT_EQ(STAT_BinOut(tag, 3, "Local:", 256), 256);
    EXPECT_EQ(STAT_BinOut(tag, 0, "Empty:", 256), 256);
    unsigned char longer[200];
    std::memset(longer, 'a', sizeof longer);
    STAT_BinOut(longer, 200, "Long:", 256);
}
TEST(SecTrace, LevelMaskAndLineForms) {
    const std::string path = trace_path("entry");
    unlink(path.c_str());
    run("EntryMask", {{"TQCRYPTOTRACE", path.c_str()}, {"TQCRYPTOTRACELEVEL", "256"}});
    const std::string text = read_file(path);
    EXPECT_NE(text.find("TraceLevel(275)"), std::string::npos) << text;
    EXPECT_NE(text.find(" entry line 7\n"), std::string::npos);
    EXPECT_EQ(text.find("password note"), std::string::npos);
    EXPECT_NE(text.find("Local: [_NB]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Empty: [<-- Zero Length -->]\n"), std::string::npos);
    // 200 bytes: a newline before the text, two inserted, and the rule.
    EXPECT_NE(text.find("Long: \n[" + std::string(82, 'a') + "\n" + std::string(82, 'a') + "\n" +
                        std::string(36, 'a') + "]\n-----"),
              std::string::npos)
        << text;
    unlink(path.c_str());
}

TEST(SecTrace, DISABLED_Unopenable) {
    // No file: the timestamp's length, or the matching bits for CryptoLog.
    EXPECT_GT(STAT_CryptoLog(2, "x\n"), 0);
    EXPECT_EQ(CryptoLog(2, "x\n"), 2);
    EXPECT_EQ(STAT_CryptoLog(256, "x\n"), 0);
}
TEST(SecTrace, UnopenablePathDisablesTheTrace) {
    run("Unopenable", {{"TQCRYPTOTRACE", "/nonexistent-dir/tq/trace"}, {"TQCRYPTOTRACELEVEL", nullptr}});
}

// Every operation of the layer at every level.
TEST(SecTrace, DISABLED_EverythingTraced) {
    unsigned char secret[40], r1[20], r2[20];
    for (int i = 0; i < 40; ++i) secret[i] = static_cast<unsigned char>(0xA0 + i);
    std::memset(r1, 0x11, 20);
    std::memset(r2, 0x22, 20);
    EncryptKeyData server{}, client{};
    ASSERT_EQ(STAT_GenDataEncryptKeys(nullptr, 1, secret, r1, r2, &server, &client), 0);
    unsigned char *block = nullptr;
    int blockLength = 0;
    ASSERT_EQ(STAT_EncryptData(nullptr, &server, reinterpret_cast<const unsigned char *>(kPlain),
                               static_cast<uint32_t>(std::strlen(kPlain)), &block, &blockLength), 0);
    unsigned char *plain = nullptr;
    uint32_t plainLength = 0;
    ASSERT_EQ(STAT_DecryptData(nullptr, &server, block, blockLength, &plain, &plainLength), 0);
    std::free(plain);
    block[3] ^= 0x40;   // a tag mismatch: its trace lines and dumps
    EXPECT_EQ(STAT_DecryptData(nullptr, &server, block, blockLength, &plain, &plainLength), TQ_SEC_DECRYPT_REFUSED);
    std::free(block);

    CryptBuffer key{16, server.dataKey};
    CryptBuffer pw{static_cast<uint32_t>(std::strlen(kPassword)),
                   reinterpret_cast<unsigned char *>(const_cast<char *>(kPassword))};
    char form[TQ_PASSWORD_FORM_SIZE];
    ASSERT_EQ(EncryptPasswordEx(&key, 1, &pw, form), 0);
    CryptBuffer back{};
    ASSERT_EQ(DecryptPasswordEx(&key, 1, form, &back), 0);
    std::free(back.data);
    std::string cut = std::string(form).substr(4);   // a damaged form: failure notes
    EXPECT_NE(DecryptCharPasswordEx(&key, cut.data()), 0);
    char text[64];
    std::strcpy(text, kPassword);
    ASSERT_EQ(HashPassword(text), 0);
    std::strcpy(text, kPassword);
    ASSERT_EQ(ObfuscatePassword(text), 0);
    char *enc = nullptr;
    ASSERT_EQ(EncryptFunction(kPlain, kPassword, &enc), 0);
    char *dec = nullptr;
    ASSERT_EQ(DecryptFunction(enc, kPassword, &dec), 0);
    std::free(enc);
    std::free(dec);
    PublicKeyData pub{};
    PrivateKeyData priv{};
    ASSERT_EQ(STAT_GenPPKeyPair(nullptr, 4, &pub, &priv), 0);
    unsigned char *rsa = nullptr;
    int rsaLength = 0;
    ASSERT_EQ(STAT_PublicKeyEncrypt(nullptr, &pub, secret, 40, &rsa, &rsaLength), 0);
    unsigned char *pms = nullptr;
    int pmsLength = 0;
    ASSERT_EQ(STAT_PublicKeyDecrypt(nullptr, &priv, rsa, rsaLength, &pms, &pmsLength), 0);
    // The secrets, for the parent to look for.
    std::ofstream(std::getenv("TQ_TEST_SECRETS"))
        << hex(server.dataKey, 16) << "\n" << hex(client.dataKey, 16) << "\n" << hex(server.macKey, 8) << "\n"
        << hex(client.macKey, 8) << "\n" << hex(secret, 40) << "\n"
        << std::string(priv.text).substr(0, std::string(priv.text).find('\n')) << "\n";
    std::free(rsa);
    std::free(pms);
    DestroyPPKeyPair(&pub, &priv);
    std::free(server.dataKey);
    std::free(client.dataKey);
}

TEST(SecTrace, NoSecretAtAnyLevel) {
    const std::string path = trace_path("all"), secrets = trace_path("secrets");
    unlink(path.c_str());
    run("EverythingTraced",
        {{"TQCRYPTOTRACE", path.c_str()}, {"TQCRYPTOTRACELEVEL", "-1"}, {"TQ_TEST_SECRETS", secrets.c_str()}});
    const std::string text = read_file(path);
    ASSERT_NE(text.find("DecryptData: macVerifierLocal <> macVerifierRemote"), std::string::npos) << text;
    ASSERT_NE(text.find("EncryptPasswordEx\n"), std::string::npos);
    ASSERT_NE(text.find("DecryptsData vlen:24,ctlen:56,d-ctlen:32\n"), std::string::npos);
    std::vector<std::string> needles = {kPassword, kPlain, "plain text"};
    std::istringstream in(read_file(secrets));
    for (std::string line; std::getline(in, line);) {
        ASSERT_GE(line.size(), 16u);
        needles.push_back(line);                                   // hex, as written
        std::string upper = line;
        for (auto &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        needles.push_back(upper);
        if (line.find_first_not_of("0123456789abcdef") == std::string::npos) needles.push_back(str(from_hex(line)));
    }
    ASSERT_GE(needles.size(), 15u);
    for (const std::string &n : needles) EXPECT_EQ(text.find(n), std::string::npos) << "trace holds " << n;
    unlink(path.c_str());
    unlink(secrets.c_str());
}

TEST(SecTrace, LocalTime) {
    struct tm t {};
    ASSERT_NE(CryptoOSLocalTime(86400 * 365, &t), nullptr);
    EXPECT_TRUE(t.tm_year == 70 || t.tm_year == 71);
    EXPECT_EQ(CryptoOSLocalTime(0, nullptr), nullptr);
    EXPECT_EQ(FIPSSelfTest(), 0);
}
