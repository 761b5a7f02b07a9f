// Big5 and EUC-TW (CNS 11643) through range tables over character orders.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/convert_internal.h"
#include "tq/convert.h"

namespace tq::cv {
namespace {

// A run of characters whose orders rise in step on both sides.
struct RangeRow {
    // Both ends are inclusive, so a run of one character has first equal to last.
    uint32_t first, last;           // orders on the source side
    // In kBig5ToCns these orders count from 0 within one plane; in kCnsToBig5 they are Big5
    // orders.
    uint32_t otherFirst, otherLast; // orders on the other side
    // Needed only towards EUC-TW. On the way back the plane is already folded into the source
    // order.
    uint8_t plane;                  // CNS plane of the run
};

#include "platform/cns_tables.inc"

// 94 lead bytes A1..FE times 157 trail bytes, 63 in 40..7E and 94 in A1..FE, so orders run from 0
// to 14757.
constexpr uint32_t kBig5Orders = 94 * 157;
constexpr uint32_t kPlaneOrders = 94 * 94; // 8836
constexpr uint8_t kSs2 = 0x8E;

// Equal lengths on both sides keep otherFirst + (order - first) inside the run, and strictly
// rising rows without overlap let find search by halves. A table edit that breaks either stops the
// build.
template <size_t N>
constexpr bool well_formed(const RangeRow (&rows)[N]) {
    for (size_t i = 0; i < N; ++i) {
        const RangeRow &r = rows[i];
        if (r.last < r.first || r.otherLast - r.otherFirst != r.last - r.first) return false;
        if (r.plane < 1 || r.plane > 16) return false;
        if (i > 0 && rows[i - 1].last >= r.first) return false;
    }
    return true;
}
static_assert(well_formed(kBig5ToCns) && well_formed(kCnsToBig5));

// The row that covers an order, or null.
template <size_t N>
const RangeRow *find(const RangeRow (&rows)[N], uint32_t order) {
    const RangeRow *end = rows + N;
    // This finds the first row that starts beyond the order, so the row before it is the one
    // candidate. With rows starting at 10 and 20, order 15 lands on 20 and steps back to 10.
    const RangeRow *r = std::upper_bound(rows, end, order, [](uint32_t o, const RangeRow &row) { return o < row.first; });
    if (r == rows) return nullptr;
    --r;
    // Rows may leave gaps, so the candidate can still end before the order.
    return order <= r->last ? r : nullptr;
}

constexpr bool in(uint8_t c, uint8_t lo, uint8_t hi) { return c >= lo && c <= hi; }
constexpr bool big5_lead(uint8_t c) { return in(c, 0xA1, 0xFE); }
constexpr bool big5_trail(uint8_t c) { return in(c, 0x40, 0x7E) || in(c, 0xA1, 0xFE); }
constexpr bool cns_byte(uint8_t c) { return in(c, 0xA1, 0xFE); }

constexpr uint32_t big5_order(uint8_t lead, uint8_t trail) {
    // A1 40 gives 25277 + 64 - 25375 + 34 = 0. The 34 closes the gap between trails 7E and A1. The
    // sum may dip below zero on the way, which unsigned arithmetic undoes.
    return lead * 157u + trail - 25375u + (trail < 0xA1 ? 34u : 0u);
}
constexpr uint32_t cns_order(uint8_t lead, uint8_t trail) { return lead * 94u + trail - 15295u; }

struct Code {
    uint8_t lead, trail;
};
constexpr Code big5_code(uint32_t order) {
    unsigned trail = order % 157 + 64;
    // Skips the 34 unused values after 7E: order 63 gives 127, which becomes A1.
    if (trail >= 127) trail += 34;
    return {static_cast<uint8_t>(order / 157 + 161), static_cast<uint8_t>(trail)};
}
constexpr Code cns_code(uint32_t order) {
    return {static_cast<uint8_t>(order / 94 + 161), static_cast<uint8_t>(order % 94 + 161)};
}

static_assert(big5_order(0xA1, 0x40) == 0 && big5_order(0xA1, 0x7E) == 62 && big5_order(0xA1, 0xA1) == 63);
static_assert(big5_code(63).trail == 0xA1 && big5_code(62).trail == 0x7E && big5_code(kBig5Orders - 1).lead == 0xFE);
static_assert(cns_order(0xA1, 0xA1) == 0 && cns_code(kPlaneOrders - 1).trail == 0xFE);

// EUC-TW bytes of a CNS order in a plane: two bytes in plane 1, else
// 8E, A0 + plane and two bytes. Returns the byte count.
size_t euc_tw_bytes(uint32_t order, uint8_t plane, uint8_t out[4]) {
    const Code c = cns_code(order);
    size_t k = 0;
    // Plane 1 is always written in its short form, even if the text once held it as 8E A1 and two
    // bytes.
    if (plane != 1) {
        out[k++] = kSs2;
        out[k++] = static_cast<uint8_t>(0xA0 + plane);
    }
    out[k++] = c.lead;
    out[k++] = c.trail;
    return k;
}

// EUC-TW bytes of one Big5 character; 0 when it has no counterpart.
size_t big5_char_to_cns(uint8_t lead, uint8_t trail, uint8_t out[4]) {
    const uint32_t order = big5_order(lead, trail);
    const RangeRow *r = find(kBig5ToCns, order);
    if (!r) return 0;
    return euc_tw_bytes(r->otherFirst + (order - r->first), r->plane, out);
}

} // namespace

// Bytes that form no Big5 pair are copied singly. A lead byte with a bad trail or at the end of
// the input uses up just itself, so the next byte is judged afresh.
void big5_to_cns(const uint8_t *s, size_t len, Sink &out) {
    for (size_t i = 0; i < len;) {
        const uint8_t c = s[i];
        bool ok;
        if (big5_lead(c) && i + 1 < len && big5_trail(s[i + 1])) {
            uint8_t u[4];
            const size_t k = big5_char_to_cns(c, s[i + 1], u);
            // A well-formed pair without a counterpart still takes two columns of output.
            ok = k ? out.put(u, k) : out.put("??", 2);
            i += 2;
        } else {
            ok = out.put(c);
            ++i;
        }
        // A refused put ends the conversion at once.
        if (!ok) return;
    }
}

void cns_to_big5(const uint8_t *s, size_t len, Sink &out) {
    for (size_t i = 0; i < len;) {
        const uint8_t c = s[i];
        uint32_t order;
        size_t take;
        // 8E lies outside A1..FE, so this test cannot swallow the start of a four-byte form.
        if (cns_byte(c) && i + 1 < len && cns_byte(s[i + 1])) {
            order = cns_order(c, s[i + 1]);
            take = 2;
        } else if (c == kSs2 && i + 3 < len && in(s[i + 1], 0xA1, 0xB0) && cns_byte(s[i + 2]) &&
                   cns_byte(s[i + 3])) {
            // The constant is A1 times 8836, so plane 1 starts at order 0 and plane 2 (8E A2) at
            // 8836. Both spellings of plane 1 thus reach the same row.
            order = s[i + 1] * kPlaneOrders + cns_order(s[i + 2], s[i + 3]) - 1422596u;
            take = 4;
        } else {
            if (!out.put(c)) return;
            ++i;
            continue;
        }
        const RangeRow *r = find(kCnsToBig5, order);
        bool ok;
        if (r) {
            const Code b = big5_code(r->otherFirst + (order - r->first));
            const uint8_t u[2] = {b.lead, b.trail};
            ok = out.put(u, 2);
        } else {
            // Four-byte characters without a counterpart also shrink to two marks.
            ok = out.put("??", 2);
        }
        if (!ok) return;
        i += take;
    }
}

} // namespace tq::cv

