// The allocation sweep the in-process call tests share: a call run again
// and again with its first, second, ... allocation failing, each run that
// ends in 300 checked for not having reached the host and for leaving no
// status entry. Include after status_alloc_probe.h.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>

#include "status_alloc_probe.h"
#include "tqi_fake_host.h"

namespace fake {

// Runs call(&status) with its n-th allocation failing, n = 0, 1, ..., until
// a run meets no failing allocation (at most `runs` runs); after() runs
// after each run, before its checks. Returns how many runs ended in 300.
template <class Call, class After>
unsigned copy_failure_sweep(Host &host, const std::string &name, long runs, const Call &call,
                            const After &after) {
    unsigned copyFailures = 0;
    for (long n = 0; n < runs; ++n) {
        SCOPED_TRACE(name + " failing allocation " + std::to_string(n));
        host.take();
        TQStatusList status{};
        alloc_probe::state.fail_in = n;
        const unsigned r = call(&status);
        const bool failed = alloc_probe::state.fail_in < 0;
        alloc_probe::state.fail_in = -1;
        bool hostCalled = false;
        for (const auto &e : host.take()) hostCalled |= e.kind == Ev::kProc;
        after();
        if (r == 300) {
            ++copyFailures;
            EXPECT_FALSE(hostCalled);
            EXPECT_EQ(status.count, 0u);
        }
        FreeTQStatusList(&status, 0);
        if (!failed) break;
    }
    return copyFailures;
}

template <class Call>
unsigned copy_failure_sweep(Host &host, const std::string &name, long runs, const Call &call) {
    return copy_failure_sweep(host, name, runs, call, [] {});
}

// Runs call() with its n-th allocation failing, n = 0, 1, ... (at most
// `runs` runs) until a run meets no failing allocation, which must succeed.
// A run whose failure came before the host call must end in one of
// `ended`; at least one run must meet a failing allocation. Kept out of
// line: inlined into a test body, GCC 12 misreads the trace vector's
// release as freeing a non-heap object.
template <class Call>
[[gnu::noinline]] void failing_allocation_sweep(Host &host, TQStatusList &status, long runs,
                              std::initializer_list<unsigned> ended, const Call &call) {
    unsigned failures = 0;
    for (long n = 0; n < runs; ++n) {
        host.take();
        unsigned r;
        bool fired;
        {
            alloc_probe::FailAfter fail(n);
            r = call();
            fired = fail.fired();
        }
        const bool called = host_called(host.take());
        FreeTQStatusList(&status, 0);
        if (!fired) {
            EXPECT_EQ(r, 0u);
            break;
        }
        ++failures;
        // A failure before the host call ends the call; the host's own
        // allocations would not.
        if (!called) {
            EXPECT_TRUE(std::find(ended.begin(), ended.end(), r) != ended.end()) << n << " " << r;
        }
    }
    EXPECT_GT(failures, 0u);
}

}  // namespace fake
