// The datagram and connection clients against a libtirpc server in its own
// process (clnt_peer_oracle, over loopback), and against small hand-made
// peers in this process where a test needs a peer that misbehaves.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "loopback.h"

#include "tq/clnt.h"
#include "tq/netconfig.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"
#include "tq/xdr.h"

namespace {

constexpr uint32_t kProg = 0x2f5a0001u;
// Procedures of the peer (see clnt_peer_oracle.c).
enum : uint32_t {
    // kNoReply and kDropFirst take a token, and kCount tells how often the peer has received that
    // token. kSleep answers with its argument, so it also serves as a plain round trip.
    kNull = 0, kEchoBytes = 1, kEchoText = 2, kSleep = 3, kBig = 4, kDropFirst = 5,
    kSystemError = 6, kHangUp = 7, kNoReply = 8, kCount = 9, kAuthError = 10, kGarbageArgs = 11,
};

// --- Codecs -------------------------------------------------------------------

struct Blob {
    // For a result, buf starts null and decoding supplies the storage, which CLNT_FREERES releases
    // and sets back to null. For an argument, buf points at memory of the caller.
    char *buf = nullptr;
    unsigned len = 0;
};
// The limit ~0u sets no bound of its own on the length.
int xdr_blob(XDR *x, void *p) {
    auto *b = static_cast<Blob *>(p);
    return tq_xdr_bytes(x, &b->buf, &b->len, ~0u);
}
int xdr_text(XDR *x, void *p) { return tq_xdr_string(x, static_cast<char **>(p), ~0u); }
int xdr_uint(XDR *x, void *p) { return tq_xdr_u_int(x, static_cast<unsigned *>(p)); }
int xdr_none(XDR *x, void *p) { return tq_xdr_void(x, p); }

// The second argument is in microseconds: secs(0, 300000) is 300 ms.
timeval secs(long s, long us = 0) { return timeval{s, us}; }

using tqtest::loopback;

// --- The libtirpc peer ------------------------------------------------------

struct Peer {
    pid_t pid = -1;
    uint16_t tcp = 0, udp = 0;
};
Peer peer;

// Starts the peer with its standard output on a pipe and waits until it has printed its ports, so
// no test can call it too early.
void start_peer() {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The peer would otherwise keep running if the test process died before stop_peer.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(TQ_BINARY_DIR "/tests/oracle/clnt_peer_oracle", "clnt_peer_oracle", nullptr);
        // Reached only when execl fails. The child must not return into the test framework, where
        // it would run the tests a second time.
        _exit(127);
    }
    // With the parent's write end closed, a peer that dies early ends the read below with end of
    // file; left open, it would make fscanf wait forever.
    close(out[1]);
    FILE *f = fdopen(out[0], "r");
    int tcp = 0, udp = 0;
    bool read = f && std::fscanf(f, "tcp %d udp %d", &tcp, &udp) == 2;
    if (f) std::fclose(f);
    // Stored before the check, so that stop_peer can still end a peer that started but reported no
    // ports.
    peer = Peer{pid, static_cast<uint16_t>(tcp), static_cast<uint16_t>(udp)};
    ASSERT_TRUE(read) << "the peer did not report its ports";
}

void stop_peer() {
    if (peer.pid > 0) {
        kill(peer.pid, SIGTERM);
        // Reaps the child, and the pid set to -1 then makes a second call do nothing.
        waitpid(peer.pid, nullptr, 0);
        peer.pid = -1;
    }
}

// Zero bytes give null without calling malloc, whose own answer for zero depends on the
// implementation.
void *alloc_hook(size_t n, void *) { return n ? std::malloc(n) : nullptr; }
void free_hook(void *p, void *) { std::free(p); }

std::vector<std::string> logLines;
void log_hook(int priority, const char *text, void *) {
    logLines.push_back(std::to_string(priority) + " " + text);
}

enum class Kind { Datagram, Connection };
const char *name(Kind k) { return k == Kind::Datagram ? "datagram" : "connection"; }

// Each test gets a new RPCState, while the peer serves the whole suite. What the peer counts
// therefore outlives a test, which is why calls that are counted use a fresh token.
class Clients : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start_peer(); }
    static void TearDownTestSuite() { stop_peer(); }

    void SetUp() override {
        // A peer that failed to start in SetUpTestSuite fails each test here, before any client is
        // made.
        ASSERT_GT(peer.pid, 0);
        TQRPCInit();
        state = slrpc_init(nullptr, alloc_hook, free_hook, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(state, nullptr);
        SetRPCStatePtr(state);
        logLines.clear();
        slrpc_set_syslog(state, log_hook);
    }
    void TearDown() override {
        // Clients go before the state they were created on, and each closes its descriptor as it
        // goes.
        for (CLIENT *c : made) CLNT_DESTROY(c);
        slrpc_quit(state);
    }

    // Binding without a requested address leaves the choice of local port to the transport. It
    // cannot be skipped: creating a connection client on an unbound descriptor is expected to fail
    // in CreationErrors.
    int open_bound(const char *device) {
        int fd = slt_open(state, device, 0, nullptr);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(slt_bind(state, fd, nullptr, nullptr), 0);
        return fd;
    }

    // A client over a new descriptor that its destruction closes.
    CLIENT *client(Kind kind, uint16_t port, unsigned sendSize = 0, unsigned recvSize = 0) {
        int fd = open_bound(kind == Kind::Datagram ? "@udp" : "@tcp");
        sockaddr_in sin = loopback(port);
        netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
        CLIENT *c = kind == Kind::Datagram
                        ? slclnt_dg_create(state, fd, &to, kProg, 1, sendSize, recvSize)
                        : slclnt_vc_create(state, fd, &to, kProg, 1, sendSize, recvSize);
        EXPECT_NE(c, nullptr) << name(kind) << " creation: " << state->createError.cf_stat << " "
                              << state->createError.cf_error.ru.re_lb.s1 << " "
                              << state->createError.cf_error.ru.re_lb.s2;
        // No client took over the descriptor, so it is closed here. Tests must check for the null
        // before using the result.
        if (!c) {
            slt_close(state, fd);
            return nullptr;
        }
        // From here the client owns the descriptor and TearDown destroys the client. A test must
        // not destroy it itself, or it would be destroyed twice.
        EXPECT_EQ(CLNT_CONTROL(c, CLSET_FD_CLOSE, nullptr), 1);
        made.push_back(c);
        return c;
    }
    CLIENT *peer_client(Kind kind, unsigned sendSize = 0, unsigned recvSize = 0) {
        return client(kind, kind == Kind::Datagram ? peer.udp : peer.tcp, sendSize, recvSize);
    }
    // Tells about the latest call on the client, so it has to be read before the next one.
    rpc_err error_of(CLIENT *c) {
        rpc_err e{};
        CLNT_GETERR(c, &e);
        return e;
    }

    unsigned call_uint(CLIENT *c, uint32_t proc, unsigned arg, enum clnt_stat expect,
                       timeval timeout = secs(10)) {
        // Stays 0 unless a reply is decoded, so the return value says something only when success
        // was expected.
        unsigned out = 0;
        EXPECT_EQ(CLNT_CALL(c, proc, xdr_uint, &arg, xdr_uint, &out, timeout), expect)
            << "procedure " << proc;
        return out;
    }

    RPCState *state = nullptr;
    std::vector<CLIENT *> made;
};

