// TQIGetEntry of a 50-field entry through a fake host: the whole call, the
// deep copies the call makes (entry id list and the 50 wanted field ids),
// and the host's own work (filling 50 values, and the caller releasing
// them). The frame's own cost is measured alone (nothing to copy, a host
// procedure that returns at once) and is also the call less the other two. The call is
// also run on 1, 4 and 16 threads (calls per second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "tq/tq.h"

namespace {

constexpr unsigned kFields = 50;

TqEntryIdType g_ids[1] = {"000000000000042"};
TqInternalId g_fieldItems[kFields];

void fill_values(TqFieldValueList *values) {
    values->count = kFields;
    values->items = static_cast<TqFieldValueStruct *>(std::calloc(kFields, sizeof(TqFieldValueStruct)));
    for (unsigned i = 0; i < kFields; ++i) {
        values->items[i].fieldId = g_fieldItems[i];
        values->items[i].value.dataType = TQ_DATA_TYPE_INTEGER;
        values->items[i].value.u.intVal = static_cast<int>(i);
    }
}

// Whether the host procedure fills the 50 values (off: the frame alone).
thread_local bool t_fill = true;

int host_get_entry(void *, void *reply, long) {
    if (t_fill) fill_values(&static_cast<TqGetEntry12Out *>(reply)->values);
    return 1;
}
void hook_begin(int, int) {}
void hook_end(int) {}
void hook_control(void *) {}

template <class Fn>
uint64_t word_of(Fn fn) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fn));
}

void set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    for (unsigned i = 0; i < kFields; ++i) g_fieldItems[i] = 536870913 + i;
    static TQIServiceTable table{};
    table.words[0] = TQI_INTERFACE_VERSION;
    table.words[TQI_WORD_CALL_BEGIN] = word_of(&hook_begin);
    table.words[TQI_WORD_CALL_END] = word_of(&hook_end);
    table.words[TQI_WORD_CONTROL_HOOK] = word_of(&hook_control);
    table.words[TQI_WORD_GET_ENTRY] = word_of(&host_get_entry);
    TQStatusList status{};
    TQIInitialization(&table, &status);
    __atomic_store_n(&serverCodeSet, 65, __ATOMIC_SEQ_CST);
}

void BM_GetEntryCall(benchmark::State &state) {
    set_up();
    TQIControlStruct control{};
    TQEntryIdList ids{1, g_ids};
    TQInternalIdList fields{kFields, g_fieldItems};
    for (auto _ : state) {
        TQFieldValueList values{};
        TQStatusList status{};
        benchmark::DoNotOptimize(TQIGetEntry(&control, "Form", &ids, &fields, &values, &status));
        FreeTQFieldValueList(&values, 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetEntryCall);
BENCHMARK(BM_GetEntryCall)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

// The frame alone: the same call with nothing to copy and a host procedure
// that returns at once.
void BM_FrameAlone(benchmark::State &state) {
    set_up();
    t_fill = false;
    TQIControlStruct control{};
    for (auto _ : state) {
        TQFieldValueList values{};
        TQStatusList status{};
        benchmark::DoNotOptimize(TQIGetEntry(&control, "Form", nullptr, nullptr, &values, &status));
    }
    t_fill = true;
}
BENCHMARK(BM_FrameAlone);

// The copies the call makes and releases.
void BM_Copies(benchmark::State &state) {
    set_up();
    TQEntryIdList ids{1, g_ids};
    TQInternalIdList fields{kFields, g_fieldItems};
    for (auto _ : state) {
        TQEntryIdList idCopy{};
        TQInternalIdList fieldCopy{};
        benchmark::DoNotOptimize(CopyTQEntryIdList(&idCopy, &ids));
        benchmark::DoNotOptimize(CopyTQInternalIdList(&fieldCopy, &fields));
        FreeTQEntryIdList(&idCopy, 0);
        FreeTQInternalIdList(&fieldCopy, 0);
    }
}
BENCHMARK(BM_Copies);

// The host procedure's work and the caller's release of its result.
void BM_HostAndRelease(benchmark::State &state) {
    set_up();
    for (auto _ : state) {
        TqGetEntry12Out reply{};
        host_get_entry(nullptr, &reply, 0);
        benchmark::DoNotOptimize(reply.values.items);
        FreeTQFieldValueList(&reply.values, 0);
    }
}
BENCHMARK(BM_HostAndRelease);

}  // namespace

BENCHMARK_MAIN();
