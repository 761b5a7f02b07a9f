// The message benchmark cases, written once for both sides: compiled against
// libtq (bench_messages.cpp) and against rpcgen's codecs of the generated
// description over libtirpc (peer/msg_peer.cpp). Both sides have the same
// structure and codec names; each defines first:
//   MSG_MEM(x, buf, size, mode)  create a memory stream
//   MSG_USED(x)                  bytes written
//   MSG_FREE(codec, object)      release what decoding allocated
//   LEN(T, list), VAL(T, list)   count and elements of a list of type T
//   VALUE_U(value)               the union of a TqValueStruct
//   UNION_U(T, value)            the union of a union of type T
//   SET_BYTES(record, member, s) a counted-bytes member set to the text s
//   SET_NAME15(array, s)         a counted name of layout 15 set to s
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace msgbench {

// A codec of either side: (stream, object) -> 1 or 0.
using Codec = int (*)(XDR *, void *);

constexpr unsigned kListEntries = 10000;
constexpr unsigned kMultipleEntries = 1000;
constexpr unsigned kFieldsPerEntry = 50;

inline char *dup(const std::string &s) { return strdup(s.c_str()); }

template <class T> T *array(unsigned n) { return static_cast<T *>(std::calloc(n, sizeof(T))); }

inline void fill_control(TqControlStruct12 &c) {
    c.cacheId = 17;
    c.operationTime = 1700000000;
    c.user = dup("Demo");
    c.password = dup("");
    c.secondName = dup("server-1");
    // rpcgen's codecs refuse null texts, which libtq sends as empty ones.
    char **texts[] = {&c.localization.localeText1, &c.localization.localeText2, &c.localization.localeText3,
                      &c.localization.localeText4, &c.localization.localeText5, &c.localization.localeText6};
    for (char **t : texts) *t = dup("");
    c.counter1 = 1;
    c.stamp = 1700000001;
}

inline void fill_status(TqStatusList6 &s) {
    LEN(TqStatusList6, s) = 1;
    VAL(TqStatusList6, s) = array<TqStatusStruct6>(1);
    VAL(TqStatusList6, s)[0].messageType = 0;
    VAL(TqStatusList6, s)[0].messageNum = 8;
    VAL(TqStatusList6, s)[0].messageText = dup("Operation complete");
    VAL(TqStatusList6, s)[0].appendedText = dup("");
}

// A list reply of 10k entries: each an entry id and a description line.
inline TqGetListEntry12Out *list_reply() {
    auto *m = array<TqGetListEntry12Out>(1);
    fill_control(m->control);
    LEN(TqEntryListList8, m->entries) = kListEntries;
    auto *e = VAL(TqEntryListList8, m->entries) = array<TqEntryListStruct8>(kListEntries);
    for (unsigned i = 0; i < kListEntries; ++i) {
        LEN(TqEntryIdList, e[i].entryIds) = 1;
        VAL(TqEntryIdList, e[i].entryIds) = array<TqEntryIdType>(1);
        std::snprintf(VAL(TqEntryIdList, e[i].entryIds)[0], 16, "%015u", i + 1);
        e[i].description = dup("Ticket " + std::to_string(i) + " | Open | Network printer offline");
    }
    m->matchCount = kListEntries;
    fill_status(m->status);
    return m;
}

// A multiple-entries reply of 1k entries of 50 field values of mixed types.
inline TqGetMultipleEntries12Out *multiple_reply() {
    auto *m = array<TqGetMultipleEntries12Out>(1);
    fill_control(m->control);
    LEN(TqBooleanList, m->exists) = kMultipleEntries;
    VAL(TqBooleanList, m->exists) = array<TqBoolean>(kMultipleEntries);
    LEN(TqFieldValueListList, m->valueLists) = kMultipleEntries;
    auto *lists = VAL(TqFieldValueListList, m->valueLists) = array<TqFieldValueList>(kMultipleEntries);
    for (unsigned i = 0; i < kMultipleEntries; ++i) {
        VAL(TqBooleanList, m->exists)[i] = 1;
        LEN(TqFieldValueList, lists[i]) = kFieldsPerEntry;
        auto *f = VAL(TqFieldValueList, lists[i]) = array<TqFieldValueStruct>(kFieldsPerEntry);
        for (unsigned k = 0; k < kFieldsPerEntry; ++k) {
            f[k].fieldId = 536870913 + k;
            TqValueStruct &v = f[k].value;
            switch (k % 5) {
            case 0: v.dataType = TQ_DATA_TYPE_INTEGER, VALUE_U(v).intVal = static_cast<int>(i * k); break;
            case 1: v.dataType = TQ_DATA_TYPE_CHAR, VALUE_U(v).charVal = dup("value " + std::to_string(k)); break;
            case 2: v.dataType = TQ_DATA_TYPE_TIME, VALUE_U(v).timeVal = 1700000000 + static_cast<int>(k); break;
            case 3: v.dataType = TQ_DATA_TYPE_ENUM, VALUE_U(v).unsignedVal = k; break;
            default: v.dataType = TQ_DATA_TYPE_REAL, VALUE_U(v).realVal = k * 0.5; break;
            }
        }
    }
    m->extraNumber1 = 1;
    fill_status(m->status);
    return m;
}

constexpr unsigned kSchemaFields = 500;
constexpr unsigned kFilterActions = 50;

inline void fill_props(TqPropList &p, unsigned n) {
    LEN(TqPropList, p) = n;
    auto *items = VAL(TqPropList, p) = array<TqPropStruct>(n);
    for (unsigned k = 0; k < n; ++k) {
        items[k].prop = 20000 + k;
        TqValueStruct &v = items[k].value;
        if (k % 2) {
            v.dataType = TQ_DATA_TYPE_CHAR, VALUE_U(v).charVal = dup("property value " + std::to_string(k));
        } else {
            v.dataType = TQ_DATA_TYPE_INTEGER, VALUE_U(v).intVal = static_cast<int>(k);
        }
    }
}

inline const std::string kHelpText =
    "Tickets raised by users of the service desk; each ticket names its requester, its assignee, its "
    "priority and the configuration item it concerns.";

// A schema reply of layout 15 for a schema of 500 fields: the field ids, 50
// result-list columns, 20 permissions, 10 indexes and 30 properties.
inline TqGetSchema15Out *schema_reply() {
    auto *m = array<TqGetSchema15Out>(1);
    fill_control(m->control);
    m->compound.schemaType = 1;
    LEN(TqPermissionList, m->permissions) = 20;
    auto *perm = VAL(TqPermissionList, m->permissions) = array<TqPermissionStruct>(20);
    for (unsigned k = 0; k < 20; ++k) perm[k].groupId = k + 1, perm[k].permission = 1 + k % 2;
    LEN(TqInternalIdList, m->idList) = kSchemaFields;
    auto *ids = VAL(TqInternalIdList, m->idList) = array<TqInternalId>(kSchemaFields);
    for (unsigned k = 0; k < kSchemaFields; ++k) ids[k] = 536870913 + k;
    LEN(TqEntryListFieldList, m->listFields) = 50;
    auto *lf = VAL(TqEntryListFieldList, m->listFields) = array<TqEntryListFieldStruct>(50);
    for (unsigned k = 0; k < 50; ++k) lf[k].fieldId = ids[k], lf[k].number = 20, std::memcpy(lf[k].text, " | ", 3);
    LEN(TqSortList, m->sortList) = 2;
    VAL(TqSortList, m->sortList) = array<TqSortStruct>(2);
    LEN(TqIndexList10, m->indexes) = 10;
    auto *ix = VAL(TqIndexList10, m->indexes) = array<TqIndexStruct10>(10);
    for (unsigned k = 0; k < 10; ++k) {
        ix[k].numFields = 2, ix[k].fieldIds[0] = ids[k], ix[k].fieldIds[1] = ids[k + 1];
        std::snprintf(ix[k].name, sizeof ix[k].name, "index %u", k);
    }
    SET_NAME15(m->extraName, "");
    SET_BYTES(*m, helpText, kHelpText);
    m->changedTime = 1700000000;
    SET_NAME15(m->owner, "Demo");
    SET_NAME15(m->lastChangedBy, "Administrator");
    SET_BYTES(*m, changeText, std::string("Added the configuration item field."));
    fill_props(m->properties, 30);
    fill_status(m->status);
    return m;
}

// A filter reply of layout 14 with 50 actions (messages, log lines and
// processes) and 10 else actions.
inline void fill_actions(TqFilterActionList14 &list, unsigned n) {
    LEN(TqFilterActionList14, list) = n;
    auto *a = VAL(TqFilterActionList14, list) = array<TqFilterActionStruct14>(n);
    for (unsigned k = 0; k < n; ++k) {
        auto &u = UNION_U(TqFilterActionStruct14, a[k]);
        switch (k % 3) {
        case 0:
            a[k].tag = 2;
            u.message.messageType = 2, u.message.messageNum = 10000 + static_cast<int>(k);
            u.message.messageText = dup("The ticket needs an assignee before it can move on (" + std::to_string(k) + ")");
            break;
        case 1:
            a[k].tag = 3;
            u.text = dup("/var/log/tickets/filter-" + std::to_string(k) + ".log");
            break;
        default:
            a[k].tag = 5;
            u.process = dup("$PROCESS$ /usr/local/bin/notify-desk --ticket $1$ --step " + std::to_string(k));
            break;
        }
    }
}

inline TqGetFilter14Out *filter_reply() {
    auto *m = array<TqGetFilter14Out>(1);
    fill_control(m->control);
    m->order = 500;
    m->schemas.type = 0;
    m->operationMask = 6;
    m->enable = 1;
    fill_actions(m->actions, kFilterActions);
    fill_actions(m->elseActions, 10);
    SET_BYTES(*m, helpText, kHelpText);
    m->changedTime = 1700000000;
    std::snprintf(m->owner, sizeof m->owner, "Demo");
    std::snprintf(m->lastChangedBy, sizeof m->lastChangedBy, "Administrator");
    SET_BYTES(*m, changeText, std::string("Notify the desk on escalation."));
    fill_props(m->properties, 10);
    fill_status(m->status);
    std::snprintf(m->errorHandler, sizeof m->errorHandler, "Ticket error handler");
    return m;
}

inline std::vector<char> &buffer() {
    static std::vector<char> b(16u << 20);
    return b;
}

template <class M> unsigned encoded(Codec codec, M *m) {
    XDR x;
    MSG_MEM(&x, buffer().data(), buffer().size(), XDR_ENCODE);
    if (!codec(&x, m)) std::abort();
    return MSG_USED(&x);
}

template <class M> void encode(benchmark::State &st, Codec codec, M *(*make)()) {
    M *m = make();
    unsigned used = encoded(codec, m);
    for (auto _ : st) {
        XDR x;
        MSG_MEM(&x, buffer().data(), buffer().size(), XDR_ENCODE);
        if (!codec(&x, m)) st.SkipWithError("encode failed");
        benchmark::DoNotOptimize(buffer().data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * used);
    MSG_FREE(codec, m);
    std::free(m);
}

// Decoding alone (freeing outside the timing), freeing alone (decoding
// outside), or both, of the same bytes.
enum class Part { Decode, Free, Both };

template <class M> void decode(benchmark::State &st, Codec codec, M *(*make)(), Part part) {
    M *source = make();
    unsigned used = encoded(codec, source);
    MSG_FREE(codec, source);
    std::free(source);
    for (auto _ : st) {
        M m;
        std::memset(&m, 0, sizeof m);
        XDR x;
        if (part == Part::Free) st.PauseTiming();
        MSG_MEM(&x, buffer().data(), used, XDR_DECODE);
        if (!codec(&x, &m)) st.SkipWithError("decode failed");
        if (part == Part::Free) st.ResumeTiming();
        if (part == Part::Decode) st.PauseTiming();
        MSG_FREE(codec, &m);
        if (part == Part::Decode) st.ResumeTiming();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * used);
}

#define MSG_CASES(NAME, TYPE, MAKE)                                                                      \
    benchmark::RegisterBenchmark(NAME "/encode", [](benchmark::State &st) {                             \
        encode<TYPE>(st, reinterpret_cast<Codec>(xdr_##TYPE), MAKE);                                \
    })->Unit(benchmark::kMillisecond);                                                                   \
    benchmark::RegisterBenchmark(NAME "/decode", [](benchmark::State &st) {                             \
        decode<TYPE>(st, reinterpret_cast<Codec>(xdr_##TYPE), MAKE, Part::Decode);                  \
    })->Unit(benchmark::kMillisecond);                                                                   \
    benchmark::RegisterBenchmark(NAME "/free", [](benchmark::State &st) {                               \
        decode<TYPE>(st, reinterpret_cast<Codec>(xdr_##TYPE), MAKE, Part::Free);                    \
    })->Unit(benchmark::kMillisecond);                                                                   \
    benchmark::RegisterBenchmark(NAME "/decode_free", [](benchmark::State &st) {                        \
        decode<TYPE>(st, reinterpret_cast<Codec>(xdr_##TYPE), MAKE, Part::Both);                    \
    })->Unit(benchmark::kMillisecond);

inline void register_all() {
    MSG_CASES("GetListEntry12Out_10k", TqGetListEntry12Out, list_reply)
    MSG_CASES("GetMultipleEntries12Out_1kx50", TqGetMultipleEntries12Out, multiple_reply)
    MSG_CASES("GetSchema15Out_500fields", TqGetSchema15Out, schema_reply)
    MSG_CASES("GetFilter14Out_50actions", TqGetFilter14Out, filter_reply)
}

}  // namespace msgbench

#define MSG_BENCH_MAIN()                                  \
    int main(int argc, char **argv) {                     \
        msgbench::register_all();                         \
        benchmark::Initialize(&argc, argv);               \
        benchmark::RunSpecifiedBenchmarks();              \
        benchmark::Shutdown();                            \
        return 0;                                         \
    }