const Kind kKinds[] = {Kind::Datagram, Kind::Connection};

// Starts at the process id times 256 and counts up: with pid 1000 the first token is 256001. A
// token used twice would add to a count the peer already holds.
unsigned fresh_token() {
    static unsigned next = static_cast<unsigned>(getpid()) << 8;
    return ++next;
}

// --- Calls on a real peer -------------------------------------------------

TEST_F(Clients, EchoAndNullOverBothTransports) {
    for (Kind kind : kKinds) {
        SCOPED_TRACE(name(kind));
        CLIENT *c = peer_client(kind);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(CLNT_CALL(c, kNull, xdr_none, nullptr, xdr_none, nullptr, secs(10)), RPC_SUCCESS);
        EXPECT_NE(rpc_nullproc(c), nullptr);

        // Sizes 1 and 5 need padding to a multiple of four, and 0 sends no bytes at all. The
        // largest size is for the connection only, since a UDP datagram holds less than 65536
        // bytes.
        std::vector<size_t> sizes = {0, 1, 5, 1000, 8000, 30000};
        if (kind == Kind::Connection) sizes.push_back(300000);  // many fragments
        for (size_t n : sizes) {
            std::string data(n, '\0');
            // The values run 3, 10, 17 and so on and repeat only after 256 bytes, so bytes that
            // were moved, lost or doubled change the comparison.
            for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>(i * 7 + 3);
            Blob in{data.data(), static_cast<unsigned>(n)}, out;
            ASSERT_EQ(CLNT_CALL(c, kEchoBytes, xdr_blob, &in, xdr_blob, &out, secs(10)), RPC_SUCCESS)
                << n;
            ASSERT_EQ(out.len, n);
            // An empty result may leave buf null, and a std::string must not be built from a null
            // pointer, even with length 0.
            EXPECT_EQ(std::string(out.buf ? out.buf : "", out.len), data);
            EXPECT_EQ(CLNT_FREERES(c, xdr_blob, &out), 1);
            EXPECT_EQ(out.buf, nullptr);
        }
        for (const char *text : {"", "x", "hello, peer"}) {
            // The cast is needed because the codec takes a char ** for both directions; encoding
            // only reads the text.
            char *in = const_cast<char *>(text), *out = nullptr;
            ASSERT_EQ(CLNT_CALL(c, kEchoText, xdr_text, &in, xdr_text, &out, secs(10)), RPC_SUCCESS);
            EXPECT_STREQ(out, text);
            CLNT_FREERES(c, xdr_text, &out);
        }
        EXPECT_EQ(error_of(c).re_status, RPC_SUCCESS);
    }
}

// A descriptor already connected to the server, by slt_connect or by its
// socket directly, is used as it is, with or without the server's address.
TEST_F(Clients, AlreadyConnectedDescriptorIsUsed) {
    for (bool throughTli : {true, false}) {
        for (bool withAddress : {true, false}) {
            SCOPED_TRACE(std::string(throughTli ? "slt_connect" : "connect") +
                         (withAddress ? ", address given" : ", no address"));
            int fd = open_bound("@tcp");
            sockaddr_in sin = loopback(peer.tcp);
            netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
            if (throughTli) {
                t_call call{};
                call.addr = to;
                ASSERT_EQ(slt_connect(state, fd, &call, nullptr), 0);
            } else {
                // Connects the socket without telling the TLI layer, which must still report
                // T_DATAXFER below.
                ASSERT_EQ(::connect(slt_getsock(state, fd), reinterpret_cast<sockaddr *>(&sin), sizeof sin), 0);
            }
            EXPECT_EQ(slt_getstate(state, fd), T_DATAXFER);
            // The address may be null only because the descriptor is connected; the same call on
            // one that is merely bound gives RPC_UNKNOWNADDR in CreationErrors.
            CLIENT *c = slclnt_vc_create(state, fd, withAddress ? &to : nullptr, kProg, 1, 0, 0);
            ASSERT_NE(c, nullptr) << state->createError.cf_stat << " "
                                  << state->createError.cf_error.ru.re_lb.s1;
            // The same handover as in client(): the client closes the descriptor and TearDown
            // destroys the client.
            EXPECT_EQ(CLNT_CONTROL(c, CLSET_FD_CLOSE, nullptr), 1);
            made.push_back(c);
            char *in = const_cast<char *>("already connected"), *out = nullptr;
            ASSERT_EQ(CLNT_CALL(c, kEchoText, xdr_text, &in, xdr_text, &out, secs(10)), RPC_SUCCESS);
            EXPECT_STREQ(out, in);
            CLNT_FREERES(c, xdr_text, &out);
        }
    }
}

