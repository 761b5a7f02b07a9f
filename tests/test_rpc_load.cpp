// Load and fault test of the connection server on loopback: a thousand raw
// TCP clients and a few library clients call an echo program while other
// connections send malformed, truncated, oversize and trickled records or
// stay silent. Every well-formed call must be answered correctly, and once
// every client has gone the server's descriptors and heap return to their
// starting level.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "svc_harness.h"
#include "tq/clnt.h"

using namespace svctest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kLoadProg = 0x20005C00;
constexpr uint32_t kLoadVers = 1;
constexpr int kRawClients = 1000;
constexpr int kCallsPerClient = 4;
constexpr int kSilent = 50;
constexpr int kTrickled = 16;
constexpr int kLibClients = 4;
constexpr int kLibCalls = 100;
constexpr int kFaultRounds = 4;
// Safety net only: the whole run normally takes a few seconds.
constexpr auto kDeadline = std::chrono::seconds(45);
// The client that never reads its replies.
constexpr int kStuckCalls = 64;
constexpr size_t kStuckPayload = 512 * 1024;
constexpr int kStuckReceiveBuffer = 4096;
// Clients calling while it is connected, and their calls once it is stuck.
constexpr int kOtherClients = 4;
constexpr int kCallsWhileStuck = 200;
// Time-out of those calls: a server that blocks on the stuck connection
// holds every caller for its 35 s send limit or longer.
constexpr long kOtherCallSeconds = 10;

// Procedure 0 null, 1 echoes its string argument; others PROC_UNAVAIL.
void load_dispatch(svc_req *r, SVCXPRT *x) {
    if (r->rq_proc == 0) {
        tq_svc_sendreply(x, tq_xdr_void, nullptr);
    } else if (r->rq_proc == 1) {
        char *s = nullptr;
        if (!SVC_GETARGS(x, xdr_wrapstring, &s)) {
            SVC_FREEARGS(x, xdr_wrapstring, &s);
            tq_svcerr_decode(x);
        } else {
            tq_svc_sendreply(x, reinterpret_cast<xdrproc_t>(xdr_wrapstring), &s);
            SVC_FREEARGS(x, xdr_wrapstring, &s);
        }
    } else {
        tq_svcerr_noproc(x);
    }
    slsvc_done(nullptr, x);
}

void register_load(RPCState *, SVCXPRT *, SVCXPRT *tcp) {
    tq_svc_reg(tcp, kLoadProg, kLoadVers, load_dispatch, nullptr);
}

int open_fds() {
    int n = 0;
    DIR *d = ::opendir("/proc/self/fd");
    if (!d) return -1;
    while (dirent *e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n - 1;  // the directory's own descriptor
}

size_t heap_in_use() { return mallinfo2().uordblks; }

// Waits (bounded) until the heap holds at most `target` bytes: the server
// closes a connection's descriptor just before it frees the connection.
size_t settle_heap(size_t target) {
    auto until = Clock::now() + std::chrono::seconds(5);
    size_t n = heap_in_use();
    while (n > target && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        n = heap_in_use();
    }
    return n;
}

// Waits (bounded) until the process has at most `target` descriptors.
int settle_fds(int target, std::chrono::seconds bound = std::chrono::seconds(20)) {
    auto until = Clock::now() + bound;
    int n = open_fds();
    while (n > target && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        n = open_fds();
    }
    return n;
}

std::string payload(uint32_t seed, size_t n) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (seed * 31 + i * 7) % 26);
    return s;
}

Bytes string_bytes(const std::string &s) {
    Bytes b;
    put32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    while (b.size() % 4) b.push_back(0);
    return b;
}

