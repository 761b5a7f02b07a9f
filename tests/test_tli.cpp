// The TLI layer over loopback sockets and the poll emulation.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "hidden_symbol.h"
#include "loopback.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"

namespace {

// These two stand in as the state's allocator and ignore its context argument. Because they are
// plain malloc and free, a test may malloc a buffer itself, hang it on a record and let slt_free
// release it, as DatagramsOverLoopback does.
void *plain_alloc(size_t size, void *) { return std::malloc(size); }
void plain_free(void *block, void *) { std::free(block); }

// A negative limit gives the default descriptor table, any other value a table of that many slots.
// The result is not checked here, so callers test it for null.
RPCState *new_state(int limit = -1) {
    if (limit < 0)
        return slrpc_init(nullptr, plain_alloc, plain_free, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr);
    return slrpc_init_override(nullptr, limit, plain_alloc, plain_free, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

using tqtest::loopback;

// What a select-style caller asks for, and what slpoll reports as readable.
constexpr short kAskRead = POLLIN | POLLPRI | POLLRDNORM | POLLRDBAND;
// POLLRDBAND is left out although kAskRead asks for it. The tests compare revents for equality, so
// a poll that merely echoed the requested events would fail.
constexpr short kReadable = POLLIN | POLLPRI | POLLRDNORM;

uint16_t port_of(const netbuf &nb) {
    sockaddr_in a{};
    std::memcpy(&a, nb.buf, sizeof a);
    return ntohs(a.sin_port);
}

// The backlog a listening TCP socket on port was given, from the kernel's
// socket diagnostics (what `ss -ltn` shows as Send-Q); -1 when not found.
int listen_backlog(uint16_t port) {
    int nl = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (nl < 0) return -1;
    struct {
        nlmsghdr nlh;
        inet_diag_req_v2 req;
    } msg{};
    // A dump request makes the kernel list the matching sockets one after another. The request
    // itself names no port, so the choice by port happens while the answers are read.
    msg.nlh.nlmsg_len = sizeof msg;
    msg.nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    msg.nlh.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    msg.req.sdiag_family = AF_INET;
    msg.req.sdiag_protocol = IPPROTO_TCP;
    // The field is a mask with one bit per TCP state, hence the shift. With this bit alone,
    // connections that share the listener's port number stay out of the answer.
    msg.req.idiag_states = 1u << TCP_LISTEN;
    int result = -1;
    if (send(nl, &msg, sizeof msg, 0) == static_cast<ssize_t>(sizeof msg)) {
        // The buffer is read in place through nlmsghdr pointers, so it needs that type's
        // alignment.
        alignas(nlmsghdr) char buf[16384];
        bool done = false;
        // A dump may take several datagrams, each holding several messages. Only the DONE or ERROR
        // message ends it, so one recv would not be enough when many sockets listen. A failed or
        // empty recv also ends the loop, keeping the result found so far.
        while (!done) {
            ssize_t n = recv(nl, buf, sizeof buf, 0);
            if (n <= 0) break;
            // NLMSG_NEXT also lowers n by the size of the message it steps over, which is how
            // NLMSG_OK notices the end of this datagram.
            for (auto *h = reinterpret_cast<nlmsghdr *>(buf); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                auto *m = static_cast<inet_diag_msg *>(NLMSG_DATA(h));
                // For a listening socket the kernel puts the backlog limit in idiag_wqueue; for
                // other states the field counts unsent bytes. The port arrives in network order.
                if (ntohs(m->id.idiag_sport) == port) result = static_cast<int>(m->idiag_wqueue);
            }
        }
    }
    close(nl);
    return result;
}

// Returns -1 when the option cannot be read, which includes a sock of -1 from slt_getsock. The
// comparisons with 0 and 1 in the tests therefore also fail for an endpoint without a socket.
int int_option(int sock, int level, int name) {
    int v = -1;
    socklen_t len = sizeof v;
    return getsockopt(sock, level, name, &v, &len) == 0 ? v : -1;
}

// Gives each test an RPC state of its own, so descriptor numbers start again from slot 0. The
// helpers return descriptors, and googletest's ASSERT macros need a void function, so the helpers
// use EXPECT: after a failure they carry on and hand back whatever they got.
class Tli : public ::testing::Test {
protected:
    void SetUp() override {
        TQRPCInit();
        s = new_state();
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override { slrpc_quit(s); }

    // The code belongs to the state and a later failing call overwrites it, so read it straight
    // after the call under test.
    int terr() { return *slt_errno(s); }

    // An endpoint bound to the loopback address with an ephemeral port; its
    // address goes to out when given.
    int bound(const char *device, sockaddr_in *out = nullptr, unsigned qlen = 0) {
        int fd = slt_open(s, device, 2, nullptr);
        EXPECT_GE(fd, 0);
        sockaddr_in want = loopback();
        // A netbuf is maxlen, len, buf. The request fills both sizes since it carries an address
        // in; the result below starts with len 0, so a len of 16 afterwards shows that slt_bind
        // wrote the address.
        t_bind req{{sizeof want, sizeof want, reinterpret_cast<char *>(&want)}, qlen};
        sockaddr_in got{};
        t_bind res{{sizeof got, 0, reinterpret_cast<char *>(&got)}, 0};
        EXPECT_EQ(slt_bind(s, fd, &req, &res), 0);
        EXPECT_EQ(res.addr.len, sizeof got);
        if (out) *out = got;
        return fd;
    }

    // A TCP server endpoint that listens (lazily, through one poll).
    int listening(sockaddr_in *addr) {
        int fd = bound("@tcp", addr);
        // Binding alone does not listen; the first poll on the endpoint does. Without it a
        // client's connect would be refused. The timeout of 0 makes the poll return at once, with
        // 0 because no client has come yet.
        pollfd p{fd, kAskRead, 0};
        EXPECT_EQ(slpoll(s, &p, 1, 0), 0);
        return fd;
    }

    // A client endpoint connected to addr.
    int connected(const sockaddr_in &addr) {
        // The kernel completes the handshake from the listener's backlog, so slt_connect returns
        // before anyone accepts. That lets one thread play both client and server, provided addr
        // belongs to an endpoint that already listens.
        int fd = slt_open(s, "@tcp", 0, nullptr);
        EXPECT_EQ(slt_bind(s, fd, nullptr, nullptr), 0);
        // The netbuf takes a non-const pointer, so the caller's address is copied first.
        sockaddr_in to = addr;
        t_call call{};
        call.addr = {sizeof to, sizeof to, reinterpret_cast<char *>(&to)};
        EXPECT_EQ(slt_connect(s, fd, &call, nullptr), 0);
        return fd;
    }

    RPCState *s = nullptr;
};

// Opening takes a slot but makes no socket, so filling a table costs no system descriptors. In the
// table of three, slots 0 to 2 are handed out in order, the fourth open fails, and after slot 1 is
// closed the next open returns 1 again.
TEST_F(Tli, OpenTakesLowestFreeSlotUntilTableIsFull) {
    RPCState *small = new_state(3);
    ASSERT_NE(small, nullptr);
    for (int want = 0; want < 3; ++want) EXPECT_EQ(slt_open(small, "@tcp", 0, nullptr), want);
    // Cleared so that an EMFILE left by earlier work cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(slt_open(small, "@tcp", 0, nullptr), -1);
    EXPECT_EQ(errno, EMFILE);
    EXPECT_EQ(*slt_errno(small), TSYSERR);
    EXPECT_EQ(slt_close(small, 1), 0);
    EXPECT_EQ(slt_open(small, "@udp", 0, nullptr), 1);
    slrpc_quit(small);

    // The default table has rpc_fd_setsize (64) slots.
    int n = 0;
    while (slt_open(s, "@udp", 0, nullptr) >= 0) ++n;
    EXPECT_EQ(n, 64);
    EXPECT_EQ(errno, EMFILE);
}

TEST_F(Tli, OpenByDevice) {
    const struct {
        const char *device;
        int64_t servtype, tsdu, etsdu;
    } good[] = {
        {"@tcp", T_COTS, T_INFINITE, T_INFINITE},
        {"@udp", T_CLTS, TQ_TLI_DGRAM_SIZE, TQ_TLI_DGRAM_SIZE},
    };
    for (const auto &c : good) {
        SCOPED_TRACE(c.device);
        t_info info{};
        std::string device = c.device;  // the caller's text need not outlive the call
        int fd = slt_open(s, device.c_str(), 0, &info);
        ASSERT_GE(fd, 0);
        device.assign(8, '?');
        EXPECT_EQ(info.servtype, c.servtype);
        EXPECT_EQ(info.tsdu, c.tsdu);
        EXPECT_EQ(info.etsdu, c.etsdu);
        EXPECT_EQ(info.addr, 16);
        EXPECT_EQ(info.options, T_INVALID);
        EXPECT_EQ(info.connect, T_INVALID);
        EXPECT_EQ(info.discon, T_INVALID);
        EXPECT_EQ(slt_getstate(s, fd), T_UNBND);
        // The socket is made by the bind, not by the open, so there is none to report yet.
        EXPECT_EQ(slt_getsock(s, fd), -1);
        EXPECT_EQ(slt_look(s, fd), T_DISCONNECT);  // neither listening nor active
        EXPECT_EQ(slt_stat(s, fd, nullptr), -1);
        EXPECT_EQ(slt_close(s, fd), 0);
    }
    // "@tcpx" shows that the whole name is compared, not just a prefix. The cast on nullptr is
    // needed because the braced list must have a single element type for the loop to compile.
    for (const char *bad : {"@sctp", "@tcpx", "tcp", "", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(bad ? bad : "(null)");
        errno = 0;
        EXPECT_EQ(slt_open(s, bad, 0, nullptr), -1);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(terr(), TSYSERR);
    }
}

TEST_F(Tli, DescriptorCheck) {
    int closed = slt_open(s, "@tcp", 0, nullptr);
    ASSERT_EQ(slt_close(s, closed), 0);
    char buf[4];
    int flags;
    t_info info;
    // With the default table of 64 slots, 64 is the first number past the end, while closed lies
    // inside the table but names a free slot. Both kinds must be refused alike.
    for (int fd : {-1, 64, 1000, INT_MAX, closed}) {
        SCOPED_TRACE(fd);
        // Building this array runs all the calls, in the order listed, and the loop below only
        // compares their stored results. The error code is therefore checked separately, with a
        // fresh slt_getstate.
        const struct {
            const char *op;
            int result;
        } ops[] = {
            {"getstate", slt_getstate(s, fd)},
            {"sync", slt_sync(s, fd)},
            {"bind", slt_bind(s, fd, nullptr, nullptr)},
            {"look", slt_look(s, fd)},
            {"rcv", slt_rcv(s, fd, buf, sizeof buf, &flags)},
            {"snd", slt_snd(s, fd, buf, sizeof buf, 0)},
            {"getinfo", slt_getinfo(s, fd, &info)},
            {"getname", slt_getname(s, fd, nullptr)},
            {"getsock", slt_getsock(s, fd)},
            {"close", slt_close(s, fd)},
            {"unbind", slt_unbind(s, fd)},
            {"accept", slt_accept(s, fd, fd, nullptr)},
        };
        for (const auto &o : ops) {
            SCOPED_TRACE(o.op);
            *slt_errno(s) = 0;
            EXPECT_EQ(o.result, -1);
        }
        *slt_errno(s) = 0;
        EXPECT_EQ(slt_getstate(s, fd), -1);
        EXPECT_EQ(terr(), TBADF);
        EXPECT_EQ(slt_alloc(s, fd, T_BIND, T_ADDR), nullptr);
    }
    // Without a state nothing is dereferenced; t_errno still has a home.
    EXPECT_EQ(slt_getstate(nullptr, 0), -1);
    EXPECT_EQ(*slt_errno(nullptr), TBADF);
    EXPECT_EQ(slpoll(nullptr, nullptr, 0, 0), -1);
}

TEST_F(Tli, ConnectionOverLoopback) {
    sockaddr_in srvAddr{};
    int srv = bound("@tcp", &srvAddr);
    EXPECT_EQ(slt_getstate(s, srv), T_IDLE);
    EXPECT_NE(srvAddr.sin_port, 0);
    EXPECT_EQ(srvAddr.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    int srvSock = slt_getsock(s, srv);
    EXPECT_EQ(int_option(srvSock, SOL_SOCKET, SO_REUSEADDR), 1);
    EXPECT_EQ(slt_look(s, srv), T_DISCONNECT);  // not yet listening

    pollfd p{srv, kAskRead, 0};
    EXPECT_EQ(slpoll(s, &p, 1, 0), 0);  // starts listening, nothing pending
    EXPECT_EQ(slt_look(s, srv), 0);

    int cli = slt_open(s, "@tcp", 0, nullptr);
    ASSERT_EQ(slt_bind(s, cli, nullptr, nullptr), 0);
    // The record comes with a zeroed 16-byte address buffer whose len and maxlen are already 16,
    // so copying the address bytes in is all the preparation it needs.
    t_call *send = static_cast<t_call *>(slt_alloc(s, cli, T_CALL, T_ADDR));
    t_call *recv = static_cast<t_call *>(slt_alloc(s, cli, T_CALL, T_ADDR));
    ASSERT_TRUE(send && recv);
    std::memcpy(send->addr.buf, &srvAddr, sizeof srvAddr);
    ASSERT_EQ(slt_connect(s, cli, send, recv), 0);
    EXPECT_EQ(recv->addr.len, 16u);
    EXPECT_EQ(std::memcmp(recv->addr.buf, &srvAddr, 16), 0);
    EXPECT_EQ(slt_look(s, cli), 0);

    // The waiting connection is reported although nothing has been accepted; this is how a server
    // learns that slt_listen has something to fetch.
    EXPECT_EQ(slt_look(s, srv), T_LISTEN);
    t_call *call = static_cast<t_call *>(slt_alloc(s, srv, T_CALL, T_ADDR));
    ASSERT_NE(call, nullptr);
    // A planted value: the check for 0 after slt_listen shows that the call sets the length rather
    // than leaving it alone.
    call->udata.len = 99;
    ASSERT_EQ(slt_listen(s, srv, call), 0);
    // The client's own local address must be the peer address that the server sees, so the two
    // ports are compared.
    char cliName[16];
    netbuf nb{sizeof cliName, 0, cliName};
    ASSERT_EQ(slt_getname(s, cli, &nb), 0);
    EXPECT_EQ(call->addr.len, 16u);
    EXPECT_EQ(port_of(call->addr), port_of(nb));
    EXPECT_EQ(call->udata.len, 0u);
    // A second listen reports the queued connection again (no second accept).
    std::memset(call->addr.buf, 0, 16);
    // The first listen already took the connection off the socket and queued it on the endpoint.
    // The address is wiped before this call so that a match can only come from the queue.
    ASSERT_EQ(slt_listen(s, srv, call), 0);
    EXPECT_EQ(port_of(call->addr), port_of(nb));

    int conn = slt_open(s, "@tcp", 0, nullptr);
    // conn is open but unbound; accepting gives it the queued connection's socket. The listener
    // keeps its own socket and can go on accepting.
    ASSERT_EQ(slt_accept(s, srv, conn, call), 0);
    EXPECT_EQ(port_of(call->addr), port_of(nb));
    // Both ends of the connection report it; the listener stays idle.
    EXPECT_EQ(slt_getstate(s, conn), T_DATAXFER);
    EXPECT_EQ(slt_getstate(s, cli), T_DATAXFER);
    EXPECT_EQ(slt_getstate(s, srv), T_IDLE);
    EXPECT_EQ(int_option(slt_getsock(s, conn), SOL_SOCKET, SO_KEEPALIVE), 1);
    t_info info{};
    ASSERT_EQ(slt_getinfo(s, conn, &info), 0);
    EXPECT_EQ(info.servtype, T_COTS);
    // Once a socket exists, the size is no longer T_INFINITE but the socket's send buffer passed
    // through fix_buf_size, which rounds up to a multiple of 4: 4097 would become 4100.
    EXPECT_EQ(info.tsdu,
              fix_buf_size(int_option(slt_getsock(s, conn), SOL_SOCKET, SO_SNDBUF)));
    EXPECT_EQ(slt_look(s, conn), 0);  // connected, nothing to read

    const char hello[] = "hello over tli";
    EXPECT_EQ(slt_snd(s, cli, hello, sizeof hello, 0), static_cast<int>(sizeof hello));
    // A send of no bytes returns 0 and does not end the stream, as the receive loop below still
    // finds the greeting.
    EXPECT_EQ(slt_snd(s, cli, hello, 0, 0), 0);
    char buf[64];
    // Starts at a nonzero value so that the later check for 0 proves slt_rcv writes it.
    int flags = 7;
    int got = 0;
    // TCP keeps no message boundaries, so one receive may return only part of the 15 bytes. The
    // count includes the terminator, which is what lets EXPECT_STREQ read buf afterwards.
    while (got < static_cast<int>(sizeof hello)) {
        int n = slt_rcv(s, conn, buf + got, sizeof buf - got, &flags);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_EQ(flags, 0);
    EXPECT_STREQ(buf, hello);
    EXPECT_EQ(slt_snd(s, conn, "ok", 2, 0), 2);
    ASSERT_EQ(slt_rcv(s, cli, buf, sizeof buf, &flags), 2);

    EXPECT_EQ(slt_close(s, cli), 0);
    EXPECT_EQ(slt_rcv(s, conn, buf, sizeof buf, &flags), 0);  // end of stream
    slt_free(s, send, T_CALL);
    slt_free(s, recv, T_CALL);
    slt_free(s, call, T_CALL);
}

// With nothing queued by an earlier slt_listen, slt_accept takes the connection from the socket
// itself. A null call means that the peer's address is not wanted.
TEST_F(Tli, AcceptWithoutListenAhead) {
    sockaddr_in addr{};
    int srv = listening(&addr);
    int cli = connected(addr);
    int conn = slt_open(s, "@tcp", 0, nullptr);
    ASSERT_EQ(slt_accept(s, srv, conn, nullptr), 0);
    EXPECT_EQ(slt_snd(s, conn, "x", 1, 0), 1);
    char c = 0;
    int flags;
    EXPECT_EQ(slt_rcv(s, cli, &c, 1, &flags), 1);
    EXPECT_EQ(c, 'x');
}

// A connection accepted ahead is closed with its endpoint: by slt_close, and
// by opening a slot again after slt_unbind left its queue behind.
TEST_F(Tli, QueuedConnectionsAreClosedWithTheirEndpoint) {
    for (bool unbind : {false, true}) {
        SCOPED_TRACE(unbind ? "unbind, reopen" : "close");
        sockaddr_in addr{};
        int srv = listening(&addr);
        int cli = connected(addr);
        // This accepts the connection ahead and queues it on the endpoint, so from here on the
        // library holds an accepted socket that no descriptor stands for.
        ASSERT_EQ(slt_listen(s, srv, nullptr), 0);
        if (unbind) {
            // Unbinding frees the slot, hence the -1 from slt_getstate, but the queued socket
            // stays. The next open takes the lowest free slot, which is srv again, and has to
            // close what it finds there.
            ASSERT_EQ(slt_unbind(s, srv), 0);
            EXPECT_EQ(slt_getstate(s, srv), -1);
            EXPECT_EQ(slt_open(s, "@tcp", 0, nullptr), srv);
        } else {
            ASSERT_EQ(slt_close(s, srv), 0);
        }
        char c;
        int flags;
        EXPECT_EQ(slt_rcv(s, cli, &c, 1, &flags), 0);  // the server side went away
        slt_close(s, cli);
        // In the first round srv is already closed and this call just fails, so its result is
        // ignored. In the second it closes the reopened slot.
        slt_close(s, srv);
    }
}

TEST_F(Tli, DatagramsOverLoopback) {
    sockaddr_in aAddr{}, bAddr{};
    int a = bound("@udp", &aAddr);
    int b = bound("@udp", &bAddr);
    int bSock = slt_getsock(s, b);
    // slt_bind makes a datagram socket non-blocking, which the EAGAIN check at the end of this
    // test relies on. SO_REUSEADDR stays off here, unlike for the TCP endpoint in
    // ConnectionOverLoopback.
    EXPECT_TRUE(fcntl(bSock, F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(int_option(bSock, SOL_SOCKET, SO_REUSEADDR), 0);

    auto *out = static_cast<t_unitdata *>(slt_alloc(s, a, T_UNITDATA, T_ADDR));
    ASSERT_NE(out, nullptr);
    std::memcpy(out->addr.buf, &bAddr, sizeof bAddr);
    char payload[] = "datagram";
    out->udata = {sizeof payload, sizeof payload, payload};
    EXPECT_EQ(slt_sndudata(s, a, out), static_cast<int>(sizeof payload));
    // The payload is an array on the stack, and slt_free releases udata.buf along with the record.
    // Detaching it first keeps free from being called on stack memory.
    out->udata = {};

    pollfd p{b, kAskRead, 0};
    ASSERT_EQ(slpoll(s, &p, 1, -1), 1);
    EXPECT_EQ(p.revents, kReadable);
    EXPECT_EQ(slt_look(s, a), 0);  // active once it sent
    // Being readable is not enough: an endpoint that has neither sent nor received still reports
    // T_DISCONNECT. The same call gives 0 after the receive below.
    EXPECT_EQ(slt_look(s, b), T_DISCONNECT);

    auto *in = static_cast<t_unitdata *>(slt_alloc(s, b, T_UNITDATA, T_ADDR));
    ASSERT_NE(in, nullptr);
    // It must come from malloc, because the state was built with plain_free as its release
    // function.
    in->udata.buf = static_cast<char *>(std::malloc(100));  // released by slt_free
    in->udata.maxlen = 100;
    int flags = 5;
    ASSERT_EQ(slt_rcvudata(s, b, in, &flags), 0);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(in->udata.len, sizeof payload);
    EXPECT_STREQ(in->udata.buf, payload);
    EXPECT_EQ(in->addr.len, 16u);
    EXPECT_EQ(std::memcmp(in->addr.buf, &aAddr, 16), 0);
    EXPECT_EQ(slt_look(s, b), 0);

    errno = 0;
    EXPECT_EQ(slt_rcvudata(s, b, in, &flags), -1);  // nothing queued, non-blocking
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(terr(), TSYSERR);
    slt_free(s, out, T_UNITDATA);
    slt_free(s, in, T_UNITDATA);
}

TEST_F(Tli, BindSpecificPort) {
    for (const char *device : {"@udp", "@tcp"}) {
        SCOPED_TRACE(device);
        bool stream = std::strcmp(device, "@tcp") == 0;
        // A port of the same protocol that was free a moment ago; other tests
        // running at the same time may take it in between, so try a few.
        int bound = -1;
        unsigned short port = 0;
        int fd = -1;
        char name[16];
        t_bind res{{sizeof name, 0, name}, 0};
        // Stops at the first successful bind. On a failure the endpoint is closed and the next
        // attempt probes for a new port, so a port taken in the meantime costs one attempt and not
        // the test.
        for (int attempt = 0; attempt < 20 && bound != 0; ++attempt) {
            int probe = socket(AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, 0);
            sockaddr_in pa = loopback();
            ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr *>(&pa), sizeof pa), 0);
            socklen_t len = sizeof pa;
            getsockname(probe, reinterpret_cast<sockaddr *>(&pa), &len);
            close(probe);
            port = ntohs(pa.sin_port);
            fd = slt_open(s, device, 0, nullptr);
            // The port is passed in host order, and the null request leaves it as the only thing
            // asked for. res is reused between attempts.
            bound = slt_bindspecific(s, fd, nullptr, &res, port);
            if (bound != 0) slt_close(s, fd);
        }
        ASSERT_EQ(bound, 0);
        EXPECT_EQ(port_of(res.addr), port);
        int sock = slt_getsock(s, fd);
        // An endpoint bound this way differs from one bound by slt_bind: no SO_REUSEADDR for TCP
        // and no O_NONBLOCK for UDP.
        EXPECT_EQ(int_option(sock, SOL_SOCKET, SO_REUSEADDR), 0);
        EXPECT_FALSE(fcntl(sock, F_GETFL) & O_NONBLOCK);
        slt_close(s, fd);
    }
}

TEST_F(Tli, SendWithFlagsIsRefused) {
    sockaddr_in addr{};
    int srv = listening(&addr);
    int cli = connected(addr);
    int conn = slt_open(s, "@tcp", 0, nullptr);
    ASSERT_EQ(slt_accept(s, srv, conn, nullptr), 0);
    errno = 0;
    EXPECT_EQ(slt_snd(s, cli, "abc", 3, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(terr(), TSYSERR);
    char c;
    // Reads the peer's socket directly with MSG_DONTWAIT, since an ordinary receive could wait
    // forever for data that must not come.
    EXPECT_EQ(recv(slt_getsock(s, conn), &c, 1, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);  // nothing was sent
}

TEST_F(Tli, PeerResetIsReportedAsDisconnect) {
    sockaddr_in addr{};
    int srv = listening(&addr);
    int cli = connected(addr);
    int conn = slt_open(s, "@tcp", 0, nullptr);
    ASSERT_EQ(slt_accept(s, srv, conn, nullptr), 0);
    EXPECT_EQ(slt_look(s, cli), 0);
    // Lingering switched on with a time of 0 makes close drop the connection with a reset instead
    // of the orderly end of stream, which slt_rcv would report as 0.
    linger hard{1, 0};
    ASSERT_EQ(setsockopt(slt_getsock(s, conn), SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
    ASSERT_EQ(slt_close(s, conn), 0);  // sends a reset

    char buf[8];
    int flags;
    errno = 0;
    EXPECT_EQ(slt_rcv(s, cli, buf, sizeof buf, &flags), -1);
    EXPECT_EQ(errno, ECONNRESET);
    // A reset yields TLOOK and not the general TSYSERR, telling the caller to ask slt_look for the
    // event; errno still holds the system's reason.
    EXPECT_EQ(terr(), TLOOK);
    EXPECT_EQ(slt_look(s, cli), T_DISCONNECT);
}

TEST_F(Tli, PollResults) {
    sockaddr_in quietAddr{}, busyAddr{};
    int quiet = bound("@udp", &quietAddr);
    int busy = bound("@udp", &busyAddr);
    int unbound = slt_open(s, "@udp", 0, nullptr);
    int u = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(sendto(u, "x", 1, 0, reinterpret_cast<sockaddr *>(&busyAddr), sizeof busyAddr), 1);
    close(u);

    // A planted pattern that tells an entry slpoll wrote to from one it passed over.
    const short kUntouched = 0x7777;
    {
        SCOPED_TRACE("mixed, waiting without limit");
        // One entry has no socket, one has data, one is idle and one is outside the table. The
        // ready entry ends the unlimited wait. The idle one is then set to 0, while the two
        // without a socket keep their pattern.
        pollfd p[] = {{unbound, 0, kUntouched}, {busy, kAskRead, 0}, {quiet, kAskRead, kUntouched},
                      {999, kAskRead, kUntouched}};
        ASSERT_EQ(slpoll(s, p, 4, -1), 1);
        EXPECT_EQ(p[0].revents, kUntouched);  // no socket: passed over
        EXPECT_EQ(p[1].revents, kReadable);
        EXPECT_EQ(p[2].revents, 0);
        EXPECT_EQ(p[3].revents, kUntouched);
    }
    {
        SCOPED_TRACE("nothing ready: events left as they were");
        pollfd p[] = {{quiet, kAskRead, kUntouched}};
        // When the result is 0, even an entry with a socket keeps its old revents. A caller must
        // look at the return value before it trusts revents.
        EXPECT_EQ(slpoll(s, p, 1, 0), 0);
        EXPECT_EQ(p[0].revents, kUntouched);
    }
    {
        SCOPED_TRACE("no descriptor with a socket: the timeout passes");
        pollfd p[] = {{unbound, kAskRead, kUntouched}, {-1, 0, kUntouched}};
        EXPECT_EQ(slpoll(s, p, 2, 20), 0);
        EXPECT_EQ(slpoll(s, p, 0, 5), 0);
    }
    {
        SCOPED_TRACE("invalid arguments");
        // The datagram sent to busy was never read, so a call that ignored the bad argument would
        // find this entry ready and could not return -1 by chance.
        pollfd p[] = {{busy, kAskRead, 0}};
        EXPECT_EQ(slpoll(s, p, -1, 0), -1);
        EXPECT_EQ(slpoll(s, nullptr, 1, 0), -1);
        // Only -1 stands for a wait without limit; other negative times are refused.
        EXPECT_EQ(slpoll(s, p, 1, -2), -1);  // as select would with a negative time
    }
}

TEST_F(Tli, PollReportsEndOfStreamAsReadable) {
    sockaddr_in addr{};
    int srv = listening(&addr);
    int cli = connected(addr);
    int conn = slt_open(s, "@tcp", 0, nullptr);
    ASSERT_EQ(slt_accept(s, srv, conn, nullptr), 0);
    // An orderly close leaves no data to read, only the end of stream. It must wake the poll all
    // the same, so that the server reads the 0 and drops the connection.
    slt_close(s, cli);
    pollfd p{conn, kAskRead, 0};
    EXPECT_EQ(slpoll(s, &p, 1, -1), 1);
    EXPECT_EQ(p.revents, kReadable);
}

// A socket marked as served by a host thread is passed over while this
// thread runs the server loop, and the wait is cut short.
TEST_F(Tli, PollSkipsServedDescriptorsInRunLoop) {
    // The set is internal to the library, so it is looked up through the symbol table, starting
    // from the address of slpoll. If that fails the test is skipped.
    auto *served = static_cast<uint64_t *>(
        tqtest::hidden_symbol(reinterpret_cast<void *>(&slpoll), "svc_ed_fdset"));
    if (!served) GTEST_SKIP() << "library without symbol table";
    sockaddr_in markedAddr{}, otherAddr{};
    int marked = bound("@udp", &markedAddr);
    int other = bound("@udp", &otherAddr);
    int u = socket(AF_INET, SOCK_DGRAM, 0);
    sendto(u, "x", 1, 0, reinterpret_cast<sockaddr *>(&markedAddr), sizeof markedAddr);
    close(u);
    int sock = slt_getsock(s, marked);
    // Guards the write below: a socket number past the set would index outside the library's
    // array.
    ASSERT_LT(sock, TQ_FDSET_BITS);
    // The set is indexed by socket number, not by TLI descriptor, in words of 64 bits. Socket 70
    // would be word 1, bit 6.
    served[sock / 64] |= uint64_t{1} << (sock % 64);
    RPCGlobals *g = GetRPCGlobalsPtr();
    ASSERT_NE(g, nullptr);

    g->inRunLoop = 1;
    pollfd one{marked, kAskRead, 0x7777};
    // The marked socket has a datagram waiting, yet the poll neither reports it nor waits on.
    // Returning early lets the loop come round again and notice when the mark is gone.
    EXPECT_EQ(slpoll(s, &one, 1, -1), 0);  // returns although the wait had no limit
    EXPECT_EQ(one.revents, 0x7777);

    u = socket(AF_INET, SOCK_DGRAM, 0);
    sendto(u, "y", 1, 0, reinterpret_cast<sockaddr *>(&otherAddr), sizeof otherAddr);
    close(u);
    pollfd two[] = {{marked, kAskRead, 0x7777}, {other, kAskRead, 0}};
    EXPECT_EQ(slpoll(s, two, 2, -1), 1);
    // Now that another entry is ready the array is filled in, and the marked entry reads 0 like an
    // idle one, instead of keeping its pattern as in the call before.
    EXPECT_EQ(two[0].revents, 0);
    EXPECT_EQ(two[1].revents, kReadable);

    g->inRunLoop = 0;  // outside the loop the mark does not matter
    // The first datagram was never read, so the same entry is reported as soon as the mark no
    // longer counts.
    EXPECT_EQ(slpoll(s, &one, 1, -1), 1);
    EXPECT_EQ(one.revents, kReadable);
    // The set belongs to the library, not to this state. A bit left behind would hide whichever
    // later socket gets the same number.
    served[sock / 64] &= ~(uint64_t{1} << (sock % 64));
}

TEST_F(Tli, AddressCopiesRespectCapacity) {
    sockaddr_in srvAddr{}, udpAddr{};
    int srv = listening(&srvAddr);
    int udp = bound("@udp", &udpAddr);
    int cli = connected(srvAddr);
    int u = socket(AF_INET, SOCK_DGRAM, 0);
    sendto(u, "z", 1, 0, reinterpret_cast<sockaddr *>(&udpAddr), sizeof udpAddr);
    close(u);

    struct Small {
        char bytes[24];
        // The array is longer than a 16-byte address, so a write past the announced capacity lands
        // on '#' bytes that untouched() inspects, not on foreign memory. A capacity of 0 goes with
        // a null buffer.
        netbuf nb(unsigned maxlen) {
            std::memset(bytes, '#', sizeof bytes);
            return netbuf{maxlen, 0, maxlen ? bytes : nullptr};
        }
        bool untouched() const {
            for (char c : bytes)
                if (c != '#') return false;
            return true;
        }
    };
    // A sockaddr_in takes 16 bytes, so 15 is the largest capacity that must still be refused.
    for (unsigned cap : {0u, 4u, 15u}) {
        SCOPED_TRACE(cap);
        Small sm;
        // Has to follow directly on the call it judges: it reads the state's last error and the
        // bytes of sm, and the next nb() refills those bytes.
        const auto expect_overflow = [&](const char *op, int result) {
            SCOPED_TRACE(op);
            EXPECT_EQ(result, -1);
            EXPECT_EQ(terr(), TBUFOVFLW);
            EXPECT_TRUE(sm.untouched());
        };
        int fd = slt_open(s, "@tcp", 0, nullptr);
        t_bind res{sm.nb(cap), 0};
        expect_overflow("bind result", slt_bind(s, fd, nullptr, &res));
        EXPECT_EQ(slt_getstate(s, fd), T_UNBND);
        slt_close(s, fd);

        t_call call{};
        call.addr = sm.nb(cap);
        // The same waiting connection serves all three rounds. A refused listen or accept must
        // leave it available, which the accept after the loop confirms.
        expect_overflow("listen", slt_listen(s, srv, &call));
        int conn = slt_open(s, "@tcp", 0, nullptr);
        call.addr = sm.nb(cap);
        expect_overflow("accept", slt_accept(s, srv, conn, &call));
        slt_close(s, conn);

        int c2 = slt_open(s, "@tcp", 0, nullptr);
        slt_bind(s, c2, nullptr, nullptr);
        sockaddr_in to = srvAddr;
        t_call sendCall{};
        sendCall.addr = {sizeof to, sizeof to, reinterpret_cast<char *>(&to)};
        t_call recvCall{};
        recvCall.addr = sm.nb(cap);
        // Only the buffer for the answer is too small. It must be refused before the socket
        // connects, or the caller would be told of a failure while the server gained a connection.
        expect_overflow("connect", slt_connect(s, c2, &sendCall, &recvCall));
        EXPECT_EQ(slt_look(s, c2), T_DISCONNECT);  // no connection was made
        slt_close(s, c2);

        netbuf name = sm.nb(cap);
        expect_overflow("getname", slt_getname(s, udp, &name));

        char data[8];
        t_unitdata ud{};
        ud.addr = sm.nb(cap);
        // The data buffer has room, so the address capacity is the only reason to refuse. The
        // datagram must stay queued for the receive after the loop.
        ud.udata = {sizeof data, 0, data};
        expect_overflow("rcvudata", slt_rcvudata(s, udp, &ud, nullptr));
    }
    // Nothing was consumed by the refused calls.
    int conn = slt_open(s, "@tcp", 0, nullptr);
    EXPECT_EQ(slt_accept(s, srv, conn, nullptr), 0);
    // The byte reaching cli shows that the accepted connection is the one made before the refused
    // calls.
    EXPECT_EQ(slt_snd(s, conn, "q", 1, 0), 1);
    char c;
    int flags;
    EXPECT_EQ(slt_rcv(s, cli, &c, 1, &flags), 1);
    char from[16], data[8];
    t_unitdata ud{{sizeof from, 0, from}, {}, {sizeof data, 0, data}};
    ASSERT_EQ(slt_rcvudata(s, udp, &ud, nullptr), 0);
    EXPECT_EQ(ud.udata.len, 1u);
    EXPECT_EQ(data[0], 'z');
}

TEST_F(Tli, AllocZeroFillsRecords) {
    int fd = slt_open(s, "@udp", 0, nullptr);
    const struct {
        int type;
        size_t size;
    } types[] = {{T_BIND, sizeof(t_bind)}, {T_CALL, sizeof(t_call)},
                 {T_UNITDATA, sizeof(t_unitdata)}};
    for (const auto &t : types) {
        // 0xFF asks for every field, yet the check below expects zeros in everything after the
        // address: only T_ADDR brings a buffer with it.
        for (int fields : {0, T_ADDR, 0xFF}) {
            SCOPED_TRACE(testing::Message() << "type " << t.type << " fields " << fields);
            // Leave a dirty block of the same size for the allocator to reuse.
            void *dirty = std::malloc(t.size);
            std::memset(dirty, 0xEE, t.size);
            std::free(dirty);
            auto *rec = static_cast<unsigned char *>(slt_alloc(s, fd, t.type, fields));
            ASSERT_NE(rec, nullptr);
            auto *addr = reinterpret_cast<netbuf *>(rec);  // first member of each record
            if (fields & T_ADDR) {
                EXPECT_EQ(addr->maxlen, 16u);
                EXPECT_EQ(addr->len, 16u);
                ASSERT_NE(addr->buf, nullptr);
                for (int i = 0; i < 16; ++i) EXPECT_EQ(addr->buf[i], 0);
            } else {
                EXPECT_EQ(addr->buf, nullptr);
                EXPECT_EQ(addr->maxlen, 0u);
            }
            // Starts behind the leading netbuf, which was checked above, and goes byte by byte to
            // the end of the record, padding included.
            for (size_t i = sizeof(netbuf); i < t.size; ++i) ASSERT_EQ(rec[i], 0) << i;
            EXPECT_EQ(slt_free(s, rec, t.type), 0);
        }
    }
    EXPECT_EQ(slt_alloc(s, fd, 3, T_ADDR), nullptr);
    EXPECT_EQ(slt_free(s, nullptr, T_BIND), 0);
}

TEST(TliTables, ErrorTexts) {
    // Neither table call needs a state. Codes without a meaning of their own still have an entry,
    // so indexing the list with any code below 12 gives a text.
    EXPECT_EQ(slt_nerr(nullptr), 12);
    const char *const *list = slt_errlist(nullptr);
    ASSERT_NE(list, nullptr);
    const struct {
        int code;
        const char *text;
    } cases[] = {{0, "Operation succeeded"}, {1, "Unknown error 1"},
                 {TBADF, "Bad file descriptor"}, {TOUTSTATE, "Invalid state for requested operation"},
                 {TSYSERR, "System error"}, {TLOOK, "Asynchronous event occurred"},
                 {10, "Unknown error 10"}, {TBUFOVFLW, "Buffer overflow"}};
    for (const auto &c : cases) EXPECT_STREQ(list[c.code], c.text) << c.code;
}

TEST(TliTables, BufferSizesAndTimes) {
    const struct {
        // Sizes below 100 become 4000, others are rounded up to a multiple of 4: (101 + 3) & ~3 is
        // 104. INT_MAX is rounded down, since rounding up would not fit an int.
        int in, out;
    } sizes[] = {{-5, 4000}, {0, 4000}, {99, 4000}, {100, 100}, {101, 104},
                 {4097, 4100}, {212992, 212992}, {INT_MAX, INT_MAX & ~3}};
    for (const auto &c : sizes) EXPECT_EQ(fix_buf_size(c.in), c.out) << c.in;

    const struct {
        long sec, usec;
        // Microseconds are cut, not rounded: 25 s and 1999 us give 25001. Times too large for an
        // int stop at INT_MAX or INT_MIN instead of wrapping.
        int ms;
    } times[] = {{0, 0, 0}, {0, 999, 0}, {1, 500000, 1500}, {25, 1999, 25001},
                 {LONG_MAX / 2, 0, INT_MAX}, {-LONG_MAX / 2, 0, INT_MIN}, {-2, 0, -2000}};
    for (const auto &c : times) {
        timeval tv{c.sec, c.usec};
        EXPECT_EQ(__rpc_timeval_to_msec(&tv), c.ms) << c.sec;
    }
    EXPECT_EQ(__rpc_timeval_to_msec(nullptr), 0);
}

TEST(TliTables, SelectSetToPoll) {
    std::vector<uint64_t> set(TQ_FDSET_BITS / 64, 0);
    // The numbers sit at word boundaries: 63 is the last bit of word 0, 64 the first of word 1,
    // and 16383 the last bit of the whole set.
    for (int d : {0, 5, 63, 64, 16383}) set[d / 64] |= uint64_t{1} << (d % 64);
    // The function is told no output size, so the array has room for an entry per bit.
    std::vector<pollfd> out(TQ_FDSET_BITS);
    const struct {
        int limit;
        // The limit is exclusive: 64 yields 63 but not 64. A limit beyond the set, such as 1 <<
        // 30, is cut to the set's size, and one of 0 or less yields nothing.
        std::vector<int> want;
    } cases[] = {{0, {}}, {-3, {}}, {64, {0, 5, 63}}, {16383, {0, 5, 63, 64}},
                 {16384, {0, 5, 63, 64, 16383}}, {1 << 30, {0, 5, 63, 64, 16383}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.limit);
        int n = __rpc_select_to_poll(c.limit, set.data(), out.data());
        ASSERT_EQ(n, static_cast<int>(c.want.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].fd, c.want[i]);
            EXPECT_EQ(out[i].events, kAskRead);
            EXPECT_EQ(out[i].revents, 0);
        }
    }
}

// Backlog of the lazy listen, in a fresh process per case since the values
// involved are process-wide: TQS_LISTEN_QUEUE_LENGTH, then the queue length
// of the first bind that had one, then 128.
TEST(TliChild, DISABLED_ListenBacklog) {
    // The DISABLED_ prefix keeps this out of an ordinary run, and this check covers a run that
    // includes disabled tests, where the variables read below would be missing.
    if (!tqtest::in_child() || !std::getenv("TQ_TEST_QLEN") || !std::getenv("TQ_TEST_BACKLOG"))
        GTEST_SKIP() << "runs in a child process";
    TQRPCInit();
    RPCState *s = new_state();
    ASSERT_NE(s, nullptr);
    int fd = slt_open(s, "@tcp", 0, nullptr);
    sockaddr_in want = loopback();
    t_bind req{{sizeof want, sizeof want, reinterpret_cast<char *>(&want)},
               static_cast<unsigned>(std::atoi(std::getenv("TQ_TEST_QLEN")))};
    sockaddr_in got{};
    t_bind res{{sizeof got, 0, reinterpret_cast<char *>(&got)}, 0};
    ASSERT_EQ(slt_bind(s, fd, &req, &res), 0);
    pollfd p{fd, kAskRead, 0};
    ASSERT_EQ(slpoll(s, &p, 1, 0), 0);
    // listen_backlog gives -1 when no listener is found, so the comparison also fails if the poll
    // above did not start listening.
    EXPECT_EQ(listen_backlog(ntohs(got.sin_port)), std::atoi(std::getenv("TQ_TEST_BACKLOG")));
    slrpc_quit(s);
}

TEST(TliProcess, ListenBacklog) {
    const struct {
        // A usable variable wins over the bind's queue length, so "20" with 8 gives 20. "-5" is
        // ignored, and the choice falls to the queue length, or to 128 when that is 0. A null env
        // leaves the variable unset.
        const char *env, *qlen, *backlog;
    } cases[] = {
        {nullptr, "8", "8"}, {nullptr, "0", "128"}, {"20", "8", "20"},
        {"20", "0", "20"},   {"-5", "0", "128"},    {"-5", "8", "8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.env ? c.env : "(unset)") << " qlen " << c.qlen);
        auto r = tqtest::run_child_test("TliChild.DISABLED_ListenBacklog",
                                        {{"TQ_TEST_CHILD", "1"},
                                         {"TQS_LISTEN_QUEUE_LENGTH", c.env},
                                         {"TQ_TEST_QLEN", c.qlen},
                                         {"TQ_TEST_BACKLOG", c.backlog}});
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
}

// Socket numbers beyond the 16384-bit sets are waited on like any other.
TEST(TliChild, DISABLED_PollSocketNumbersBeyondTheSets) {
    if (!tqtest::in_child()) GTEST_SKIP() << "runs in a child process";
    rlimit lim{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    // The soft limit can be raised only as far as the hard one, so a low hard limit leaves no way
    // to reach such socket numbers.
    if (lim.rlim_max < TQ_FDSET_BITS + 64) GTEST_SKIP() << "descriptor limit too low";
    lim.rlim_cur = TQ_FDSET_BITS + 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lim), 0);
    // Occupy the low numbers so that the endpoint's socket lands above them.
    int filler = open("/dev/null", O_RDONLY);
    ASSERT_GE(filler, 0);
    std::vector<int> fillers;
    // dup returns the lowest free number, so repeating it fills every gap from below until a
    // number of at least TQ_FDSET_BITS + 8 is reached.
    for (int d = filler; d < TQ_FDSET_BITS + 8;) {
        d = dup(filler);
        ASSERT_GE(d, 0);
        fillers.push_back(d);
    }

    TQRPCInit();
    RPCState *s = new_state();
    ASSERT_NE(s, nullptr);
    int fd = slt_open(s, "@udp", 0, nullptr);
    sockaddr_in want = loopback(), got{};
    t_bind req{{sizeof want, sizeof want, reinterpret_cast<char *>(&want)}, 0};
    t_bind res{{sizeof got, 0, reinterpret_cast<char *>(&got)}, 0};
    // Done just before the bind, because that is where the socket is made. With all lower numbers
    // occupied, the new socket gets the one released here.
    close(fillers.back());  // the lowest free number, above the set
    fillers.pop_back();
    ASSERT_EQ(slt_bind(s, fd, &req, &res), 0);
    EXPECT_GE(slt_getsock(s, fd), TQ_FDSET_BITS);
    for (int d : fillers) close(d);
    close(filler);

    int u = socket(AF_INET, SOCK_DGRAM, 0);
    sendto(u, "x", 1, 0, reinterpret_cast<sockaddr *>(&got), sizeof got);
    close(u);
    GetRPCGlobalsPtr()->inRunLoop = 1;  // the served set is consulted, never past its end
    pollfd p{fd, kAskRead, 0};
    EXPECT_EQ(slpoll(s, &p, 1, -1), 1);
    EXPECT_EQ(p.revents, kReadable);
    GetRPCGlobalsPtr()->inRunLoop = 0;
    slrpc_quit(s);
}

TEST(TliProcess, PollSocketNumbersBeyondTheSets) {
    // The raised limit and the thousands of descriptors concern the whole process, so the case
    // runs in a child. A child that skips, say for a low hard limit, also exits with 0.
    auto r = tqtest::run_child_test("TliChild.DISABLED_PollSocketNumbersBeyondTheSets",
                                    {{"TQ_TEST_CHILD", "1"}});
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
