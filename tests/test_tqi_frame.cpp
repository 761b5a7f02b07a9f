// The in-process call frame over a fake host: table initialisation, the
// control block, the server code set, hook traces, status handling by
// call class and the status guard.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tqi_fake_host.h"

using fake::Ev;
using fake::Event;

using fake::appended;

namespace {

constexpr char kVersionText[] = "Version 17 of the TQIAPI interface is not supported by the server";

// ---- Initialisation ---------------------------------------------------------

// Runs body in a child process (a fresh library state) and expects it to
// exit 0; failed expectations inside the child make it exit 1.
template <class Body>
void in_child(Body body) {
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TqiInitialization, VersionWordsAcceptedAndRefused) {
    struct Case {
        uint32_t version;
        bool accepted;
    } cases[] = {{0, false}, {16, false}, {17, true}, {18, true}, {0xFFFFFFFFu, true}};
    for (const Case &c : cases) {
        in_child([&] {
            fake::Fixture f(c.version);
            TQStatusList status{};
            const unsigned r = TQIInitialization(&f.host.table, &status);
            if (c.accepted) {
                EXPECT_EQ(r, 0u) << c.version;
                EXPECT_EQ(status.count, 0u);
                EXPECT_NE(GetRPCStatePtr(), nullptr);
                EXPECT_EQ(std::memcmp(&tqapiSvcCalls, &f.host.table, sizeof tqapiSvcCalls), 0);
            } else {
                EXPECT_EQ(r, 2u) << c.version;
                ASSERT_EQ(status.count, 1u);
                EXPECT_EQ(status.items[0].messageType, 2u);
                EXPECT_EQ(status.items[0].messageNum, 9756);
                EXPECT_EQ(appended(status, 0), kVersionText);
                // Nothing refused is kept, and calls add the entry and call
                // nothing.
                const TQIServiceTable zero{};
                EXPECT_EQ(std::memcmp(&tqapiSvcCalls, &zero, sizeof zero), 0);
                FreeTQStatusList(&status, 0);
                TQIControlStruct control = fake::sample_control();
                EXPECT_EQ(TQIGetEntry(&control, "form", nullptr, nullptr, nullptr, &status), 2u);
                ASSERT_EQ(status.count, 1u);
                EXPECT_EQ(status.items[0].messageNum, 9756);
                EXPECT_EQ(appended(status, 0), kVersionText);
                EXPECT_TRUE(f.host.take().empty());
                EXPECT_EQ(control.cacheId, 11);
            }
            FreeTQStatusList(&status, 0);
        });
    }
}

TEST(TqiInitialization, RefusalKeepsTheAcceptedTableAndNullTableIsRefused) {
    fake::Fixture f;
    f.install_resolved();
    fake::Fixture old(16);
    TQStatusList status{};
    EXPECT_EQ(TQIInitialization(&old.host.table, &status), 2u);
    FreeTQStatusList(&status, 0);
    EXPECT_EQ(TQIInitialization(nullptr, &status), 2u);
    EXPECT_EQ(status.items[0].messageNum, 9756);
    FreeTQStatusList(&status, 0);
    EXPECT_EQ(TQIInitialization(nullptr, nullptr), 2u);
    // The first table is still in place (its version word).
    EXPECT_EQ(tqapiSvcCalls.words[0], 17u);
    EXPECT_EQ(TQITermination(nullptr), 0u);
}

TEST(TqiInitialization, TableEndingAtAGuardPage) {
    const long page = sysconf(_SC_PAGESIZE);
    const size_t span = ((sizeof(TQIServiceTable) + page - 1) / page + 1) * page;
    auto *base = static_cast<char *>(
        mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    ASSERT_EQ(mprotect(base + span - page, page, PROT_NONE), 0);
    auto *table = reinterpret_cast<TQIServiceTable *>(base + span - page - sizeof(TQIServiceTable));
    fake::Fixture f;
    std::memcpy(table, &f.host.table, sizeof *table);
    TQStatusList status{};
    EXPECT_EQ(TQIInitialization(table, &status), 0u);
    munmap(base, span);
}

// ---- Control block ------------------------------------------------------------

TEST(TqiControlBlock, FilledFromTheCallersRecord) {
    fake::Fixture f;
    f.install_resolved();
    unsigned char bytes[3] = {1, 2, 3};
    TqPropStruct props[2] = {};
    TQIControlStruct c{};
    c.cacheId = -5;
    c.operationTime = 1000;
    c.user = const_cast<char *>("user");
    c.password = const_cast<char *>("secret");
    c.dataList = {7, 0, 3, 0, bytes};
    c.secondName = const_cast<char *>("second");
    std::strcpy(c.localeText1, "de_DE");
    std::strcpy(c.localeText3, "UTF-8");
    std::strcpy(c.localeText6, "Europe");
    c.counter1 = 1;
    c.counter2 = 2;
    c.counter3 = 3;
    c.counter4 = 4;
    c.props = {2, props};
    c.stamp = 99;
    c.counter5 = 5;
    c.counter6 = 6;
    c.counter7 = 7;
    f.host.handlers[TQI_WORD_DELETE_ENTRY] = [](void *, void *) { return 1; };
    TQStatusList status{};
    EXPECT_EQ(TQIDeleteEntry(&c, "form", nullptr, 0, &status), 0u);
    const TqControlStruct12 &b = f.host.lastControl;
    EXPECT_EQ(b.cacheId, -5);
    EXPECT_EQ(b.operationTime, 1000);
    EXPECT_EQ(b.user, c.user);
    EXPECT_EQ(b.password, c.password);
    EXPECT_EQ(b.dataList.type, 7u);
    EXPECT_EQ(b.dataList.count, 3u);
    EXPECT_EQ(b.dataList.bytes, bytes);
    EXPECT_EQ(b.secondName, c.secondName);
    EXPECT_EQ(b.localization.localeText1, c.localeText1);
    EXPECT_EQ(b.localization.localeText2, nullptr);
    EXPECT_EQ(b.localization.localeText3, c.localeText3);
    EXPECT_EQ(b.localization.localeText4, nullptr);
    EXPECT_EQ(b.localization.localeText5, nullptr);
    EXPECT_EQ(b.localization.localeText6, c.localeText6);
    EXPECT_EQ(b.counter1 * 1000 + b.counter2 * 100 + b.counter3 * 10 + b.counter4, 1234u);
    EXPECT_EQ(b.props.count, 2u);
    EXPECT_EQ(b.props.items, props);
    EXPECT_EQ(b.stamp, 99);
    EXPECT_EQ(b.counter5 * 100 + b.counter6 * 10 + b.counter7, 567u);
    EXPECT_EQ(b.counter8, 0u);
    EXPECT_EQ(b.signedNumber, 0);
    EXPECT_EQ(b.flag, 0);
    EXPECT_EQ(f.host.lastZero, 0);
}

TEST(TqiControlBlock, ByteListsWithoutBytesOrCount) {
    fake::Fixture f;
    f.install_resolved();
    unsigned char bytes[1] = {9};
    struct Case {
        unsigned count;
        unsigned char *bytes;
        unsigned wantCount;
        unsigned char *wantBytes;
    } cases[] = {{0, bytes, 0, nullptr}, {4, nullptr, 0, nullptr}, {1, bytes, 1, bytes}};
    f.host.handlers[TQI_WORD_DELETE_ENTRY] = [](void *, void *) { return 1; };
    for (const Case &k : cases) {
        TQIControlStruct c{};
        c.dataList = {1, 0, k.count, 0, k.bytes};
        TQStatusList status{};
        TQIDeleteEntry(&c, "form", nullptr, 0, &status);
        EXPECT_EQ(f.host.lastControl.dataList.count, k.wantCount);
        EXPECT_EQ(f.host.lastControl.dataList.bytes, k.wantBytes);
    }
}

TEST(TqiControlBlock, BuildWithoutRecordZeroesTheBlock) {
    fake::Fixture f;
    f.install_resolved();
    TqControlStruct12 block;
    std::memset(&block, 0xAB, sizeof block);
    EXPECT_EQ(BuildTqControlStruct12(&block, nullptr), 0);
    const TqControlStruct12 zero{};
    EXPECT_EQ(std::memcmp(&block, &zero, sizeof zero), 0);
    EXPECT_EQ(f.host.take(), (std::vector<Event>{{Ev::kControl, 1, 2, 17}}));
}

// ---- Server code set -------------------------------------------------------------

TEST(TqiServerCodeSet, FirstCallResolvesItOnceThroughTheHost) {
    fake::Fixture f;
    f.install();
    f.host.take();
    f.host.handlers[TQI_WORD_DELETE_ENTRY] = [](void *, void *) { return 1; };
    TQIControlStruct c = fake::sample_control();
    TQStatusList status{};
    EXPECT_EQ(TQIDeleteEntry(&c, "form", nullptr, 0, &status), 0u);
    const std::vector<Event> first = {{Ev::kControl, 1, 2, 17}, {Ev::kBegin, 1, 36},
                                      {Ev::kProc, TQI_WORD_GET_SERVER_INFO},
                                      {Ev::kEnd, 1},
                                      {Ev::kControl, 1, 2, 17},
                                      {Ev::kBegin, 1, TQI_CALL_DELETE_ENTRY},
                                      {Ev::kProc, TQI_WORD_DELETE_ENTRY},
                                      {Ev::kEnd, 1}};
    EXPECT_EQ(f.host.take(), first) << fake::trace_text(first);
    EXPECT_EQ(__atomic_load_n(&serverCodeSet, __ATOMIC_SEQ_CST), 65);
    EXPECT_EQ(f.infoItemsSeen, std::vector<unsigned>{55});
    EXPECT_TRUE(f.infoControlZero);
    // The server's status entries are not handed to the caller.
    EXPECT_EQ(status.count, 0u);
    EXPECT_EQ(TQIDeleteEntry(&c, "form", nullptr, 0, &status), 0u);
    EXPECT_EQ(f.host.take(), fake::hooked_trace(TQI_WORD_DELETE_ENTRY, TQI_CALL_DELETE_ENTRY));
}

TEST(TqiServerCodeSet, NamesResolvedByTheCodeSetFunctions) {
    struct Case {
        const char *name;
        bool notCharacter;
        int want;
    } cases[] = {
        {"UTF-8", false, 65},     {"Shift_JIS", false, 5}, {"SJIS", false, 5},
        {"", false, 0},           {"EUC-JP", false, 4},    {"EUC-KR", false, 13},
        {"EUC_TW", false, 10},    {"utf-8 server", false, 65},
        {"", true, 0},
        // Only the first 32 bytes of the name count.
        {"0123456789012345678901234567890123UTF-8", false, 0},
    };
    for (const Case &k : cases) {
        fake::Fixture f;
        f.install();
        f.info.name = k.name;
        f.info.notCharacter = k.notCharacter;
        InitServerCodeSet();
        EXPECT_EQ(__atomic_load_n(&serverCodeSet, __ATOMIC_SEQ_CST), k.want) << k.name;
    }
}

TEST(TqiServerCodeSet, RetriedWhileTheHostFails) {
    fake::Fixture f;
    f.install();
    f.info.fails = true;
    f.host.handlers[TQI_WORD_DELETE_ENTRY] = [](void *, void *) { return 1; };
    TQIControlStruct c = fake::sample_control();
    TQStatusList status{};
    for (int round = 0; round < 2; ++round) {
        f.host.take();
        EXPECT_EQ(TQIDeleteEntry(&c, "form", nullptr, 0, &status), 0u);
        EXPECT_EQ(__atomic_load_n(&serverCodeSet, __ATOMIC_SEQ_CST), -1);
        const auto events = f.host.take();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[2], (Event{Ev::kProc, TQI_WORD_GET_SERVER_INFO}));
    }
    f.info.fails = false;
    EXPECT_EQ(TQIDeleteEntry(&c, "form", nullptr, 0, &status), 0u);
    EXPECT_EQ(__atomic_load_n(&serverCodeSet, __ATOMIC_SEQ_CST), 65);
}

TEST(TqiServerCodeSet, ConcurrentFirstCalls) {
    fake::Fixture f;
    f.install();
    std::atomic<int> calls{0};
    f.host.handlers[TQI_WORD_DELETE_ENTRY] = [&](void *, void *reply) {
        static_cast<TqStatusOnly12Out *>(reply)->control.cacheId = 3;
        calls.fetch_add(1);
        return 1;
    };
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            TQIControlStruct c = fake::sample_control();
            TQStatusList status{};
            if (TQIDeleteEntry(&c, "form", nullptr, 0, &status) != 0 || c.cacheId != 3)
                failures.fetch_add(1);
            // Each thread got its own RPC state.
            if (GetRPCStatePtr() == nullptr) failures.fetch_add(1);
            slrpc_quit(GetRPCStatePtr());
        });
    go = true;
    for (auto &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(calls.load(), 16);
    EXPECT_EQ(__atomic_load_n(&serverCodeSet, __ATOMIC_SEQ_CST), 65);
}

