// The datagram server transport: what it drops, the duplicate-request cache
// and host threads serving calls (RPC_SVC_MT_USER) with host threads
// answering their own callers.
#include <gtest/gtest.h>

#include "svc_harness.h"

using namespace svctest;

namespace {

void register_echo_udp(RPCState *, SVCXPRT *udp, SVCXPRT *) {
    tq_svc_reg(udp, kProg, 2, echo_dispatch, nullptr);
}

// Datagrams that are too short, or larger than the transport's buffer, are
// dropped without reply: the next reply that arrives is that of the valid
// call sent after them.
TEST(SvcDatagram, ShortAndOversizedDatagramsAreDropped) {
    ServerOptions small;
    small.dgSize = 1024;
    ServerThread server(register_echo_udp, small);
    ASSERT_TRUE(server.running());
    UdpPeer peer;
    Bytes twelve = call_bytes(1, kProg, 2, 1);
    twelve.resize(12);
    ASSERT_TRUE(peer.send(server.udpPort, twelve));
    Reply r = peer.call(server.udpPort, call_bytes(2, kProg, 2, 1, u32_arg(3)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.xid, 2u);
    EXPECT_EQ(r.result32(), 2003u);

    // 1900 characters do not fit in 1024 bytes: decoding the cut datagram
    // would have answered GARBAGE_ARGS for xid 3.
    ASSERT_TRUE(peer.send(server.udpPort, call_bytes(3, kProg, 2, 2, string_arg(1900))));
    r = peer.call(server.udpPort, call_bytes(4, kProg, 2, 2, string_arg(900)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.xid, 4u);
    EXPECT_EQ(r.acceptStat, 0u);
    EXPECT_EQ(r.result32(), 900u);
}

// A call without arguments that follows a longer one must not read the
// earlier datagram's bytes left in the buffer as its arguments.
TEST(SvcDatagram, ArgumentsEndWithTheirDatagram) {
    ServerThread server(register_echo_udp);
    UdpPeer peer;
    Reply r = peer.call(server.udpPort, call_bytes(1, kProg, 2, 2, string_arg(300)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.result32(), 300u);
    r = peer.call(server.udpPort, call_bytes(2, kProg, 2, 1));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.xid, 2u);
    EXPECT_EQ(r.acceptStat, 4u);  // GARBAGE_ARGS, not a result made of old bytes
}

int g_enableAgain = -1, g_enableZero = -1, g_enableHuge = -1, g_enableOnTcp = -1;

TEST(SvcDatagram, CacheAnswersRepeatedCallsWithoutDispatch) {
    g_dispatches = 0;
    ServerThread server([](RPCState *, SVCXPRT *udp, SVCXPRT *tcp) {
        tq_svc_reg(udp, kProg, 2, echo_dispatch, nullptr);
        g_enableZero = svc_dg_enablecache(udp, 0);
        g_enableHuge = svc_dg_enablecache(udp, 0x40000000u);  // 4 × size overflows
        g_enableOnTcp = svc_dg_enablecache(tcp, 2);
        svc_dg_enablecache(udp, 2);
        g_enableAgain = svc_dg_enablecache(udp, 2);
    });
    ASSERT_TRUE(server.running());
    EXPECT_EQ(g_enableZero, 0);
    EXPECT_EQ(g_enableHuge, 0);
    EXPECT_EQ(g_enableOnTcp, 0);
    EXPECT_EQ(g_enableAgain, 0);

    UdpPeer a, b;
    auto count = [&](const UdpPeer &p, uint32_t xid) {
        Reply r = p.call(server.udpPort, call_bytes(xid, kProg, 2, 3));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.xid, xid);
        return r.result32();
    };
    EXPECT_EQ(count(a, 11), 1u);
    EXPECT_EQ(count(a, 12), 2u);
    EXPECT_EQ(count(a, 13), 3u);       // replaces the entry of 11
    EXPECT_EQ(count(a, 11), 4u);       // dispatched again, replaces 12
    EXPECT_EQ(count(a, 13), 3u);       // from the cache
    EXPECT_EQ(count(a, 11), 4u);       // from the cache
    EXPECT_EQ(count(b, 13), 5u);       // same id from another caller
    EXPECT_EQ(g_dispatches.load(), 5);

    // A different procedure under a cached id is a different call.
    Reply r = a.call(server.udpPort, call_bytes(13, kProg, 2, 1, u32_arg(8)));
    EXPECT_EQ(r.result32(), 2008u);
}

// With host threads serving calls (RPC_SVC_MT_USER): each request is answered
// by its own thread after both were dispatched; each caller gets the reply to
// its own call.
TEST(SvcDatagram, ModeTwoWorkersAnswerTheirOwnCallers) {
    Workers workers;
    g_workers = &workers;
    workers.expect(2);
    ModeTwo mode;
    ASSERT_TRUE(mode.ok());
    ServerThread server([](RPCState *, SVCXPRT *udp, SVCXPRT *) {
        tq_svc_reg(udp, kProg, 2, worker_dispatch, nullptr);
    });
    UdpPeer a, b;
    ASSERT_TRUE(a.send(server.udpPort, call_bytes(21, kProg, 2, 1, u32_arg(111))));
    ASSERT_TRUE(b.send(server.udpPort, call_bytes(22, kProg, 2, 1, u32_arg(222))));
    Bytes ra, rb;
    ASSERT_TRUE(a.recv(ra));
    ASSERT_TRUE(b.recv(rb));
    Reply pa = parse_reply(ra), pb = parse_reply(rb);
    EXPECT_EQ(pa.xid, 21u);
    EXPECT_EQ(pa.result32(), 2111u);
    EXPECT_EQ(pb.xid, 22u);
    EXPECT_EQ(pb.result32(), 2222u);
    workers.join();
    EXPECT_EQ(workers.dispatched(), 2);
    server.stop();
    g_workers = nullptr;
}

TEST(SvcDatagram, CreationChecksItsEndpoint) {
    RPCState *st = new_state();
    EXPECT_EQ(slsvc_dg_create(st, 3, 0, 0), nullptr);  // not open
    int tcp = open_bound(st, "@tcp");
    EXPECT_EQ(slsvc_dg_create(st, tcp, 0, 0), nullptr);  // not connectionless
    EXPECT_EQ(slsvc_dg_create(nullptr, tcp, 0, 0), nullptr);
    EXPECT_EQ(svc_dg_enablecache(nullptr, 4), 0);
    slt_close(st, tcp);
    slrpc_quit(st);
}

}  // namespace
