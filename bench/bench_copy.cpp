// Deep copy and release of a 10,000-entry field-value list (texts, integers
// and byte lists), against its floor: a plain loop making the same blocks
// with malloc and memcpy and freeing them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tq/release.h"

namespace {

constexpr unsigned kEntries = 10000;

// Every third value a text, every third a byte list, the rest integers.
TQFieldValueList make_list() {
    TQFieldValueList list{kEntries, static_cast<TQFieldValueStruct *>(std::calloc(kEntries, sizeof(TQFieldValueStruct)))};
    for (unsigned i = 0; i < kEntries; ++i) {
        TQFieldValueStruct &e = list.items[i];
        e.fieldId = 1000 + i;
        if (i % 3 == 0) {
            e.value.dataType = TQ_DATA_TYPE_CHAR;
            e.value.u.charVal = strdup(("value of field " + std::to_string(i)).c_str());
        } else if (i % 3 == 1) {
            e.value.dataType = TQ_DATA_TYPE_BYTES;
            auto *b = static_cast<TQByteList *>(std::calloc(1, sizeof(TQByteList)));
            b->count = 16;
            b->bytes = static_cast<unsigned char *>(std::malloc(16));
            std::memset(b->bytes, static_cast<int>(i), 16);
            e.value.u.byteListVal = b;
        } else {
            e.value.dataType = TQ_DATA_TYPE_INTEGER;
            e.value.u.intVal = static_cast<int>(i);
        }
    }
    return list;
}

void BM_CopyTQFieldValueList(benchmark::State &state) {
    TQFieldValueList source = make_list();
    for (auto _ : state) {
        TQFieldValueList copy{};
        if (CopyTQFieldValueList(&copy, &source) != 0) state.SkipWithError("copy failed");
        benchmark::DoNotOptimize(copy.items);
        FreeTQFieldValueList(&copy, 0);
    }
    FreeTQFieldValueList(&source, 0);
}
BENCHMARK(BM_CopyTQFieldValueList)->Unit(benchmark::kMicrosecond);

// The floor: the same allocations and copies, written out for this one
// shape, then the same frees.
void BM_PlainLoopFloor(benchmark::State &state) {
    TQFieldValueList source = make_list();
    for (auto _ : state) {
        auto *items = static_cast<TQFieldValueStruct *>(std::calloc(source.count, sizeof(TQFieldValueStruct)));
        for (unsigned i = 0; i < source.count; ++i) {
            const TQFieldValueStruct &s = source.items[i];
            TQFieldValueStruct &d = items[i];
            d = s;
            if (s.value.dataType == TQ_DATA_TYPE_CHAR) {
                const size_t n = std::strlen(s.value.u.charVal) + 1;
                d.value.u.charVal = static_cast<char *>(std::malloc(n));
                std::memcpy(d.value.u.charVal, s.value.u.charVal, n);
            } else if (s.value.dataType == TQ_DATA_TYPE_BYTES) {
                auto *b = static_cast<TQByteList *>(std::malloc(sizeof(TQByteList)));
                *b = *s.value.u.byteListVal;
                b->bytes = static_cast<unsigned char *>(std::malloc(b->count));
                std::memcpy(b->bytes, s.value.u.byteListVal->bytes, b->count);
                d.value.u.byteListVal = b;
            }
        }
        benchmark::DoNotOptimize(items);
        for (unsigned i = 0; i < source.count; ++i) {
            TQFieldValueStruct &d = items[i];
            if (d.value.dataType == TQ_DATA_TYPE_CHAR) {
                std::free(d.value.u.charVal);
            } else if (d.value.dataType == TQ_DATA_TYPE_BYTES) {
                std::free(d.value.u.byteListVal->bytes);
                std::free(d.value.u.byteListVal);
            }
        }
        std::free(items);
    }
    FreeTQFieldValueList(&source, 0);
}
BENCHMARK(BM_PlainLoopFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
