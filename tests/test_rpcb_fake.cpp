// The binder clients against a scripted binder on port 111 of a private
// network namespace: the fall-backs between portmap and rpcbind versions,
// the failures a real binder does not produce, and hostile replies.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "rpcbind_ns.h"
#include "svc_harness.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"

using rpcbtest::Answer;
using rpcbtest::Bytes;
using rpcbtest::Call;
using rpcbtest::FakeBinder;
using rpcbtest::put32;
using rpcbtest::put_string;

namespace {

// Drives the binder client calls against FakeBinder, whose lambda sees each decoded Call and picks
// the Answer, so a test decides which versions and procedures the binder appears to support. The
// fixture supplies a fresh RPCState and its tcp and udp transport entries. A test starts its
// binder first, makes the client call, then checks the result, the status left in the state and
// the binder's trace. A trace item such as "4/1u" reads version 4, procedure 1, over UDP; a final
// "t" means TCP.
constexpr uint32_t kProgram = 0x20007777;

// The pointers start as null so that TearDown can tell how far SetUp came. Tests share no state:
// errors recorded by one cannot be read by the next.
class FakeBinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_NAMESPACE();
        state = svctest::new_state();
        ASSERT_NE(state, nullptr);
        // These are asserted here so that the tests can pass both entries on without checking them
        // again.
        tcp = slgetnetconfigent(state, "tcp");
        udp = slgetnetconfigent(state, "udp");
        ASSERT_NE(tcp, nullptr);
        ASSERT_NE(udp, nullptr);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion ended SetUp early, and then there may be
        // no state to quit.
        if (state) slrpc_quit(state);
    }
    // Reads the status the last failing call left in the state. Check it right after that call,
    // because a later failure replaces it.
    int cf_stat() const { return state->createError.cf_stat; }

    RPCState *state = nullptr;
    netconfig *tcp = nullptr;
    netconfig *udp = nullptr;
};

// Answers any call the script does not expect so that nothing waits.
Answer unexpected() { return {Answer::ProcUnavail, {}, 0, 0}; }

// Copies the address out instead of casting, since a char buffer need not be aligned for
// sockaddr_in. The buffer must hold at least sizeof(sockaddr_in) bytes, whatever len says. The
// result is in host order.
uint16_t port_of(const netbuf *nb) {
    sockaddr_in sin{};
    std::memcpy(&sin, nb->buf, sizeof sin);
    return ntohs(sin.sin_port);
}
// INET_ADDRSTRLEN has room for the longest dotted IPv4 text and its terminator, so inet_ntop does
// not return the null that would break the string construction.
std::string host_of(const netbuf *nb) {
    sockaddr_in sin{};
    std::memcpy(&sin, nb->buf, sizeof sin);
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text);
}

// Builds one element of a version 4 address list, fields in wire order. The caller appends further
// elements directly behind it and must close the list with a zero word.
Bytes entry(const std::string &maddr, const std::string &netid, uint32_t semantics,
            const std::string &family, const std::string &proto) {
    Bytes b;
    // XDR's optional-data flag: 1 means an element follows, 0 ends the list.
    put32(b, 1);
    put_string(b, maddr);
    put_string(b, netid);
    put32(b, semantics);
    put_string(b, family);
    put_string(b, proto);
    return b;
}

// A reply made of a single string, the shape of a GETADDR result. An empty string still takes a
// four-byte length of zero, which is how a binder says that nothing is registered.
Answer text(const std::string &s) {
    Bytes b;
    put_string(b, s);
    return Answer::ok(b);
}

