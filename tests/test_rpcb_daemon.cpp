// The binder clients, client and server creation, the simple call and the
// socket-style shortcuts against the system's rpcbind, rpcinfo and libtirpc
// programs, in a private network namespace.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "oracle.h"
#include "rpcbind_ns.h"
#include "svc_harness.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpc_soc.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"
#include "tq/svc_create.h"

namespace {

// The tests turn these numbers into decimal text with std::to_string before matching them, because
// rpcinfo prints programs in decimal.
constexpr uint32_t kProgram = 0x20007770;     // registered by hand
constexpr uint32_t kServed = 0x20007771;      // served by our server, version 2
constexpr uint32_t kSimple = 0x20007772;      // served through slregisterrpc
constexpr uint32_t kOracleProg = 0x20007773;  // served by libtirpc, versions 2 to 4
constexpr uint32_t kStop = 0x20007774;

// TQ_BINARY_DIR has to be a string literal from the build, since it is joined to the path by
// literal concatenation.
const std::string kClientOracle = TQ_BINARY_DIR "/tests/oracle/rpcb_client_oracle";
const std::string kServerOracle = TQ_BINARY_DIR "/tests/oracle/rpcb_server_oracle";

xdrproc_t u_int_codec() { return reinterpret_cast<xdrproc_t>(tq_xdr_u_int); }
xdrproc_t void_codec() { return reinterpret_cast<xdrproc_t>(tq_xdr_void); }

// Runs a command through popen with stderr folded into stdout, so error text shows up in the
// returned output. The second member is the exit status, or -1 when popen fails or the command did
// not exit normally, as when a signal killed it.
std::pair<std::string, int> shell(const std::string &command) {
    std::string out;
    FILE *f = popen((command + " 2>&1").c_str(), "r");
    if (!f) return {"", -1};
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    int status = pclose(f);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string rpcinfo(const std::string &args) { return shell("/usr/sbin/rpcinfo " + args).first; }

// "prog vers proto port" lines of rpcinfo -p.
std::set<std::string> portmap_lines() {
    // A set drops duplicates and ignores order, so two listings can be compared with a plain
    // equality.
    std::set<std::string> out;
    std::istringstream in(rpcinfo("-p 127.0.0.1"));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string prog, vers, proto, port;
        // Lines with fewer than four fields are skipped, and a service name after the port is
        // ignored.
        if (f >> prog >> vers >> proto >> port) out.insert(prog + " " + vers + " " + proto + " " + port);
    }
    return out;
}

uint16_t port_of(const sockaddr_in &sin) { return ntohs(sin.sin_port); }

// Dispatch of kServed: the echo procedures, and 5: the caller's port.
void served_dispatch(svc_req *r, SVCXPRT *x) {
    if (r->rq_proc == 5) {
        // Starts zeroed, so a missing or short caller address is answered with port 0. The tests
        // therefore check a reported port against 0 before trusting it.
        sockaddr_in peer{};
        if (x->xp_rtaddr.buf && x->xp_rtaddr.len >= sizeof peer)
            std::memcpy(&peer, x->xp_rtaddr.buf, sizeof peer);
        unsigned port = ntohs(peer.sin_port);
        tq_svc_sendreply(x, u_int_codec(), &port);
        return;
    }
    // Every procedure other than 5 goes on to the shared echo code, including numbers it does not
    // serve, such as the 9 that a later test uses to provoke RPC_PROCUNAVAIL.
    svctest::echo_serve(r, x);
}

char *triple(char *arguments) {
    // The caller reads the result through the returned pointer after this function has ended, so
    // it needs static storage. Each call overwrites it; an argument of 14 leaves 42 here.
    static unsigned result;
    result = *reinterpret_cast<unsigned *>(arguments) * 3;
    return reinterpret_cast<char *>(&result);
}

// Our server on a thread and state of its own, made with slsvc_create for
// kServed version 2 over the network type, with slregisterrpc's kSimple,
// and a stop program over "udp".
class OurServer {
public:
    // Starts the thread and blocks until all three registrations have been tried, so a test can
    // read the result counts as soon as the object exists. The wait also keeps the promise alive
    // while the thread, which holds it by reference, still has to fulfil it.
    explicit OurServer(const char *nettype) {
        std::promise<void> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, nettype, &ready] {
            RPCState *st = svctest::new_state();
            created = slsvc_create(st, served_dispatch, kServed, 2, nettype);
            simple = slregisterrpc(st, kSimple, 1, 1, triple, u_int_codec(), u_int_codec());
            stop = slsvc_create(st, svctest::stop_dispatch, kStop, 1, "udp");
            // Signalled before slsvc_run, because that call stays in the service loop until the
            // stop program is called; signalling afterwards would leave the constructor waiting.
            ready.set_value();
            // Without the stop program the destructor would have no means of ending the loop, so
            // the thread skips it and goes straight to its cleanup.
            if (stop == 1) slsvc_run(st);
            slrpc_quit(st);
        });
        started.wait();
    }
    // Ends the service loop by calling procedure 0 of the stop program from a separate client
    // state. The call's status is ignored, since the join below is what waits for the end.
    ~OurServer() {
        if (stop == 1) {
            RPCState *st = svctest::new_state();
            slrpc_call(st, "127.0.0.1", kStop, 1, 0, void_codec(), nullptr, void_codec(), nullptr,
                       "udp");
            slrpc_quit(st);
        }
        // Joined whether or not the loop ran: destroying a std::thread that is still joinable
        // terminates the process.
        thread_.join();
    }
    // The initial values all mean failure: no transports created, slregisterrpc not successful, no
    // stop program. The thread writes them before the promise is fulfilled.
    int created = 0, simple = -1, stop = 0;