// ---- Classes: status merging, write-back, results ---------------------------------

// Runs one call of a class through a host that fills its reply's control
// values and an unsorted status list [note, error] and returns ran.
struct ClassCall {
    const char *name;
    unsigned word;
    int number;
    bool keepsCallerEntries;
    bool mergesOnFailure;
    std::function<unsigned(TQIControlStruct *, TQStatusList *)> run;
};

template <class Reply>
void fill_reply(void *reply) {
    auto *r = static_cast<Reply *>(reply);
    r->control.cacheId = 42;
    r->control.operationTime = 4242;
    fake::set_status(&r->status, {{0, 10}, {2, 20}});
}

std::vector<ClassCall> class_calls() {
    static TQEntryIdList ids{};
    return {
        {"TQISetEntry", TQI_WORD_SET_ENTRY, TQI_CALL_SET_ENTRY, false, false,
         [](TQIControlStruct *c, TQStatusList *s) {
             static TqFieldValueStruct item{};
             TQFieldValueList values{1, &item};
             return TQISetEntry(c, "form", &ids, &values, 0, 0, s);
         }},
        {"TQIDeleteEntry", TQI_WORD_DELETE_ENTRY, TQI_CALL_DELETE_ENTRY, false, false,
         [](TQIControlStruct *c, TQStatusList *s) { return TQIDeleteEntry(c, "form", &ids, 0, s); }},
        {"TQIServiceEntry", TQI_WORD_SERVICE_ENTRY, TQI_CALL_SERVICE_ENTRY, false, true,
         [](TQIControlStruct *c, TQStatusList *s) {
             return TQIServiceEntry(c, "form", &ids, nullptr, nullptr, nullptr, s);
         }},
        {"TQIGetEntry", TQI_WORD_GET_ENTRY, TQI_CALL_GET_ENTRY, true, true,
         [](TQIControlStruct *c, TQStatusList *s) {
             return TQIGetEntry(c, "form", &ids, nullptr, nullptr, s);
         }},
    };
}

