// Dispatch of received calls and the ONC RPC error replies, over both the
// datagram and the connection transport, checked on the raw reply bytes.
#include <gtest/gtest.h>

#include <string>

#include "svc_harness.h"

using namespace svctest;

namespace {

// The reply of each transport kind to one call.
struct DispatchCase {
    const char *name;
    uint32_t prog, vers, proc;
    Bytes args;
    uint32_t udpStat, tcpStat;  // accept status per transport
    uint32_t low, high;         // for PROG_MISMATCH
    uint32_t result;            // for SUCCESS with a result
};

void register_echo(RPCState *, SVCXPRT *udp, SVCXPRT *tcp) {
    for (SVCXPRT *x : {udp, tcp}) {
        tq_svc_reg(x, kProg, 2, echo_dispatch, nullptr);
        tq_svc_reg(x, kProg, 4, echo_dispatch, nullptr);
    }
    // Registered on "tcp" only: its callout carries that network id.
    tq_svc_reg(tcp, kTcpOnlyProg, 2, echo_dispatch, nullptr);
}

TEST(SvcDispatch, RepliesOnBothTransports) {
    const DispatchCase cases[] = {
        {"success", kProg, 2, 1, u32_arg(5), 0, 0, 0, 0, 2005},
        {"success v4", kProg, 4, 1, u32_arg(7), 0, 0, 0, 0, 4007},
        {"null procedure", kProg, 2, 0, {}, 0, 0, 0, 0, 0xffffffffu},
        {"unknown program", kUnknownProg, 2, 1, u32_arg(5), 1, 1, 0, 0, 0},
        {"version between the registered ones", kProg, 3, 1, u32_arg(5), 2, 2, 2, 4, 0},
        {"version above", kProg, 9, 1, u32_arg(5), 2, 2, 2, 4, 0},
        {"program on tcp only", kTcpOnlyProg, 2, 1, u32_arg(5), 1, 0, 0, 0, 2005},
        {"undecodable arguments", kProg, 2, 1, {}, 4, 4, 0, 0, 0},
        {"string argument cut short", kProg, 2, 2, Bytes{0, 0, 0, 9, 'a'}, 4, 4, 0, 0, 0},
        {"unknown procedure", kProg, 4, 77, {}, 3, 3, 0, 0, 0},
    };
    ServerThread server(register_echo);
    ASSERT_TRUE(server.running());
    UdpPeer udp;
    TcpPeer tcp(server.tcpPort);
    ASSERT_TRUE(tcp.connected());
    uint32_t xid = 100;
    for (const auto &c : cases) {
        for (bool overTcp : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (overTcp ? " over tcp" : " over udp"));
            Bytes call = call_bytes(++xid, c.prog, c.vers, c.proc, c.args);
            Reply r = overTcp ? tcp.call(call) : udp.call(server.udpPort, call);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.xid, xid);
            EXPECT_EQ(r.replyStat, 0u);
            uint32_t want = overTcp ? c.tcpStat : c.udpStat;
            EXPECT_EQ(r.acceptStat, want);
            if (want == 2) {
                EXPECT_EQ(r.low, c.low);
                EXPECT_EQ(r.high, c.high);
            }
            if (want == 0) {
                if (c.result == 0xffffffffu) {
                    EXPECT_TRUE(r.results.empty());
                } else {
                    EXPECT_EQ(r.result32(), c.result);
                }
            }
        }
    }
}

