// Message texts from catalogs compiled by the system's gencat and read back
// through catopen/catgets: the catalog of the build tree, catalogs made for
// a case, and none at all. NLSPATH chooses the catalog for each lookup until
// the shared handle is opened; that handle is process-wide, so the cases
// that open it run in a child process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "oracle.h"
#include "tq/status.h"

namespace fs = std::filesystem;

namespace {

// Set while the program's statics are initialized, so the locale variable is in place before main
// starts a test; the bool exists only to run the lambda.
const bool kEnvironment = [] {
    setenv("LC_ALL", "C.UTF-8", 1);   // the process code set: UTF-8
    return true;
}();

const std::string kBuiltCatalogDir = TQ_BINARY_DIR "/catalog";
const std::string kNowhere = "/nonexistent/tq-catalog-test";
const std::string kNotFound = "Message not in catalog; Message number = ";
const std::string kNoCatalog = "Cannot open catalog; Message number = ";

// catopen puts the catalog's name in place of %N. The variable stays set after a case ends, so
// each case has to choose its own directory before its first lookup.
void use_catalog_in(const std::string &dir) { setenv("NLSPATH", (dir + "/%N").c_str(), 1); }

// The buffer starts full of X and its last byte must come back zero even for a short text, so the
// call itself has to write that byte.
std::string lookup(int number) {
    char buffer[TQ_MESSAGE_TEXT_SIZE];
    std::memset(buffer, 'X', sizeof buffer);
    TQGetTextForMessage(number, buffer);
    EXPECT_EQ(buffer[TQ_MESSAGE_TEXT_SIZE - 1], '\0');
    return buffer;
}

// The status must be 0 for numbers that give an empty text too. Because of the X fill, an empty
// result proves that the terminator was written and the buffer not just left alone.
std::string new_text(unsigned number) {
    char buffer[TQ_MESSAGE_TEXT_SIZE];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(GetNewErrorMessageText(number, buffer), 0);
    return buffer;
}

std::string repeat(const std::string &piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A directory holding tqsystem.cat compiled from set 1 with these messages.
class Catalog {
public:
    // Compiles the catalog at once, so it is ready when the constructor returns. Texts go into the
    // source as they are: a quote or backslash in one would be read by gencat as syntax.
    explicit Catalog(const std::vector<std::pair<int, std::string>> &messages) {
        char dir[] = "/tmp/tq_catalog_XXXXXX";
        // mkdtemp overwrites the X's in place, so the template must be a writable array and not a
        // literal.
        dir_ = mkdtemp(dir);
        std::ofstream source(dir_ + "/tqsystem.msg", std::ios::binary);
        // The quote character lets a text keep its trailing space, as "missing " must for the
        // number to follow it.
        source << "$quote \"\n$set 1\n";
        for (const auto &[number, text] : messages) source << number << " \"" << text << "\"\n";
        // Closed before gencat runs, since text still in the stream's buffer would be missing from
        // the compiled catalog.
        source.close();
        run_program({TQ_GENCAT, dir_ + "/tqsystem.cat", dir_ + "/tqsystem.msg"}, "");
    }
    ~Catalog() { fs::remove_all(dir_); }
    // Not copyable: the first copy destroyed would remove the directory that the other still
    // names.
    Catalog(const Catalog &) = delete;
    Catalog &operator=(const Catalog &) = delete;
    const std::string &dir() const { return dir_; }

private:
    std::string dir_;
};

// The messages of the catalog source in the repository: lines of a number,
// a space and a quoted text.
std::vector<std::pair<int, std::string>> source_messages() {
    std::ifstream source(TQ_SOURCE_DIR "/catalog/tqsystem.msg");
    std::vector<std::pair<int, std::string>> out;
    std::string line;
    while (std::getline(source, line)) {
        // Only the first space splits the line, so spaces inside the text survive.
        const size_t space = line.find(' ');
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])) || space == std::string::npos)
            continue;
        const std::string quoted = line.substr(space + 1);
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') continue;
        // Drops the two quotes: from 5 "five" the quoted part has 6 characters and the 4 after the
        // first are kept. Escapes are not decoded, so a source text that used them would differ
        // from its lookup.
        out.emplace_back(std::stoi(line.substr(0, space)), quoted.substr(1, quoted.size() - 2));
    }
    return out;
}

