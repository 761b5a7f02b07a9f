// The built-in network configuration, nettype searches and the small
// generic helpers of transport selection.
#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rpc/internal.h"
#include "rpc/netconfig_internal.h"
#include "tq/netconfig.h"

namespace tq::netconfig {
namespace {

char kTcp[] = "tcp";
char kUdp[] = "udp";
char kLoopback[] = "loopback";
char kInet[] = "inet";
char kDevTcp[] = "@tcp";
char kDevUdp[] = "@udp";

// The configuration: no file, these three transports.
struct netconfig kTable[kEntryCount] = {
    {kTcp, NC_TPI_COTS, NC_VISIBLE, kInet, kTcp, kDevTcp},
    {kUdp, NC_TPI_CLTS, NC_VISIBLE, kInet, kUdp, kDevUdp},
    {kLoopback, NC_TPI_CLTS, NC_VISIBLE, kLoopback, kUdp, kDevUdp},
};

struct Nettype {
    const char *name;
    int number;
};

constexpr Nettype kNettypes[] = {
    {"netpath", _RPC_NETPATH},     {"visible", _RPC_VISIBLE},       {"circuit_v", _RPC_CIRCUIT_V},
    {"datagram_v", _RPC_DATAGRAM_V}, {"circuit_n", _RPC_CIRCUIT_N}, {"datagram_n", _RPC_DATAGRAM_N},
    {"tcp", _RPC_TCP},             {"udp", _RPC_UDP},
};

// A nettype search: the underlying handle (NETPATH or table) and the type.
struct Search {
    void *handle;
    int isNetpath;
    int nettype;
};

bool is_circuit(const struct netconfig *nc) {
    return nc->nc_semantics == NC_TPI_COTS || nc->nc_semantics == NC_TPI_COTS_ORD;
}

bool fits(const struct netconfig *nc, int nettype) {
    bool visible = (nc->nc_flag & NC_VISIBLE) != 0;
    bool inet = std::strcmp(nc->nc_protofmly, kInet) == 0;
    switch (nettype) {
    case _RPC_NONE:
    case _RPC_NETPATH: return true;
    case _RPC_VISIBLE: return visible;
    case _RPC_CIRCUIT_V: return visible && is_circuit(nc);
    case _RPC_CIRCUIT_N: return is_circuit(nc);
    case _RPC_DATAGRAM_V: return visible && nc->nc_semantics == NC_TPI_CLTS;
    case _RPC_DATAGRAM_N: return nc->nc_semantics == NC_TPI_CLTS;
    case _RPC_TCP: return is_circuit(nc) && inet && std::strcmp(nc->nc_proto, kTcp) == 0;
    case _RPC_UDP:
        return nc->nc_semantics == NC_TPI_CLTS && inet && std::strcmp(nc->nc_proto, kUdp) == 0;
    default: return false;
    }
}

}  // namespace

struct netconfig *entry_by_netid(const char *netid) {
    if (!netid) return nullptr;
    for (auto &nc : kTable)
        if (std::strcmp(nc.nc_netid, netid) == 0) return &nc;
    return nullptr;
}

int nettype_number(const char *name) {
    if (!name || !name[0]) return _RPC_NETPATH;
    for (const Nettype &t : kNettypes)
        if (strcasecmp(name, t.name) == 0) return t.number;
    return _RPC_NONE;
}

}  // namespace tq::netconfig

using namespace tq::netconfig;

