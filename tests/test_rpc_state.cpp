// The per-thread RPC state: creation hooks, thread binding, identity,
// logging, version text and the set-up done once per process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <syslog.h>

#include <atomic>
#include <barrier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "hidden_symbol.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"

namespace {

// Memory hooks that count their calls and can be told to fail.
struct HookLog {
    int allocs = 0;
    int frees = 0;
    bool failAlloc = false;
    void *lastFreed = nullptr;
};

void *counting_alloc(size_t size, void *data) {
    auto *log = static_cast<HookLog *>(data);
    // Counted before the failure switch is looked at, so a refused request is still visible to the
    // test as one attempt.
    ++log->allocs;
    if (log->failAlloc) return nullptr;
    void *p = std::malloc(size);
    if (p) std::memset(p, 0xAB, size);  // the state must zero-fill it itself
    return p;
}

void counting_free(void *block, void *data) {
    auto *log = static_cast<HookLog *>(data);
    ++log->frees;
    // Kept purely as an address to compare; the block is gone once the hook returns.
    log->lastFreed = block;
    std::free(block);
}

void *plain_alloc(size_t size, void *) { return std::malloc(size); }
void plain_free(void *block, void *) { std::free(block); }

// The log is registered as hook data and is written again when the state is released, so it must
// outlive the slrpc_quit call that the test owes for this state.
RPCState *make_state(HookLog *log) {
    return slrpc_init(nullptr, counting_alloc, counting_free, log, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr);
}

// Runs f on a thread of its own and waits for it.
template <typename F>
void on_fresh_thread(F f) {
    // Joining keeps whatever f captured by reference alive while it runs. A fatal assertion inside
    // f leaves f only, and the calling test goes on after the join.
    std::thread t(f);
    t.join();
}

class RpcState : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so the call has to tolerate being repeated within one
    // process.
    void SetUp() override { TQRPCInit(); }
};

TEST_F(RpcState, InitStoresHooksAndZeroFills) {
    HookLog log;
    // Five separate addresses, so host values stored in the wrong order would be noticed.
    int host[5];
    RPCState *s = slrpc_init(nullptr, counting_alloc, counting_free, &log,
                             reinterpret_cast<TqPrintHook>(&plain_free), &log, &host[0], &host[1],
                             &host[2], &host[3], &host[4]);
    ASSERT_NE(s, nullptr);
    // The hook was asked for one block, although tliTable is set as well; the table does not come
    // from a second hook allocation.
    EXPECT_EQ(log.allocs, 1);
    EXPECT_EQ(s->allocHook, counting_alloc);
    EXPECT_EQ(s->freeHook, counting_free);
    EXPECT_EQ(s->hookData, &log);
    EXPECT_EQ(s->userData, &log);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s->hostValues[i], &host[i]);
    EXPECT_NE(s->tliTable, nullptr);
    EXPECT_EQ(s->pid, 0);
    EXPECT_EQ(s->groupCount, 0);
    EXPECT_EQ(s->syslogHook, nullptr);
    EXPECT_EQ(s->authNone, nullptr);
    EXPECT_EQ(s->createError.cf_stat, 0);
    // The allocation hook fills the block with 0xAB, so a word that the state failed to clear
    // would read 0xabab... here and not zero.
    for (uint64_t w : s->serverFdset) ASSERT_EQ(w, 0u);
    for (unsigned char c : s->reserved) ASSERT_EQ(c, 0);
    EXPECT_EQ(slsvc_fdset(s), s->serverFdset);
    EXPECT_EQ(slrpc_createerr(s), &s->createError);

    EXPECT_EQ(slrpc_quit(s), 1);
    EXPECT_EQ(log.frees, 1);
    EXPECT_EQ(log.lastFreed, s);
    // Releasing no state counts as success.
    EXPECT_EQ(slrpc_quit(nullptr), 1);
}

