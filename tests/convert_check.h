// Conversion cases between layouts: decode a source value from golden
// bytes, convert it into a poison-filled destination, encode the
// destination with the target layout's codec and compare with the
// expected golden bytes; round trips; allocation failures at every
// allocation of a conversion.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "codec_check.h"

namespace convcheck {

using Convert = unsigned int (*)(void *, void *);

template <class S, class D> Convert as_convert(unsigned int (*f)(S *, D *)) {
    return reinterpret_cast<Convert>(f);
}
template <class T> xdrproc_t as_codec(int (*c)(XDR *, T *)) { return reinterpret_cast<xdrproc_t>(c); }

struct Side {
    xdrproc_t codec;
    size_t size;
};
template <class T> Side side(int (*c)(XDR *, T *)) { return {as_codec(c), sizeof(T)}; }

struct Case {
    const char *from;       // golden case of the source
    Side source;
    Convert convert;
    Side target;
    unsigned int want;      // result
    const char *to;         // golden case of the result (want 0)
};

constexpr unsigned char kPoison = 0xA5;

inline bool all_zero(const void *p, size_t n) {
    auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

// A decoded block released with its codec in free mode.
struct Value {
    Value(Side s) : side(s), p(std::calloc(1, s.size)) {}
    ~Value() {
        slxdr_free(nullptr, side.codec, p);
        std::free(p);
    }
    Value(const Value &) = delete;
    Value &operator=(const Value &) = delete;
    Side side;
    void *p;
};

inline void decode_source(const std::string &script, const char *name, Value &v) {
    const Bytes &wire = golden_case(script, name);
    ASSERT_FALSE(wire.empty()) << name;
    Decoded d = decode_with(v.side.codec, wire, v.p);
    ASSERT_TRUE(d.ok && d.left == 0) << name;
}

inline void expect_encodes(Value &v, const Bytes &want, const std::string &label) {
    bool ok = false;
    Bytes got = encode_with(v.side.codec, v.p, ok);
    EXPECT_TRUE(ok) << label;
    EXPECT_EQ(hex(got), hex(want)) << label;
}

// One case: the result and the destination's bytes (or its zeroes).
inline void run(const std::string &script, const Case &c) {
    std::string label = std::string(c.from) + " -> " + (c.to ? c.to : "(refused)");
    Value src(c.source), dst(c.target);
    decode_source(script, c.from, src);
    std::memset(dst.p, kPoison, c.target.size);
    EXPECT_EQ(c.convert(src.p, dst.p), c.want) << label;
    if (c.want == 0)
        expect_encodes(dst, golden_case(script, c.to), label);
    else
        EXPECT_TRUE(all_zero(dst.p, c.target.size)) << label << ": destination not zeroed";
}

// Up and back: the round trip gives the source's bytes.
inline void run_round_trip(const std::string &script, const char *from, Side a, Convert there, Side b,
                           Convert back) {
    Value src(a), mid(b), end(a);
    decode_source(script, from, src);
    std::memset(mid.p, kPoison, b.size);
    std::memset(end.p, kPoison, a.size);
    ASSERT_EQ(there(src.p, mid.p), 0u) << from;
    ASSERT_EQ(back(mid.p, end.p), 0u) << from;
    expect_encodes(end, golden_case(script, from), std::string(from) + " round trip");
}

// A table of round trips: from is the golden case of a source of side a,
// converted there into side b and back.
struct RoundTrip {
    const char *from;
    Side a;
    Convert there;
    Side b;
    Convert back;
};

template <size_t N> void run_round_trips(const std::string &script, const RoundTrip (&trips)[N]) {
    for (const RoundTrip &t : trips) run_round_trip(script, t.from, t.a, t.there, t.b, t.back);
}

}  // namespace convcheck
