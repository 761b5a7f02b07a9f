// Socket-style shortcuts: clients over an IPv4 socket address, reserved
// ports, the local binder's address, calls and registrations over UDP, and
// broadcast calls through the binders' indirect call.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rpc/clnt_internal.h"
#include "rpc/rpcb_internal.h"
#include "rpc/xid.h"
#include "tq/auth.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpc_msg.h"
#include "tq/rpc_soc.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"
#include "tq/svc_create.h"

namespace tq::soc {
namespace {

constexpr uint16_t kFirstReserved = 600;
constexpr uint16_t kLastReserved = 1023;
constexpr int kReservedCount = kLastReserved - kFirstReserved + 1;

// Broadcast rounds: the call is sent at the start of each and answers are
// taken until its end.
constexpr int kBroadcastRoundsMs[] = {4000, 8000};

constexpr unsigned int kInetAddrSize = sizeof(sockaddr_in);

template <class Codec>
xdrproc_t codec(Codec c) {
    return reinterpret_cast<xdrproc_t>(c);
}

CLIENT *com_create(RPCState *state, sockaddr_in *address, uint32_t program, uint32_t version,
                   int *fdp, unsigned int sendSize, unsigned int recvSize, const char *transport) {
    if (!state || !address || !fdp) {
        rpcb::set_create_error(state, RPC_FAILED);
        return nullptr;
    }
    netconfig *nconf = __rpc_getconfip(state, transport);
    if (!nconf) {
        rpcb::set_create_error(state, RPC_UNKNOWNPROTO);
        return nullptr;
    }
    int fd = *fdp;
    bool madeHere = false;
    if (fd == kAnySock) {
        fd = slt_open(state, nconf->nc_device, 3, nullptr);
        if (fd < 0) {
            rpcb::set_create_error(state, RPC_SYSTEMERROR, errno);
            return nullptr;
        }
        madeHere = true;
    }
    if (address->sin_port == 0) {
        uint32_t protocol = std::strcmp(transport, "udp") == 0 ? IPPROTO_UDP : IPPROTO_TCP;
        unsigned short port = slpmap_getport(state, address, program, version, protocol);
        if (port == 0) {
            if (madeHere) slt_close(state, fd);
            return nullptr;
        }
        address->sin_port = htons(port);
    }
    netbuf server{kInetAddrSize, kInetAddrSize, reinterpret_cast<char *>(address)};
    // A reserved port when the caller may have one; any port otherwise.
    if (slt_getstate(state, fd) == T_UNBND) tq_bindresvport(state, fd, nullptr);
    CLIENT *client = slclnt_tli_create(state, fd, nconf, &server, program, version, sendSize,
                                       recvSize);
    if (!client) {
        if (madeHere) slt_close(state, fd);
        return nullptr;
    }
    if (madeHere) {
        CLNT_CONTROL(client, CLSET_FD_CLOSE, nullptr);
        *fdp = fd;
    }
    return client;
}

// --- Broadcast ------------------------------------------------------------------

using EachResult = int (*)(RPCState *state, void *results, sockaddr_in *server);

int wrap_result(RPCState *state, void *results, sockaddr_in *server) {
    auto each = reinterpret_cast<resultproc_t>(state->broadcastWord);
    return each ? each(results, server) : 0;
}

// The encoded CALLIT of portmap for the call, into buffer; its length or 0.
unsigned int encode_broadcast(RPCState *state, char *buffer, uint32_t xid, uint32_t program,
                              uint32_t version, uint32_t procedure, xdrproc_t xargs, void *args) {
    AUTH *auth = slauthnone_create(state);
    if (!auth) return 0;
    XDR xdrs{};
    slxdrmem_create(state, &xdrs, buffer, kUdpMsgSize, XDR_ENCODE);
    rpc_msg msg{};
    msg.rm_xid = xid;
    msg.rm_call.cb_prog = PMAPPROG;
    msg.rm_call.cb_vers = PMAPVERS;
    uint32_t proc = PMAPPROC_CALLIT;
    rmtcallargs a{program, version, procedure, 0, args, xargs};
    if (!xdr_callhdr(&xdrs, &msg) || !tq_xdr_u_int(&xdrs, &proc) || !AUTH_MARSHALL(auth, &xdrs) ||
        !xdr_rmtcallargs(&xdrs, &a))
        return 0;
    return xdrs.ops->getpos(&xdrs);
}

enum clnt_stat broadcast(RPCState *state, uint32_t program, uint32_t version, uint32_t procedure,
                         xdrproc_t xargs, void *args, xdrproc_t xresults, void *results,
                         EachResult each) {
    void *handle = __rpc_setconf(state, "udp");
    netconfig *nconf = handle ? __rpc_getconf(state, handle) : nullptr;
    if (!nconf) {
        if (handle) __rpc_endconf(state, handle);
        return RPC_UNKNOWNPROTO;
    }
    char host[] = HOST_BROADCAST;
    char service[] = "rpcbind";
    nd_hostserv hostserv{host, service};
    nd_addrlist *targets = nullptr;
    int fd = -1;
    char *out = static_cast<char *>(std::malloc(kUdpMsgSize));
    char *in = static_cast<char *>(std::malloc(kUdpMsgSize));
    enum clnt_stat st = RPC_CANTSEND;
    uint32_t xid = random_xid();
    unsigned int length = 0;
    int on = 1;
    if (!out || !in) {
        st = RPC_SYSTEMERROR;
        goto done;
    }
    fd = slt_open(state, nconf->nc_device, 3, nullptr);
    if (fd < 0 || slt_bind(state, fd, nullptr, nullptr) < 0 ||
        setsockopt(slt_getsock(state, fd), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        slnetdir_options(state, nconf, ND_SET_BROADCAST, fd, nullptr) != 0 ||
        slnetdir_getbyname(state, nconf, &hostserv, &targets) != ND_OK || !targets ||
        targets->n_cnt < 1)
        goto done;
    length = encode_broadcast(state, out, xid, program, version, procedure, xargs, args);
    if (length == 0) {
        st = RPC_CANTENCODEARGS;
        goto done;
    }

    st = RPC_TIMEDOUT;
    for (int roundMs : kBroadcastRoundsMs) {
        t_unitdata call{};
        call.addr = targets->n_addrs[0];
        call.udata = netbuf{length, length, out};
        if (slt_sndudata(state, fd, &call) < 0) {
            st = RPC_CANTSEND;
            goto done;
        }
        int64_t deadline = clnt::now_us() + int64_t{roundMs} * 1000;
        for (;;) {
            int64_t left = deadline - clnt::now_us();
            if (left <= 0) break;
            pollfd pfd{fd, POLLIN, 0};
            int ready = slpoll(state, &pfd, 1, static_cast<int>((left + 999) / 1000));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                st = RPC_CANTRECV;
                goto done;
            }
            if (ready == 0) break;
            sockaddr_in from{};
            t_unitdata answer{};
            answer.addr = netbuf{kInetAddrSize, 0, reinterpret_cast<char *>(&from)};
            answer.udata = netbuf{kUdpMsgSize, 0, in};
            int flags = 0;
            if (slt_rcvudata(state, fd, &answer, &flags) < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                st = RPC_CANTRECV;
                goto done;
            }
            if (answer.udata.len < 4 || std::memcmp(in, out, 4) != 0) continue;

            rmtcallres res{0, 0, results, xresults};
            rpc_msg reply{};
            clnt::prepare_reply(reply, codec(xdr_rmtcallres), &res);
            XDR xdrs{};
            slxdrmem_create(state, &xdrs, in, answer.udata.len, XDR_DECODE);
            bool good = xdr_replymsg(&xdrs, &reply) && reply.rm_reply.rp_stat == MSG_ACCEPTED &&
                        reply.acpted_rply.ar_stat == SUCCESS;
            clnt::release_verifier(state, reply);
            if (good && res.port <= 0xFFFF) {
                from.sin_port = htons(static_cast<uint16_t>(res.port));
                if (each(state, results, &from)) {
                    st = RPC_SUCCESS;
                    goto done;
                }
            }
            if (xresults) slxdr_free(state, xresults, results);
        }
    }

done:
    if (targets) slnetdir_free(state, targets, ND_ADDRLIST);
    if (fd >= 0) slt_close(state, fd);
    std::free(out);
    std::free(in);
    __rpc_endconf(state, handle);
    return st;
}

}  // namespace

CLIENT *udp_bufcreate(RPCState *state, sockaddr_in *address, uint32_t program, uint32_t version,
                      timeval wait, int *fd, unsigned int sendSize, unsigned int recvSize) {
    CLIENT *client = com_create(state, address, program, version, fd, sendSize, recvSize, "udp");
    if (client) CLNT_CONTROL(client, CLSET_RETRY_TIMEOUT, &wait);
    return client;
}

CLIENT *tcp_create(RPCState *state, sockaddr_in *address, uint32_t program, uint32_t version,
                   int *fd, unsigned int sendSize, unsigned int recvSize) {
    return com_create(state, address, program, version, fd, sendSize, recvSize, "tcp");
}

}  // namespace tq::soc

