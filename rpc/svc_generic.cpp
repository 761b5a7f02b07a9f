// Server creation by network type and over TLI descriptors, and the
// simplified registration of single procedures with its dispatcher.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>

#include "rpc/internal.h"
#include "rpc/svc_internal.h"
#include "tq/clnt.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"
#include "tq/svc.h"
#include "tq/svc_create.h"

namespace {

constexpr int kLogErr = 3;
// Queue length of the bind of a transport made here.
constexpr unsigned int kBindQueueLength = 8;

// A transport made by slsvc_create, by network id (state->createdTransports).
struct Created {
    Created *next;
    SVCXPRT *xprt;
    int fd;
    char *netid;
};

// A procedure registered by slrpc_reg (state->registeredPrograms).
struct Registered {
    Registered *next;
    uint32_t program;
    uint32_t version;
    uint32_t procedure;
    rpc_simple_proc_t proc;
    xdrproc_t inproc;
    xdrproc_t outproc;
    SVCXPRT *xprt;
    int fd;
    unsigned int recvSize;      // room for the decoded arguments
    char *netid;
};

Created *&created_of(RPCState *state) { return reinterpret_cast<Created *&>(state->createdTransports); }
Registered *&registered_of(RPCState *state) {
    return reinterpret_cast<Registered *&>(state->registeredPrograms);
}

bool same_text(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// Whether the transport is still the one the state's server holds at fd
// (the loop or the host may have destroyed it since).
bool alive(RPCState *state, SVCXPRT *xprt, int fd) { return tq::svc::lookup(state, fd) == xprt; }

void release_lists(RPCState *state) {
    for (Created *c = created_of(state); c;) {
        Created *next = c->next;
        std::free(c->netid);
        std::free(c);
        c = next;
    }
    created_of(state) = nullptr;
    for (Registered *r = registered_of(state); r;) {
        Registered *next = r->next;
        std::free(r->netid);
        std::free(r);
        r = next;
    }
    registered_of(state) = nullptr;
}

const bool cleanupRegistered = tq::register_state_cleanup(release_lists);

// The live transport made by slsvc_create for the network id; drops entries
// whose transport is gone.
SVCXPRT *find_created(RPCState *state, const char *netid) {
    for (Created **link = &created_of(state); *link;) {
        Created *c = *link;
        if (!alive(state, c->xprt, c->fd) || !same_text(c->xprt->xp_netid, c->netid)) {
            *link = c->next;
            std::free(c->netid);
            std::free(c);
            continue;
        }
        if (same_text(c->netid, netid)) return c->xprt;
        link = &c->next;
    }
    return nullptr;
}

// Whether the transport is a connected connection endpoint.
bool connected(RPCState *state, int fd) {
    int sock = slt_getsock(state, fd);
    if (sock < 0) return false;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    return getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &len) == 0;
}

bool is_void(xdrproc_t codec) { return !codec || codec == reinterpret_cast<xdrproc_t>(tq_xdr_void); }

// The dispatcher of the procedures registered by slrpc_reg.
void universal(svc_req *request, SVCXPRT *xprt) {
    RPCState *state = xprt->xp_state;
    if (request->rq_proc == 0) {
        tq_svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(tq_xdr_void), nullptr);
        slsvc_done(state, xprt);
        return;
    }
    Registered *found = nullptr;
    bool versionKnown = false;
    for (Registered *r = registered_of(state); r; r = r->next) {
        if (r->program != request->rq_prog || r->version != request->rq_vers) continue;
        if (xprt->xp_netid && r->netid && !same_text(xprt->xp_netid, r->netid)) continue;
        versionKnown = true;
        if (r->procedure == request->rq_proc) {
            found = r;
            break;
        }
    }
    if (!found) {
        if (versionKnown) tq_svcerr_noproc(xprt);
        else svcerr_noprog(xprt);
        slsvc_done(state, xprt);
        return;
    }
    char *arguments = static_cast<char *>(std::calloc(1, found->recvSize));
    if (!arguments) {
        tq_svcerr_systemerr(xprt);
        slsvc_done(state, xprt);
        return;
    }
    if (!SVC_GETARGS(xprt, found->inproc, arguments)) {
        SVC_FREEARGS(xprt, found->inproc, arguments);
        tq_svcerr_decode(xprt);
    } else {
        char *results = found->proc(arguments);
        if (results || is_void(found->outproc)) {
            xdrproc_t out = found->outproc ? found->outproc : reinterpret_cast<xdrproc_t>(tq_xdr_void);
            if (!tq_svc_sendreply(xprt, out, results))
                slrpc_syslog(state, kLogErr, "rpc: rpc_reg trouble replying to prog %u vers %u",
                             request->rq_prog, request->rq_vers);
        }
        SVC_FREEARGS(xprt, found->inproc, arguments);
    }
    std::free(arguments);
    slsvc_done(state, xprt);
}

}  // namespace