TEST_F(Clients, ServerErrorsBecomeStatuses) {
    struct Case {
        const char *what;
        uint32_t prog, vers, proc;
        enum clnt_stat status;
        uint32_t word1, word2;  // checked when status has details
    };
    // The peer serves versions 1 and 3. Version 2 is refused although it lies between them, and
    // the reply names the lowest and highest version, 1 and 3, as it does for version 7.
    const Case cases[] = {
        {"unknown procedure", kProg, 1, 99, RPC_PROCUNAVAIL, 0, 0},
        {"version between two", kProg, 2, kNull, RPC_PROGVERSMISMATCH, 1, 3},
        {"version above", kProg, 7, kNull, RPC_PROGVERSMISMATCH, 1, 3},
        {"unknown program", kProg + 1, 1, kNull, RPC_PROGUNAVAIL, 0, 0},
        {"system error", kProg, 1, kSystemError, RPC_SYSTEMERROR, 0, 0},
        {"authentication", kProg, 1, kAuthError, RPC_AUTHERROR, 1, 0},
        {"garbage arguments", kProg, 1, kGarbageArgs, RPC_CANTDECODEARGS, 0, 0},
        {"second version", kProg, 3, kNull, RPC_SUCCESS, 0, 0},
    };
    for (Kind kind : kKinds) {
        // One client goes through all the cases, so each one also shows that the error before it
        // left the client usable.
        CLIENT *c = peer_client(kind);
        ASSERT_NE(c, nullptr);
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(name(kind)) + ": " + k.what);
            uint32_t prog = k.prog, vers = k.vers, got = 0;
            ASSERT_EQ(CLNT_CONTROL(c, CLSET_PROG, &prog), 1);
            ASSERT_EQ(CLNT_CONTROL(c, CLSET_VERS, &vers), 1);
            // Read back before the call, so a wrong status cannot come from a program or version
            // that was not taken over.
            EXPECT_EQ(CLNT_CONTROL(c, CLGET_PROG, &got), 1);
            EXPECT_EQ(got, prog);
            EXPECT_EQ(CLNT_CONTROL(c, CLGET_VERS, &got), 1);
            EXPECT_EQ(got, vers);
            EXPECT_EQ(CLNT_CALL(c, k.proc, xdr_none, nullptr, xdr_none, nullptr, secs(10)), k.status);
            rpc_err e = error_of(c);
            EXPECT_EQ(e.re_status, k.status);
            if (k.status == RPC_PROGVERSMISMATCH) {
                EXPECT_EQ(e.ru.re_vers.low, k.word1);
                EXPECT_EQ(e.ru.re_vers.high, k.word2);
            }
            if (k.status == RPC_AUTHERROR) {
                EXPECT_EQ(e.ru.re_why, static_cast<int>(k.word1));
            }
        }
        // After every error the client still works.
        uint32_t prog = kProg, vers = 1;
        // The last case leaves version 3 set, so both values are put back before the closing call.
        CLNT_CONTROL(c, CLSET_PROG, &prog);
        CLNT_CONTROL(c, CLSET_VERS, &vers);
        EXPECT_EQ(call_uint(c, kSleep, 0, RPC_SUCCESS), 0u);
    }
}

TEST_F(Clients, CallsThatGetNoReplyTimeOut) {
    for (Kind kind : kKinds) {
        SCOPED_TRACE(name(kind));
        CLIENT *c = peer_client(kind);
        ASSERT_NE(c, nullptr);
        // Each call that times out is followed by one on the same client that must succeed with
        // its own value; a late reply taken for the new one would show as a wrong number.
        unsigned token = fresh_token();
        call_uint(c, kNoReply, token, RPC_TIMEDOUT, secs(0, 300000));
        EXPECT_EQ(error_of(c).re_status, RPC_TIMEDOUT);
        // The reply of the next call is not lost to the one that never came.
        EXPECT_EQ(call_uint(c, kSleep, 2, RPC_SUCCESS), 2u);
        // A server that sleeps past the time-out.
        call_uint(c, kSleep, 600, RPC_TIMEDOUT, secs(0, 200000));
        // The late reply is passed over by the next call.
        EXPECT_EQ(call_uint(c, kSleep, 5, RPC_SUCCESS), 5u);
        // Time-outs beyond any clock are waits without end, not wrapped ones.
        EXPECT_EQ(call_uint(c, kSleep, 6, RPC_SUCCESS, timeval{LONG_MAX, 999999}), 6u);
    }
}

TEST_F(Clients, DatagramZeroTimeOutSendsOnce) {
    CLIENT *c = peer_client(Kind::Datagram);
    ASSERT_NE(c, nullptr);
    unsigned token = fresh_token();
    // With no time to wait, the call still has to send its datagram. A count of 0 below would mean
    // that nothing left, and 2 that it was sent again.
    call_uint(c, kNoReply, token, RPC_TIMEDOUT, secs(0));
    EXPECT_EQ(call_uint(c, kCount, token, RPC_SUCCESS), 1u);
}

TEST_F(Clients, ConnectionZeroTimeOutWithoutResultsStaysBuffered) {
    // A call with a zero time-out and no result codec is batched: it reports success although
    // nothing has been sent or answered. The peer's count shows that it was delivered after all.
    CLIENT *c = peer_client(Kind::Connection);
    ASSERT_NE(c, nullptr);
    unsigned token = fresh_token();
    // Nothing is sent yet: the call stays in the stream's buffer...
    EXPECT_EQ(CLNT_CALL(c, kNoReply, xdr_uint, &token, nullptr, nullptr, secs(0)), RPC_SUCCESS);
    // ...and leaves with the next flushed call, ahead of it.
    EXPECT_EQ(call_uint(c, kCount, token, RPC_SUCCESS), 1u);

    // A result codec makes the call flush even with a zero time-out; its
    // reply arrives later and is skipped by the next call's read.
    EXPECT_EQ(CLNT_CALL(c, kNull, xdr_none, nullptr, xdr_none, nullptr, secs(0)), RPC_TIMEDOUT);
    EXPECT_EQ(call_uint(c, kSleep, 9, RPC_SUCCESS), 9u);
}

