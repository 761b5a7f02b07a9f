// Conversion between any two code sets: the choice of converter, the ICU path
// and the conversions built on it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include "platform/codeset_internal.h"
#include "platform/convert_internal.h"
#include "tq/codeset.h"
#include "tq/convert.h"

namespace tq::cv {
namespace {

using tq::cs::CodeSetRecord;
using tq::cs::record;
using enum tq::cs::CodeSetId;

constexpr size_t kSjisArea = 4096;

// ---------------------------------------------------------------------------
// ICU converters, opened once per thread and code set (ICU converters must
// not be shared between threads) and closed when the thread ends.

class ConverterCache {
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache &) = delete;
    ConverterCache &operator=(const ConverterCache &) = delete;
    ~ConverterCache() {
        for (UConverter *c : open_)
            if (c) ucnv_close(c);
    }

    // The converter of a code set, reset; null when it has none or it
    // cannot be opened (tried again next time).
    UConverter *get(int id) {
        UConverter *&c = open_[static_cast<size_t>(id)];
        if (!c) {
            const char *name = record(id).icuName;
            if (!name) return nullptr;
            UErrorCode err = U_ZERO_ERROR;
            c = ucnv_open(name, &err);
            if (U_FAILURE(err)) {
                if (c) ucnv_close(c);
                c = nullptr;
                return nullptr;
            }
        }
        ucnv_reset(c);
        return c;
    }

private:
    std::array<UConverter *, tq::cs::kCodeSetCount> open_{};
};

thread_local ConverterCache tConverters;

// Converts character by character, so that a target that cannot take the
// whole text ends after the last character that fits.
Result icu_convert_cut(UConverter *from, UConverter *to, const char *src, size_t len, char *dst, size_t limit) {
    Result r;
    UErrorCode err = U_ZERO_ERROR;
    const int32_t srcLen = static_cast<int32_t>(std::min<size_t>(len, INT32_MAX));
    int32_t need = ucnv_toUChars(from, nullptr, 0, src, srcLen, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return r;
    auto *u = static_cast<UChar *>(std::malloc((static_cast<size_t>(need) + 1) * sizeof(UChar)));
    if (!u) return r;
    err = U_ZERO_ERROR;
    ucnv_reset(from);
    need = ucnv_toUChars(from, u, need + 1, src, srcLen, &err);
    if (U_FAILURE(err)) {
        std::free(u);
        return r;
    }
    ucnv_resetFromUnicode(to);
    size_t n = 0;
    bool full = false;
    for (int32_t i = 0; i < need;) {
        int32_t j = i;
        U16_FWD_1(u, j, need);
        char unit[64];
        char *t = unit;
        const UChar *s = u + i;
        err = U_ZERO_ERROR;
        ucnv_fromUnicode(to, &t, unit + sizeof unit, &s, u + j, nullptr, false, &err);
        const auto k = static_cast<size_t>(t - unit);
        if (U_FAILURE(err) || k > limit - n) {
            full = true;
            break;
        }
        std::memcpy(dst + n, unit, k);
        n += k;
        i = j;
    }
    if (!full) {
        char unit[64];
        char *t = unit;
        const UChar *s = u + need;
        err = U_ZERO_ERROR;
        ucnv_fromUnicode(to, &t, unit + sizeof unit, &s, s, nullptr, true, &err);
        const auto k = static_cast<size_t>(t - unit);
        if (U_SUCCESS(err) && k <= limit - n) {
            std::memcpy(dst + n, unit, k);
            n += k;
        } else {
            full = true;
        }
    }
    std::free(u);
    r.bytes = n;
    r.full = full;
    return r;
}

// Through ICU with the records' converter names; the target takes at most
// three times the source length.
Result icu_convert(const char *src, size_t len, int fromId, char *dst, size_t cap, int toId) {
    Result r;
    dst[0] = '\0';
    UConverter *from = tConverters.get(fromId);
    UConverter *to = tConverters.get(toId);
    if (!from || !to) return r;
    const size_t limit = std::min(cap - 1, len > SIZE_MAX / 3 ? SIZE_MAX : 3 * len);
    UChar pivot[1024];
    UChar *pivotSource = pivot, *pivotTarget = pivot;
    char *t = dst;
    const char *s = src;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_convertEx(to, from, &t, dst + limit, &s, src + len, pivot, &pivotSource, &pivotTarget,
                   pivot + 1024, true, true, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR)
        r = icu_convert_cut(from, to, src, len, dst, limit);
    else
        r.bytes = static_cast<size_t>(t - dst);
    dst[r.bytes] = '\0';
    return r;
}

// ---------------------------------------------------------------------------
// Which converter a pair of code sets takes

struct Route {
    int from, to;
    Converter f;
};

constexpr Route kRoutes[] = {
    {kJis, kShiftJis, jis_to_sjis},   {kJis, kEucJp, jis_to_euc},        {kEucJp, kShiftJis, euc_to_sjis},
    {kEucJp, kJis, euc_to_jis},       {kShiftJis, kEucJp, sjis_to_euc},  {kShiftJis, kJis, sjis_to_jis},
    {kBig5, kEucTw, big5_to_cns}, {kEucTw, kBig5, cns_to_big5},
};

Result copy(const char *src, size_t len, int id, char *dst, size_t cap) {
    Result r;
    size_t n = len;
    if (n > cap - 1) {
        // Cut on a character boundary of the text's code set.
        n = tq::cs::count(record(id), src, cap - 1, tq::cs::kNoLimit).bytes;
        r.full = true;
    }
    std::memmove(dst, src, n);
    dst[n] = '\0';
    r.bytes = n;
    return r;
}

Result run(Converter f, const char *src, size_t len, char *dst, size_t cap) {
    Sink out(dst, cap);
    f(reinterpret_cast<const uint8_t *>(src), len, out);
    Result r;
    r.full = out.full();
    r.bytes = out.finish();
    return r;
}

// UTF-8 and EUC-JP: pieces of the source, cut on its character boundaries,
// each converted into Shift_JIS and from there into the target.
Result convertStrViaSJIS(const char *src, size_t len, int from, char *dst, size_t cap, int to) {
    Result r;
    dst[0] = '\0';
    const CodeSetRecord &rec = record(from);
    char area[kSjisArea];
    while (len > 0) {
        size_t piece = len;
        if (len >= kSjisArea) {
            piece = tq::cs::count(rec, src, kSjisArea - 1, tq::cs::kNoLimit).bytes;
            if (piece == 0) break;
        }
        const Result sjis = convert(src, piece, from, area, sizeof area, kShiftJis);
        const Result part = convert(area, sjis.bytes, kShiftJis, dst + r.bytes, cap - r.bytes, to);
        r.bytes += part.bytes;
        // A piece whose Shift_JIS form overflowed the area (only invalid
        // input grows there) ends the text, as a full target does.
        if (part.full || sjis.full) {
            r.full = true;
            break;
        }
        src += piece;
        len -= piece;
    }
    dst[r.bytes] = '\0';
    return r;
}

int normal(int id) { return tq::cs::valid_id(id) ? id : 0; }

} // namespace

Result convert(const char *src, size_t len, int from, char *dst, size_t cap, int to) {
    from = normal(from);
    to = normal(to);
    if (from == to) return copy(src, len, from, dst, cap);
    const CodeSetRecord &a = record(from), &b = record(to);
    if ((a.flags | b.flags) & tq::cs::kFlagNoConvert) {
        dst[0] = '\0';
        return {};
    }
    if ((from == kUtf8 && to == kEucJp) || (from == kEucJp && to == kUtf8))
        return convertStrViaSJIS(src, len, from, dst, cap, to);
    if ((a.flags | b.flags) & tq::cs::kFlagUnicode) return icu_convert(src, len, from, dst, cap, to);
    for (const Route &route : kRoutes)
        if (route.from == from && route.to == to) return run(route.f, src, len, dst, cap);
    return copy(src, len, from, dst, cap);
}

long length_in(const char *text, int from, int to) {
    const size_t len = std::strlen(text);
    const size_t cap = standard_capacity(len);
    char local[1024];
    char *buf = cap <= sizeof local ? local : static_cast<char *>(std::malloc(cap));
    if (!buf) return -1;
    const size_t n = convert(text, len, from, buf, cap, to).bytes;
    if (buf != local) std::free(buf);
    return static_cast<long>(n);
}

} // namespace tq::cv

