// Client creation over TLI descriptors and its failures (no binder needed:
// the server's address is given).
#include <gtest/gtest.h>

#include <string>

#include "svc_harness.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpcstate.h"

namespace {

using svctest::loopback;

// Creates clients over TLI descriptors, makes one call through each to a server run by the test,
// and checks what becomes of the descriptor afterwards. The fixture gives each test its own RPC
// state, which opens the descriptors and records the last creation error in createError, so that
// record is read right after the failure it describes. A successful echo comes back as the version
// times 1000 plus the argument, which proves that the intended version answered.
xdrproc_t u_int_codec() { return reinterpret_cast<xdrproc_t>(tq_xdr_u_int); }

class ClntCreate : public ::testing::Test {
protected:
    void SetUp() override {
        state = svctest::new_state();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override { slrpc_quit(state); }

    // A failed call is recorded without ending the test, and out then keeps its 0 unless a result
    // was decoded, so the caller's comparison fails as well.
    unsigned call(CLIENT *client, unsigned in) {
        unsigned out = 0;
        timeval t{10, 0};
        EXPECT_EQ(CLNT_CALL(client, 1, u_int_codec(), &in, u_int_codec(), &out, t), RPC_SUCCESS);
        return out;
    }

    RPCState *state = nullptr;
};

TEST_F(ClntCreate, OverADescriptorOpenedHere) {
    svctest::ServerThread server([](RPCState *, SVCXPRT *udp, SVCXPRT *tcp) {
        tq_svc_reg(udp, svctest::kProg, 2, svctest::echo_dispatch, nullptr);
        tq_svc_reg(tcp, svctest::kProg, 2, svctest::echo_dispatch, nullptr);
    });
    ASSERT_TRUE(server.running());
    for (const char *netid : {"tcp", "udp"}) {
        SCOPED_TRACE(netid);
        netconfig *nc = slgetnetconfigent(state, netid);
        sockaddr_in sin = loopback(std::string(netid) == "tcp" ? server.tcpPort : server.udpPort);
        netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
        CLIENT *client = slclnt_tli_create(state, RPC_ANYFD, nc, &to, svctest::kProg, 2, 0, 0);
        ASSERT_NE(client, nullptr) << slclnt_spcreateerror(state, netid);
        EXPECT_STREQ(client->cl_netid, netid);
        EXPECT_STREQ(client->cl_tp, nc->nc_device);
        EXPECT_EQ(call(client, 3), 2003u);
        int fd = -1;
        // The number has to be fetched while the client still exists; after the destroy it is the
        // one way to ask about the descriptor.
        ASSERT_EQ(CLNT_CONTROL(client, CLGET_FD, &fd), 1);
        CLNT_DESTROY(client);
        // Destroying the client closed the descriptor made for it.
        EXPECT_EQ(slt_getstate(state, fd), -1);
    }
}

TEST_F(ClntCreate, OverTheCallersDescriptor) {
    svctest::ServerThread server([](RPCState *, SVCXPRT *udp, SVCXPRT *) {
        tq_svc_reg(udp, svctest::kProg, 4, svctest::echo_dispatch, nullptr);
    });
    ASSERT_TRUE(server.running());
    int fd = slt_open(state, "@udp", 0, nullptr);  // unbound: bound here
    ASSERT_GE(fd, 0);
    sockaddr_in sin = loopback(server.udpPort);
    netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
    // With a descriptor supplied, the netconfig may be null. The client then has no transport to
    // name, so both name fields are empty strings rather than null.
    CLIENT *client = slclnt_tli_create(state, fd, nullptr, &to, svctest::kProg, 4, 0, 0);
    ASSERT_NE(client, nullptr);
    EXPECT_STREQ(client->cl_netid, "");
    EXPECT_STREQ(client->cl_tp, "");
    EXPECT_EQ(call(client, 1), 4001u);
    CLNT_DESTROY(client);
    EXPECT_EQ(slt_getstate(state, fd), T_IDLE);  // still the caller's
    slt_close(state, fd);

    // A descriptor that is not open.
    EXPECT_EQ(slclnt_tli_create(state, 40, nullptr, &to, svctest::kProg, 4, 0, 0), nullptr);
    EXPECT_EQ(state->createError.cf_stat, RPC_TLIERROR);
    // For RPC_TLIERROR the second word of the pair carries the TLI error number.
    EXPECT_EQ(state->createError.cf_error.ru.re_lb.s2, TBADF);
}

TEST_F(ClntCreate, FailuresLeaveNoDescriptorBehind) {
    // A port nobody listens on: the connection is refused.
    int probe = slt_open(state, "@tcp", 0, nullptr);
    // Binding without an address lets the system pick a free port, which getname then reports.
    ASSERT_EQ(slt_bind(state, probe, nullptr, nullptr), 0);
    sockaddr_in sin{};
    netbuf name{sizeof sin, 0, reinterpret_cast<char *>(&sin)};
    ASSERT_EQ(slt_getname(state, probe, &name), 0);
    slt_close(state, probe);  // its port is now closed
    // Just the port of the probe is kept; the address is replaced so that the connection goes to
    // this host.
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
    netconfig *tcp = slgetnetconfigent(state, "tcp");
    EXPECT_EQ(slclnt_tli_create(state, RPC_ANYFD, tcp, &to, 1, 1, 0, 0), nullptr);
    EXPECT_EQ(state->createError.cf_stat, RPC_TLIERROR);
    std::string text = slclnt_spcreateerror(state, "c");
    // The expected ending is 21 characters long: a space, two parentheses and the 18 characters of
    // the system's text.
    EXPECT_EQ(text.substr(text.size() - 21), " (Connection refused)") << text;
    // A descriptor kept by the failed creation would still occupy the probe's old number, and this
    // open would return another one.
    EXPECT_EQ(slt_open(state, "@tcp", 0, nullptr), probe);  // the slot is free again

    // Without a descriptor or a netconfig there is nothing to choose a transport from.
    EXPECT_EQ(slclnt_tli_create(state, RPC_ANYFD, nullptr, &to, 1, 1, 0, 0), nullptr);
    EXPECT_EQ(state->createError.cf_stat, RPC_UNKNOWNPROTO);
    EXPECT_EQ(slclnt_tp_create(state, "127.0.0.1", 1, 1, nullptr), nullptr);
    EXPECT_EQ(state->createError.cf_stat, RPC_UNKNOWNPROTO);
    EXPECT_EQ(slclnt_create(state, nullptr, 1, 1, "tcp"), nullptr);
    EXPECT_EQ(state->createError.cf_stat, RPC_UNKNOWNHOST);
    EXPECT_EQ(slrpc_call(state, nullptr, 1, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              RPC_UNKNOWNHOST);
    // With no state there is nowhere to look up an error, so the null result is the whole check.
    EXPECT_EQ(slclnt_create(nullptr, "x", 1, 1, "tcp"), nullptr);
}

}  // namespace