TEST_F(Clients, DatagramRetransmits) {
    CLIENT *c = peer_client(Kind::Datagram);
    ASSERT_NE(c, nullptr);
    // 50 ms in place of the default 15 s, which is longer than the 10 s the call below may take:
    // no retransmission would happen in time.
    timeval retry = secs(0, 50000);
    ASSERT_EQ(CLNT_CONTROL(c, CLSET_RETRY_TIMEOUT, &retry), 1);
    // The peer drops the first datagram of a token: only a retransmission
    // gets an answer.
    EXPECT_GE(call_uint(c, kDropFirst, fresh_token(), RPC_SUCCESS), 2u);

    // Sends are at least one interval apart and the interval doubles:
    // 100 ms, 200 ms, 400 ms fit four sends into one second, no more.
    retry = secs(0, 100000);
    // Sends fall at about 0, 100, 300 and 700 ms; the next would come at 1500 ms, after the call
    // has ended.
    ASSERT_EQ(CLNT_CONTROL(c, CLSET_RETRY_TIMEOUT, &retry), 1);
    unsigned token = fresh_token();
    call_uint(c, kNoReply, token, RPC_TIMEDOUT, secs(1));
    unsigned sends = call_uint(c, kCount, token, RPC_SUCCESS);
    // The lower bound is loose for the sake of a slow machine, where sends come late. The upper
    // one is not, since delay can only reduce their number.
    EXPECT_GE(sends, 2u);
    EXPECT_LE(sends, 4u);
}

TEST_F(Clients, OversizeDatagramReplyFails) {
    // Both buffers are 1024 bytes, so the limits below can be reached exactly.
    CLIENT *c = peer_client(Kind::Datagram, 1024, 1024);
    ASSERT_NE(c, nullptr);
    unsigned n = 3000;
    Blob out;
    EXPECT_EQ(CLNT_CALL(c, kBig, xdr_uint, &n, xdr_blob, &out, secs(10)), RPC_CANTRECV);
    rpc_err e = error_of(c);
    EXPECT_EQ(e.re_status, RPC_CANTRECV);
    // For a failed receive, the second word holds the TLI error, here the one for data larger than
    // the buffer.
    EXPECT_EQ(e.ru.re_lb.s2, TBUFOVFLW);
    // Nothing was decoded, so there is nothing to free and out can be used again.
    EXPECT_EQ(out.buf, nullptr);

    // A reply that fits, one that fills the buffer exactly, and arguments
    // that do not fit the send buffer.
    n = 900;
    ASSERT_EQ(CLNT_CALL(c, kBig, xdr_uint, &n, xdr_blob, &out, secs(10)), RPC_SUCCESS);
    ASSERT_EQ(out.len, 900u);
    // The peer fills byte i with the low eight bits of i, so the last of 900 bytes is 899 - 768 =
    // 131.
    EXPECT_EQ(static_cast<unsigned char>(out.buf[899]), 899 & 0xff);
    // Also sets buf to null, so that the next reply gets storage of its own size.
    CLNT_FREERES(c, xdr_blob, &out);
    // 996 bytes need no padding, being a multiple of four, and 24 + 4 + 996 is exactly 1024.
    n = 1024 - 28;  // reply header 24 bytes, count 4
    ASSERT_EQ(CLNT_CALL(c, kBig, xdr_uint, &n, xdr_blob, &out, secs(10)), RPC_SUCCESS);
    CLNT_FREERES(c, xdr_blob, &out);
    std::string big(2000, 'a');
    Blob in{big.data(), 2000};
    // 2000 bytes cannot fit the 1024-byte send buffer, so the call fails while encoding and not
    // after waiting for a reply.
    EXPECT_EQ(CLNT_CALL(c, kEchoBytes, xdr_blob, &in, xdr_blob, &out, secs(10)), RPC_CANTENCODEARGS);
}

TEST_F(Clients, ConnectionPeerHangUp) {
    CLIENT *c = peer_client(Kind::Connection);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CLNT_CALL(c, kHangUp, xdr_none, nullptr, xdr_none, nullptr, secs(10)), RPC_CANTRECV);
    rpc_err e = error_of(c);
    EXPECT_EQ(e.re_status, RPC_CANTRECV);
    // The peer closing the connection in the middle of a call is reported as ECONNRESET, in the
    // word that holds the system error.
    EXPECT_EQ(e.ru.re_lb.s1, ECONNRESET);
}

// --- Control requests -----------------------------------------------------

TEST_F(Clients, TimeControls) {
    struct Case {
        unsigned request;
        timeval value;
        int datagram, connection;  // expected results
    };
    // The limits are inclusive: 100000000 seconds and 1000000 microseconds pass, one more of
    // either is refused. A datagram client also takes -1 in one field of the time-out, while a
    // connection client takes no negative value and no retransmission interval at all.
    const Case cases[] = {
        {CLSET_TIMEOUT, {-1, 0}, 1, 0},
        {CLSET_TIMEOUT, {0, -1}, 1, 0},
        {CLSET_TIMEOUT, {-2, 0}, 0, 0},
        {CLSET_TIMEOUT, {0, -2}, 0, 0},
        {CLSET_TIMEOUT, {100000001, 0}, 0, 0},
        {CLSET_TIMEOUT, {0, 1000001}, 0, 0},
        {CLSET_TIMEOUT, {100000000, 1000000}, 1, 1},
        {CLSET_TIMEOUT, {0, 0}, 1, 1},
        {CLSET_TIMEOUT, {7, 250000}, 1, 1},
        // Retransmission intervals must be above zero.
        {CLSET_RETRY_TIMEOUT, {0, 0}, 0, 0},
        {CLSET_RETRY_TIMEOUT, {-1, 0}, 0, 0},
        {CLSET_RETRY_TIMEOUT, {-1, -1}, 0, 0},
        {CLSET_RETRY_TIMEOUT, {0, -1}, 0, 0},
        {CLSET_RETRY_TIMEOUT, {100000001, 0}, 0, 0},
        {CLSET_RETRY_TIMEOUT, {0, 1}, 1, 0},
        {CLSET_RETRY_TIMEOUT, {3, 500000}, 1, 0},
    };
    for (Kind kind : kKinds) {
        CLIENT *c = peer_client(kind);
        ASSERT_NE(c, nullptr);
        timeval before{};
        ASSERT_EQ(CLNT_CONTROL(c, CLGET_TIMEOUT, &before), 1);
        if (kind == Kind::Datagram) {
            // Read before any case has set a value, so these are the defaults: -1 for datagrams,
            // where the time-out given to each call then counts, and 30 seconds for connections.
            EXPECT_EQ(before.tv_sec, -1);  // the call's time-out
            timeval retry{};
            ASSERT_EQ(CLNT_CONTROL(c, CLGET_RETRY_TIMEOUT, &retry), 1);
            EXPECT_EQ(retry.tv_sec, 15);
            EXPECT_EQ(retry.tv_usec, 0);
        } else {
            EXPECT_EQ(before.tv_sec, 30);
        }
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(name(kind)) + " request " + std::to_string(k.request) + " {" +
                         std::to_string(k.value.tv_sec) + ", " + std::to_string(k.value.tv_usec) + "}");
            timeval v = k.value;
            int expect = kind == Kind::Datagram ? k.datagram : k.connection;
            EXPECT_EQ(CLNT_CONTROL(c, k.request, &v), expect);
            if (expect) {
                timeval got{};
                // Relies on each CLGET time request having the number after its CLSET partner.
                ASSERT_EQ(CLNT_CONTROL(c, k.request + 1, &got), 1);
                // Compared as total microseconds, so a value may come back with its fields carried
                // over: 100000000 s and 1000000 us equal 100000001 s and 0 us.
                EXPECT_EQ(got.tv_sec * 1000000 + got.tv_usec, v.tv_sec * 1000000 + v.tv_usec);
            }
        }
    }
}