void install_reply_filler(fake::Fixture &f, unsigned word, int ran) {
    f.host.handlers[word] = [ran, word](void *, void *reply) {
        // Every reply of these calls starts with its control block and,
        // for the status-only and service replies, the status list right
        // after the results; fill through the typed records.
        switch (word) {
        case TQI_WORD_SET_ENTRY:
        case TQI_WORD_DELETE_ENTRY: fill_reply<TqStatusOnly12Out>(reply); break;
        case TQI_WORD_GET_ENTRY: fill_reply<TqGetEntry12Out>(reply); break;
        case TQI_WORD_SERVICE_ENTRY: {
            struct ServiceReply {
                TqControlStruct12 control;
                TqFieldValueList outputValues;
                TqStatusList6 status;
            };
            fill_reply<ServiceReply>(reply);
            break;
        }
        }
        return ran;
    };
}

TEST(TqiClasses, StatusMergingWriteBackAndResult) {
    for (const ClassCall &call : class_calls()) {
        for (int ran : {1, 0}) {
            for (bool callerHasEntry : {false, true}) {
                SCOPED_TRACE(std::string(call.name) + " ran=" + std::to_string(ran) +
                             " callerEntry=" + std::to_string(callerHasEntry));
                fake::Fixture f;
                f.install_resolved();
                install_reply_filler(f, call.word, ran);
                TQIControlStruct c = fake::sample_control();
                TQStatusList status{};
                if (callerHasEntry) TQAddErrorMessage(&status, 1, 77, "caller");
                // The reset zeroes the caller's list without releasing it.
                TQStatusList before = status;
                const unsigned r = call.run(&c, &status);
                EXPECT_EQ(f.host.take(), fake::hooked_trace(call.word, call.number));
                // Expected list, gravest first.
                std::vector<std::pair<unsigned, int>> want;
                const bool keep = call.keepsCallerEntries && callerHasEntry;
                if (ran) {
                    want = {{2, 20}};
                    if (keep) want.push_back({1, 77});
                    want.push_back({0, 10});
                } else {
                    want = {{2, 9905}};
                    if (call.mergesOnFailure) want.push_back({2, 20});
                    if (keep) want.push_back({1, 77});
                    if (call.mergesOnFailure) want.push_back({0, 10});
                }
                std::vector<std::pair<unsigned, int>> got;
                for (unsigned i = 0; i < status.count; ++i)
                    got.push_back({status.items[i].messageType, status.items[i].messageNum});
                EXPECT_EQ(got, want);
                EXPECT_EQ(r, 2u);
                if (ran) {
                    EXPECT_EQ(c.cacheId, 42);
                    EXPECT_EQ(c.operationTime, 4242);
                } else {
                    EXPECT_EQ(c.cacheId, 11);
                    EXPECT_EQ(c.operationTime, 22);
                    EXPECT_EQ(appended(status, 0), call.name);
                }
                FreeTQStatusList(&status, 0);
                if (!call.keepsCallerEntries) FreeTQStatusList(&before, 0);
            }
        }
    }
}