TEST(Catalog, TheBuiltCatalogGivesEveryTextOfItsSource) {
    const auto messages = source_messages();
    std::vector<int> numbers;
    for (const auto &[number, text] : messages) numbers.push_back(number);
    // Guards the loop below, which would pass without checking anything if the source were not
    // found or not parsed.
    for (int needed : {1, 154, 233, 300, 310, 9905})
        EXPECT_NE(std::find(numbers.begin(), numbers.end(), needed), numbers.end()) << needed;

    use_catalog_in(kBuiltCatalogDir);
    for (const auto &[number, text] : messages) {
        SCOPED_TRACE(number);
        EXPECT_EQ(lookup(number), text);
        EXPECT_EQ(new_text(static_cast<unsigned>(number)), text);
    }
    // Message 1 doubles as the prefix for numbers without a text, so 42 gives that prefix followed
    // by "42". It must also be the first message in the source.
    EXPECT_EQ(messages.front(), (std::pair<int, std::string>{1, kNotFound}));
    EXPECT_EQ(lookup(42), kNotFound + "42");
    EXPECT_EQ(lookup(-7), kNotFound + "-7");
}

TEST(Catalog, NoCatalog) {
    use_catalog_in(kNowhere);
    EXPECT_EQ(lookup(300), kNoCatalog + "300");
    // The smallest int, written as a difference because 2147483648 does not fit an int literal.
    EXPECT_EQ(lookup(-2147483647 - 1), kNoCatalog + "-2147483648");
    EXPECT_EQ(new_text(300), kNoCatalog + "300");
    EXPECT_EQ(new_text(8914), "");
    // There is no result to compare; the case passes if the call returns.
    TQGetTextForMessage(300, nullptr);
}