TEST_F(RpcState, InitRefusals) {
    RPCState existing{};
    struct Case {
        const char *what;
        RPCState *existing;
        TqAllocHook alloc;
        TqFreeHook release;
        bool failAlloc;
        // Distinguishes a refusal made before the hook is called from one caused by the hook
        // returning null, which costs one call.
        int wantAllocs;
    };
    const Case cases[] = {
        {"existing state", &existing, counting_alloc, counting_free, false, 0},
        {"existing state, no hooks", &existing, nullptr, nullptr, false, 0},
        {"no allocation hook", nullptr, nullptr, counting_free, false, 0},
        {"no release hook", nullptr, counting_alloc, nullptr, false, 0},
        {"allocation fails", nullptr, counting_alloc, counting_free, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HookLog log;
        log.failAlloc = c.failAlloc;
        RPCState *got = slrpc_init(c.existing, c.alloc, c.release, &log, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr);
        // One comparison serves both kinds of case: a state passed in comes back as it is, and
        // without one every refusal gives null, which is then also the value of c.existing.
        EXPECT_EQ(got, c.existing);
        EXPECT_EQ(log.allocs, c.wantAllocs);
        EXPECT_EQ(log.frees, 0);
        RPCState *over = slrpc_init_override(c.existing, 4, c.alloc, c.release, &log, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(over, c.existing);
    }
    // The existing state was handed back with its own (empty) hooks.
    EXPECT_EQ(existing.allocHook, nullptr);
    EXPECT_EQ(existing.tliTable, nullptr);
}

TEST_F(RpcState, UserIdentityAndGroups) {
    HookLog log;
    RPCState *s = make_state(&log);
    ASSERT_NE(s, nullptr);
    int groups[20];
    for (int i = 0; i < 20; ++i) groups[i] = 1000 + i;
    // Set after the loop, which would otherwise overwrite it with 1001.
    groups[1] = -5;  // copied out sign-extended
    slrpc_set_user(s, 4321, 7, 8, 20, groups);
    EXPECT_EQ(slgetpid(s), 4321);
    EXPECT_EQ(slgeteuid(s), 7);
    EXPECT_EQ(slgetegid(s), 8);
    // Twenty groups were offered and the state keeps the first TQ_MAX_GROUPS, which the table
    // below shows to be 16. The rest are dropped without an error.
    EXPECT_EQ(s->groupCount, TQ_MAX_GROUPS);

    const struct {
        int limit;
        int want;
    } limits[] = {{4, 4}, {16, 16}, {100, 16}, {0, 0}, {-1, 0}};
    for (const auto &l : limits) {
        SCOPED_TRACE(l.limit);
        // Has 32 slots, so out[l.want] exists even when 16 groups are returned. The filler 77 is
        // not among the group numbers, so a stray write would be seen.
        std::vector<int64_t> out(32, 77);
        ASSERT_EQ(slgetgroups(s, l.limit, out.data()), l.want);
        for (int i = 0; i < l.want; ++i) EXPECT_EQ(out[i], groups[i]);
        EXPECT_EQ(out[l.want], 77);  // nothing written past the count
    }
    std::vector<int64_t> out(2);
    slgetgroups(s, 2, out.data());
    // The 32-bit -5 has to stay -5 in 64 bits; widened without its sign it would be 4294967291.
    EXPECT_EQ(out[1], -5);

    // The count of 5 is ignored when there is no array. The next call depends on this, as it
    // allows 16 entries while out has room for two.
    slrpc_set_user(s, 1, 2, 3, 5, nullptr);  // no array: no groups
    EXPECT_EQ(slgetgroups(s, 16, out.data()), 0);
    slrpc_quit(s);
}

TEST_F(RpcState, MemoryOperations) {
    HookLog log;
    RPCState *s = make_state(&log);
    ASSERT_NE(s, nullptr);
    void *p = slrpc_mem_alloc(s, 40);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(log.allocs, 2);  // the state block, then this one
    slrpc_mem_free(s, p);
    EXPECT_EQ(log.frees, 1);
    EXPECT_EQ(log.lastFreed, p);

    auto *z = static_cast<unsigned char *>(slrpc_mem_calloc(s, 10, 12));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 120; ++i) ASSERT_EQ(z[i], 0);
    // Released with the C library directly, since the block did not come from the allocation hook
    // and passing it to the free hook would upset the counts.
    std::free(z);
    EXPECT_EQ(log.allocs, 2);  // calloc and strdup bypass the hooks

    char *d = slrpc_strdup(s, "copy me");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d, "copy me");
    std::free(d);
    EXPECT_EQ(slrpc_strdup(s, nullptr), nullptr);
    slrpc_quit(s);
}

