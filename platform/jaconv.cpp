// The Japanese forms: JIS (ISO-2022-JP), EUC-JP and Shift_JIS, converted by
// JIS X 0208 row/cell arithmetic.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/codeset_ids.h"
#include "platform/convert_internal.h"
#include "tq/convert.h"

namespace tq::cv {
namespace {

// Converts Japanese text between JIS, EUC-JP and Shift_JIS one character at a time and hands the
// bytes to a Sink. Row and cell numbers are the common ground: Shift_JIS pairs reach them by
// arithmetic, and EUC-JP is the same two bytes with the high bit set. JIS is the form with a mode,
// so it is read through from_jis with a JisState and written through JisWriter. The C functions at
// the end wrap the converters for NUL-terminated strings, measure results and guess the form of a
// file.
struct KanaRow {
    uint16_t base;       // full-width Shift_JIS code
    uint16_t voiced;     // with a following voiced mark (0xDE), 0 when none
    uint16_t semiVoiced; // with a following semi-voiced mark (0xDF), 0 when none
};

#include "platform/kana_tables.inc"

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kSs2 = 0x8E; // EUC-JP: half-width katakana follows
constexpr uint8_t kSs3 = 0x8F; // EUC-JP: a JIS X 0212 pair follows
constexpr uint8_t kOpen[] = {kEsc, '$', 'B'};
constexpr uint8_t kClose[] = {kEsc, '(', 'J'};

constexpr bool in(uint8_t c, uint8_t lo, uint8_t hi) { return c >= lo && c <= hi; }
constexpr bool sjis_lead(uint8_t c) { return in(c, 0x81, 0x9F) || in(c, 0xE0, 0xEF); }
constexpr bool sjis_trail(uint8_t c) { return in(c, 0x40, 0xFC); }
constexpr bool kana(uint8_t c) { return in(c, 0xA1, 0xDF); }
constexpr bool euc_byte(uint8_t c) { return in(c, 0xA1, 0xFE); }
constexpr bool jis_byte(uint8_t c) { return in(c, 0x21, 0x7E); }

struct Pair {
    uint8_t first, second;
};

// Shift_JIS pair to JIS row and cell.
constexpr Pair sjis_to_jis_pair(uint8_t c1, uint8_t c2) {
    // Trails up to 158 hold the odd row of a lead and those from 159 the even row, whose cells
    // start again at 0x21: 159 - 126 = 33.
    const int adjust = c2 > 158 ? 126 : c2 >= 128 ? 32 : 31;
    // One lead covers two rows, and a trail below 159 takes one off to give the odd row. The 128
    // bridges the gap between leads 0x9F and 0xE0: 0x9F with a high trail gives row 0x5E, 0xE0
    // with a low one gives 0x5F.
    const int row = 2 * c1 - (c2 < 159 ? 1 : 0) + (c1 < 160 ? 128 : 0) - 352;
    return {static_cast<uint8_t>(row & 0xFF), static_cast<uint8_t>(c2 - adjust)};
}

// JIS row and cell to a Shift_JIS pair.
constexpr Pair jis_to_sjis_pair(uint8_t c1, uint8_t c2) {
    // In odd rows the offset grows from 31 to 32 at cell 96 so that no trail becomes 0x7F: cell
    // 0x5F gives 0x7E and cell 0x60 gives 0x80.
    const int cell = c2 + (c1 % 2 == 0 ? 126 : c2 < 96 ? 31 : 32);
    const int lead = (c1 + 1) / 2 + (c1 > 94 ? 176 : 112);
    return {static_cast<uint8_t>(lead), static_cast<uint8_t>(cell)};
}

static_assert(sjis_to_jis_pair(0x88, 0x9F).first == 0x30 && sjis_to_jis_pair(0x88, 0x9F).second == 0x21);
static_assert(jis_to_sjis_pair(0x30, 0x21).first == 0x88 && jis_to_sjis_pair(0x30, 0x21).second == 0x9F);
static_assert(jis_to_sjis_pair(0x7E, 0x7E).first == 0xEF && jis_to_sjis_pair(0x7E, 0x7E).second == 0xFC);

// Full-width Shift_JIS code of a half-width kana; *merged is set when the
// mark that follows it was taken into the code.
uint16_t han2zen(uint8_t kanaByte, uint8_t next, bool *merged) {
    // The byte must satisfy kana(), since it indexes the table without a check. Callers pass 0 as
    // `next` when nothing follows, which matches neither mark.
    const KanaRow &row = kHalfWidthKana[kanaByte - 0xA1];
    *merged = false;
    // A row without a voiced code leaves the mark unmerged. The mark is then converted as a kana
    // of its own in the caller's next round.
    if (next == 0xDE && row.voiced) {
        *merged = true;
        return row.voiced;
    }
    if (next == 0xDF && row.semiVoiced) {
        *merged = true;
        return row.semiVoiced;
    }
    return row.base;
}

// Writes JIS text: double-byte characters inside ESC $ B ... ESC ( J.
class JisWriter {
public:
    explicit JisWriter(Sink &out) : out_(out) {}