TEST_F(Clients, DescriptorAddressAndArgumentControls) {
    for (Kind kind : kKinds) {
        SCOPED_TRACE(name(kind));
        // Opened here and not through client(), because the test destroys the client itself and
        // checks what becomes of the descriptor. The client must stay out of the list that
        // TearDown destroys.
        int fd = open_bound(kind == Kind::Datagram ? "@udp" : "@tcp");
        uint16_t port = kind == Kind::Datagram ? peer.udp : peer.tcp;
        sockaddr_in sin = loopback(port);
        netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
        CLIENT *c = kind == Kind::Datagram ? slclnt_dg_create(state, fd, &to, kProg, 1, 0, 0)
                                           : slclnt_vc_create(state, fd, &to, kProg, 1, 0, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->cl_netid, nullptr);
        EXPECT_EQ(c->cl_tp, nullptr);
        EXPECT_NE(c->cl_auth, nullptr);
        int got = -1;
        EXPECT_EQ(CLNT_CONTROL(c, CLGET_FD, &got), 1);
        EXPECT_EQ(got, fd);
        sockaddr_in server{};
        EXPECT_EQ(CLNT_CONTROL(c, CLGET_SERVER_ADDR, &server), 1);
        EXPECT_EQ(server.sin_port, sin.sin_port);
        EXPECT_EQ(server.sin_addr.s_addr, sin.sin_addr.s_addr);
        // Has no buffer of its own: the request fills in the pointer, and the test does not free
        // it.
        netbuf svc{};
        EXPECT_EQ(CLNT_CONTROL(c, CLGET_SVC_ADDR, &svc), 1);
        ASSERT_EQ(svc.len, sizeof sin);
        // The first 8 bytes of a sockaddr_in are family, port and address; the rest is padding and
        // is not compared.
        EXPECT_EQ(std::memcmp(svc.buf, &sin, 8), 0);
        // Requests that need an argument refuse none; unknown ones refuse.
        for (unsigned request : {CLGET_FD, CLGET_XID, CLSET_XID, CLGET_VERS, CLSET_TIMEOUT, CLGET_TIMEOUT})
            EXPECT_EQ(CLNT_CONTROL(c, request, nullptr), 0) << request;
        EXPECT_EQ(CLNT_CONTROL(c, 99, &got), 0);
        EXPECT_EQ(CLNT_CONTROL(c, 0, &got), 0);
        if (kind == Kind::Connection) {
            timeval t = secs(1);
            // A connection never retransmits a call and cannot change its server, so these
            // requests are refused even with a valid argument.
            EXPECT_EQ(CLNT_CONTROL(c, CLSET_RETRY_TIMEOUT, &t), 0);
            EXPECT_EQ(CLNT_CONTROL(c, CLGET_RETRY_TIMEOUT, &t), 0);
            EXPECT_EQ(CLNT_CONTROL(c, CLSET_SVC_ADDR, &to), 0);
        }

        // Without CLSET_FD_CLOSE the descriptor outlives the client.
        CLNT_DESTROY(c);
        // slt_getsock serves as the test for an open descriptor: it gives a socket while it is
        // open and -1 once it is closed.
        EXPECT_GE(slt_getsock(state, fd), 0);
        // The datagram descriptor is used for a second client, which shows that the first one left
        // it usable.
        c = kind == Kind::Datagram ? slclnt_dg_create(state, fd, &to, kProg, 1, 0, 0) : nullptr;
        if (c) {
            // The last request counts: close, keep, close ends with the descriptor closed by
            // CLNT_DESTROY.
            EXPECT_EQ(CLNT_CONTROL(c, CLSET_FD_CLOSE, nullptr), 1);
            EXPECT_EQ(CLNT_CONTROL(c, CLSET_FD_NCLOSE, nullptr), 1);
            EXPECT_EQ(CLNT_CONTROL(c, CLSET_FD_CLOSE, nullptr), 1);
            CLNT_DESTROY(c);
            EXPECT_EQ(slt_getsock(state, fd), -1);
        } else {
            // No client owns the connection's descriptor any more, so the test closes it.
            slt_close(state, fd);
        }
    }
}

TEST_F(Clients, DatagramServerAddressCanBeReplaced) {
    // Made for a port where nothing listens, then pointed at the peer, once
    // with an address longer than the one it holds.
    CLIENT *c = client(Kind::Datagram, 9);
    ASSERT_NE(c, nullptr);
    sockaddr_in sin = loopback(peer.udp);
    netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
    ASSERT_EQ(CLNT_CONTROL(c, CLSET_SVC_ADDR, &to), 1);
    // An answer proves that the call went to the new address, since nothing answers at the old
    // one.
    EXPECT_EQ(call_uint(c, kSleep, 3, RPC_SUCCESS), 3u);

    // 32 bytes where a sockaddr_in takes 16. The real address comes first and zeros follow, so
    // calls must still reach the peer.
    char longer[32] = {};
    std::memcpy(longer, &sin, sizeof sin);
    netbuf wide{sizeof longer, sizeof longer, longer};
    ASSERT_EQ(CLNT_CONTROL(c, CLSET_SVC_ADDR, &wide), 1);
    netbuf held{};
    ASSERT_EQ(CLNT_CONTROL(c, CLGET_SVC_ADDR, &held), 1);
    EXPECT_EQ(held.len, sizeof longer);
    EXPECT_EQ(call_uint(c, kSleep, 4, RPC_SUCCESS), 4u);

    // An address without bytes is refused; it does not clear the one that is held.
    netbuf empty{0, 0, nullptr};
    EXPECT_EQ(CLNT_CONTROL(c, CLSET_SVC_ADDR, &empty), 0);
}