extern "C" {

int tq_bindresvport(RPCState *state, int fd, struct sockaddr_in *sin) noexcept {
    if (!state) {
        errno = EINVAL;
        return -1;
    }
    if (slgeteuid(state) != 0) {
        errno = EPERM;
        return -1;
    }
    int endpoint = slt_getstate(state, fd);
    if (endpoint != T_UNBND) {
        // Rebinding would drop the socket the descriptor already has.
        errno = endpoint == -1 ? EBADF : EINVAL;
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (sin) {
        if (sin->sin_family != AF_INET) {
            errno = EPFNOSUPPORT;
            return -1;
        }
        local = *sin;
    }
    t_bind request{};
    request.addr = netbuf{sizeof local, sizeof local, reinterpret_cast<char *>(&local)};
    if (local.sin_port != 0) return slt_bindspecific(state, fd, &request, nullptr, 0) == 0 ? 0 : -1;

    if (state->nextReservedPort == 0) {
        int pid = slgetpid(state);
        if (pid <= 0) pid = static_cast<int>(getpid());
        state->nextReservedPort = static_cast<uint16_t>(tq::soc::kFirstReserved +
                                                        pid % tq::soc::kReservedCount);
    }
    errno = EADDRINUSE;
    for (int i = 0; i < tq::soc::kReservedCount; ++i) {
        uint16_t port = state->nextReservedPort++;
        if (state->nextReservedPort > tq::soc::kLastReserved)
            state->nextReservedPort = tq::soc::kFirstReserved;
        local.sin_port = htons(port);
        if (slt_bindspecific(state, fd, &request, nullptr, port) == 0) {
            if (sin) sin->sin_port = local.sin_port;
            return 0;
        }
        if (errno != EADDRINUSE) return -1;
    }
    errno = EADDRINUSE;
    return -1;
}

int get_myaddress(RPCState *, struct sockaddr_in *address) noexcept {
    if (!address) return -1;
    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons(PMAPPORT);
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return 0;
}

int slcallrpc(RPCState *state, const char *host, uint32_t program, uint32_t version,
              uint32_t procedure, xdrproc_t inproc, void *in, xdrproc_t outproc, void *out) noexcept {
    return static_cast<int>(
        slrpc_call(state, host, program, version, procedure, inproc, in, outproc, out, "udp"));
}

int slregisterrpc(RPCState *state, uint32_t program, uint32_t version, uint32_t procedure,
                  rpc_simple_proc_t proc, xdrproc_t inproc, xdrproc_t outproc) noexcept {
    return slrpc_reg(state, program, version, procedure, proc, inproc, outproc, "udp");
}

enum clnt_stat slclnt_broadcast(RPCState *state, uint32_t program, uint32_t version,
                                uint32_t procedure, xdrproc_t xargs, void *args,
                                xdrproc_t xresults, void *results, resultproc_t eachResult) noexcept {
    if (!state || !eachResult || !xargs) return RPC_FAILED;
    // The caller's routine travels in the state to the wrapper that the
    // broadcast calls for each answer.
    intptr_t saved = state->broadcastWord;
    state->broadcastWord = reinterpret_cast<intptr_t>(eachResult);
    enum clnt_stat st = tq::soc::broadcast(state, program, version, procedure, xargs, args,
                                           xresults, results, tq::soc::wrap_result);
    state->broadcastWord = saved;
    return st;
}

}  // extern "C"