extern "C" {

SVCXPRT *slsvc_tli_create(RPCState *state, int fd, const struct netconfig *nconf,
                          const struct t_bind *bindAddress, unsigned int sendSize,
                          unsigned int recvSize) noexcept {
    if (!state) return nullptr;
    (void)cleanupRegistered;
    bool madeHere = false;
    t_info info{};
    if (fd == RPC_ANYFD) {
        if (!nconf) {
            slrpc_syslog(state, kLogErr, "svc_tli_create: invalid netconfig");
            return nullptr;
        }
        fd = slt_open(state, nconf->nc_device, 3, &info);
        if (fd < 0) {
            slrpc_syslog(state, kLogErr, "svc_tli_create: could not open connection for %s",
                         nconf->nc_netid);
            return nullptr;
        }
        madeHere = true;
    } else if (slt_getinfo(state, fd, &info) < 0) {
        slrpc_syslog(state, kLogErr, "svc_tli_create: could not get transport information");
        return nullptr;
    }

    auto fail = [&]() -> SVCXPRT * {
        if (madeHere) slt_close(state, fd);
        return nullptr;
    };

    switch (slt_getstate(state, fd)) {
    case T_UNBND: {
        t_bind request{};
        if (bindAddress) {
            request = *bindAddress;
        } else {
            request.qlen = kBindQueueLength;
        }
        if (slt_bind(state, fd, &request, nullptr) < 0) {
            slrpc_syslog(state, kLogErr, "svc_tli_create: could not bind to %s",
                         bindAddress ? "requested address" : "anonymous port");
            return fail();
        }
        break;
    }
    case T_IDLE:
        if (bindAddress) {
            slrpc_syslog(state, kLogErr, "svc_tli_create: fd already bound");
            return fail();
        }
        break;
    default:
        slrpc_syslog(state, kLogErr, "svc_tli_create: fd in wrong state");
        return fail();
    }

    SVCXPRT *xprt = nullptr;
    switch (info.servtype) {
    case T_COTS:
    case T_COTS_ORD:
        xprt = connected(state, fd) ? slsvc_fd_create(state, fd, sendSize, recvSize)
                                    : slsvc_vc_create(state, fd, sendSize, recvSize);
        break;
    case T_CLTS:
        xprt = slsvc_dg_create(state, fd, sendSize, recvSize);
        break;
    default:
        slrpc_syslog(state, kLogErr, "svc_tli_create: bad service type");
        return fail();
    }
    if (!xprt) return fail();
    if (nconf && !xprt->xp_netid && nconf->nc_netid) xprt->xp_netid = strdup(nconf->nc_netid);
    return xprt;
}

SVCXPRT *slsvc_tp_create(RPCState *state, svc_dispatch_t dispatch, uint32_t program,
                         uint32_t version, const struct netconfig *nconf) noexcept {
    if (!state || !dispatch) return nullptr;
    if (!nconf) {
        slrpc_syslog(state, kLogErr,
                     "svc_tp_create: invalid netconfig structure for prog %u vers %u", program,
                     version);
        return nullptr;
    }
    SVCXPRT *xprt = slsvc_tli_create(state, RPC_ANYFD, nconf, nullptr, 0, 0);
    if (!xprt) return nullptr;
    slrpcb_unset(state, program, version, nconf);
    if (!tq_svc_reg(xprt, program, version, dispatch, nconf)) {
        slrpc_syslog(state, kLogErr, "svc_tp_create: Could not register prog %u vers %u on %s",
                     program, version, nconf->nc_netid);
        SVC_DESTROY(xprt);
        return nullptr;
    }
    return xprt;
}

int slsvc_create(RPCState *state, svc_dispatch_t dispatch, uint32_t program, uint32_t version,
                 const char *nettype) noexcept {
    if (!state || !dispatch) return 0;
    void *handle = __rpc_setconf(state, nettype);
    if (!handle) {
        slrpc_syslog(state, kLogErr, "svc_create: unknown protocol");
        return 0;
    }
    int count = 0;
    while (netconfig *nc = __rpc_getconf(state, handle)) {
        if (SVCXPRT *old = find_created(state, nc->nc_netid)) {
            slrpcb_unset(state, program, version, nc);
            if (tq_svc_reg(old, program, version, dispatch, nc)) ++count;
            else
                slrpc_syslog(state, kLogErr, "svc_create: could not register prog %u vers %u on %s",
                             program, version, nc->nc_netid);
            continue;
        }
        SVCXPRT *xprt = slsvc_tp_create(state, dispatch, program, version, nc);
        if (!xprt) continue;
        auto *node = static_cast<Created *>(std::calloc(1, sizeof(Created)));
        char *netid = nc->nc_netid ? strdup(nc->nc_netid) : nullptr;
        if (!node || !netid) {
            // The transport serves on; it is only not reused by a later call.
            std::free(node);
            std::free(netid);
            slrpc_syslog(state, kLogErr, "svc_create: no memory");
            ++count;
            continue;
        }
        node->xprt = xprt;
        node->fd = xprt->xp_fd;
        node->netid = netid;
        node->next = created_of(state);
        created_of(state) = node;
        ++count;
    }
    __rpc_endconf(state, handle);
    return count;
}

int slrpc_reg(RPCState *state, uint32_t program, uint32_t version, uint32_t procedure,
              rpc_simple_proc_t proc, xdrproc_t inproc, xdrproc_t outproc, const char *nettype) noexcept {
    if (!state) return -1;
    if (procedure == 0) {
        slrpc_syslog(state, kLogErr, "rpc_reg: can't reassign procedure number %u", 0u);
        return -1;
    }
    if (!proc || !inproc) {
        slrpc_syslog(state, kLogErr, "rpc_reg: %s", "no procedure or argument codec");
        return -1;
    }
    if (!nettype || !nettype[0]) nettype = "netpath";
    void *handle = __rpc_setconf(state, nettype);
    if (!handle) {
        slrpc_syslog(state, kLogErr, "rpc_reg: unknown network type %s", nettype);
        return -1;
    }
    bool done = false;
    while (netconfig *nc = __rpc_getconf(state, handle)) {
        SVCXPRT *xprt = nullptr;
        unsigned int recvSize = 0;
        for (Registered *r = registered_of(state); r; r = r->next) {
            if (same_text(r->netid, nc->nc_netid) && alive(state, r->xprt, r->fd)) {
                xprt = r->xprt;
                recvSize = r->recvSize;
                break;
            }
        }
        bool madeNow = false;
        if (!xprt) {
            xprt = slsvc_tli_create(state, RPC_ANYFD, nc, nullptr, 0, 0);
            if (!xprt) continue;
            t_info info{};
            recvSize = slt_getinfo(state, xprt->xp_fd, &info) == 0
                           ? __rpc_get_t_size(0, info.tsdu)
                           : 0;
            if (recvSize == 0) {
                slrpc_syslog(state, kLogErr, "rpc_reg: %s", "transport does not support data transfer");
                SVC_DESTROY(xprt);
                continue;
            }
            madeNow = true;
        }
        // The binder learns of (program, version) once per network id.
        bool known = false;
        for (Registered *r = registered_of(state); r; r = r->next)
            if (r->program == program && r->version == version && same_text(r->netid, nc->nc_netid))
                known = true;
        if (!known) slrpcb_unset(state, program, version, nc);
        if (!tq_svc_reg(xprt, program, version, universal, known ? nullptr : nc)) {
            slrpc_syslog(state, kLogErr, "rpc_reg: couldn't register prog %u vers %u for %s",
                         program, version, nc->nc_netid);
            if (madeNow) SVC_DESTROY(xprt);
            continue;
        }
        auto *node = static_cast<Registered *>(std::calloc(1, sizeof(Registered)));
        char *netid = nc->nc_netid ? strdup(nc->nc_netid) : nullptr;
        if (!node || !netid) {
            std::free(node);
            std::free(netid);
            slrpc_syslog(state, kLogErr, "rpc_reg: %s", "out of memory");
            if (madeNow) SVC_DESTROY(xprt);
            break;
        }
        *node = Registered{registered_of(state), program, version, procedure, proc, inproc, outproc,
                           xprt, xprt->xp_fd, recvSize, netid};
        registered_of(state) = node;
        done = true;
    }
    __rpc_endconf(state, handle);
    if (!done) {
        slrpc_syslog(state, kLogErr, "rpc_reg: can't find suitable transport for %s", nettype);
        return -1;
    }
    return 0;
}

}  // extern "C"