TEST_F(Clients, TransactionIdsAreUnpredictable) {
    for (Kind kind : kKinds) {
        // Two clients made right after each other, the case in which ids taken from a clock or a
        // process id would be most alike.
        CLIENT *a = peer_client(kind), *b = peer_client(kind);
        ASSERT_TRUE(a && b);
        uint32_t xa = 0, xb = 0;
        CLNT_CONTROL(a, CLGET_XID, &xa);
        CLNT_CONTROL(b, CLGET_XID, &xb);
        EXPECT_NE(xa, xb) << name(kind);
    }
}

// --- Hand-made peers ------------------------------------------------------

using Bytes = std::vector<uint8_t>;

// Most significant byte first, the order of RPC on the wire: 0x01020304 becomes 1, 2, 3, 4.
void put32(Bytes &b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// Reads four bytes without a check; callers make sure that there are as many.
uint32_t get32(const uint8_t *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
// An accepted, successful reply carrying one unsigned result.
Bytes reply_uint(uint32_t xid, uint32_t value) {
    // Seven words, 28 bytes: the id, 1 for a reply, 0 for accepted, an empty verifier of two
    // words, 0 for success, and the value.
    Bytes b;
    for (uint32_t unit : {xid, 1u, 0u, 0u, 0u, 0u, value}) put32(b, unit);
    return b;
}

// Binds to port 0 so that the system picks a free one, and reports it through port. Returns -1 on
// failure, and then port is left as it was.
int loopback_socket(int type, uint16_t *port) {
    int s = socket(AF_INET, type, 0);
    sockaddr_in sin = loopback(0);
    socklen_t len = sizeof sin;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&sin), sizeof sin) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&sin), &len) != 0)
        return -1;
    *port = ntohs(sin.sin_port);
    return s;
}

