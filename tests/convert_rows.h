// Rows of conversion cases for converters that copy, share or move: the
// target's bytes against golden bytes, the source's bytes after the call
// (a copying converter leaves them as they were), allocation failures at
// every step, and kinds refused with 310 that the source codec cannot
// decode (the source is built in memory). Include after status_alloc_probe.h
// in exactly one file of a test program.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert_alloc.h"

namespace convrows {

using convcheck::Case;
using convcheck::Convert;
using convcheck::Value;

enum Source : unsigned {
    kMoves = 0,     // moved members leave the source
    kKeeps = 1,     // the source encodes as before the call
    kShares = 2,    // the destination shares the source's blocks: never released
};

struct Row {
    Case c;
    unsigned source;
    bool copies;    // a wire copy inside: its allocation failures give 300
};

// Releases nothing a sharing destination holds.
inline void forget(Value &v) { std::memset(v.p, 0, v.side.size); }

inline void run(const std::string &script, const Row &row) {
    const Case &c = row.c;
    std::string label = std::string(c.from) + " -> " + (c.to ? c.to : "(refused)");
    Value src(c.source), dst(c.target);
    convcheck::decode_source(script, c.from, src);
    std::memset(dst.p, convcheck::kPoison, c.target.size);
    EXPECT_EQ(c.convert(src.p, dst.p), c.want) << label;
    if (c.want == 0)
        convcheck::expect_encodes(dst, golden_case(script, c.to), label);
    else
        EXPECT_TRUE(convcheck::all_zero(dst.p, c.target.size)) << label << ": destination not zeroed";
    if (row.source & kKeeps) convcheck::expect_encodes(src, golden_case(script, c.from), label + ": source");
    if (row.source & kShares) forget(dst);
}

// Every allocation of each successful row fails in turn: 154 (or 300 from a
// wire copy), the destination zeroed, no leak (the sanitizer build), and a
// copying converter's source unchanged.
inline void run_allocation_failures(const std::string &script, const Row *rows, size_t n) {
    for (size_t i = 0; i < n; ++i) run(script, rows[i]);  // first use set-up
    long failed = 0;
    for (size_t i = 0; i < n; ++i) {
        const Row &row = rows[i];
        const Case &c = row.c;
        if (c.want != 0) continue;
        failed += convcheck::fail_each_allocation(
            script, c,
            [&](unsigned int r, Value &src, Value &dst, long k) {
                std::string label = std::string(c.from) + " allocation " + std::to_string(k);
                EXPECT_TRUE(r == 154 || (row.copies && r == 300)) << label << ": " << r;
                EXPECT_TRUE(convcheck::all_zero(dst.p, c.target.size)) << label;
                if (row.source & kKeeps)
                    convcheck::expect_encodes(src, golden_case(script, c.from), label);
            },
            [&](unsigned int r, Value &dst) {
                EXPECT_EQ(r, 0u) << c.from;
                if (row.source & kShares) forget(dst);
            });
    }
    EXPECT_GT(failed, 0) << "no allocation was made to fail";
}

// A union whose kind the converter refuses: 310 and a zeroed destination.
struct Refusal {
    const char *what;
    Convert convert;
    size_t source_size, target_size;
    unsigned int kind;      // the first word of the source; the rest zero
};

inline void run_refusal(const Refusal &f) {
    std::string src(f.source_size, '\0'), dst(f.target_size, static_cast<char>(convcheck::kPoison));
    std::memcpy(src.data(), &f.kind, sizeof f.kind);
    EXPECT_EQ(f.convert(src.data(), dst.data()), 310u) << f.what << " kind " << f.kind;
    EXPECT_TRUE(convcheck::all_zero(dst.data(), dst.size())) << f.what << " kind " << f.kind;
}

// Null arguments: 233 either way, the other argument untouched.
struct Nulls {
    const char *what;
    Convert convert;
};

inline void run_nulls(const Nulls &n) {
    alignas(16) unsigned char block[4096];
    std::memset(block, convcheck::kPoison, sizeof block);
    EXPECT_EQ(n.convert(nullptr, block), 233u) << n.what;
    EXPECT_EQ(n.convert(block, nullptr), 233u) << n.what;
    EXPECT_EQ(n.convert(nullptr, nullptr), 233u) << n.what;
    for (unsigned char b : block) ASSERT_EQ(b, convcheck::kPoison) << n.what;
}

}  // namespace convrows
