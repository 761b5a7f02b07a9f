// Texts of client statuses, of a client's last error and of creation errors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tq/clnt_create.h"
#include "tq/rpcstate.h"

namespace {

// Checks the wording of RPC errors without a server or a real call. Errors enter by two routes: a
// fake client hands out g_error, which slclnt_sperror turns into text, while slclnt_spcreateerror
// reads createError from the state. Both also take the name translation error from the state's
// netdirError. The print variants send the same texts to print_hook, which collects them in
// g_printed, a global that the fixture empties before each test.
void *test_alloc(size_t n, void *) { return n ? std::malloc(n) : nullptr; }
void test_free(void *p, void *) { std::free(p); }

std::vector<std::string> g_printed;
// The pointer check shows that the user data given to slrpc_init reaches the hook unchanged. Each
// hook call adds one entry, so a test sees how the output was divided as well as what it says.
void print_hook(const char *text, void *userData) {
    EXPECT_EQ(userData, &g_printed);
    g_printed.emplace_back(text);
}

// A client whose only operation is get error: it reports a given record.
rpc_err g_error{};
void fake_geterr(CLIENT *, rpc_err *err) { *err = g_error; }
// The null entries mean that a formatter using any operation but get error would call through a
// null pointer and crash the test.
const clnt_ops kFakeOps = {nullptr, nullptr, fake_geterr, nullptr, nullptr, nullptr};

class ClntPerror : public ::testing::Test {
protected:
    void SetUp() override {
        TQRPCInit();
        state = slrpc_init(nullptr, test_alloc, test_free, nullptr, print_hook, &g_printed, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(state, nullptr);
        client.cl_ops = &kFakeOps;
        g_printed.clear();
    }
    void TearDown() override { slrpc_quit(state); }

    RPCState *state = nullptr;
    CLIENT client{};
};

// Fills the general two-word view of the union. The formatter reads the same words according to
// the status: s1 as an errno, an authentication reason or a low version, s2 as a TLI error number
// or a high version.
rpc_err err(int status, int s1, int s2) {
    rpc_err e{};
    e.re_status = status;
    e.ru.re_lb.s1 = s1;
    e.ru.re_lb.s2 = s2;
    return e;
}

TEST_F(ClntPerror, StatusTexts) {
    // The position in the table is the status number, so entries must not be moved or dropped.
    // Numbers 18 and 23 have no text of their own and hold the fallback.
    const char *expected[] = {
        "RPC: Success",
        "RPC: Can't encode arguments",
        "RPC: Can't decode result",
        "RPC: Unable to send",
        "RPC: Unable to receive",
        "RPC: Timed out",
        "RPC: Incompatible versions of RPC",
        "RPC: Authentication error",
        "RPC: Program unavailable",
        "RPC: Program/version mismatch",
        "RPC: Procedure unavailable",
        "RPC: Server can't decode arguments",
        "RPC: Remote system error",
        "RPC: Unknown host",
        "RPC: Rpcbind failure",
        "RPC: Program not registered",
        "RPC: Failed (unspecified error)",
        "RPC: Unknown protocol",
        "RPC: (unknown error code)",
        "RPC: Remote server address unknown",
        "RPC: Miscellaneous tli error",
        "RPC: Broadcast not supported",
        "RPC: Name to address translation failed",
        "RPC: (unknown error code)",
    };
    for (int s = 0; s < static_cast<int>(std::size(expected)); ++s)
        EXPECT_STREQ(slclnt_sperrno(state, static_cast<clnt_stat>(s)), expected[s]) << s;
    EXPECT_STREQ(slclnt_sperrno(state, static_cast<clnt_stat>(-1)), "RPC: (unknown error code)");
}

TEST_F(ClntPerror, ErrorOfAClient) {
    struct Case {
        rpc_err error;
        int netdirError;
        const char *text;
    };
    // The version fields are set directly because err() takes signed values. This status prints
    // its versions unsigned, giving 4294967295, while RPC_VERSMISMATCH below prints the same bits
    // as -1.
    rpc_err wideVers = err(RPC_PROGVERSMISMATCH, 0, 0);
    wideVers.ru.re_vers.low = 2;
    wideVers.ru.re_vers.high = 0xFFFFFFFFu;
    // Zero parts are left out: RPC_CANTRECV with 0 and 9 shows just the TLI text, and with 0 and 0
    // nothing extra. TLI number 12 adds no text, so EIO with 12 ends after the errno. RPC_TLIERROR
    // puts the TLI text before the system text. Status 30 falls back to printing both words, but
    // -1 prints neither.
    const Case cases[] = {
        {err(RPC_SUCCESS, 1, 2), 0, "p: RPC: Success"},
        {err(RPC_CANTSEND, ECONNREFUSED, 8), 0,
         "p: RPC: Unable to send; errno = Connection refused; System error"},
        {err(RPC_CANTRECV, 0, 9), 0, "p: RPC: Unable to receive; Asynchronous event occurred"},
        {err(RPC_CANTRECV, EIO, 12), 0, "p: RPC: Unable to receive; errno = Input/output error"},
        {err(RPC_CANTRECV, 0, 0), 0, "p: RPC: Unable to receive"},
        {err(RPC_VERSMISMATCH, 2, -1), 0,
         "p: RPC: Incompatible versions of RPC; low version = 2, high version = -1"},
        {err(RPC_AUTHERROR, 5, 0), 0, "p: RPC: Authentication error; why = Client credential too weak"},
        {err(RPC_AUTHERROR, 13, 0), 0,
         "p: RPC: Authentication error; why = Unknown authentication error"},
        {wideVers, 0, "p: RPC: Program/version mismatch; low version = 2, high version = 4294967295"},
        {err(RPC_TLIERROR, EIO, 4), 0,
         "p: RPC: Miscellaneous tli error; Bad file descriptor; Input/output error"},
        {err(RPC_TLIERROR, 0, 0), 0, "p: RPC: Miscellaneous tli error"},
        {err(RPC_N2AXLATEFAILURE, 0, 0), 2, "p: RPC: Name to address translation failed; No such service"},
        {err(RPC_INTR, -1, 7), 0, "p: RPC: (unknown error code); s1 = 4294967295, s2 = 7"},
        {err(30, 1, 2), 0, "p: RPC: (unknown error code); s1 = 1, s2 = 2"},
        {err(RPC_TIMEDOUT, 1, 2), 0, "p: RPC: Timed out"},
        {err(-1, 1, 2), 0, "p: RPC: (unknown error code)"},
    };
    for (const Case &c : cases) {
        g_error = c.error;
        // Set for every row, zero included, so that the value 2 of the name translation row does
        // not carry over into later ones.
        state->netdirError = c.netdirError;
        const char *text = slclnt_sperror(state, &client, "p");
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_EQ(slclnt_sperror(state, nullptr, "p"), nullptr);
}

TEST_F(ClntPerror, CreationErrors) {
    struct Case {
        int status;
        rpc_err detail;
        int netdirError;
        const char *text;
    };
    // RPC_RPCBFAILURE takes its detail from re_status, which is itself a client status.
    // RPC_TLIERROR shows s2 first and s1 in parentheses: 11 with 200 becomes "Buffer overflow
    // (Error 200)", and a number without a text, such as 12, becomes "TLI Error 12". With TLI
    // number 8, s1 of 111 is given its system text but 5 is shown as "Socket error - 5".
    // RPC_PROGNOTREGISTERED ignores the detail altogether.
    const Case cases[] = {
        {RPC_AUTHERROR, err(0, 2, 0), 0, "c: RPC: Authentication error - Server rejected credential"},
        {RPC_SYSTEMERROR, err(0, ENOMEM, 0), 0, "c: RPC: Remote system error - Cannot allocate memory"},
        {RPC_SYSTEMERROR, err(0, 9999, 0), 0, "c: RPC: Remote system error - Error 9999"},
        {RPC_RPCBFAILURE, err(RPC_TIMEDOUT, 0, 0), 0, "c: RPC: Rpcbind failure - RPC: Timed out"},
        {RPC_TLIERROR, err(0, 111, 8), 0,
         "c: RPC: Miscellaneous tli error - System error (Connection refused)"},
        {RPC_TLIERROR, err(0, 5, 8), 0, "c: RPC: Miscellaneous tli error - System error (Socket error - 5)"},
        {RPC_TLIERROR, err(0, 0, 0), 0, "c: RPC: Miscellaneous tli error - TLI Error 0 (Success)"},
        {RPC_TLIERROR, err(0, 200, 11), 0, "c: RPC: Miscellaneous tli error - Buffer overflow (Error 200)"},
        {RPC_TLIERROR, err(0, 125, 12), 0,
         "c: RPC: Miscellaneous tli error - TLI Error 12 (Operation canceled)"},
        {RPC_N2AXLATEFAILURE, err(0, 0, 0), 1, "c: RPC: Name to address translation failed - No such hostname"},
        {RPC_PROGNOTREGISTERED, err(0, 1, 1), 0, "c: RPC: Program not registered"},
    };
    for (const Case &c : cases) {
        state->createError.cf_stat = c.status;
        state->createError.cf_error = c.detail;
        state->netdirError = c.netdirError;
        const char *text = slclnt_spcreateerror(state, "c");
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(ClntPerror, TextsAreCutToTheBuffer) {
    // The prefix alone is longer than the 511 characters a text can hold, so the cut falls inside
    // it and nothing of the error itself is left.
    std::string prefix(700, 'x');
    g_error = err(RPC_CANTSEND, EIO, 8);
    const char *text = slclnt_sperror(state, &client, prefix.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 511u);
    EXPECT_EQ(std::string(text), prefix.substr(0, 511));
    state->createError.cf_stat = RPC_TLIERROR;
    text = slclnt_spcreateerror(state, prefix.c_str());
    EXPECT_EQ(std::strlen(text), 511u);
}

TEST_F(ClntPerror, PrintVariantsGoThroughTheHook) {
    g_error = err(RPC_TIMEDOUT, 0, 0);
    slclnt_perror(state, &client, "call");
    slclnt_perrno(state, RPC_UNKNOWNHOST);
    state->createError.cf_stat = RPC_PROGNOTREGISTERED;
    slclnt_pcreateerror(state, "make");
    slclnt_perror(state, nullptr, "none");  // no text: only the line end
    // Each print function calls the hook twice, first with the text and then with the line end.
    // The null client yields one call, which makes seven entries in all.
    EXPECT_EQ(g_printed, (std::vector<std::string>{"call: RPC: Timed out", "\n", "RPC: Unknown host", "\n",
                                                   "make: RPC: Program not registered", "\n", "\n"}));

    // Without a hook nothing is printed.
    RPCState *quiet = slrpc_init(nullptr, test_alloc, test_free, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
    // The seven entries from the first half must go, or the check for an empty list would fail
    // whatever the quiet state does.
    g_printed.clear();
    slclnt_perror(quiet, &client, "x");
    slclnt_perrno(quiet, RPC_SUCCESS);
    slclnt_pcreateerror(quiet, "x");
    EXPECT_TRUE(g_printed.empty());
    // The fixture's TearDown ends just its own state, so this second one is ended here.
    slrpc_quit(quiet);
}

}  // namespace
