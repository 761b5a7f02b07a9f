// Client creation by host and network type, version negotiation, creation
// over a TLI descriptor, and the one-call convenience with its cached
// client.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rpc/rpcb_internal.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"

namespace tq::rpcb {
namespace {

// Creates client handles by host and network type, by one netconfig entry or over a TLI
// descriptor, and makes single calls through a cached handle. slclnt_create walks the entries of a
// network type and hands each to slclnt_tp_create, which finds the server's address and either
// redirects the binder's own client or goes on to slclnt_tli_create. Failures return null and
// leave their reason in the state's createError, which all layers share, so a later failure can
// replace an earlier one. slrpc_call sits on top and keeps its one client in the state until
// another target, a failed call or release_call_cache retires it.
constexpr timeval kProbeTimeout{10, 0};
constexpr timeval kCallRetry{5, 0};
constexpr timeval kCallTimeout{25, 0};

// The one-entry client cache of slrpc_call.
struct CallCache {
    // Owned by the cache. It may still be set while valid is 0, so it has to be destroyed even
    // when it can't be reused.
    CLIENT *client;
    // Nonzero only while program, version, host and nettype all describe client and its last call
    // succeeded.
    int32_t valid;
    uint32_t program;
    uint32_t version;
    // Room for 63 characters and the terminator; a longer name is never stored, see slrpc_call.
    char host[64];
    char nettype[32];
};

// The creation error of a failed TLI step: errno and t_errno.
void tli_failure(RPCState *state, int fd, bool madeHere) {
    // errno is read first, because the calls that follow may change it.
    int err = errno;
    int *t = slt_errno(state);
    set_create_error(state, RPC_TLIERROR, err, t ? *t : 0);
    // Closes only a descriptor opened by the failing function; one supplied by the caller stays
    // open. The close comes last so that it can't disturb the recorded error.
    if (madeHere) slt_close(state, fd);
}

// Calls procedure 0 with no arguments or results, which by RPC convention does no work, so the
// status tells only whether the server answers for this program and version.
enum clnt_stat probe(CLIENT *client) {
    return CLNT_CALL(client, 0, reinterpret_cast<xdrproc_t>(tq_xdr_void), nullptr,
                     reinterpret_cast<xdrproc_t>(tq_xdr_void), nullptr, kProbeTimeout);
}

}  // namespace

// Destroys the client before the record that holds it, then clears the state's pointer, so a
// second call does nothing and a later slrpc_call starts with a fresh record.
void release_call_cache(RPCState *state) {
    auto *cache = static_cast<CallCache *>(state->callCache);
    if (!cache) return;
    if (cache->client) CLNT_DESTROY(cache->client);
    std::free(cache);
    state->callCache = nullptr;
}

}  // namespace tq::rpcb

using namespace tq::rpcb;