// False when the time runs out and also when poll fails, so callers treat both as nothing
// received.
bool readable(int s, int ms) {
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// Receives one datagram (waiting at most 10 s).
Bytes receive_from(int s, sockaddr_in *from) {
    // Larger than any UDP datagram, so a call is never cut short.
    Bytes b(70000);
    socklen_t len = sizeof *from;
    // Empty bytes stand for no datagram. Callers test for at least 4 bytes before they read the
    // id.
    if (!readable(s, 10000)) return {};
    ssize_t n = recvfrom(s, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(from), &len);
    b.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return b;
}

void send_to(int s, const Bytes &b, const sockaddr_in &to) {
    sendto(s, b.data(), b.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

TEST_F(Clients, DatagramRepliesAreTakenOnlyFromTheServer) {
    uint16_t port = 0, otherPort = 0;
    int server = loopback_socket(SOCK_DGRAM, &port);
    int other = loopback_socket(SOCK_DGRAM, &otherPort);
    ASSERT_GE(server, 0);
    ASSERT_GE(other, 0);
    // Answers a single call, with the three replies to be ignored ahead of the right one. If the
    // client took a wrong one, the value 666 or 667 would tell which.
    std::thread fake([&] {
        sockaddr_in from{};
        Bytes call = receive_from(server, &from);
        if (call.size() < 4) return;
        uint32_t xid = get32(call.data());
        send_to(other, reply_uint(xid, 666), from);       // right id, wrong sender
        send_to(server, Bytes{1, 2}, from);                // too short for an id
        send_to(server, reply_uint(xid + 1, 667), from);   // another call's reply
        send_to(server, reply_uint(xid, 7), from);
    });
    CLIENT *c = client(Kind::Datagram, port);
    ASSERT_NE(c, nullptr);
    // The fake server reads only one datagram, and the long interval keeps the client from sending
    // another while it works.
    timeval retry = secs(5);
    CLNT_CONTROL(c, CLSET_RETRY_TIMEOUT, &retry);
    EXPECT_EQ(call_uint(c, kSleep, 0, RPC_SUCCESS, secs(20)), 7u);
    // Joined before the sockets are closed, because the thread still uses them.
    fake.join();
    close(server);
    close(other);
}

// A record of the record-marking stream holding body.
Bytes record(const Bytes &body) {
    Bytes rec;
    // The top bit marks the last fragment and the other 31 hold the length, so a 28-byte reply
    // starts with 0x8000001C.
    put32(rec, 0x80000000u | static_cast<uint32_t>(body.size()));
    rec.insert(rec.end(), body.begin(), body.end());
    return rec;
}

// Reads one call record from a connection; its transaction id, or 0.
uint32_t read_call(int conn) {
    // Reads the 4-byte record mark together with the first word of the call, its id.
    uint8_t head[8];
    if (!readable(conn, 10000) || recv(conn, head, 8, MSG_WAITALL) != 8) return 0;
    // The length covers the id already read, hence the 4 taken off below. Calls are expected in a
    // single fragment; the bit that would announce another is masked off without a look.
    uint32_t length = get32(head) & 0x7fffffffu;
    Bytes rest(length - 4);
    // The rest is read and dropped so that the next read starts at a record mark.
    if (recv(conn, rest.data(), rest.size(), MSG_WAITALL) != static_cast<ssize_t>(rest.size())) return 0;
    return get32(head + 4);
}

TEST_F(Clients, WaitEndsUnderAFloodOfStrayReplies) {
    for (Kind kind : kKinds) {
        SCOPED_TRACE(name(kind));
        uint16_t port = 0;
        int server = loopback_socket(kind == Kind::Datagram ? SOCK_DGRAM : SOCK_STREAM, &port);
        ASSERT_GE(server, 0);
        if (kind == Kind::Connection) listen(server, 1);
        std::atomic<bool> done{false}, floodEnded{false};
        std::thread fake([&] {
            sockaddr_in from{};
            int conn = -1;
            uint32_t xid = 0;
            if (kind == Kind::Datagram) {
                Bytes call = receive_from(server, &from);
                if (call.size() >= 4) xid = get32(call.data());
            } else if (readable(server, 10000)) {
                conn = accept(server, nullptr, nullptr);
                xid = read_call(conn);
            }
            if (xid == 0) return;
            // With its lowest bit flipped, the id can never equal the one the client waits for.
            Bytes stray = reply_uint(xid ^ 1u, 1);
            if (kind == Kind::Connection) stray = record(stray);
            // Ends the thread even if the call never returns by itself. That case then shows as a
            // failure and not as a test that hangs.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done && std::chrono::steady_clock::now() < until) {
                if (kind == Kind::Datagram) send_to(server, stray, from);
                else send(conn, stray.data(), stray.size(), MSG_NOSIGNAL);
                // A stray reply every 5 ms against a time-out of 500 ms: a client that started its
                // wait again after each reply would never finish.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // True only when the 60 seconds ran out before the call returned.
            floodEnded = !done;
            if (conn >= 0) close(conn);
        });
        CLIENT *c = client(kind, port);
        ASSERT_NE(c, nullptr);
        timeval retry = secs(0, 100000);
        if (kind == Kind::Datagram) CLNT_CONTROL(c, CLSET_RETRY_TIMEOUT, &retry);
        call_uint(c, kSleep, 0, RPC_TIMEDOUT, secs(0, 500000));
        // Set once the call is back. The join after it makes the thread's last write to floodEnded
        // complete before it is read.
        done = true;
        fake.join();
        // The call ended by its own time, not because the stray replies stopped.
        EXPECT_FALSE(floodEnded);
        close(server);
    }
}

TEST_F(Clients, TransactionIdSetOnTheWire) {
    for (Kind kind : kKinds) {
        SCOPED_TRACE(name(kind));
        uint16_t port = 0;
        int server = loopback_socket(kind == Kind::Datagram ? SOCK_DGRAM : SOCK_STREAM, &port);
        ASSERT_GE(server, 0);
        if (kind == Kind::Connection) listen(server, 1);
        // Filled by the fake server's thread and read only after the join, so it needs no lock.
        std::vector<uint32_t> seen;
        std::thread fake([&] {
            if (kind == Kind::Datagram) {
                for (int i = 0; i < 2; ++i) {
                    sockaddr_in from{};
                    Bytes call = receive_from(server, &from);
                    if (call.size() < 4) return;
                    seen.push_back(get32(call.data()));
                    send_to(server, reply_uint(seen.back(), 5), from);
                }
                return;
            }
            if (!readable(server, 10000)) return;
            int conn = accept(server, nullptr, nullptr);
            for (int i = 0; i < 2; ++i) {
                uint32_t xid = read_call(conn);
                if (xid == 0) break;
                seen.push_back(xid);
                // A stray record with another id first, then the answer.
                for (uint32_t id : {xid + 1, xid}) {
                    // In the second round the stray record carries 999 + 1 = 1000, the id of the
                    // call before, as a late reply would.
                    Bytes rec = record(reply_uint(id, 5));
                    send(conn, rec.data(), rec.size(), MSG_NOSIGNAL);
                }
            }
            close(conn);
        });
        CLIENT *c = client(kind, port);
        ASSERT_NE(c, nullptr);
        // The value set is the id of the very next call and not the one before it, and it is still
        // what CLGET_XID gives after that call.
        uint32_t xid = 1000, got = 0;
        ASSERT_EQ(CLNT_CONTROL(c, CLSET_XID, &xid), 1);
        EXPECT_EQ(call_uint(c, kSleep, 0, RPC_SUCCESS), 5u);
        EXPECT_EQ(CLNT_CONTROL(c, CLGET_XID, &got), 1);
        EXPECT_EQ(got, 1000u);
        EXPECT_EQ(call_uint(c, kSleep, 0, RPC_SUCCESS), 5u);
        fake.join();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], 1000u);
        // Later calls count up (datagram) or down (connection) from it.
        EXPECT_EQ(seen[1], kind == Kind::Datagram ? 1001u : 999u);
        close(server);
    }
}

// --- Creation failures ----------------------------------------------------

TEST_F(Clients, CreationErrors) {
    sockaddr_in sin = loopback(peer.tcp);
    netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};

    // A port where nothing listens.
    uint16_t closedPort = 0;
    // Binding finds a free port, and closing the socket at once leaves a port on which nothing
    // listens.
    int probe = loopback_socket(SOCK_STREAM, &closedPort);
    ASSERT_GE(probe, 0);
    close(probe);
    sockaddr_in refused = loopback(closedPort);
    netbuf toRefused{sizeof refused, sizeof refused, reinterpret_cast<char *>(&refused)};

    struct Case {
        const char *what;
        Kind kind;
        const char *device;  // null: a descriptor that is not open
        bool bind;
        const netbuf *address;
        int status, word1, word2;
    };
    // The second word is the TLI error. The first holds a system error only where the second is
    // TSYSERR, as for the refused connection.
    const Case cases[] = {
        {"datagram without address", Kind::Datagram, "@udp", true, nullptr, RPC_UNKNOWNADDR, 0, 0},
        {"datagram, bad descriptor", Kind::Datagram, nullptr, false, &to, RPC_TLIERROR, 0, TBADF},
        {"connection, bad descriptor", Kind::Connection, nullptr, false, &to, RPC_TLIERROR, 0, TBADF},
        {"connection, unbound", Kind::Connection, "@tcp", false, &to, RPC_UNKNOWNADDR, 0, 0},
        {"connection without address", Kind::Connection, "@tcp", true, nullptr, RPC_UNKNOWNADDR, 0, 0},
        {"connection refused", Kind::Connection, "@tcp", true, &toRefused, RPC_TLIERROR, ECONNREFUSED,
         TSYSERR},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A number that was never opened through this state, used by the cases without a device.
        int fd = 57;
        if (k.device) {
            fd = slt_open(state, k.device, 0, nullptr);
            ASSERT_GE(fd, 0);
            if (k.bind) {
                ASSERT_EQ(slt_bind(state, fd, nullptr, nullptr), 0);
            }
        }
        // Cleared for each case, so that a failure recorded by the case before cannot pass for
        // this one.
        state->createError = rpc_createerr{};
        CLIENT *c = k.kind == Kind::Datagram ? slclnt_dg_create(state, fd, k.address, kProg, 1, 0, 0)
                                             : slclnt_vc_create(state, fd, k.address, kProg, 1, 0, 0);
        EXPECT_EQ(c, nullptr);
        if (c) CLNT_DESTROY(c);
        EXPECT_EQ(state->createError.cf_stat, k.status);
        EXPECT_EQ(state->createError.cf_error.ru.re_lb.s1, k.word1);
        EXPECT_EQ(state->createError.cf_error.ru.re_lb.s2, k.word2);
        // A creation that fails leaves the descriptor to its caller, so it is closed here.
        if (k.device) slt_close(state, fd);
    }
    // Without a state there is nowhere to record an error; null is the whole answer.
    EXPECT_EQ(slclnt_dg_create(nullptr, 0, &to, kProg, 1, 0, 0), nullptr);
    EXPECT_EQ(slclnt_vc_create(nullptr, 0, &to, kProg, 1, 0, 0), nullptr);
}