TEST_F(RpcState, BindingIsPerThread) {
    // Run on a new thread so that a binding left on the main thread by another test cannot matter.
    on_fresh_thread([] {
        EXPECT_EQ(GetRPCStatePtr(), nullptr);
        RPCState s{};
        EXPECT_EQ(SetRPCStatePtr(&s), &s);
        EXPECT_EQ(GetRPCStatePtr(), &s);
        // A second thread looks while the first is still bound, so it finds null because the
        // binding is not shared and not because it was removed.
        on_fresh_thread([] { EXPECT_EQ(GetRPCStatePtr(), nullptr); });
        // Unbinds before s goes out of scope, so the thread does not keep a pointer to a dead
        // local.
        EXPECT_EQ(SetRPCStatePtr(nullptr), nullptr);
        EXPECT_EQ(GetRPCStatePtr(), nullptr);
    });
}

TEST_F(RpcState, GlobalsSameBlockPerThreadOtherAcrossThreads) {
    RPCGlobals *a1 = nullptr, *a2 = nullptr, *b = nullptr;
    std::barrier both(2);
    std::thread ta([&] {
        a1 = GetRPCGlobalsPtr();
        a2 = GetRPCGlobalsPtr();
        both.arrive_and_wait();  // keep the block alive until b is made
    });
    std::thread tb([&] {
        b = GetRPCGlobalsPtr();
        both.arrive_and_wait();
    });
    ta.join();
    tb.join();
    // Both threads have ended by now, so the pointers are compared as addresses and not followed.
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b);

    on_fresh_thread([] {
        RPCGlobals *g = GetRPCGlobalsPtr();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->inRunLoop, 0);
        EXPECT_EQ(g->decodingCallHeader, 0);
        EXPECT_EQ(g->selectBuffer, nullptr);
        // Unbound, the next call makes a new zero-filled block; the old one
        // stays valid for whoever still holds it until the thread ends.
        g->inRunLoop = 1;
        EXPECT_EQ(SetRPCGlobalsPtr(nullptr), nullptr);
        RPCGlobals *g2 = GetRPCGlobalsPtr();
        ASSERT_NE(g2, nullptr);
        EXPECT_NE(g2, g);
        EXPECT_EQ(g2->inRunLoop, 0);
        EXPECT_EQ(g->inRunLoop, 1);
        // A block of the host's own stays bound and is not released.
        RPCGlobals mine{};
        EXPECT_EQ(SetRPCGlobalsPtr(&mine), &mine);
        EXPECT_EQ(GetRPCGlobalsPtr(), &mine);
    });
}

TEST_F(RpcState, InitializeRpcAndWinsockBindsOneState) {
    on_fresh_thread([] {
        ASSERT_EQ(InitializeRpcAndWinsock(), 0);
        RPCState *s = GetRPCStatePtr();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(InitializeRpcAndWinsock(), 0);
        EXPECT_EQ(GetRPCStatePtr(), s);  // kept, not replaced
        // A request for zero bytes yields null, and releasing null on the next line must be
        // accepted.
        EXPECT_EQ(slrpc_mem_alloc(s, 0), nullptr);
        slrpc_mem_free(s, nullptr);
        slrpc_quit(s);
        EXPECT_EQ(GetRPCStatePtr(), nullptr);  // no binding to a released block
    });
    on_fresh_thread([] {
        // The argument limits the descriptor table to two entries. The opens below give 0 and 1,
        // and the third fails with EMFILE.
        ASSERT_EQ(InitializeRpcAndWinsockOverride(2), 0);
        RPCState *s = GetRPCStatePtr();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(slt_open(s, "@udp", 0, nullptr), 0);
        EXPECT_EQ(slt_open(s, "@udp", 0, nullptr), 1);
        EXPECT_EQ(slt_open(s, "@udp", 0, nullptr), -1);
        EXPECT_EQ(errno, EMFILE);
        // Both descriptors are still open here, and releasing the state has to close them.
        slrpc_quit(s);
    });
}

