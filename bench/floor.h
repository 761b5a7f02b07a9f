// The floors the codec benchmarks are measured against, shared by the floor
// programs (floor/*.cpp):
//  - decode and free: the same allocations in the same order as libtq's
//    decoder makes them, each block filled by one memcpy, then the same
//    frees in the same order. The order and sizes are recorded once, outside
//    the timing, by running libtq's codec with malloc interposed; the timed
//    replay calls glibc's allocator directly.
//  - encode: a hand-written encoder of the same bytes (Writer below); each
//    floor program checks once that its bytes are libtq's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace floorbench {

// ---- Recording the allocations of one decode + free

struct Event {
    void *block;
    size_t size;
    bool allocated;   // an allocation of size bytes, or a free
};

inline bool g_recording = false;
inline Event g_events[1u << 22];
inline size_t g_eventCount = 0;

inline void note(void *block, size_t size, bool allocated) {
    if (g_recording && block != nullptr && g_eventCount < sizeof g_events / sizeof g_events[0])
        g_events[g_eventCount++] = {block, size, allocated};
}

// The allocations and frees of one run, by index.
struct Trace {
    std::vector<size_t> sizes;     // allocation i: its size
    std::vector<uint32_t> frees;   // the allocations freed, in order
    size_t bytes = 0;
};

template <class Run> Trace record(Run run) {
    g_eventCount = 0;
    g_recording = true;
    run();
    g_recording = false;
    Trace t;
    std::unordered_map<void *, uint32_t> live;   // block -> its allocation
    for (size_t i = 0; i < g_eventCount; ++i) {
        const Event &e = g_events[i];
        if (e.allocated) {
            live[e.block] = static_cast<uint32_t>(t.sizes.size());
            t.sizes.push_back(e.size);
            t.bytes += e.size;
            continue;
        }
        auto found = live.find(e.block);
        if (found != live.end()) {
            t.frees.push_back(found->second);
            live.erase(found);
        }
    }
    return t;
}

// ---- Replaying it

enum class Part { Decode, Free, Both };

// Allocates every block of the trace and fills it from src (the wire bytes,
// cycled), then frees them in the recorded order.
inline void replay(benchmark::State &st, const Trace &t, const std::vector<char> &src, Part part) {
    std::vector<void *> blocks(t.sizes.size());
    size_t biggest = 0;
    for (size_t s : t.sizes) biggest = s > biggest ? s : biggest;
    std::vector<char> source(src);
    if (source.size() < biggest + 1) source.resize(biggest + 1, 'x');
    for (auto _ : st) {
        if (part == Part::Free) st.PauseTiming();
        size_t at = 0;
        for (size_t i = 0; i < t.sizes.size(); ++i) {
            size_t n = t.sizes[i];
            if (at + n > source.size()) at = 0;
            void *p = __libc_malloc(n);
            std::memcpy(p, source.data() + at, n);
            at += n;
            blocks[i] = p;
        }
        benchmark::DoNotOptimize(blocks.data());
        if (part == Part::Free) st.ResumeTiming();
        if (part == Part::Decode) st.PauseTiming();
        for (uint32_t i : t.frees) __libc_free(blocks[i]);
        if (part == Part::Decode) st.ResumeTiming();
    }
}

// ---- A hand-written encoder's writer: big-endian units, padded bytes

struct Writer {
    char *p;
    char *end;
    bool ok = true;

    Writer(char *buf, size_t size) : p(buf), end(buf + size) {}

    void u32(uint32_t v) {
        if (end - p < 4) {
            ok = false;
            return;
        }
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
        p += 4;
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        u32(static_cast<uint32_t>(v >> 32));
        u32(static_cast<uint32_t>(v));
    }
    void fixed(const char *data, uint32_t n) {
        uint32_t all = (n + 3) & ~3u;
        if (static_cast<size_t>(end - p) < all) {
            ok = false;
            return;
        }
        if (n & 3) std::memset(p + all - 4, 0, 4);
        std::memcpy(p, data, n);
        p += all;
    }
    void bytes(const char *data, uint32_t n) {
        u32(n);
        fixed(data, n);
    }
    void text(const char *s) {
        if (s == nullptr) s = "";
        bytes(s, static_cast<uint32_t>(std::strlen(s)));
    }
};

// Aborts unless the hand encoder's bytes are those of libtq's codec.
inline void check_same(const char *what, const char *ours, size_t ourLength, const char *hand, size_t handLength) {
    if (ourLength != handLength || std::memcmp(ours, hand, ourLength) != 0) {
        std::fprintf(stderr, "%s: the hand encoder's bytes differ from libtq's\n", what);
        std::abort();
    }
}

}  // namespace floorbench

// malloc interposed for the recording (the replay calls glibc directly).
#define FLOOR_INTERPOSE_MALLOC()                                                                     \
    extern "C" void *malloc(size_t n) {                                                              \
        void *p = __libc_malloc(n);                                                                  \
        floorbench::note(p, n, true);                                                                      \
        return p;                                                                                    \
    }                                                                                                \
    extern "C" void *calloc(size_t n, size_t size) {                                                 \
        void *p = __libc_calloc(n, size);                                                            \
        floorbench::note(p, n * size, true);                                                               \
        return p;                                                                                    \
    }                                                                                                \
    extern "C" void *realloc(void *old, size_t n) {                                                  \
        void *p = __libc_realloc(old, n);                                                            \
        if (old) floorbench::note(old, 0, false);                                                           \
        floorbench::note(p, n, true);                                                                      \
        return p;                                                                                    \
    }                                                                                                \
    extern "C" void free(void *p) {                                                                  \
        if (p) floorbench::note(p, 0, false);                                                               \
        __libc_free(p);                                                                              \
    }
