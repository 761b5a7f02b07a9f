// Logic shared by the datagram and the connection client: creation errors,
// time arithmetic, the wait for input, the outcome of a decoded reply and
// the control requests both transports answer alike.
#pragma once

#include <poll.h>
#include <sys/time.h>
#include <syslog.h>

#include <cstdint>

#include "tq/auth.h"
#include "tq/clnt.h"
#include "tq/rpc_msg.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"

namespace tq::clnt {

// Reason of RPC_AUTHERROR when the server's verifier is refused.
inline constexpr int kAuthInvalidResp = 6;
// Largest seconds value a time-out or interval may carry.
inline constexpr long kMaxSeconds = 100000000;
// Requested events of the client waits: every kind of input.
inline constexpr short kWaitEvents = POLLIN | POLLPRI | POLLRDNORM | POLLRDBAND;

// Creation error of the state: status and the two detail words (errno,
// t_errno).
void set_create_error(RPCState *state, int status, int word1, int word2);

// Status and detail words of a client's error record.
inline void set_error(rpc_err &err, int status, int word1, int word2) {
    err.re_status = status;
    err.ru.re_lb.s1 = word1;
    err.ru.re_lb.s2 = word2;
}

// The TLI error of the state (0 without a table).
int tli_errno(RPCState *state);

// --- Time -------------------------------------------------------------------

// Microseconds of the monotonic clock.
int64_t now_us();
// A time value in microseconds. Each part is first held to a thousand times
// the longest time the runtime accepts, so that neither the product nor a
// deadline made from it can wrap.
inline int64_t tv_to_us(const timeval &tv) {
    constexpr int64_t kLimit = int64_t{1000} * kMaxSeconds;
    auto held = [](int64_t v) { return v > kLimit ? kLimit : v < -kLimit ? -kLimit : v; };
    return held(tv.tv_sec) * 1000000 + held(tv.tv_usec);
}
inline timeval us_to_tv(int64_t us) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(us / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
    return tv;
}
// Seconds within [minimum, kMaxSeconds] and microseconds within
// [minimum, 1000000].
inline bool time_in_range(const timeval &tv, long minimum) {
    return tv.tv_sec >= minimum && tv.tv_sec <= kMaxSeconds && tv.tv_usec >= minimum &&
           tv.tv_usec <= 1000000;
}

// --- Waiting for input ------------------------------------------------------

enum class Wait {
    Ready,       // the descriptor is readable (events in revents)
    TimedOut,    // the deadline passed
    Failed,      // the wait failed (errno in err)
    NoMemory     // the state's poll buffer could not be made
};

struct WaitResult {
    Wait kind;
    short revents;
    int err;
};

// Waits until TLI descriptor fd has input or the monotonic deadline (in
// microseconds) passes. The poll descriptors live in *pollBuffer, one of the
// state's two client poll buffers, made on first use with room for the
// descriptor and the server descriptor set. While the state's wait hook is
// set, the server descriptors are watched too and handed to the hook when
// only they are ready. Interruptions resume with the time that is left; any
// other failure that repeats ends the wait with a log line naming who.
WaitResult wait_for_input(RPCState *state, void **pollBuffer, int fd, int64_t deadlineUs,
                          const char *who);

// --- Replies ----------------------------------------------------------------

// Prepares a reply record for decoding: no verifier body yet, results into
// where by proc.
void prepare_reply(rpc_msg &reply, xdrproc_t proc, void *where);

// The call's status from a decoded reply, into err: the reply's own status,
// or RPC_AUTHERROR (invalid server verifier) when an accepted reply's
// verifier is refused by auth.
void settle_reply(AUTH *auth, rpc_msg &reply, rpc_err &err);

// Releases the verifier body decoding gave an accepted reply.
void release_verifier(RPCState *state, rpc_msg &reply);

// --- Control ----------------------------------------------------------------

// What the shared control requests need of a transport's private data.
struct ControlView {
    int fd;
    int *closeOnDestroy;
    netbuf *address;
    char *header;          // pre-encoded call header: xid, direction, version, program, version
    int32_t xidBias;       // CLSET_XID stores the given id plus this
};

// Answers CLSET_FD_CLOSE, CLSET_FD_NCLOSE, CLGET_SERVER_ADDR, CLGET_FD,
// CLGET_SVC_ADDR, CLGET_XID, CLSET_XID and the version and program requests:
// 1 done, 0 refused, -1 when the request is not one of them.
int common_control(const ControlView &view, unsigned int request, void *info);

// Releases the network id and device of a handle when it owns them.
void release_names(CLIENT *client);

}  // namespace tq::clnt