extern "C" {

CLIENT *slclnt_create(RPCState *state, const char *host, uint32_t program, uint32_t version,
                      const char *nettype) noexcept {
    if (!state) return nullptr;
    if (!host) {
        set_create_error(state, RPC_UNKNOWNHOST);
        return nullptr;
    }
    void *handle = __rpc_setconf(state, nettype);
    if (!handle) {
        set_create_error(state, RPC_UNKNOWNPROTO);
        return nullptr;
    }
    rpc_createerr &ce = state->createError;
    // Cleared so that RPC_SUCCESS at the end of the list means no entry was tried, which is then
    // reported as an unknown protocol.
    ce.cf_stat = RPC_SUCCESS;
    int savedStatus = RPC_SUCCESS;
    rpc_err savedError{};
    CLIENT *client = nullptr;
    while (!client) {
        netconfig *nc = __rpc_getconf(state, handle);
        if (!nc) {
            if (ce.cf_stat == RPC_SUCCESS) set_create_error(state, RPC_UNKNOWNPROTO);
            break;
        }
        client = slclnt_tp_create(state, host, program, version, nc);
        // Remembers the latest failure that isn't a translation failure. For example, if the first
        // entry ends in RPC_TLIERROR and the second in RPC_N2AXLATEFAILURE, the caller sees
        // RPC_TLIERROR.
        if (!client && ce.cf_stat != RPC_N2AXLATEFAILURE) {
            savedStatus = ce.cf_stat;
            savedError = ce.cf_error;
        }
    }
    // A failure more telling than a translation failure is the one reported.
    if (!client && ce.cf_stat == RPC_N2AXLATEFAILURE && savedStatus != RPC_SUCCESS) {
        ce.cf_stat = savedStatus;
        ce.cf_error = savedError;
    }
    // Reached on success and failure alike, since the loop has no return of its own; the handle
    // from __rpc_setconf has to be given back.
    __rpc_endconf(state, handle);
    return client;
}

CLIENT *slclnt_create_vers(RPCState *state, const char *host, uint32_t program,
                           uint32_t *versionOut, uint32_t lowest, uint32_t highest,
                           const char *nettype) noexcept {
    if (!state) return nullptr;
    // Starts with the highest version wanted, so a server that supports it costs a single probe.
    CLIENT *client = slclnt_create(state, host, program, highest, nettype);
    if (!client) return nullptr;
    enum clnt_stat st = probe(client);
    if (st == RPC_SUCCESS) {
        if (versionOut) *versionOut = highest;
        return client;
    }
    rpc_err err{};
    CLNT_GETERR(client, &err);
    if (st == RPC_PROGVERSMISMATCH) {
        // Narrows the caller's range to its overlap with the server's. Asking for 2 to 4 from a
        // server with 1 to 3 gives 2 to 3, and 3 is probed next. Against a server with 5 to 6 the
        // range becomes 5 to 4, which is empty, so the mismatch is reported without a second
        // probe.
        if (err.ru.re_vers.high < highest) highest = err.ru.re_vers.high;
        if (err.ru.re_vers.low > lowest) lowest = err.ru.re_vers.low;
        if (lowest <= highest) {
            // The same client is switched to the new version, so no second address lookup is
            // needed.
            CLNT_CONTROL(client, CLSET_VERS, &highest);
            st = probe(client);
            if (st == RPC_SUCCESS) {
                if (versionOut) *versionOut = highest;
                return client;
            }
            CLNT_GETERR(client, &err);
        }
    }
    // The error is kept in the local copy and stored before the client goes. versionOut is left
    // untouched on this path.
    state->createError.cf_stat = st;
    state->createError.cf_error = err;
    CLNT_DESTROY(client);
    return nullptr;
}

CLIENT *slclnt_tp_create(RPCState *state, const char *host, uint32_t program, uint32_t version,
                         const struct netconfig *nconf) noexcept {
    if (!state) return nullptr;
    if (!nconf) {
        set_create_error(state, RPC_UNKNOWNPROTO);
        return nullptr;
    }
    CLIENT *binder = nullptr;
    netbuf *address = __rpcb_findaddr(state, program, version, nconf, host, &binder);
    if (!address) return nullptr;
    if (binder) {
        // The binder's datagram client, pointed at the server.
        if (CLNT_CONTROL(binder, CLSET_SVC_ADDR, address) == 1) {
            // Names are filled in only where the binder's client has none, so existing ones are
            // neither replaced nor leaked.
            if (!binder->cl_netid) binder->cl_netid = slrpc_strdup(state, nconf->nc_netid);
            if (!binder->cl_tp) binder->cl_tp = slrpc_strdup(state, nconf->nc_device);
            CLNT_CONTROL(binder, CLSET_PROG, &program);
            CLNT_CONTROL(binder, CLSET_VERS, &version);
            slnetdir_free(state, address, ND_ADDR);
            return binder;
        }
        // The binder's client refused the new address, so it is dropped and a client is built on a
        // fresh descriptor instead.
        CLNT_DESTROY(binder);
    }
    CLIENT *client = slclnt_tli_create(state, RPC_ANYFD, nconf, address, program, version, 0, 0);
    slnetdir_free(state, address, ND_ADDR);
    return client;
}

// Builds a client on fd, or on a new descriptor when fd is RPC_ANYFD, which requires nconf. The
// service type then picks the transport: connection or datagram. madeHere records who owns the
// descriptor and so whether a failure closes it.
CLIENT *slclnt_tli_create(RPCState *state, int fd, const struct netconfig *nconf,
                          const struct netbuf *address, uint32_t program, uint32_t version,
                          unsigned int sendSize, unsigned int recvSize) noexcept {
    if (!state) return nullptr;
    bool madeHere = false;
    int64_t servtype = 0;
    if (fd == RPC_ANYFD) {
        if (!nconf) {
            set_create_error(state, RPC_UNKNOWNPROTO);
            return nullptr;
        }
        fd = slt_open(state, nconf->nc_device, 3, nullptr);
        if (fd < 0) {
            tli_failure(state, fd, false);
            return nullptr;
        }
        madeHere = true;
        if (slt_bind(state, fd, nullptr, nullptr) < 0) {
            tli_failure(state, fd, true);
            return nullptr;
        }
        // The entry's semantics give the service type directly; the provider is asked only when
        // they name none of the three known kinds.
        switch (nconf->nc_semantics) {
        case NC_TPI_CLTS: servtype = T_CLTS; break;
        case NC_TPI_COTS: servtype = T_COTS; break;
        case NC_TPI_COTS_ORD: servtype = T_COTS_ORD; break;
        default: {
            t_info info{};
            if (slt_getinfo(state, fd, &info) < 0) {
                tli_failure(state, fd, true);
                return nullptr;
            }
            servtype = info.servtype;
            break;
        }
        }
    } else {
        int st = slt_sync(state, fd);
        if (st == -1) {
            tli_failure(state, fd, false);
            return nullptr;
        }
        // A caller's descriptor is bound only if it is still unbound; in any other state its
        // binding is left alone.
        if (st == T_UNBND && slt_bind(state, fd, nullptr, nullptr) < 0) {
            tli_failure(state, fd, false);
            return nullptr;
        }
        t_info info{};
        if (slt_getinfo(state, fd, &info) < 0) {
            tli_failure(state, fd, false);
            return nullptr;
        }
        servtype = info.servtype;
    }

    CLIENT *client = nullptr;
    switch (servtype) {
    case T_COTS:
    case T_COTS_ORD:
        client = slclnt_vc_create(state, fd, address, program, version, sendSize, recvSize);
        break;
    case T_CLTS:
        client = slclnt_dg_create(state, fd, address, program, version, sendSize, recvSize);
        break;
    default:
        tli_failure(state, fd, madeHere);
        return nullptr;
    }
    if (!client) {
        // No error is set here; createError stays as the transport's create function left it.
        if (madeHere) slt_close(state, fd);
        return nullptr;
    }
    static char empty[] = "";
    if (nconf) {
        client->cl_netid = slrpc_strdup(state, nconf->nc_netid);
        client->cl_tp = slrpc_strdup(state, nconf->nc_device);
    } else {
        // Static storage, not a heap copy as in the other branch, so code that releases the names
        // must tell the two apart.
        client->cl_netid = empty;
        client->cl_tp = empty;
    }
    // Hands a descriptor opened here over to the client, to be closed when the client is
    // destroyed. A caller's descriptor doesn't get this request.
    if (madeHere) CLNT_CONTROL(client, CLSET_FD_CLOSE, nullptr);
    return client;
}

enum clnt_stat slrpc_call(RPCState *state, const char *host, uint32_t program, uint32_t version,
                          uint32_t procedure, xdrproc_t xargs, void *args, xdrproc_t xres,
                          void *results, const char *nettype) noexcept {
    if (!state) return RPC_FAILED;
    ensure_cleanup();
    auto *cache = static_cast<CallCache *>(state->callCache);
    if (!cache) {
        // Zeroed memory makes a valid empty cache: no client, and valid is 0.
        cache = static_cast<CallCache *>(std::calloc(1, sizeof(CallCache)));
        if (!cache) {
            set_create_error(state, RPC_SYSTEMERROR, errno);
            return RPC_SYSTEMERROR;
        }
        state->callCache = cache;
    }
    // Done before the comparison below, so a null type and an explicit "netpath" match the same
    // cached client.
    if (!nettype || !nettype[0]) nettype = "netpath";
    if (!host) {
        set_create_error(state, RPC_UNKNOWNHOST);
        return RPC_UNKNOWNHOST;
    }

    bool reuse = cache->valid && cache->client && cache->program == program &&
                 cache->version == version && std::strcmp(cache->host, host) == 0 &&
                 std::strcmp(cache->nettype, nettype) == 0;
    if (!reuse) {
        // Cleared before the old client goes, so a failed creation can't leave an entry that looks
        // usable.
        cache->valid = 0;
        if (cache->client) {
            CLNT_DESTROY(cache->client);
            cache->client = nullptr;
        }
        cache->client = slclnt_create(state, host, program, version, nettype);
        if (!cache->client) return static_cast<enum clnt_stat>(state->createError.cf_stat);
        // A modifiable copy, since the control request takes a plain pointer and the constant
        // can't be passed. The 5 second retry interval lies within the 25 seconds allowed for the
        // whole call.
        timeval retry = kCallRetry;
        CLNT_CONTROL(cache->client, CLSET_RETRY_TIMEOUT, &retry);
        cache->program = program;
        cache->version = version;
        size_t hostLength = std::strlen(host);
        size_t typeLength = std::strlen(nettype);
        // A host of 64 or more characters, or a type of 32 or more, doesn't fit with its
        // terminator. The call still goes ahead, but valid stays 0 and the next call makes a new
        // client.
        if (hostLength < sizeof cache->host && typeLength < sizeof cache->nettype) {
            std::memcpy(cache->host, host, hostLength + 1);
            std::memcpy(cache->nettype, nettype, typeLength + 1);
            cache->valid = 1;
        }
    }
    enum clnt_stat st = CLNT_CALL(cache->client, procedure, xargs, args, xres, results, kCallTimeout);
    // The client is only marked here, not destroyed; the next slrpc_call or release_call_cache
    // destroys it. A time-out, for instance, makes the next call to the same target create a new
    // client.
    if (st != RPC_SUCCESS) cache->valid = 0;
    return st;
}

}  // extern "C"