// The call as one record: one fragment, or two when split.
Bytes record_of(const Bytes &call, bool split) {
    Bytes r;
    if (!split || call.size() < 8) {
        put32(r, 0x80000000u | static_cast<uint32_t>(call.size()));
        r.insert(r.end(), call.begin(), call.end());
        return r;
    }
    size_t first = (call.size() / 2) & ~size_t{3};
    put32(r, static_cast<uint32_t>(first));
    r.insert(r.end(), call.begin(), call.begin() + static_cast<long>(first));
    put32(r, 0x80000000u | static_cast<uint32_t>(call.size() - first));
    r.insert(r.end(), call.begin() + static_cast<long>(first), call.end());
    return r;
}

// Takes one whole record off the front of `in` into `out`.
bool take_record(Bytes &in, Bytes &out) {
    out.clear();
    size_t at = 0;
    for (;;) {
        if (in.size() < at + 4) return false;
        uint32_t h = get32(in, at);
        size_t len = h & 0x7fffffffu;
        if (in.size() < at + 4 + len) return false;
        out.insert(out.end(), in.begin() + static_cast<long>(at + 4),
                   in.begin() + static_cast<long>(at + 4 + len));
        at += 4 + len;
        if (h & 0x80000000u) break;
    }
    in.erase(in.begin(), in.begin() + static_cast<long>(at));
    return true;
}

// Whether the reply answers xid with the echoed string.
bool echoed(const Reply &r, uint32_t xid, const std::string &s) {
    return r.ok && r.xid == xid && r.replyStat == 0 && r.acceptStat == 0 &&
           r.results == string_bytes(s);
}

