// Shared inside the server side: the transport table, the part every
// transport of this runtime keeps in its private record, and the hooks
// between the loop and the connection transports.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include <poll.h>

#include "tq/auth.h"
#include "tq/svc.h"

namespace tq::svc {

// The receive area of one call: the request handed to the dispatch procedure,
// the credential and verifier bodies and a spare area for a decoded
// credential. It lives in the transport, so that when host threads serve
// calls (RPC_SVC_MT_USER) a host thread can still read the request after the
// loop has moved on.
struct RequestArea {
    svc_req req;
    char cred[MAX_AUTH_BYTES];
    char verf[MAX_AUTH_BYTES];
    char clntcred[MAX_AUTH_BYTES];
};

// First member of the private record of every transport made here.
struct XprtCommon {
    int servtype;               // T_COTS, T_COTS_ORD or T_CLTS
    int sock;                   // socket behind xp_fd (threads other than the loop's use it)
    RequestArea area;
};

// Operation tables of the transports made here.
extern const xp_ops dg_ops;
extern const xp_ops rendezvous_ops;
extern const xp_ops conn_ops;

// The common part of a transport made here; null for any other handle.
inline XprtCommon *common_of(SVCXPRT *xprt) {
    if (xprt == nullptr || xprt->xp_p1 == nullptr) return nullptr;
    if (xprt->xp_ops != &dg_ops && xprt->xp_ops != &rendezvous_ops && xprt->xp_ops != &conn_ops)
        return nullptr;
    return static_cast<XprtCommon *>(xprt->xp_p1);
}

// The state's transport table (state->transportTable).
struct XprtTable {
    int size;                   // entries: rpc_fd_setsize + 1 when made
    int pendingConns;           // connections holding a partial or an unserved record
    SVCXPRT **entries;
    // slsvc_run serves the state: its loop sends queued replies on. Host
    // threads serving calls read it, hence atomic.
    std::atomic<bool> runLoop;
};

// The table, made on first use when create is set (null when memory runs
// out or without state).
XprtTable *table_of(RPCState *state, bool create);
// The transport entered at descriptor fd, or null.
SVCXPRT *lookup(RPCState *state, int fd);

// Connection transports: the loop's thread calls this between waits. It drops
// connections whose record is overdue and serves those that hold a whole
// request (with host threads serving calls, RPC_SVC_MT_USER, they stay
// buffered after the first). Connections marked as being served are left
// alone.
void conn_pending_pass(RPCState *state);
// How long the loop may wait before conn_pending_pass has work: -1 no limit,
// 0 a request is waiting, else milliseconds to the next record deadline.
int conn_pending_wait(RPCState *state);

// Connection transports, before the loop waits on fds (count entries made
// from the server's descriptor set): connections with queued output ask for
// POLLOUT as well, and those whose queue is over its bound for POLLOUT only.
void conn_poll_events(RPCState *state, pollfd *fds, int count);
// The loop saw POLLOUT (or an error) on connection descriptor fd: sends on
// what its queue holds.
void conn_output_ready(RPCState *state, int fd);

// svc_ed_fdset under its mutex.
void mark_served(int sock);
void unmark_served(int sock);

// Makes sure slrpc_quit releases the server parts of a state.
void ensure_cleanup_registered();

// The state a transport's argument codec logs through on the calling thread.
// When host threads serve calls (RPC_SVC_MT_USER) a host thread decodes the
// arguments of the call it serves: it logs through its own state (the loop
// thread's log buffer is not its to write), or not at all when it has none.
// Otherwise, and on the loop's own thread, the transport's state.
RPCState *codec_state(SVCXPRT *xprt);

// Runs an argument codec of the transport's stream on the calling thread's
// state (codec_state), in the given mode.
int run_args_codec(SVCXPRT *xprt, XDR *xdrs, int mode, xdrproc_t codec, void *args);

// Logging from a thread that may not own the state (host threads serving
// calls under RPC_SVC_MT_USER): formats into a buffer of its own and calls
// the state's syslog hook.
void log_detached(RPCState *state, int priority, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace tq::svc