TEST(TqiClasses, EmptyReplyListReturnsZeroAndWarningsStillWriteBack) {
    fake::Fixture f;
    f.install_resolved();
    f.host.handlers[TQI_WORD_DELETE_ENTRY] = [](void *, void *reply) {
        auto *r = static_cast<TqStatusOnly12Out *>(reply);
        r->control.cacheId = 8;
        return 1;
    };
    TQIControlStruct c = fake::sample_control();
    TQStatusList status{};
    EXPECT_EQ(TQIDeleteEntry(&c, "form", nullptr, 0, &status), 0u);
    EXPECT_EQ(c.cacheId, 8);
    f.host.handlers[TQI_WORD_DELETE_ENTRY] = [](void *, void *reply) {
        auto *r = static_cast<TqStatusOnly12Out *>(reply);
        r->control.cacheId = 9;
        fake::set_status(&r->status, {{1, 5}});
        return 1;
    };
    EXPECT_EQ(TQIDeleteEntry(&c, "form", nullptr, 0, &status), 1u);
    EXPECT_EQ(c.cacheId, 9);
    FreeTQStatusList(&status, 0);
}

TEST(TqiClasses, DefinitionChangeCheck) {
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        fake::Fixture f;
        f.install_resolved();
        f.host.allowed = allowed;
        const char *name = nullptr;
        unsigned option = 0;
        f.host.handlers[TQI_WORD_DELETE_ESCALATION] = [&](void *request, void *reply) {
            auto *r = static_cast<TqDeleteObject15In *>(request);
            name = r->name;
            option = r->deleteOption;
            static_cast<TqStatusOnly12Out *>(reply)->control.cacheId = 1;
            return 1;
        };
        TQIControlStruct c = fake::sample_control();
        TQStatusList status{};
        const char *escalation = "Nightly";
        const unsigned r = TQIDeleteEscalation(&c, escalation, 3, &status);
        std::vector<Event> want = {{Ev::kControl, 1, 2, 17}, {Ev::kAllowed, 51}};
        if (allowed) {
            want.push_back({Ev::kBegin, 1, 51});
            want.push_back({Ev::kProc, TQI_WORD_DELETE_ESCALATION});
            want.push_back({Ev::kEnd, 1});
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(name, escalation);
            EXPECT_EQ(option, 3u);
            EXPECT_EQ(c.cacheId, 1);
        } else {
            EXPECT_EQ(r, 2u);
            ASSERT_EQ(status.count, 1u);
            EXPECT_EQ(status.items[0].messageNum, 9905);
            EXPECT_EQ(appended(status, 0),
                      "TQIDeleteEscalation - Cache Changing call from a Non-Admin thread");
            EXPECT_EQ(c.cacheId, 11);
        }
        EXPECT_EQ(f.host.take(), want);
        FreeTQStatusList(&status, 0);
    }
}