int connect_to(uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = loopback(port);
    if (s < 0) return -1;
    if (connect_retrying(s, to) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// A thousand connections driven by one poll loop, each making a few
// sequential echo calls of varying sizes (some split into two fragments).
struct RawConn {
    int fd = -1;
    int done = 0;
    uint32_t xid = 0;
    std::string sent;
    Bytes out;
    size_t outAt = 0;
    Bytes in;
};

void next_call(RawConn &c, int index) {
    c.xid = static_cast<uint32_t>(index) * 16u + static_cast<uint32_t>(c.done) + 1u;
    c.sent = payload(c.xid, static_cast<size_t>((index * 13 + c.done * 101) % 3000));
    c.out = record_of(call_bytes(c.xid, kLoadProg, kLoadVers, 1, string_bytes(c.sent)), (index + c.done) % 3 == 0);
    c.outAt = 0;
}

struct RawResult {
    int answered = 0;
    int wrong = 0;
    int broken = 0;
};

RawResult drive_raw(uint16_t port, Clock::time_point deadline) {
    RawResult res;
    std::vector<RawConn> conns(kRawClients);
    for (int i = 0; i < kRawClients; ++i) {
        conns[static_cast<size_t>(i)].fd = connect_to(port);
        if (conns[static_cast<size_t>(i)].fd < 0) {
            ++res.broken;
            continue;
        }
        ::fcntl(conns[static_cast<size_t>(i)].fd, F_SETFL, O_NONBLOCK);
        next_call(conns[static_cast<size_t>(i)], i);
    }
    std::vector<pollfd> pfds(conns.size());
    int active = kRawClients - res.broken;
    uint8_t buf[16384];
    while (active > 0 && Clock::now() < deadline) {
        for (size_t i = 0; i < conns.size(); ++i) {
            RawConn &c = conns[i];
            bool live = c.fd >= 0 && c.done < kCallsPerClient;
            pfds[i] = {live ? c.fd : -1, static_cast<short>(c.outAt < c.out.size() ? POLLOUT : POLLIN), 0};
        }
        if (::poll(pfds.data(), pfds.size(), 200) <= 0) continue;
        for (size_t i = 0; i < conns.size(); ++i) {
            RawConn &c = conns[i];
            if (pfds[i].fd < 0 || pfds[i].revents == 0) continue;
            bool fail = false;
            if (c.outAt < c.out.size()) {
                ssize_t n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
                if (n > 0) c.outAt += static_cast<size_t>(n);
                else if (n < 0 && errno != EAGAIN) fail = true;
            } else {
                ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
                if (n > 0) {
                    c.in.insert(c.in.end(), buf, buf + n);
                    Bytes rec;
                    while (!fail && c.done < kCallsPerClient && take_record(c.in, rec)) {
                        if (echoed(parse_reply(rec), c.xid, c.sent)) ++res.answered;
                        else ++res.wrong;
                        if (++c.done < kCallsPerClient) next_call(c, static_cast<int>(i));
                    }
                } else if (n == 0 || errno != EAGAIN) {
                    fail = true;
                }
            }
            if (fail) {
                ++res.broken;
                c.done = kCallsPerClient;
            }
            if (c.done == kCallsPerClient) --active;
        }
    }
    for (RawConn &c : conns)
        if (c.fd >= 0) ::close(c.fd);
    return res;
}

// Faulty peers: each case sends its bytes on a connection of its own and
// expects a given reply, the server closing the connection, or either of
// those without a wrong answer.
enum class Expect { Reply, Closed, Anything };
struct FaultCase {
    const char *what;
    Bytes bytes;
    Expect expect;
    uint32_t replyStat, stat;  // for Expect::Reply: reply_stat and accept/reject stat
    bool closeAtOnce;          // hang up right after sending
};

Bytes raw_record(const Bytes &body) { return TcpPeer::record(body); }

std::vector<FaultCase> fault_cases() {
    std::vector<FaultCase> v;
    Bytes badVersion = call_bytes(0xBAD1, kLoadProg, kLoadVers, 1, string_bytes("x"));
    badVersion[11] = 3;  // rpcvers 3
    Bytes garbageArgs = call_bytes(0xBAD2, kLoadProg, kLoadVers, 1, u32_arg(0x7fffffff));
    Bytes replyType = call_bytes(0xBAD3, kLoadProg, kLoadVers, 1);
    replyType[7] = 1;  // a reply, not a call
    Bytes oversize;
    put32(oversize, 0xffffffffu);  // last fragment of 2 GiB - 1
    put32(oversize, 0);
    Bytes manyFragments;           // non-last fragments past the record limit
    put32(manyFragments, 0x7fffffffu);
    Bytes truncated = raw_record(call_bytes(0xBAD4, kLoadProg, kLoadVers, 1, string_bytes(payload(4, 200))));
    truncated.resize(truncated.size() / 2);
    Bytes halfHeader = {0x80, 0x00};
    Bytes shortCall = raw_record(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    Bytes emptyRecord = raw_record({});
    Bytes noProc = call_bytes(0xBAD5, kLoadProg, kLoadVers, 9);
    Bytes noProg = call_bytes(0xBAD6, kLoadProg + 1, kLoadVers, 0);
    v.push_back({"rpc version 3", raw_record(badVersion), Expect::Anything, 0, 0, false});
    v.push_back({"garbage arguments", raw_record(garbageArgs), Expect::Reply, 0, 4, false});
    v.push_back({"unknown procedure", raw_record(noProc), Expect::Reply, 0, 3, false});
    v.push_back({"unknown program", raw_record(noProg), Expect::Reply, 0, 1, false});
    v.push_back({"reply instead of call", raw_record(replyType), Expect::Anything, 0, 0, false});
    v.push_back({"short call header", shortCall, Expect::Anything, 0, 0, false});
    v.push_back({"empty record", emptyRecord, Expect::Anything, 0, 0, false});
    v.push_back({"oversize record length", oversize, Expect::Closed, 0, 0, false});
    v.push_back({"oversize fragment length", manyFragments, Expect::Closed, 0, 0, false});
    v.push_back({"truncated fragment, hang-up", truncated, Expect::Anything, 0, 0, true});
    v.push_back({"half a fragment header, hang-up", halfHeader, Expect::Anything, 0, 0, true});
    return v;
}

struct FaultResult {
    int failures = 0;
    std::string first;
};

void run_faults(uint16_t port, FaultResult &out) {
    auto cases = fault_cases();
    for (int round = 0; round < kFaultRounds; ++round) {
        for (const FaultCase &k : cases) {
            auto fail = [&](const char *why) {
                if (out.failures++ == 0) out.first = std::string(k.what) + ": " + why;
            };
            TcpPeer p(port);
            if (!p.connected()) {
                fail("no connection");
                continue;
            }
            if (!p.send_raw(k.bytes)) {
                if (k.expect != Expect::Closed) fail("send failed");
                continue;
            }
            if (k.closeAtOnce) continue;
            if (k.expect == Expect::Reply) {
                Bytes rec;
                if (!p.recv_record(rec)) {
                    fail("no reply");
                    continue;
                }
                Reply r = parse_reply(rec);
                uint32_t stat = r.replyStat == 0 ? r.acceptStat : r.rejectStat;
                if (!r.ok || r.replyStat != k.replyStat || stat != k.stat) fail("wrong reply");
                // The connection still serves a good call afterwards.
                std::string s = payload(7, 10);
                Reply again = p.call(call_bytes(0x600D, kLoadProg, kLoadVers, 1, string_bytes(s)));
                if (!echoed(again, 0x600D, s)) fail("no service after the error reply");
            } else if (k.expect == Expect::Closed) {
                if (!p.closed_by_server()) fail("connection not closed");
            } else {
                // Either dropped, or the connection goes on serving correctly.
                std::string s = payload(8, 12);
                Bytes rec;
                if (p.send_record(call_bytes(0x600E, kLoadProg, kLoadVers, 1, string_bytes(s))) &&
                    p.recv_record(rec, 3000) && !echoed(parse_reply(rec), 0x600E, s))
                    fail("wrong answer after a bad record");
            }
        }
    }
}

// Connections that send a call one byte at a time with pauses.
void run_trickle(uint16_t port, int &answered) {
    std::vector<std::unique_ptr<TcpPeer>> peers;
    std::vector<Bytes> recs;
    std::vector<std::string> sent;
    for (int i = 0; i < kTrickled; ++i) {
        peers.push_back(std::make_unique<TcpPeer>(port));
        sent.push_back(payload(static_cast<uint32_t>(i), static_cast<size_t>(i * 3)));
        recs.push_back(record_of(call_bytes(0x7000u + static_cast<uint32_t>(i), kLoadProg, kLoadVers, 1,
                                            string_bytes(sent.back())),
                                 i % 2 == 1));
    }
    size_t longest = 0;
    for (auto &r : recs) longest = std::max(longest, r.size());
    for (size_t at = 0; at < longest; ++at) {
        for (int i = 0; i < kTrickled; ++i)
            if (at < recs[static_cast<size_t>(i)].size())
                peers[static_cast<size_t>(i)]->send_raw(Bytes{recs[static_cast<size_t>(i)][at]});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < kTrickled; ++i) {
        Bytes rec;
        if (peers[static_cast<size_t>(i)]->recv_record(rec) &&
            echoed(parse_reply(rec), 0x7000u + static_cast<uint32_t>(i), sent[static_cast<size_t>(i)]))
            ++answered;
    }
}

// A library client of its own state, connected to the server.
struct LibClient {
    explicit LibClient(uint16_t port) {
        st = new_state();
        int fd = slt_open(st, "@tcp", 0, nullptr);
        if (fd < 0 || slt_bind(st, fd, nullptr, nullptr) != 0) return;
        sockaddr_in sin = loopback(port);
        netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
        c = slclnt_vc_create(st, fd, &to, kLoadProg, kLoadVers, 0, 0);
    }
    ~LibClient() {
        if (c) CLNT_DESTROY(c);
        slrpc_quit(st);  // closes the descriptor too
    }
    LibClient(const LibClient &) = delete;
    LibClient &operator=(const LibClient &) = delete;

    bool echo(const std::string &s, long seconds) {
        char *in = const_cast<char *>(s.c_str());
        char *got = nullptr;
        timeval tv{seconds, 0};
        bool ok = CLNT_CALL(c, 1, reinterpret_cast<xdrproc_t>(xdr_wrapstring), &in,
                            reinterpret_cast<xdrproc_t>(xdr_wrapstring), &got, tv) == RPC_SUCCESS &&
                  got && s == got;
        CLNT_FREERES(c, reinterpret_cast<xdrproc_t>(xdr_wrapstring), &got);
        return ok;
    }

    RPCState *st = nullptr;
    CLIENT *c = nullptr;
};

// Library clients, each on a state of its own.
void run_lib_client(uint16_t port, int id, int &answered) {
    LibClient lib(port);
    if (lib.c == nullptr) return;
    for (int i = 0; i < kLibCalls; ++i) {
        std::string s = payload(static_cast<uint32_t>(id * 1000 + i), static_cast<size_t>((i * 97) % 6000));
        if (lib.echo(s, 20)) ++answered;
    }
}

class RpcLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rlimit rl{};
        ::getrlimit(RLIMIT_NOFILE, &rl);
        rl.rlim_cur = rl.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &rl);
        // Room for every connection in the TLI tables, and a listen queue
        // that takes the burst of connections; before any state exists.
        int slots = 4096;
        rpc_control(RPC_SVC_FDSET_SIZE_SET, &slots);
        ::setenv("TQS_LISTEN_QUEUE_LENGTH", "1024", 1);
    }
};

