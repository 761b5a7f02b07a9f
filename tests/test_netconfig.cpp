// Network configuration, nettypes, the NETPATH walk, the network directory
// and universal addresses. NETPATH walks and universal addresses are
// compared with libtirpc's (uaddr_oracle) where both read the same text
// alike; where this runtime reads differently, its own table says how.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "oracle.h"
#include "tq/netconfig.h"
#include "tq/rpcstate.h"

namespace {

void *alloc_hook(size_t n, void *) { return n ? std::malloc(n) : nullptr; }
void free_hook(void *p, void *) { std::free(p); }

class Netconfig : public ::testing::Test {
protected:
    void SetUp() override {
        TQRPCInit();
        state = slrpc_init(nullptr, alloc_hook, free_hook, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(state, nullptr);
        const char *np = std::getenv("NETPATH");
        if (np) saved = np, hadNetpath = true;
        unsetenv("NETPATH");
    }
    void TearDown() override {
        if (hadNetpath) setenv("NETPATH", saved.c_str(), 1);
        else unsetenv("NETPATH");
        slrpc_quit(state);
    }

    // Network ids a nettype search yields, blank-separated; "none" when
    // the nettype has no search handle.
    std::string search(const char *nettype) {
        void *h = __rpc_setconf(state, nettype);
        if (!h) return "none";
        std::string out;
        while (struct netconfig *nc = __rpc_getconf(state, h)) out += std::string(nc->nc_netid) + " ";
        __rpc_endconf(state, h);
        return out;
    }
    std::string walk_netpath() {
        void *h = slsetnetpath(state);
        if (!h) return "none";
        std::string out;
        while (struct netconfig *nc = slgetnetpath(state, h)) out += std::string(nc->nc_netid) + " ";
        EXPECT_EQ(slendnetpath(state, h), 0);
        return out;
    }

    RPCState *state = nullptr;
    std::string saved;
    bool hadNetpath = false;
};

std::string oracle(const std::string &commands) {
    return run_program({TQ_BINARY_DIR "/tests/oracle/uaddr_oracle"}, commands);
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST_F(Netconfig, TableInOrder) {
    struct Row {
        const char *netid;
        unsigned semantics;
        const char *family, *proto, *device;
    };
    const Row rows[] = {{"tcp", NC_TPI_COTS, "inet", "tcp", "@tcp"},
                        {"udp", NC_TPI_CLTS, "inet", "udp", "@udp"},
                        {"loopback", NC_TPI_CLTS, "loopback", "udp", "@udp"}};
    void *h = slsetnetconfig(state);
    ASSERT_NE(h, nullptr);
    for (const Row &r : rows) {
        struct netconfig *nc = slgetnetconfig(state, h);
        ASSERT_NE(nc, nullptr);
        EXPECT_STREQ(nc->nc_netid, r.netid);
        EXPECT_EQ(nc->nc_semantics, r.semantics);
        EXPECT_EQ(nc->nc_flag, unsigned{NC_VISIBLE});
        EXPECT_STREQ(nc->nc_protofmly, r.family);
        EXPECT_STREQ(nc->nc_proto, r.proto);
        EXPECT_STREQ(nc->nc_device, r.device);
        EXPECT_EQ(slgetnetconfigent(state, r.netid), nc);
    }
    EXPECT_EQ(slgetnetconfig(state, h), nullptr);
    EXPECT_EQ(slendnetconfig(state, h), 0);
    EXPECT_EQ(slgetnetconfigent(state, "udp6"), nullptr);
    EXPECT_EQ(slgetnetconfigent(state, nullptr), nullptr);
    EXPECT_STREQ(slNETPATH(), "NETPATH");
    EXPECT_STREQ(slNC_LOOPBACK(), "loopback");
    EXPECT_STREQ(slNC_DEV_TCP(), "@tcp");
}

TEST_F(Netconfig, NettypesWithoutNetpath) {
    const struct {
        const char *nettype;
        const char *expect;
    } cases[] = {
        {nullptr, "tcp udp loopback "},   {"", "tcp udp loopback "},
        {"netpath", "tcp udp loopback "}, {"visible", "tcp udp loopback "},
        {"circuit_v", "tcp "},            {"circuit_n", "tcp "},
        {"datagram_v", "udp loopback "},  {"datagram_n", "udp loopback "},
        {"tcp", "tcp "},                  {"udp", "udp "},
        {"TCP", "tcp "},                  {"Datagram_N", "udp loopback "},
        {"bogus", "none"},                {"tcp6", "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(search(c.nettype), c.expect) << (c.nettype ? c.nettype : "(null)");
}

TEST_F(Netconfig, NettypesFollowNetpathOnlyWhereTheyShould) {
    setenv("NETPATH", "loopback:udp:tcp", 1);
    const struct {
        const char *nettype;
        const char *expect;
    } cases[] = {
        {"netpath", "loopback udp tcp "}, {"circuit_n", "tcp "},
        {"datagram_n", "loopback udp "},  {"circuit_v", "tcp "},
        {"datagram_v", "udp loopback "},  {"udp", "udp "},
    };
    for (const auto &c : cases) EXPECT_EQ(search(c.nettype), c.expect) << c.nettype;
    setenv("NETPATH", "", 1);
    EXPECT_EQ(search("netpath"), "");
    EXPECT_EQ(search("visible"), "tcp udp loopback ");
}

// NETPATH values that libtirpc walks exactly as this runtime does (its
// table has no "loopback", so only tcp, udp and unknown ids appear).
TEST_F(Netconfig, NetpathMatchesLibtirpc) {
    const std::vector<std::string> values = {
        "udp:bogus:tcp", "udp::tcp", "", ":tcp:", "tcp:tcp", "udp:", "bogus", "tcp",
        "::::", "udp:tcp:udp6x",
    };
    std::string commands;
    for (auto &v : values) commands += "np " + v + "\n";
    auto answers = lines(oracle(commands));
    ASSERT_EQ(answers.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        setenv("NETPATH", values[i].c_str(), 1);
        std::string expect = answers[i].substr(0, answers[i].size() - 1);  // drop the "."
        EXPECT_EQ(walk_netpath(), expect) << "NETPATH=" << values[i];
    }
}

TEST_F(Netconfig, NetpathEscapesAndDefault) {
    const struct {
        const char *value;  // null: unset
        const char *expect;
    } cases[] = {
        {nullptr, "tcp udp loopback "},
        {"tc\\p", "tcp "},           // a backslash takes the next character
        {"tc\\\\p", ""},             // a doubled backslash is one backslash
        {"udp\\", ""},               // a lone trailing backslash stays
        {"udp\\:tcp", ""},           // an escaped colon is part of the id
        {"loopback:udp", "loopback udp "},
    };
    for (const auto &c : cases) {
        if (c.value) setenv("NETPATH", c.value, 1);
        else unsetenv("NETPATH");
        EXPECT_EQ(walk_netpath(), c.expect) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(Netconfig, InvalidNetpathHandles) {
    uint64_t fake[8] = {};
    errno = 0;
    EXPECT_EQ(slgetnetpath(state, nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(slgetnetpath(state, fake), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(slendnetpath(state, fake), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(__rpc_getconf(state, nullptr), nullptr);
}

TEST_F(Netconfig, InetEntriesAreCached) {
    EXPECT_EQ(__rpc_getconfip(state, "udp"), slgetnetconfigent(state, "udp"));
    EXPECT_EQ(__rpc_getconfip(state, "tcp"), slgetnetconfigent(state, "tcp"));
    EXPECT_EQ(__rpc_getconfip(state, "loopback"), nullptr);
    ASSERT_NE(state->dgNetid, nullptr);
    EXPECT_STREQ(state->dgNetid, "udp");
    EXPECT_STREQ(state->vcNetid, "tcp");
}

sockaddr_in inet(const char *host, unsigned port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host, &sin.sin_addr);
    return sin;
}

// "A.B.C.D PORT" of a converted universal address, or "(null)".
std::string show(RPCState *state, const char *uaddr) {
    struct netbuf *nb = sluaddr2taddr(state, nullptr, uaddr);
    if (!nb) return "(null)";
    EXPECT_EQ(nb->len, 16u);
    EXPECT_EQ(nb->maxlen, 16u);
    sockaddr_in sin;
    std::memcpy(&sin, nb->buf, sizeof sin);
    EXPECT_EQ(sin.sin_family, AF_INET);
    char host[32];
    inet_ntop(AF_INET, &sin.sin_addr, host, sizeof host);
    std::string out = std::string(host) + " " + std::to_string(ntohs(sin.sin_port));
    slnetdir_free(state, nb, ND_ADDR);
    return out;
}

TEST_F(Netconfig, UniversalAddressesMatchLibtirpc) {
    const std::vector<std::pair<std::string, unsigned>> addresses = {
        {"10.1.2.3", 1000}, {"0.0.0.0", 0}, {"255.255.255.255", 65535}, {"127.0.0.1", 111},
        {"192.0.2.250", 256},
    };
    const std::vector<std::string> texts = {
        "10.1.2.3.3.232", "1.2.3.4.5",       "1.2.3.4.5.6.7", "1.2.3.4.5.300", "255.255.255.255.255.255",
        "1..3.4.5.6",     "0.0.0.0.0.0",     " 1.2.3.4.5.6",  "a.b.c.d.e.f",   "127.0.0.1.0.111",
    };
    std::string commands;
    for (auto &[host, port] : addresses) commands += "t2u " + host + " " + std::to_string(port) + "\n";
    for (auto &t : texts) commands += "u2t " + t + "\n";
    auto answers = lines(oracle(commands));
    ASSERT_EQ(answers.size(), addresses.size() + texts.size());
    size_t i = 0;
    for (auto &[host, port] : addresses) {
        sockaddr_in sin = inet(host.c_str(), port);
        netbuf nb{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
        char *text = sltaddr2uaddr(state, nullptr, &nb);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), answers[i++]) << host << ":" << port;
        std::free(text);
    }
    for (auto &t : texts) EXPECT_EQ(show(state, t.c_str()), answers[i++]) << t;
}

// Texts this runtime reads otherwise than libtirpc: exactly six numbers,
// each starting with a digit, the low eight bits of each taken.
TEST_F(Netconfig, UniversalAddressesOwnRules) {
    const struct {
        const char *text;
        const char *expect;
    } cases[] = {
        {"1.2.3.4.5.6x", "(null)"},           // nothing may follow the sixth
        {"1.2.3.4.5.", "(null)"},             // six numbers, each with a digit
        {"300.1.2.3.4.5", "44.1.2.3 1029"},   // low eight bits
        {"01.2.3.4.0.111", "1.2.3.4 111"},
        {"1.2.3.4.5.99999999999999999999", "1.2.3.4 1535"},
        {"", "(null)"},
        {"1.2.3.4.5.-6", "(null)"},
    };
    for (const auto &c : cases) EXPECT_EQ(show(state, c.text), c.expect) << c.text;
    EXPECT_EQ(sluaddr2taddr(state, nullptr, nullptr), nullptr);

    sockaddr_in sin = inet("10.1.2.3", 1000);
    netbuf small{15, 15, reinterpret_cast<char *>(&sin)};
    EXPECT_EQ(sltaddr2uaddr(state, nullptr, &small), nullptr);
    EXPECT_EQ(sltaddr2uaddr(state, nullptr, nullptr), nullptr);
}

TEST_F(Netconfig, NetdirHostsToRpcbindAddresses) {
    char rpcbind[] = "rpcbind";
    const struct {
        const char *host;
        int error;
        const char *address;
    } cases[] = {
        {"localhost", ND_OK, "127.0.0.1"},
        {"127.0.0.1", ND_OK, "127.0.0.1"},
        {"127.1", ND_OK, "127.0.0.1"},                  // the short forms inet_aton reads
        {"0x7f000001", ND_OK, "127.0.0.1"},
        {"255.255.255.255", ND_OK, "255.255.255.255"},
        {HOST_BROADCAST, ND_OK, "255.255.255.255"},
        {"1.2.3.999", ND_NOHOST, nullptr},              // not a dotted address, not a broadcast
        {"1.2.3.4.5", ND_NOHOST, nullptr},
    };
    for (const auto &c : cases) {
        std::string host = c.host;
        nd_hostserv hs{host.data(), rpcbind};
        nd_addrlist *list = nullptr;
        EXPECT_EQ(slnetdir_getbyname(state, nullptr, &hs, &list), c.error) << c.host;
        EXPECT_EQ(state->netdirError, c.error);
        if (c.error != ND_OK) {
            EXPECT_EQ(list, nullptr);
            EXPECT_STREQ(slnetdir_sperror(state), "No such hostname");
            continue;
        }
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->n_cnt, 1);
        ASSERT_EQ(list->n_addrs->len, 16u);
        sockaddr_in sin;
        std::memcpy(&sin, list->n_addrs->buf, sizeof sin);
        EXPECT_EQ(sin.sin_family, AF_INET);
        EXPECT_EQ(ntohs(sin.sin_port), 111);
        char text[32];
        inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text);
        EXPECT_STREQ(text, c.address) << c.host;
        slnetdir_free(state, list, ND_ADDRLIST);
    }

    char host[] = "localhost", portmap[] = "portmap";
    nd_hostserv other{host, portmap};
    nd_addrlist *list = nullptr;
    EXPECT_EQ(slnetdir_getbyname(state, nullptr, &other, &list), ND_NOSERV);
    EXPECT_STREQ(slnetdir_sperror(state), "No such service");
    EXPECT_EQ(slnetdir_options(state, nullptr, ND_SET_BROADCAST, 0, nullptr), 0);
    EXPECT_EQ(slnetdir_options(state, nullptr, 7, 0, nullptr), ND_NOCTRL);
    EXPECT_STREQ(slnetdir_sperror(state), "Unknown option");
    state->netdirError = 0;
    EXPECT_STREQ(slnetdir_sperror(state), "Unknown error");
}

}  // namespace
