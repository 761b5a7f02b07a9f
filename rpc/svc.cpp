// The server registry (callouts by program, version and network id), the
// transport table, the ONC RPC replies, the dispatch of a received call and
// the request service under the loop.
#include "tq/svc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rpc/internal.h"
#include "rpc/svc_internal.h"
#include "tq/netconfig.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"

namespace tq::svc {
namespace {

// One registration, owned by the state's callout list (newest first).
struct Callout {
    Callout *next;
    uint32_t prog;
    uint32_t vers;
    svc_dispatch_t dispatch;
    char *netid;                // owned, or null = any
};

Callout *callouts_of(RPCState *state) { return static_cast<Callout *>(state->callouts); }
void set_callouts(RPCState *state, Callout *head) { state->callouts = head; }

bool netids_match(const char *a, const char *b) {
    return a == nullptr || b == nullptr || std::strcmp(a, b) == 0;
}

// The registration of program and version whose network id matches netid.
Callout *find_callout(RPCState *state, uint32_t prog, uint32_t vers, const char *netid) {
    for (Callout *c = callouts_of(state); c; c = c->next)
        if (c->prog == prog && c->vers == vers && netids_match(c->netid, netid)) return c;
    return nullptr;
}

char *copy_text(const char *text) {
    if (text == nullptr) return nullptr;
    return strdup(text);
}

// The registry steps shared by tq_svc_reg and tq_svc_register: 1 when the
// pair is registered for the transport, 0 when refused or out of memory.
bool add_callout(SVCXPRT *xprt, uint32_t prog, uint32_t vers, svc_dispatch_t dispatch,
                 const netconfig *nconf) {
    RPCState *state = xprt->xp_state;
    ensure_cleanup_registered();
    const char *source = xprt->xp_netid;
    if (source == nullptr && nconf != nullptr) source = nconf->nc_netid;
    // A descriptor carries no entry of its own (__rpcgettp is always null),
    // so no further source exists.
    char *netid = nullptr;
    if (source != nullptr && (netid = copy_text(source)) == nullptr) return false;

    if (Callout *found = find_callout(state, prog, vers, netid)) {
        std::free(netid);
        return found->dispatch == dispatch;
    }
    auto *c = static_cast<Callout *>(std::calloc(1, sizeof(Callout)));
    if (c == nullptr) {
        std::free(netid);
        return false;
    }
    c->prog = prog;
    c->vers = vers;
    c->dispatch = dispatch;
    c->netid = netid;
    c->next = callouts_of(state);
    set_callouts(state, c);
    if (xprt->xp_netid == nullptr && netid != nullptr) xprt->xp_netid = copy_text(netid);
    return true;
}

// Removes every registration of the pair; returns how many.
int remove_callouts(RPCState *state, uint32_t prog, uint32_t vers) {
    int removed = 0;
    Callout *prev = nullptr;
    for (Callout *c = callouts_of(state); c;) {
        Callout *next = c->next;
        if (c->prog == prog && c->vers == vers) {
            if (prev) {
                prev->next = next;
            } else {
                set_callouts(state, next);
            }
            std::free(c->netid);
            std::free(c);
            ++removed;
        } else {
            prev = c;
        }
        c = next;
    }
    return removed;
}

// Releases the server parts of a state: every transport in the table, the
// table and the callouts. Run by slrpc_quit while the TLI table is open.
void release_server(RPCState *state) {
    if (auto *t = static_cast<XprtTable *>(state->transportTable)) {
        for (int fd = 0; fd < t->size; ++fd)
            if (SVCXPRT *x = t->entries[fd]) {
                SVC_DESTROY(x);
                t->entries[fd] = nullptr;  // a foreign transport may not unregister
            }
        std::free(t->entries);
        std::free(t);
        state->transportTable = nullptr;
    }
    while (Callout *c = callouts_of(state)) {
        set_callouts(state, c->next);
        std::free(c->netid);
        std::free(c);
    }
}

// An accepted reply of the given status to the current call.
int accepted(SVCXPRT *xprt, int32_t status, rpc_msg *msg) {
    msg->rm_direction = REPLY;
    msg->rm_reply.rp_stat = MSG_ACCEPTED;
    msg->acpted_rply.ar_verf = xprt->xp_verf;
    msg->acpted_rply.ar_stat = status;
    return SVC_REPLY(xprt, msg);
}

int accepted(SVCXPRT *xprt, int32_t status) {
    if (xprt == nullptr) return 0;
    rpc_msg msg{};
    return accepted(xprt, status, &msg);
}

bool is_connection(SVCXPRT *xprt) {
    if (XprtCommon *c = common_of(xprt)) return c->servtype == T_COTS || c->servtype == T_COTS_ORD;
    t_info info;
    if (slt_getinfo(xprt->xp_state, xprt->xp_fd, &info) != 0) return false;
    return info.servtype == T_COTS || info.servtype == T_COTS_ORD;
}

int socket_of_xprt(SVCXPRT *xprt) {
    if (XprtCommon *c = common_of(xprt)) return c->sock;
    return slt_getsock(xprt->xp_state, xprt->xp_fd);
}

// Hands the call to the callout's procedure; in server mode 2 on the
// transport dup gives, a connection being set aside until slsvc_done.
void call_out(const Callout *c, svc_req *r, SVCXPRT *xprt) {
    if (rpc_svc_mode != RPC_SVC_MT_USER) {
        c->dispatch(r, xprt);
        return;
    }
    SVCXPRT *target = xprt->xp_ops->xp_dup ? SVC_DUP(r, xprt) : xprt;
    if (target == nullptr) {
        // No copy to hand over: the call is answered here and not served.
        tq_svcerr_systemerr(xprt);
        return;
    }
    if (is_connection(xprt) && xprt->xp_fd < rpc_fd_setsize) {
        int sock = socket_of_xprt(xprt);
        if (sock >= 0) mark_served(sock);
    }
    svc_req *request = r;
    if (XprtCommon *tc = common_of(target)) request = &tc->area.req;
    c->dispatch(request, target);
}

// Finds the registration of the call and dispatches it, or sends the error
// reply for an unknown program or version.
void dispatch(RPCState *state, SVCXPRT *xprt, svc_req *r) {
    bool progFound = false;
    uint32_t low = ~0u;
    uint32_t high = 0;
    for (Callout *c = callouts_of(state); c; c = c->next) {
        if (c->prog != r->rq_prog) continue;
        progFound = true;
        bool sameNet = netids_match(c->netid, xprt->xp_netid);
        if (c->vers == r->rq_vers) {
            if (sameNet) {
                call_out(c, r, xprt);
                return;
            }
            progFound = false;
        }
        if (c->vers < low) low = c->vers;
        if (c->vers > high) high = c->vers;
    }
    if (progFound) {
        if ((xprt->xp_flags & SVC_VERSQUIET) == 0) svcerr_progvers(xprt, low, high);
    } else {
        svcerr_noprog(xprt);
    }
}

}  // namespace

XprtTable *table_of(RPCState *state, bool create) {
    if (state == nullptr) return nullptr;
    auto *t = static_cast<XprtTable *>(state->transportTable);
    if (t != nullptr || !create) return t;
    ensure_cleanup_registered();
    t = static_cast<XprtTable *>(std::calloc(1, sizeof(XprtTable)));
    if (t == nullptr) return nullptr;
    t->size = rpc_fd_setsize + 1;
    t->entries = static_cast<SVCXPRT **>(std::calloc(static_cast<size_t>(t->size), sizeof(SVCXPRT *)));
    if (t->entries == nullptr) {
        std::free(t);
        return nullptr;
    }
    state->transportTable = t;
    return t;
}

SVCXPRT *lookup(RPCState *state, int fd) {
    XprtTable *t = table_of(state, false);
    if (t == nullptr || fd < 0 || fd >= t->size) return nullptr;
    return t->entries[fd];
}

void mark_served(int sock) {
    if (sock < 0 || sock >= TQ_FDSET_BITS) return;
    pthread_mutex_lock(&svc_ed_fdset_crit_sect);
    fdset_set(svc_ed_fdset, static_cast<unsigned>(sock));
    pthread_mutex_unlock(&svc_ed_fdset_crit_sect);
}

void unmark_served(int sock) {
    if (sock < 0 || sock >= TQ_FDSET_BITS) return;
    pthread_mutex_lock(&svc_ed_fdset_crit_sect);
    fdset_clear(svc_ed_fdset, static_cast<unsigned>(sock));
    pthread_mutex_unlock(&svc_ed_fdset_crit_sect);
}

void ensure_cleanup_registered() {
    static const bool registered = register_state_cleanup(release_server);
    (void)registered;
}

void log_detached(RPCState *state, int priority, const char *format, ...) {
    if (state == nullptr || state->syslogHook == nullptr) return;
    char text[TQ_SYSLOG_BUFSIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    state->syslogHook(priority, text, state->userData);
}

}  // namespace tq::svc

using namespace tq;
using namespace tq::svc;

extern "C" {

// --- Transport table ----------------------------------------------------------

void xprt_register(SVCXPRT *xprt) noexcept {
    if (xprt == nullptr) return;
    RPCState *state = xprt->xp_state;
    XprtTable *t = table_of(state, true);
    if (t == nullptr) return;
    int fd = xprt->xp_fd;
    if (fd < 0) return;
    if (fd < t->size && fd < rpc_fd_setsize + 1) t->entries[fd] = xprt;
    if (fd < t->size - 1 && fd < rpc_fd_setsize && fd < TQ_FDSET_BITS)
        fdset_set(state->serverFdset, static_cast<unsigned>(fd));
}

void xprt_unregister(SVCXPRT *xprt) noexcept {
    if (xprt == nullptr) return;
    RPCState *state = xprt->xp_state;
    XprtTable *t = table_of(state, false);
    int fd = xprt->xp_fd;
    if (t == nullptr || fd < 0 || fd >= rpc_fd_setsize || fd >= t->size) return;
    if (t->entries[fd] != xprt) return;
    t->entries[fd] = nullptr;
    if (fd < TQ_FDSET_BITS) fdset_clear(state->serverFdset, static_cast<unsigned>(fd));
}

// --- Registry -----------------------------------------------------------------

int tq_svc_reg(SVCXPRT *xprt, uint32_t program, uint32_t version, svc_dispatch_t dispatch,
               const struct netconfig *nconf) noexcept {
    if (xprt == nullptr || xprt->xp_state == nullptr || dispatch == nullptr) return 0;
    if (!add_callout(xprt, program, version, dispatch, nconf)) return 0;
    if (nconf == nullptr) return 1;
    return slrpcb_set(xprt->xp_state, program, version, nconf, &xprt->xp_ltaddr);
}

int tq_svc_register(SVCXPRT *xprt, uint32_t program, uint32_t version, svc_dispatch_t dispatch,
                    int protocol) noexcept {
    if (xprt == nullptr || xprt->xp_state == nullptr || dispatch == nullptr) return 0;
    if (!add_callout(xprt, program, version, dispatch, nullptr)) return 0;
    if (protocol == 0) return 1;
    return slpmap_set(xprt->xp_state, program, version, protocol,
                      static_cast<unsigned short>(xprt->xp_port));
}

void slsvc_unreg(RPCState *state, uint32_t program, uint32_t version) noexcept {
    if (state == nullptr) return;
    slrpcb_unset(state, program, version, nullptr);
    remove_callouts(state, program, version);
}

void slsvc_unregister(RPCState *state, uint32_t program, uint32_t version) noexcept {
    if (state == nullptr) return;
    int removed = remove_callouts(state, program, version);
    for (int i = 0; i < removed; ++i) slpmap_unset(state, program, version);
}

// --- Replies ------------------------------------------------------------------

int tq_svc_sendreply(SVCXPRT *xprt, xdrproc_t codec, void *results) noexcept {
    if (xprt == nullptr) return 0;
    rpc_msg msg{};
    msg.acpted_rply.ar_results.where = results;
    msg.acpted_rply.ar_results.proc = codec ? codec : reinterpret_cast<xdrproc_t>(tq_xdr_void);
    return accepted(xprt, SUCCESS, &msg);
}

int svcerr_noprog(SVCXPRT *xprt) noexcept { return accepted(xprt, PROG_UNAVAIL); }

int svcerr_progvers(SVCXPRT *xprt, uint32_t lowest, uint32_t highest) noexcept {
    if (xprt == nullptr) return 0;
    rpc_msg msg{};
    msg.acpted_rply.ar_vers.low = lowest;
    msg.acpted_rply.ar_vers.high = highest;
    return accepted(xprt, PROG_MISMATCH, &msg);
}

int tq_svcerr_noproc(SVCXPRT *xprt) noexcept { return accepted(xprt, PROC_UNAVAIL); }

int tq_svcerr_decode(SVCXPRT *xprt) noexcept { return accepted(xprt, GARBAGE_ARGS); }

int tq_svcerr_systemerr(SVCXPRT *xprt) noexcept { return accepted(xprt, SYSTEM_ERR); }

int tq_svcerr_auth(SVCXPRT *xprt, int why) noexcept {
    if (xprt == nullptr) return 0;
    rpc_msg msg{};
    msg.rm_direction = REPLY;
    msg.rm_reply.rp_stat = MSG_DENIED;
    msg.rjcted_rply.rj_stat = AUTH_ERROR;
    msg.rjcted_rply.rj_why = why;
    return SVC_REPLY(xprt, &msg);
}

int tq_svcerr_weakauth(SVCXPRT *xprt) noexcept { return tq_svcerr_auth(xprt, 5); }

void svc_versquiet(SVCXPRT *xprt) noexcept {
    if (xprt != nullptr) xprt->xp_flags |= SVC_VERSQUIET;
}

// --- Request service ------------------------------------------------------------

void slsvc_getreq_common(RPCState *state, int fd) noexcept {
    if (state == nullptr) return;
    SVCXPRT *xprt = lookup(state, fd);
    if (xprt == nullptr) {
        slrpc_syslog(state, 3, "svc_getreqset: No transport handle for fd %d", fd);
        return;
    }
    RequestArea spare;  // for a transport not made by this runtime
    for (;;) {
        XprtCommon *common = common_of(xprt);
        RequestArea *area = common ? &common->area : &spare;
        rpc_msg msg{};
        msg.rm_call.cb_cred.oa_base = area->cred;
        msg.rm_call.cb_verf.oa_base = area->verf;
        if (SVC_RECV(xprt, &msg)) {
            svc_req *r = &area->req;
            r->rq_xprt = xprt;
            r->rq_prog = msg.rm_call.cb_prog;
            r->rq_vers = msg.rm_call.cb_vers;
            r->rq_proc = msg.rm_call.cb_proc;
            r->rq_cred = msg.rm_call.cb_cred;
            r->rq_clntcred = area->clntcred;
            dispatch(state, xprt, r);
            if (rpc_svc_mode == RPC_SVC_MT_USER) return;
        }
        if (lookup(state, fd) != xprt) return;  // the dispatch procedure destroyed it
        switch (SVC_STAT(xprt)) {
        case XPRT_DIED: SVC_DESTROY(xprt); return;
        case XPRT_MOREREQS: continue;
        default: return;
        }
    }
}

int slsvc_getreq_poll(RPCState *state, struct pollfd *fds, int ready) noexcept {
    if (state == nullptr || fds == nullptr) return 0;
    int handled = 0;
    int i = 0;
    for (; i < rpc_fd_setsize && handled < ready; ++i) {
        pollfd &p = fds[i];
        int sock = slt_getsock(state, p.fd);
        if (sock < 0) continue;
        if (p.revents == 0) continue;
        if (rpc_svc_mode == RPC_SVC_MT_USER && served_fd_marked(sock)) continue;
        ++handled;
        if (p.revents & POLLNVAL) {
            if (p.fd < rpc_fd_setsize && p.fd < TQ_FDSET_BITS)
                fdset_clear(state->serverFdset, static_cast<unsigned>(p.fd));
            continue;
        }
        slsvc_getreq_common(state, p.fd);
    }
    conn_pending_pass(state);
    return i;
}

void slsvc_getreqset(RPCState *state, uint64_t *readySet) noexcept {
    if (state == nullptr || readySet == nullptr) return;
    int end = rpc_fd_setsize < TQ_FDSET_BITS ? rpc_fd_setsize : TQ_FDSET_BITS;
    for (int fd = 0; fd < end; ++fd)
        if (fdset_test(readySet, static_cast<unsigned>(fd))) slsvc_getreq_common(state, fd);
    conn_pending_pass(state);
}

void slsvc_getreq(RPCState *state, int readyMask) noexcept {
    uint64_t set[TQ_FDSET_BITS / 64] = {};
    set[0] = static_cast<uint32_t>(readyMask);
    slsvc_getreqset(state, set);
}

void slsvc_done(RPCState *, SVCXPRT *xprt) noexcept {
    if (rpc_svc_mode != RPC_SVC_MT_USER || xprt == nullptr || xprt->xp_ops == nullptr) return;
    if (xprt->xp_ops->xp_done) SVC_DONE(xprt);
}

}  // extern "C"