// One round of load: silent connections, faulty peers, trickled calls and
// library clients alongside the thousand raw clients; all closed at the end.
void load_round(uint16_t port) {
    const auto deadline = Clock::now() + kDeadline;
    std::vector<int> silent;
    for (int i = 0; i < kSilent; ++i) silent.push_back(connect_to(port));

    FaultResult faults;
    int trickled = 0;
    std::vector<int> libAnswered(kLibClients, 0);
    std::vector<std::thread> side;
    side.emplace_back([&] { run_faults(port, faults); });
    side.emplace_back([&] { run_trickle(port, trickled); });
    for (int i = 0; i < kLibClients; ++i)
        side.emplace_back([&, i] { run_lib_client(port, i, libAnswered[static_cast<size_t>(i)]); });
    RawResult raw = drive_raw(port, deadline);
    for (auto &t : side) t.join();

    EXPECT_EQ(raw.answered, kRawClients * kCallsPerClient);
    EXPECT_EQ(raw.wrong, 0);
    EXPECT_EQ(raw.broken, 0);
    EXPECT_EQ(faults.failures, 0) << faults.first;
    EXPECT_EQ(trickled, kTrickled);
    for (int i = 0; i < kLibClients; ++i) EXPECT_EQ(libAnswered[static_cast<size_t>(i)], kLibCalls) << "client " << i;

    // The silent connections did not hold the server up.
    {
        TcpPeer p(port);
        std::string s = payload(2, 50);
        EXPECT_TRUE(echoed(p.call(call_bytes(2, kLoadProg, kLoadVers, 1, string_bytes(s))), 2, s));
    }
    EXPECT_EQ(std::count(silent.begin(), silent.end(), -1), 0);
    for (int s : silent)
        if (s >= 0) ::close(s);
}

