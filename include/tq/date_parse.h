/* Parsing dates and times typed by users, by locale, over ICU.
 *
 * Texts, locale names, zone ids and patterns are NUL-terminated texts in
 * the process code set (tq/codeset.h); a null or empty locale, zone or
 * pattern means the default (ICU's default locale and zone) or none. A zone
 * id ICU does not know gives the default zone. The entry points try the
 * formats of the locale one after the other until one parses: the caller's
 * pattern, the locale's date and time patterns of every style, variants of
 * them with the other hour clock, other date separators and (Italian) "."
 * between hours and minutes, fixed Korean and Chinese patterns, seconds
 * since 1970 and Julian day numbers. Results are 1 when the text parsed,
 * else 0 (the output then unwritten). Formatters are kept per thread.
 *
 * Parse styles of GenericParseICU: 0 the pattern; 1 pattern2; 3-14 the
 * locale's date-and-time pattern of date style d (0 full to 3 short) and
 * time style t (1 long to 3 short), style 3 + 3d + t - 1; 15 styles 3-14
 * with the Japanese calendar (Japanese locales); 16 hour-clock variants;
 * 17 date-separator variants; 18 Italian time separators; 19-22 the date
 * pattern alone (date style 0-3); 23-25 the time pattern alone (time style
 * 1-3); 26 Korean and 27 Chinese fixed patterns; 28 seconds since 1970; 29-32
 * the date pattern followed by an era; 33 hour-clock variants of the time
 * patterns; 34 a Julian day number. Style 2 and styles above 34 never parse. */
#ifndef TQ_DATE_PARSE_H
#define TQ_DATE_PARSE_H

#include <stdint.h>
#include <time.h>

#include "tq/export.h"

TQ_BEGIN_DECLS

/* Milliseconds value that stands for "nothing parsed". */
#define TQ_DATE_NOTHING (-999999999999999.0)

/* Parses text by one style. pattern is UTF-16 of patternLength units (-1:
 * NUL-terminated; null: none). Fills tm (local time of the process, when
 * given; the value must not be negative) and milliseconds since 1970 UTC
 * (when given). Returns 1 when the text parsed, else 0. */
TQ_API int GenericParseICU(const char *text, const char *localeName, const char *zoneId,
                           const uint16_t *pattern, int32_t patternLength, int32_t style,
                           int japaneseCalendar, struct tm *tm, double *milliseconds,
                           const char *pattern2) TQ_NOEXCEPT;

/* A date and time: styles 0, 3-18, 1, 19-28 in that order; fills tm. */
TQ_API int ParseDateTimeICU(const char *text, const char *localeName, const char *zoneId,
                            const char *pattern, struct tm *tm) TQ_NOEXCEPT;
/* A time of day: styles 0, 23-25, 33; *seconds = seconds since midnight. */
TQ_API int ParseTimeOnlyICU(const char *text, const char *localeName, const char *zoneId,
                            const char *pattern, uint32_t *seconds) TQ_NOEXCEPT;
/* A date: styles 0, 29-32, 19-22, 17, 34; *julianDay = its Julian day number. */
TQ_API int ParseDateOnlyICU(const char *text, const char *localeName, const char *zoneId,
                            const char *pattern, int32_t *julianDay) TQ_NOEXCEPT;
/* ParseDateTimeICU with no zone and no pattern. */
TQ_API int ParseDateTimeStringForLocale(const char *text, struct tm *tm, const char *localeName) TQ_NOEXCEPT;
/* The same in the default locale. */
TQ_API int ParseDateTimeStringDefault(const char *text, struct tm *tm) TQ_NOEXCEPT;
/* *timestamp = 0, then the OSMkTime (tq/os.h) of the parsed time; 1 when
 * that is 0 or more. */
TQ_API int ConvertTimestampValueICUForLocale(const char *text, int32_t *timestamp,
                                             const char *localeName) TQ_NOEXCEPT;
TQ_API int ConvertTimestampValueICUDefault(const char *text, int32_t *timestamp) TQ_NOEXCEPT;

/* ---- Supporting functions ---- */

/* ICU's zone for id (an icu::TimeZone the caller deletes), the default zone
 * for a null, empty or unknown id; null when memory runs out. */
TQ_API void *createZone(const char *id) TQ_NOEXCEPT;
/* Converts native text to UTF-16 into dest (capacity units; terminated when
 * there is room); returns the length the whole text needs, or -1 on error. */
TQ_API int32_t uconvertStr(uint16_t *dest, int32_t capacity, const char *nativeText) TQ_NOEXCEPT;
/* An ICU converter (UConverter) for the process code set; release it with
 * closeUConv. Null when none can be opened. */
TQ_API void *createUConv(void) TQ_NOEXCEPT;
TQ_API void closeUConv(void *converter) TQ_NOEXCEPT;
/* 1 when an ICU status is not a failure (not above 0); text is not used. */
TQ_API int check(int status, const char *text) TQ_NOEXCEPT;
/* Prints UTF-16 text (length units, -1: NUL-terminated) in the default code
 * page to standard output. */
TQ_API void uprintf(const uint16_t *text, int32_t length) TQ_NOEXCEPT;

/* 1 when an ICU status code is a failure (above 0). ICU's own headers
 * define the same test; this declaration stands aside when they are in. */
#ifndef UTYPES_H
TQ_API int U_FAILURE(int code) TQ_NOEXCEPT;
#endif

TQ_END_DECLS

#endif
