// The backslash-separated text form of a currency detail list.
#include "tq/currency_text.h"
#include "tq/gen/field_limit.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kCodeMax = 3;
constexpr char kSep = '\\';

// Appends one printf piece at *position; false when it and its NUL do not fit.
template <typename... Args>
bool put(char *buffer, int length, int *position, const char *format, Args... args) {
    int room = length - *position;
    if (room <= 0) return false;
    int n = std::snprintf(buffer + *position, static_cast<size_t>(room), format, args...);
    // snprintf returns the length it wanted, so n equal to room already means a lost character.
    // The partial piece is cut off and *position stays put.
    if (n < 0 || n >= room) {
        buffer[*position] = '\0';
        return false;
    }
    *position += n;
    return true;
}

// Absolute value of the decimal number at the start of text, saturated.
unsigned long long leading_count(const char *text) {
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    // Subtracting as unsigned also covers the lowest value, whose negation does not fit a long
    // long; -3 gives 3.
    return v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
}

} // namespace

extern "C" {

int TQCurrencyDetailListToText(const TqCurrencyDetailList *list, int *position, int length,
                               char *buffer) noexcept {
    if (!position || !buffer || length <= 0) return TQ_CURRENCY_TEXT_NO_ROOM;
    // Clears the whole buffer, including anything before *position.
    std::memset(buffer, 0, static_cast<size_t>(length));
    if (!list) return TQ_CURRENCY_TEXT_OK;
    if (*position < 0 || *position + 5 >= length) return TQ_CURRENCY_TEXT_NO_ROOM;
    unsigned count = list->items ? list->count : 0;
    if (!put(buffer, length, position, "%u%c", count, kSep)) return TQ_CURRENCY_TEXT_NO_ROOM;
    for (unsigned i = 0; i < count; ++i) {
        const TqCurrencyDetailStruct &e = list->items[i];
        // A code of three bytes may have no NUL, so the length is bounded here and passed as the
        // precision.
        int codeLen = static_cast<int>(strnlen(e.code, kCodeMax));
        if (!put(buffer, length, position, "%.*s%c%d%c", codeLen, e.code, kSep, e.precision, kSep))
            return TQ_CURRENCY_TEXT_NO_ROOM;
    }
    return TQ_CURRENCY_TEXT_OK;
}

int LoadCurrencyDetailList(const char *text, TqCurrencyDetailList *list) noexcept {
    if (!list) return TQ_CURRENCY_TEXT_MALFORMED;
    // The list is output only: an array it held before is overwritten, not released.
    list->count = 0;
    list->items = nullptr;
    if (!text) return TQ_CURRENCY_TEXT_MALFORMED;
    const char *p = std::strchr(text, kSep);
    if (!p) return TQ_CURRENCY_TEXT_MALFORMED;
    unsigned long long count = leading_count(text);
    if (count == 0) return TQ_CURRENCY_TEXT_OK;
    // Each entry ends two backslashes further on: never allocate for
    // entries the text cannot hold.
    size_t separators = 0;
    for (const char *q = p + 1; *q; ++q) separators += *q == kSep;
    unsigned long long room = separators / 2;
    bool shortText = count > room;
    size_t n = static_cast<size_t>(shortText ? room : count);
    if (n > 0) {
        list->items = static_cast<TqCurrencyDetailStruct *>(std::calloc(n, sizeof(TqCurrencyDetailStruct)));
        if (!list->items) return TQ_CURRENCY_TEXT_NO_MEMORY;
    }
    for (size_t i = 0; i < n; ++i) {
        const char *code = p + 1;
        const char *codeEnd = std::strchr(code, kSep);
        const char *precisionEnd = codeEnd ? std::strchr(codeEnd + 1, kSep) : nullptr;
        if (!precisionEnd) return TQ_CURRENCY_TEXT_MALFORMED;
        TqCurrencyDetailStruct &e = list->items[i];
        size_t len = static_cast<size_t>(codeEnd - code);
        // Longer codes are cut to three bytes; shorter ones keep the zeros from calloc behind
        // them.
        std::memcpy(e.code, code, len < kCodeMax ? len : kCodeMax);
        // Reading stops at the backslash, and a field without digits gives 0.
        long precision = std::strtol(codeEnd + 1, nullptr, 10);
        e.precision = precision > INT_MAX ? INT_MAX : precision < INT_MIN ? INT_MIN : static_cast<int>(precision);
        ++list->count;
        p = precisionEnd;
    }
    if (list->count == 0) {
        std::free(list->items);
        list->items = nullptr;
    }
    return shortText ? TQ_CURRENCY_TEXT_MALFORMED : TQ_CURRENCY_TEXT_OK;
}

} // extern "C"