TEST_F(RpcLoad, ThousandClientsAmongFaultyPeers) {
    rlimit rl{};
    ::getrlimit(RLIMIT_NOFILE, &rl);
    if (rl.rlim_cur < 2 * (kRawClients + kSilent + kTrickled + 64))
        GTEST_SKIP() << "descriptor limit " << rl.rlim_cur << " too low";

    ServerThread server(register_load);
    ASSERT_TRUE(server.running());
    const uint16_t port = server.tcpPort;
    const int fdsListening = open_fds();
    {
        TcpPeer p(port);
        std::string s = payload(1, 100);
        ASSERT_TRUE(echoed(p.call(call_bytes(1, kLoadProg, kLoadVers, 1, string_bytes(s))), 1, s));
    }
    ASSERT_EQ(settle_fds(fdsListening), fdsListening);
    const size_t heapStart = heap_in_use();

    // The first round may leave tables sized for the most descriptors seen
    // (a few bytes per descriptor); the second must leave nothing more.
    load_round(port);
    EXPECT_EQ(settle_fds(fdsListening), fdsListening);
    const size_t heapFirst = heap_in_use();
    EXPECT_LE(heapFirst, heapStart + 1024 * 1024) << "start " << heapStart << " after one round " << heapFirst;

    load_round(port);
    EXPECT_EQ(settle_fds(fdsListening), fdsListening);
    const size_t heapSecond = heap_in_use();
    // A per-connection leak of even a hundred bytes would exceed this.
    EXPECT_LE(heapSecond, heapFirst + 64 * 1024) << "after one round " << heapFirst << " after two " << heapSecond;
    server.stop();
}