extern "C" {

const char *slNETPATH(void) noexcept { return "NETPATH"; }
const char *slNC_INET(void) noexcept { return kInet; }
const char *slNC_TCP(void) noexcept { return kTcp; }
const char *slNC_UDP(void) noexcept { return kUdp; }
const char *slNC_LOOPBACK(void) noexcept { return kLoopback; }
const char *slNC_DEV_TCP(void) noexcept { return kDevTcp; }
const char *slNC_DEV_UDP(void) noexcept { return kDevUdp; }

void *slsetnetconfig(RPCState *) noexcept {
    return std::calloc(1, sizeof(NetconfigHandle));
}

struct netconfig *slgetnetconfig(RPCState *, void *handle) noexcept {
    auto *h = static_cast<NetconfigHandle *>(handle);
    if (!h || h->index < 0 || h->index >= kEntryCount) return nullptr;
    return &kTable[h->index++];
}

int slendnetconfig(RPCState *, void *handle) noexcept {
    std::free(handle);
    return 0;
}

struct netconfig *slgetnetconfigent(RPCState *, const char *netid) noexcept { return entry_by_netid(netid); }

void slfreenetconfigent(RPCState *, struct netconfig *) noexcept {}

int netconfig_stat(const char *, void *) noexcept { return -1; }

void *__rpc_setconf(RPCState *state, const char *nettype) noexcept {
    int number = nettype_number(nettype);
    if (number == _RPC_NONE) return nullptr;
    auto *search = static_cast<Search *>(std::calloc(1, sizeof(Search)));
    if (!search) return nullptr;
    search->nettype = number;
    switch (number) {
    case _RPC_NETPATH:
    case _RPC_CIRCUIT_N:
    case _RPC_DATAGRAM_N:
        search->isNetpath = 1;
        search->handle = slsetnetpath(state);
        break;
    default:
        search->handle = slsetnetconfig(state);
        break;
    }
    if (!search->handle) {
        std::free(search);
        return nullptr;
    }
    return search;
}

struct netconfig *__rpc_getconf(RPCState *state, void *handle) noexcept {
    auto *search = static_cast<Search *>(handle);
    if (!search) return nullptr;
    for (;;) {
        struct netconfig *nc = search->isNetpath ? slgetnetpath(state, search->handle)
                                                 : slgetnetconfig(state, search->handle);
        if (!nc) return nullptr;
        if (nc->nc_semantics < NC_TPI_CLTS || nc->nc_semantics > NC_TPI_COTS_ORD) continue;
        if (fits(nc, search->nettype)) return nc;
    }
}

void __rpc_endconf(RPCState *state, void *handle) noexcept {
    auto *search = static_cast<Search *>(handle);
    if (!search) return;
    if (search->isNetpath) slendnetpath(state, search->handle);
    else slendnetconfig(state, search->handle);
    std::free(search);
}

struct netconfig *__rpc_getconfip(RPCState *state, const char *name) noexcept {
    if (!state || !name) return nullptr;
    if (!state->dgNetid && !state->vcNetid) {
        for (auto &nc : kTable) {
            if (std::strcmp(nc.nc_protofmly, kInet) != 0) continue;
            if (!state->dgNetid && std::strcmp(nc.nc_proto, kUdp) == 0)
                state->dgNetid = slrpc_strdup(state, nc.nc_netid);
            else if (!state->vcNetid && std::strcmp(nc.nc_proto, kTcp) == 0)
                state->vcNetid = slrpc_strdup(state, nc.nc_netid);
        }
    }
    if (std::strcmp(name, kUdp) == 0) return state->dgNetid ? entry_by_netid(state->dgNetid) : nullptr;
    if (std::strcmp(name, kTcp) == 0) return state->vcNetid ? entry_by_netid(state->vcNetid) : nullptr;
    return nullptr;
}

int __rpc_dtbsize(RPCState *) noexcept { return rpc_fd_setsize; }

struct netconfig *__rpcgettp(RPCState *, int) noexcept { return nullptr; }

void *rpc_nullproc(CLIENT *client) noexcept {
    if (!client || !client->cl_ops) return nullptr;
    timeval timeout{25, 0};
    enum clnt_stat status = CLNT_CALL(client, 0, tq_xdr_void, nullptr, tq_xdr_void, nullptr, timeout);
    return status == RPC_SUCCESS ? reinterpret_cast<void *>(UINTPTR_MAX) : nullptr;
}

}  // extern "C"
