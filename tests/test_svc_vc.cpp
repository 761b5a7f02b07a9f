// The connection server transports: records that arrive in pieces, clients
// that send half a record or nothing, oversized records, and host threads
// serving calls (RPC_SVC_MT_USER).
#include <gtest/gtest.h>

#include <mutex>

#include "status_alloc_probe.h"
#include "svc_harness.h"

using namespace svctest;

namespace {

void register_echo_tcp(RPCState *, SVCXPRT *, SVCXPRT *tcp) {
    tq_svc_reg(tcp, kProg, 2, echo_dispatch, nullptr);
}

// One client has sent part of a record and another nothing at all; the
// other clients are served all the same, and so is the first once its
// record is complete.
TEST(SvcConnection, SilentClientsDoNotStallTheOthers) {
    ServerThread server(register_echo_tcp);
    ASSERT_TRUE(server.running());
    TcpPeer idle(server.tcpPort);
    TcpPeer halfway(server.tcpPort);
    ASSERT_TRUE(idle.connected() && halfway.connected());
    Bytes call = TcpPeer::record(call_bytes(7, kProg, 2, 1, u32_arg(70)));
    Bytes head(call.begin(), call.begin() + 10), tail(call.begin() + 10, call.end());
    ASSERT_TRUE(halfway.send_raw(head));

    TcpPeer c1(server.tcpPort), c2(server.tcpPort), c3(server.tcpPort);
    uint32_t xid = 100;
    for (int round = 0; round < 3; ++round) {
        for (TcpPeer *c : {&c1, &c2, &c3}) {
            ++xid;
            Reply r = c->call(call_bytes(xid, kProg, 2, 1, u32_arg(xid)));
            ASSERT_TRUE(r.ok) << "client not served while another is silent";
            EXPECT_EQ(r.xid, xid);
            EXPECT_EQ(r.result32(), 2000 + xid);
        }
    }
    ASSERT_TRUE(halfway.send_raw(tail));
    Bytes in;
    ASSERT_TRUE(halfway.recv_record(in));
    Reply r = parse_reply(in);
    EXPECT_EQ(r.xid, 7u);
    EXPECT_EQ(r.result32(), 2070u);
}

// A call split into fragments, each sent byte by byte, and several calls in
// one write are each served once complete, in order.
TEST(SvcConnection, RecordsInPiecesAndBackToBack) {
    ServerThread server(register_echo_tcp);
    TcpPeer c(server.tcpPort);
    Bytes body = call_bytes(31, kProg, 2, 1, u32_arg(9));
    Bytes pieces;
    size_t cuts[] = {0, 5, 22, body.size()};
    for (int i = 0; i < 3; ++i) {
        uint32_t len = static_cast<uint32_t>(cuts[i + 1] - cuts[i]);
        put32(pieces, (i == 2 ? 0x80000000u : 0) | len);
        pieces.insert(pieces.end(), body.begin() + static_cast<long>(cuts[i]),
                      body.begin() + static_cast<long>(cuts[i + 1]));
    }
    for (uint8_t byte : pieces) ASSERT_TRUE(c.send_raw(Bytes{byte}));
    Bytes in;
    ASSERT_TRUE(c.recv_record(in));
    Reply r = parse_reply(in);
    EXPECT_EQ(r.xid, 31u);
    EXPECT_EQ(r.result32(), 2009u);

    Bytes batch;
    for (uint32_t x = 40; x < 45; ++x) {
        Bytes rec = TcpPeer::record(call_bytes(x, kProg, 2, 1, u32_arg(x)));
        batch.insert(batch.end(), rec.begin(), rec.end());
    }
    ASSERT_TRUE(c.send_raw(batch));
    for (uint32_t x = 40; x < 45; ++x) {
        ASSERT_TRUE(c.recv_record(in));
        r = parse_reply(in);
        EXPECT_EQ(r.xid, x);
        EXPECT_EQ(r.result32(), 2000 + x);
    }

    // A large argument, over many reads of the socket.
    r = c.call(call_bytes(50, kProg, 2, 2, string_arg(300000, 'q')));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.result32(), 300000u);
}