    bool pair(Pair jis) {
        uint8_t unit[5];
        size_t k = 0;
        // The opening escape goes into the same put as the character, so one result covers both.
        // The mode changes after that put succeeds, which keeps kanji_ in step with what was
        // written.
        if (!kanji_)
            for (uint8_t b : kOpen) unit[k++] = b;
        unit[k++] = jis.first;
        unit[k++] = jis.second;
        if (!out_.put(unit, k)) return false;
        kanji_ = true;
        return true;
    }

    bool single(const uint8_t *bytes, size_t n) {
        // Holds the three-byte closing escape and up to five bytes of text. Callers pass one or
        // two.
        uint8_t unit[8];
        size_t k = 0;
        if (kanji_)
            for (uint8_t b : kClose) unit[k++] = b;
        std::memcpy(unit + k, bytes, n);
        if (!out_.put(unit, k + n)) return false;
        kanji_ = false;
        return true;
    }
    bool single(uint8_t c) { return single(&c, 1); }

    // Returns to single bytes at the end of the text (when it fits).
    void end() {
        if (kanji_) out_.close(kClose, sizeof kClose);
    }

private:
    Sink &out_;
    bool kanji_ = false;
};

// JIS input: escape sequences switch double-byte mode, CR and LF end it.
// `pair` writes one double-byte character. The mode starts from and is left
// in `state`; unless the part is the last, an escape sequence or a pair cut
// by its end is left unread. Returns the bytes read.
template <typename PairWriter>
size_t from_jis(const uint8_t *s, size_t len, Sink &out, JisState &state, bool last, PairWriter pair) {
    // A reference into the caller's state, so a mode change outlives this call and the next part
    // continues in it.
    bool &doubleByte = state.doubleByte;
    size_t i = 0;
    while (i < len) {
        const uint8_t c = s[i];
        if (c == kEsc) {
            if (i + 1 >= len) {
                // The escape stays unread, to be seen again with the bytes that follow it. In the
                // last part a lone escape is dropped.
                if (!last) return i;
                i = len;
                break;
            }
            const uint8_t kind = s[i + 1];
            // ESC $ and ESC ( carry a third byte, which is skipped without being looked at. Other
            // escapes, ESC K among them, are two bytes long.
            const size_t seq = (kind == '$' || kind == '(') ? 3 : 2;
            // This has to come before the mode is changed, or a sequence cut by the end of the
            // part would take effect before it was read.
            if (len - i < seq && !last) return i;
            doubleByte = kind == '$' || kind == 'K';
            i = len - i < seq ? len : i + seq;
            continue;
        }
        if (c == '\r' || c == '\n') doubleByte = false;
        if (doubleByte && jis_byte(c) && i + 1 == len && !last) return i;
        // A byte that finds no valid partner here falls through and is written as a single byte,
        // with the mode left on.
        if (doubleByte && jis_byte(c) && i + 1 < len && jis_byte(s[i + 1])) {
            // On a full sink the index still points at the pair, so the count returned excludes
            // it.
            if (!pair(c, s[i + 1])) return i;
            i += 2;
            continue;
        }
        if (!out.put(c)) return i;
        ++i;
    }
    return i;
}

} // namespace

size_t jis_part_to_sjis(const uint8_t *s, size_t len, Sink &out, JisState &state, bool last) {
    // Example: ESC $ B 0x30 0x21 ESC ( J comes out as the two bytes 0x88 0x9F, the escapes leaving
    // no trace.
    return from_jis(s, len, out, state, last, [&](uint8_t c1, uint8_t c2) {
        const Pair p = jis_to_sjis_pair(c1, c2);
        const uint8_t u[2] = {p.first, p.second};
        return out.put(u, 2);
    });
}

size_t jis_part_to_euc(const uint8_t *s, size_t len, Sink &out, JisState &state, bool last) {
    return from_jis(s, len, out, state, last, [&](uint8_t c1, uint8_t c2) {
        const uint8_t u[2] = {static_cast<uint8_t>(c1 | 0x80), static_cast<uint8_t>(c2 | 0x80)};
        return out.put(u, 2);
    });
}

void jis_to_sjis(const uint8_t *s, size_t len, Sink &out) {
    JisState state;
    // The whole text is one last part, so nothing is held back for a later call and the count can
    // be ignored.
    jis_part_to_sjis(s, len, out, state, true);
}

void jis_to_euc(const uint8_t *s, size_t len, Sink &out) {
    JisState state;
    jis_part_to_euc(s, len, out, state, true);
}

void sjis_to_euc(const uint8_t *s, size_t len, Sink &out) {
    for (size_t i = 0; i < len;) {
        const uint8_t c = s[i];
        bool ok;
        // A lead that is the final byte has no trail to test. It is not a kana byte either, so it
        // is copied alone by the last branch.
        if (sjis_lead(c) && i + 1 < len) {
            const uint8_t t = s[i + 1];
            if (sjis_trail(t)) {
                const Pair p = sjis_to_jis_pair(c, t);
                // Example: 0x88 0x9F becomes row 0x30, cell 0x21, and with the high bits set 0xB0
                // 0xA1.
                const uint8_t u[2] = {static_cast<uint8_t>(p.first | 0x80), static_cast<uint8_t>(p.second | 0x80)};
                ok = out.put(u, 2);
            } else {
                // A pair with an invalid trail travels as it is.
                const uint8_t u[2] = {c, t};
                ok = out.put(u, 2);
            }
            i += 2;
        } else if (kana(c)) {
            // A half-width kana grows from one byte to two here, which is why the EUC-JP length of
            // a text can exceed its Shift_JIS length.
            const uint8_t u[2] = {kSs2, c};
            ok = out.put(u, 2);
            ++i;
        } else {
            ok = out.put(c);
            ++i;
        }
        if (!ok) return;
    }
}

void euc_to_sjis(const uint8_t *s, size_t len, Sink &out) {
    for (size_t i = 0; i < len;) {
        const uint8_t c = s[i];
        bool ok;
        // The single shifts 0x8E and 0x8F lie below 0xA1, so this test cannot take them for the
        // first half of a pair.
        if (euc_byte(c) && i + 1 < len && euc_byte(s[i + 1])) {
            const Pair p = jis_to_sjis_pair(c & 0x7F, s[i + 1] & 0x7F);
            const uint8_t u[2] = {p.first, p.second};
            ok = out.put(u, 2);
            i += 2;
        } else if (c == kSs2 && i + 1 < len && kana(s[i + 1])) {
            ok = out.put(s[i + 1]);
            i += 2;
        } else if (c == kSs3 && i + 2 < len && euc_byte(s[i + 1]) && euc_byte(s[i + 2])) {
            // A three-byte JIS X 0212 character is replaced by two question marks, as this
            // conversion maps two-byte pairs and half-width kana.
            ok = out.put("??", 2);
            i += 3;
        } else {
            ok = out.put(c);
            ++i;
        }
        if (!ok) return;
    }
}

void sjis_to_jis(const uint8_t *s, size_t len, Sink &out) {
    JisWriter w(out);
    for (size_t i = 0; i < len;) {
        const uint8_t c = s[i];
        bool ok;
        // Unlike sjis_to_euc, a lead with an invalid trail is written alone, and the trail is
        // examined afresh as the next character.
        if (sjis_lead(c) && i + 1 < len && sjis_trail(s[i + 1])) {
            ok = w.pair(sjis_to_jis_pair(c, s[i + 1]));
            i += 2;
        } else if (kana(c)) {
            bool merged;
            const uint16_t code = han2zen(c, i + 1 < len ? s[i + 1] : 0, &merged);
            ok = w.pair(sjis_to_jis_pair(code >> 8, code & 0xFF));
            i += merged ? 2 : 1;
        } else {
            ok = w.single(c);
            ++i;
        }
        // Leaves the loop instead of returning, so that w.end() still gets to close an open
        // double-byte run when the output is full.
        if (!ok) break;
    }
    w.end();
}

void euc_to_jis(const uint8_t *s, size_t len, Sink &out) {
    JisWriter w(out);
    for (size_t i = 0; i < len;) {
        const uint8_t c = s[i];
        bool ok;
        if (euc_byte(c) && i + 1 < len && euc_byte(s[i + 1])) {
            ok = w.pair({static_cast<uint8_t>(c & 0x7F), static_cast<uint8_t>(s[i + 1] & 0x7F)});
            i += 2;
        } else if (c == kSs2 && i + 1 < len && kana(s[i + 1])) {
            // In EUC-JP the mark has its own 0x8E prefix, so kana and mark take four bytes.
            // Without that second prefix no mark is passed on.
            const uint8_t mark = i + 3 < len && s[i + 2] == kSs2 ? s[i + 3] : 0;
            bool merged;
            const uint16_t code = han2zen(s[i + 1], mark, &merged);
            ok = w.pair(sjis_to_jis_pair(code >> 8, code & 0xFF));
            i += merged ? 4 : 2;
        } else if (c == kSs3 && i + 2 < len && euc_byte(s[i + 1]) && euc_byte(s[i + 2])) {
            // JIS X 0212 has no place in this form.
            ok = w.single(reinterpret_cast<const uint8_t *>("??"), 2);
            i += 3;
        } else {
            ok = w.single(c);
            ++i;
        }
        if (!ok) break;
    }
    w.end();
}

char *run_unbounded(Converter f, const char *src, char *dst) {
    if (!src || !dst) return dst;
    // No limit is given to the sink, so dst must have room for the full result. JIS can grow much:
    // one half-width kana becomes eight bytes, two escapes of three and a pair.
    Sink out(dst, Sink::kUnbounded);
    f(reinterpret_cast<const uint8_t *>(src), std::strlen(src), out);
    out.finish();
    return dst;
}

size_t output_length(Converter f, const char *src) {
    if (!src) return 0;
    // Runs the real converter without a buffer and takes the sink's count, so measuring follows
    // the same rules as converting.
    Sink out(nullptr, Sink::kUnbounded);
    f(reinterpret_cast<const uint8_t *>(src), std::strlen(src), out);
    return out.size();
}

} // namespace tq::cv

