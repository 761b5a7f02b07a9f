// Logic shared by the datagram and the connection client, and the message
// and address size rules of the transports.
#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "rpc/clnt_internal.h"
#include "rpc/internal.h"
#include "rpc/xdr_internal.h"

namespace tq::clnt {
namespace {

// Consecutive failed waits (other than interruptions) a call tolerates.
constexpr int kMaxWaitFailures = 3;

// A client poll buffer: its capacity, then the poll descriptors. One block
// from the C allocator, held by the state and released by slrpc_quit.
struct PollBuffer {
    size_t capacity;
    pollfd fds[1];
};

size_t poll_buffer_bytes(size_t entries) {
    return offsetof(PollBuffer, fds) + entries * sizeof(pollfd);
}

// The buffer with room for the descriptor and every server descriptor.
PollBuffer *poll_buffer(void **slot) {
    size_t want = static_cast<size_t>(rpc_fd_setsize > 0 ? rpc_fd_setsize : 0) + 1;
    auto *buffer = static_cast<PollBuffer *>(*slot);
    if (buffer && buffer->capacity >= want) return buffer;
    auto *grown = static_cast<PollBuffer *>(std::realloc(buffer, poll_buffer_bytes(want)));
    if (!grown) return buffer && buffer->capacity >= 1 ? buffer : nullptr;
    grown->capacity = want;
    *slot = grown;
    return grown;
}

// Milliseconds to hand to slpoll for the time left, rounded up so that a
// wait never ends before its deadline.
int poll_timeout(int64_t leftUs) {
    if (leftUs <= 0) return 0;
    int64_t ms = (leftUs + 999) / 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace

void set_create_error(RPCState *state, int status, int word1, int word2) {
    if (!state) return;
    state->createError.cf_stat = status;
    state->createError.cf_error.ru.re_lb.s1 = word1;
    state->createError.cf_error.ru.re_lb.s2 = word2;
}

int tli_errno(RPCState *state) {
    int *p = slt_errno(state);
    return p ? *p : 0;
}

int64_t now_us() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

WaitResult wait_for_input(RPCState *state, void **pollBuffer, int fd, int64_t deadlineUs,
                          const char *who) {
    int failures = 0;
    for (;;) {
        PollBuffer *buffer = poll_buffer(pollBuffer);
        if (!buffer) return {Wait::NoMemory, 0, ENOMEM};
        pollfd *fds = buffer->fds;
        fds[0] = pollfd{fd, kWaitEvents, 0};
        int count = 1;
        TqWaitHook hook = state->waitHook;
        if (hook) {
            int limit = static_cast<int>(buffer->capacity - 1);
            count += __rpc_select_to_poll(limit, state->serverFdset, fds + 1);
        }

        int64_t left = deadlineUs - now_us();
        int ready = slpoll(state, fds, count, poll_timeout(left));
        if (ready < 0) {
            int err = errno;
            if (err == EINTR) continue;
            if (err == EBADF) return {Wait::Failed, 0, err};
            if (++failures >= kMaxWaitFailures) {
                errno = err;
                slrpc_syslog(state, kLogErr, "%s: poll failed: %m", who);
                return {Wait::Failed, 0, err};
            }
            errno = 0;
            continue;
        }
        failures = 0;
        if (ready > 0 && fds[0].revents != 0) return {Wait::Ready, fds[0].revents, 0};
        if (ready > 0 && hook) hook(fds + 1, count - 1);
        if (now_us() >= deadlineUs) return {Wait::TimedOut, 0, 0};
    }
}

void prepare_reply(rpc_msg &reply, xdrproc_t proc, void *where) {
    std::memset(&reply, 0, sizeof reply);
    reply.acpted_rply.ar_verf.oa_flavor = AUTH_NONE;
    reply.acpted_rply.ar_verf.oa_base = nullptr;
    reply.acpted_rply.ar_verf.oa_length = 0;
    reply.acpted_rply.ar_results.where = where;
    reply.acpted_rply.ar_results.proc = proc;
}

void settle_reply(AUTH *auth, rpc_msg &reply, rpc_err &err) {
    __seterr_reply(&reply, &err);
    if (err.re_status == RPC_SUCCESS && !AUTH_VALIDATE(auth, &reply.acpted_rply.ar_verf)) {
        err.re_status = RPC_AUTHERROR;
        err.ru.re_why = kAuthInvalidResp;
    }
}

void release_verifier(RPCState *state, rpc_msg &reply) {
    // Only an accepted reply has a verifier: in a denied one the same bytes
    // hold the rejection's fields.
    if (reply.rm_reply.rp_stat != MSG_ACCEPTED) return;
    opaque_auth &verf = reply.acpted_rply.ar_verf;
    if (verf.oa_base == nullptr) return;
    slxdr_free(state, reinterpret_cast<xdrproc_t>(xdr_opaque_auth), &verf);
    verf.oa_base = nullptr;
}

int common_control(const ControlView &view, unsigned int request, void *info) {
    switch (request) {
    case CLSET_FD_CLOSE: *view.closeOnDestroy = 1; return 1;
    case CLSET_FD_NCLOSE: *view.closeOnDestroy = 0; return 1;
    default: break;
    }
    if (!info) return 0;
    auto *word = static_cast<uint32_t *>(info);
    switch (request) {
    case CLGET_SERVER_ADDR:
        if (view.address->len) std::memcpy(info, view.address->buf, view.address->len);
        return 1;
    case CLGET_FD: *static_cast<int *>(info) = view.fd; return 1;
    case CLGET_SVC_ADDR: *static_cast<netbuf *>(info) = *view.address; return 1;
    case CLGET_XID: *word = load_be32(view.header); return 1;
    case CLSET_XID:
        store_be32(view.header, *word + static_cast<uint32_t>(view.xidBias));
        return 1;
    case CLGET_VERS: *word = load_be32(view.header + 16); return 1;
    case CLSET_VERS: store_be32(view.header + 16, *word); return 1;
    case CLGET_PROG: *word = load_be32(view.header + 12); return 1;
    case CLSET_PROG: store_be32(view.header + 12, *word); return 1;
    default: return -1;
    }
}

void release_names(CLIENT *client) {
    if (client->cl_netid && client->cl_netid[0]) std::free(client->cl_netid);
    if (client->cl_tp && client->cl_tp[0]) std::free(client->cl_tp);
    client->cl_netid = nullptr;
    client->cl_tp = nullptr;
}

}  // namespace tq::clnt

extern "C" {

unsigned int __rpc_get_t_size(unsigned int requested, int64_t tsdu) noexcept {
    if (tsdu < T_INFINITE) return 0;
    if (requested == 0) {
        if (tsdu == T_INFINITE || tsdu == 0) return 8192;
        return tsdu > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(tsdu);
    }
    if (tsdu > 0 && static_cast<int64_t>(requested) > tsdu) return static_cast<unsigned int>(tsdu);
    return requested;
}

unsigned int __rpc_get_a_size(int64_t size) noexcept {
    if (size >= 0) return size > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(size);
    return size == -1 ? 1024 : 0;
}

}  // extern "C"
