// The per-thread RPC state: process set-up, thread binding, identity, memory
// hooks and logging, and the process-wide values of the runtime.
#include "tq/rpcstate.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "rpc/internal.h"
#include "tq/tli.h"

static_assert(sizeof(RPCState) == 2680, "RPCState is part of the binary interface");

extern "C" {
int rpc_fd_setsize = 64;
int rpc_fd_setsize_set = 0;
int rpc_svc_mode = 0;
int listenQueueLength = 0;
uint64_t svc_ed_fdset[TQ_FDSET_BITS / 64];
// Statically initialised (default attributes) so that it is usable whether or
// not the host has called TQRPCInit yet.
pthread_mutex_t svc_ed_fdset_crit_sect = PTHREAD_MUTEX_INITIALIZER;
}

namespace {

int isInitialized = 0;
pthread_once_t initOnce = PTHREAD_ONCE_INIT;

// The two thread-specific keys, made once whichever call needs them first,
// and a third that holds the RPCGlobals blocks the library made for a thread,
// so that they go when the thread ends (whatever the host bound since; a
// block the host bound itself stays the host's).
pthread_once_t keysOnce = PTHREAD_ONCE_INIT;
pthread_key_t stateKey;
pthread_key_t globalsKey;
pthread_key_t ownGlobalsKey;
bool stateKeyMade = false;
bool globalsKeyMade = false;
bool ownGlobalsKeyMade = false;

// A block made by GetRPCGlobalsPtr, chained to the ones made before it on
// the same thread (the host may have unbound them and still use them).
struct OwnGlobals {
    RPCGlobals globals;
    OwnGlobals *older;
};

void release_own_globals(void *value) {
    RPCGlobals *bound = globalsKeyMade ? static_cast<RPCGlobals *>(pthread_getspecific(globalsKey))
                                       : nullptr;
    for (auto *o = static_cast<OwnGlobals *>(value); o;) {
        OwnGlobals *older = o->older;
        if (bound == &o->globals) pthread_setspecific(globalsKey, nullptr);
        std::free(o->globals.selectBuffer);
        std::free(o);
        o = older;
    }
}

void make_keys() {
    stateKeyMade = pthread_key_create(&stateKey, nullptr) == 0;
    globalsKeyMade = pthread_key_create(&globalsKey, nullptr) == 0;
    ownGlobalsKeyMade = pthread_key_create(&ownGlobalsKey, release_own_globals) == 0;
}

void ensure_keys() { pthread_once(&keysOnce, make_keys); }

int read_listen_queue_length() {
    const char *text = std::getenv("TQS_LISTEN_QUEUE_LENGTH");
    if (!text) return 0;
    long value = std::strtol(text, nullptr, 10);
    if (value < 0) return 0;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void init_process() {
    ensure_keys();
    listenQueueLength = read_listen_queue_length();
    isInitialized = 1;
}

// Release routines of the subsystems that keep their own members in a state.
constexpr int kMaxCleanups = 16;
std::mutex cleanupLock;
tq::StateCleanup cleanups[kMaxCleanups];
int cleanupCount = 0;

void *malloc_hook(size_t size, void *) { return size == 0 ? nullptr : std::malloc(size); }
void free_hook(void *block, void *) { std::free(block); }

RPCState *init_common(RPCState *existing, bool override, int limit, TqAllocHook allocHook,
                      TqFreeHook freeHook, void *hookData, TqPrintHook printHook,
                      void *userData, void *h1, void *h2, void *h3, void *h4, void *h5) {
    if (existing) return existing;
    if (!allocHook || !freeHook) return nullptr;
    auto *state = static_cast<RPCState *>(allocHook(sizeof(RPCState), hookData));
    if (!state) return nullptr;
    std::memset(state, 0, sizeof *state);
    state->allocHook = allocHook;
    state->freeHook = freeHook;
    state->hookData = hookData;
    state->printHook = printHook;
    state->userData = userData;
    state->hostValues[0] = h1;
    state->hostValues[1] = h2;
    state->hostValues[2] = h3;
    state->hostValues[3] = h4;
    state->hostValues[4] = h5;
    int rc = override ? tli_init_override(state, limit) : tli_init(state);
    if (rc != 0) {
        freeHook(state, hookData);
        return nullptr;
    }
    return state;
}

template <typename T>
void free_member(T *&member) {
    std::free(member);
    member = nullptr;
}

// The system's text for an error number, "Unknown error" when it has none.
const char *error_text(int err, char *buffer, size_t size) {
    if (!strerrordesc_np(err)) return "Unknown error";
    return strerror_r(err, buffer, size);
}

// The format with each "%m" replaced by text (its '%' doubled, so that the
// text is printed as it is); "%%" stays an escaped percent sign. Null when
// memory runs out.
char *expand_format(const char *format, const char *text) {
    size_t textLen = 0;
    for (const char *t = text; *t; ++t) textLen += *t == '%' ? 2 : 1;
    size_t need = 1;
    for (const char *f = format; *f;) {
        if (f[0] == '%' && f[1] == 'm') {
            need += textLen;
            f += 2;
        } else if (f[0] == '%' && f[1] == '%') {
            need += 2;
            f += 2;
        } else {
            need += 1;
            f += 1;
        }
    }
    char *out = static_cast<char *>(std::malloc(need));
    if (!out) return nullptr;
    char *o = out;
    for (const char *f = format; *f;) {
        if (f[0] == '%' && f[1] == 'm') {
            for (const char *t = text; *t; ++t) {
                if (*t == '%') *o++ = '%';
                *o++ = *t;
            }
            f += 2;
        } else if (f[0] == '%' && f[1] == '%') {
            *o++ = *f++;
            *o++ = *f++;
        } else {
            *o++ = *f++;
        }
    }
    *o = '\0';
    return out;
}

constexpr char kVersionText[] = "DODUV\t%d.%02d    Aug 17 2010  02:35:51";
constexpr int kUtsFieldSize = 65;

}  // namespace

namespace tq {

bool served_fd_marked(int fd) {
    if (fd < 0 || fd >= TQ_FDSET_BITS) return false;
    pthread_mutex_lock(&svc_ed_fdset_crit_sect);
    bool marked = fdset_test(svc_ed_fdset, static_cast<unsigned>(fd));
    pthread_mutex_unlock(&svc_ed_fdset_crit_sect);
    return marked;
}

bool register_state_cleanup(StateCleanup cleanup) {
    if (!cleanup) return false;
    std::lock_guard<std::mutex> hold(cleanupLock);
    for (int i = 0; i < cleanupCount; ++i)
        if (cleanups[i] == cleanup) return true;
    if (cleanupCount == kMaxCleanups) return false;
    cleanups[cleanupCount++] = cleanup;
    return true;
}

}  // namespace tq

extern "C" {

void TQRPCInit(void) noexcept { pthread_once(&initOnce, init_process); }

RPCState *slrpc_init(RPCState *existing, TqAllocHook allocHook, TqFreeHook freeHook,
                     void *hookData, TqPrintHook printHook, void *userData, void *host1,
                     void *host2, void *host3, void *host4, void *host5) noexcept {
    return init_common(existing, false, 0, allocHook, freeHook, hookData, printHook, userData,
                       host1, host2, host3, host4, host5);
}

RPCState *slrpc_init_override(RPCState *existing, int descriptorLimit, TqAllocHook allocHook,
                              TqFreeHook freeHook, void *hookData, TqPrintHook printHook,
                              void *userData, void *host1, void *host2, void *host3,
                              void *host4, void *host5) noexcept {
    return init_common(existing, true, descriptorLimit, allocHook, freeHook, hookData,
                       printHook, userData, host1, host2, host3, host4, host5);
}

int slrpc_quit(RPCState *state) noexcept {
    if (!state) return 1;
    // The subsystems that keep their own members in the state (client call
    // cache, transport table, callouts, loopback netconfig, rpcbind address
    // cache, created transports, registered programs) release them through
    // their registered routines, while the TLI descriptors are still open.
    tq::StateCleanup run[kMaxCleanups];
    int n;
    {
        std::lock_guard<std::mutex> hold(cleanupLock);
        n = cleanupCount;
        for (int i = 0; i < n; ++i) run[i] = cleanups[i];
    }
    for (int i = 0; i < n; ++i) run[i](state);

    tli_uninit(state);
    // Plain blocks from the C allocator that are still held.
    free_member(state->authNone);
    free_member(state->dgPollBuffer);
    free_member(state->vcPollBuffer);
    free_member(state->errorText);
    free_member(state->dgNetid);
    free_member(state->vcNetid);
    free_member(state->loopbackHost);

    // The thread must not keep a binding to the released block.
    if (GetRPCStatePtr() == state) SetRPCStatePtr(nullptr);
    state->freeHook(state, state->hookData);
    return 1;
}

int InitializeRpcAndWinsock(void) noexcept {
    RPCState *state = slrpc_init(GetRPCStatePtr(), malloc_hook, free_hook, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    SetRPCStatePtr(state);
    return state ? 0 : -1;
}

int InitializeRpcAndWinsockOverride(int descriptorLimit) noexcept {
    RPCState *state =
        slrpc_init_override(GetRPCStatePtr(), descriptorLimit, malloc_hook, free_hook, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    SetRPCStatePtr(state);
    return state ? 0 : -1;
}

RPCState *SetRPCStatePtr(RPCState *state) noexcept {
    ensure_keys();
    if (stateKeyMade) pthread_setspecific(stateKey, state);
    return state;
}

RPCState *GetRPCStatePtr(void) noexcept {
    ensure_keys();
    return stateKeyMade ? static_cast<RPCState *>(pthread_getspecific(stateKey)) : nullptr;
}

RPCGlobals *SetRPCGlobalsPtr(RPCGlobals *block) noexcept {
    ensure_keys();
    if (globalsKeyMade) pthread_setspecific(globalsKey, block);
    return block;
}

RPCGlobals *GetRPCGlobalsPtr(void) noexcept {
    ensure_keys();
    if (!globalsKeyMade) return nullptr;
    if (auto *g = static_cast<RPCGlobals *>(pthread_getspecific(globalsKey))) return g;
    auto *o = static_cast<OwnGlobals *>(std::calloc(1, sizeof(OwnGlobals)));
    if (!o) return nullptr;
    if (pthread_setspecific(globalsKey, &o->globals) != 0) {
        std::free(o);
        return nullptr;
    }
    if (ownGlobalsKeyMade) {
        o->older = static_cast<OwnGlobals *>(pthread_getspecific(ownGlobalsKey));
        pthread_setspecific(ownGlobalsKey, o);
    }
    return &o->globals;
}

void slrpc_set_user(RPCState *state, int pid, int euid, int egid, int groupCount,
                    const int *groups) noexcept {
    if (!state) return;
    state->pid = pid;
    state->euid = euid;
    state->egid = egid;
    int n = groupCount < 0 || !groups ? 0 : groupCount > TQ_MAX_GROUPS ? TQ_MAX_GROUPS : groupCount;
    state->groupCount = n;
    for (int i = 0; i < n; ++i) state->groups[i] = groups[i];
}

int slgetpid(RPCState *state) noexcept { return state ? state->pid : -1; }
int slgeteuid(RPCState *state) noexcept { return state ? state->euid : -1; }
int slgetegid(RPCState *state) noexcept { return state ? state->egid : -1; }

int slgetgroups(RPCState *state, int limit, int64_t *out) noexcept {
    if (!state || !out || limit <= 0) return 0;
    int n = limit < state->groupCount ? limit : state->groupCount;
    for (int i = 0; i < n; ++i) out[i] = state->groups[i];
    return n;
}

uint64_t *slsvc_fdset(RPCState *state) noexcept { return state ? state->serverFdset : nullptr; }

struct rpc_createerr *slrpc_createerr(RPCState *state) noexcept {
    return state ? &state->createError : nullptr;
}

void *slrpc_mem_alloc(RPCState *state, size_t size) noexcept {
    if (!state || !state->allocHook) return nullptr;
    return state->allocHook(size, state->hookData);
}

void slrpc_mem_free(RPCState *state, void *block) noexcept {
    if (!state || !state->freeHook) return;
    state->freeHook(block, state->hookData);
}

void *slrpc_mem_calloc(RPCState *state, size_t count, size_t size) noexcept {
    return std::calloc(count, size);
}

char *slrpc_strdup(RPCState *state, const char *text) noexcept {
    return text ? strdup(text) : nullptr;
}

void slrpc_set_syslog(RPCState *state, TqSyslogHook hook) noexcept {
    if (state) state->syslogHook = hook;
}

void slrpc_vsyslog(RPCState *state, int priority, const char *format, va_list arguments) noexcept {
    if (!state || !state->syslogHook || !format) return;
    char buffer[256];
    const char *text = error_text(errno, buffer, sizeof buffer);
    char *expanded = expand_format(format, text);
    if (!expanded) return;  // no memory: the message is dropped
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    std::vsnprintf(state->syslogBuffer, sizeof state->syslogBuffer, expanded, arguments);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    state->syslogHook(priority, state->syslogBuffer, state->userData);
    std::free(expanded);
}

int slrpc_syslog(RPCState *state, int priority, const char *format, ...) noexcept {
    va_list arguments;
    va_start(arguments, format);
    slrpc_vsyslog(state, priority, format, arguments);
    va_end(arguments);
    return 0;
}

char *rpc_version(char *buffer, size_t size) noexcept {
    if (!buffer || size == 0) return buffer;
    char text[64];
    int len = std::snprintf(text, sizeof text, kVersionText, 2, 1);
    if (len > 0 && static_cast<size_t>(len) < size)
        std::memcpy(buffer, text, static_cast<size_t>(len) + 1);
    else
        buffer[0] = '\0';
    return buffer;
}

char *dgettext(const char *domain, const char *message) noexcept {
    return const_cast<char *>(message);
}

int _uname(void *info) noexcept {
    if (!info) {
        errno = EFAULT;
        return -1;
    }
    char *node = static_cast<char *>(info) + kUtsFieldSize;
    int rc = gethostname(node, kUtsFieldSize);
    node[kUtsFieldSize - 1] = '\0';
    return rc;
}

}  // extern "C"