TEST(ClientSizes, TransportSizeRules) {
    const struct {
        unsigned requested;
        int64_t tsdu;
        unsigned expect;
    } cases[] = {
        {0, T_INVALID, 0}, {100, T_INVALID, 0}, {0, T_INFINITE, 8192}, {0, 0, 8192},
        {0, 10240, 10240}, {500, 10240, 500}, {20000, 10240, 10240}, {20000, T_INFINITE, 20000},
        {20000, 0, 20000}, {0xffffffffu, T_INFINITE, 0xffffffffu},
    };
    // An invalid transport size gives 0 whatever was requested. A positive one caps the request,
    // so 20000 against 10240 gives 10240, and replaces a request of 0. Where the transport sets no
    // limit, the request stands, or 8192 if it is 0.
    for (const auto &c : cases)
        EXPECT_EQ(__rpc_get_t_size(c.requested, c.tsdu), c.expect) << c.requested << " " << c.tsdu;
    // A positive address size is kept, while -1 becomes 1024 and -2 becomes 0.
    EXPECT_EQ(__rpc_get_a_size(16), 16u);
    EXPECT_EQ(__rpc_get_a_size(-1), 1024u);
    EXPECT_EQ(__rpc_get_a_size(-2), 0u);
}

// --- Waiting ----------------------------------------------------------------

void on_alarm(int) {}

TEST_F(Clients, InterruptedWaitsKeepTheirTime) {
    CLIENT *dg = peer_client(Kind::Datagram);
    CLIENT *vc = peer_client(Kind::Connection);
    ASSERT_TRUE(dg && vc);
    struct sigaction sa{}, old{};
    sa.sa_handler = on_alarm;  // no SA_RESTART: waits see EINTR
    sigaction(SIGALRM, &sa, &old);
    // A signal every 20 ms interrupts a 400 ms wait about twenty times. Giving up at the first
    // interruption would break the kSleep calls below, which must still succeed.
    itimerval tick{{0, 20000}, {0, 20000}}, off{};
    setitimer(ITIMER_REAL, &tick, nullptr);
    timeval retry = secs(0, 150000);
    CLNT_CONTROL(dg, CLSET_RETRY_TIMEOUT, &retry);
    call_uint(dg, kNoReply, fresh_token(), RPC_TIMEDOUT, secs(0, 400000));
    call_uint(vc, kNoReply, fresh_token(), RPC_TIMEDOUT, secs(0, 400000));
    EXPECT_EQ(call_uint(vc, kSleep, 50, RPC_SUCCESS), 50u);  // interrupted while the peer sleeps
    EXPECT_EQ(call_uint(dg, kSleep, 50, RPC_SUCCESS), 50u);
    // The timer stops before the old handler returns, because the default action of SIGALRM would
    // end the process.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    // An interrupted wait is ordinary and must not be logged as an error.
    EXPECT_TRUE(logLines.empty());
}

std::vector<int> hookDescriptors;
int hookCalls = 0;
void wait_hook(void *set, int count) {
    ++hookCalls;
    // The set arrives as an array of count pollfd entries. The hook records the descriptors but
    // does not read them, so a ready one stays ready for the next wait.
    auto *fds = static_cast<pollfd *>(set);
    // Only the set of the latest call is kept, while hookCalls counts them all.
    hookDescriptors.clear();
    for (int i = 0; i < count; ++i) hookDescriptors.push_back(fds[i].fd);
}

TEST_F(Clients, WaitHookServesServerDescriptors) {
    // A server descriptor with a datagram that nobody reads stays ready.
    int srv = open_bound("@udp");
    netbuf name{};
    char nameBuf[16];
    // maxlen tells slt_getname how much room the buffer has; with 0 there would be none for the
    // address.
    name.maxlen = sizeof nameBuf;
    name.buf = nameBuf;
    ASSERT_EQ(slt_getname(state, srv, &name), 0);
    sockaddr_in at;
    std::memcpy(&at, nameBuf, sizeof at);
    // The descriptor was bound without a chosen address, so only the port of the result is used
    // and the host is set to loopback.
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    uint16_t p = 0;
    int sender = loopback_socket(SOCK_DGRAM, &p);
    send_to(sender, Bytes{1, 2, 3, 4}, at);
    close(sender);
    // The datagram must have arrived before the call starts, or the short wait below could pass
    // with nothing ready.
    ASSERT_TRUE(readable(slt_getsock(state, srv), 5000));

    CLIENT *c = peer_client(Kind::Datagram);
    ASSERT_NE(c, nullptr);
    // One bit for each descriptor in 64-bit words: descriptor 70 is bit 6 of word 1.
    state->serverFdset[srv / 64] |= uint64_t{1} << (srv % 64);
    state->waitHook = wait_hook;
    hookCalls = 0;
    // The peer stays silent, so the client spends the whole 100 ms waiting, and during that time
    // the hook has to be called.
    call_uint(c, kNoReply, fresh_token(), RPC_TIMEDOUT, secs(0, 100000));
    // Hook and set are cleared before the last call, which checks that the client works normally
    // afterwards, and before the descriptor they refer to is closed.
    state->waitHook = nullptr;
    state->serverFdset[srv / 64] = 0;
    EXPECT_GT(hookCalls, 0);
    // The hook must be given the server descriptor alone, without the client's own, on which the
    // call is waiting.
    EXPECT_EQ(hookDescriptors, std::vector<int>{srv});
    EXPECT_EQ(call_uint(c, kSleep, 1, RPC_SUCCESS), 1u);
    slt_close(state, srv);
}

}  // namespace
