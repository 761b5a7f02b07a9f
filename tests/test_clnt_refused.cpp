// The datagram client and ICMP errors: a server port where nothing listens
// ends a call at once with the refusal, while errors about datagrams to
// other destinations, or left over from earlier calls, do not end a call.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "rpcbind_ns.h"
#include "svc_harness.h"
#include "tq/clnt.h"
#include "tq/netconfig.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"
#include "tq/xdr.h"

namespace {

using svctest::Bytes;
using svctest::loopback;

constexpr uint32_t kProg = 0x2f5a0077u;
constexpr long kCallSeconds = 20;

int xdr_uint(XDR *x, void *p) { return tq_xdr_u_int(x, static_cast<unsigned *>(p)); }

// A bound UDP socket on 127.0.0.1 (port 0: an ephemeral one).
int udp_socket(uint16_t port, uint16_t *bound) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin = loopback(port);
    socklen_t len = sizeof sin;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&sin), sizeof sin) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&sin), &len) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    if (bound) *bound = ntohs(sin.sin_port);
    return s;
}

// A loopback port where nothing listens (just given up by a socket).
uint16_t dead_port() {
    uint16_t port = 0;
    int s = udp_socket(0, &port);
    if (s >= 0) close(s);
    return port;
}

// Answers one call on a server socket with the argument plus one, running
// before() first with the caller's address.
template <class Before>
void answer_one(int server, Before before) {
    if (!svctest::wait_readable(server, 10000)) return;
    Bytes call(9000);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(server, call.data(), call.size(), 0, reinterpret_cast<sockaddr *>(&from),
                         &len);
    if (n < 44) return;
    call.resize(static_cast<size_t>(n));
    before(from);
    Bytes reply;
    uint32_t arg = svctest::get32(call, call.size() - 4);
    for (uint32_t unit : {svctest::get32(call, 0), 1u, 0u, 0u, 0u, 0u, arg + 1})
        svctest::put32(reply, unit);
    sendto(server, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
}

class Refused : public ::testing::Test {
protected:
    void SetUp() override {
        state = svctest::new_state();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override {
        if (client) CLNT_DESTROY(client);
        if (state) slrpc_quit(state);
    }

    // A datagram client to address:port over a new descriptor.
    void make_client(in_addr_t address, uint16_t port, bool closeFd = true) {
        fd = slt_open(state, "@udp", 0, nullptr);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(slt_bind(state, fd, nullptr, nullptr), 0);
        sockaddr_in sin = loopback(port);
        sin.sin_addr.s_addr = address;
        netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
        client = slclnt_dg_create(state, fd, &to, kProg, 1, 0, 0);
        ASSERT_NE(client, nullptr);
        if (closeFd) {
            ASSERT_EQ(CLNT_CONTROL(client, CLSET_FD_CLOSE, nullptr), 1);
        }
    }
    enum clnt_stat call(unsigned arg, unsigned *out, long seconds = kCallSeconds) {
        return CLNT_CALL(client, 1, xdr_uint, &arg, xdr_uint, out, (timeval{seconds, 0}));
    }
    rpc_err error() {
        rpc_err e{};
        CLNT_GETERR(client, &e);
        return e;
    }

    RPCState *state = nullptr;
    CLIENT *client = nullptr;
    int fd = -1;
};

TEST_F(Refused, CallToAPortWhereNothingListensIsRefused) {
    // The wildcard address reaches this host as a loopback address.
    for (in_addr_t address : {htonl(INADDR_LOOPBACK), htonl(INADDR_ANY)}) {
        SCOPED_TRACE(address);
        uint16_t port = dead_port();
        ASSERT_NE(port, 0);
        make_client(address, port);
        unsigned out = 0;
        // A client that missed the refusal would end in a time-out instead.
        EXPECT_EQ(call(5, &out), RPC_CANTRECV);
        EXPECT_EQ(error().re_status, RPC_CANTRECV);
        EXPECT_EQ(error().ru.re_errno, ECONNREFUSED);
        CLNT_DESTROY(client);
        client = nullptr;
    }
}

TEST_F(Refused, ServerThatGoesAwayDuringACallIsRefused) {
    uint16_t port = 0;
    int server = udp_socket(0, &port);
    ASSERT_GE(server, 0);
    make_client(htonl(INADDR_LOOPBACK), port);
    timeval retry{0, 100000};
    ASSERT_EQ(CLNT_CONTROL(client, CLSET_RETRY_TIMEOUT, &retry), 1);
    std::thread gone([&] {
        // Takes the first datagram unanswered and goes; a later one is refused.
        if (svctest::wait_readable(server, 10000)) close(server);
    });
    unsigned out = 0;
    EXPECT_EQ(call(3, &out), RPC_CANTRECV);
    EXPECT_EQ(error().ru.re_errno, ECONNREFUSED);
    gone.join();
}

TEST_F(Refused, ServerThatIsUpAnswersDespiteErrorsForOtherDestinations) {
    for (bool strayError : {false, true}) {
        SCOPED_TRACE(strayError);
        uint16_t port = 0;
        int server = udp_socket(0, &port);
        ASSERT_GE(server, 0);
        make_client(htonl(INADDR_LOOPBACK), port);
        int sock = slt_getsock(state, fd);
        ASSERT_GE(sock, 0);
        uint16_t elsewhere = dead_port();
        std::thread fake([&] {
            answer_one(server, [&](const sockaddr_in &) {
                if (!strayError) return;
                // While the call waits, its socket draws a refusal from
                // another port; the reply follows once that is queued.
                sockaddr_in to = loopback(elsewhere);
                char byte = 0;
                sendto(sock, &byte, 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            });
        });
        unsigned out = 0;
        EXPECT_EQ(call(41, &out), RPC_SUCCESS);
        EXPECT_EQ(out, 42u);
        fake.join();
        close(server);
        CLNT_DESTROY(client);
        client = nullptr;
    }
}

TEST_F(Refused, RefusalLeftFromAnEarlierCallDoesNotEndTheNext) {
    uint16_t port = dead_port();
    ASSERT_NE(port, 0);
    make_client(htonl(INADDR_LOOPBACK), port);
    unsigned out = 0;
    // A zero time-out sends once and returns; the refusal stays queued.
    EXPECT_EQ(call(1, &out, 0), RPC_TIMEDOUT);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int server = udp_socket(port, nullptr);
    ASSERT_GE(server, 0) << "port " << port << " taken meanwhile";
    std::thread fake([&] { answer_one(server, [](const sockaddr_in &) {}); });
    EXPECT_EQ(call(9, &out), RPC_SUCCESS);
    EXPECT_EQ(out, 10u);
    fake.join();
    close(server);
}

TEST_F(Refused, HandedOverDescriptorIsLeftAsItCame) {
    make_client(htonl(INADDR_LOOPBACK), dead_port(), false);
    int sock = slt_getsock(state, fd);
    int on = -1;
    socklen_t len = sizeof on;
    ASSERT_EQ(getsockopt(sock, IPPROTO_IP, IP_RECVERR, &on, &len), 0);
    EXPECT_EQ(on, 1);
    CLNT_DESTROY(client);
    client = nullptr;
    len = sizeof on;
    ASSERT_EQ(getsockopt(sock, IPPROTO_IP, IP_RECVERR, &on, &len), 0);
    EXPECT_EQ(on, 0);
    slt_close(state, fd);
}

// With no binder on port 111 a registration fails promptly instead of
// waiting out the binder time-out.
TEST_F(Refused, RegistrationWithoutABinderFailsPromptly) {
    NEED_NAMESPACE();
    ASSERT_FALSE(rpcbtest::port_111_answers());
    netconfig *udp = slgetnetconfigent(state, "udp");
    ASSERT_NE(udp, nullptr);
    sockaddr_in sin = loopback(0x1234);
    netbuf address{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(slrpcb_set(state, kProg, 1, udp, &address), 0);
    EXPECT_EQ(slrpcb_unset(state, kProg, 1, udp), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    slfreenetconfigent(state, udp);
}

}  // namespace