// With the quiet bit, a version mismatch gets no reply: the next reply on
// the same path belongs to the call that follows it.
TEST(SvcDispatch, QuietTransportSendsNoVersionMismatch) {
    ServerThread server([](RPCState *st, SVCXPRT *udp, SVCXPRT *tcp) {
        register_echo(st, udp, tcp);
        svc_versquiet(udp);
        svc_versquiet(tcp);  // connections accepted later inherit it
    });
    ASSERT_TRUE(server.running());
    UdpPeer udp;
    ASSERT_TRUE(udp.send(server.udpPort, call_bytes(1, kProg, 3, 1, u32_arg(1))));
    Reply r = udp.call(server.udpPort, call_bytes(2, kProg, 2, 1, u32_arg(1)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.xid, 2u);

    TcpPeer tcp(server.tcpPort);
    ASSERT_TRUE(tcp.send_record(call_bytes(3, kProg, 3, 1, u32_arg(1))));
    r = tcp.call(call_bytes(4, kProg, 4, 1, u32_arg(1)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.xid, 4u);
    EXPECT_EQ(r.result32(), 4001u);

    // An unknown program is still answered.
    r = udp.call(server.udpPort, call_bytes(5, kUnknownProg, 1, 0));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.acceptStat, 1u);
}

// The error replies built by the host side, including the denied ones.
TEST(SvcDispatch, HostErrorReplies) {
    static const auto dispatch = [](svc_req *r, SVCXPRT *x) {
        switch (r->rq_proc) {
        case 1: tq_svcerr_systemerr(x); break;
        case 2: tq_svcerr_auth(x, 2); break;
        case 3: tq_svcerr_weakauth(x); break;
        default: svcerr_progvers(x, 7, 9); break;
        }
    };
    ServerThread server([](RPCState *, SVCXPRT *udp, SVCXPRT *) {
        tq_svc_reg(udp, kProg, 1, +dispatch, nullptr);
    });
    UdpPeer udp;
    Reply r = udp.call(server.udpPort, call_bytes(1, kProg, 1, 1));
    EXPECT_TRUE(r.ok && r.replyStat == 0 && r.acceptStat == 5);
    r = udp.call(server.udpPort, call_bytes(2, kProg, 1, 2));
    EXPECT_TRUE(r.ok && r.replyStat == 1 && r.rejectStat == 1 && r.why == 2);
    r = udp.call(server.udpPort, call_bytes(3, kProg, 1, 3));
    EXPECT_TRUE(r.ok && r.replyStat == 1 && r.rejectStat == 1 && r.why == 5);
    r = udp.call(server.udpPort, call_bytes(4, kProg, 1, 4));
    EXPECT_TRUE(r.ok && r.acceptStat == 2 && r.low == 7 && r.high == 9);
}

void other_dispatch(svc_req *, SVCXPRT *) {}

TEST(SvcRegistry, SameKeyWithAnotherProcedureIsRefused) {
    RPCState *st = new_state();
    ASSERT_NE(st, nullptr);
    SVCXPRT *x = slsvc_dg_create(st, open_bound(st, "@udp"), 0, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(tq_svc_reg(x, kProg, 2, echo_dispatch, nullptr), 1);
    EXPECT_EQ(tq_svc_reg(x, kProg, 2, echo_dispatch, nullptr), 1);   // reused
    EXPECT_EQ(tq_svc_reg(x, kProg, 2, other_dispatch, nullptr), 0);  // refused
    EXPECT_EQ(tq_svc_reg(x, kProg, 3, other_dispatch, nullptr), 1);
    EXPECT_EQ(tq_svc_register(x, kProg, 5, other_dispatch, 0), 1);   // no portmap step
    EXPECT_EQ(tq_svc_reg(nullptr, kProg, 2, echo_dispatch, nullptr), 0);
    EXPECT_EQ(tq_svc_reg(x, kProg, 2, nullptr, nullptr), 0);
    slrpc_quit(st);
}

std::string g_log;
void capture_log(int priority, const char *text, void *) {
    g_log += std::to_string(priority) + ":" + text + "\n";
}

TEST(SvcLoop, DescriptorWithoutTransportIsLogged) {
    RPCState *st = new_state();
    slrpc_set_syslog(st, capture_log);
    g_log.clear();
    slsvc_getreq_common(st, 5);
    EXPECT_EQ(g_log, "3:svc_getreqset: No transport handle for fd 5\n");
    slrpc_quit(st);
}

TEST(SvcLoop, RunReturnsAtOnceOnAnEmptySet) {
    RPCState *st = new_state();
    ASSERT_NE(st, nullptr);
    slsvc_run(st);  // nothing to watch: returns
    SVCXPRT *x = slsvc_dg_create(st, open_bound(st, "@udp"), 0, 0);
    ASSERT_NE(x, nullptr);
    slsvc_exit(st);  // the transport stays, the set is empty
    slsvc_run(st);
    SVC_DESTROY(x);
    slrpc_quit(st);
}

TEST(SvcLoop, TransportTableFollowsRegistration) {
    RPCState *st = new_state();
    int fd = open_bound(st, "@udp");
    SVCXPRT *x = slsvc_dg_create(st, fd, 0, 0);
    ASSERT_NE(x, nullptr);
    uint64_t *set = slsvc_fdset(st);
    EXPECT_TRUE((set[fd / 64] >> (fd % 64)) & 1u);
    xprt_unregister(x);
    EXPECT_FALSE((set[fd / 64] >> (fd % 64)) & 1u);
    xprt_register(x);
    EXPECT_TRUE((set[fd / 64] >> (fd % 64)) & 1u);
    SVC_DESTROY(x);
    EXPECT_FALSE((set[fd / 64] >> (fd % 64)) & 1u);
    EXPECT_EQ(slt_getsock(st, fd), -1);  // the descriptor went with it
    slrpc_quit(st);
}

}  // namespace
