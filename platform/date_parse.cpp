// Parsing dates and times by locale over ICU: which formats are tried in
// which order, the patterns derived from the locale's own, numeric forms,
// and the results.
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "tq/date_parse.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "tq/codeset.h"
#include "tq/os.h"

namespace {

// Turns native text into a time by trying numbered parse styles until one succeeds. The entry
// points pass a style list to first_of, which calls parse for each; parse reads the text with a
// cached formatter, computes the value from digits, or calls itself through by_pattern with a
// pattern derived from the locale's own. Locale, zone and calendar kind together select a Setting,
// and settings, pattern formatters and the code-set converter are cached per thread without locks.
// Results leave through finish as milliseconds or a struct tm, or through calendar_field as one
// calendar field. The exported functions that can meet a C++ exception turn it into a failure
// result.
constexpr double kNothing = TQ_DATE_NOTHING;

// Parse styles.
constexpr int32_t kStylePattern = 0, kStylePattern2 = 1, kStyleDateTimeFirst = 3, kStyleDateTimeLast = 14,
                  kStyleJapanese = 15, kStyleHourClock = 16, kStyleSeparators = 17, kStyleItalian = 18,
                  kStyleDateFirst = 19, kStyleDateLast = 22, kStyleTimeFirst = 23, kStyleTimeLast = 25,
                  kStyleKorean = 26, kStyleChinese = 27, kStyleSeconds = 28, kStyleEraFirst = 29,
                  kStyleEraLast = 32, kStyleTimeHourClock = 33, kStyleJulianDay = 34;

// ICU date and time styles.
constexpr int kFull = icu::DateFormat::kFull, kShort = icu::DateFormat::kShort, kNone = icu::DateFormat::kNone;

// Cached settings (each with up to 25 formatters) and pattern formatters per thread.
constexpr size_t kSettingLimit = 32;
// A count limit, not an eviction order: make_room empties the whole map when it is reached.
constexpr size_t kPatternLimit = 128;
// Bytes for the charset name, which is mapped in place, so the mapped name has to fit as well.
constexpr size_t kCharsetName = 32;
// Selects the calendar that counts years within imperial eras; the formatters keep the caller's
// locale.
const char kJapaneseCalendarLocale[] = "ja@calendar=japanese";

// ---- Per-thread caches ----

struct NativeConverter {
    // The name that was asked for, even when open_native fell back to ICU's default converter, so
    // the fallback is reused and not retried on every call.
    std::string name;
    UConverter *converter = nullptr;
    ~NativeConverter() {
        if (converter) ucnv_close(converter);
    }
};

// A converter carries state between calls and so cannot be shared by threads; the destructor
// closes it when the thread ends.
thread_local NativeConverter tNative;

// Asks for the process code set on every call, so that native_converter notices a change.
std::string native_charset() {
    char name[kCharsetName] = "";
    SetCharset(name, mbGetLocaleCodeSet());
    MapToWindowsCharsetName(name);
    return name;
}

// Tries the named converter, then ICU's default one; null means that both failed. The caller owns
// the result.
UConverter *open_native(const std::string &name) {
    UErrorCode st = U_ZERO_ERROR;
    UConverter *c = ucnv_open(name.empty() ? nullptr : name.c_str(), &st);
    if (U_FAILURE(st)) {
        if (c) ucnv_close(c);
        st = U_ZERO_ERROR;
        c = ucnv_open(nullptr, &st);
        if (U_FAILURE(st)) {
            if (c) ucnv_close(c);
            return nullptr;
        }
    }
    return c;
}

// The result belongs to the cache and must not be closed by the caller. It stays valid until a
// call on the same thread finds a different charset name.
UConverter *native_converter() {
    std::string name = native_charset();
    if (tNative.converter && tNative.name == name) return tNative.converter;
    if (tNative.converter) ucnv_close(tNative.converter);
    tNative.converter = open_native(name);
    tNative.name = name;
    return tNative.converter;
}

// Native text of the process code set as UTF-16.
bool to_unicode(const char *s, icu::UnicodeString &out) {
    // A null text counts as an empty one and succeeds, which lets callers pass optional patterns
    // straight through.
    out.remove();
    if (!s) return true;
    size_t len = std::strlen(s);
    // Keeps 2 * (len + 1) within int32_t: the longest accepted length, 1073741822, gives a
    // capacity of 2147483646.
    if (len > INT32_MAX / 2 - 1) return false;
    UConverter *c = native_converter();
    if (!c) return false;
    int32_t cap = static_cast<int32_t>(2 * (len + 1));
    UChar *buf = out.getBuffer(cap);
    if (!buf) return false;
    UErrorCode st = U_ZERO_ERROR;
    // Drops shift state or a cut character left behind by the previous text.
    ucnv_reset(c);
    int32_t n = ucnv_toUChars(c, buf, cap, s, static_cast<int32_t>(len), &st);
    // Every successful getBuffer needs this call before the string can be used again; a failed
    // conversion leaves it empty.
    out.releaseBuffer(U_SUCCESS(st) && n <= cap ? n : 0);
    return U_SUCCESS(st);
}

std::string utf8(const icu::UnicodeString &s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

bool empty(const char *s) { return !s || !*s; }

// The zone for an id: ICU's, or the process default when the id is empty
// or one ICU does not know (ICU then names its unknown zone).
icu::TimeZone *make_zone(const char *id) {
    if (empty(id)) return icu::TimeZone::createDefault();
    icu::UnicodeString uid;
    // An id that cannot be converted is treated like an unknown one.
    if (!to_unicode(id, uid)) return icu::TimeZone::createDefault();
    icu::TimeZone *zone = icu::TimeZone::createTimeZone(uid);
    if (!zone) return icu::TimeZone::createDefault();
    icu::UnicodeString got;
    zone->getID(got);
    // An id that itself names the unknown zone is kept, because then uid equals got.
    if (got == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID) && uid != got) {
        delete zone;
        return icu::TimeZone::createDefault();
    }
    return zone;
}

// ---- Pattern edits (outside quoted literals only) ----

bool blank(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

// Calls edit on every unquoted run of the pattern; quoted literals ('...',
// and '' for a quote) are kept as they stand.
template <typename Edit> icu::UnicodeString edit_unquoted(const icu::UnicodeString &p, Edit edit) {
    // For h 'Uhr' a, edit gets the run before the literal and the run after it, while 'Uhr' is
    // copied with its quotes. Since edit sees one run at a time, it cannot match text across a
    // literal. A doubled quote passes as an empty literal.
    icu::UnicodeString out;
    int32_t i = 0, n = p.length();
    while (i < n) {
        int32_t q = p.indexOf(static_cast<UChar>(u'\''), i);
        int32_t end = q < 0 ? n : q;
        icu::UnicodeString run(p, i, end - i);
        out += edit(run);
        if (q < 0) break;
        int32_t close = p.indexOf(static_cast<UChar>(u'\''), q + 1);
        // A quote without a partner makes the rest of the pattern a literal.
        int32_t stop = close < 0 ? n : close + 1;
        out += icu::UnicodeString(p, q, stop - q);
        i = stop;
    }
    return out;
}

bool contains_unquoted(const icu::UnicodeString &p, const icu::UnicodeString &what) {
    bool found = false;
    // Uses the edit only to visit the runs; the rebuilt pattern is dropped.
    edit_unquoted(p, [&](const icu::UnicodeString &run) {
        if (run.indexOf(what) >= 0) found = true;
        return run;
    });
    return found;
}

icu::UnicodeString replace_unquoted(const icu::UnicodeString &p, const icu::UnicodeString &from,
                                    const icu::UnicodeString &to) {
    // The run is taken by value because findAndReplace changes it in place. Inserted text is not
    // searched again, so replacing ss by a text that contains ss ends.
    return edit_unquoted(p, [&](icu::UnicodeString run) { return run.findAndReplace(from, to); });
}

// chars is a set of single characters, not a substring.
icu::UnicodeString remove_unquoted(const icu::UnicodeString &p, const icu::UnicodeString &chars) {
    return edit_unquoted(p, [&](const icu::UnicodeString &run) {
        icu::UnicodeString out;
        for (int32_t i = 0; i < run.length(); ++i)
            if (chars.indexOf(run.charAt(i)) < 0) out += run.charAt(i);
        return out;
    });
}

// Every run of blanks (any Unicode white space) becomes its first blank.
icu::UnicodeString single_blanks(const icu::UnicodeString &p) {
    return edit_unquoted(p, [](const icu::UnicodeString &run) {
        icu::UnicodeString out;
        for (int32_t i = 0; i < run.length(); ++i) {
            UChar c = run.charAt(i);
            // Compares with the source, not the output, so a run of three blanks also shrinks to
            // its first.
            if (blank(c) && i > 0 && blank(run.charAt(i - 1))) continue;
            out += c;
        }
        return out;
    });
}

// A blank before the day period marker goes.
icu::UnicodeString no_blank_before_a(const icu::UnicodeString &p) {
    return edit_unquoted(p, [](const icu::UnicodeString &run) {
        icu::UnicodeString out;
        for (int32_t i = 0; i < run.length(); ++i) {
            UChar c = run.charAt(i);
            // Drops just the blank directly before the marker, so longer gaps must be reduced
            // first; h:mm a becomes h:mma.
            if (blank(c) && i + 1 < run.length() && run.charAt(i + 1) == u'a') continue;
            out += c;
        }
        return out;
    });
}

// Works on the whole pattern, yet blanks inside a closed literal at either end stay, since the
// quote stops the scan.
icu::UnicodeString trimmed(const icu::UnicodeString &p) {
    int32_t b = 0, e = p.length();
    while (b < e && blank(p.charAt(b))) ++b;
    while (e > b && blank(p.charAt(e - 1))) --e;
    return icu::UnicodeString(p, b, e - b);
}

// Blanks are merged before the marker step, which removes a single blank and would otherwise leave
// part of a wider gap.
icu::UnicodeString normalised(const icu::UnicodeString &p) { return no_blank_before_a(single_blanks(trimmed(p))); }

// ---- Settings: a locale, a zone and a calendar kind ----

// Index of an ICU date or time style (kNone to kShort) in a table.
constexpr int kStyleSlots = kShort - kNone + 1;

// What a locale, zone and calendar kind need, kept per thread: the lenient
// calendar and the locale's formatters of every style pair. Users hold it
// shared, so that clearing the cache never frees one in use.
struct Setting {
    icu::Locale locale;
    // The key in tSettings, and the first part of each key in tPatterns.
    std::string key;
    // A template: formatters get copies of it, and code that sets fields or a time works on a
    // clone.
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::DateFormat> styles[kStyleSlots][kStyleSlots];
    // Marks the pairs already tried, so a pair ICU has no formatter for is not requested again.
    bool made[kStyleSlots][kStyleSlots] = {};
};
using SettingPtr = std::shared_ptr<Setting>;

thread_local std::unordered_map<std::string, SettingPtr> tSettings;
// Shared pointers keep a formatter alive for its user when the map is cleared.
thread_local std::unordered_map<std::string, std::shared_ptr<icu::DateFormat>> tPatterns;

template <typename Map> void make_room(Map &map, size_t limit) {
    // Called after a failed lookup and before the insertion, so the map does not grow past the
    // limit.
    if (map.size() >= limit) map.clear();
}

SettingPtr make_setting(const char *localeName, const char *zoneId, bool japanese) {
    // An empty name is stored as an equals sign and the current default's name. A later change of
    // the default locale thus leads to a new setting, not a stale one.
    std::string key = empty(localeName) ? std::string("=") + icu::Locale::getDefault().getName() : localeName;
    key += '\x1f';
    // The default zone is keyed by its id for the same reason.
    if (empty(zoneId)) {
        std::unique_ptr<icu::TimeZone> def(icu::TimeZone::createDefault());
        icu::UnicodeString id;
        if (def) def->getID(id);
        key += "=" + utf8(id);
    } else {
        key += zoneId;
    }
    // The calendar kind is part of the key because both kinds can be in use for one locale and
    // zone, as when style 15 runs.
    key += japanese ? "\x1fj" : "\x1fg";
    auto it = tSettings.find(key);
    if (it != tSettings.end()) return it->second;

    auto s = std::make_shared<Setting>();
    s->locale = empty(localeName) ? icu::Locale::getDefault() : icu::Locale(localeName);
    s->key = key;
    std::unique_ptr<icu::TimeZone> zone(make_zone(zoneId));
    if (!zone) return nullptr;
    UErrorCode st = U_ZERO_ERROR;
    icu::Locale calLocale = japanese ? icu::Locale(kJapaneseCalendarLocale) : s->locale;
    // ICU takes ownership of the zone here, also when it fails, hence the release.
    s->calendar.reset(icu::Calendar::createInstance(zone.release(), calLocale, st));
    if (U_FAILURE(st) || !s->calendar) return nullptr;
    // Out-of-range fields roll over: 32 January is read as 1 February.
    s->calendar->setLenient(true);
    // Reached only by a complete setting; failures are not cached and are tried again next time.
    make_room(tSettings, kSettingLimit);
    tSettings[key] = s;
    return s;
}

icu::DateFormat *prepared(icu::DateFormat *f, const Setting &s) {
    if (!f) return nullptr;
    // ICU copies the calendar, so each formatter has its own with the setting's zone and calendar
    // kind.
    f->setCalendar(*s.calendar);
    f->setLenient(true);
    return f;
}

// The locale's formatter of a date style and a time style (either kNone).
icu::DateFormat *style_format(Setting &s, int dateStyle, int timeStyle) {
    if (dateStyle < kNone || dateStyle > kShort || timeStyle < kNone || timeStyle > kShort) return nullptr;
    // kNone is -1 in ICU, so the shift gives indexes from 0 for kNone to 4 for kShort.
    int d = dateStyle - kNone, t = timeStyle - kNone;
    if (!s.made[d][t]) {
        // Set before the attempt, so that a null result is remembered too.
        s.made[d][t] = true;
        s.styles[d][t].reset(prepared(
            icu::DateFormat::createDateTimeInstance(static_cast<icu::DateFormat::EStyle>(dateStyle),
                                                    static_cast<icu::DateFormat::EStyle>(timeStyle), s.locale),
            s));
    }
    // The formatter belongs to the setting; the caller must hold the setting while using it.
    return s.styles[d][t].get();
}

std::shared_ptr<icu::DateFormat> pattern_format(const Setting &s, const icu::UnicodeString &pattern) {
    // The setting's key brings in locale, zone and calendar kind, each of which changes what the
    // same pattern yields.
    std::string key = s.key + '\x1f' + utf8(pattern);
    auto it = tPatterns.find(key);
    if (it != tPatterns.end()) return it->second;
    UErrorCode st = U_ZERO_ERROR;
    // ICU's objects come back null when memory runs out.
    std::shared_ptr<icu::DateFormat> f(new icu::SimpleDateFormat(pattern, s.locale, st));
    // A pattern that ICU rejects is not cached; the null result ends as a failed parse.
    if (!f || U_FAILURE(st)) return nullptr;
    prepared(f.get(), s);
    make_room(tPatterns, kPatternLimit);
    tPatterns[key] = f;
    return f;
}

bool style_pattern(Setting &s, int dateStyle, int timeStyle, icu::UnicodeString &out) {
    // Only SimpleDateFormat can tell its pattern, so another kind of formatter, or none, gives
    // false.
    auto *f = dynamic_cast<icu::SimpleDateFormat *>(style_format(s, dateStyle, timeStyle));
    if (!f) return false;
    f->toPattern(out);
    return true;
}

bool language_is(const Setting &s, const icu::Locale &language) {
    // Region and script are ignored: ja and ja_JP both match Japanese.
    return std::strcmp(s.locale.getLanguage(), language.getLanguage()) == 0;
}

// A text of decimal digits (at least one) of at most 31 bits.
bool small_number(const char *text, int32_t *value) {
    // Signs and blanks are refused as well, and *value is written only on success.
    if (!*text) return false;
    int64_t v = 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text:
        // 2147483647 passes, 2147483648 fails.
        if (v > INT32_MAX) return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

// Declared ahead because the variant helpers below call back into it.
int parse(const char *text, const char *localeName, const char *zoneId, const icu::UnicodeString &pattern,
          int32_t style, bool japanese, struct tm *tm, double *milliseconds, const char *pattern2);

// The text parsed as style 0 with a pattern.
int by_pattern(const char *text, const char *localeName, const char *zoneId, const icu::UnicodeString &pattern,
               bool japanese, struct tm *tm, double *milliseconds) {
    return parse(text, localeName, zoneId, pattern, kStylePattern, japanese, tm, milliseconds, nullptr);
}

// Variants of the locale's patterns with the other hour clock.
int hour_clock_variants(const char *text, const char *localeName, const char *zoneId, Setting &s,
                        bool japanese, bool withDate, struct tm *tm, double *milliseconds) {
    icu::UnicodeString shortTime;
    if (!style_pattern(s, kNone, kShort, shortTime)) return 0;
    // Twelve-hour patterns hold h or K; their day period may be "a", "b" or "B".
    bool twelve = contains_unquoted(shortTime, u"h") || contains_unquoted(shortTime, u"K");
    // With a date this covers four date styles by three time styles, twelve patterns; without one,
    // the date loop runs once with kNone.
    for (int d = withDate ? kFull : kNone; d <= (withDate ? kShort : kNone); ++d) {
        for (int t = kFull + 1; t <= kShort; ++t) {
            icu::UnicodeString p;
            if (!style_pattern(s, d, t, p)) continue;
            if (twelve) {
                // h:mm:ss a becomes H:mm:ss once the marker is removed and the blank left behind
                // is trimmed.
                p = replace_unquoted(replace_unquoted(p, u"h", u"H"), u"K", u"H");
                p = remove_unquoted(p, u"abB");
            } else {
                p = replace_unquoted(p, u"H", u"h");
                // The marker goes after the seconds if there are any, else after the minutes:
                // HH:mm:ss becomes hh:mm:ss a, and HH:mm becomes hh:mm a.
                if (contains_unquoted(p, u"ss")) p = replace_unquoted(p, u"ss", u"ss a");
                else p = replace_unquoted(p, u"mm", u"mm a");
            }
            p = trimmed(single_blanks(p));
            if (by_pattern(text, localeName, zoneId, p, japanese, tm, milliseconds)) return 1;
        }
    }
    return 0;
}

int separator_variants(const char *text, const char *localeName, const char *zoneId, Setting &s,
                       bool japanese, struct tm *tm, double *milliseconds) {
    icu::UnicodeString shortDate;
    if (!style_pattern(s, kShort, kNone, shortDate)) return 0;
    // The separator is looked up in the date-only pattern, so that one used in the time part is
    // not taken for it.
    const char16_t *sep = contains_unquoted(shortDate, u"/")   ? u"/"
                          : contains_unquoted(shortDate, u"-") ? u"-"
                          : contains_unquoted(shortDate, u".") ? u"."
                                                               : nullptr;
    if (!sep) return 0;
    for (const char16_t *rep : {u"/", u"-", u"."}) {
        for (int t = kFull; t <= kShort; ++t) {
            icu::UnicodeString p;
            if (!style_pattern(s, kShort, t, p)) continue;
            // Replaces throughout the pattern, time part included: dd/MM/yy HH:mm becomes dd-MM-yy
            // HH:mm.
            icu::UnicodeString q = replace_unquoted(p, sep, rep);
            // An unchanged pattern, as when rep is the locale's own separator, is skipped.
            if (q == p) continue;
            if (by_pattern(text, localeName, zoneId, q, japanese, tm, milliseconds)) return 1;
        }
    }
    return 0;
}

int italian_variants(const char *text, const char *localeName, const char *zoneId, Setting &s,
                     bool japanese, struct tm *tm, double *milliseconds) {
    // Goes by the name as passed, so an empty name fails here even when the default locale is
    // Italian.
    if (empty(localeName) || (std::strcmp(localeName, "it") != 0 && !std::strstr(localeName, "it_"))) return 0;
    for (int d = kFull; d <= kShort; ++d)
        for (int t = kFull; t <= kShort; ++t) {
            icu::UnicodeString p;
            if (!style_pattern(s, d, t, p)) continue;
            // HH:mm:ss becomes HH.mm.ss, for times written with dots.
            if (by_pattern(text, localeName, zoneId, replace_unquoted(p, u":", u"."), japanese, tm, milliseconds))
                return 1;
        }
    return 0;
}

int fixed_patterns(const char *text, const char *localeName, const char *zoneId, bool japanese,
                   std::initializer_list<const char16_t *> patterns, struct tm *tm, double *milliseconds) {
    // The order given by the caller decides when a text fits several patterns.
    for (const char16_t *p : patterns)
        if (by_pattern(text, localeName, zoneId, icu::UnicodeString(p), japanese, tm, milliseconds)) return 1;
    return 0;
}

// Steps after the value is known: the outputs and the result.
int finish(double value, struct tm *tm, double *milliseconds) {
    // kNothing marks a value that was not found, and neither output is touched then.
    if (value == kNothing) return 0;
    // Written before the checks on tm, so a call that fails below may already have set it.
    if (milliseconds) *milliseconds = value;
    if (tm) {
        // A struct tm is refused for times before 1970, while a caller wanting milliseconds alone
        // gets the negative value.
        if (value < 0) return 0;
        time_t seconds = static_cast<time_t>(value / 1000.0);
        struct tm local;
        // The fields are in the process's local time, whatever zone the text was parsed in.
        if (!localtime_r(&seconds, &local)) return 0;
        *tm = local;
    }
    return 1;
}

int parse(const char *text, const char *localeName, const char *zoneId, const icu::UnicodeString &pattern,
          int32_t style, bool japanese, struct tm *tm, double *milliseconds, const char *pattern2) {
    if (!text) return 0;
    // Held for the whole call: nested calls may clear the settings cache, and s and its formatters
    // must outlive that.
    SettingPtr held = make_setting(localeName, zoneId, japanese);
    if (!held) return 0;
    Setting &s = *held;
    icu::UnicodeString utext;
    if (!to_unicode(text, utext)) return 0;
    // Cleared even if parsing then fails; first_of passes its own copy to spare the caller's.
    if (tm) std::memset(tm, 0, sizeof *tm);
    double value = kNothing;
    UErrorCode st = U_ZERO_ERROR;

    // Takes a raw or a shared pointer. A missing formatter becomes an error in st, so it ends like
    // a text that does not match.
    auto parse_with = [&](const auto &f) {
        if (!f) {
            st = U_ILLEGAL_ARGUMENT_ERROR;
            return;
        }
        // ICU reads from the start and may leave trailing text unread, so a short format can
        // succeed on a longer text. That makes the order of the styles matter.
        value = f->parse(utext, st);
    };

    if (style == kStylePattern) {
        parse_with(pattern_format(s, pattern));
    } else if (style == kStylePattern2) {
        icu::UnicodeString p2;
        // A missing or unconvertible second pattern fails at once.
        if (empty(pattern2) || !to_unicode(pattern2, p2)) return 0;
        parse_with(pattern_format(s, p2));
    } else if ((style >= kStyleDateTimeFirst && style <= kStyleDateTimeLast) ||
               (style >= kStyleDateFirst && style <= kStyleTimeLast)) {
        int d, t;
        if (style <= kStyleDateTimeLast) {
            // Styles 3 to 14 number the pairs row by row. Style 8 gives d = 5 / 3 = 1, the long
            // date, and t = 5 % 3 + 1 = 3, the short time. Full time styles are not among them.
            d = (style - kStyleDateTimeFirst) / 3;
            t = (style - kStyleDateTimeFirst) % 3 + 1;
        } else if (style <= kStyleDateLast) {
            // Styles 19 to 22 are the dates from full to short.
            d = style - kStyleDateFirst;
            t = kNone;
        } else {
            d = kNone;
            // Styles 23 to 25 are the times from long to short.
            t = style - kStyleTimeFirst + 1;
        }
        icu::DateFormat *f = style_format(s, d, t);
        parse_with(f);
        // A value of exactly the epoch leads to a second attempt with the tidied pattern. If that
        // fails, the zero stands and goes on to finish.
        if (U_SUCCESS(st) && value == 0.0) {
            icu::UnicodeString p;
            if (style_pattern(s, d, t, p) &&
                by_pattern(text, localeName, zoneId, normalised(p), japanese, tm, milliseconds))
                return 1;
        }
    } else if (style == kStyleJapanese) {
        if (!language_is(s, icu::Locale::getJapanese())) return 0;
        // Repeats the date and time pairs with the imperial calendar; each nested call finds or
        // makes the Japanese setting.
        for (int32_t k = kStyleDateTimeFirst; k <= kStyleDateTimeLast; ++k)
            if (parse(text, localeName, zoneId, pattern, k, true, tm, milliseconds, pattern2)) return 1;
        return 0;
    } else if (style == kStyleHourClock || style == kStyleTimeHourClock) {
        // Style 16 tries dates with times, style 33 times alone.
        return hour_clock_variants(text, localeName, zoneId, s, japanese, style == kStyleHourClock, tm,
                                   milliseconds);
    } else if (style == kStyleSeparators) {
        return separator_variants(text, localeName, zoneId, s, japanese, tm, milliseconds);
    } else if (style == kStyleItalian) {
        return italian_variants(text, localeName, zoneId, s, japanese, tm, milliseconds);
    } else if (style == kStyleKorean) {
        if (!language_is(s, icu::Locale::getKorean())) return 0;
        return fixed_patterns(text, localeName, zoneId, japanese,
                              {u"yyyy-MM-dd a h:mm:ss", u"yyyy'년' MM'월' dd'일' EEEE a h:mm:ss"}, tm, milliseconds);
    } else if (style == kStyleChinese) {
        if (!language_is(s, icu::Locale::getChinese())) return 0;
        return fixed_patterns(text, localeName, zoneId, japanese,
                              {u"yyyy/MM/dd a hh:mm", u"yyyy'年'MM'月'dd'日' a hh:mm:ss"}, tm, milliseconds);
    } else if (style == kStyleSeconds) {
        int32_t n;
        if (!small_number(text, &n)) return 0;
        // Seconds since the epoch. Multiplying as double avoids the overflow that int32_t would
        // have from 2147484 on.
        value = n * 1000.0;
    } else if (style >= kStyleEraFirst && style <= kStyleEraLast) {
        icu::UnicodeString p;
        if (!style_pattern(s, style - kStyleEraFirst, kNone, p)) return 0;
        // Appends the era field, so M/d/yy becomes M/d/yy G; styles 29 to 32 are the dates from
        // full to short.
        return by_pattern(text, localeName, zoneId, p + u" G", japanese, tm, milliseconds);
    } else if (style == kStyleJulianDay) {
        int32_t n;
        if (!small_number(text, &n)) return 0;
        std::unique_ptr<icu::Calendar> cal(s.calendar->clone());
        if (!cal) return 0;
        // Clears the current time that a calendar starts with, so the day number alone decides and
        // the result is midnight in the setting's zone.
        cal->clear();
        cal->set(UCAL_JULIAN_DAY, n);
        value = cal->getTime(st);
        // In UTC day 2440588 gives 0 and passes. In a zone east of it, that midnight lies before
        // the epoch and is refused.
        if (U_SUCCESS(st) && value < 0) value = kNothing;
    } else {
        return 0; // style 2 and styles above 34 never parse
    }
    if (U_FAILURE(st)) return 0;
    return finish(value, tm, milliseconds);
}

// Tries styles in order until one parses.
template <size_t N>
int first_of(const int32_t (&styles)[N], const char *text, const char *localeName, const char *zoneId,
             const char *pattern, struct tm *tm, double *milliseconds) {
    // A null pattern becomes an empty one and the remaining styles are still tried; one that
    // cannot be converted stops the search.
    icu::UnicodeString p;
    if (!to_unicode(pattern, p)) return 0;
    // The outputs are written only when a style parses.
    struct tm localTm;
    double localMs = kNothing;
    // The first success wins, so moving a style in a list can change how an ambiguous text is
    // read.
    for (int32_t style : styles)
        if (parse(text, localeName, zoneId, p, style, false, tm ? &localTm : nullptr,
                  milliseconds ? &localMs : nullptr, nullptr)) {
            if (tm) *tm = localTm;
            if (milliseconds) *milliseconds = localMs;
            return 1;
        }
    return 0;
}

// The caller's pattern comes first, then the locale's own pairs, then derived variants and partial
// forms. Plain seconds come last, so digits that fit an earlier format are not taken as a count.
constexpr int32_t kDateTimeStyles[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                       16, 17, 18, 1, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
// The caller's pattern, the locale's times, then the same with the other hour clock.
constexpr int32_t kTimeStyles[] = {0, 23, 24, 25, 33};
// Dates with an era precede those without, since a format without one could succeed and leave the
// era unread. The bare day number is last.
constexpr int32_t kDateStyles[] = {0, 29, 30, 31, 32, 19, 20, 21, 22, 17, 34};
// The array takes its size from the list, so an entry dropped or added by accident stops the build
// here.
static_assert(sizeof kDateTimeStyles / sizeof kDateTimeStyles[0] == 28);

// Parses by the styles in order, then reads one field of a lenient
// calendar of the locale and zone set to the parsed time.
template <size_t N>
bool calendar_field(const int32_t (&styles)[N], const char *text, const char *localeName, const char *zoneId,
                    const char *pattern, UCalendarDateFields field, int32_t *value) {
    double ms = 0;
    // Asks for milliseconds without a struct tm, so dates before 1970 are not refused by finish.
    if (!first_of(styles, text, localeName, zoneId, pattern, nullptr, &ms)) return false;
    SettingPtr s = make_setting(localeName, zoneId, false);
    if (!s) return false;
    // Setting the time on the cached calendar itself would change it for later users.
    std::unique_ptr<icu::Calendar> cal(s->calendar->clone());
    if (!cal) return false;
    UErrorCode st = U_ZERO_ERROR;
    cal->setTime(ms, st);
    // The field is read in the zone used for parsing, not in the process's local time.
    int32_t v = cal->get(field, st);
    if (U_FAILURE(st)) return false;
    *value = v;
    return true;
}

} // namespace

extern "C" {

int GenericParseICU(const char *text, const char *localeName, const char *zoneId, const uint16_t *pattern,
                    int32_t patternLength, int32_t style, int japaneseCalendar, struct tm *tm,
                    double *milliseconds, const char *pattern2) noexcept {
    try {
        icu::UnicodeString p;
        // The length counts UTF-16 units; a null pattern leaves p empty.
        if (pattern) p.setTo(reinterpret_cast<const UChar *>(pattern), patternLength);
        // Runs a single style and writes straight to the caller's outputs, so tm may be cleared
        // although the result is 0.
        return parse(text, localeName, zoneId, p, style, japaneseCalendar != 0, tm, milliseconds, pattern2);
    } catch (...) {
        return 0;
    }
}

int ParseDateTimeICU(const char *text, const char *localeName, const char *zoneId, const char *pattern,
                     struct tm *tm) noexcept {
    if (!tm) return 0;
    try {
        // The caller's tm is left as it was unless a style parses.
        return first_of(kDateTimeStyles, text, localeName, zoneId, pattern, tm, nullptr);
    } catch (...) {
        return 0;
    }
}

int ParseTimeOnlyICU(const char *text, const char *localeName, const char *zoneId, const char *pattern,
                     uint32_t *seconds) noexcept {
    if (!seconds) return 0;
    try {
        int32_t inDay;
        // The date part drops out: 13:30:05 gives 48605000 milliseconds in the day, stored as
        // 48605 seconds.
        if (!calendar_field(kTimeStyles, text, localeName, zoneId, pattern, UCAL_MILLISECONDS_IN_DAY, &inDay))
            return 0;
        *seconds = static_cast<uint32_t>(inDay / 1000);
        return 1;
    } catch (...) {
        return 0;
    }
}

int ParseDateOnlyICU(const char *text, const char *localeName, const char *zoneId, const char *pattern,
                     int32_t *julianDay) noexcept {
    if (!julianDay) return 0;
    try {
        // The day is counted in the given zone, so one instant can give different numbers in two
        // zones.
        return calendar_field(kDateStyles, text, localeName, zoneId, pattern, UCAL_JULIAN_DAY, julianDay) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int ParseDateTimeStringForLocale(const char *text, struct tm *tm, const char *localeName) noexcept {
    // The null zone selects the default one, and the empty pattern leaves the work to the locale's
    // styles.
    return ParseDateTimeICU(text, localeName, nullptr, "", tm);
}

int ParseDateTimeStringDefault(const char *text, struct tm *tm) noexcept {
    return ParseDateTimeStringForLocale(text, tm, nullptr);
}

int ConvertTimestampValueICUForLocale(const char *text, int32_t *timestamp, const char *localeName) noexcept {
    if (!timestamp) return 0;
    *timestamp = 0;
    struct tm tm;
    if (!ParseDateTimeStringForLocale(text, &tm, localeName)) return 0;
    // The fields in tm are local time, and a negative result from OSMkTime counts as failure.
    return OSMkTime(timestamp, &tm) >= 0 ? 1 : 0;
}

int ConvertTimestampValueICUDefault(const char *text, int32_t *timestamp) noexcept {
    return ConvertTimestampValueICUForLocale(text, timestamp, nullptr);
}

// The caller owns the result, an icu::TimeZone, and must cast it back to that type to delete it.
// Empty and unknown ids give the default zone.
void *createZone(const char *id) noexcept {
    try {
        return make_zone(id);
    } catch (...) {
        return nullptr;
    }
}

int32_t uconvertStr(uint16_t *dest, int32_t capacity, const char *nativeText) noexcept {
    try {
        icu::UnicodeString u;
        if (!nativeText || !to_unicode(nativeText, u)) return -1;
        // Without a buffer the call just measures.
        if (dest && capacity > 0) {
            UErrorCode st = U_ZERO_ERROR;
            u.extract(reinterpret_cast<UChar *>(dest), capacity, st);
        }
        // The full length in UTF-16 units, whatever the capacity. A result above capacity means
        // the text did not fit; one equal to it means there was no room for the terminator.
        return u.length();
    } catch (...) {
        return -1;
    }
}

void *createUConv(void) noexcept {
    try {
        // A new converter, separate from the thread's cached one; the caller ends it with
        // closeUConv.
        return open_native(native_charset());
    } catch (...) {
        return nullptr;
    }
}

void closeUConv(void *converter) noexcept {
    if (converter) ucnv_close(static_cast<UConverter *>(converter));
}

// ICU's warnings are negative and count as success, so only positive codes give 0. The second
// argument is ignored.
int check(int status, const char *) noexcept { return status <= U_ZERO_ERROR ? 1 : 0; }

void uprintf(const uint16_t *text, int32_t length) noexcept {
    if (!text) return;
    try {
        icu::UnicodeString u(reinterpret_cast<const UChar *>(text), length);
        std::string out;
        // The first pass measures the text in ICU's default code page; the second fills a buffer
        // with one more byte for the terminator.
        int32_t need = u.extract(0, u.length(), nullptr, 0, nullptr);
        out.resize(static_cast<size_t>(need) + 1);
        u.extract(0, u.length(), out.data(), need + 1, nullptr);
        out.resize(static_cast<size_t>(need));
        // Output ends at the first zero byte, so a zero unit inside the text cuts it short.
        std::fputs(out.c_str(), stdout);
    } catch (...) {
    }
}

} // extern "C"
