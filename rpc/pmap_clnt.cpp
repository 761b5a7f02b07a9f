// The portmap client: registration through the rpcbind client, and the
// lookups, lists and indirect calls of a portmapper at an IPv4 address.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstdlib>

#include "rpc/rpcb_internal.h"
#include "tq/clnt_create.h"
#include "tq/netconfig.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"

namespace {

constexpr timeval kGetportWait{5, 0};
constexpr timeval kRmtcallWait{3, 0};
constexpr unsigned int kGetportSize = 400;
constexpr unsigned int kDumpSendSize = 50;
constexpr unsigned int kDumpRecvSize = 500;
constexpr int kLogErr = 3;

template <class Codec>
xdrproc_t codec(Codec c) {
    return reinterpret_cast<xdrproc_t>(c);
}

}  // namespace

using namespace tq::rpcb;

extern "C" {

int slpmap_set(RPCState *state, uint32_t program, uint32_t version, int protocol,
               unsigned short port) noexcept {
    if (!state || (protocol != IPPROTO_UDP && protocol != IPPROTO_TCP)) return 0;
    netconfig *nconf = __rpc_getconfip(state, protocol == IPPROTO_UDP ? "udp" : "tcp");
    if (!nconf) {
        set_create_error(state, RPC_UNKNOWNPROTO);
        return 0;
    }
    char uaddr[32];
    std::snprintf(uaddr, sizeof uaddr, "0.0.0.0.%d.%d", (port >> 8) & 0xFF, port & 0xFF);
    netbuf *address = sluaddr2taddr(state, nconf, uaddr);
    if (!address) {
        slfreenetconfigent(state, nconf);
        set_create_error(state, RPC_N2AXLATEFAILURE);
        return 0;
    }
    int result = slrpcb_set(state, program, version, nconf, address);
    slnetdir_free(state, address, ND_ADDR);
    slfreenetconfigent(state, nconf);
    return result;
}

int slpmap_unset(RPCState *state, uint32_t program, uint32_t version) noexcept {
    if (!state) return 0;
    int udp = 0;
    int tcp = 0;
    if (netconfig *nc = __rpc_getconfip(state, "udp")) {
        udp = slrpcb_unset(state, program, version, nc);
        slfreenetconfigent(state, nc);
    }
    if (netconfig *nc = __rpc_getconfip(state, "tcp")) {
        tcp = slrpcb_unset(state, program, version, nc);
        slfreenetconfigent(state, nc);
    }
    return udp || tcp ? 1 : 0;
}

unsigned short slpmap_getport(RPCState *state, struct sockaddr_in *address, uint32_t program,
                              uint32_t version, uint32_t protocol) noexcept {
    if (!state || !address) return 0;
    unsigned short port = 0;
    int fd = tq::soc::kAnySock;
    address->sin_port = htons(PMAPPORT);
    CLIENT *client = tq::soc::udp_bufcreate(state, address, PMAPPROG, PMAPVERS, kGetportWait, &fd,
                                            kGetportSize, kGetportSize);
    if (client) {
        pmap parms{program, version, protocol, 0};
        uint32_t found = 0;
        enum clnt_stat st = CLNT_CALL(client, PMAPPROC_GETPORT, codec(tq_xdr_pmap), &parms,
                                      codec(tq_xdr_u_int), &found, kBinderTimeout);
        if (st != RPC_SUCCESS) {
            set_create_error_from(state, RPC_PMAPFAILURE, client);
        } else if (found == 0) {
            set_create_error(state, RPC_PROGNOTREGISTERED);
        } else if (found > 0xFFFF) {
            // Not a port.
            set_create_error(state, RPC_PMAPFAILURE);
            state->createError.cf_error.re_status = RPC_CANTDECODERES;
        } else {
            port = static_cast<unsigned short>(found);
        }
        CLNT_DESTROY(client);
    }
    address->sin_port = 0;
    return port;
}

struct pmaplist *slpmap_getmaps(RPCState *state, struct sockaddr_in *address) noexcept {
    if (!state || !address) return nullptr;
    pmaplist *head = nullptr;
    int fd = tq::soc::kAnySock;
    address->sin_port = htons(PMAPPORT);
    CLIENT *client = tq::soc::tcp_create(state, address, PMAPPROG, PMAPVERS, &fd, kDumpSendSize,
                                         kDumpRecvSize);
    if (client) {
        enum clnt_stat st = CLNT_CALL(client, PMAPPROC_DUMP, codec(tq_xdr_void), nullptr,
                                      codec(xdr_pmaplist_ptr), &head, kBinderTimeout);
        if (st != RPC_SUCCESS) {
            slxdr_free(state, codec(xdr_pmaplist_ptr), &head);
            const char *text = slclnt_sperror(state, client, "pmap_getmaps rpc problem");
            if (text) slrpc_syslog(state, kLogErr, "%s", text);
        }
        CLNT_DESTROY(client);
    }
    address->sin_port = 0;
    return head;
}

enum clnt_stat slpmap_rmtcall(RPCState *state, struct sockaddr_in *address, uint32_t program,
                              uint32_t version, uint32_t procedure, xdrproc_t xargs, void *args,
                              xdrproc_t xres, void *results, struct timeval timeout,
                              unsigned long *portOut) noexcept {
    if (portOut) *portOut = 0;
    if (!state || !address) return RPC_FAILED;
    in_port_t saved = address->sin_port;
    address->sin_port = htons(PMAPPORT);
    int fd = tq::soc::kAnySock;
    CLIENT *client = tq::soc::udp_bufcreate(state, address, PMAPPROG, PMAPVERS, kRmtcallWait, &fd,
                                            tq::soc::kUdpMsgSize, tq::soc::kUdpMsgSize);
    enum clnt_stat st = RPC_FAILED;
    if (client) {
        accept_any_sender(state, client);
        rmtcallargs a{program, version, procedure, 0, args, xargs};
        rmtcallres r{0, 0, results, xres};
        st = CLNT_CALL(client, PMAPPROC_CALLIT, codec(xdr_rmtcallargs), &a, codec(xdr_rmtcallres),
                       &r, timeout);
        if (st == RPC_SUCCESS && portOut) *portOut = r.port;
        CLNT_DESTROY(client);
    }
    address->sin_port = saved;
    return st;
}

}  // extern "C"