TEST_F(FakeBinderTest, SetFallsBackToPortmapWithThePortOfTheAddress) {
    FakeBinder binder([](const Call &c) {
        // The mismatch names version 2 as the sole version supported, which sends the client from
        // rpcbind's SET to portmap's.
        if (c.vers == 4 && c.proc == 1) return Answer::mismatch(2, 2);
        if (c.vers == 2 && c.proc == 1) return Answer::word(1);
        return unexpected();
    });
    ASSERT_TRUE(binder.ok());
    // Has to come before the registration, because the owner string checked below is taken from
    // these ids.
    slrpc_set_user(state, 1, 1000, 1000, 0, nullptr);
    sockaddr_in sin = svctest::loopback(0x1234);
    // A service bound to the wildcard address registers as 0.0.0.0. Port 0x1234 becomes the last
    // two parts of the text: 0x12 is 18 and 0x34 is 52.
    sin.sin_addr.s_addr = htonl(INADDR_ANY);
    netbuf address{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
    EXPECT_EQ(slrpcb_set(state, kProgram, 3, tcp, &address), 1);
    EXPECT_EQ(binder.trace(), "4/1u 2/1u");
    auto calls = binder.calls();
    ASSERT_EQ(calls.size(), 2u);
    // Offsets count bytes of the XDR arguments. Program and version fill 0 to 7; "tcp" at 8 takes
    // a length word and 4 padded bytes, so the address starts at 16. Its 13 characters pad to 16,
    // plus the length word, which puts the owner at 36.
    EXPECT_EQ(calls[0].word_at(0), kProgram);
    EXPECT_EQ(calls[0].string_at(8), "tcp");
    EXPECT_EQ(calls[0].string_at(16), "0.0.0.0.18.52");
    EXPECT_EQ(calls[0].string_at(36), "1000");  // the owner: the state's effective user id
    // Portmap has no address strings: the transport shrinks to protocol number 6 (TCP) and the
    // address to its port.
    const uint32_t mapping[] = {kProgram, 3, 6, 0x1234};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(calls[1].word_at(4 * i), mapping[i]);

    // Neither entry nor address: refused before any exchange.
    EXPECT_EQ(slrpcb_set(state, kProgram, 3, nullptr, &address), 0);
    EXPECT_EQ(cf_stat(), RPC_UNKNOWNPROTO);
    EXPECT_EQ(slrpcb_set(state, kProgram, 3, tcp, nullptr), 0);
    EXPECT_EQ(cf_stat(), RPC_UNKNOWNADDR);
    EXPECT_EQ(binder.calls().size(), 2u);
}

TEST_F(FakeBinderTest, TcpLookupAsksPortmapOverUdpFirst) {
    FakeBinder binder([](const Call &c) {
        // Portmap returns a bare port, so the host part of the address found has to come from the
        // host argument.
        if (c.vers == 2 && c.proc == 3) return Answer::word(2049);
        return unexpected();
    });
    netbuf *found = __rpcb_findaddr(state, kProgram, 3, tcp, "127.0.0.1", nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(host_of(found), "127.0.0.1");
    EXPECT_EQ(port_of(found), 2049);
    // The address found belongs to the caller and is released through the same state.
    slnetdir_free(state, found, ND_ADDR);
    EXPECT_EQ(binder.trace(), "2/3u");
    auto calls = binder.calls();
    EXPECT_EQ(calls[0].word_at(8), 6u);  // protocol TCP
    // GETPORT sends a whole mapping, but its port field carries no meaning in the question and
    // stays zero.
    EXPECT_EQ(calls[0].word_at(12), 0u);
}

TEST_F(FakeBinderTest, ProgramUnavailableMovesOnToTheAddressList) {
    // The list's TCP entry says semantics 3 where the table says 2: both are
    // connection transports. An entry without address is passed over.
    FakeBinder binder([](const Call &c) {
        if (c.vers == 2 && c.proc == 3) return Answer::unavailable();
        if (c.vers == 4 && c.proc == 11) {
            // The udp entry comes first with a usable address. A client that took the first entry
            // without matching the transport would return port 0x0301 and fail below.
            Bytes b = entry("127.0.0.1.3.1", "udp", 1, "inet", "udp");
            Bytes e = entry("", "tcp", 3, "inet", "tcp");
            // Each entry carries its own leading flag, so joining the bytes is enough to extend
            // the list.
            b.insert(b.end(), e.begin(), e.end());
            e = entry("127.0.0.1.8.1", "tcp", 3, "inet", "tcp");
            b.insert(b.end(), e.begin(), e.end());
            put32(b, 0);
            return Answer::ok(b);
        }
        return unexpected();
    });
    netbuf *found = __rpcb_findaddr(state, kProgram, 3, tcp, "127.0.0.1", nullptr);
    ASSERT_NE(found, nullptr);
    // The last two parts of the address, 8 and 1, make 8 * 256 + 1 = 2049, which is 0x0801.
    EXPECT_EQ(port_of(found), 0x0801);
    slnetdir_free(state, found, ND_ADDR);
    EXPECT_EQ(binder.trace(), "2/3u 4/11u");
    // GETADDRLIST names the binder's own address.
    EXPECT_EQ(binder.calls()[1].string_at(16), "127.0.0.1.0.111");
}

TEST_F(FakeBinderTest, WithoutAListTheTransportItselfAsksForTheAddress) {
    FakeBinder binder([](const Call &c) {
        if (c.proc == 3 && c.vers == 2) return Answer::unavailable();
        // The address list exists from version 4 on, so a binder limited to version 3 forces the
        // client down to plain GETADDR.
        if (c.proc == 11) return Answer::mismatch(3, 3);
        // The script answers this question over TCP alone. Were the client to ask over UDP, it
        // would get "procedure unavailable" and the lookup would fail.
        if (c.proc == 3 && c.vers == 3 && c.tcp) return text("127.0.0.1.8.2");
        return unexpected();
    });
    netbuf *found = __rpcb_findaddr(state, kProgram, 3, tcp, "127.0.0.1", nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(port_of(found), 0x0802);
    slnetdir_free(state, found, ND_ADDR);
    EXPECT_EQ(binder.trace(), "2/3u 4/11u 3/3t");
}

TEST_F(FakeBinderTest, BinderAboveVersionFourIsAFailure) {
    // Any question gets the range 5 to 6, which leaves no version that the client can fall back
    // to.
    FakeBinder binder([](const Call &) { return Answer::mismatch(5, 6); });
    EXPECT_EQ(__rpcb_findaddr(state, kProgram, 3, tcp, "127.0.0.1", nullptr), nullptr);
    EXPECT_EQ(cf_stat(), RPC_RPCBFAILURE);
    // Two levels of error are kept: the outer status says the binder failed, the inner one says
    // how the last exchange went.
    EXPECT_EQ(state->createError.cf_error.re_status, RPC_PROGVERSMISMATCH);
    // All three steps are tried before the lookup gives up; the mismatch does not cut the chain
    // short.
    EXPECT_EQ(binder.trace(), "2/3u 4/11u 3/3t");
}

TEST_F(FakeBinderTest, EmptyAddressIsNotRegistered) {
    FakeBinder binder([](const Call &c) {
        // Port 0 is portmap's way of saying "not registered"; the empty string below is rpcbind's.
        // Both must end in the same status.
        if (c.proc == 3 && c.vers == 2) return Answer::word(0);
        if (c.proc == 3) return text("");
        return unexpected();
    });
    EXPECT_EQ(__rpcb_findaddr(state, kProgram, 3, udp, "127.0.0.1", nullptr), nullptr);
    EXPECT_EQ(cf_stat(), RPC_PROGNOTREGISTERED);
    netconfig *loopback = slgetnetconfigent(state, "loopback");
    EXPECT_EQ(__rpcb_findaddr(state, kProgram, 3, loopback, "127.0.0.1", nullptr), nullptr);
    EXPECT_EQ(cf_stat(), RPC_PROGNOTREGISTERED);
    // The udp lookup stopped at portmap's zero. The loopback transport went straight to version 4
    // without asking portmap, and neither lookup tried another version after a definite "no".
    EXPECT_EQ(binder.trace(), "2/3u 4/3u");
}

TEST_F(FakeBinderTest, CallerBufferTooSmall) {
    FakeBinder binder([](const Call &c) { return c.proc == 3 ? Answer::word(2049) : unexpected(); });
    // Four bytes cannot hold a sockaddr_in. The binder's answer is good in both calls, so the
    // failure comes from the copy into the caller's buffer.
    char small[4];
    netbuf out{sizeof small, 0, small};
    EXPECT_EQ(slrpcb_getaddr(state, kProgram, 3, udp, &out, "127.0.0.1"), 0);
    EXPECT_EQ(cf_stat(), RPC_FAILED);
    sockaddr_in sin{};
    // The fields are capacity, length and buffer. The length starts at 0 and is filled in by the
    // call, as checked below.
    netbuf room{sizeof sin, 0, reinterpret_cast<char *>(&sin)};
    EXPECT_EQ(slrpcb_getaddr(state, kProgram, 3, udp, &room, "127.0.0.1"), 1);
    EXPECT_EQ(room.len, sizeof sin);
    EXPECT_EQ(ntohs(sin.sin_port), 2049);
}

TEST_F(FakeBinderTest, CreationReportsTheMostTellingFailure) {
    // tcp: no usable address text (22); udp: not registered (15);
    // loopback: 22 again. The 15 is the one reported.
    FakeBinder binder([](const Call &c) {
        // Word 8 of a portmap question is the protocol. TCP (6) is told that the program is
        // unavailable and goes on to the later steps; UDP gets port 0 and ends as not registered.
        if (c.proc == 3 && c.vers == 2) return c.word_at(8) == 6 ? Answer::unavailable() : Answer::word(0);
        if (c.proc == 11) return Answer::unavailable();
        // Text that does not parse as an address. It reaches the tcp and loopback lookups and
        // turns each into a translation failure.
        if (c.proc == 3) return text("bogus");
        return unexpected();
    });
    EXPECT_EQ(slclnt_create(state, "127.0.0.1", kProgram, 3, "netpath"), nullptr);
    EXPECT_EQ(cf_stat(), RPC_PROGNOTREGISTERED);
    // This network type leaves out udp, which would have brought in the 15, so the translation
    // failure stands.
    EXPECT_EQ(slclnt_create(state, "127.0.0.1", kProgram, 3, "circuit_n"), nullptr);
    EXPECT_EQ(cf_stat(), RPC_N2AXLATEFAILURE);
    // An unknown network type, and a host that cannot be found.
    EXPECT_EQ(slclnt_create(state, "127.0.0.1", kProgram, 3, "bogus"), nullptr);
    EXPECT_EQ(cf_stat(), RPC_UNKNOWNPROTO);
    // The .invalid domain is reserved and does not resolve, so the result does not depend on the
    // machine's name service.
    EXPECT_EQ(slclnt_create(state, "no-such-host.invalid", kProgram, 3, "udp"), nullptr);
    EXPECT_EQ(cf_stat(), RPC_N2AXLATEFAILURE);
    EXPECT_EQ(slclnt_create(state, "300.1.2.3", kProgram, 3, "udp"), nullptr);  // not an address
    EXPECT_EQ(cf_stat(), RPC_N2AXLATEFAILURE);
    // The text is built from the status still held in the state, so it describes the creation that
    // failed just above.
    EXPECT_STREQ(slclnt_spcreateerror(state, "x"),
                 "x: RPC: Name to address translation failed - No such hostname");
}

TEST_F(FakeBinderTest, DatagramLookupHandsItsClientToTheCreator) {
    // A real service on its own thread. It has to run before the binder starts, because the
    // binder's script hands out its UDP port.
    svctest::ServerThread server([](RPCState *, SVCXPRT *udpx, SVCXPRT *) {
        tq_svc_reg(udpx, svctest::kProg, 2, svctest::echo_dispatch, nullptr);
    });
    ASSERT_TRUE(server.running());
    uint16_t port = server.udpPort;
    FakeBinder binder([port](const Call &c) { return c.proc == 3 ? Answer::word(port) : unexpected(); });
    CLIENT *client = slclnt_tp_create(state, "127.0.0.1", svctest::kProg, 2, udp);
    ASSERT_NE(client, nullptr) << slclnt_spcreateerror(state, "tp");
    EXPECT_STREQ(client->cl_netid, "udp");
    EXPECT_STREQ(client->cl_tp, "@udp");
    unsigned in = 5, out = 0;
    timeval t{10, 0};
    EXPECT_EQ(CLNT_CALL(client, 1, reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &in,
                        reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &out, t),
              RPC_SUCCESS);
    // The dispatcher changes the value, 5 becoming 2005, so the result shows that the service
    // answered and the input was not simply copied back.
    EXPECT_EQ(out, 2005u);
    uint32_t prog = 0;
    // The lookup spoke to the binder's program. The client handed over must name the service's
    // program instead, or later calls would be addressed wrongly.
    CLNT_CONTROL(client, CLGET_PROG, &prog);
    EXPECT_EQ(prog, svctest::kProg);
    CLNT_DESTROY(client);
}

TEST_F(FakeBinderTest, LongRegistrationListOverAConnection) {
    // An element takes 44 bytes: three words, 8 for "tcp", 16 for the address and 8 for the owner.
    // 50000 of them make about 2.2 million bytes, far beyond one UDP datagram, so the reply has to
    // be read from a stream.
    constexpr uint32_t kCount = 50000;
    FakeBinder binder([](const Call &c) {
        if (c.proc != 4) return unexpected();
        Bytes b;
        for (uint32_t i = 0; i < kCount; ++i) {
            put32(b, 1);
            put32(b, 0x20000000u + i);
            put32(b, 1);
            put_string(b, "tcp");
            put_string(b, "0.0.0.0.8.1");
            put_string(b, "0");
        }
        put32(b, 0);
        return Answer::ok(b);
    });
    rpcblist *maps = slrpcb_getmaps(state, tcp, "127.0.0.1");
    ASSERT_NE(maps, nullptr);
    uint32_t count = 0;
    for (rpcblist *p = maps; p; p = p->rpcb_next) ++count;
    EXPECT_EQ(count, kCount);
    // Free mode of the list codec releases the nodes together with their strings.
    slxdr_free(state, reinterpret_cast<xdrproc_t>(xdr_rpcblist_ptr), &maps);
    EXPECT_EQ(binder.trace(), "4/4t");
}

TEST_F(FakeBinderTest, HostileListIsAFailedExchange) {
    FakeBinder binder([](const Call &c) {
        if (c.proc != 4) return unexpected();
        Bytes b;
        // Flag 1, program 7, version 1, then a string length of 0xFFFFFF00 with no bytes behind
        // it. The decoder must compare the length with what is left before it allocates or copies.
        for (uint32_t v : {1u, 7u, 1u, 0xFFFFFF00u}) put32(b, v);  // a text longer than the reply
        return Answer::ok(b);
    });
    EXPECT_EQ(slrpcb_getmaps(state, udp, "127.0.0.1"), nullptr);
    // A null list also stands for an empty one, so the status is what tells a failure apart.
    EXPECT_EQ(cf_stat(), RPC_RPCBFAILURE);
    EXPECT_EQ(state->createError.cf_error.re_status, RPC_CANTDECODERES);
}

TEST_F(FakeBinderTest, DumpFallsBackToVersionThree) {
    FakeBinder binder([](const Call &c) {
        if (c.proc == 4 && c.vers == 4) return Answer::unavailable();
        if (c.proc == 4 && c.vers == 3) {
            Bytes b;
            // A lone zero flag is a complete, empty list.
            put32(b, 0);
            return Answer::ok(b);
        }
        return unexpected();
    });
    EXPECT_EQ(slrpcb_getmaps(state, udp, "127.0.0.1"), nullptr);  // empty, not failed
    EXPECT_EQ(binder.trace(), "4/4u 3/4u");
}

TEST_F(FakeBinderTest, BinderTimeIsUnsigned) {
    FakeBinder binder([](const Call &c) { return c.proc == 6 ? Answer::word(0xF0000000u) : unexpected(); });
    time_t t = 0;
    ASSERT_EQ(slrpcb_gettime(state, "127.0.0.1", &t), 1);
    // 0xF0000000 is 4026531840 when unsigned. Widened from a signed 32-bit value it would become
    // -268435456, a time before 1970.
    EXPECT_EQ(t, static_cast<time_t>(4026531840LL));
    EXPECT_EQ(binder.trace(), "4/6t");  // the first netpath transport, tcp
}

TEST_F(FakeBinderTest, PortmapUnsetSucceedsWhenEitherTransportHadIt) {
    FakeBinder binder([](const Call &c) {
        // The string at offset 8 is the transport's name. The binder reports success for udp and
        // failure for tcp, and one success has to be enough.
        if (c.proc == 2 && c.vers == 4) return Answer::word(c.string_at(8) == "udp" ? 1 : 0);
        return unexpected();
    });
    EXPECT_EQ(slpmap_unset(state, kProgram, 1), 1);
    // The second question is sent although the first already succeeded; stopping early would leave
    // a tcp registration behind.
    EXPECT_EQ(binder.trace(), "4/2u 4/2u");
    auto calls = binder.calls();
    EXPECT_EQ(calls[0].string_at(8), "udp");
    EXPECT_EQ(calls[1].string_at(8), "tcp");
    EXPECT_EQ(calls[1].string_at(16), "");  // no address
}

TEST_F(FakeBinderTest, IndirectCallsThroughBothProtocols) {
    FakeBinder binder([](const Call &c) {
        if (c.proc != 5) return unexpected();
        // Arguments: program, version, procedure, length, the argument.
        if (c.word_at(12) != 4) return unexpected();
        // The argument follows four words, hence offset 16. Tripling it lets the caller's result
        // prove that argument and answer both made the trip: 7 gives 21, 11 gives 33.
        uint32_t value = c.word_at(16) * 3;
        Bytes b;
        // Version 4 is turned down so that the client has to repeat the call in version 3.
        if (c.vers == 4) return Answer::mismatch(2, 3);
        // Version 3 puts a universal address before the result and version 2 a port number. Parts
        // 8 and 1 of the address are port 2049, so both forms name the same port.
        if (c.vers == 3) put_string(b, "127.0.0.1.8.1");
        else put32(b, 2049);
        put32(b, 4);
        put32(b, value);
        return Answer::ok(b);
    });
    unsigned in = 7, out = 0;
    // 16 bytes are exactly one IPv4 sockaddr_in, the smallest buffer that works.
    char room[16];
    netbuf where{sizeof room, 0, room};
    timeval t{5, 0};
    EXPECT_EQ(slrpcb_rmtcall(state, udp, "127.0.0.1", kProgram, 1, 9,
                             reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &in,
                             reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &out, t, &where),
              RPC_SUCCESS);
    EXPECT_EQ(out, 21u);
    EXPECT_EQ(where.len, 16u);
    EXPECT_EQ(port_of(&where), 2049);
    char tiny[4];
    netbuf small{sizeof tiny, 0, tiny};
    // The remote call goes through, but the address does not fit in four bytes. The caller sees a
    // failure and a length still at 0.
    EXPECT_EQ(slrpcb_rmtcall(state, udp, "127.0.0.1", kProgram, 1, 9,
                             reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &in,
                             reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &out, t, &small),
              RPC_FAILED);
    EXPECT_EQ(small.len, 0u);

    // Port 4444 is a marker. The call has to go to the binder on port 111 and still leave the
    // caller's address as it was.
    sockaddr_in binderAddress = svctest::loopback(4444);
    unsigned long port = 0;
    // Cleared so that the 21 of the earlier call cannot pass for a new result.
    out = 0;
    in = 11;
    EXPECT_EQ(slpmap_rmtcall(state, &binderAddress, kProgram, 1, 9,
                             reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &in,
                             reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &out, t, &port),
              RPC_SUCCESS);
    EXPECT_EQ(out, 33u);
    EXPECT_EQ(port, 2049u);
    EXPECT_EQ(ntohs(binderAddress.sin_port), 4444);  // restored
    // Both rpcbind calls walk from version 4 to 3, the one that later fails included; the portmap
    // call goes directly to version 2.
    EXPECT_EQ(binder.trace(), "4/5u 3/5u 4/5u 3/5u 2/5u");
}

TEST_F(FakeBinderTest, PortmapLookupsAtAnAddress) {
    FakeBinder binder([](const Call &c) {
        if (c.vers != 2) return unexpected();
        if (c.proc == 3) {
            if (c.word_at(0) == kProgram) return Answer::word(4000);
            if (c.word_at(0) == kProgram + 1) return Answer::word(0);
            // Above 65535. Cut to 16 bits it would look like the valid port 4464, so the client
            // has to check the range before narrowing.
            return Answer::word(70000);  // not a port
        }
        if (c.proc == 4) {
            Bytes b;
            // Two mappings, the first for program 100000, the binder's own registration. A mapping
            // is program, version, protocol and port behind its flag.
            for (uint32_t prog : {100000u, kProgram}) {
                put32(b, 1);
                for (uint32_t v : {prog, 2u, 6u, 111u}) put32(b, v);
            }
            put32(b, 0);
            return Answer::ok(b);
        }
        return unexpected();
    });
    sockaddr_in at = svctest::loopback(0);
    EXPECT_EQ(slpmap_getport(state, &at, kProgram, 1, IPPROTO_UDP), 4000);
    // The lookup uses the binder's port without writing it into the caller's address.
    EXPECT_EQ(at.sin_port, 0);
    EXPECT_EQ(slpmap_getport(state, &at, kProgram + 1, 1, IPPROTO_UDP), 0);
    EXPECT_EQ(cf_stat(), RPC_PROGNOTREGISTERED);
    EXPECT_EQ(slpmap_getport(state, &at, kProgram + 2, 1, IPPROTO_UDP), 0);
    // A port out of range counts as a binder failure and is kept apart from "not registered".
    EXPECT_EQ(cf_stat(), RPC_PMAPFAILURE);

    pmaplist *maps = slpmap_getmaps(state, &at);
    ASSERT_NE(maps, nullptr);
    ASSERT_NE(maps->pml_next, nullptr);
    EXPECT_EQ(maps->pml_next->pml_map.pm_prog, kProgram);
    EXPECT_EQ(maps->pml_next->pml_next, nullptr);
    slxdr_free(state, reinterpret_cast<xdrproc_t>(xdr_pmaplist_ptr), &maps);
    // Port lookups go over UDP; the list, which can grow long, is fetched over TCP.
    EXPECT_EQ(binder.trace(), "2/3u 2/3u 2/3u 2/4t");
}

}  // namespace
