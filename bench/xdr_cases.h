// The XDR benchmark cases, written once for both sides: this header is
// compiled against libtq (bench_xdr.cpp) and against libtirpc
// (peer/xdr_peer.cpp), each of which defines the XDR_* adapter macros first.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace xdrbench {

constexpr unsigned kInts = 1000000;
constexpr unsigned kStrings = 100000;
constexpr unsigned kOpaque = 10u << 20;

struct Texts {
    std::vector<char *> items;
    Texts() {
        for (unsigned i = 0; i < kStrings; ++i) {
            std::string s = "field-" + std::to_string(i);
            items.push_back(strdup(s.c_str()));
        }
    }
    ~Texts() {
        for (char *p : items) std::free(p);
    }
};

inline std::vector<char> &buffer() {
    static std::vector<char> b(kOpaque + (64u << 20) / 8);
    return b;
}

template <class Fn> void run_encode(benchmark::State &st, Fn encode, size_t bytes) {
    for (auto _ : st) {
        XDR x;
        XDR_MEM(&x, buffer().data(), buffer().size(), XDR_ENCODE);
        if (!encode(&x)) st.SkipWithError("encode failed");
        benchmark::DoNotOptimize(buffer().data());
    }
    st.SetBytesProcessed(st.iterations() * bytes);
}

inline void BM_IntsEncode(benchmark::State &st) {
    std::vector<unsigned> v(kInts);
    for (unsigned i = 0; i < kInts; ++i) v[i] = i * 2654435761u;
    unsigned count = kInts;
    char *p = reinterpret_cast<char *>(v.data());
    run_encode(st, [&](XDR *x) { return XDR_ARRAY(x, &p, &count, ~0u, sizeof(unsigned), XDR_U_INT); }, kInts * 4);
}

inline unsigned encoded_ints() {
    static std::vector<unsigned> v(kInts, 7);
    unsigned count = kInts;
    char *p = reinterpret_cast<char *>(v.data());
    XDR x;
    XDR_MEM(&x, buffer().data(), buffer().size(), XDR_ENCODE);
    XDR_ARRAY(&x, &p, &count, ~0u, sizeof(unsigned), XDR_U_INT);
    return XDR_USED(&x);
}

inline void BM_IntsDecodeFree(benchmark::State &st) {
    unsigned used = encoded_ints();
    for (auto _ : st) {
        XDR x;
        XDR_MEM(&x, buffer().data(), used, XDR_DECODE);
        char *p = nullptr;
        unsigned count = 0;
        if (!XDR_ARRAY(&x, &p, &count, ~0u, sizeof(unsigned), XDR_U_INT)) st.SkipWithError("decode failed");
        XDR_FREE_ARRAY(&p, &count, sizeof(unsigned), XDR_U_INT);
    }
    st.SetBytesProcessed(st.iterations() * kInts * 4);
}

inline void BM_StringsEncode(benchmark::State &st) {
    static Texts texts;
    unsigned count = kStrings;
    char *p = reinterpret_cast<char *>(texts.items.data());
    run_encode(st, [&](XDR *x) { return XDR_ARRAY(x, &p, &count, ~0u, sizeof(char *), XDR_WRAPSTRING); },
               kStrings);
    st.SetItemsProcessed(st.iterations() * kStrings);
}

inline void BM_StringsDecodeFree(benchmark::State &st) {
    static Texts texts;
    unsigned count = kStrings;
    char *src = reinterpret_cast<char *>(texts.items.data());
    XDR e;
    XDR_MEM(&e, buffer().data(), buffer().size(), XDR_ENCODE);
    XDR_ARRAY(&e, &src, &count, ~0u, sizeof(char *), XDR_WRAPSTRING);
    unsigned used = XDR_USED(&e);
    for (auto _ : st) {
        XDR x;
        XDR_MEM(&x, buffer().data(), used, XDR_DECODE);
        char *p = nullptr;
        unsigned n = 0;
        if (!XDR_ARRAY(&x, &p, &n, ~0u, sizeof(char *), XDR_WRAPSTRING)) st.SkipWithError("decode failed");
        XDR_FREE_ARRAY(&p, &n, sizeof(char *), XDR_WRAPSTRING);
    }
    st.SetItemsProcessed(st.iterations() * kStrings);
}

inline std::vector<char> &payload() {
    static std::vector<char> p(kOpaque, 'x');
    return p;
}

inline void BM_OpaqueEncode(benchmark::State &st) {
    char *p = payload().data();
    unsigned n = kOpaque;
    run_encode(st, [&](XDR *x) { return XDR_BYTES(x, &p, &n, ~0u); }, kOpaque);
}

inline void BM_OpaqueDecodeFree(benchmark::State &st) {
    char *src = payload().data();
    unsigned n = kOpaque;
    XDR e;
    XDR_MEM(&e, buffer().data(), buffer().size(), XDR_ENCODE);
    XDR_BYTES(&e, &src, &n, ~0u);
    unsigned used = XDR_USED(&e);
    for (auto _ : st) {
        XDR x;
        XDR_MEM(&x, buffer().data(), used, XDR_DECODE);
        char *p = nullptr;
        unsigned got = 0;
        if (!XDR_BYTES(&x, &p, &got, ~0u)) st.SkipWithError("decode failed");
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    st.SetBytesProcessed(st.iterations() * kOpaque);
}

// The floor for opaque payloads: one copy of the same bytes.
inline void BM_OpaqueMemcpy(benchmark::State &st) {
    char *src = payload().data();
    for (auto _ : st) {
        std::memcpy(buffer().data() + 4, src, kOpaque);
        benchmark::DoNotOptimize(buffer().data());
    }
    st.SetBytesProcessed(st.iterations() * kOpaque);
}

inline void register_all() {
    benchmark::RegisterBenchmark("ints_1M/encode", BM_IntsEncode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ints_1M/decode_free", BM_IntsDecodeFree)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("strings_100k/encode", BM_StringsEncode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("strings_100k/decode_free", BM_StringsDecodeFree)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opaque_10MiB/encode", BM_OpaqueEncode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opaque_10MiB/decode_free", BM_OpaqueDecodeFree)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opaque_10MiB/memcpy", BM_OpaqueMemcpy)->Unit(benchmark::kMillisecond);
}

}  // namespace xdrbench

#define XDR_BENCH_MAIN()                                  \
    int main(int argc, char **argv) {                     \
        xdrbench::register_all();                         \
        benchmark::Initialize(&argc, argv);               \
        benchmark::RunSpecifiedBenchmarks();              \
        benchmark::Shutdown();                            \
        return 0;                                         \
    }
