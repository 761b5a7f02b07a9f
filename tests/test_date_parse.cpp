// Date and time parsing by locale, against ICU's own formatting and parsing
// (python3-icu over the same ICU) and the C library's time conversions.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <unicode/timezone.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oracle.h"
#include "text_oracle.h"
#include "tq/codeset.h"
#include "tq/date_parse.h"

namespace {

// Before ICU and the tests start: a known default zone and UTF-8 texts.
const bool kSetUp = [] {
    // Namespace-scope initialisation runs before main, so no test sees another zone. The tests
    // that pass a null, empty or unknown zone expect Asia/Tokyo, and their expected values change
    // if this line does.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    InitMbutilExt(65);
    return true;
}();

constexpr char kIcuPython[] = "/usr/bin/python3";

// Checks for the interpreter first, then imports icu in a child process; std::system gives 0 only
// if that import succeeds. The path is spelled out again in the shell command, so change both
// together.
bool have_icu_python() {
    return access(kIcuPython, X_OK) == 0 &&
           std::system("/usr/bin/python3 -c 'import icu' >/dev/null 2>&1") == 0;
}

// Milliseconds of a UTC wall time.
double utc_ms(int y, int mo, int d, int h, int mi, int s = 0) {
    // Zero initialisation clears the members not set below. timegm ignores TZ, so the Tokyo
    // default does not shift the result: 1970-01-01 15:45 gives 56700000.
    struct tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<double>(timegm(&tm)) * 1000.0;
}

// Presets the output to 12345, so a parse that reports success without writing a time fails the
// caller's comparison. The pattern length is counted in UTF-16 units, and the default is an empty
// pattern of length 0.
int parse_style(const std::string &text, const char *locale, const char *zone, int style, double *ms,
                const std::u16string &pattern = u"") {
    *ms = 12345;
    return GenericParseICU(text.c_str(), locale, zone, reinterpret_cast<const uint16_t *>(pattern.c_str()),
                           static_cast<int32_t>(pattern.size()), style, 0, nullptr, ms, nullptr);
}

TEST(DateParse, StandardStylesAgreeWithIcu) {
    if (!have_icu_python()) GTEST_SKIP() << "python3-icu is not installed";
    const char *locales[] = {"en_US", "C.UTF-8", "zh_TW", "ko_KR", "it_IT", "ja_JP"};
    // The zone we pass, and the one ICU's side uses ("-": the default).
    const std::pair<const char *, const char *> zones[] = {
        {"UTC", "UTC"}, {"America/New_York", "America/New_York"}, {"GMT+5:30", "GMT+5:30"},
        {"Nowhere/Unknown", "-"}};
    // One winter and one summer instant, so New York is tested both with and without daylight
    // saving time. The second also has seconds, which some styles leave out.
    const double instants[] = {utc_ms(2023, 1, 2, 20, 45), utc_ms(2023, 7, 1, 3, 7, 9)};
    struct Case {
        const char *locale, *zone;
        int style;
    };
    // Entry i belongs to line i of the request and to answer i. Nothing else links them, so a case
    // and its request line must be added together.
    std::vector<Case> cases;
    std::string req;
    for (const char *loc : locales)
        for (auto &z : zones)
            for (double ms : instants)
                for (int style = 3; style <= 25; ++style) {
                    // These four styles have no date and time pair in the mapping below;
                    // LocaleSpecificStyles covers them with fixed texts.
                    if (style >= 15 && style <= 18) continue;
                    int d, t;
                    if (style <= 14) {
                        // Styles 3 to 14 count through four date styles with three time styles
                        // each. Style 3 gives d 0 and t 1; style 14 gives 11 / 3 = 3 and 11 % 3 +
                        // 1 = 3.
                        d = (style - 3) / 3;
                        t = (style - 3) % 3 + 1;
                    } else if (style <= 22) {
                        // Styles 19 to 22 are date only, d 0 to 3, with -1 for no time; 23 to 25
                        // below are time only, t 1 to 3.
                        d = style - 19;
                        t = -1;
                    } else {
                        d = -1;
                        t = style - 22;
                    }
                    cases.push_back({loc, z.first, style});
                    // The oracle gets the second zone of the pair while the case keeps the first,
                    // so an id that ICU does not know is compared with the default zone.
                    req += "format " + std::string(loc) + " " + z.second + " " + std::to_string(d) + " " +
                           std::to_string(t) + " " + std::to_string(static_cast<long long>(ms)) + "\n";
                }
    // One oracle process answers the whole batch, which avoids starting Python once per case.
    std::istringstream answers(run_program({kIcuPython, TQ_SOURCE_DIR "/tests/oracle/date_oracle.py"}, req));
    int compared = 0;
    for (const Case &c : cases) {
        std::string hex, parsed;
        // The formatted text travels as hex because it can contain spaces, which would break this
        // whitespace-separated read. If the output ends early, hex stays empty and the assertion
        // below stops the test.
        answers >> hex >> parsed;
        ASSERT_FALSE(hex.empty());
        if (parsed == "-") continue;
        std::string text = unhex(hex);
        double ms;
        EXPECT_EQ(parse_style(text, c.locale, c.zone, c.style, &ms), 1) << c.locale << " " << c.zone << " " << text;
        // The expected value is what ICU reads back from the text, not the instant that was
        // formatted: a style without seconds loses the 9 seconds of 03:07:09, and a time-only
        // style loses the date.
        EXPECT_EQ(ms, std::stod(parsed)) << c.locale << " " << c.zone << " style " << c.style << " " << text;
        ++compared;
    }
    // Skipped answers must not hollow out the test. Six locales, four zones, two instants and 19
    // styles make 912 cases, so more than 684 have to be compared.
    EXPECT_GT(compared, static_cast<int>(cases.size()) * 3 / 4);
}

TEST(DateParse, DayPeriodWithASpaceNoSpaceOrNarrowSpace) {
    struct {
        const char *text, *locale;
        uint32_t seconds;
    } cases[] = {
        {"3:45 PM", "en_US", 15 * 3600 + 45 * 60},
        {"3:45\u202fPM", "en_US", 15 * 3600 + 45 * 60},
        {"3:45PM", "en_US", 15 * 3600 + 45 * 60},
        {"11:05:30 am", "en_US", 11 * 3600 + 5 * 60 + 30},
        {"오후 3:45", "ko_KR", 15 * 3600 + 45 * 60},
        {"오후\u202f3:45", "ko_KR", 15 * 3600 + 45 * 60},
        {"오후3:45", "ko_KR", 15 * 3600 + 45 * 60},
        {"下午3:45", "zh_TW", 15 * 3600 + 45 * 60},
        {"15:45", "C.UTF-8", 15 * 3600 + 45 * 60},
    };
    for (auto &c : cases) {
        // A preset that matches no expected value, so an unwritten result shows. Results are
        // seconds since midnight: 3:45 PM is 56700.
        uint32_t seconds = 7;
        EXPECT_EQ(ParseTimeOnlyICU(c.text, c.locale, "UTC", "", &seconds), 1) << c.text;
        EXPECT_EQ(seconds, c.seconds) << c.text;
    }
}

TEST(DateParse, LocaleSpecificStyles) {
    const double at1545 = utc_ms(2023, 1, 2, 15, 45);
    struct {
        const char *text, *locale;
        int style;
        double ms;
    } cases[] = {
        {"2023-01-02 오후 3:45:00", "ko_KR", 26, at1545},
        {"2023년 01월 02일 월요일 오후 3:45:00", "ko_KR", 26, at1545},
        {"2023/01/02 下午 03:45", "zh_TW", 27, at1545},
        {"2023年01月02日 下午 03:45:00", "zh_TW", 27, at1545},
        {"02/01/23, 15.45", "it_IT", 18, at1545},
        // zh_TW writes hours as "Bh": the 24-hour variant reads 15:45.
        {"2023/1/2 15:45", "zh_TW", 16, at1545},
        {"1/2/23, 15:45", "en_US", 16, at1545},
        {"02-01-23, 15:45", "de_DE", 17, at1545},
        {"02/01/23, 15:45", "de_DE", 17, at1545},
        // The other hour clock keeps the quoted literal of fr_CA's "HH 'h' mm".
        {"3 h 45 PM", "fr_CA", 33, utc_ms(1970, 1, 1, 15, 45)},
        // Exactly 1970-01-01 00:00 UTC: parsed again with the normalised pattern.
        {"1/1/70, 12:00 AM", "en_US", 14, 0.0},
        {"1/1/70, 12:00AM", "en_US", 14, 0.0},
        {"02/01/23, 15.45", "it", 18, at1545},
        {"1700000000", "en_US", 28, 1700000000000.0},
        {"2147483647", "en_US", 28, 2147483647000.0},
        {"2460000", "en_US", 34, utc_ms(2023, 2, 24, 0, 0)},
    };
    for (auto &c : cases) {
        double ms;
        EXPECT_EQ(parse_style(c.text, c.locale, "UTC", c.style, &ms), 1) << c.text;
        EXPECT_EQ(ms, c.ms) << c.text << " style " << c.style;
    }
    // The fixed patterns belong to their languages, Italian separators to Italian.
    double ms;
    EXPECT_EQ(parse_style("2023-01-02 오후 3:45:00", "en_US", "UTC", 26, &ms), 0);
    EXPECT_EQ(parse_style("2023/01/02 下午 03:45", "ko_KR", "UTC", 27, &ms), 0);
    EXPECT_EQ(parse_style("02/01/23, 15.45", "fr_FR", "UTC", 18, &ms), 0);
    // The second pattern.
    EXPECT_EQ(GenericParseICU("2023|01|02", "en_US", "UTC", nullptr, 0, 1, 0, nullptr, &ms, "yyyy'|'MM'|'dd"), 1);
    EXPECT_EQ(ms, utc_ms(2023, 1, 2, 0, 0));
    // With no first pattern and an empty second one, style 1 has nothing to parse with and fails.
    EXPECT_EQ(GenericParseICU("2023|01|02", "en_US", "UTC", nullptr, 0, 1, 0, nullptr, &ms, ""), 0);
    // Japanese calendar: the year is the era's.
    EXPECT_EQ(parse_style("5/01/03 5:45", "ja_JP", "UTC", 15, &ms), 1);
    // Year 5 of the Reiwa era, whose first year is 2019, is 2023. The same text and style under
    // en_US must fail.
    EXPECT_EQ(ms, utc_ms(2023, 1, 3, 5, 45));
    EXPECT_EQ(parse_style("5/01/03 5:45", "en_US", "UTC", 15, &ms), 0);
}

TEST(DateParse, NumbersAndNothing) {
    double ms;
    struct {
        const char *text;
        int style, result;
    } cases[] = {
        {"", 28, 0},          {"", 34, 0},          {"2147483648", 28, 0}, {"99999999999", 28, 0},
        {"4294967296", 34, 0}, {"12a", 28, 0},      {"-5", 28, 0},         {"0", 28, 1},
        {"x", 2, 0},          {"1", 35, 0},         {"1", -1, 0},
    };
    // The limits matter here: style 28 takes 2147483647 in the test above but refuses one more,
    // and style 34 refuses 4294967296, which would wrap to 0 in 32 bits. Zero itself is a valid
    // number, while a sign or a trailing letter is not.
    for (auto &c : cases) EXPECT_EQ(parse_style(c.text, "en_US", "UTC", c.style, &ms), c.result) << c.text;
    EXPECT_EQ(GenericParseICU(nullptr, "en_US", "UTC", nullptr, 0, 28, 0, nullptr, &ms, nullptr), 0);

    struct tm tm;
    // Fills the whole structure with a known byte, so the memcmp below notices a change to any
    // member.
    std::memset(&tm, 0x5a, sizeof tm);
    struct tm before = tm;
    EXPECT_EQ(ParseDateTimeICU("", "en_US", "UTC", "", &tm), 0);
    EXPECT_EQ(std::memcmp(&tm, &before, sizeof tm), 0) << "a failed parse writes nothing";
    int32_t day = 5;
    EXPECT_EQ(ParseDateOnlyICU("", "en_US", "UTC", "", &day), 0);
    EXPECT_EQ(day, 5);
}

TEST(DateParse, EntryPoints) {
    // Ten digits that no pattern takes: seconds since 1970, in local time.
    struct tm tm;
    ASSERT_EQ(ParseDateTimeICU("1700000000", "en_US", nullptr, "", &tm), 1);
    time_t t = 1700000000;
    struct tm want;
    localtime_r(&t, &want);
    // Comparing through mktime reduces both structures to one instant, so members that callers do
    // not rely on cannot fail the test.
    EXPECT_EQ(mktime(&tm), mktime(&want));
    int32_t ts = 9;
    EXPECT_EQ(ConvertTimestampValueICUForLocale("1700000000", &ts, "en_US"), 1);
    EXPECT_EQ(ts, 1700000000);
    // Past 2038 the 32-bit timestamp is -1 and the result 0.
    EXPECT_EQ(ConvertTimestampValueICUForLocale("1/1/2050, 1:00 AM", &ts, "en_US"), 0);
    // Both failures return 0 and still write the output: -1 for a date beyond 32 bits, 0 for text
    // that is no date. The value is what tells them apart.
    EXPECT_EQ(ts, -1);
    EXPECT_EQ(ConvertTimestampValueICUForLocale("not a date", &ts, "en_US"), 0);
    EXPECT_EQ(ts, 0);

    // A standard pattern; the caller's pattern comes first.
    ASSERT_EQ(ParseDateTimeICU("1/2/23, 3:45 PM", "en_US", "UTC", "", &tm), 1);
    EXPECT_EQ(timegm(&tm) == 0 ? 0 : mktime(&tm), static_cast<time_t>(utc_ms(2023, 1, 2, 15, 45) / 1000));
    ASSERT_EQ(ParseDateTimeICU("2023.01.02 at 15h45", "en_US", "UTC", "yyyy.MM.dd 'at' HH'h'mm", &tm), 1);
    // mktime reads the members as Tokyo time, so equality shows that the structure is filled in
    // local time although the text was read as UTC: 15:45 UTC is 00:45 on January 3.
    EXPECT_EQ(mktime(&tm), static_cast<time_t>(utc_ms(2023, 1, 2, 15, 45) / 1000));

    uint32_t seconds = 0;
    EXPECT_EQ(ParseTimeOnlyICU("10:20:30 PM", "en_US", "America/New_York", "", &seconds), 1);
    // The wall time of the text, 80430 seconds after midnight, with no shift from New York to UTC
    // or Tokyo.
    EXPECT_EQ(seconds, 22u * 3600 + 20 * 60 + 30);
    int32_t day = 0;
    EXPECT_EQ(ParseDateOnlyICU("2460000", "en_US", "UTC", "", &day), 1);
    // Days are Julian day numbers, and a plain number passes through unchanged. 2460000 is
    // 2023-02-24, so January 2, 53 days earlier, is 2459947.
    EXPECT_EQ(day, 2460000);
    EXPECT_EQ(ParseDateOnlyICU("Jan 2, 2023", "en_US", "UTC", "", &day), 1);
    EXPECT_EQ(day, 2459947);
    EXPECT_EQ(ParseDateOnlyICU("2023-01-02", "en_US", "UTC", "yyyy-MM-dd", &day), 1);
    EXPECT_EQ(day, 2459947);
    EXPECT_EQ(ParseDateTimeStringDefault("1700000000", &tm), 1);
}

TEST(DateParse, Zones) {
    // GMT+5:30 is a zone ICU knows (as GMT+05:30); an unknown id is the default.
    double ms;
    ASSERT_EQ(parse_style("1/2/23, 8:45 PM", "en_US", "GMT+5:30", 14, &ms), 1);
    EXPECT_EQ(ms, utc_ms(2023, 1, 2, 15, 15));
    ASSERT_EQ(parse_style("1/2/23, 8:45 PM", "en_US", "Nowhere/Unknown", 14, &ms), 1);
    EXPECT_EQ(ms, utc_ms(2023, 1, 2, 11, 45)) << "the default zone is Asia/Tokyo here";
    ASSERT_EQ(parse_style("1/2/23, 8:45 PM", "en_US", "", 14, &ms), 1);
    EXPECT_EQ(ms, utc_ms(2023, 1, 2, 11, 45));
    ASSERT_EQ(parse_style("7/1/23, 8:45 PM", "en_US", "America/New_York", 14, &ms), 1);
    // New York is four hours behind UTC in July, so 20:45 falls on the next UTC day.
    EXPECT_EQ(ms, utc_ms(2023, 7, 2, 0, 45));
    struct {
        const char *id, *want;
    } ids[] = {{"GMT+5:30", "GMT+05:30"}, {"UTC", "UTC"}, {"America/New_York", "America/New_York"},
               {"Nowhere/Unknown", "Asia/Tokyo"}, {"", "Asia/Tokyo"}, {nullptr, "Asia/Tokyo"}};
    for (auto &c : ids) {
        // The zone comes back as an untyped pointer that the caller owns, hence the cast and the
        // delete at the end of the loop. Even a null id must yield a zone.
        auto *zone = static_cast<icu::TimeZone *>(createZone(c.id));
        ASSERT_NE(zone, nullptr);
        icu::UnicodeString id;
        zone->getID(id);
        std::string got;
        id.toUTF8String(got);
        EXPECT_EQ(got, c.want) << (c.id ? c.id : "null");
        delete zone;
    }
}

TEST(DateParse, SupportingFunctions) {
    uint16_t buf[16];
    // The result counts UTF-16 units without the terminator: six UTF-8 bytes become five units,
    // and buf[5] holds the zero.
    EXPECT_EQ(uconvertStr(buf, 16, "h\xc3\xa9llo"), 5);
    EXPECT_EQ(buf[1], 0xE9);
    EXPECT_EQ(buf[5], 0);
    // A null buffer of size 0 only measures the text; a null text gives -1.
    EXPECT_EQ(uconvertStr(nullptr, 0, "abc"), 3);
    EXPECT_EQ(uconvertStr(buf, 16, nullptr), -1);
    void *c = createUConv();
    EXPECT_NE(c, nullptr);
    closeUConv(c);
    EXPECT_EQ(check(0, "x"), 1);
    // ICU status codes below zero are warnings and count as success; only positive codes are
    // errors.
    EXPECT_EQ(check(-128, "warning"), 1);
    EXPECT_EQ(check(1, "error"), 0);
    // The library's own status test (ICU's headers here hide its declaration).
    auto failure = reinterpret_cast<int (*)(int)>(dlsym(RTLD_DEFAULT, "U_FAILURE"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure(0), 0);
    EXPECT_EQ(failure(-1), 0);
    EXPECT_EQ(failure(7), 1);
}

TEST(DateParse, ThreadsKeepTheirOwnFormatters) {
    const char *texts[] = {"1/2/23, 3:45 PM", "2023/1/2 下午3:45", "23. 1. 2. 오후 3:45", "02/01/23, 15:45"};
    const char *locales[] = {"en_US", "zh_TW", "ko_KR", "it_IT"};
    double want[4];
    // The expected values are computed on this thread before any worker starts, so the workers
    // only read them.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(parse_style(texts[i], locales[i], "UTC", 14, &want[i]), 1) << texts[i];
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
            // Each worker starts at a different locale and changes locale on every pass, so a
            // formatter shared between threads or kept from the previous locale would give a wrong
            // time. Worker 1 goes 1, 2, 3, 0.
            for (int n = 0; n < 200; ++n) {
                int i = (k + n) % 4;
                double ms;
                if (parse_style(texts[i], locales[i], "UTC", 14, &ms) != 1 || ms != want[i]) ++wrong;
            }
        });
    // The workers use this function's locals by reference, so all must finish before the count is
    // read and the locals go away.
    for (auto &t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
