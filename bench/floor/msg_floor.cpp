// The floors of the message benchmarks (bench_messages.cpp): a hand-written
// encoder of the same bytes, and libtq's allocations and frees replayed
// without decoding (bench/floor.h). Linked with libtq only to record the
// allocations and to check the hand encoder's bytes, outside the timing.
#include "../msg_tq_side.h"

#include "../floor.h"
#include "../msg_cases.h"

FLOOR_INTERPOSE_MALLOC()

namespace {

using floorbench::Writer;

// ---- The hand encoder

void value(Writer &o, const TqValueStruct &v) {
    o.u32(v.dataType);
    switch (v.dataType) {
    case TQ_DATA_TYPE_INTEGER: o.i32(v.u.intVal); break;
    case TQ_DATA_TYPE_CHAR: o.text(v.u.charVal); break;
    case TQ_DATA_TYPE_TIME: o.i32(v.u.timeVal); break;
    case TQ_DATA_TYPE_ENUM: o.u32(v.u.unsignedVal); break;
    case TQ_DATA_TYPE_REAL: o.f64(v.u.realVal); break;
    default: std::abort();  // not in the benchmark's messages
    }
}

void control(Writer &o, const TqControlStruct12 &c) {
    o.i32(c.cacheId);
    o.i32(c.operationTime);
    o.text(c.user);
    o.text(c.password);
    o.u32(c.dataList.type);
    o.u32(c.dataList.count);
    for (unsigned i = 0; i < c.dataList.count; ++i) o.u32(c.dataList.bytes[i]);
    o.text(c.secondName);
    const TqLocalizationInfo &l = c.localization;
    for (const char *t : {l.localeText1, l.localeText2, l.localeText3, l.localeText4, l.localeText5, l.localeText6})
        o.text(t);
    o.u32(c.counter1);
    o.u32(c.counter2);
    o.u32(c.counter3);
    o.u32(c.counter4);
    o.u32(c.props.count);
    for (unsigned i = 0; i < c.props.count; ++i) {
        o.u32(c.props.items[i].prop);
        value(o, c.props.items[i].value);
    }
    o.i32(c.stamp);
    o.u32(c.counter5);
    o.u32(c.counter6);
    o.u32(c.counter7);
    o.u32(c.counter8);
    o.i32(c.signedNumber);
    o.u32(c.flag);
}

void status(Writer &o, const TqStatusList6 &s) {
    o.u32(s.count);
    for (unsigned i = 0; i < s.count; ++i) {
        o.u32(s.items[i].messageType);
        o.i32(s.items[i].messageNum);
        o.text(s.items[i].messageText);
        o.text(s.items[i].appendedText);
    }
}

void encode_list(Writer &o, const TqGetListEntry12Out &m) {
    control(o, m.control);
    o.u32(m.entries.count);
    for (unsigned i = 0; i < m.entries.count; ++i) {
        const TqEntryListStruct8 &e = m.entries.items[i];
        o.u32(e.entryIds.count);
        for (unsigned k = 0; k < e.entryIds.count; ++k) o.fixed(e.entryIds.items[k], 16);
        o.text(e.description);
    }
    o.u32(m.matchCount);
    status(o, m.status);
}

void encode_multiple(Writer &o, const TqGetMultipleEntries12Out &m) {
    control(o, m.control);
    o.u32(m.exists.count);
    for (unsigned i = 0; i < m.exists.count; ++i) o.u32(m.exists.items[i]);
    o.u32(m.valueLists.count);
    for (unsigned i = 0; i < m.valueLists.count; ++i) {
        const TqFieldValueList &l = m.valueLists.items[i];
        o.u32(l.count);
        for (unsigned k = 0; k < l.count; ++k) {
            o.u32(l.items[k].fieldId);
            value(o, l.items[k].value);
        }
    }
    o.i32(m.extraNumber1);
    o.i32(m.extraNumber2);
    status(o, m.status);
}

template <class M> void hand_encode(benchmark::State &st, const char *name, M *(*make)(),
                                    void (*encode)(Writer &, const M &), msgbench::Codec codec) {
    M *m = make();
    unsigned used = msgbench::encoded(codec, m);
    std::vector<char> ours(msgbench::buffer().data(), msgbench::buffer().data() + used);
    {
        Writer o(msgbench::buffer().data(), msgbench::buffer().size());
        encode(o, *m);
        if (!o.ok) std::abort();
        floorbench::check_same(name, ours.data(), ours.size(), msgbench::buffer().data(),
                               static_cast<size_t>(o.p - msgbench::buffer().data()));
    }
    for (auto _ : st) {
        Writer o(msgbench::buffer().data(), msgbench::buffer().size());
        encode(o, *m);
        if (!o.ok) st.SkipWithError("encode failed");
        benchmark::DoNotOptimize(msgbench::buffer().data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * used);
    MSG_FREE(codec, m);
    std::free(m);
}

// The allocations of libtq's decode and free of the message, replayed.
template <class M> void allocations(benchmark::State &st, M *(*make)(), msgbench::Codec codec,
                                    floorbench::Part part) {
    M *source = make();
    unsigned used = msgbench::encoded(codec, source);
    MSG_FREE(codec, source);
    std::free(source);
    std::vector<char> wire(msgbench::buffer().data(), msgbench::buffer().data() + used);
    floorbench::Trace t = floorbench::record([&] {
        M m;
        std::memset(&m, 0, sizeof m);
        XDR x;
        MSG_MEM(&x, wire.data(), used, XDR_DECODE);
        if (!codec(&x, &m)) std::abort();
        MSG_FREE(codec, &m);
    });
    if (t.sizes.empty() || t.frees.size() != t.sizes.size()) std::abort();
    st.counters["allocations"] = static_cast<double>(t.sizes.size());
    floorbench::replay(st, t, wire, part);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * used);
}

#define FLOOR_CASES(NAME, TYPE, MAKE, ENCODE)                                                         \
    benchmark::RegisterBenchmark(NAME "/encode", [](benchmark::State &st) {                          \
        hand_encode<TYPE>(st, NAME, MAKE, ENCODE, reinterpret_cast<msgbench::Codec>(xdr_##TYPE));    \
    })->Unit(benchmark::kMillisecond);                                                                \
    benchmark::RegisterBenchmark(NAME "/decode", [](benchmark::State &st) {                          \
        allocations<TYPE>(st, MAKE, reinterpret_cast<msgbench::Codec>(xdr_##TYPE),                   \
                          floorbench::Part::Decode);                                                  \
    })->Unit(benchmark::kMillisecond);                                                                \
    benchmark::RegisterBenchmark(NAME "/free", [](benchmark::State &st) {                            \
        allocations<TYPE>(st, MAKE, reinterpret_cast<msgbench::Codec>(xdr_##TYPE),                   \
                          floorbench::Part::Free);                                                    \
    })->Unit(benchmark::kMillisecond);                                                                \
    benchmark::RegisterBenchmark(NAME "/decode_free", [](benchmark::State &st) {                     \
        allocations<TYPE>(st, MAKE, reinterpret_cast<msgbench::Codec>(xdr_##TYPE),                   \
                          floorbench::Part::Both);                                                    \
    })->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    FLOOR_CASES("GetListEntry12Out_10k", TqGetListEntry12Out, msgbench::list_reply, encode_list)
    FLOOR_CASES("GetMultipleEntries12Out_1kx50", TqGetMultipleEntries12Out, msgbench::multiple_reply,
                encode_multiple)
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
