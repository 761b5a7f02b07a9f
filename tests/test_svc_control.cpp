// rpc_control: the server mode and the descriptor-table size, which can be
// set once per process, before the first TLI table (checked in fresh
// processes).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "child_process.h"
#include "svc_harness.h"
#include "tq/netconfig.h"

using namespace svctest;

namespace {

TEST(SvcControl, ServerMode) {
    int mode = -1;
    ASSERT_EQ(rpc_control(RPC_SVC_MTMODE_GET, &mode), 1);
    EXPECT_EQ(mode, 0);
    for (int refused : {1, 3, -2}) {
        int v = refused;
        EXPECT_EQ(rpc_control(RPC_SVC_MTMODE_SET, &v), 0) << refused;
        rpc_control(RPC_SVC_MTMODE_GET, &mode);
        EXPECT_EQ(mode, 0);
    }
    int two = 2, zero = 0;
    EXPECT_EQ(rpc_control(RPC_SVC_MTMODE_SET, &two), 1);
    rpc_control(RPC_SVC_MTMODE_GET, &mode);
    EXPECT_EQ(mode, 2);
    int one = 1;
    EXPECT_EQ(rpc_control(RPC_SVC_MTMODE_SET, &one), 0);
    rpc_control(RPC_SVC_MTMODE_GET, &mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(rpc_control(RPC_SVC_MTMODE_SET, &zero), 1);
    rpc_control(RPC_SVC_MTMODE_GET, &mode);
    EXPECT_EQ(mode, 0);

    EXPECT_EQ(rpc_control(RPC_SVC_MTMODE_SET, nullptr), 0);
    EXPECT_EQ(rpc_control(RPC_SVC_MTMODE_GET, nullptr), 0);
    EXPECT_EQ(rpc_control(98, nullptr), 1);
    EXPECT_EQ(rpc_control(99, nullptr), 1);
    EXPECT_EQ(rpc_control(3, &mode), 0);
    EXPECT_EQ(rpc_control(97, &mode), 0);
}

// In a fresh process: the size asked for in TQ_SVC_FDSET, clamped, then
// frozen; TQ_SVC_FDSET_LATE asks only after the first state was made.
TEST(SvcControl, DISABLED_DescriptorTableSizeChild) {
    int asked = std::atoi(std::getenv("TQ_SVC_FDSET"));
    bool late = std::getenv("TQ_SVC_FDSET_LATE") != nullptr;
    RPCState *st = nullptr;
    if (late) {
        st = new_state();
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(rpc_control(RPC_SVC_FDSET_SIZE_SET, &asked), 0);
        EXPECT_EQ(__rpc_dtbsize(st), 64);
        slrpc_quit(st);
        return;
    }
    ASSERT_EQ(rpc_control(RPC_SVC_FDSET_SIZE_SET, &asked), 1);
    int again = 100;
    EXPECT_EQ(rpc_control(RPC_SVC_FDSET_SIZE_SET, &again), 0);
    st = new_state();
    ASSERT_NE(st, nullptr);
    int want = std::atoi(std::getenv("TQ_SVC_FDSET_WANT"));
    EXPECT_EQ(__rpc_dtbsize(st), want);
    if (want == 8) {
        // The TLI table has that many slots.
        for (int i = 0; i < 8; ++i) EXPECT_GE(slt_open(st, "@udp", 0, nullptr), 0);
        errno = 0;
        EXPECT_EQ(slt_open(st, "@udp", 0, nullptr), -1);
        EXPECT_EQ(errno, EMFILE);
    }
    slrpc_quit(st);
}

TEST(SvcControl, DescriptorTableSizeOncePerProcess) {
    struct Case {
        const char *asked;
        const char *want;
        bool late;
    } cases[] = {
        {"4", "8", false},
        {"100", "100", false},
        {"20000", "16384", false},
        {"100", "64", true},
    };
    for (const auto &c : cases) {
        auto result = tqtest::run_child_test("SvcControl.DISABLED_DescriptorTableSizeChild",
                                             {{"TQ_SVC_FDSET", c.asked},
                                              {"TQ_SVC_FDSET_WANT", c.want},
                                              {"TQ_SVC_FDSET_LATE", c.late ? "1" : nullptr}});
        EXPECT_EQ(result.exitCode, 0) << c.asked << (c.late ? " late" : "") << "\n" << result.output;
    }
}

}  // namespace
