// Server tests: raw loopback peers that build calls and read replies byte by
// byte (independent of the library's codecs), and a server thread that runs
// slsvc_run on a state of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "tq/rpcstate.h"
#include "tq/svc.h"
#include "tq/tli.h"
#include "tq/xdr.h"

namespace svctest {

using Bytes = std::vector<uint8_t>;

// Waits of the peers: only a safety net against a server that never
// answers, so that such a fault fails the test instead of hanging it.
constexpr int kReplyWaitMs = 20000;

constexpr uint32_t kProg = 0x20005AFE;     // versions 2 and 4
constexpr uint32_t kTcpOnlyProg = 0x20005AFF;
constexpr uint32_t kUnknownProg = 0x20005B00;
constexpr uint32_t kStopProg = 0x20005B01;

inline void put32(Bytes &b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
inline uint32_t get32(const Bytes &b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// A call with the null credential and verifier.
inline Bytes call_bytes(uint32_t xid, uint32_t prog, uint32_t vers, uint32_t proc,
                        const Bytes &args = {}) {
    Bytes b;
    for (uint32_t v : {xid, 0u, 2u, prog, vers, proc, 0u, 0u, 0u, 0u}) put32(b, v);
    b.insert(b.end(), args.begin(), args.end());
    return b;
}
inline Bytes u32_arg(uint32_t v) {
    Bytes b;
    put32(b, v);
    return b;
}
inline Bytes string_arg(size_t n, char c = 'a') {
    Bytes b;
    put32(b, static_cast<uint32_t>(n));
    b.insert(b.end(), n, static_cast<uint8_t>(c));
    while (b.size() % 4) b.push_back(0);
    return b;
}

struct Reply {
    bool ok = false;            // well formed
    uint32_t xid = 0;
    uint32_t replyStat = 0;     // 0 accepted, 1 denied
    uint32_t acceptStat = 0;
    uint32_t rejectStat = 0;
    uint32_t low = 0, high = 0; // PROG_MISMATCH
    uint32_t why = 0;           // AUTH_ERROR
    Bytes results;
    uint32_t result32() const { return results.size() >= 4 ? get32(results, 0) : 0xffffffffu; }
};

inline Reply parse_reply(const Bytes &b) {
    Reply r;
    if (b.size() < 12 || get32(b, 4) != 1) return r;
    r.xid = get32(b, 0);
    r.replyStat = get32(b, 8);
    size_t at = 12;
    if (r.replyStat == 0) {
        if (b.size() < at + 8) return r;
        uint32_t vlen = get32(b, at + 4);
        at += 8 + ((vlen + 3) & ~3u);
        if (b.size() < at + 4) return r;
        r.acceptStat = get32(b, at);
        at += 4;
        if (r.acceptStat == 2) {
            if (b.size() < at + 8) return r;
            r.low = get32(b, at);
            r.high = get32(b, at + 4);
        } else if (r.acceptStat == 0) {
            r.results.assign(b.begin() + static_cast<long>(at), b.end());
        }
    } else if (r.replyStat == 1) {
        if (b.size() < at + 4) return r;
        r.rejectStat = get32(b, at);
        if (r.rejectStat == 1 && b.size() >= at + 8) r.why = get32(b, at + 4);
    }
    r.ok = true;
    return r;
}

using tqtest::connect_retrying;
using tqtest::loopback;

inline bool wait_readable(int sock, int ms) {
    pollfd p{sock, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

class UdpPeer {
public:
    UdpPeer() {
        sock_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sin = loopback(0);
        ::bind(sock_, reinterpret_cast<sockaddr *>(&sin), sizeof sin);
    }
    ~UdpPeer() { ::close(sock_); }
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    bool send(uint16_t port, const Bytes &b) const {
        sockaddr_in to = loopback(port);
        return ::sendto(sock_, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) ==
               static_cast<ssize_t>(b.size());
    }
    bool recv(Bytes &out, int ms = kReplyWaitMs) const {
        if (!wait_readable(sock_, ms)) return false;
        out.resize(70000);
        ssize_t n = ::recv(sock_, out.data(), out.size(), 0);
        if (n < 0) return false;
        out.resize(static_cast<size_t>(n));
        return true;
    }
    // Sends the call and returns the first reply that arrives.
    Reply call(uint16_t port, const Bytes &b) const {
        Bytes in;
        if (!send(port, b) || !recv(in)) return {};
        return parse_reply(in);
    }

private:
    int sock_ = -1;
};

class TcpPeer {
public:
    explicit TcpPeer(uint16_t port) {
        sock_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to = loopback(port);
        connected_ = connect_retrying(sock_, to) == 0;
    }
    ~TcpPeer() { ::close(sock_); }
    TcpPeer(const TcpPeer &) = delete;
    TcpPeer &operator=(const TcpPeer &) = delete;

    bool connected() const { return connected_; }
    bool send_raw(const Bytes &b) const {
        size_t done = 0;
        while (done < b.size()) {
            ssize_t n = ::send(sock_, b.data() + done, b.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // The bytes as one record of one fragment.
    static Bytes record(const Bytes &b) {
        Bytes r;
        put32(r, 0x80000000u | static_cast<uint32_t>(b.size()));
        r.insert(r.end(), b.begin(), b.end());
        return r;
    }
    bool send_record(const Bytes &b) const { return send_raw(record(b)); }
    bool read_exact(uint8_t *p, size_t n, int ms) const {
        while (n > 0) {
            if (!wait_readable(sock_, ms)) return false;
            ssize_t got = ::recv(sock_, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }
    bool recv_record(Bytes &out, int ms = kReplyWaitMs) const {
        out.clear();
        for (;;) {
            uint8_t h[4];
            if (!read_exact(h, 4, ms)) return false;
            uint32_t header = (uint32_t{h[0]} << 24) | (uint32_t{h[1]} << 16) | (uint32_t{h[2]} << 8) | h[3];
            size_t len = header & 0x7fffffffu;
            size_t at = out.size();
            out.resize(at + len);
            if (len && !read_exact(out.data() + at, len, ms)) return false;
            if (header & 0x80000000u) return true;
        }
    }
    Reply call(const Bytes &b) const {
        Bytes in;
        if (!send_record(b) || !recv_record(in)) return {};
        return parse_reply(in);
    }
    // Whether the server closed the connection (end of stream or reset).
    bool closed_by_server(int ms = kReplyWaitMs) const {
        if (!wait_readable(sock_, ms)) return false;
        uint8_t b;
        return ::recv(sock_, &b, 1, 0) <= 0;
    }

private:
    int sock_ = -1;
    bool connected_ = false;
};

// --- Server side ---------------------------------------------------------------

inline void *test_alloc(size_t n, void *) { return n ? std::malloc(n) : nullptr; }
inline void test_free(void *p, void *) { std::free(p); }

inline RPCState *new_state() {
    TQRPCInit();
    RPCState *st = slrpc_init(nullptr, test_alloc, test_free, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr);
    SetRPCStatePtr(st);
    return st;
}

// A TLI descriptor of the device bound to 127.0.0.1 with an ephemeral port.
inline int open_bound(RPCState *st, const char *device) {
    int fd = slt_open(st, device, 0, nullptr);
    if (fd < 0) return -1;
    sockaddr_in sin = loopback(0);
    t_bind req{};
    req.addr = {sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
    req.qlen = 8;
    if (slt_bind(st, fd, &req, nullptr) != 0) return -1;
    return fd;
}

inline uint16_t port_of(const SVCXPRT *x) { return static_cast<uint16_t>(x->xp_port); }

inline std::atomic<int> g_dispatches{0};

// Answers the test program in the calling thread. Procedures: 0 null, 1 u_int
// x -> x + 1000 * version, 2 string -> its length, 3 -> count of such calls
// so far; anything else PROC_UNAVAIL.
inline void echo_serve(svc_req *r, SVCXPRT *x) {
    switch (r->rq_proc) {
    case 0:
        tq_svc_sendreply(x, tq_xdr_void, nullptr);
        break;
    case 1: {
        unsigned v = 0;
        if (!SVC_GETARGS(x, tq_xdr_u_int, &v)) {
            tq_svcerr_decode(x);
            break;
        }
        unsigned out = v + 1000 * r->rq_vers;
        tq_svc_sendreply(x, reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &out);
        break;
    }
    case 2: {
        char *s = nullptr;
        bool ok = SVC_GETARGS(x, xdr_wrapstring, &s);
        unsigned n = ok && s ? static_cast<unsigned>(std::strlen(s)) : 0;
        SVC_FREEARGS(x, xdr_wrapstring, &s);
        if (!ok) {
            tq_svcerr_decode(x);
            break;
        }
        tq_svc_sendreply(x, reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &n);
        break;
    }
    case 3: {
        unsigned n = static_cast<unsigned>(++g_dispatches);
        tq_svc_sendreply(x, reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &n);
        break;
    }
    default:
        tq_svcerr_noproc(x);
        break;
    }
}

inline void echo_dispatch(svc_req *r, SVCXPRT *x) {
    echo_serve(r, x);
    slsvc_done(nullptr, x);  // releases a datagram copy when host threads serve calls (RPC_SVC_MT_USER)
}

// Set by the thread that stops a server before it sends the stop call, read
// by the loop when the call arrives: what that thread did before (joining
// host threads that used the server's sockets) happens before the server's
// shutdown.
inline std::atomic<int> g_stopRequests{0};

inline void stop_dispatch(svc_req *, SVCXPRT *x) {
    (void)g_stopRequests.load(std::memory_order_acquire);
    slsvc_exit(x->xp_state);
    tq_svc_sendreply(x, tq_xdr_void, nullptr);
    slsvc_done(nullptr, x);
}

// RPC_SVC_MT_USER for the life of the guard.
class ModeTwo {
public:
    ModeTwo() {
        int two = RPC_SVC_MT_USER;
        ok_ = rpc_control(RPC_SVC_MTMODE_SET, &two) == 1;
    }
    ~ModeTwo() {
        int zero = RPC_SVC_MT_NONE;
        rpc_control(RPC_SVC_MTMODE_SET, &zero);
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Dispatch under RPC_SVC_MT_USER: each request goes to a thread of its own,
// which waits until `expected` requests were dispatched, then answers it as
// echo_serve does and calls slsvc_done.
class Workers {
public:
    void expect(int n) {
        std::lock_guard<std::mutex> hold(m_);
        expected_ = n;
    }
    void dispatch(svc_req *r, SVCXPRT *x) {
        std::lock_guard<std::mutex> hold(m_);
        ++dispatched_;
        cv_.notify_all();
        threads_.emplace_back([this, r, x] {
            {
                std::unique_lock<std::mutex> wait(m_);
                cv_.wait_for(wait, std::chrono::milliseconds(kReplyWaitMs),
                             [this] { return dispatched_ >= expected_; });
            }
            echo_serve(r, x);
            slsvc_done(nullptr, x);
        });
    }
    // Joins every worker; call before the server stops.
    void join() {
        std::vector<std::thread> all;
        {
            std::lock_guard<std::mutex> hold(m_);
            all.swap(threads_);
        }
        for (auto &t : all) t.join();
    }
    int dispatched() {
        std::lock_guard<std::mutex> hold(m_);
        return dispatched_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int expected_ = 0;
    int dispatched_ = 0;
    std::vector<std::thread> threads_;
};

inline Workers *g_workers = nullptr;
inline void worker_dispatch(svc_req *r, SVCXPRT *x) { g_workers->dispatch(r, x); }

struct ServerOptions {
    unsigned dgSize = 0;        // datagram transport sizes (0: the endpoint's)
};

// A server on its own thread and state: a datagram transport (network id
// "udp") and a rendezvous ("tcp") on loopback, the stop program on the
// datagram transport, then setup, then slsvc_run until stop().
class ServerThread {
public:
    using Setup = std::function<void(RPCState *, SVCXPRT *udp, SVCXPRT *tcp)>;

    explicit ServerThread(Setup setup, ServerOptions options = {}) {
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, setup, options, &ready] {
            RPCState *st = new_state();
            SVCXPRT *udp = slsvc_dg_create(st, open_bound(st, "@udp"), options.dgSize, options.dgSize);
            SVCXPRT *tcp = slsvc_vc_create(st, open_bound(st, "@tcp"), 0, 0);
            if (udp && tcp) {
                udp->xp_netid = strdup("udp");
                tcp->xp_netid = strdup("tcp");
                tq_svc_reg(udp, kStopProg, 1, stop_dispatch, nullptr);
                udpPort = port_of(udp);
                tcpPort = port_of(tcp);
                if (setup) setup(st, udp, tcp);
            }
            ready.set_value();
            if (udp && tcp) slsvc_run(st);
            slrpc_quit(st);
        });
        started.wait();
    }
    ~ServerThread() { stop(); }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    bool running() const { return udpPort != 0 && tcpPort != 0; }

    void stop() {
        if (!thread_.joinable()) return;
        if (running()) {
            g_stopRequests.fetch_add(1, std::memory_order_release);
            UdpPeer p;
            p.call(udpPort, call_bytes(0x5709, kStopProg, 1, 0));
        }
        thread_.join();
    }

    uint16_t udpPort = 0;
    uint16_t tcpPort = 0;

private:
    std::thread thread_;
};

}  // namespace svctest