// A fragment header that announces more than the largest record drops that
// connection at once; the server goes on with the others.
TEST(SvcConnection, OversizedRecordDropsTheConnection) {
    ServerThread server(register_echo_tcp);
    TcpPeer greedy(server.tcpPort);
    ASSERT_TRUE(greedy.send_raw(Bytes{0xff, 0xff, 0xff, 0xff, 0, 0, 0, 1}));
    EXPECT_TRUE(greedy.closed_by_server());

    TcpPeer c(server.tcpPort);
    Reply r = c.call(call_bytes(60, kProg, 2, 1, u32_arg(1)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.result32(), 2001u);
}

// A record that is not a call (garbage header) is skipped; the connection
// goes on with the next record.
TEST(SvcConnection, UndecodableRecordIsSkipped) {
    ServerThread server(register_echo_tcp);
    TcpPeer c(server.tcpPort);
    Bytes junk = call_bytes(70, kProg, 2, 1);
    junk[7] = 1;  // direction REPLY
    ASSERT_TRUE(c.send_record(junk));
    Reply r = c.call(call_bytes(71, kProg, 2, 1, u32_arg(2)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.xid, 71u);
}

// With host threads serving calls (RPC_SVC_MT_USER): while a host thread
// serves one connection the loop serves the other; each client gets its own
// reply.
TEST(SvcConnection, ModeTwoWorkersServeTwoConnections) {
    Workers workers;
    g_workers = &workers;
    workers.expect(2);
    ModeTwo mode;
    ASSERT_TRUE(mode.ok());
    ServerThread server([](RPCState *, SVCXPRT *, SVCXPRT *tcp) {
        tq_svc_reg(tcp, kProg, 2, worker_dispatch, nullptr);
    });
    TcpPeer a(server.tcpPort), b(server.tcpPort);
    ASSERT_TRUE(a.send_record(call_bytes(81, kProg, 2, 1, u32_arg(1))));
    ASSERT_TRUE(b.send_record(call_bytes(82, kProg, 2, 1, u32_arg(2))));
    Bytes ra, rb;
    ASSERT_TRUE(a.recv_record(ra));
    ASSERT_TRUE(b.recv_record(rb));
    EXPECT_EQ(parse_reply(ra).xid, 81u);
    EXPECT_EQ(parse_reply(ra).result32(), 2001u);
    EXPECT_EQ(parse_reply(rb).xid, 82u);
    EXPECT_EQ(parse_reply(rb).result32(), 2002u);
    workers.join();
    server.stop();
    g_workers = nullptr;
}

// With host threads serving calls (RPC_SVC_MT_USER): calls that arrived
// together are served one after another, the second once the host thread is
// done with the first, although the socket has nothing more to read by then.
TEST(SvcConnection, ModeTwoServesBufferedCallsAfterDone) {
    Workers workers;
    g_workers = &workers;
    workers.expect(1);
    ModeTwo mode;
    ServerThread server([](RPCState *, SVCXPRT *, SVCXPRT *tcp) {
        tq_svc_reg(tcp, kProg, 2, worker_dispatch, nullptr);
    });
    TcpPeer c(server.tcpPort);
    Bytes batch = TcpPeer::record(call_bytes(91, kProg, 2, 1, u32_arg(1)));
    Bytes second = TcpPeer::record(call_bytes(92, kProg, 2, 1, u32_arg(2)));
    batch.insert(batch.end(), second.begin(), second.end());
    ASSERT_TRUE(c.send_raw(batch));
    Bytes in;
    ASSERT_TRUE(c.recv_record(in));
    EXPECT_EQ(parse_reply(in).xid, 91u);
    ASSERT_TRUE(c.recv_record(in));
    EXPECT_EQ(parse_reply(in).xid, 92u);
    workers.join();
    server.stop();
    g_workers = nullptr;
}

// Log lines by the state they went through.
std::mutex g_logLock;
std::vector<std::string> g_loopLog, g_workerLog;
void loop_log(int, const char *text, void *) {
    std::lock_guard<std::mutex> hold(g_logLock);
    g_loopLog.emplace_back(text);
}
void worker_log(int, const char *text, void *) {
    std::lock_guard<std::mutex> hold(g_logLock);
    g_workerLog.emplace_back(text);
}

// A string argument whose decoded copy can never be allocated.
constexpr size_t kUnallocatable = 333333;

// With host threads serving calls (RPC_SVC_MT_USER): a host thread with a
// state of its own that runs out of memory while decoding the arguments logs
// through its own state, not through the loop thread's.
TEST(SvcConnection, ModeTwoWorkerLogsThroughItsOwnState) {
    ModeTwo mode;
    ASSERT_TRUE(mode.ok());
    std::mutex m;
    std::vector<std::thread> threads;
    static std::vector<std::thread> *workers;
    static std::mutex *workersLock;
    workers = &threads;
    workersLock = &m;
    ServerThread server([](RPCState *st, SVCXPRT *, SVCXPRT *tcp) {
        slrpc_set_syslog(st, loop_log);
        tq_svc_reg(tcp, kProg, 2, [](svc_req *, SVCXPRT *x) {
            std::lock_guard<std::mutex> hold(*workersLock);
            workers->emplace_back([x] {
                RPCState *own = new_state();
                slrpc_set_syslog(own, worker_log);
                char *s = nullptr;
                if (!SVC_GETARGS(x, xdr_wrapstring, &s)) tq_svcerr_decode(x);
                else tq_svc_sendreply(x, tq_xdr_void, nullptr);
                SVC_FREEARGS(x, xdr_wrapstring, &s);
                slsvc_done(nullptr, x);
                slrpc_quit(own);
            });
        }, nullptr);
    });
    ASSERT_TRUE(server.running());
    {
        alloc_probe::FailSize refuse(kUnallocatable + 1);
        TcpPeer c(server.tcpPort);
        ASSERT_TRUE(c.send_record(call_bytes(71, kProg, 2, 2, string_arg(kUnallocatable))));
        Bytes in;
        ASSERT_TRUE(c.recv_record(in));
        EXPECT_EQ(parse_reply(in).acceptStat, 4u);  // garbage arguments
    }
    {
        std::lock_guard<std::mutex> hold(m);
        for (auto &t : threads) t.join();
    }
    server.stop();
    std::lock_guard<std::mutex> hold(g_logLock);
    EXPECT_TRUE(g_loopLog.empty()) << g_loopLog.front();
    ASSERT_EQ(g_workerLog.size(), 1u);
    EXPECT_NE(g_workerLog[0].find("out of memory"), std::string::npos) << g_workerLog[0];
}

// More than a loopback socket's largest send buffer (4 MiB) holds.
constexpr size_t kLargeReply = 10 * 1024 * 1024;

void echo_text(svc_req *, SVCXPRT *x) {
    char *s = nullptr;
    if (!SVC_GETARGS(x, xdr_wrapstring, &s)) tq_svcerr_decode(x);
    else tq_svc_sendreply(x, reinterpret_cast<xdrproc_t>(xdr_wrapstring), &s);
    SVC_FREEARGS(x, xdr_wrapstring, &s);
}

// Reads one reply record whole from sock and joins its fragments.
bool read_reply(int sock, Bytes &body) {
    Bytes in;
    uint8_t buf[65536];
    body.clear();
    size_t at = 0;
    for (;;) {
        while (in.size() >= at + 4 && in.size() >= at + 4 + (get32(in, at) & 0x7fffffffu)) {
            uint32_t h = get32(in, at);
            body.insert(body.end(), in.begin() + static_cast<long>(at + 4),
                        in.begin() + static_cast<long>(at + 4 + (h & 0x7fffffffu)));
            at += 4 + (h & 0x7fffffffu);
            if (h & 0x80000000u) return at == in.size();
        }
        if (!wait_readable(sock, kReplyWaitMs)) return false;
        ssize_t n = ::recv(sock, buf, sizeof buf, 0);
        if (n <= 0) return false;
        in.insert(in.end(), buf, buf + n);
    }
}

// With host threads serving calls, a reply larger than the socket takes at
// once is left queued by the host thread and sent on by the loop once the
// thread is done; a second call on the connection is served after it.
TEST(SvcConnection, ModeTwoReplyLeftQueuedIsSentByTheLoop) {
    ModeTwo mode;
    ASSERT_TRUE(mode.ok());
    std::mutex m;
    std::vector<std::thread> threads;
    static std::vector<std::thread> *workers;
    static std::mutex *workersLock;
    workers = &threads;
    workersLock = &m;
    ServerThread server([](RPCState *, SVCXPRT *, SVCXPRT *tcp) {
        tq_svc_reg(tcp, kProg, 2, [](svc_req *, SVCXPRT *x) {
            std::lock_guard<std::mutex> hold(*workersLock);
            workers->emplace_back([x] {
                echo_text(nullptr, x);
                slsvc_done(nullptr, x);
            });
        }, nullptr);
    });
    ASSERT_TRUE(server.running());
    // A small receive buffer: the reply cannot leave in one send.
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(connect_retrying(sock, loopback(server.tcpPort)), 0);
    const size_t kLength = kLargeReply;
    for (uint32_t xid : {61u, 62u}) {
        Bytes call = TcpPeer::record(call_bytes(xid, kProg, 2, 1, string_arg(kLength, 'q')));
        ASSERT_EQ(::send(sock, call.data(), call.size(), MSG_NOSIGNAL), static_cast<ssize_t>(call.size()));
        Bytes body;
        ASSERT_TRUE(read_reply(sock, body));
        Reply r = parse_reply(body);
        EXPECT_EQ(r.xid, xid);
        EXPECT_TRUE(r.results == string_arg(kLength, 'q'));
    }
    ::close(sock);
    {
        std::lock_guard<std::mutex> hold(m);
        for (auto &t : threads) t.join();
    }
    server.stop();
}

// A loop of the host's own over slpoll and slsvc_getreq_poll asks for no
// POLLOUT: a reply the socket cannot take at once still reaches its caller
// whole, a second one after it.
TEST(SvcConnection, HostLoopSendsLargeRepliesWhole) {
    std::promise<uint16_t> ready;
    auto portKnown = ready.get_future();
    std::atomic<bool> stop{false};
    std::thread loop([&] {
        RPCState *st = new_state();
        SVCXPRT *tcp = slsvc_vc_create(st, open_bound(st, "@tcp"), 0, 0);
        bool ok = tcp && tq_svc_reg(tcp, kProg, 2, echo_text, nullptr);
        ready.set_value(ok ? port_of(tcp) : 0);
        std::vector<pollfd> fds(1024);
        while (ok && !stop.load()) {
            int n = __rpc_select_to_poll(static_cast<int>(fds.size()), slsvc_fdset(st), fds.data());
            int r = slpoll(st, fds.data(), n, 50);
            if (r > 0) slsvc_getreq_poll(st, fds.data(), r);
        }
        slrpc_quit(st);
    });
    uint16_t port = portKnown.get();
    ASSERT_NE(port, 0);
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(connect_retrying(sock, loopback(port)), 0);
    const size_t kLength = kLargeReply;
    for (uint32_t xid : {51u, 52u}) {
        Bytes call = TcpPeer::record(call_bytes(xid, kProg, 2, 1, string_arg(kLength, 'h')));
        ASSERT_EQ(::send(sock, call.data(), call.size(), MSG_NOSIGNAL), static_cast<ssize_t>(call.size()));
        Bytes body;
        ASSERT_TRUE(read_reply(sock, body));
        Reply r = parse_reply(body);
        EXPECT_EQ(r.xid, xid);
        EXPECT_TRUE(r.results == string_arg(kLength, 'h'));
    }
    ::close(sock);
    stop.store(true);
    loop.join();
}

TEST(SvcConnection, CreationChecksItsEndpoint) {
    RPCState *st = new_state();
    int udp = open_bound(st, "@udp");
    EXPECT_EQ(slsvc_vc_create(st, udp, 0, 0), nullptr);
    EXPECT_EQ(slsvc_fd_create(st, udp, 0, 0), nullptr);
    EXPECT_EQ(slsvc_vc_create(st, 9, 0, 0), nullptr);
    int unbound = slt_open(st, "@tcp", 0, nullptr);
    EXPECT_EQ(slsvc_vc_create(st, unbound, 0, 0), nullptr);
    slrpc_quit(st);
}

}  // namespace