// slrpc_quit: registered release routines run first (TLI descriptors still
// open), then the plain buffers still held are freed (the leak checker of the
// sanitizer build notices any that is not).
std::atomic<int> cleanupRuns{0};
// Starts at -1, which is no valid socket, so it cannot match by accident if the cleanup does not
// run.
std::atomic<int> cleanupSawSocket{-1};
constexpr intptr_t kCleanupMark = 0x5151;

// A registered routine stays registered for the process and also runs when other tests release
// their states. The mark limits the counting to the state prepared in
// QuitRunsCleanupsAndReleasesBuffers.
void test_cleanup(RPCState *state) {
    if (state->broadcastWord != kCleanupMark) return;  // another test's state
    ++cleanupRuns;
    // Looks up descriptor 0, which the test opened. Getting the real socket back proves that the
    // cleanup ran before the descriptors were closed.
    cleanupSawSocket = slt_getsock(state, 0);
    std::free(state->callCache);
    state->callCache = nullptr;
}

TEST_F(RpcState, QuitRunsCleanupsAndReleasesBuffers) {
    // tq::register_state_cleanup, internal to the library.
    using Register = bool (*)(void (*)(RPCState *));
    // The symbol is found by its mangled name, so the compiler cannot check the cast. Register has
    // to be kept in step with the real signature, or the call is undefined.
    auto reg = reinterpret_cast<Register>(tqtest::hidden_symbol(
        reinterpret_cast<void *>(&slrpc_quit), "_ZN2tq22register_state_cleanupEPFvP8RPCStateE"));
    if (!reg) GTEST_SKIP() << "library without symbol table";
    ASSERT_TRUE(reg(test_cleanup));
    // Registering the same routine twice still succeeds, and the later count of one run shows that
    // it was not stored a second time.
    ASSERT_TRUE(reg(test_cleanup));  // kept once
    EXPECT_FALSE(reg(nullptr));

    HookLog log;
    RPCState *s = make_state(&log);
    ASSERT_NE(s, nullptr);
    s->broadcastWord = kCleanupMark;
    int fd = slt_open(s, "@udp", 0, nullptr);
    ASSERT_EQ(fd, 0);
    ASSERT_EQ(slt_bind(s, fd, nullptr, nullptr), 0);
    // Noted before the release, because the descriptor cannot be looked up once the state is gone.
    int sock = slt_getsock(s, fd);
    // These blocks come from the C library and not from the state's hook. That is why the free
    // count at the end is one, for the state block alone.
    s->authNone = std::calloc(1, 64);
    s->dgPollBuffer = std::malloc(64);
    s->vcPollBuffer = std::malloc(64);
    s->errorText = static_cast<char *>(std::malloc(512));
    s->dgNetid = strdup("udp");
    s->vcNetid = strdup("tcp");
    s->loopbackHost = strdup("localhost");

    EXPECT_EQ(slrpc_quit(s), 1);
    EXPECT_EQ(cleanupRuns, 1);
    EXPECT_EQ(cleanupSawSocket, sock);
    EXPECT_EQ(log.frees, 1);
}

// The syslog hook receives the expanded, formatted and cut text.
struct SyslogLog {
    int calls = 0;
    int priority = -1;
    // A copy, because the state writes the next message into the same buffer; the pointer itself
    // is kept in buffer to show where the text was formatted.
    std::string text;
    const char *buffer = nullptr;
};

void record_syslog(int priority, const char *text, void *userData) {
    auto *log = static_cast<SyslogLog *>(userData);
    ++log->calls;
    log->priority = priority;
    log->text = text;
    log->buffer = text;
}

