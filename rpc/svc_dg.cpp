// The datagram server transport: one datagram is one call, decoded from a
// memory stream over the transport's I/O buffer; one reply is one datagram
// to the caller. An optional cache of recent replies answers a repeated call
// without dispatching it again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rpc/internal.h"
#include "rpc/svc_internal.h"
#include "tq/clnt.h"
#include "tq/rpc_msg.h"
#include "tq/svc.h"
#include "tq/tli.h"

namespace tq::svc {
namespace {

constexpr unsigned kAddrSize = sizeof(sockaddr_in);
constexpr uint32_t kShortestCall = 16;
// Events of slt_look that a failed receive may leave pending.
constexpr int kEventData = 0x0004;
constexpr int kEventUnitDataError = 0x0040;

struct CacheEntry {
    uint32_t xid;
    uint32_t proc;
    uint32_t vers;
    uint32_t prog;
    netbuf addr;                // its own copy of the caller's address
    char *reply;                // a whole I/O buffer, owned
    uint32_t replyLen;
    CacheEntry *next;           // next entry of its bucket
};

struct Cache {
    uint32_t size;
    CacheEntry **buckets;       // 4 × size heads
    CacheEntry **fifo;          // size entries, the oldest replaced first
    uint32_t nextVictim;
    // The call that missed last, for the store that follows its reply.
    uint32_t prog;
    uint32_t vers;
    uint32_t proc;
};

struct DgPrivate {
    XprtCommon common;
    uint32_t ioSize;            // larger of send and receive size, multiple of 4
    uint32_t xid;               // of the current call
    XDR xdrs;                   // over the I/O buffer (xp_p2)
    char verfArea[MAX_AUTH_BYTES];
    Cache *cache;               // null when disabled; never set on a copy
    bool isCopy;                // made by dup for a host thread
};

DgPrivate *priv(SVCXPRT *xprt) { return static_cast<DgPrivate *>(xprt->xp_p1); }
char *iobuf(SVCXPRT *xprt) { return static_cast<char *>(xprt->xp_p2); }

uint32_t bucket_count(const Cache *c) { return 4 * c->size; }
uint32_t bucket_of(const Cache *c, uint32_t xid) { return xid % bucket_count(c); }

void release_entry(CacheEntry *e) {
    if (e == nullptr) return;
    std::free(e->addr.buf);
    std::free(e->reply);
    std::free(e);
}

void release_cache(Cache *c) {
    if (c == nullptr) return;
    if (c->fifo)
        for (uint32_t i = 0; i < c->size; ++i) release_entry(c->fifo[i]);
    std::free(c->fifo);
    std::free(c->buckets);
    std::free(c);
}

bool same_address(const netbuf &a, const netbuf &b) {
    return a.len == b.len && (a.len == 0 || std::memcmp(a.buf, b.buf, a.len) == 0);
}

// The cached reply of this call from this caller, or null; a miss keeps the
// call's program, version and procedure for the store after its reply.
CacheEntry *cache_lookup(SVCXPRT *xprt, const rpc_msg *msg) {
    Cache *c = priv(xprt)->cache;
    const call_body &cb = msg->rm_call;
    for (CacheEntry *e = c->buckets[bucket_of(c, msg->rm_xid)]; e; e = e->next)
        if (e->xid == msg->rm_xid && e->proc == cb.cb_proc && e->vers == cb.cb_vers &&
            e->prog == cb.cb_prog && same_address(e->addr, xprt->xp_rtaddr))
            return e;
    c->prog = cb.cb_prog;
    c->vers = cb.cb_vers;
    c->proc = cb.cb_proc;
    return nullptr;
}

// Keeps the reply just sent (the first len bytes of the I/O buffer): the
// entry takes the I/O buffer and the transport goes on with the victim's.
void cache_store(SVCXPRT *xprt, uint32_t len) {
    DgPrivate *p = priv(xprt);
    Cache *c = p->cache;
    RPCState *state = xprt->xp_state;
    CacheEntry *victim = c->fifo[c->nextVictim];
    char *spare;
    if (victim != nullptr) {
        CacheEntry **link = &c->buckets[bucket_of(c, victim->xid)];
        while (*link && *link != victim) link = &(*link)->next;
        if (*link == nullptr) {
            slrpc_syslog(state, 3, "cache_set: %s", "victim not found");
            return;
        }
        *link = victim->next;
        spare = victim->reply;
    } else {
        victim = static_cast<CacheEntry *>(std::calloc(1, sizeof(CacheEntry)));
        if (victim == nullptr) {
            slrpc_syslog(state, 3, "cache_set: %s", "victim alloc failed");
            return;
        }
        spare = static_cast<char *>(std::malloc(p->ioSize));
        if (spare == nullptr) {
            std::free(victim);
            slrpc_syslog(state, 3, "cache_set: %s", "could not allocate new rpc buffer");
            return;
        }
    }
    if (victim->addr.buf == nullptr || victim->addr.maxlen < xprt->xp_rtaddr.len) {
        char *addr = static_cast<char *>(std::malloc(kAddrSize));
        if (addr == nullptr) {
            // The entry cannot hold the caller: it leaves the cache.
            c->fifo[c->nextVictim] = nullptr;
            victim->reply = spare;
            release_entry(victim);
            return;
        }
        std::free(victim->addr.buf);
        victim->addr.buf = addr;
        victim->addr.maxlen = kAddrSize;
    }
    victim->reply = iobuf(xprt);
    victim->replyLen = len;
    xprt->xp_p2 = spare;
    slxdrmem_create(state, &p->xdrs, spare, p->ioSize, XDR_DECODE);
    victim->xid = p->xid;
    victim->prog = c->prog;
    victim->vers = c->vers;
    victim->proc = c->proc;
    victim->addr.len = xprt->xp_rtaddr.len;
    std::memcpy(victim->addr.buf, xprt->xp_rtaddr.buf, xprt->xp_rtaddr.len);
    CacheEntry **head = &c->buckets[bucket_of(c, victim->xid)];
    victim->next = *head;
    *head = victim;
    c->fifo[c->nextVictim] = victim;
    c->nextVictim = (c->nextVictim + 1) % c->size;
}

// Sends len bytes of buf to the transport's caller. The transport of the
// loop goes through the TLI layer; a copy in a host thread sends on the
// socket itself, leaving the loop thread's TLI table alone.
bool send_to_caller(SVCXPRT *xprt, char *buf, uint32_t len) {
    DgPrivate *p = priv(xprt);
    RPCState *state = xprt->xp_state;
    if (!p->isCopy) {
        t_unitdata ud{};
        ud.addr = xprt->xp_rtaddr;
        ud.udata.buf = buf;
        ud.udata.len = len;
        ud.udata.maxlen = len;
        if (slt_sndudata(state, xprt->xp_fd, &ud) >= 0) return true;
        slrpc_syslog(state, 3, "svc_dg_reply: t_sndudata error t_errno=%d errno=%d\n",
                     *slt_errno(state), errno);
        return false;
    }
    ssize_t n;
    do {
        n = ::sendto(p->common.sock, buf, len, MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr *>(xprt->xp_rtaddr.buf), xprt->xp_rtaddr.len);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return true;
    int err = errno;
    log_detached(state, 3, "svc_dg_reply: t_sndudata error t_errno=%d errno=%d\n", TSYSERR, err);
    return false;
}

// --- Operations ---------------------------------------------------------------

int dg_recv(SVCXPRT *xprt, rpc_msg *msg) {
    DgPrivate *p = priv(xprt);
    RPCState *state = xprt->xp_state;
    if (p->isCopy) return 0;  // a copy only answers the call it was made for
    t_unitdata ud{};
    int flags = 0;
    for (;;) {
        ud.addr.maxlen = kAddrSize;
        ud.addr.len = 0;
        ud.addr.buf = xprt->xp_rtaddr.buf;
        ud.udata.maxlen = p->ioSize;
        ud.udata.len = 0;
        ud.udata.buf = iobuf(xprt);
        flags = 0;
        if (slt_rcvudata(state, xprt->xp_fd, &ud, &flags) == 0) break;
        int terr = *slt_errno(state);
        if (terr == TLOOK) {
            int event = slt_look(state, xprt->xp_fd);
            if (event == kEventUnitDataError) {
                slt_rcvuderr(state, xprt->xp_fd, nullptr);
                continue;
            }
            if (event == kEventData) continue;
            return 0;
        }
        if (terr == TSYSERR && errno == EINTR) continue;
        return 0;
    }
    // A datagram that did not fit is dropped, never decoded cut short.
    if (flags & T_MORE) return 0;
    if (ud.udata.len < kShortestCall) return 0;
    xprt->xp_rtaddr.len = ud.addr.len;
    // The stream ends with the datagram: bytes of an earlier one left in the
    // buffer are never read as part of this call.
    slxdrmem_create(state, &p->xdrs, iobuf(xprt), ud.udata.len, XDR_DECODE);
    if (!xdr_callmsg(&p->xdrs, msg)) return 0;
    p->xid = msg->rm_xid;
    if (p->cache != nullptr) {
        if (CacheEntry *hit = cache_lookup(xprt, msg)) {
            send_to_caller(xprt, hit->reply, hit->replyLen);
            return 0;
        }
    }
    return 1;
}

int dg_stat(SVCXPRT *) { return XPRT_IDLE; }

int dg_getargs(SVCXPRT *xprt, xdrproc_t codec, void *args) {
    if (codec == nullptr) return 0;
    DgPrivate *p = priv(xprt);
    p->xdrs.mode = XDR_DECODE;
    return codec(&p->xdrs, args);
}

int dg_freeargs(SVCXPRT *xprt, xdrproc_t codec, void *args) {
    if (codec == nullptr) return 0;
    DgPrivate *p = priv(xprt);
    p->xdrs.mode = XDR_FREE;
    return codec(&p->xdrs, args);
}

int dg_reply(SVCXPRT *xprt, rpc_msg *msg) {
    if (msg == nullptr) return 0;
    DgPrivate *p = priv(xprt);
    RPCState *state = xprt->xp_state;
    slxdrmem_create(state, &p->xdrs, iobuf(xprt), p->ioSize, XDR_ENCODE);
    msg->rm_xid = p->xid;
    if (!xdr_replymsg(&p->xdrs, msg)) return 0;
    uint32_t len = p->ioSize - static_cast<uint32_t>(p->xdrs.bytesLeft);
    if (!send_to_caller(xprt, iobuf(xprt), len)) return 0;
    if (p->cache != nullptr) cache_store(xprt, len);
    return 1;
}

// Releases the handle and what it owns, leaving the descriptor alone.
void release_handle(SVCXPRT *xprt) {
    DgPrivate *p = priv(xprt);
    if (p != nullptr) release_cache(p->cache);
    std::free(p);
    std::free(xprt->xp_p2);
    std::free(xprt->xp_ltaddr.buf);
    std::free(xprt->xp_rtaddr.buf);
    std::free(xprt->xp_netid);
    std::free(xprt);
}

void dg_destroy(SVCXPRT *xprt) {
    if (!priv(xprt)->isCopy) {
        xprt_unregister(xprt);
        slt_close(xprt->xp_state, xprt->xp_fd);
    }
    release_handle(xprt);
}

// A copy for a host thread (server mode 2): its own private record and I/O
// buffer with the call's bytes, its own caller address and request, its
// stream where the decoding of the original stands, no cache.
SVCXPRT *dg_dup(svc_req *request, SVCXPRT *xprt) {
    DgPrivate *p = priv(xprt);
    auto *copy = static_cast<SVCXPRT *>(std::calloc(1, sizeof(SVCXPRT)));
    auto *cp = static_cast<DgPrivate *>(std::calloc(1, sizeof(DgPrivate)));
    char *buf = static_cast<char *>(std::malloc(p->ioSize));
    char *laddr = static_cast<char *>(std::calloc(1, kAddrSize));
    char *raddr = static_cast<char *>(std::calloc(1, kAddrSize));
    char *netid = xprt->xp_netid ? strdup(xprt->xp_netid) : nullptr;
    if (!copy || !cp || !buf || !laddr || !raddr || (xprt->xp_netid && !netid)) {
        std::free(copy);
        std::free(cp);
        std::free(buf);
        std::free(laddr);
        std::free(raddr);
        std::free(netid);
        return nullptr;
    }
    *copy = *xprt;
    copy->xp_p1 = cp;
    copy->xp_p2 = buf;
    copy->xp_netid = netid;
    copy->xp_ltaddr = {kAddrSize, xprt->xp_ltaddr.len, laddr};
    std::memcpy(laddr, xprt->xp_ltaddr.buf, xprt->xp_ltaddr.len);
    copy->xp_rtaddr = {kAddrSize, xprt->xp_rtaddr.len, raddr};
    std::memcpy(raddr, xprt->xp_rtaddr.buf, xprt->xp_rtaddr.len);

    cp->common.servtype = p->common.servtype;
    cp->common.sock = p->common.sock;
    cp->ioSize = p->ioSize;
    cp->xid = p->xid;
    cp->cache = nullptr;
    cp->isCopy = true;
    copy->xp_verf = xprt->xp_verf;
    copy->xp_verf.oa_base = cp->verfArea;
    if (xprt->xp_verf.oa_length > 0 && xprt->xp_verf.oa_length <= MAX_AUTH_BYTES)
        std::memcpy(cp->verfArea, xprt->xp_verf.oa_base, xprt->xp_verf.oa_length);

    // The datagram's bytes and a stream at the same point of decoding.
    uint32_t at = static_cast<uint32_t>(p->xdrs.position - p->xdrs.base);
    uint32_t total = at + static_cast<uint32_t>(p->xdrs.bytesLeft);
    if (total > p->ioSize) total = p->ioSize;
    std::memcpy(buf, iobuf(xprt), total);
    slxdrmem_create(xprt->xp_state, &cp->xdrs, buf, total, XDR_DECODE);
    cp->xdrs.position = buf + at;
    cp->xdrs.bytesLeft = static_cast<int>(total - at);

    RequestArea &area = cp->common.area;
    area.req = *request;
    area.req.rq_xprt = copy;
    area.req.rq_clntcred = area.clntcred;
    uint32_t credLen = request->rq_cred.oa_length;
    if (credLen > MAX_AUTH_BYTES) credLen = MAX_AUTH_BYTES;
    if (credLen > 0 && request->rq_cred.oa_base != nullptr)
        std::memcpy(area.cred, request->rq_cred.oa_base, credLen);
    area.req.rq_cred.oa_base = area.cred;
    area.req.rq_cred.oa_length = credLen;
    if (request->rq_clntcred != nullptr)
        std::memcpy(area.clntcred, request->rq_clntcred, MAX_AUTH_BYTES);

    request->rq_xprt = copy;
    return copy;
}

void dg_done(SVCXPRT *xprt) {
    if (priv(xprt)->isCopy) release_handle(xprt);
}

}  // namespace

const xp_ops dg_ops = {
    dg_recv, dg_stat, dg_getargs, dg_reply, dg_freeargs, dg_destroy, dg_dup, dg_done,
};

}  // namespace tq::svc

using namespace tq::svc;

extern "C" {

SVCXPRT *slsvc_dg_create(RPCState *state, int fd, unsigned int sendSize, unsigned int recvSize) noexcept {
    if (state == nullptr) return nullptr;
    t_info info;
    if (slt_getinfo(state, fd, &info) != 0) {
        slrpc_syslog(state, 3, "svc_dg_create: %s", "could not get transport information");
        return nullptr;
    }
    if (info.servtype != T_CLTS) {
        slrpc_syslog(state, 3, "svc_dg_create: %s", "transport is not connectionless");
        return nullptr;
    }
    unsigned int send = __rpc_get_t_size(sendSize, info.tsdu);
    unsigned int recv = __rpc_get_t_size(recvSize, info.tsdu);
    if (send == 0 || recv == 0) {
        slrpc_syslog(state, 3, "svc_dg_create: %s", " transport does not support data transfer");
        return nullptr;
    }
    uint64_t io = send > recv ? send : recv;
    io = (io + 3) & ~uint64_t{3};
    if (io > 0x7fffffffu) io = 0x7ffffffcu;

    auto *xprt = static_cast<SVCXPRT *>(std::calloc(1, sizeof(SVCXPRT)));
    auto *p = static_cast<DgPrivate *>(std::calloc(1, sizeof(DgPrivate)));
    char *buf = static_cast<char *>(std::malloc(io));
    char *laddr = static_cast<char *>(std::calloc(1, kAddrSize));
    char *raddr = static_cast<char *>(std::calloc(1, kAddrSize));
    if (!xprt || !p || !buf || !laddr || !raddr) {
        slrpc_syslog(state, 3, "svc_dg_create: %s", "out of memory");
        std::free(xprt);
        std::free(p);
        std::free(buf);
        std::free(laddr);
        std::free(raddr);
        return nullptr;
    }
    p->ioSize = static_cast<uint32_t>(io);
    p->common.servtype = static_cast<int>(info.servtype);
    p->common.sock = slt_getsock(state, fd);
    slxdrmem_create(state, &p->xdrs, buf, p->ioSize, XDR_DECODE);

    xprt->xp_fd = fd;
    xprt->xp_ops = &dg_ops;
    xprt->xp_state = state;
    xprt->xp_p1 = p;
    xprt->xp_p2 = buf;
    xprt->xp_verf = {AUTH_NONE, p->verfArea, 0};
    xprt->xp_ltaddr = {kAddrSize, 0, laddr};
    xprt->xp_rtaddr = {kAddrSize, 0, raddr};
    if (slt_getname(state, fd, &xprt->xp_ltaddr) == 0) {
        sockaddr_in sin;
        std::memcpy(&sin, laddr, sizeof sin);
        xprt->xp_port = ntohs(sin.sin_port);
    }
    xprt_register(xprt);
    return xprt;
}

int svc_dg_enablecache(SVCXPRT *xprt, uint32_t size) noexcept {
    if (xprt == nullptr || xprt->xp_ops != &dg_ops) return 0;
    DgPrivate *p = static_cast<DgPrivate *>(xprt->xp_p1);
    RPCState *state = xprt->xp_state;
    if (p->isCopy) return 0;
    if (p->cache != nullptr) {
        slrpc_syslog(state, 3, "svc_enablecache: %s %s", "cache already enabled", " ");
        return 0;
    }
    // Four buckets per entry: a size of 0, or one whose bucket count does not
    // fit in 32 bits, makes no cache.
    if (size == 0 || size > UINT32_MAX / 4) {
        slrpc_syslog(state, 3, "svc_enablecache: %s %s", "invalid cache size", " ");
        return 0;
    }
    auto *c = static_cast<Cache *>(std::calloc(1, sizeof(Cache)));
    if (c == nullptr) {
        slrpc_syslog(state, 3, "svc_enablecache: %s %s", "could not allocate cache ", " ");
        return 0;
    }
    c->size = size;
    c->buckets = static_cast<CacheEntry **>(std::calloc(uint64_t{4} * size, sizeof(CacheEntry *)));
    if (c->buckets == nullptr) {
        slrpc_syslog(state, 3, "svc_enablecache: %s %s", "could not allocate cache ", "data");
        std::free(c);
        return 0;
    }
    c->fifo = static_cast<CacheEntry **>(std::calloc(size, sizeof(CacheEntry *)));
    if (c->fifo == nullptr) {
        slrpc_syslog(state, 3, "svc_enablecache: %s %s", "could not allocate cache ", "fifo");
        std::free(c->buckets);
        std::free(c);
        return 0;
    }
    p->cache = c;
    return 1;
}

}  // extern "C"
