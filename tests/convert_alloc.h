// Allocation failures of layout conversions: every allocation of a
// successful case fails in turn. Replaces the process's allocator (see
// status_alloc_probe.h): include it in one source file of a test program.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "convert_check.h"
#include "status_alloc_probe.h"

namespace convcheck {

// Case c (one that succeeds) run again with its k-th allocation failing,
// for k = 0, 1, ... until none fails: each failing run calls
// failed(result, source, destination, k), the run in which nothing failed
// calls done(result, destination). Gives how many runs failed.
template <class Failed, class Done>
long fail_each_allocation(const std::string &script, const Case &c, Failed failed, Done done) {
    long count = 0;
    for (long k = 0;; ++k) {
        Value src(c.source), dst(c.target);
        decode_source(script, c.from, src);
        std::memset(dst.p, kPoison, c.target.size);
        unsigned int r;
        bool fired;
        {
            alloc_probe::FailAfter fail(k);
            r = c.convert(src.p, dst.p);
            fired = fail.fired();
        }
        if (!fired) {
            done(r, dst);
            return count;
        }
        ++count;
        failed(r, src, dst, k);
    }
}

// Each case that succeeds is run again with its k-th allocation failing,
// for k = 0, 1, ... until none fails: the result is 154 and the destination
// zeroed; the sanitizer build reports any block left behind.
template <size_t N> void run_allocation_failures(const std::string &script, const Case (&cases)[N]) {
    // Once through first: what the library sets up on first use (the code
    // set, the thread's state) is not part of a conversion.
    for (const Case &c : cases) run(script, c);
    long failed = 0;
    for (const Case &c : cases) {
        if (c.want != 0) continue;
        failed += fail_each_allocation(
            script, c,
            [&c](unsigned int r, Value &, Value &dst, long k) {
                EXPECT_EQ(r, 154u) << c.from << " allocation " << k;
                EXPECT_TRUE(all_zero(dst.p, c.target.size)) << c.from << " allocation " << k;
            },
            [&c](unsigned int r, Value &) { EXPECT_EQ(r, 0u) << c.from; });
    }
    EXPECT_GT(failed, 0) << "no conversion allocated";
}

// A union of which only the kind is set (the first member of each): the
// converter refuses it with want and leaves the poisoned destination zeroed.
struct KindCase {
    Convert convert;
    size_t source_size;
    unsigned int kind;
    size_t target_size;
    unsigned int want;
};

template <size_t N> void run_kinds(const KindCase (&cases)[N]) {
    for (const KindCase &c : cases) {
        void *src = std::calloc(1, c.source_size), *dst = std::malloc(c.target_size);
        ASSERT_TRUE(src != nullptr && dst != nullptr);
        std::memcpy(src, &c.kind, sizeof c.kind);
        std::memset(dst, kPoison, c.target_size);
        EXPECT_EQ(c.convert(src, dst), c.want) << "kind " << c.kind;
        EXPECT_TRUE(all_zero(dst, c.target_size)) << "kind " << c.kind;
        std::free(src);
        std::free(dst);
    }
}

}  // namespace convcheck
