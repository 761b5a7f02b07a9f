/*
 * Draws values from one seeded generator, so the order of calls decides what each call returns.
 * Nesting depth, kept by the Depth guard, makes lists empty and options absent once it passes
 * kMaxDepth.
 */
#include "tq_fill.h"

#include <algorithm>

namespace {
constexpr int kMaxDepth = 4;
constexpr unsigned kMaxText = 40;
constexpr unsigned kMaxList = 4;
constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-.";
}  // namespace

char *TqFill::text(unsigned bound) {
    if (pick(8) == 0) return nullptr;
    unsigned limit = bound ? std::min(bound, kMaxText) : kMaxText;
    unsigned n = pick(limit + 1);
    char *s = static_cast<char *>(std::malloc(n + 1));
    for (unsigned i = 0; i < n; ++i) s[i] = kChars[pick(sizeof kChars - 1)];
    s[n] = 0;
    return s;
}

void TqFill::inplace_text(char *array, size_t size, unsigned bound) {
    // Random bytes go in first so that those after the terminator stay arbitrary. Unlike in
    // text(), a bound of 0 here means an empty text.
    bytes(array, size);
    unsigned limit = std::min<unsigned>({bound, kMaxText, static_cast<unsigned>(size - 1)});
    unsigned n = pick(limit + 1);
    for (unsigned i = 0; i < n; ++i) array[i] = kChars[pick(sizeof kChars - 1)];
    array[n] = 0;
}

char *TqFill::blob(unsigned bound, unsigned *length) {
    unsigned limit = bound ? std::min(bound, 64u) : 64u;
    *length = pick(limit + 1);
    if (*length == 0) return nullptr;
    char *p = static_cast<char *>(std::malloc(*length));
    bytes(p, *length);
    return p;
}

unsigned TqFill::count(unsigned bound) {
    // A forced count serves one call and comes before the depth and bound checks, so paired lists
    // stay equal in length even when deeply nested.
    if (has_forced_) {
        has_forced_ = false;
        return forced_;
    }
    if (depth_ > kMaxDepth) return 0;
    unsigned limit = bound ? std::min(bound, kMaxList) : kMaxList;
    return pick(limit + 1);
}

bool TqFill::present() { return depth_ <= kMaxDepth && pick(2) == 0; }

unsigned TqFill::none_of(std::initializer_list<long long> values) {
    for (;;) {
        unsigned v = static_cast<unsigned>(rng_() % 1000);
        if (std::find(values.begin(), values.end(), static_cast<long long>(v)) == values.end()) return v;
    }
}
