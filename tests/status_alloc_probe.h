// Allocation probe for one test program: replaces malloc, calloc, realloc
// and free of the whole process with forwarders to the next definitions
// (the C library's, or the sanitizer's), so that a test can make a chosen
// allocation fail and see the sizes asked for. Include it in exactly one
// source file of a test program; the program must stay single-threaded
// while a probe is armed.
//
// The forwarders are not instrumented: the sanitizer runtime calls them
// before its own set-up is complete. Allocations made while the next
// definitions are being looked up come from a small static arena.
#pragma once

#include <dlfcn.h>

#include <cstddef>
#include <cstring>
#include <vector>

#define TQ_PROBE_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined")))

namespace alloc_probe {

using MallocFn = void *(*)(size_t);
using CallocFn = void *(*)(size_t, size_t);
using ReallocFn = void *(*)(void *, size_t);
using FreeFn = void (*)(void *);

struct State {
    MallocFn next_malloc;
    CallocFn next_calloc;
    ReallocFn next_realloc;
    FreeFn next_free;
    bool resolving;
    long fail_in;            // allocations left before one fails; -1: none fails
    bool fail_all;           // every allocation fails
    bool recording;
    size_t sizes[64];        // sizes asked for while recording
    unsigned recorded;
    alignas(16) char arena[1 << 16];
    size_t arena_used;
};
inline State state{nullptr, nullptr, nullptr, nullptr, false, -1, false, false, {}, 0, {}, 0};

TQ_PROBE_UNINSTRUMENTED inline bool in_arena(const void *p) {
    return p >= state.arena && p < state.arena + sizeof state.arena;
}

TQ_PROBE_UNINSTRUMENTED inline void *arena_alloc(size_t n) {
    n = (n + 15) & ~size_t{15};
    if (state.arena_used + n > sizeof state.arena) return nullptr;
    void *p = state.arena + state.arena_used;
    state.arena_used += n;
    return p;
}

TQ_PROBE_UNINSTRUMENTED inline bool ready() {
    if (state.next_free != nullptr) return true;
    if (state.resolving) return false;
    state.resolving = true;
    auto m = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    auto c = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    auto r = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    auto f = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    state.next_malloc = m;
    state.next_calloc = c;
    state.next_realloc = r;
    state.next_free = f;
    state.resolving = false;
    return true;
}

// True when this allocation is the one to fail; records its size.
TQ_PROBE_UNINSTRUMENTED inline bool refuse(size_t size) {
    if (state.recording && state.recorded < sizeof state.sizes / sizeof state.sizes[0])
        state.sizes[state.recorded++] = size;
    if (state.fail_all) return true;
    if (state.fail_in < 0) return false;
    if (state.fail_in == 0) {
        state.fail_in = -1;
        return true;
    }
    --state.fail_in;
    return false;
}

// Makes the allocation after the next n succeed fail (0: the next one).
class FailAfter {
public:
    explicit FailAfter(long n) { state.fail_in = n; }
    ~FailAfter() { state.fail_in = -1; }
    FailAfter(const FailAfter &) = delete;
    FailAfter &operator=(const FailAfter &) = delete;
    // Whether the failure has happened.
    bool fired() const { return state.fail_in == -1; }
};

// Makes every allocation fail while it lives.
class FailAll {
public:
    FailAll() { state.fail_all = true; }
    ~FailAll() { state.fail_all = false; }
    FailAll(const FailAll &) = delete;
    FailAll &operator=(const FailAll &) = delete;
};

// Records the sizes of the allocations made while it lives.
class Recorder {
public:
    Recorder() {
        state.recorded = 0;
        state.recording = true;
    }
    ~Recorder() { state.recording = false; }
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
    std::vector<size_t> sizes() const {
        state.recording = false;
        std::vector<size_t> out(state.sizes, state.sizes + state.recorded);
        state.recording = true;
        return out;
    }
};

}  // namespace alloc_probe

extern "C" TQ_PROBE_UNINSTRUMENTED void *malloc(size_t size) {
    using namespace alloc_probe;
    if (!ready()) return arena_alloc(size);
    if (refuse(size)) return nullptr;
    return state.next_malloc(size);
}

extern "C" TQ_PROBE_UNINSTRUMENTED void *calloc(size_t count, size_t size) {
    using namespace alloc_probe;
    if (!ready()) return arena_alloc(count * size);   // the arena is zero-filled
    if (refuse(count * size)) return nullptr;
    return state.next_calloc(count, size);
}

extern "C" TQ_PROBE_UNINSTRUMENTED void *realloc(void *block, size_t size) {
    using namespace alloc_probe;
    if (in_arena(block) || !ready()) {
        void *moved = arena_alloc(size);
        if (moved != nullptr && block != nullptr) std::memcpy(moved, block, size);
        return moved;
    }
    if (refuse(size)) return nullptr;
    return state.next_realloc(block, size);
}

extern "C" TQ_PROBE_UNINSTRUMENTED void free(void *block) {
    using namespace alloc_probe;
    if (block == nullptr || in_arena(block) || !ready()) return;
    state.next_free(block);
}
