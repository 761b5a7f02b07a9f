// The server's code-set name and the start of a client-managed
// transaction, over a fake host: the name as the server's code set was
// resolved, bounded by the caller's buffer and empty while unknown; the
// transaction's handle handed over, the host's older-form entries merged
// after the caller's, required outputs refused without a host call.
#include "tqi_fake_host.h"
#include "tq/codeset.h"

using fake::Ev;
using fake::Event;
using fake::appended;
using fake::host_called;

namespace {

struct Transactions : ::testing::Test {
    fake::Fixture f;
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    void TearDown() override { FreeTQStatusList(&status, 0); }

    // A host that starts a transaction with this handle, one older-form
    // entry (type, number, text, no appended text) and its control values.
    void serve_begin(const std::string &handle, int result = 1) {
        f.host.handlers[TQI_WORD_BEGIN_CLIENT_MANAGED_TRANSACTION] = [=](void *, void *reply) {
            auto *rep = static_cast<TqBeginTransaction14Out *>(reply);
            rep->control.cacheId = 70;
            rep->control.operationTime = 80;
            rep->transactionHandleLength = static_cast<unsigned>(handle.size());
            rep->transactionHandle = static_cast<char *>(std::malloc(handle.size() + 1));
            std::memcpy(rep->transactionHandle, handle.data(), handle.size());
            fake::set_status(&rep->status, {{1, 77}});
            return result;
        };
    }
};

std::string char_set(size_t size = TQI_SERVER_CHAR_SET_SIZE) {
    char name[TQI_SERVER_CHAR_SET_SIZE + 8];
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(TQIGetServerCharSet(name, size), 0u);
    // Terminated within the size, nothing written past it.
    EXPECT_LT(strnlen(name, size), size);
    for (size_t i = size; i < sizeof name; ++i) EXPECT_EQ(name[i], '#') << i;
    return name;
}

TEST_F(Transactions, ServerCharSetFollowsTheResolvedCodeSet) {
    struct Case {
        const char *answer;  // the host's code-set text
        bool fails;
        int resolved;        // serverCodeSet afterwards
    };
    const Case cases[] = {
        {"UTF-8", false, 65}, {"Shift_JIS", false, 5}, {"EUC-JP", false, 4}, {"", false, 0},
        {"UTF-8", true, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        f.install();
        // Unknown before any call that builds a control block.
        EXPECT_EQ(char_set(), "");
        f.info.name = c.answer;
        f.info.fails = c.fails;
        serve_begin("h1");
        char *handle = nullptr;
        unsigned length = 0;
        TQIBeginClientManagedTransaction(&control, &handle, &length, &status);
        std::free(handle);
        FreeTQStatusList(&status, 0);
        EXPECT_EQ(serverCodeSet, c.resolved);
        // No host call of its own.
        f.host.take();
        const std::string name = char_set();
        EXPECT_TRUE(f.host.take().empty());
        if (c.resolved == -1) {
            EXPECT_EQ(name, "");
        } else {
            // The name names the resolved code set again.
            EXPECT_EQ(mbGetCodeSet(name.c_str()), c.resolved) << name;
        }
    }
    f.install();
    __atomic_store_n(&serverCodeSet, 65, __ATOMIC_SEQ_CST);
    EXPECT_EQ(char_set(), "UTF-8");
}

TEST_F(Transactions, ServerCharSetIsBoundedByTheBuffer) {
    f.install_resolved();  // UTF-8
    const std::pair<size_t, const char *> cases[] = {{1, ""}, {2, "U"}, {5, "UTF-"}, {6, "UTF-8"},
                                                     {7, "UTF-8"}};
    for (auto [size, expected] : cases) EXPECT_EQ(char_set(size), expected) << size;
    char name[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(TQIGetServerCharSet(name, 0), 1u);
    EXPECT_EQ(name[0], '#');
    EXPECT_EQ(TQIGetServerCharSet(nullptr, 8), 1u);
    // An identifier no code set has gives an empty name.
    __atomic_store_n(&serverCodeSet, 1000, __ATOMIC_SEQ_CST);
    EXPECT_EQ(char_set(), "");
}

TEST_F(Transactions, BeginHandsTheHandleOverAndKeepsTheCallersEntries) {
    f.install_resolved();
    TQAddErrorMessage(&status, 0, 1234, "caller");
    serve_begin(std::string("tx\0\x01\xff", 5));
    char *handle = reinterpret_cast<char *>(1);
    unsigned length = 9;
    f.host.take();
    EXPECT_EQ(TQIBeginClientManagedTransaction(&control, &handle, &length, &status), 1u);
    // Class J: no hooks, the control hook and the procedure with 0.
    const std::vector<Event> expected = {{Ev::kControl, 1, 2, 17},
                                         {Ev::kProc, TQI_WORD_BEGIN_CLIENT_MANAGED_TRANSACTION}};
    EXPECT_EQ(fake::trace_text(f.host.take()), fake::trace_text(expected));
    EXPECT_EQ(f.host.lastZero, 0);
    EXPECT_EQ(f.host.lastControl.cacheId, 11);
    EXPECT_EQ(f.host.lastControl.operationTime, 22);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(length, 5u);
    EXPECT_EQ(std::string(handle, length), std::string("tx\0\x01\xff", 5));
    std::free(handle);
    // The host's warning ahead of the caller's note, with its text and
    // no appended text.
    ASSERT_EQ(status.count, 2u);
    EXPECT_EQ(status.items[0].messageType, 1u);
    EXPECT_EQ(status.items[0].messageNum, 77);
    EXPECT_STREQ(status.items[0].messageText, "host text");
    EXPECT_EQ(status.items[0].appendedText, nullptr);
    EXPECT_EQ(status.items[1].messageNum, 1234);
    EXPECT_EQ(appended(status, 1), "caller");
    EXPECT_EQ(control.cacheId, 70);
    EXPECT_EQ(control.operationTime, 80);
}

TEST_F(Transactions, BeginFailuresAndRefusals) {
    f.install_resolved();
    // Host failure: its entries and 9905, no handle, nothing written back
    // (the reply's handle is released: ASan).
    serve_begin("h1", 0);
    char *handle = nullptr;
    unsigned length = 0;
    EXPECT_EQ(TQIBeginClientManagedTransaction(&control, &handle, &length, &status), 2u);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(status.count, 2u);
    EXPECT_EQ(status.items[0].messageNum, 9905);
    EXPECT_EQ(appended(status, 0), "TQIBeginClientManagedTransaction");
    EXPECT_EQ(status.items[1].messageNum, 77);
    EXPECT_EQ(control.cacheId, 11);
    FreeTQStatusList(&status, 0);

    // A length without bytes hands out no handle.
    f.host.handlers[TQI_WORD_BEGIN_CLIENT_MANAGED_TRANSACTION] = [](void *, void *reply) {
        static_cast<TqBeginTransaction14Out *>(reply)->transactionHandleLength = 12;
        return 1;
    };
    handle = reinterpret_cast<char *>(1);
    EXPECT_EQ(TQIBeginClientManagedTransaction(&control, &handle, &length, &status), 0u);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(length, 0u);

    // Each required output missing: refused, no host call.
    serve_begin("h1");
    const std::pair<bool, bool> missing[] = {{true, false}, {false, true}, {true, true}};
    for (auto [noHandle, noLength] : missing) {
        f.host.take();
        EXPECT_EQ(TQIBeginClientManagedTransaction(&control, noHandle ? nullptr : &handle,
                                                   noLength ? nullptr : &length, &status),
                  2u);
        EXPECT_FALSE(host_called(f.host.take()));
        ASSERT_EQ(status.count, 1u);
        EXPECT_EQ(status.items[0].messageNum, 9905);
        EXPECT_EQ(appended(status, 0),
                  "TQIBeginClientManagedTransaction - required argument missing");
        FreeTQStatusList(&status, 0);
    }
    // No status list.
    f.host.take();
    EXPECT_EQ(TQIBeginClientManagedTransaction(&control, &handle, &length, nullptr), 4u);
    EXPECT_FALSE(host_called(f.host.take()));
}

}  // namespace