TEST_F(RpcState, SyslogExpandsErrnoAndCuts) {
    SyslogLog log;
    RPCState *s = slrpc_init(nullptr, plain_alloc, plain_free, nullptr, nullptr, &log, nullptr,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr);

    errno = ENOENT;
    // Without a hook the message goes nowhere and the call returns 0.
    EXPECT_EQ(slrpc_syslog(s, LOG_ERR, "no hook: %m"), 0);
    EXPECT_EQ(log.calls, 0);

    slrpc_set_syslog(s, record_syslog);
    // Copied at once, since strerror may reuse its storage on the next call.
    const std::string enoent = std::strerror(ENOENT);
    const std::string eacces = std::strerror(EACCES);
    const std::string longText(300, 'x');
    const struct Case {
        const char *what;
        int err;
        const char *format;
        // The format may contain %m, which is replaced by the text for errno before the usual
        // formatting. A doubled percent sign is taken as a pair, so "100%%m" comes out as "100%m"
        // and not as an error text. The argument is passed in every case, as surplus variadic
        // arguments are ignored.
        const char *arg;
        std::string want;
    } cases[] = {
        {"at end", ENOENT, "open failed: %m", "", "open failed: " + enoent},
        {"twice", EACCES, "%m / %m", "", eacces + " / " + eacces},
        {"with an argument", ENOENT, "%s: %m", "svc_tcp", "svc_tcp: " + enoent},
        {"unknown number", 98765, "oops %m", "", "oops Unknown error"},
        {"escaped percent", ENOENT, "100%%m", "", "100%m"},
        {"plain", 0, "count %s", "7", "count 7"},
        {"cut", 0, "%s", longText.c_str(), std::string(255, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        log = SyslogLog{};
        // Set right before the call, because the lines above may allocate memory and change errno.
        errno = c.err;
        slrpc_syslog(s, LOG_ERR, c.format, c.arg);
        EXPECT_EQ(log.calls, 1);
        EXPECT_EQ(log.priority, 3);
        EXPECT_EQ(log.text, c.want);
        EXPECT_EQ(log.buffer, s->syslogBuffer);
    }
    // An expansion that grows past the buffer is cut too.
    std::string many;
    // In the C locale the text for ENOENT has 25 characters, so 20 copies with their semicolons
    // make 520. That overflows the buffer during expansion, before any argument is formatted, and
    // 255 characters plus the terminator remain.
    for (int i = 0; i < 20; ++i) many += "%m;";
    errno = ENOENT;
    slrpc_syslog(s, LOG_INFO, many.c_str(), 0);
    EXPECT_EQ(log.priority, 6);
    EXPECT_EQ(log.text.size(), 255u);
    EXPECT_EQ(log.text.substr(0, enoent.size() + 1), enoent + ";");

    // A null hook switches logging off again; the state itself stays usable.
    slrpc_set_syslog(s, nullptr);
    log = SyslogLog{};
    slrpc_syslog(s, LOG_ERR, "removed");
    EXPECT_EQ(log.calls, 0);
    slrpc_syslog(nullptr, LOG_ERR, "no state");
    slrpc_quit(s);
}

TEST(RpcVersion, TextAndSizes) {
    const std::string full = "DODUV\t2.01    Aug 17 2010  02:35:51";
    // The tab counts as one character. With the terminator the text needs 36 bytes, so a size of
    // 35 is one too small.
    ASSERT_EQ(full.size(), 35u);
    const struct {
        size_t size;
        // A buffer that cannot hold the whole text gets an empty string and not a shortened
        // version; even a size of 1 leaves room for the terminator.
        std::string want;
    } cases[] = {{1, ""}, {34, ""}, {35, ""}, {36, full}, {100, full}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        // One byte longer than the size passed on, to act as a guard that must keep its filler.
        std::vector<char> buf(c.size + 1, '#');
        EXPECT_EQ(rpc_version(buf.data(), c.size), buf.data());
        EXPECT_EQ(std::string(buf.data()), c.want);
        EXPECT_EQ(buf[c.size], '#');  // nothing written past size
    }
    EXPECT_EQ(rpc_version(nullptr, 40), nullptr);
}

TEST(RpcPlatform, UnameFillsOnlyTheNodeName) {
    // Six fields of 65 bytes in a row. The node name is the second and covers bytes 65 to 129; the
    // loops below check that the fields on both sides keep their filler.
    char info[6 * 65];
    std::memset(info, 'Z', sizeof info);
    ASSERT_EQ(_uname(info), 0);
    utsname real{};
    ASSERT_EQ(uname(&real), 0);
    EXPECT_STREQ(info + 65, real.nodename);
    for (int i = 0; i < 65; ++i) ASSERT_EQ(info[i], 'Z');
    for (size_t i = 130; i < sizeof info; ++i) ASSERT_EQ(info[i], 'Z');
    EXPECT_EQ(_uname(nullptr), -1);
}

// The library's process-wide values and its text shim stay inside it: a
// host's own dgettext (the C library's) is not replaced.
TEST(RpcPlatform, InternalsAreNotExported) {
    Dl_info self{};
    // Finds the path of the file that contains slrpc_init, so the test does not need to know where
    // the library was installed.
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&slrpc_init), &self), 0);
    // RTLD_NOLOAD returns a handle to the copy already in the process and fails if there is none,
    // so no second copy is examined. The handle still adds a reference, which dlclose gives back.
    void *lib = dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    for (const char *name : {"svc_ed_fdset", "svc_ed_fdset_crit_sect", "listenQueueLength",
                             "rpc_fd_setsize", "rpc_fd_setsize_set", "rpc_svc_mode"}) {
        SCOPED_TRACE(name);
        // dlsym on a handle searches the library's dependencies too, so a null result means that
        // none of them exports the name either.
        EXPECT_EQ(dlsym(lib, name), nullptr);
    }
    void *found = dlsym(lib, "dgettext");  // the C library's, through the dependencies
    if (found) {
        Dl_info where{};
        ASSERT_NE(dladdr(found, &where), 0);
        // The name may well be found, but the address has to lie in another file than the library
        // under test.
        EXPECT_STRNE(where.dli_fname, self.dli_fname);
    }
    dlclose(lib);
}

