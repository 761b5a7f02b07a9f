// The floors of the XDR benchmarks (bench_xdr.cpp): a hand-written encoder
// of the same bytes, and libtq's allocations and frees replayed without
// decoding (bench/floor.h). Linked with libtq only to record the allocations
// and to check the hand encoder's bytes, outside the timing.
#include "../xdr_tq.h"
#include "../floor.h"
#include "../xdr_cases.h"

FLOOR_INTERPOSE_MALLOC()

namespace {

using floorbench::Writer;
using xdrbench::buffer;

// Runs encode (libtq) once and the hand encoder once, checks they agree,
// then times the hand encoder.
template <class Ours, class Hand>
void hand_encode(benchmark::State &st, const char *name, Ours ours, Hand hand, size_t bytes) {
    XDR x;
    XDR_MEM(&x, buffer().data(), buffer().size(), XDR_ENCODE);
    if (!ours(&x)) std::abort();
    std::vector<char> want(buffer().data(), buffer().data() + XDR_USED(&x));
    Writer check(buffer().data(), buffer().size());
    hand(check);
    if (!check.ok) std::abort();
    floorbench::check_same(name, want.data(), want.size(), buffer().data(),
                           static_cast<size_t>(check.p - buffer().data()));
    for (auto _ : st) {
        Writer o(buffer().data(), buffer().size());
        hand(o);
        if (!o.ok) st.SkipWithError("encode failed");
        benchmark::DoNotOptimize(buffer().data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}

// Replays the allocations of one libtq decode + free of the wire bytes.
template <class DecodeFree>
void allocations(benchmark::State &st, const std::vector<char> &wire, DecodeFree run, size_t bytes) {
    floorbench::Trace t = floorbench::record(run);
    if (t.sizes.empty() || t.frees.size() != t.sizes.size()) std::abort();
    st.counters["allocations"] = static_cast<double>(t.sizes.size());
    floorbench::replay(st, t, wire, floorbench::Part::Both);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}

std::vector<unsigned> &ints() {
    static std::vector<unsigned> v = [] {
        std::vector<unsigned> x(xdrbench::kInts);
        for (unsigned i = 0; i < xdrbench::kInts; ++i) x[i] = i * 2654435761u;
        return x;
    }();
    return v;
}

void ints_encode(benchmark::State &st) {
    unsigned count = xdrbench::kInts;
    char *p = reinterpret_cast<char *>(ints().data());
    hand_encode(
        st, "ints", [&](XDR *x) { return XDR_ARRAY(x, &p, &count, ~0u, sizeof(unsigned), XDR_U_INT); },
        [](Writer &o) {
            o.u32(xdrbench::kInts);
            for (unsigned v : ints()) o.u32(v);
        },
        xdrbench::kInts * 4);
}

void ints_decode_free(benchmark::State &st) {
    unsigned used = xdrbench::encoded_ints();
    std::vector<char> wire(buffer().data(), buffer().data() + used);
    allocations(st, wire, [&] {
        XDR x;
        XDR_MEM(&x, wire.data(), used, XDR_DECODE);
        char *p = nullptr;
        unsigned count = 0;
        if (!XDR_ARRAY(&x, &p, &count, ~0u, sizeof(unsigned), XDR_U_INT)) std::abort();
        XDR_FREE_ARRAY(&p, &count, sizeof(unsigned), XDR_U_INT);
    }, xdrbench::kInts * 4);
}

xdrbench::Texts &texts() {
    static xdrbench::Texts t;
    return t;
}

void strings_encode(benchmark::State &st) {
    unsigned count = xdrbench::kStrings;
    char *p = reinterpret_cast<char *>(texts().items.data());
    hand_encode(
        st, "strings", [&](XDR *x) { return XDR_ARRAY(x, &p, &count, ~0u, sizeof(char *), XDR_WRAPSTRING); },
        [](Writer &o) {
            o.u32(xdrbench::kStrings);
            for (const char *s : texts().items) o.text(s);
        },
        xdrbench::kStrings);
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * xdrbench::kStrings);
}

void strings_decode_free(benchmark::State &st) {
    unsigned count = xdrbench::kStrings;
    char *src = reinterpret_cast<char *>(texts().items.data());
    XDR e;
    XDR_MEM(&e, buffer().data(), buffer().size(), XDR_ENCODE);
    XDR_ARRAY(&e, &src, &count, ~0u, sizeof(char *), XDR_WRAPSTRING);
    unsigned used = XDR_USED(&e);
    std::vector<char> wire(buffer().data(), buffer().data() + used);
    allocations(st, wire, [&] {
        XDR x;
        XDR_MEM(&x, wire.data(), used, XDR_DECODE);
        char *p = nullptr;
        unsigned n = 0;
        if (!XDR_ARRAY(&x, &p, &n, ~0u, sizeof(char *), XDR_WRAPSTRING)) std::abort();
        XDR_FREE_ARRAY(&p, &n, sizeof(char *), XDR_WRAPSTRING);
    }, xdrbench::kStrings);
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * xdrbench::kStrings);
}

void opaque_encode(benchmark::State &st) {
    char *p = xdrbench::payload().data();
    unsigned n = xdrbench::kOpaque;
    hand_encode(
        st, "opaque", [&](XDR *x) { return XDR_BYTES(x, &p, &n, ~0u); },
        [](Writer &o) { o.bytes(xdrbench::payload().data(), xdrbench::kOpaque); }, xdrbench::kOpaque);
}

void opaque_decode_free(benchmark::State &st) {
    char *src = xdrbench::payload().data();
    unsigned n = xdrbench::kOpaque;
    XDR e;
    XDR_MEM(&e, buffer().data(), buffer().size(), XDR_ENCODE);
    XDR_BYTES(&e, &src, &n, ~0u);
    unsigned used = XDR_USED(&e);
    std::vector<char> wire(buffer().data(), buffer().data() + used);
    allocations(st, wire, [&] {
        XDR x;
        XDR_MEM(&x, wire.data(), used, XDR_DECODE);
        char *p = nullptr;
        unsigned got = 0;
        if (!XDR_BYTES(&x, &p, &got, ~0u)) std::abort();
        std::free(p);
    }, xdrbench::kOpaque);
}

}  // namespace

int main(int argc, char **argv) {
    benchmark::RegisterBenchmark("ints_1M/encode", ints_encode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ints_1M/decode_free", ints_decode_free)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("strings_100k/encode", strings_encode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("strings_100k/decode_free", strings_decode_free)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opaque_10MiB/encode", opaque_encode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opaque_10MiB/decode_free", opaque_decode_free)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