TEST(TqiClasses, NullProcedureWordIsAHostFailure) {
    fake::Fixture f;
    f.host.table.words[TQI_WORD_DELETE_ENTRY] = 0;
    f.host.table.words[TQI_WORD_CALL_BEGIN] = 0;
    f.install_resolved();
    TQIControlStruct c = fake::sample_control();
    TQStatusList status{};
    EXPECT_EQ(TQIDeleteEntry(&c, "form", nullptr, 0, &status), 2u);
    ASSERT_EQ(status.count, 1u);
    EXPECT_EQ(status.items[0].messageNum, 9905);
    EXPECT_EQ(appended(status, 0), "TQIDeleteEntry");
    // The null begin hook is skipped; the others run.
    EXPECT_EQ(f.host.take(), (std::vector<Event>{{Ev::kControl, 1, 2, 17}, {Ev::kEnd, 1}}));
    FreeTQStatusList(&status, 0);
}

TEST(TqiClasses, NoStatusListGivesFourAndCallsNothing) {
    fake::Fixture f;
    f.install_resolved();
    TQIControlStruct c = fake::sample_control();
    TQEntryIdList ids{};
    TqFieldValueStruct item{};
    TQFieldValueList values{1, &item};
    TQEntryListList entries{};
    TQEntryListFieldValueList rows{};
    TQBooleanList exists{};
    TQLocStruct loc{};
    loc.locType = TQ_LOC_BUFFER;
    int rc = 0;
    char *out = nullptr;
    char id[16];
    const std::vector<std::pair<const char *, std::function<unsigned()>>> calls = {
        {"GetEntry", [&] { return TQIGetEntry(&c, "f", &ids, nullptr, nullptr, nullptr); }},
        {"SetEntry", [&] { return TQISetEntry(&c, "f", &ids, &values, 0, 0, nullptr); }},
        {"CreateEntry", [&] { return TQICreateEntry(&c, "f", &values, id, nullptr); }},
        {"DeleteEntry", [&] { return TQIDeleteEntry(&c, "f", &ids, 0, nullptr); }},
        {"MergeEntry", [&] { return TQIMergeEntry(&c, "f", &values, 0, id, nullptr); }},
        {"GetListEntry",
         [&] {
             return TQIGetListEntry(&c, "f", nullptr, nullptr, nullptr, 0, 0, 0, &entries, nullptr,
                                    nullptr);
         }},
        {"GetListEntryWithFields",
         [&] {
             return TQIGetListEntryWithFields(&c, "f", nullptr, nullptr, nullptr, 0, 0, 0, &rows,
                                              nullptr, nullptr);
         }},
        {"GetMultipleEntries",
         [&] { return TQIGetMultipleEntries(&c, "f", nullptr, nullptr, &exists, nullptr, nullptr); }},
        {"ServiceEntry",
         [&] { return TQIServiceEntry(&c, "f", &ids, nullptr, nullptr, nullptr, nullptr); }},
        {"ExecuteProcess", [&] { return TQIExecuteProcess(&c, "ls", &rc, &out, nullptr); }},
        {"GetEntryBLOB", [&] { return TQIGetEntryBLOB(&c, "f", &ids, 1, &loc, nullptr); }},
    };
    for (const auto &[name, call] : calls) EXPECT_EQ(call(), 4u) << name;
    EXPECT_TRUE(f.host.take().empty());
    EXPECT_EQ(c.cacheId, 11);
}

}  // namespace