// Many threads whose first library call comes at the same moment, in a
// process where no key exists yet: each sees only its own bindings.
TEST(RpcStateChild, DISABLED_KeysMadeOnceUnderRacingThreads) {
    // The test needs a process in which the library was not used before. Its DISABLED_ prefix
    // keeps it out of normal runs, and KeysMadeOnceUnderRacingThreads starts it in a child.
    if (!tqtest::in_child()) GTEST_SKIP() << "runs in a child process";
    constexpr int kThreads = 64;
    // Reused for four meetings of the 64 threads: the start, after binding, before the comparison
    // and after it. A thread that left early would block the others, so the body counts errors in
    // wrong and has no fatal assertions.
    std::barrier start(kThreads);
    std::atomic<int> wrong{0};
    std::vector<RPCGlobals *> globals(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            RPCState mine{};
            start.arrive_and_wait();
            // Odd threads bind a state first and even ones ask for globals first, so both kinds of
            // first call compete to create the keys.
            if (i % 2) {
                SetRPCStatePtr(&mine);
                globals[i] = GetRPCGlobalsPtr();
            } else {
                globals[i] = GetRPCGlobalsPtr();
                SetRPCStatePtr(&mine);
            }
            // Also makes the slots of globals readable: each thread writes its own slot before
            // this point, and the others read it after the wait.
            start.arrive_and_wait();
            if (GetRPCStatePtr() != &mine || !globals[i] || GetRPCGlobalsPtr() != globals[i])
                ++wrong;
            start.arrive_and_wait();  // all blocks alive while they are compared
            // Looking at lower numbers only compares each pair once, 2016 pairs for 64 threads.
            for (int j = 0; j < i; ++j)
                if (globals[j] == globals[i]) ++wrong;
            start.arrive_and_wait();
            // The state is a local of this thread, so it is unbound before it disappears.
            SetRPCStatePtr(nullptr);
        });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    TQRPCInit();  // after the keys were made elsewhere: no effect on them
    // The main thread bound nothing, so it must see null whatever the 64 threads did.
    EXPECT_EQ(GetRPCStatePtr(), nullptr);
}

TEST(RpcStateProcess, KeysMadeOnceUnderRacingThreads) {
    // The keys are created once per process, so another attempt at the race needs a new child each
    // time.
    for (int round = 0; round < 3; ++round) {
        auto r = tqtest::run_child_test("RpcStateChild.DISABLED_KeysMadeOnceUnderRacingThreads",
                                        {{"TQ_TEST_CHILD", "1"}});
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
}

}  // namespace
