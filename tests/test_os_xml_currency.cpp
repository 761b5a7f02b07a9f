// OS wrappers, XML encoding declarations and the currency text form.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oracle.h"
#include "text_oracle.h"
#include "tq/currency_text.h"
#include "tq/codeset.h"
#include "tq/os.h"
#include "tq/xml_encoding.h"
#include "tq/gen/field_limit.h"

namespace {

using Detail = TqCurrencyDetailStruct;
using DetailList = TqCurrencyDetailList;

// ---- Time ----

TEST(OsTime, FixTime32KeepsOnly32BitTimes) {
    struct {
        int64_t in;
        int32_t out;
    } cases[] = {{-1, -1}, {0, 0}, {2147483647, 2147483647}, {2147483648LL, -1}, {-2, -1},
                 {INT64_MIN, -1}, {1LL << 40, -1}};
    for (auto &c : cases) {
        int32_t stored = 12345;
        EXPECT_EQ(FixTime32(&stored, c.in), c.out) << c.in;
        EXPECT_EQ(stored, c.out);
        EXPECT_EQ(FixTime32(nullptr, c.in), c.out);
    }
}

class OsTimeUtc : public ::testing::Test {
protected:
    void SetUp() override {
        const char *tz = std::getenv("TZ");
        saved = tz ? tz : "";
        had = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (had) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool had = false;
};

TEST_F(OsTimeUtc, BrokenDownTimesAndTexts) {
    // Expected texts from Python's time module (UTC).
    std::string script =
        "import time\n"
        "for t in (0, -1, 951782400, 2147483647, -2147483648):\n"
        "    g = time.gmtime(t)\n"
        "    print(g.tm_year - 1900, g.tm_mon - 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec, g.tm_wday,"
        " g.tm_yday - 1, time.asctime(g))\n";
    std::istringstream want(run_program({TQ_PYTHON, "-c", script}, ""));
    for (int32_t t : {0, -1, 951782400, 2147483647, INT32_MIN}) {
        SCOPED_TRACE(t);
        struct tm tm;
        ASSERT_EQ(OSGMTime(&t, &tm), &tm);
        int y, mo, d, h, mi, s, wd, yd;
        want >> y >> mo >> d >> h >> mi >> s >> wd >> yd;
        std::string text;
        std::getline(want, text);
        text = text.substr(1) + "\n";
        EXPECT_EQ(tm.tm_year, y);
        EXPECT_EQ(tm.tm_mon, mo);
        EXPECT_EQ(tm.tm_mday, d);
        EXPECT_EQ(tm.tm_hour, h);
        EXPECT_EQ(tm.tm_min, mi);
        EXPECT_EQ(tm.tm_sec, s);
        EXPECT_EQ(tm.tm_wday, (wd + 1) % 7);
        EXPECT_EQ(tm.tm_yday, yd);
        struct tm local;
        ASSERT_EQ(OSLocalTime(&t, &local), &local);
        EXPECT_EQ(std::memcmp(&local.tm_sec, &tm.tm_sec, 6 * sizeof(int)), 0);
        char out[26];
        EXPECT_EQ(OSAscTime(&tm, out), out);
        EXPECT_EQ(std::string(out), text);
        EXPECT_EQ(OSCTime(&t, out), out);
        EXPECT_EQ(std::string(out), text);
        // Times below -1 do not survive the 32-bit result.
        int32_t back = 7;
        int32_t want32 = t < -1 ? -1 : t;
        EXPECT_EQ(OSMkTime(&back, &tm), want32);
        EXPECT_EQ(back, want32);
    }
}

TEST_F(OsTimeUtc, TimesPast2038AndFailures) {
    // 2040-01-01: mktime works on the wide type, the 32-bit result is -1.
    struct tm tm {};
    tm.tm_year = 140;
    tm.tm_mday = 1;
    int32_t out = 0;
    EXPECT_EQ(OSMkTime(&out, &tm), -1);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(tm.tm_year, 140);
    // One second before the limit still fits.
    struct tm last {};
    last.tm_year = 138;
    last.tm_mon = 0;
    last.tm_mday = 19;
    last.tm_hour = 3;
    last.tm_min = 14;
    last.tm_sec = 7;
    EXPECT_EQ(OSMkTime(&out, &last), 2147483647);
    // asctime cannot show a year of more than four digits.
    struct tm huge {};
    huge.tm_year = 2000000000;
    char text[26] = "unchanged";
    EXPECT_EQ(OSAscTime(&huge, text), nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(OSGMTime(nullptr, &tm), nullptr);
    struct tm zero {};
    EXPECT_EQ(std::memcmp(&tm, &zero, sizeof tm), 0);
    int32_t now = 0, pair[2] = {0, -1};
    EXPECT_GT(OSNow(&now), 1700000000);
    EXPECT_EQ(OSGetStatsTime(pair), 0);
    EXPECT_GE(pair[0], now);
    EXPECT_GE(pair[1], 0);
    EXPECT_LT(pair[1], 1000000);
}

TEST(OsLocks, MutexAndKeys) {
    pthread_mutex_t m;
    ASSERT_EQ(OSInitializeCriticalSection(&m), 0);
    pthread_key_t key;
    ASSERT_EQ(OSTLSAlloc(&key), 0);
    int counter = 0;
    std::vector<std::thread> threads;
    std::atomic<int> ownValues{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            int mine = i;
            OSTLSSetValue(key, &mine);
            for (int k = 0; k < 10000; ++k) {
                OSEnterCriticalSection(&m);
                ++counter;
                OSLeaveCriticalSection(&m);
            }
            if (OSTLSGetValue(key) == &mine) ++ownValues;
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(ownValues.load(), 4);
    EXPECT_EQ(OSTLSGetValue(key), nullptr);
    EXPECT_EQ(OSTLSFree(key), 0);
    EXPECT_EQ(OSDeleteCriticalSection(&m), 0);
}

// ---- Host look-up ----

// Runs body in a child with a private /etc/hosts holding hostsText; the
// child's exit status is the result (0 when every check held).
int with_hosts_file(const std::string &hostsText, int (*body)()) {
    pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit(77);
        char name[] = "/tmp/tq_hosts_XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0 || write(fd, hostsText.data(), hostsText.size()) != static_cast<ssize_t>(hostsText.size()))
            _exit(77);
        close(fd);
        int rc = mount(name, "/etc/hosts", nullptr, MS_BIND, nullptr) == 0 ? body() : 77;
        unlink(name);
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

std::string many_aliases() {
    std::string line = "10.1.2.3 tq-long-host";
    for (int i = 0; i < 400; ++i) line += " alias-number-" + std::to_string(i) + ".example.test";
    return line + "\n10.9.8.7 tq-short-host\n";
}

int look_up_from_threads() {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 50; ++k) {
                const char *want = (i + k) % 2 ? "10.1.2.3" : "10.9.8.7";
                const char *a = OSGetHostAddrByName((i + k) % 2 ? "tq-long-host" : "tq-short-host");
                if (!a || std::strcmp(a, want) != 0) ++failures;
            }
        });
    for (auto &t : threads) t.join();
    if (failures) return 1;
    // The caller's buffer: too short reports ERANGE, a larger one works.
    struct hostent host;
    std::vector<char> small(256), big(64 * 1024);
    int error = -5;
    errno = 0;
    if (OSGetHostByName("tq-long-host", &host, small.data(), static_cast<int>(small.size()), &error)) return 2;
    if (errno != ERANGE || error != NETDB_INTERNAL) return 3;
    struct hostent *h = OSGetHostByName("tq-long-host", &host, big.data(), static_cast<int>(big.size()), &error);
    if (h != &host) return 4;
    int aliases = 0;
    while (h->h_aliases[aliases]) ++aliases;
    if (aliases != 400) return 5;
    struct in_addr a;
    inet_aton("10.9.8.7", &a);
    h = OSGetHostByAddr(&a, sizeof a, AF_INET, &host, big.data(), static_cast<int>(big.size()), &error);
    if (!h || std::strcmp(h->h_name, "tq-short-host") != 0) return 6;
    if (OSGetHostAddrByName("tq-no-such-host.invalid") != nullptr) return 7;
    if (OSGetHostAddrByName(nullptr) != nullptr) return 8;
    return 0;
}

TEST(OsHosts, LongAliasListsFromSeveralThreads) {
    int rc = with_hosts_file(many_aliases(), look_up_from_threads);
    if (rc == 77) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(rc, 0);
}

// ---- XML encoding declarations ----

std::string read_encoding(const std::string &text) {
    char value[TQ_XML_ENCODING_MAX + 1];
    std::memset(value, 'x', sizeof value);
    GetEncodingFromXMLDoc(text.c_str(), value);
    return value;
}

TEST(XmlEncoding, ReadsTheDeclarationAsPythonDoes) {
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<std::string> docs = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
        "<?xml version='1.0' encoding='ISO-8859-5'?><a/>",
        bom + "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>",
        "<?xml version=\"1.0\"?><a/>",
        "<?xml version=\"1.0\"   encoding = \"windows-1252\" ?>\n<a/>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone='no'?><a/>",
    };
    std::string req;
    for (auto &d : docs) req += hexs(d) + "\n";
    std::istringstream py(run_program({TQ_PYTHON, TQ_SOURCE_DIR "/tests/oracle/xml_oracle.py"}, req));
    for (auto &d : docs) {
        std::string want;
        std::getline(py, want);
        ASSERT_NE(want, "-") << d;
        EXPECT_EQ(read_encoding(d), want) << d;
    }
}

TEST(XmlEncoding, EdgesOfReading) {
    std::string longValue(326, 'e');
    struct {
        std::string text, want;
    } cases[] = {
        {"\xEF\xBB\xBF  \n<?XML VERSION='1.0' ENCODING='EUC-JP'?>", "EUC-JP"},
        {"<?xml version=\"1.0\" encoding=\"" + longValue + "\"?>", ""},
        {"<?xml version=\"1.0\" encoding=\"" + longValue.substr(1) + "\"?>", longValue.substr(1)},
        {"<?xml version=\"1.0\" standalone=\"yes\" encoding=\"ISO-8859-2\"?><a/>", "ISO-8859-2"},
        {"<?xml version=\"1.0\" 1encoding=\"UTF-8\"?>", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8'?>", ""},
        {"<?xml version=\"1.0\" encoding=\"\"?>", ""},
        {"<?xml version=\"1.0\" encoding=UTF-8?>", ""},
        {"<a><?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""},
        {"\xEF\xBB<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""},
        {"<?xml", ""},
        {"", ""},
    };
    for (auto &c : cases) EXPECT_EQ(read_encoding(c.text), c.want) << c.text;
    char value[4] = "abc";
    GetEncodingFromXMLDoc(nullptr, value);
    EXPECT_STREQ(value, "");
    GetEncodingFromXMLDoc("<?xml encoding='x'?>", nullptr);
}

std::string rewrite(const std::string &text, int codeSet, bool *rewritten) {
    char *out = reinterpret_cast<char *>(1);
    SetEncodingForXMLDoc(text.c_str(), codeSet, &out);
    *rewritten = out != nullptr;
    std::string s = out ? out : "";
    std::free(out);
    return s;
}

TEST(XmlEncoding, RewritesTheDeclaration) {
    bool ok;
    EXPECT_EQ(rewrite("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>  <a>x</a>", 65, &ok),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>x</a>");
    EXPECT_TRUE(ok);
    struct {
        std::string text;
        int codeSet;
        bool rewritten;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>", 24, true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> <a/>", 0, true},
        {"<?xml version=\"1.0\" encoding=\"\"?><a/>", 65, true},
        {"<?xml version=\"1.0\" encoding=\"x\"?><a/>", 14, true},
        // Single quotes, mismatched quotes and a missing end are left alone.
        {"<?xml version=\"1.0\" encoding='UTF-8' standalone=\"yes\"?><a/>", 65, false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8'?><a b=\"c\"/>", 65, false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"", 65, false},
        {"<?xml version=\"1.0\"?><a/>", 65, false},
        {"<?xml version=\"1.0\" standalone=\"yes\"                                        encoding=\"UTF-8\"?>", 65, false},
    };
    std::string req;
    std::vector<std::string> results;
    for (auto &c : cases) {
        std::string r = rewrite(c.text, c.codeSet, &ok);
        EXPECT_EQ(ok, c.rewritten) << c.text;
        results.push_back(r);
        if (ok) req += hexs(r) + "\n";
    }
    std::istringstream py(run_program({TQ_PYTHON, TQ_SOURCE_DIR "/tests/oracle/xml_oracle.py"}, req));
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (!cases[i].rewritten) continue;
        char charset[32] = "";
        SetCharset(charset, cases[i].codeSet);
        MapToWindowsCharsetName(charset);
        std::string want;
        std::getline(py, want);
        EXPECT_EQ(want, charset) << results[i];
        EXPECT_EQ(read_encoding(results[i]), charset);
    }
    char *out = reinterpret_cast<char *>(1);
    SetEncodingForXMLDoc(nullptr, 65, &out);
    EXPECT_EQ(out, nullptr);
}

// ---- Currency text ----

TEST(CurrencyText, WritesAndReadsTheTextForm) {
    Detail items[2] = {{"USD", 2}, {"JPY", 0}};
    DetailList list{2, items};
    char buf[64];
    int pos = 0;
    ASSERT_EQ(TQCurrencyDetailListToText(&list, &pos, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "2\\USD\\2\\JPY\\0\\");
    EXPECT_EQ(pos, 14);
    DetailList empty{0, nullptr};
    pos = 0;
    ASSERT_EQ(TQCurrencyDetailListToText(&empty, &pos, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "0\\");
    // A code without a terminator is cut to three bytes.
    Detail odd[1];
    std::memcpy(odd[0].code, "EURO", 4);
    odd[0].precision = -7;
    DetailList oddList{1, odd};
    pos = 0;
    ASSERT_EQ(TQCurrencyDetailListToText(&oddList, &pos, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "1\\EUR\\-7\\");
    // Too small: the count does not fit, or an entry does not.
    pos = 0;
    EXPECT_EQ(TQCurrencyDetailListToText(&list, &pos, 5, buf), TQ_CURRENCY_TEXT_NO_ROOM);
    pos = 0;
    EXPECT_EQ(TQCurrencyDetailListToText(&list, &pos, 10, buf), TQ_CURRENCY_TEXT_NO_ROOM);
    EXPECT_STREQ(buf, "2\\USD\\2\\");
    pos = 0;
    EXPECT_EQ(TQCurrencyDetailListToText(nullptr, &pos, sizeof buf, buf), 0);
    EXPECT_EQ(pos, 0);
}

TEST(CurrencyText, Loading) {
    struct {
        const char *text;
        int status;
        std::vector<std::pair<std::string, int>> entries;
    } cases[] = {
        {"-2\\USD\\2\\JPY\\0\\", 0, {{"USD", 2}, {"JPY", 0}}},
        {"2\\USD\\2\\JPY\\0\\", 0, {{"USD", 2}, {"JPY", 0}}},
        {"0\\", 0, {}},
        {"2", TQ_CURRENCY_TEXT_MALFORMED, {}},
        {"2\\USD\\2\\JPY\\0", TQ_CURRENCY_TEXT_MALFORMED, {{"USD", 2}}},
        {"3\\USD\\2\\", TQ_CURRENCY_TEXT_MALFORMED, {{"USD", 2}}},
        {"1\\DOLLARS\\-3\\", 0, {{"DOL", -3}}},
        {"1\\\\5\\", 0, {{"", 5}}},
        // A count far beyond what follows allocates nothing for it.
        {"2147483647\\A\\1\\", TQ_CURRENCY_TEXT_MALFORMED, {{"A", 1}}},
        {"-9223372036854775808\\", TQ_CURRENCY_TEXT_MALFORMED, {}},
        {"1\\X\\99999999999\\", 0, {{"X", 2147483647}}},
    };
    for (auto &c : cases) {
        DetailList list{99, reinterpret_cast<Detail *>(8)};
        EXPECT_EQ(LoadCurrencyDetailList(c.text, &list), c.status) << c.text;
        ASSERT_EQ(list.count, c.entries.size()) << c.text;
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(std::string(list.items[i].code), c.entries[i].first);
            EXPECT_EQ(list.items[i].precision, c.entries[i].second);
        }
        if (c.entries.empty()) {
            EXPECT_EQ(list.items, nullptr);
        }
        std::free(list.items);
    }
    DetailList list{};
    EXPECT_EQ(LoadCurrencyDetailList(nullptr, &list), TQ_CURRENCY_TEXT_MALFORMED);
    EXPECT_EQ(LoadCurrencyDetailList("0\\", nullptr), TQ_CURRENCY_TEXT_MALFORMED);
}

}  // namespace
