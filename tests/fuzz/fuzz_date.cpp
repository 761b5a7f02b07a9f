// Date parsing over arbitrary texts and patterns. The first byte picks the
// locale and the zone, the second the style; the rest up to a NUL byte is
// the text, and what follows it the caller's pattern. Every style must
// return 0 or 1, and a success must give a value with a time of day.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tq/codeset.h"
#include "tq/date_parse.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

const char *const kLocales[] = {"en_US", "zh_TW", "ko_KR", "ja_JP", "it_IT", "C.UTF-8", "de_DE", ""};
const char *const kZones[] = {"UTC", "America/New_York", "GMT+5:30", "Nowhere/Unknown"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool utf8 = [] {
        InitMbutilExt(65);
        return true;
    }();
    (void)utf8;
    if (size < 2 || size > 512) return 0;
    const char *locale = kLocales[data[0] & 7];
    const char *zone = kZones[(data[0] >> 3) & 3];
    int32_t style = data[1] % 37 - 1;
    std::string rest(reinterpret_cast<const char *>(data + 2), size - 2);
    std::string text = rest.substr(0, rest.find('\0'));
    std::string pattern = rest.size() > text.size() ? rest.substr(text.size() + 1) : "";
    std::u16string upattern(pattern.begin(), pattern.end());

    double ms = 0;
    struct tm tm;
    int r = GenericParseICU(text.c_str(), locale, zone, reinterpret_cast<const uint16_t *>(upattern.c_str()),
                            static_cast<int32_t>(upattern.size()), style, data[0] >> 7, &tm, &ms,
                            pattern.c_str());
    check(r == 0 || r == 1);
    if (r == 1) check(ms >= 0 && tm.tm_hour >= 0 && tm.tm_hour < 24);

    if ((data[1] & 7) == 0) {
        r = ParseDateTimeICU(text.c_str(), locale, zone, pattern.c_str(), &tm);
        check(r == 0 || r == 1);
        uint32_t seconds = 0;
        if (ParseTimeOnlyICU(text.c_str(), locale, zone, pattern.c_str(), &seconds)) check(seconds < 86400);
        int32_t day = 0;
        ParseDateOnlyICU(text.c_str(), locale, zone, pattern.c_str(), &day);
    }
    return 0;
}