namespace {

using namespace tq::cv;
using enum tq::cs::CodeSetId;

struct NumberRow {
    char mb[7]; // the multibyte character, NUL-terminated
    char sb;    // its single-byte form
};
static_assert(sizeof(NumberRow) == 8);

#include "platform/number_tables.inc"

struct NumberTable {
    int id;
    const NumberRow *rows;
};

constexpr NumberTable kNumberTables[] = {
    {kEucJp, Mb2SbNumberTableInEUC},   {kShiftJis, Mb2SbNumberTableInSJIS},
    {kGb2312, Mb2SbNumberTableInGB},   {kBig5, Mb2SbNumberTableInBIG5},
    {kEucTw, Mb2SbNumberTableInEUC_H}, {kKsc5601_1992, Mb2SbNumberTableInKSC92},
    {kUtf8, Mb2SbNumberTableInUTF8},
};

const NumberRow *number_rows(int id) {
    for (const NumberTable &t : kNumberTables)
        if (t.id == id) return t.rows;
    return nullptr;
}

} // namespace

extern "C" {

char *convertStrExt(const char *src, int fromId, char *dst, int toId) noexcept {
    if (!dst) return dst;
    if (!src) {
        dst[0] = '\0';
        return dst;
    }
    const size_t len = std::strlen(src);
    convert(src, len, fromId, dst, standard_capacity(len), toId);
    return dst;
}

char *convertStrExtWithNames(const char *src, const char *fromName, char *dst, const char *toName) noexcept {
    if (!src || !fromName || !dst || !toName) return dst;
    return convertStrExt(src, mbGetCodeSet(fromName), dst, mbGetCodeSet(toName));
}

int GetLengthInAnotherCodeset(int from, int to, const char *text) noexcept {
    if (!text) return 0;
    const long n = length_in(text, from, to);
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

char *UnixCodingToWindowsCodingExt(const char *src, char *dst) noexcept {
    if (!src || !dst) return nullptr;
    const int id = tq::cs::process_id();
    if (id == kEucJp || id == kShiftJis) return run_unbounded(euc_to_sjis, src, dst);
    std::memmove(dst, src, std::strlen(src) + 1);
    return dst;
}

char *WindowsCodingToUnixCodingExt(const char *src, char *dst) noexcept {
    if (!src || !dst) return nullptr;
    const int id = tq::cs::process_id();
    if (id == kEucJp || id == kShiftJis) return run_unbounded(sjis_to_euc, src, dst);
    std::memmove(dst, src, std::strlen(src) + 1);
    return dst;
}

char *ConvertMBNumberToSBNumber(const char *src, char *dst) noexcept {
    if (!src || !dst) return dst;
    const int id = tq::cs::process_id();
    const NumberRow *rows = number_rows(id);
    const size_t len = std::strlen(src);
    if (!rows) {
        std::memmove(dst, src, len + 1);
        return dst;
    }
    const tq::cs::CodeSetRecord &rec = tq::cs::record(id);
    size_t r = 0, w = 0;
    while (r < len) {
        // A character equal to a row's text becomes the row's byte. Rows
        // are matched by their bytes where the code set's rule finds no
        // valid character (the symbol rows of KSC 5601 1992).
        const int clen = tq::cs::char_len(rec, src + r, len - r);
        const NumberRow *hit = nullptr;
        for (const NumberRow *row = rows; row->mb[0]; ++row) {
            const size_t n = std::strlen(row->mb);
            if ((clen < 0 || static_cast<size_t>(clen) == n) && n <= len - r &&
                std::memcmp(src + r, row->mb, n) == 0) {
                hit = row;
                break;
            }
        }
        if (hit) {
            dst[w++] = hit->sb;
            r += std::strlen(hit->mb);
            continue;
        }
        // A character cut by the end of the text copies only what is there.
        const size_t step = clen > 0 ? std::min(static_cast<size_t>(clen), len - r) : 1;
        std::memmove(dst + w, src + r, step);
        w += step;
        r += step;
    }
    dst[w] = '\0';
    return dst;
}

} // extern "C"