// A client with a small receive buffer sends many large echo calls and
// never reads a reply, while other clients call. Every call of the others is
// answered within its time-out, and once the stuck client reads after all,
// it gets every reply intact. Returns the worst latency of the others' calls
// in microseconds.
int64_t stuck_client_round(uint16_t port) {
    int stuck = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(stuck, 0);
    if (stuck < 0) return -1;
    int small = kStuckReceiveBuffer;
    ::setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to = loopback(port);
    EXPECT_EQ(::connect(stuck, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    const std::string big = payload(9, kStuckPayload);
    // Blocks once the server takes no more of its calls.
    std::atomic<int> stuckSent{0};
    std::thread sender([&] {
        for (int i = 0; i < kStuckCalls; ++i) {
            Bytes rec = raw_record(call_bytes(0x5700u + static_cast<uint32_t>(i), kLoadProg, kLoadVers, 1,
                                              string_bytes(big)));
            size_t done = 0;
            while (done < rec.size()) {
                ssize_t n = ::send(stuck, rec.data() + done, rec.size() - done, MSG_NOSIGNAL);
                if (n <= 0) return;
                done += static_cast<size_t>(n);
            }
            stuckSent.fetch_add(1);
        }
    });

    // Other clients call all along; once the stuck client's sends stand
    // still (the server took in all it would), each makes its counted calls.
    std::atomic<bool> stalled{false};
    std::atomic<int> failures{0};
    std::vector<int64_t> worstUs(kOtherClients, 0);
    std::vector<int> whileStuck(kOtherClients, 0);
    std::vector<std::thread> others;
    for (int k = 0; k < kOtherClients; ++k)
        others.emplace_back([&, k] {
            LibClient lib(port);
            if (lib.c == nullptr) {
                failures.fetch_add(1);
                return;
            }
            for (int i = 0; whileStuck[static_cast<size_t>(k)] < kCallsWhileStuck; ++i) {
                bool counted = stalled.load();
                std::string s = payload(static_cast<uint32_t>(k * 100000 + i), static_cast<size_t>((i * 37) % 2000));
                auto t0 = Clock::now();
                bool ok = lib.echo(s, kOtherCallSeconds);
                int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
                worstUs[static_cast<size_t>(k)] = std::max(worstUs[static_cast<size_t>(k)], us);
                if (!ok) {
                    failures.fetch_add(1);
                    return;  // a stalled server would make every further call wait too
                }
                if (counted) ++whileStuck[static_cast<size_t>(k)];
            }
        });
    // The stuck client's progress has stopped when its count stays the same
    // over a while (bounded: a server that reads everything ends it too).
    for (int last = -1, same = 0; same < 5 && stuckSent.load() < kStuckCalls && failures.load() == 0;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int now = stuckSent.load();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    const int sentWhenStalled = stuckSent.load();
    stalled.store(true);
    for (auto &t : others) t.join();

    EXPECT_EQ(failures.load(), 0) << "a call waited past its " << kOtherCallSeconds << " s time-out";
    EXPECT_LT(sentWhenStalled, kStuckCalls) << "the server read calls it could not answer";
    for (int k = 0; k < kOtherClients; ++k) EXPECT_EQ(whileStuck[static_cast<size_t>(k)], kCallsWhileStuck);
    int64_t worst = *std::max_element(worstUs.begin(), worstUs.end());
    std::cout << "worst latency of another client's call while a client never read: " << worst / 1000.0
              << " ms (" << sentWhenStalled << " of " << kStuckCalls << " stuck calls sent)\n";

    // Reading at last, the stuck client gets every reply, whole and in order.
    if (failures.load() == 0) {
        int answered = 0;
        Bytes in, rec;
        uint8_t buf[65536];
        while (answered < kStuckCalls && wait_readable(stuck, kReplyWaitMs)) {
            ssize_t n = ::recv(stuck, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.insert(in.end(), buf, buf + n);
            while (answered < kStuckCalls && take_record(in, rec)) {
                if (!echoed(parse_reply(rec), 0x5700u + static_cast<uint32_t>(answered), big)) break;
                ++answered;
            }
        }
        EXPECT_EQ(answered, kStuckCalls);
    }
    ::shutdown(stuck, SHUT_RDWR);
    sender.join();
    ::close(stuck);
    return worst;
}

// While the never-reading client is connected every other client is served
// at once; when it has gone the server's descriptors are back where they
// started, and a second round leaves the heap where the first did.
TEST_F(RpcLoad, ClientThatNeverReadsHoldsNoOneUp) {
    ServerThread server(register_load);
    ASSERT_TRUE(server.running());
    const uint16_t port = server.tcpPort;
    const int fdsListening = open_fds();
    {
        LibClient warm(port);
        ASSERT_TRUE(warm.c && warm.echo(payload(1, 100), 10));
    }
    ASSERT_EQ(settle_fds(fdsListening), fdsListening);

    int64_t worst = stuck_client_round(port);
    EXPECT_EQ(settle_fds(fdsListening), fdsListening);
    const size_t heapFirst = heap_in_use();
    worst = std::max(worst, stuck_client_round(port));
    EXPECT_EQ(settle_fds(fdsListening), fdsListening);
    const size_t heapSecond = settle_heap(heapFirst + 64 * 1024);
    EXPECT_LE(heapSecond, heapFirst + 64 * 1024) << "after one round " << heapFirst << " after two " << heapSecond;
    RecordProperty("worst_latency_us", std::to_string(worst));
    server.stop();
}

// A connection whose replies the client never reads, and whose queue so
// makes no progress, is dropped after the record deadline (35 s) while the
// client still holds it open.
TEST_F(RpcLoad, StalledOutputQueueDropsTheConnection) {
    ServerThread server(register_load);
    ASSERT_TRUE(server.running());
    const int fdsListening = open_fds();
    int stuck = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = kStuckReceiveBuffer;
    ::setsockopt(stuck, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(connect_retrying(stuck, loopback(server.tcpPort)), 0);
    const std::string big = payload(5, kStuckPayload);
    // Sends until the server stops reading, and fails once it has dropped
    // the connection.
    std::thread sender([&] {
        for (int i = 0; i < kStuckCalls; ++i) {
            Bytes rec = raw_record(call_bytes(0x5800u + static_cast<uint32_t>(i), kLoadProg, kLoadVers, 1,
                                              string_bytes(big)));
            size_t done = 0;
            while (done < rec.size()) {
                ssize_t n = ::send(stuck, rec.data() + done, rec.size() - done, MSG_NOSIGNAL);
                if (n <= 0) return;
                done += static_cast<size_t>(n);
            }
        }
    });
    // The server has accepted the connection (the test's socket and the
    // server's end), and its end goes while the test's socket stays open.
    for (int i = 0; i < 1000 && open_fds() < fdsListening + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(open_fds(), fdsListening + 2);
    EXPECT_EQ(settle_fds(fdsListening + 1, std::chrono::seconds(120)), fdsListening + 1);
    ::shutdown(stuck, SHUT_RDWR);
    sender.join();
    ::close(stuck);
    EXPECT_EQ(settle_fds(fdsListening), fdsListening);
    server.stop();
}

}  // namespace
