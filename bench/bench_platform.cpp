// Compression and date parsing side by side with their floors: bare zlib
// raw deflate/inflate at the same level, and ICU's own parse with one
// cached formatter.
#include <benchmark/benchmark.h>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tq/codeset.h"
#include "tq/compress.h"
#include "tq/date_parse.h"

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes &input(bool text, size_t size) {
    static std::vector<std::pair<std::pair<bool, size_t>, Bytes>> made;
    for (auto &m : made)
        if (m.first == std::make_pair(text, size)) return m.second;
    Bytes b(size);
    std::mt19937 gen(42);
    if (text) {
        static const char *words[] = {"status ", "entry ", "field ", "value ", "the ", "server ", "of ",
                                      "request\n", "42 ", "reply ", "list ", "code "};
        size_t at = 0;
        while (at < size) {
            const char *w = words[gen() % 12];
            for (; *w && at < size; ++w) b[at++] = static_cast<unsigned char>(*w);
        }
    } else {
        for (auto &c : b) c = static_cast<unsigned char>(gen());
    }
    made.push_back({{text, size}, std::move(b)});
    return made.back().second;
}

constexpr int kLevel = 6;

Bytes zlib_raw_deflate(const Bytes &in, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, in.size()));
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void BM_Compress_tq(benchmark::State &state) {
    const Bytes &in = input(state.range(0), static_cast<size_t>(state.range(1)));
    for (auto _ : state) {
        unsigned char *out = nullptr;
        uint32_t len = 0;
        TQCompressMemToMem(kLevel, in.data(), static_cast<uint32_t>(in.size()), &out, &len);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Compress_zlib(benchmark::State &state) {
    const Bytes &in = input(state.range(0), static_cast<size_t>(state.range(1)));
    for (auto _ : state) {
        Bytes out = zlib_raw_deflate(in, kLevel);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Decompress_tq(benchmark::State &state) {
    const Bytes &in = input(state.range(0), static_cast<size_t>(state.range(1)));
    unsigned char *z = nullptr;
    uint32_t zlen = 0;
    TQCompressMemToMem(kLevel, in.data(), static_cast<uint32_t>(in.size()), &z, &zlen);
    for (auto _ : state) {
        unsigned char *out = nullptr;
        uint32_t len = 0;
        TQDecompressMemToMem(z, zlen, &out, &len);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    std::free(z);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Decompress_zlib(benchmark::State &state) {
    const Bytes &in = input(state.range(0), static_cast<size_t>(state.range(1)));
    Bytes z = zlib_raw_deflate(in, kLevel);
    for (auto _ : state) {
        // The same work as the format needs: the output block and raw inflate.
        auto *out = static_cast<unsigned char *>(std::malloc(in.size() + 1));
        z_stream s{};
        inflateInit2(&s, -15);
        s.next_in = z.data();
        s.avail_in = static_cast<uInt>(z.size());
        s.next_out = out;
        s.avail_out = static_cast<uInt>(in.size());
        inflate(&s, Z_FINISH);
        inflateEnd(&s);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void sizes(benchmark::internal::Benchmark *b) {
    for (int text : {1, 0}) {
        b->Args({text, 1 << 20});
        b->Args({text, 64 << 20});
    }
    b->ArgNames({"text", "bytes"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Compress_tq)->Apply(sizes);
BENCHMARK(BM_Compress_zlib)->Apply(sizes);
BENCHMARK(BM_Decompress_tq)->Apply(sizes);
BENCHMARK(BM_Decompress_zlib)->Apply(sizes);

constexpr int kParses = 100000;
const char kText[] = "1/2/23, 3:45 PM";
constexpr int32_t kShortShort = 14;

void BM_DateParse100k_tq(benchmark::State &state) {
    InitMbutilExt(65);
    for (auto _ : state)
        for (int i = 0; i < kParses; ++i) {
            double ms;
            GenericParseICU(kText, "en_US", "UTC", nullptr, 0, kShortShort, 0, nullptr, &ms, nullptr);
            benchmark::DoNotOptimize(ms);
        }
}

void BM_DateParse100k_icu(benchmark::State &state) {
    UErrorCode st = U_ZERO_ERROR;
    icu::Locale loc("en_US");
    std::unique_ptr<icu::DateFormat> f(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kShort, loc));
    std::unique_ptr<icu::Calendar> cal(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), loc, st));
    cal->setLenient(true);
    f->setCalendar(*cal);
    f->setLenient(true);
    icu::UnicodeString text(kText);
    for (auto _ : state)
        for (int i = 0; i < kParses; ++i) {
            st = U_ZERO_ERROR;
            UDate d = f->parse(text, st);
            benchmark::DoNotOptimize(d);
        }
}

BENCHMARK(BM_DateParse100k_tq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateParse100k_icu)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
