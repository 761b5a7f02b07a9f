// Allocation failure at the C interface: no entry point lets a C++
// exception out, and each reports running out of memory as a failure.
//
// This program replaces the global operator new: while it is armed, every
// call counts and throws std::bad_alloc, so an entry point that allocates
// with new would end the process (every C entry point is noexcept) or, had
// it no noexcept, throw into its C caller. malloc and friends come from the
// allocation probe, which can make every allocation fail. Nothing inside an
// armed region allocates on the test's side: results are kept in plain
// variables and checked once disarmed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include "status_alloc_probe.h"

#include "tq/codeset.h"
#include "tq/convert.h"
#include "tq/gen/base.h"
#include "tq/status.h"
#include "tq/tq.h"

extern "C" {
#include "coexist/coexist.h"
}

namespace {

std::atomic<bool> g_newFails{false};
std::atomic<long> g_newCalls{0};

// Arms operator new for its lifetime.
class NewFails {
public:
    NewFails() {
        g_newCalls = 0;
        g_newFails = true;
    }
    ~NewFails() { g_newFails = false; }
    NewFails(const NewFails &) = delete;
    NewFails &operator=(const NewFails &) = delete;
};

void *allocate(std::size_t size) {
    if (g_newFails.load()) {
        ++g_newCalls;
        throw std::bad_alloc();
    }
    void *p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

struct Corrected {
    int process;       // the process code set
    const char *in, *out;
};

// Names longer than a std::string keeps inline, so that a helper building
// them in std::string would allocate.
const Corrected kCorrected[] = {
    {0, "de_DE.ISO8859-15@euro", "de_DE.cp1252@euro"},
    {0, "lt_LT.ISO-8859-13@some-long-modifier", "lt_LT.cp1257@some-long-modifier"},
    {0, "de_DE@a-rather-long-modifier", "de_DE.cp1252@a-rather-long-modifier"},
    {0, "de_DE.a-long-part-without-that-number@x", "de_DE.a-long-part-without-that-number@x"},
    {17, "ru_RU@a-rather-long-modifier", "ru_RU.cp1251@a-rather-long-modifier"},
    {65, "zh_TW@a-rather-long-modifier", "zh_TW.big5@a-rather-long-modifier"},
};

TEST(AllocationFailure, LocaleHelpersNeedNoMemory) {
    std::string longName(300, 'x');
    longName += ".ISO8859-2@m";
    char results[std::size(kCorrected)][64];
    char longResult[400];
    char inPlace[64] = "cs_CZ.ISO8859-2@a-rather-long-modifier";
    char derived[16], codePage[16];
    int locale, nonUnicode, language;
    long newCalls;
    {
        alloc_probe::FailAll noMalloc;
        NewFails noNew;
        InitMbutil();
        locale = mbGetLocaleCodeSet();
        nonUnicode = mbGetNonUnicodeLocaleCodeSet();
        language = mbGetLocaleLanguage();
        for (size_t i = 0; i < std::size(kCorrected); ++i) {
            InitMbutilExt(kCorrected[i].process);
            mbGetCorrectedLocaleForUnix(kCorrected[i].in, results[i]);
        }
        InitMbutilExt(0);
        mbGetCorrectedLocaleForUnix(longName.c_str(), longResult);
        mbGetCorrectedLocaleForUnix(inPlace, inPlace);
        RederiveCodeSetName("zh_TW.Big5-with-a-long-tail", derived);
        InitMbutilExt(4);
        SetCodePage("pl_PL.with-a-long-code-set-part", codePage);
        newCalls = g_newCalls;
    }
    EXPECT_EQ(newCalls, 0);
    EXPECT_GE(locale, 0);
    EXPECT_GE(nonUnicode, 0);
    EXPECT_GE(language, 0);
    for (size_t i = 0; i < std::size(kCorrected); ++i)
        EXPECT_STREQ(results[i], kCorrected[i].out) << kCorrected[i].in;
    EXPECT_EQ(std::string(longResult), std::string(300, 'x') + ".cp1250@m");
    EXPECT_STREQ(inPlace, "cs_CZ.cp1250@a-rather-long-modifier");
    EXPECT_STREQ(derived, "BIG5");
    EXPECT_STREQ(codePage, "8859_2");
}

// The RPC runtime, codecs, status lists and conversions never allocate with
// operator new: a client and server of this process talk over loopback TCP
// and UDP with new failing throughout.
TEST(AllocationFailure, EntryPointsNeverUseOperatorNew) {
    int roundTrip, statusType, encoded, decoded;
    unsigned statusCount, decodedCount = 0, decodedSecond = 0;
    char converted[64], back[64];
    long newCalls;
    {
        NewFails noNew;
        roundTrip = tq_round_trip();

        TQStatusList status = {0, nullptr};
        TQAddErrorMessage(&status, 0, 42, "a note");
        statusType = static_cast<int>(TQAddErrorMessageF(&status, 2, 9905, "%s %d", "call", 7));
        TQStatusList copy = {0, nullptr};
        CopyTQStatusList(&copy, &status);
        MergeTQStatusLists(&status, &copy, &status);
        statusCount = status.count;
        FreeTQStatusList(&status, 0);
        FreeTQStatusList(&copy, 0);

        char buf[64];
        XDR x;
        TqInternalId ids[] = {1, 536870913, 7};
        TqInternalIdList list = {3, ids};
        slxdrmem_create(nullptr, &x, buf, sizeof buf, XDR_ENCODE);
        encoded = xdr_TqInternalIdList(&x, &list);
        TqInternalIdList got = {0, nullptr};
        slxdrmem_create(nullptr, &x, buf, sizeof buf - x.bytesLeft, XDR_DECODE);
        decoded = xdr_TqInternalIdList(&x, &got);
        decodedCount = got.count;
        if (decoded && got.count > 1) decodedSecond = got.items[1];
        slxdr_free(nullptr, (xdrproc_t)xdr_TqInternalIdList, &got);

        // "日本" in UTF-8 to Shift_JIS and back.
        convertStrExt("\xe6\x97\xa5\xe6\x9c\xac", 65, converted, 5);
        convertStrExt(converted, 5, back, 65);
        newCalls = g_newCalls;
    }
    EXPECT_EQ(newCalls, 0);
    EXPECT_EQ(roundTrip, 0);
    EXPECT_EQ(statusType, 2);
    EXPECT_EQ(statusCount, 4u);
    EXPECT_TRUE(encoded);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(decodedCount, 3u);
    EXPECT_EQ(decodedSecond, 536870913u);
    EXPECT_STREQ(converted, "\x93\xfa\x96\x7b");
    EXPECT_STREQ(back, "\xe6\x97\xa5\xe6\x9c\xac");
}

// With no memory at all, entry points that need some report it and leave
// what they were handed as it was.
TEST(AllocationFailure, NoMemoryIsReportedAsAFailure) {
    TQStatusList status = {0, nullptr};
    ASSERT_EQ(TQAddErrorMessage(&status, 1, 54, "kept"), 1u);
    RPCState *state;
    unsigned added;
    int decodedText;
    char *text = nullptr;
    char bytes[] = {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', 0, 0, 0};
    {
        alloc_probe::FailAll noMalloc;
        NewFails noNew;
        state = slrpc_init(nullptr, [](size_t n, void *) { return std::malloc(n); },
                           [](void *p, void *) { std::free(p); }, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
        added = TQAddErrorMessage(&status, 2, 300, "lost");
        XDR x;
        slxdrmem_create(nullptr, &x, bytes, sizeof bytes, XDR_DECODE);
        decodedText = Tq_xdr_string(&x, &text, 256);
    }
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(added, 3u);
    ASSERT_EQ(status.count, 1u);
    EXPECT_EQ(status.items[0].messageNum, 54);
    EXPECT_EQ(decodedText, 0);
    EXPECT_EQ(text, nullptr);
    FreeTQStatusList(&status, 0);
}

}  // namespace