using namespace tq::cv;

extern "C" {

char *big2euchx(const char *src, char *dst) noexcept { return run_unbounded(big5_to_cns, src, dst); }
char *euch2bigx(const char *src, char *dst) noexcept { return run_unbounded(cns_to_big5, src, dst); }

// The argument is in the other encoding than the name says: EUC-TW text goes in and the length of
// its Big5 form comes out. euchLength mirrors this.
int big5Length(const char *euch) noexcept { return static_cast<int>(output_length(cns_to_big5, euch)); }
int euchLength(const char *big5) noexcept { return static_cast<int>(output_length(big5_to_cns, big5)); }

// Order 0 gives A140. Since a real lead byte is at least A1, 0 can stand for an order out of
// range.
unsigned int Big5Code(int order) noexcept {
    if (order < 0 || static_cast<uint32_t>(order) >= kBig5Orders) return 0;
    const Code c = big5_code(static_cast<uint32_t>(order));
    return c.lead * 256u + c.trail;
}

// Covers one plane only, so orders 0 to 8835 give A1A1 to FEFE.
unsigned int CnsCode(int order) noexcept {
    if (order < 0 || static_cast<uint32_t>(order) >= kPlaneOrders) return 0;
    const Code c = cns_code(static_cast<uint32_t>(order));
    return c.lead * 256u + c.trail;
}

// Converts just the first character and ignores what follows. The result is up to four bytes, so
// out needs room for five with the terminator.
int Big5ToCnsCodeConvert(const char *big5, char *out) noexcept {
    if (!out) return -1;
    // Cleared before any other check, so a failure leaves an empty string.
    out[0] = '\0';
    if (!big5) return -1;
    const auto lead = static_cast<uint8_t>(big5[0]);
    if (!big5_lead(lead)) return -1;
    // Read only after a valid lead byte, so an empty string is not read past its end; after a lone
    // lead byte this is the terminator, which is no trail.
    const auto trail = static_cast<uint8_t>(big5[1]);
    if (!big5_trail(trail)) return -1;
    uint8_t u[4];
    const size_t k = big5_char_to_cns(lead, trail, u);
    if (!k) return -1;
    std::memcpy(out, u, k);
    out[k] = '\0';
    return 0;
}

} // extern "C"