private:
    std::thread thread_;
};

// The libtirpc server of kOracleProg, until the destructor kills it.
class OracleServer {
public:
    // Spawns the server with its stdout on a pipe and reads until the first newline. If the pipe
    // or the spawn fails, pid_ is -1 and ready() stays false, which the test has to check.
    OracleServer() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string prog = std::to_string(kOracleProg);
        char *argv[] = {const_cast<char *>(kServerOracle.c_str()), prog.data(), nullptr};
        if (posix_spawn(&pid_, kServerOracle.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end. Otherwise a server that died early would
        // not produce end of file, and the loop below would sit out its whole timeout.
        close(out[1]);
        std::string said;
        // The 20000 milliseconds given to poll apply to each byte, not to the whole message. End
        // of file makes read return 0, which ends the loop as well.
        pollfd p{out[0], POLLIN, 0};
        char c;
        while (pid_ > 0 && said.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 &&
               read(out[0], &c, 1) == 1)
            said += c;
        close(out[0]);
        ready_ = said == "ready\n";
    }
    ~OracleServer() {
        // The guard matters because kill with a pid of -1 would signal every process the caller is
        // allowed to signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        // Reaps the child, so that no zombie is left and the server is gone before the next test
        // starts.
        waitpid(pid_, &status, 0);
    }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Gives each test a fresh RPCState, so cached clients, created transports and createError do not
// carry over from one test to the next.
class Daemon : public ::testing::Test {
protected:
    void SetUp() override {
        state = svctest::new_state();
        ASSERT_NE(state, nullptr);
        tcp = slgetnetconfigent(state, "tcp");
        udp = slgetnetconfigent(state, "udp");
    }
    void TearDown() override { slrpc_quit(state); }

    RPCState *state = nullptr;
    netconfig *tcp = nullptr;
    netconfig *udp = nullptr;
};

TEST_F(Daemon, RegistrationsAppearInRpcinfo) {
    NEED_RPCBIND(binder);
    // 0x1234 is 4660 in decimal, the port seen in the portmap listing. In a universal address it
    // splits into its high and low bytes, 0x12 = 18 and 0x34 = 52, which gives the ending .18.52.
    sockaddr_in at = svctest::loopback(0x1234);
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    netbuf address{sizeof at, sizeof at, reinterpret_cast<char *>(&at)};
    const std::string prog = std::to_string(kProgram);
    ASSERT_EQ(slrpcb_set(state, kProgram, 1, tcp, &address), 1);
    ASSERT_EQ(slrpcb_set(state, kProgram, 1, udp, &address), 1);
    ASSERT_EQ(slpmap_set(state, kProgram, 2, IPPROTO_UDP, 5000), 1);
    auto lines = portmap_lines();
    EXPECT_TRUE(lines.count(prog + " 1 tcp 4660"));
    EXPECT_TRUE(lines.count(prog + " 1 udp 4660"));
    EXPECT_TRUE(lines.count(prog + " 2 udp 5000"));

    // The registration list agrees with rpcinfo's.
    std::set<std::string> ours, theirs;
    // The list belongs to the caller and is released through its XDR routine once the entries have
    // been copied into strings.
    rpcblist *maps = slrpcb_getmaps(state, udp, "127.0.0.1");
    ASSERT_NE(maps, nullptr);
    for (rpcblist *p = maps; p; p = p->rpcb_next)
        ours.insert(std::to_string(p->rpcb_map.r_prog) + " " + std::to_string(p->rpcb_map.r_vers) +
                    " " + p->rpcb_map.r_netid + " " + p->rpcb_map.r_addr + " " + p->rpcb_map.r_owner);
    slxdr_free(state, reinterpret_cast<xdrproc_t>(xdr_rpcblist_ptr), &maps);
    std::istringstream in(rpcinfo("127.0.0.1"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string p, v, netid, addr, service, owner;
        // The service name is read just to get past it to the owner; the registration list has no
        // such field to compare.
        if (f >> p >> v >> netid >> addr >> service >> owner)
            theirs.insert(p + " " + v + " " + netid + " " + addr + " " + owner);
    }
    EXPECT_EQ(ours, theirs);
    EXPECT_TRUE(ours.count(prog + " 1 tcp 0.0.0.0.18.52 unknown")) << ::testing::PrintToString(ours);

    // Our lookups and rpcinfo's agree.
    sockaddr_in got{};
    // The length starts at 0 because this buffer is output: the first member states the room
    // available, and the call fills in the address.
    netbuf found{sizeof got, 0, reinterpret_cast<char *>(&got)};
    ASSERT_EQ(slrpcb_getaddr(state, kProgram, 1, tcp, &found, "127.0.0.1"), 1);
    EXPECT_EQ(port_of(got), 0x1234);
    // The port is left at 0, so the portmap calls have to find the binder's port themselves.
    sockaddr_in binderAt = svctest::loopback(0);
    EXPECT_EQ(slpmap_getport(state, &binderAt, kProgram, 2, IPPROTO_UDP), 5000);
    pmaplist *pm = slpmap_getmaps(state, &binderAt);
    std::set<std::string> pmLines;
    for (pmaplist *p = pm; p; p = p->pml_next)
        pmLines.insert(std::to_string(p->pml_map.pm_prog) + " " + std::to_string(p->pml_map.pm_vers) +
                       " " + (p->pml_map.pm_prot == 6 ? "tcp" : "udp") + " " +
                       std::to_string(p->pml_map.pm_port));
    slxdr_free(state, reinterpret_cast<xdrproc_t>(xdr_pmaplist_ptr), &pm);
    EXPECT_EQ(pmLines, portmap_lines());

    EXPECT_EQ(slrpcb_unset(state, kProgram, 1, nullptr), 1);  // every transport
    EXPECT_EQ(slpmap_unset(state, kProgram, 2), 1);
    lines = portmap_lines();
    // rfind with position 0 tests for a prefix: it returns 0 exactly when the line starts with the
    // program number and a space.
    for (const auto &l : lines) EXPECT_NE(l.rfind(prog + " ", 0), 0u) << l;
}

TEST_F(Daemon, TimeAndAddressConversions) {
    NEED_RPCBIND(binder);
    time_t t = 0;
    ASSERT_EQ(slrpcb_gettime(state, "127.0.0.1", &t), 1);
    // Both clocks belong to the same host, so the two seconds merely allow for rounding and the
    // time the call takes.
    EXPECT_LE(std::labs(static_cast<long>(t - std::time(nullptr))), 2L);
    ASSERT_EQ(slrpcb_gettime(state, "", &t), 1);

    sockaddr_in sin = svctest::loopback(2049);
    netbuf nb{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
    char *uaddr = slrpcb_taddr2uaddr(state, udp, &nb);
    ASSERT_NE(uaddr, nullptr);
    // The last two parts are the port's bytes: 2049 = 8 * 256 + 1. In the other direction below,
    // 3.232 gives 3 * 256 + 232 = 1000.
    EXPECT_STREQ(uaddr, "127.0.0.1.8.1");
    std::free(uaddr);
    netbuf *back = slrpcb_uaddr2taddr(state, udp, "127.0.0.2.3.232");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->len, sizeof sin);
    std::memcpy(&sin, back->buf, sizeof sin);
    EXPECT_EQ(port_of(sin), 1000);
    EXPECT_EQ(ntohl(sin.sin_addr.s_addr), 0x7F000002u);
    // The converted address is a netbuf with its own buffer and is released with slnetdir_free,
    // unlike the plain string above, which takes free.
    slnetdir_free(state, back, ND_ADDR);
    // Failures of the conversions are reported through createError in the state. A missing
    // netconfig and a missing address give different codes, and each check must come before the
    // next failing call overwrites the field.
    EXPECT_EQ(slrpcb_uaddr2taddr(state, nullptr, "x"), nullptr);
    EXPECT_EQ(state->createError.cf_stat, RPC_UNKNOWNPROTO);
    EXPECT_EQ(slrpcb_taddr2uaddr(state, udp, nullptr), nullptr);
    EXPECT_EQ(state->createError.cf_stat, RPC_UNKNOWNADDR);
}

TEST_F(Daemon, ServerCreatedByNetworkTypeIsFoundAndCalled) {
    NEED_RPCBIND(binder);
    OurServer server("netpath");
    ASSERT_EQ(server.created, 3);  // tcp, udp, loopback
    ASSERT_EQ(server.simple, 0);
    auto lines = portmap_lines();
    const std::string prog = std::to_string(kServed);
    int found = 0;
    for (const auto &l : lines) found += l.rfind(prog + " 2 ", 0) == 0;
    // Two, although three transports were created: the portmap listing shows the tcp and udp
    // registrations but not the loopback one.
    EXPECT_EQ(found, 2) << ::testing::PrintToString(lines);

    for (const char *nettype : {"tcp", "udp"}) {
        SCOPED_TRACE(nettype);
        CLIENT *client = slclnt_create(state, "127.0.0.1", kServed, 2, nettype);
        ASSERT_NE(client, nullptr) << slclnt_spcreateerror(state, nettype);
        EXPECT_STREQ(client->cl_netid, nettype);
        unsigned in = 7, out = 0;
        timeval t{10, 0};
        EXPECT_EQ(CLNT_CALL(client, 1, u_int_codec(), &in, u_int_codec(), &out, t), RPC_SUCCESS);
        // The echo answer is the version times 1000 plus the argument, so 2 * 1000 + 7 = 2007. It
        // proves which version answered as well as that the argument arrived.
        EXPECT_EQ(out, 2007u);
        CLNT_DESTROY(client);
        // libtirpc finds it the same way.
        EXPECT_EQ(run_program({kClientOracle, "127.0.0.1", prog, "2", nettype, "8"}, ""), "ok 2008\n");
    }

    // The simple interface: slregisterrpc's procedure through slcallrpc.
    unsigned in = 14, out = 0;
    EXPECT_EQ(slcallrpc(state, "127.0.0.1", kSimple, 1, 1, u_int_codec(), &in, u_int_codec(), &out), 0);
    EXPECT_EQ(out, 42u);
    // Procedure 0 answers although just procedure 1 was registered, while procedure 2 is refused.
    // Repeating procedure 0 after the refusal shows that a failed call does not spoil later ones.
    EXPECT_EQ(slcallrpc(state, "127.0.0.1", kSimple, 1, 0, void_codec(), nullptr, void_codec(), nullptr), 0);
    EXPECT_EQ(slcallrpc(state, "127.0.0.1", kSimple, 1, 2, u_int_codec(), &in, u_int_codec(), &out),
              RPC_PROCUNAVAIL);
    EXPECT_EQ(slcallrpc(state, "127.0.0.1", kSimple, 1, 0, void_codec(), nullptr, void_codec(), nullptr), 0);

    // A program nobody registered.
    EXPECT_EQ(slclnt_create(state, "127.0.0.1", kProgram, 1, "tcp"), nullptr);
    EXPECT_EQ(state->createError.cf_stat, RPC_PROGNOTREGISTERED);
}

TEST_F(Daemon, SimpleCallKeepsItsClient) {
    NEED_RPCBIND(binder);
    OurServer server("netpath");
    ASSERT_EQ(server.created, 3);
    // Procedure 5 returns the source port the server saw. Equal ports therefore mean that the same
    // client socket was reused, and different ports mean that a new client was made.
    auto caller_port = [&](const char *host, const char *nettype) {
        unsigned port = 0;
        EXPECT_EQ(slrpc_call(state, host, kServed, 2, 5, void_codec(), nullptr, u_int_codec(), &port,
                             nettype),
                  RPC_SUCCESS);
        return port;
    };
    unsigned first = caller_port("127.0.0.1", nullptr);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(caller_port("127.0.0.1", "netpath"), first);
    EXPECT_EQ(caller_port("127.0.0.1", ""), first);
    // The udp calls are compared with each other and not with the first port, since a different
    // network type may select another client.
    unsigned overUdp = caller_port("127.0.0.1", "udp");
    EXPECT_EQ(caller_port("127.0.0.1", "udp"), overUdp);

    // A failed call: the next one makes a new client.
    unsigned x = 1, y = 0;
    EXPECT_EQ(slrpc_call(state, "127.0.0.1", kServed, 2, 9, u_int_codec(), &x, u_int_codec(), &y, "udp"),
              RPC_PROCUNAVAIL);
    EXPECT_NE(caller_port("127.0.0.1", "udp"), overUdp);

    // A host name of 64 characters or more is used but never cached.
    std::string longHost = "127.0.0." + std::string(60, '0') + "1";
    ASSERT_GE(longHost.size(), 64u);
    unsigned a = caller_port(longHost.c_str(), "udp");
    unsigned b = caller_port(longHost.c_str(), "udp");
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
}

TEST_F(Daemon, VersionNegotiationWithALibtirpcServer) {
    NEED_RPCBIND(binder);
    OracleServer server;
    ASSERT_TRUE(server.ready());
    for (const char *nettype : {"tcp", "udp"}) {
        SCOPED_TRACE(nettype);
        uint32_t vers = 0;
        CLIENT *client = slclnt_create_vers(state, "127.0.0.1", kOracleProg, &vers, 1, 6, nettype);
        ASSERT_NE(client, nullptr) << slclnt_spcreateerror(state, "vers");
        // The server offers versions 2 to 4 and the caller accepts 1 to 6, so the highest common
        // version, 4, is chosen. With the caller's limit lowered to 3 below, the result is 3.
        EXPECT_EQ(vers, 4u);
        unsigned in = 1, out = 0;
        timeval t{10, 0};
        EXPECT_EQ(CLNT_CALL(client, 1, u_int_codec(), &in, u_int_codec(), &out, t), RPC_SUCCESS);
        EXPECT_EQ(out, 4001u);
        CLNT_DESTROY(client);

        client = slclnt_create_vers(state, "127.0.0.1", kOracleProg, &vers, 1, 3, nettype);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(vers, 3u);
        CLNT_DESTROY(client);

        // Reset so that the check for 0 after the failure shows that an unsuccessful negotiation
        // leaves the caller's version untouched.
        vers = 0;
        EXPECT_EQ(slclnt_create_vers(state, "127.0.0.1", kOracleProg, &vers, 5, 6, nettype), nullptr);
        EXPECT_EQ(state->createError.cf_stat, RPC_PROGVERSMISMATCH);
        // The mismatch carries the range the server supports, not the range 5 to 6 that was asked
        // for.
        EXPECT_EQ(state->createError.cf_error.ru.re_vers.low, 2u);
        EXPECT_EQ(state->createError.cf_error.ru.re_vers.high, 4u);
        EXPECT_EQ(vers, 0u);
        // The same failure from the other side: the requested range ends at 1, just below the
        // server's lowest version.
        EXPECT_EQ(slclnt_create_vers(state, "127.0.0.1", kOracleProg, &vers, 0, 1, nettype), nullptr);
        EXPECT_EQ(state->createError.cf_stat, RPC_PROGVERSMISMATCH);
    }
}

TEST_F(Daemon, IndirectCallsAndBroadcastReachOurServer) {
    NEED_RPCBIND(binder);
    OurServer server("udp");
    ASSERT_EQ(server.created, 1);
    sockaddr_in binderAt = svctest::loopback(0);
    // The port registered with the binder is the reference for the rest of the test: both indirect
    // calls and the broadcast must report this port as the one that answered.
    unsigned short udpPort = slpmap_getport(state, &binderAt, kServed, 2, IPPROTO_UDP);
    ASSERT_NE(udpPort, 0);

    unsigned in = 5, out = 0;
    sockaddr_in where{};
    netbuf whereBuf{sizeof where, 0, reinterpret_cast<char *>(&where)};
    timeval t{10, 0};
    EXPECT_EQ(slrpcb_rmtcall(state, udp, "127.0.0.1", kServed, 2, 1, u_int_codec(), &in,
                             u_int_codec(), &out, t, &whereBuf),
              RPC_SUCCESS);
    EXPECT_EQ(out, 2005u);
    EXPECT_EQ(port_of(where), udpPort);

    unsigned long port = 0;
    out = 0;
    EXPECT_EQ(slpmap_rmtcall(state, &binderAt, kServed, 2, 1, u_int_codec(), &in, u_int_codec(), &out,
                             t, &port),
              RPC_SUCCESS);
    EXPECT_EQ(out, 2005u);
    EXPECT_EQ(port, udpPort);

    // resultproc_t is a plain function pointer, so the lambda below cannot capture anything.
    // Static locals can be used without a capture.
    static unsigned s_result;
    static sockaddr_in s_from;
    static int s_answers;
    // Statics outlive the test body, so the count is cleared here in case the test is repeated in
    // one process.
    s_answers = 0;
    resultproc_t each = [](void *results, sockaddr_in *from) -> int {
        s_result = *static_cast<unsigned *>(results);
        s_from = *from;
        ++s_answers;
        // A nonzero return ends the broadcast, so exactly one answer is counted.
        return 1;
    };
    out = 0;
    in = 6;
    EXPECT_EQ(slclnt_broadcast(state, kServed, 2, 1, u_int_codec(), &in, u_int_codec(), &out, each),
              RPC_SUCCESS);
    EXPECT_EQ(s_answers, 1);
    EXPECT_EQ(s_result, 2006u);
    EXPECT_EQ(out, 2006u);
    EXPECT_EQ(port_of(s_from), udpPort);
    EXPECT_EQ(state->broadcastWord, 0);  // restored
}

TEST_F(Daemon, ReservedPortsAndTheLocalAddress) {
    NEED_NAMESPACE();
    int fd1 = slt_open(state, "@udp", 0, nullptr);
    int fd2 = slt_open(state, "@tcp", 0, nullptr);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The address goes in with port 0 and comes back with the port that was bound, so it can be
    // read without asking the descriptor.
    ASSERT_EQ(tq_bindresvport(state, fd1, &a), 0);
    uint16_t first = port_of(a);
    EXPECT_GE(first, 600);
    EXPECT_LE(first, 1023);
    ASSERT_EQ(tq_bindresvport(state, fd2, nullptr), 0);
    sockaddr_in b{};
    netbuf nb{sizeof b, 0, reinterpret_cast<char *>(&b)};
    // The second bind was given no address to fill in, so the port has to be read from the
    // descriptor.
    ASSERT_EQ(slt_getname(state, fd2, &nb), 0);
    EXPECT_GE(port_of(b), 600);  // a later candidate (one may still be in use)
    EXPECT_LE(port_of(b), 1023);
    // UDP and TCP have separate port spaces, so the same number could have been bound twice; the
    // difference shows that the search moved on from the first port.
    EXPECT_NE(port_of(b), first);
    errno = 0;
    EXPECT_EQ(tq_bindresvport(state, fd1, nullptr), -1);  // already bound
    EXPECT_EQ(errno, EINVAL);
    slt_close(state, fd1);
    slt_close(state, fd2);

    int fd3 = slt_open(state, "@udp", 0, nullptr);
    // From here on the state acts as an ordinary user, and the reserved port is refused with
    // EPERM. Clearing errno first keeps the EINVAL from above from being mistaken for the new
    // result.
    slrpc_set_user(state, 1, 1000, 1000, 0, nullptr);
    errno = 0;
    EXPECT_EQ(tq_bindresvport(state, fd3, nullptr), -1);
    EXPECT_EQ(errno, EPERM);
    slt_close(state, fd3);

    sockaddr_in mine{};
    ASSERT_EQ(get_myaddress(state, &mine), 0);
    EXPECT_EQ(mine.sin_family, AF_INET);
    // 111 is the well-known port of rpcbind.
    EXPECT_EQ(port_of(mine), 111);
    EXPECT_EQ(ntohl(mine.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(get_myaddress(state, nullptr), -1);
}

TEST_F(Daemon, ServerCreationOverDescriptors) {
    NEED_NAMESPACE();
    // An unbound descriptor is bound here and listens with queue length 8.
    int fd = slt_open(state, "@tcp", 0, nullptr);
    SVCXPRT *x = slsvc_tli_create(state, fd, tcp, nullptr, 0, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(x->xp_netid, "tcp");
    EXPECT_NE(x->xp_port, 0u);
    // For a listening socket ss prints the backlog in its Send-Q column, so the queue length shows
    // up as an 8 between spaces.
    std::string listening = shell("ss -ltnH sport = :" + std::to_string(x->xp_port)).first;
    EXPECT_NE(listening.find(" 8 "), std::string::npos) << listening;
    SVC_DESTROY(x);

    // A bound descriptor with a bind address is refused; without one it serves.
    int bound = slt_open(state, "@udp", 0, nullptr);
    ASSERT_EQ(slt_bind(state, bound, nullptr, nullptr), 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    t_bind req{{sizeof any, sizeof any, reinterpret_cast<char *>(&any)}, 0};
    EXPECT_EQ(slsvc_tli_create(state, bound, udp, &req, 0, 0), nullptr);
    // The refused call left the descriptor open and bound, so it can be used again here. With no
    // netconfig given, the transport has no network id.
    SVCXPRT *dg = slsvc_tli_create(state, bound, nullptr, nullptr, 0, 0);
    ASSERT_NE(dg, nullptr);
    EXPECT_EQ(dg->xp_netid, nullptr);
    SVC_DESTROY(dg);

    // With neither a descriptor nor a netconfig there is nothing to tell which transport to open.
    EXPECT_EQ(slsvc_tli_create(state, RPC_ANYFD, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(slsvc_tp_create(state, svctest::echo_dispatch, kServed, 2, nullptr), nullptr);
    // slsvc_create returns the number of transports it made, so an unknown network type gives 0
    // and not -1 as slrpc_reg does.
    EXPECT_EQ(slsvc_create(state, svctest::echo_dispatch, kServed, 2, "bogus"), 0);
    // Procedure 0 cannot be registered, as it is the null procedure that the simple server answers
    // by itself.
    EXPECT_EQ(slrpc_reg(state, kSimple, 1, 0, triple, u_int_codec(), u_int_codec(), "udp"), -1);
    EXPECT_EQ(slrpc_reg(state, kSimple, 1, 1, triple, u_int_codec(), u_int_codec(), "bogus"), -1);
}

TEST_F(Daemon, CreatedTransportsAreReused) {
    NEED_RPCBIND(binder);
    ASSERT_EQ(slsvc_create(state, served_dispatch, kServed, 2, "tcp"), 1);
    ASSERT_EQ(slsvc_create(state, served_dispatch, kServed, 3, "tcp"), 1);
    std::set<std::string> ports;
    const std::string prog = std::to_string(kServed);
    for (const auto &l : portmap_lines())
        if (l.rfind(prog + " ", 0) == 0) ports.insert(l.substr(l.rfind(' ') + 1));
    EXPECT_EQ(ports.size(), 1u);  // both versions on one transport
    // Each version has a registration of its own, so both are removed separately even though they
    // share a transport.
    slsvc_unreg(state, kServed, 2);
    slsvc_unreg(state, kServed, 3);
}

}  // namespace