TEST(Catalog, FallbacksAndCuts) {
    struct Lookup {
        int number;
        std::string text;
    };
    struct Case {
        const char *name;
        std::vector<std::pair<int, std::string>> messages;
        std::vector<Lookup> lookups;
    };
    // 242 and 243 lie on either side of the longest prefix that still takes a number; 300 is
    // beyond the 255 bytes a text may have.
    const std::string p242(242, 'p'), p243(243, 'p'), p300(300, 'p');
    // 150 two-byte characters are 300 bytes. A cut at 255 would split the 128th character, so 127
    // whole ones, 254 bytes, must remain.
    const std::string e150 = repeat("\xC3\xA9", 150), e127 = repeat("\xC3\xA9", 127);  // é
    // Only 81 characters but 243 bytes, one over the limit for a prefix: no number follows it,
    // which shows that bytes are counted.
    const std::string euro81 = repeat("\xE2\x82\xAC", 81);   // 81 characters, 243 bytes
    const Case cases[] = {
        {"prefix of 242 characters takes the number", {{1, p242}}, {{5, p242 + "5"}, {-1, p242 + "-1"}}},
        {"prefix of 243 does not", {{1, p243}}, {{5, p243}}},
        {"prefix cut to 255", {{1, p300}}, {{5, std::string(255, 'p')}}},
        {"prefix measured in bytes", {{1, euro81}}, {{5, euro81}}},
        {"no message 1", {{5, "five"}}, {{6, kNotFound + "6"}, {5, "five"}}},
        {"empty message", {{1, "none: "}, {5, ""}}, {{5, "none: 5"}}},
        {"cut to 255 bytes",
         {{5, std::string(256, 'q')}, {6, std::string(255, 'q')}},
         {{5, std::string(255, 'q')}, {6, std::string(255, 'q')}}},
        {"cut on a character boundary", {{5, e150}}, {{5, e127}}},
        {"a text is not a format", {{1, "%s%n%d "}, {5, "100% %s %n"}}, {{5, "100% %s %n"}, {6, "%s%n%d 6"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, removed at the end of the iteration, so no text of an
        // earlier case can be found.
        Catalog catalog(c.messages);
        use_catalog_in(catalog.dir());
        for (const Lookup &l : c.lookups) EXPECT_EQ(lookup(l.number), l.text) << l.number;
    }
}

TEST(Catalog, OnlyNumbers1To9999But8914AreLookedUp) {
    // The catalog does hold 8914 and 10000, so the empty texts expected below come from a refusal
    // of the number and not from a missing message.
    Catalog catalog({{1, "missing "}, {9999, "last"}, {8914, "never"}, {10000, "beyond"}, {8913, "before"}});
    use_catalog_in(catalog.dir());
    // As an int, 0xFFFFFFFF is -1, which a plain lookup would answer with the prefix and "-1"; the
    // empty text shows that the range is applied first. 2 is in range without a message and takes
    // the prefix.
    const std::pair<unsigned, std::string> cases[] = {
        {9999, "last"}, {8913, "before"}, {8914, ""}, {10000, ""}, {0, ""}, {0xFFFFFFFFu, ""}, {1, "missing "},
        {2, "missing 2"},
    };
    for (const auto &[number, text] : cases) EXPECT_EQ(new_text(number), text) << number;
    EXPECT_EQ(lookup(8914), "never");   // the lookup itself has no exception
}

// _exit skips the destructors and exit handlers the child inherited from the test process. It does
// not flush stdio either, so that is done first.
[[noreturn]] void leave_child(bool ok) {
    std::fflush(nullptr);
    _exit(ok ? 0 : 1);
}

// A failed gtest assertion in the child is not recorded in the parent, so a failed check is
// reported through the exit status.
#define CHILD_CHECK(condition)                                              \
    do {                                                                    \
        if (!(condition)) {                                                 \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            leave_child(false);                                             \
        }                                                                   \
    } while (0)

TEST(CatalogDeathTest, SharedHandleOutlivesNlspathAndIsReplaced) {
    // Made in the parent and removed by it: the child leaves through _exit and runs no
    // destructors, so the files exist as long as the child needs them.
    Catalog a({{5, "from A"}}), b({{5, "from B"}});
    EXPECT_EXIT(
        {
            use_catalog_in(a.dir());
            TQOpenSharedCatalog();
            use_catalog_in(kNowhere);
            CHILD_CHECK(lookup(5) == "from A");
            use_catalog_in(b.dir());
            CHILD_CHECK(lookup(5) == "from A");
            TQOpenSharedCatalog();
            CHILD_CHECK(lookup(5) == "from B");
            // A failed open is kept: lookups open the catalog for each call.
            use_catalog_in(kNowhere);
            TQOpenSharedCatalog();
            CHILD_CHECK(lookup(5) == kNoCatalog + "5");
            use_catalog_in(a.dir());
            CHILD_CHECK(lookup(5) == "from A");
            leave_child(true);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CatalogDeathTest, LookupsWhileTheSharedHandleIsReplaced) {
    Catalog a({{5, "from A"}});
    EXPECT_EXIT(
        {
            use_catalog_in(a.dir());
            TQOpenSharedCatalog();
            std::atomic<int> wrong{0};
            std::vector<std::thread> readers;
            for (int t = 0; t < 4; ++t)
                readers.emplace_back([&wrong] {
                    char buffer[TQ_MESSAGE_TEXT_SIZE];
                    // Four readers with 3000 lookups each overlap the 300 replacements made below.
                    // Each thread has its own buffer, so a wrong text can only come from the
                    // lookup itself.
                    for (int i = 0; i < 3000; ++i) {
                        TQGetTextForMessage(5, buffer);
                        if (std::string(buffer) != "from A") ++wrong;
                    }
                });
            for (int i = 0; i < 300; ++i) TQOpenSharedCatalog();
            for (auto &reader : readers) reader.join();
            CHILD_CHECK(wrong.load() == 0);
            leave_child(true);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
