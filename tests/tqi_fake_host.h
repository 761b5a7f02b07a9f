// A fake host for the in-process calls: a full 1118-word service table
// whose every word is a trampoline of its own. Hooks record what they are
// called with; a procedure word runs the handler a test installed for it,
// and a word no test expected is recorded as a trap and fails the test.
// Recording takes no allocation, so the allocation-failure tests can run
// calls through it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tq/tq.h"

namespace fake {

enum class Ev : unsigned char { kBegin, kEnd, kControl, kAllowed, kProc, kTrap };

struct Event {
    Ev kind;
    int a;
    int b;
    int c;
    bool operator==(const Event &) const = default;
};

inline std::string describe(const Event &e) {
    static const char *const names[] = {"begin", "end", "control", "allowed", "proc", "trap"};
    return std::string(names[static_cast<int>(e.kind)]) + "(" + std::to_string(e.a) + "," +
           std::to_string(e.b) + "," + std::to_string(e.c) + ")";
}

using Handler = std::function<int(void *request, void *reply)>;

struct Host {
    TQIServiceTable table{};
    std::mutex mutex;
    static constexpr unsigned kMaxEvents = 512;
    Event events[kMaxEvents];
    unsigned eventCount = 0;
    long lastZero = -1;
    int allowed = 1;
    Handler handlers[TQI_SERVICE_TABLE_WORDS];
    // The control block of the last request a procedure received (shallow).
    TqControlStruct12 lastControl{};

    void record(Ev kind, int a = 0, int b = 0, int c = 0) {
        std::lock_guard<std::mutex> lock(mutex);
        if (eventCount < kMaxEvents) events[eventCount++] = {kind, a, b, c};
    }
    std::vector<Event> take() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Event> out(events, events + eventCount);
        eventCount = 0;
        return out;
    }
    int call(unsigned word, void *request, void *reply, long zero) {
        record(Ev::kProc, static_cast<int>(word));
        if (!handlers[word]) {
            record(Ev::kTrap, static_cast<int>(word));
            return 0;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            lastZero = zero;
            if (request != nullptr && word != TQI_WORD_GET_SERVER_INFO)
                std::memcpy(&lastControl, request, sizeof lastControl);
        }
        return handlers[word](request, reply);
    }
};

inline Host *g_host = nullptr;

template <unsigned W>
int procedure(void *request, void *reply, long zero) {
    return g_host->call(W, request, reply, zero);
}

inline void hook_begin(int one, int number) { g_host->record(Ev::kBegin, one, number); }
inline void hook_end(int one) { g_host->record(Ev::kEnd, one); }
inline void hook_control(void *record) {
    // Three 8-byte slots, a 32-bit integer in the first four bytes of each.
    int32_t v[3];
    for (int i = 0; i < 3; ++i) std::memcpy(&v[i], static_cast<char *>(record) + 8 * i, 4);
    g_host->record(Ev::kControl, v[0], v[1], v[2]);
}
inline int hook_allowed(int number) {
    g_host->record(Ev::kAllowed, number);
    return g_host->allowed;
}

template <class Fn>
uint64_t word_of(Fn fn) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fn));
}

template <size_t... I>
void fill_words(TQIServiceTable &table, std::index_sequence<I...>) {
    ((table.words[I] = word_of(&procedure<static_cast<unsigned>(I)>)), ...);
}

