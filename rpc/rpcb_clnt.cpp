// The rpcbind client: registration with the local binder, the address
// lookup behind client creation, registration lists, indirect calls, the
// binder's time and address conversions.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "rpc/internal.h"
#include "rpc/rpcb_internal.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"

namespace tq::rpcb {
namespace {

// The local binder is reached over the loopback interface: a binder accepts
// registrations only from there.
constexpr const char *kLocalBinderHost = "127.0.0.1";

// Port bytes of an IPv4 socket address (network order).
constexpr size_t kPortOffset = 2;
constexpr size_t kLeastInetLength = 4;

bool same_text(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

enum clnt_stat call(CLIENT *client, uint32_t proc, xdrproc_t xargs, void *args, xdrproc_t xres,
                    void *res) {
    return CLNT_CALL(client, proc, xargs, args, xres, res, kBinderTimeout);
}

template <class Codec>
xdrproc_t codec(Codec c) {
    return reinterpret_cast<xdrproc_t>(c);
}

void set_version(CLIENT *client, uint32_t version) { CLNT_CONTROL(client, CLSET_VERS, &version); }

uint32_t version_of(CLIENT *client) {
    uint32_t v = 0;
    CLNT_CONTROL(client, CLGET_VERS, &v);
    return v;
}

// 6 for a "tcp" entry (or none), else 17.
uint32_t protocol_of(const netconfig *nconf) {
    return !nconf || same_text(nconf->nc_proto, "tcp") ? IPPROTO_TCP : IPPROTO_UDP;
}

void owner_text(RPCState *state, char (&out)[16]) {
    std::snprintf(out, sizeof out, "%d", slgeteuid(state));
}

// A single-block netbuf holding a copy of len bytes.
netbuf *copy_address(const char *bytes, unsigned int len) {
    auto *block = static_cast<char *>(std::malloc(sizeof(netbuf) + len));
    if (!block) return nullptr;
    auto *nb = reinterpret_cast<netbuf *>(block);
    nb->buf = block + sizeof(netbuf);
    nb->maxlen = len;
    nb->len = len;
    if (len) std::memcpy(nb->buf, bytes, len);
    return nb;
}

const bool cleanupRegistered = tq::register_state_cleanup(slrpcb_cleanup);

}  // namespace

void set_create_error(RPCState *state, int status, int word1, int word2) {
    if (!state) return;
    state->createError.cf_stat = status;
    state->createError.cf_error.re_status = 0;
    state->createError.cf_error.ru.re_lb.s1 = word1;
    state->createError.cf_error.ru.re_lb.s2 = word2;
}

void set_create_error_from(RPCState *state, int status, CLIENT *client) {
    if (!state) return;
    rpc_err err{};
    if (client) CLNT_GETERR(client, &err);
    state->createError.cf_stat = status;
    state->createError.cf_error = err;
}

void ensure_cleanup() { (void)cleanupRegistered; }

void accept_any_sender(RPCState *state, CLIENT *client) {
    int fd = -1;
    if (!client || !CLNT_CONTROL(client, CLGET_FD, &fd)) return;
    t_info info{};
    if (slt_getinfo(state, fd, &info) != 0 || info.servtype != T_CLTS) return;
    int sock = slt_getsock(state, fd);
    int on = 1;
    if (sock >= 0) setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

CLIENT *binder_client(RPCState *state, const char *host, const netconfig *nconf,
                      char **uaddrOut) {
    ensure_cleanup();
    if (uaddrOut) *uaddrOut = nullptr;
    if (!host || !nconf) {
        set_create_error(state, RPC_N2AXLATEFAILURE);
        return nullptr;
    }
    char service[] = "rpcbind";
    nd_hostserv hostserv{const_cast<char *>(host), service};
    nd_addrlist *list = nullptr;
    if (slnetdir_getbyname(state, nconf, &hostserv, &list) != ND_OK || !list ||
        list->n_cnt < 1 || !list->n_addrs) {
        if (list) slnetdir_free(state, list, ND_ADDRLIST);
        set_create_error(state, RPC_N2AXLATEFAILURE);
        return nullptr;
    }
    CLIENT *client =
        slclnt_tli_create(state, RPC_ANYFD, nconf, &list->n_addrs[0], RPCBPROG, RPCBVERS4, 0, 0);
    if (client && uaddrOut) *uaddrOut = sltaddr2uaddr(state, nconf, &list->n_addrs[0]);
    slnetdir_free(state, list, ND_ADDRLIST);
    return client;
}

CLIENT *local_binder(RPCState *state) {
    if (!state) return nullptr;
    if (!state->loopbackNetconfig || !state->loopbackHost) {
        void *handle = slsetnetconfig(state);
        if (!handle) {
            set_create_error(state, RPC_UNKNOWNPROTO);
            return nullptr;
        }
        netconfig *found = nullptr;
        while (netconfig *nc = slgetnetconfig(state, handle)) {
            if (!same_text(nc->nc_protofmly, "loopback")) continue;
            found = nc;
            if (nc->nc_semantics == NC_TPI_CLTS) break;
        }
        netconfig *kept = found ? slgetnetconfigent(state, found->nc_netid) : nullptr;
        slendnetconfig(state, handle);
        if (!kept) {
            set_create_error(state, RPC_UNKNOWNPROTO);
            return nullptr;
        }
        char *host = slrpc_strdup(state, kLocalBinderHost);
        if (!host) {
            slfreenetconfigent(state, kept);
            set_create_error(state, RPC_SYSTEMERROR, ENOMEM);
            return nullptr;
        }
        std::free(state->loopbackHost);
        state->loopbackHost = host;
        state->loopbackNetconfig = kept;
    }
    return binder_client(state, state->loopbackHost,
                         static_cast<const netconfig *>(state->loopbackNetconfig), nullptr);
}

}  // namespace tq::rpcb

using namespace tq::rpcb;

extern "C" {

int slrpcb_set(RPCState *state, uint32_t program, uint32_t version,
               const struct netconfig *nconf, const struct netbuf *address) noexcept {
    if (!state) return 0;
    if (!nconf) {
        set_create_error(state, RPC_UNKNOWNPROTO);
        return 0;
    }
    if (!address || !address->buf) {
        set_create_error(state, RPC_UNKNOWNADDR);
        return 0;
    }
    CLIENT *client = local_binder(state);
    if (!client) return 0;
    char *uaddr = sltaddr2uaddr(state, nconf, address);
    if (!uaddr) {
        CLNT_DESTROY(client);
        set_create_error(state, RPC_N2AXLATEFAILURE);
        return 0;
    }
    char owner[16];
    owner_text(state, owner);
    rpcb parms{program, version, nconf->nc_netid, uaddr, owner};
    int result = 0;
    enum clnt_stat st = call(client, RPCBPROC_SET, codec(xdr_rpcb), &parms, codec(tq_xdr_bool),
                             &result);
    if (st == RPC_PROGVERSMISMATCH) {
        // A binder that speaks only portmap.
        set_version(client, PMAPVERS);
        uint32_t port = 0;
        if (address->len >= kLeastInetLength) {
            uint16_t net;
            std::memcpy(&net, address->buf + kPortOffset, sizeof net);
            port = ntohs(net);
        }
        pmap mapping{program, version, protocol_of(nconf), port};
        result = 0;
        st = call(client, PMAPPROC_SET, codec(tq_xdr_pmap), &mapping, codec(tq_xdr_bool), &result);
    }
    if (st != RPC_SUCCESS) result = 0;
    CLNT_DESTROY(client);
    std::free(uaddr);
    return result ? 1 : 0;
}

int slrpcb_unset(RPCState *state, uint32_t program, uint32_t version,
                 const struct netconfig *nconf) noexcept {
    if (!state) return 0;
    CLIENT *client = local_binder(state);
    if (!client) return 0;
    char owner[16];
    owner_text(state, owner);
    char empty[] = "";
    rpcb parms{program, version, nconf && nconf->nc_netid ? nconf->nc_netid : empty, empty, owner};
    int result = 0;
    enum clnt_stat st = call(client, RPCBPROC_UNSET, codec(xdr_rpcb), &parms, codec(tq_xdr_bool),
                             &result);
    if (st == RPC_PROGVERSMISMATCH) {
        set_version(client, PMAPVERS);
        pmap mapping{program, version, protocol_of(nconf), 0};
        result = 0;
        st = call(client, PMAPPROC_UNSET, codec(tq_xdr_pmap), &mapping, codec(tq_xdr_bool),
                  &result);
    }
    if (st != RPC_SUCCESS) result = 0;
    CLNT_DESTROY(client);
    return result ? 1 : 0;
}

struct netbuf *__rpcb_findaddr(RPCState *state, uint32_t program, uint32_t version,
                               const struct netconfig *nconf, const char *host,
                               CLIENT **clientOut) noexcept {
    if (clientOut) *clientOut = nullptr;
    if (!state) return nullptr;
    if (!nconf) {
        set_create_error(state, RPC_UNKNOWNPROTO);
        return nullptr;
    }
    CLIENT *client = nullptr;
    char *binderUaddr = nullptr;
    netbuf *address = nullptr;
    uint32_t startVersion = RPCBVERS4;
    bool connection = is_connection(nconf->nc_semantics);
    char empty[] = "";

    auto fail = [&]() -> netbuf * {
        if (client) CLNT_DESTROY(client);
        std::free(binderUaddr);
        if (address) slnetdir_free(state, address, ND_ADDR);
        return nullptr;
    };

    // 1. Portmap, for inet transports: GETPORT over UDP.
    if (same_text(nconf->nc_protofmly, "inet")) {
        if (same_text(nconf->nc_proto, "tcp")) {
            void *handle = __rpc_setconf(state, "udp");
            netconfig *udp = handle ? __rpc_getconf(state, handle) : nullptr;
            if (udp) client = binder_client(state, host, udp, &binderUaddr);
            if (handle) __rpc_endconf(state, handle);
            if (!udp) {
                set_create_error(state, RPC_UNKNOWNPROTO);
                return nullptr;
            }
        } else {
            client = binder_client(state, host, nconf, &binderUaddr);
        }
        if (!client) return fail();
        set_version(client, PMAPVERS);
        pmap parms{program, version, protocol_of(nconf), 0};
        uint32_t port = 0;
        enum clnt_stat st =
            call(client, PMAPPROC_GETPORT, codec(tq_xdr_pmap), &parms, codec(tq_xdr_u_int), &port);
        if (st == RPC_SUCCESS) {
            if (port == 0) {
                set_create_error(state, RPC_PROGNOTREGISTERED);
                return fail();
            }
            netbuf server{};
            if (port > 0xFFFF || !CLNT_CONTROL(client, CLGET_SVC_ADDR, &server) || !server.buf ||
                server.len < kLeastInetLength) {
                // Not a port, or no address to put it in.
                set_create_error(state, RPC_RPCBFAILURE);
                state->createError.cf_error.re_status = RPC_CANTDECODERES;
                return fail();
            }
            address = copy_address(server.buf, server.len);
            if (!address) {
                set_create_error_from(state, RPC_SYSTEMERROR, client);
                return fail();
            }
            uint16_t net = htons(static_cast<uint16_t>(port));
            std::memcpy(address->buf + kPortOffset, &net, sizeof net);
        } else if (st != RPC_PROGVERSMISMATCH && st != RPC_PROGUNAVAIL) {
            set_create_error_from(state, RPC_RPCBFAILURE, client);
            return fail();
        }
    }

    // 2. rpcbind's address list, for connection transports.
    if (!address && connection) {
        if (client) {
            set_version(client, RPCBVERS4);
        } else {
            void *handle = __rpc_setconf(state, "datagram_v");
            netconfig *dg = nullptr;
            while (handle && (dg = __rpc_getconf(state, handle)) != nullptr)
                if (same_text(dg->nc_protofmly, nconf->nc_protofmly)) break;
            if (dg) client = binder_client(state, host, dg, &binderUaddr);
            if (handle) __rpc_endconf(state, handle);
        }
        if (client) {
            rpcb parms{program, version, nconf->nc_netid, binderUaddr ? binderUaddr : empty, empty};
            rpcb_entry_list_ptr entries = nullptr;
            enum clnt_stat st = call(client, RPCBPROC_GETADDRLIST, codec(xdr_rpcb), &parms,
                                     codec(xdr_rpcb_entry_list_ptr), &entries);
            if (st == RPC_SUCCESS) {
                for (rpcb_entry_list *e = entries; e; e = e->rpcb_entry_next) {
                    const rpcb_entry &m = e->rpcb_entry_map;
                    bool semanticsMatch = m.r_nc_semantics == nconf->nc_semantics ||
                                          (is_connection(m.r_nc_semantics) && connection);
                    if (same_text(m.r_nc_proto, nconf->nc_proto) &&
                        same_text(m.r_nc_protofmly, nconf->nc_protofmly) && semanticsMatch &&
                        m.r_maddr && m.r_maddr[0]) {
                        address = sluaddr2taddr(state, nconf, m.r_maddr);
                        break;
                    }
                }
                slxdr_free(state, codec(xdr_rpcb_entry_list_ptr), &entries);
                startVersion = RPCBVERS4;
            } else if (st == RPC_PROGVERSMISMATCH || st == RPC_PROGUNAVAIL) {
                slxdr_free(state, codec(xdr_rpcb_entry_list_ptr), &entries);
                startVersion = RPCBVERS;
            } else {
                slxdr_free(state, codec(xdr_rpcb_entry_list_ptr), &entries);
                set_create_error_from(state, RPC_RPCBFAILURE, client);
                return fail();
            }
        }
    }

    // 3. rpcbind's single address, asked over the transport itself.
    if (!address) {
        if (connection && client) {
            // The datagram client of the earlier steps: the binder answers
            // GETADDR for the transport the question arrives on.
            CLNT_DESTROY(client);
            client = nullptr;
            std::free(binderUaddr);
            binderUaddr = nullptr;
        }
        if (!client) {
            client = binder_client(state, host, nconf, &binderUaddr);
            if (!client) return fail();
        }
        bool found = false;
        for (uint32_t v = startVersion; v >= RPCBVERS && !found; --v) {
            set_version(client, v);
            rpcb parms{program, version, nconf->nc_netid, binderUaddr ? binderUaddr : empty, empty};
            char *uaddr = nullptr;
            enum clnt_stat st = call(client, RPCBPROC_GETADDR, codec(xdr_rpcb), &parms,
                                     codec(xdr_wrapstring), &uaddr);
            if (st == RPC_SUCCESS) {
                if (!uaddr || !uaddr[0]) {
                    std::free(uaddr);
                    set_create_error(state, RPC_PROGNOTREGISTERED);
                    return fail();
                }
                address = sluaddr2taddr(state, nconf, uaddr);
                std::free(uaddr);
                if (!address) {
                    set_create_error(state, RPC_N2AXLATEFAILURE);
                    return fail();
                }
                found = true;
            } else if (st == RPC_PROGVERSMISMATCH) {
                std::free(uaddr);
                rpc_err err{};
                CLNT_GETERR(client, &err);
                if (err.ru.re_vers.low > RPCBVERS4) {
                    set_create_error_from(state, RPC_RPCBFAILURE, client);
                    return fail();
                }
            } else if (st == RPC_PROGUNAVAIL) {
                std::free(uaddr);
            } else {
                std::free(uaddr);
                set_create_error_from(state, RPC_RPCBFAILURE, client);
                return fail();
            }
        }
        if (!found) {
            set_create_error_from(state, RPC_PROGNOTREGISTERED, client);
            return fail();
        }
    }

    // Only a datagram binder client may serve the caller further.
    if (nconf->nc_semantics != NC_TPI_CLTS && client) {
        CLNT_DESTROY(client);
        client = nullptr;
    }
    if (clientOut) *clientOut = client;
    else if (client) CLNT_DESTROY(client);
    std::free(binderUaddr);
    return address;
}

int slrpcb_getaddr(RPCState *state, uint32_t program, uint32_t version,
                   const struct netconfig *nconf, struct netbuf *address, const char *host) noexcept {
    if (!state || !address) return 0;
    netbuf *found = __rpcb_findaddr(state, program, version, nconf, host, nullptr);
    if (!found) return 0;
    if (address->maxlen < found->len || !address->buf) {
        set_create_error(state, RPC_FAILED);
        slnetdir_free(state, found, ND_ADDR);
        return 0;
    }
    std::memcpy(address->buf, found->buf, found->len);
    address->len = found->len;
    slnetdir_free(state, found, ND_ADDR);
    return 1;
}

rpcblist *slrpcb_getmaps(RPCState *state, const struct netconfig *nconf, const char *host) noexcept {
    if (!state) return nullptr;
    CLIENT *client = binder_client(state, host, nconf, nullptr);
    if (!client) return nullptr;
    rpcblist_ptr head = nullptr;
    enum clnt_stat st =
        call(client, RPCBPROC_DUMP, codec(tq_xdr_void), nullptr, codec(xdr_rpcblist_ptr), &head);
    if ((st == RPC_PROGVERSMISMATCH || st == RPC_PROGUNAVAIL) && version_of(client) == RPCBVERS4) {
        slxdr_free(state, codec(xdr_rpcblist_ptr), &head);
        set_version(client, RPCBVERS);
        st = call(client, RPCBPROC_DUMP, codec(tq_xdr_void), nullptr, codec(xdr_rpcblist_ptr),
                  &head);
    }
    if (st != RPC_SUCCESS) {
        slxdr_free(state, codec(xdr_rpcblist_ptr), &head);
        set_create_error_from(state, RPC_RPCBFAILURE, client);
    }
    CLNT_DESTROY(client);
    return head;
}

enum clnt_stat slrpcb_rmtcall(RPCState *state, const struct netconfig *nconf, const char *host,
                              uint32_t program, uint32_t version, uint32_t procedure,
                              xdrproc_t xargs, void *args, xdrproc_t xres, void *results,
                              struct timeval timeout, struct netbuf *addressOut) noexcept {
    if (!state) return RPC_FAILED;
    CLIENT *client = binder_client(state, host, nconf, nullptr);
    if (!client) return RPC_FAILED;
    timeval retry{3, 0};
    CLNT_CONTROL(client, CLSET_RETRY_TIMEOUT, &retry);
    accept_any_sender(state, client);
    rpcb_rmtcallargs a{program, version, procedure, 0, args, xargs};
    rpcb_rmtcallres r{nullptr, 0, results, xres};
    enum clnt_stat st = RPC_FAILED;
    for (uint32_t v = RPCBVERS4; v >= RPCBVERS; --v) {
        set_version(client, v);
        st = CLNT_CALL(client, RPCBPROC_CALLIT, codec(xdr_rpcb_rmtcallargs), &a,
                       codec(xdr_rpcb_rmtcallres), &r, timeout);
        if (st == RPC_SUCCESS && addressOut) {
            netbuf *na = r.addr ? sluaddr2taddr(state, nconf, r.addr) : nullptr;
            if (!na) {
                st = RPC_N2AXLATEFAILURE;
                addressOut->len = 0;
            } else if (na->len > addressOut->maxlen || !addressOut->buf) {
                st = RPC_FAILED;
                addressOut->len = 0;
            } else {
                std::memcpy(addressOut->buf, na->buf, na->len);
                addressOut->len = na->len;
            }
            if (na) slnetdir_free(state, na, ND_ADDR);
        }
        if (st != RPC_PROGVERSMISMATCH && st != RPC_PROGUNAVAIL) break;
    }
    CLNT_DESTROY(client);
    std::free(r.addr);
    return st;
}

int slrpcb_gettime(RPCState *state, const char *host, time_t *timeOut) noexcept {
    if (!state || !timeOut) return 0;
    if (!host || !host[0]) {
        *timeOut = std::time(nullptr);
        return 1;
    }
    void *handle = __rpc_setconf(state, "netpath");
    if (!handle) {
        set_create_error(state, RPC_UNKNOWNPROTO);
        return 0;
    }
    state->createError.cf_stat = RPC_SUCCESS;
    CLIENT *client = nullptr;
    while (!client) {
        netconfig *nc = __rpc_getconf(state, handle);
        if (!nc) {
            if (state->createError.cf_stat == RPC_SUCCESS) set_create_error(state, RPC_UNKNOWNPROTO);
            break;
        }
        client = binder_client(state, host, nc, nullptr);
    }
    __rpc_endconf(state, handle);
    if (!client) return 0;
    // The binder's time is an unsigned count of seconds.
    uint32_t seconds = 0;
    enum clnt_stat st =
        call(client, RPCBPROC_GETTIME, codec(tq_xdr_void), nullptr, codec(tq_xdr_u_int), &seconds);
    if ((st == RPC_PROGVERSMISMATCH || st == RPC_PROGUNAVAIL) && version_of(client) == RPCBVERS4) {
        set_version(client, RPCBVERS);
        st = call(client, RPCBPROC_GETTIME, codec(tq_xdr_void), nullptr, codec(tq_xdr_u_int),
                  &seconds);
    }
    if (st == RPC_SUCCESS) *timeOut = static_cast<time_t>(seconds);
    CLNT_DESTROY(client);
    return st == RPC_SUCCESS ? 1 : 0;
}

char *slrpcb_taddr2uaddr(RPCState *state, const struct netconfig *nconf,
                         const struct netbuf *address) noexcept {
    if (!state) return nullptr;
    if (!nconf) {
        set_create_error(state, RPC_UNKNOWNPROTO);
        return nullptr;
    }
    if (!address) {
        set_create_error(state, RPC_UNKNOWNADDR);
        return nullptr;
    }
    CLIENT *client = local_binder(state);
    if (!client) return nullptr;
    netbuf copy = *address;
    if (copy.len > copy.maxlen) copy.len = copy.maxlen;
    char *uaddr = nullptr;
    enum clnt_stat st = call(client, RPCBPROC_TADDR2UADDR, codec(xdr_netbuf), &copy,
                             codec(xdr_wrapstring), &uaddr);
    if (st != RPC_SUCCESS) {
        std::free(uaddr);
        uaddr = nullptr;
    }
    CLNT_DESTROY(client);
    return uaddr;
}

struct netbuf *slrpcb_uaddr2taddr(RPCState *state, const struct netconfig *nconf,
                                  const char *uaddr) noexcept {
    if (!state) return nullptr;
    if (!nconf) {
        set_create_error(state, RPC_UNKNOWNPROTO);
        return nullptr;
    }
    if (!uaddr) {
        set_create_error(state, RPC_UNKNOWNADDR);
        return nullptr;
    }
    CLIENT *client = local_binder(state);
    if (!client) return nullptr;
    char *text = const_cast<char *>(uaddr);
    netbuf decoded{};
    enum clnt_stat st = call(client, RPCBPROC_UADDR2TADDR, codec(xdr_wrapstring), &text,
                             codec(xdr_netbuf), &decoded);
    netbuf *result = nullptr;
    if (st == RPC_SUCCESS) result = copy_address(decoded.buf, decoded.len);
    slxdr_free(state, codec(xdr_netbuf), &decoded);
    CLNT_DESTROY(client);
    return result;
}

void slrpcb_cleanup(RPCState *state) noexcept {
    if (!state) return;
    release_call_cache(state);
    auto release = [](auto *&member) {
        std::free(member);
        member = nullptr;
    };
    release(state->authNone);
    release(state->dgPollBuffer);
    release(state->vcPollBuffer);
    release(state->errorText);
    release(state->dgNetid);
    release(state->vcNetid);
    release(state->loopbackHost);
    // The kept entry is one of the static table's.
    if (state->loopbackNetconfig)
        slfreenetconfigent(state, static_cast<netconfig *>(state->loopbackNetconfig));
    state->loopbackNetconfig = nullptr;
}

}  // extern "C"