using namespace tq::cv;

extern "C" {

char *jis2shiftx(const char *src, char *dst) noexcept { return run_unbounded(jis_to_sjis, src, dst); }
char *jis2eucx(const char *src, char *dst) noexcept { return run_unbounded(jis_to_euc, src, dst); }
char *euc2shiftx(const char *src, char *dst) noexcept { return run_unbounded(euc_to_sjis, src, dst); }
char *euc2jisx(const char *src, char *dst) noexcept { return run_unbounded(euc_to_jis, src, dst); }
char *shift2eucx(const char *src, char *dst) noexcept { return run_unbounded(sjis_to_euc, src, dst); }
char *shift2jisx(const char *src, char *dst) noexcept { return run_unbounded(sjis_to_jis, src, dst); }

int eucLength(const char *sjis) noexcept { return static_cast<int>(output_length(sjis_to_euc, sjis)); }
int shiftLength(const char *euc) noexcept { return static_cast<int>(output_length(euc_to_sjis, euc)); }

int bytesInEucChar(const char *p) noexcept {
    if (!p || !*p) return 0;
    const auto c = static_cast<uint8_t>(*p);
    // The first byte alone decides, so the answer can reach past the end of a text that is cut
    // inside a character.
    if (c == kSs3) return 3;
    return c == kSs2 || euc_byte(c) ? 2 : 1;
}

int bytesInShiftChar(const char *p) noexcept {
    if (!p || !*p) return 0;
    return sjis_lead(static_cast<uint8_t>(*p)) ? 2 : 1;
}

int DetectJPCodeType(FILE *file) noexcept {
    using enum tq::cs::CodeSetId;
    // What the bytes told: nothing yet, or EUC-JP or Shift_JIS alike.
    constexpr int kNone = 0, kEither = 6;
    constexpr int kEuc = kEucJp, kSjis = kShiftJis;
    if (!file) return kNone;
    // Evidence that fits both forms sets kEither and reading goes on, since a later byte may still
    // settle it. Plain ASCII leaves kNone.
    int found = kNone;
    // A byte read after a possible lead that did not pair with it starts
    // the next character.
    int pending = EOF;
    auto next_byte = [&] {
        const int b = pending != EOF ? pending : std::getc(file);
        pending = EOF;
        return b;
    };
    for (int c = next_byte(); c != EOF; c = next_byte()) {
        if (c == kEsc) {
            // next_byte has just emptied `pending`, so reading the file directly here and below
            // skips nothing.
            const int k = std::getc(file);
            if (k == 'K') return kJis;
            if (k == '$') {
                const int f = std::getc(file);
                if (f == 'B' || f == '@') return kJis;
                pending = f;
            } else {
                pending = k;
            }
        } else if (in(c, 0x81, 0x8D) || in(c, 0x8F, 0x9F)) {
            return kSjis;
        } else if (in(c, 0xF0, 0xFE)) {
            return kEuc;
        } else if (c == kSs2) {
            const int n = std::getc(file);
            if (n == EOF) break;
            // EUC-JP allows 0xA1 to 0xDF after 0x8E, so these bytes mean that 0x8E was a Shift_JIS
            // lead.
            if (in(n, 0x40, 0x7E) || in(n, 0x80, 0xA0) || in(n, 0xE0, 0xFC)) return kSjis;
            if (kana(n)) found = kEither;
            else pending = n;
        } else if (kana(c)) {
            const int n = std::getc(file);
            if (n == EOF) break;
            // Bytes from 0xF0 up are no Shift_JIS lead here, so this must be the second half of an
            // EUC-JP pair.
            if (in(n, 0xF0, 0xFE)) return kEuc;
            if (in(n, 0xE0, 0xEF)) {
                // A kana and a Shift_JIS lead, or one EUC-JP pair: the
                // alignment is lost, so only bytes that occur in one form
                // alone can tell from here on.
                for (int b = std::getc(file); b != EOF; b = std::getc(file)) {
                    if (in(b, 0x81, 0x8D) || in(b, 0x8F, 0x9F)) return kSjis;
                    // 0xFD and 0xFE lie beyond the last Shift_JIS trail, 0xFC. 0x8E is left out of
                    // the test above because both forms use it.
                    if (in(b, 0xFD, 0xFE)) return kEuc;
                }
                return kEither;
            }
            if (kana(n)) found = kEither;
            else pending = n;
        } else if (in(c, 0xE0, 0xEF)) {
            const int n = std::getc(file);
            if (n == EOF) break;
            // An EUC-JP second byte starts at 0xA1, so a lower one can be a Shift_JIS trail alone.
            if (in(n, 0x40, 0x7E) || in(n, 0x80, 0xA0)) return kSjis;
            if (in(n, 0xFD, 0xFE)) return kEuc;
            if (in(n, 0xA1, 0xFC)) found = kEither;
            else pending = n;
        }
    }
    return found;
}

} // extern "C"