// A text the reply owns.
inline char *owned(const char *text) {
    char *copy = static_cast<char *>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// A reply status list holding these (type, number) entries in this order.
inline void set_status(TqStatusList6 *list, std::initializer_list<std::pair<unsigned, int>> entries) {
    list->count = static_cast<unsigned>(entries.size());
    list->items = static_cast<TQStatusStruct *>(std::calloc(entries.size(), sizeof(TQStatusStruct)));
    unsigned i = 0;
    for (auto [type, number] : entries) {
        list->items[i].messageType = type;
        list->items[i].messageNum = number;
        list->items[i].messageText = owned("host text");
        ++i;
    }
}

// The server-information answer: one character value, or a failure.
struct ServerInfo {
    std::string name = "UTF-8";
    bool fails = false;
    bool notCharacter = false;
};

// The records the host receives for the server-information call.
struct ServerInfoRequest {
    TqControlStruct12 control;
    unsigned int count;
    unsigned int *items;
};
struct ServerInfoItem {
    unsigned int code;
    TqValueStruct value;
};
struct ServerInfoReply {
    TqControlStruct12 control;
    unsigned int count;
    ServerInfoItem *items;
    TqStatusList6 status;
};

// A host with every word wired; word 0 holds version.
struct Fixture {
    Host host;
    ServerInfo info;
    std::vector<unsigned> infoItemsSeen;
    bool infoControlZero = true;

    explicit Fixture(uint32_t version = TQI_INTERFACE_VERSION) {
        g_host = &host;
        fill_words(host.table, std::make_index_sequence<TQI_SERVICE_TABLE_WORDS>{});
        host.table.words[0] = version;
        host.table.words[TQI_WORD_CALL_BEGIN] = word_of(&hook_begin);
        host.table.words[TQI_WORD_CALL_END] = word_of(&hook_end);
        host.table.words[TQI_WORD_CONTROL_HOOK] = word_of(&hook_control);
        host.table.words[TQI_WORD_CACHE_CHANGE_ALLOWED] = word_of(&hook_allowed);
        host.handlers[TQI_WORD_GET_SERVER_INFO] = [this](void *request, void *reply) {
            auto *req = static_cast<ServerInfoRequest *>(request);
            auto *rep = static_cast<ServerInfoReply *>(reply);
            {
                // Concurrent first calls each ask for the code set.
                std::lock_guard<std::mutex> lock(host.mutex);
                infoItemsSeen.assign(req->items, req->items + req->count);
                static const TqControlStruct12 zero{};
                infoControlZero = std::memcmp(&req->control, &zero, sizeof zero) == 0;
            }
            set_status(&rep->status, {{0, 1}});
            if (info.fails) return 0;
            rep->count = 1;
            rep->items = static_cast<ServerInfoItem *>(std::calloc(1, sizeof(ServerInfoItem)));
            rep->items[0].code = TQI_SERVER_INFO_CODE_SET;
            if (info.notCharacter) {
                rep->items[0].value.dataType = TQ_DATA_TYPE_INTEGER;
                rep->items[0].value.u.intVal = 5;
            } else {
                rep->items[0].value.dataType = TQ_DATA_TYPE_CHAR;
                rep->items[0].value.u.charVal = owned(info.name.c_str());
            }
            return 1;
        };
    }
    ~Fixture() { g_host = nullptr; }

    // Installs the table; the server code set starts unresolved.
    void install() {
        TQStatusList status{};
        ASSERT_EQ(TQIInitialization(&host.table, &status), 0u);
        ASSERT_EQ(status.count, 0u);
        __atomic_store_n(&serverCodeSet, -1, __ATOMIC_SEQ_CST);
    }
    // Installs the table with the server code set already resolved, so
    // traces hold only the call under test.
    void install_resolved() {
        install();
        __atomic_store_n(&serverCodeSet, 65, __ATOMIC_SEQ_CST);
    }
};

// The outputs every get-definition call ends with: help text, change time,
// owner and last changer (filled with 'x' to show what the call writes),
// change text and properties. The texts are freed here; a struct that
// derives from this one frees the properties when its call fills them.
struct ChangeInfoOuts {
    char *help = nullptr;
    TqTimestamp time = 0;
    char owner[256];
    char changer[256];
    char *change = nullptr;
    TQPropList props{};
    ChangeInfoOuts() {
        std::memset(owner, 'x', sizeof owner);
        std::memset(changer, 'x', sizeof changer);
    }
    ~ChangeInfoOuts() {
        std::free(help);
        std::free(change);
    }
    ChangeInfoOuts(const ChangeInfoOuts &) = delete;
    ChangeInfoOuts &operator=(const ChangeInfoOuts &) = delete;
};

// The text appended to the status entry at i (empty when none).
inline std::string appended(const TQStatusList &s, unsigned i) {
    return s.items[i].appendedText ? s.items[i].appendedText : "";
}

// Whether the host's procedure ran.
inline bool host_called(const std::vector<Event> &events) {
    for (const Event &e : events)
        if (e.kind == Ev::kProc) return true;
    return false;
}

// A host-owned array of count zeroed records.
template <class T>
T *owned_array(unsigned count) {
    return static_cast<T *>(std::calloc(count, sizeof(T)));
}

// A host-owned text-string list of these texts (lengths count the
// terminator).
inline TqTextStringList owned_texts(std::initializer_list<std::string> texts) {
    TqTextStringList list{static_cast<unsigned>(texts.size()),
                          owned_array<TqTextString>(static_cast<unsigned>(texts.size()))};
    unsigned i = 0;
    for (const std::string &t : texts) {
        list.items[i].length = static_cast<unsigned>(t.size() + 1);
        list.items[i].bytes = owned(t.c_str());
        ++i;
    }
    return list;
}

inline std::string trace_text(const std::vector<Event> &events) {
    std::string out;
    for (const auto &e : events) out += describe(e) + " ";
    return out;
}

// The hook trace of a hooked call: control hook, begin, procedure, end.
inline std::vector<Event> hooked_trace(unsigned word, int number) {
    return {{Ev::kControl, 1, 2, 17}, {Ev::kBegin, 1, number}, {Ev::kProc, static_cast<int>(word)},
            {Ev::kEnd, 1}};
}

// The caller's control record used by the tests.
inline TQIControlStruct sample_control() {
    TQIControlStruct c{};
    c.cacheId = 11;
    c.operationTime = 22;
    return c;
}

// One hooked call run three ways through the fake host: a host that
// succeeds (the hooks around its word, the definition-change check first
// when `checked`, the control values written back), a host that fails
// (9905 with failText, nothing written back), and, when checked, a refused
// check (no host call, the call named in the entry). invoke(status) runs
// the call; afterSuccess() runs after the successful run's trace is checked.
template <class Invoke, class AfterSuccess>
void expect_hooked_row(Host &host, TQIControlStruct &control, TQStatusList &status,
                       const std::string &call, unsigned word, int number, bool checked,
                       const std::string &failText, const Invoke &invoke,
                       const AfterSuccess &afterSuccess) {
    host.handlers[word] = [](void *, void *reply) {
        auto *rc = static_cast<TqControlStruct12 *>(reply);
        rc->cacheId = 77;
        rc->operationTime = 88;
        return 1;
    };
    control = sample_control();
    host.take();
    EXPECT_EQ(invoke(&status), 0u);
    std::vector<Event> expected = hooked_trace(word, number);
    if (checked) expected.insert(expected.begin() + 1, {Ev::kAllowed, number});
    EXPECT_EQ(trace_text(host.take()), trace_text(expected));
    afterSuccess();
    EXPECT_EQ(control.cacheId, 77);
    EXPECT_EQ(control.operationTime, 88);
    FreeTQStatusList(&status, 0);

    host.handlers[word] = [](void *, void *) { return 0; };
    control = sample_control();
    EXPECT_EQ(invoke(&status), 2u);
    ASSERT_EQ(status.count, 1u);
    EXPECT_EQ(status.items[0].messageNum, 9905);
    EXPECT_EQ(appended(status, 0), failText);
    EXPECT_EQ(control.cacheId, 11);
    FreeTQStatusList(&status, 0);

    if (checked) {
        host.allowed = 0;
        host.take();
        EXPECT_EQ(invoke(&status), 2u);
        EXPECT_FALSE(host_called(host.take()));
        ASSERT_EQ(status.count, 1u);
        EXPECT_EQ(appended(status, 0), call + " - Cache Changing call from a Non-Admin thread");
        FreeTQStatusList(&status, 0);
        host.allowed = 1;
    }
}

template <class Invoke>
void expect_hooked_row(Host &host, TQIControlStruct &control, TQStatusList &status,
                       const std::string &call, unsigned word, int number, bool checked,
                       const std::string &failText, const Invoke &invoke) {
    expect_hooked_row(host, control, status, call, word, number, checked, failText, invoke, [] {});
}

}  // namespace fake
