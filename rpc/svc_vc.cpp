// Connection server transports: the rendezvous transport, which accepts
// connections on a listening endpoint, and the per-connection transport,
// which carries calls and replies as records over one connection.
//
// A connection is read without blocking: its bytes are gathered per
// connection and a call is decoded only once its whole record has arrived,
// so that a client that sends half a record, or nothing, never holds up the
// loop. The record stream then reads from the gathered bytes and never
// waits, neither while the call header is decoded (RPCGlobals'
// decodingCallHeader is set meanwhile) nor for the arguments: the waits a
// blocking read would make become one deadline per record. A record that
// takes longer than its deadline, or grows past the largest record, drops
// the connection.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "rpc/internal.h"
#include "rpc/svc_internal.h"
#include "rpc/xdr_internal.h"
#include "tq/clnt.h"
#include "tq/rpc_msg.h"
#include "tq/svc.h"
#include "tq/tli.h"
#include "tq/xdr_rec.h"

namespace tq::svc {
namespace {

constexpr unsigned kAddrSize = sizeof(sockaddr_in);
// A record must have arrived whole this long after its first byte.
constexpr int64_t kRecordDeadlineMs = 35000;
// A reply that cannot be handed to the socket in this time kills the
// connection.
constexpr int kSendTimeoutSeconds = 35;
// Largest record, fragment headers included.
constexpr uint64_t kMaxRecord = TQ_XDRREC_DEFAULT_MAX_RECORD;
constexpr uint32_t kLastFragment = 0x80000000u;
constexpr uint32_t kLengthMask = 0x7fffffffu;
// Room made before each read, and what one receive reads at most, so that
// a client with much to send yields to the others between rounds.
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kReadBudget = 256 * 1024;

struct RendezvousPrivate {
    XprtCommon common;
    unsigned int sendSize;      // sizes of the connections it accepts
    unsigned int recvSize;
};

struct ConnPrivate {
    XprtCommon common;
    XDR xdrs;                   // record stream over the gathered input and the socket
    uint32_t xid;               // of the current call
    char verfArea[MAX_AUTH_BYTES];
    bool dead;
    // Gathered input; bytes [0, handed) went to the record stream.
    char *in;
    size_t inCap;
    size_t inLen;
    size_t handed;
    size_t scan;                // next fragment header not yet read
    size_t fragEnd;             // end of the fragment whose header was read
    bool haveHeader;
    bool fragLast;
    size_t readyEnd;            // end of the last whole record
    uint64_t recordBytes;       // of the record being gathered, headers included
    uint32_t readyRecords;      // whole records not yet started
    bool armed;                 // a record is being gathered: its deadline runs
    int64_t deadlineMs;
    bool counted;               // counted in the table's pendingConns
};

ConnPrivate *conn(SVCXPRT *xprt) { return static_cast<ConnPrivate *>(xprt->xp_p1); }

int64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Keeps the table's count of connections the loop must look after between
// waits. Only the loop's thread calls this.
void update_pending(SVCXPRT *xprt) {
    ConnPrivate *c = conn(xprt);
    bool want = c->dead || c->armed || c->readyRecords > 0;
    if (want == c->counted) return;
    XprtTable *t = table_of(xprt->xp_state, false);
    if (t == nullptr) return;
    t->pendingConns += want ? 1 : -1;
    c->counted = want;
}

void forget_pending(SVCXPRT *xprt) {
    ConnPrivate *c = conn(xprt);
    if (!c->counted) return;
    if (XprtTable *t = table_of(xprt->xp_state, false)) --t->pendingConns;
    c->counted = false;
}

// --- Gathering records -----------------------------------------------------

void compact(ConnPrivate *c) {
    if (c->handed == 0) return;
    std::memmove(c->in, c->in + c->handed, c->inLen - c->handed);
    c->inLen -= c->handed;
    c->scan -= c->handed;
    if (c->haveHeader) c->fragEnd -= c->handed;
    c->readyEnd -= c->handed;
    c->handed = 0;
}

bool reserve(ConnPrivate *c, size_t more) {
    if (c->inCap - c->inLen >= more) return true;
    size_t want = c->inLen + more;
    size_t cap = c->inCap ? c->inCap * 2 : more;
    if (cap < want) cap = want;
    char *grown = static_cast<char *>(std::realloc(c->in, cap));
    if (grown == nullptr) return false;
    c->in = grown;
    c->inCap = cap;
    return true;
}

// Reads the fragment headers of the gathered bytes; each last fragment that
// is complete makes one more whole record.
void scan_fragments(ConnPrivate *c) {
    while (!c->dead) {
        if (!c->haveHeader) {
            if (c->inLen - c->scan < 4) return;
            uint32_t header = load_be32(c->in + c->scan);
            uint64_t len = header & kLengthMask;
            c->recordBytes += 4 + len;
            if (c->recordBytes > kMaxRecord) {
                c->dead = true;
                return;
            }
            c->fragEnd = c->scan + 4 + static_cast<size_t>(len);
            c->fragLast = (header & kLastFragment) != 0;
            c->haveHeader = true;
        }
        if (c->inLen < c->fragEnd) return;
        c->scan = c->fragEnd;
        c->haveHeader = false;
        if (c->fragLast) {
            c->readyEnd = c->scan;
            ++c->readyRecords;
            c->recordBytes = 0;
            c->armed = false;
        }
    }
}

// Reads what the socket holds, without waiting, until a whole record is
// there, the socket is drained or the read budget is spent.
void gather(SVCXPRT *xprt) {
    ConnPrivate *c = conn(xprt);
    int64_t now = now_ms();
    if (c->armed && now >= c->deadlineMs) c->dead = true;
    size_t budget = kReadBudget;
    while (!c->dead && c->readyRecords == 0 && budget > 0) {
        compact(c);
        if (!reserve(c, kReadChunk)) {
            c->dead = true;
            break;
        }
        size_t room = c->inCap - c->inLen;
        if (room > budget) room = budget;
        ssize_t n = ::recv(c->common.sock, c->in + c->inLen, room, MSG_DONTWAIT);
        if (n == 0) {
            c->dead = true;  // end of stream
            break;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) c->dead = true;
            break;
        }
        c->inLen += static_cast<size_t>(n);
        budget -= static_cast<size_t>(n);
        scan_fragments(c);
    }
    if (c->inLen == c->readyEnd) {
        c->armed = false;
    } else if (!c->armed) {
        c->armed = true;
        c->deadlineMs = now + kRecordDeadlineMs;
    }
    update_pending(xprt);
}

// Read function of the record stream: bytes of whole records only, so that
// decoding never waits on the connection.
int conn_read(void *handle, char *bytes, int count) {
    auto *c = static_cast<ConnPrivate *>(handle);
    if (count <= 0) return 0;
    size_t avail = c->readyEnd - c->handed;
    if (avail == 0) return -1;
    size_t n = static_cast<size_t>(count) < avail ? static_cast<size_t>(count) : avail;
    std::memcpy(bytes, c->in + c->handed, n);
    c->handed += n;
    return static_cast<int>(n);
}

// Write function of the record stream. In server mode 2 a host thread
// writes here, so it uses the socket, not the loop thread's TLI table.
int conn_write(void *handle, char *bytes, int count) {
    auto *c = static_cast<ConnPrivate *>(handle);
    if (c->dead || count < 0) return -1;
    size_t done = 0;
    while (done < static_cast<size_t>(count)) {
        ssize_t n = ::send(c->common.sock, bytes + done, static_cast<size_t>(count) - done,
                           MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            c->dead = true;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return count;
}

// --- Connection operations ---------------------------------------------------

int conn_recv(SVCXPRT *xprt, rpc_msg *msg) {
    ConnPrivate *c = conn(xprt);
    if (c->dead) return 0;
    if (c->readyRecords == 0) gather(xprt);
    if (c->dead || c->readyRecords == 0) return 0;
    --c->readyRecords;
    update_pending(xprt);
    c->xdrs.mode = XDR_DECODE;
    if (!xdrrec_skiprecord(&c->xdrs)) {
        c->dead = true;
        update_pending(xprt);
        return 0;
    }
    RPCGlobals *g = GetRPCGlobalsPtr();
    if (g) g->decodingCallHeader = 1;
    int ok = xdr_callmsg(&c->xdrs, msg);
    if (g) g->decodingCallHeader = 0;
    if (!ok) return 0;  // the rest of the record is skipped by the next receive
    c->xid = msg->rm_xid;
    return 1;
}

int conn_stat(SVCXPRT *xprt) {
    ConnPrivate *c = conn(xprt);
    if (c->dead) return XPRT_DIED;
    return c->readyRecords > 0 ? XPRT_MOREREQS : XPRT_IDLE;
}

int conn_getargs(SVCXPRT *xprt, xdrproc_t codec, void *args) {
    if (codec == nullptr) return 0;
    ConnPrivate *c = conn(xprt);
    c->xdrs.mode = XDR_DECODE;
    return codec(&c->xdrs, args);
}

int conn_freeargs(SVCXPRT *xprt, xdrproc_t codec, void *args) {
    if (codec == nullptr) return 0;
    ConnPrivate *c = conn(xprt);
    c->xdrs.mode = XDR_FREE;
    return codec(&c->xdrs, args);
}

int conn_reply(SVCXPRT *xprt, rpc_msg *msg) {
    if (msg == nullptr) return 0;
    ConnPrivate *c = conn(xprt);
    if (c->dead) return 0;
    c->xdrs.mode = XDR_ENCODE;
    msg->rm_xid = c->xid;
    // A reply that cannot be encoded whole is not sent in part: the record
    // framing would no longer hold, so the connection ends instead.
    if (!xdr_replymsg(&c->xdrs, msg) || !xdrrec_endofrecord(&c->xdrs, 1)) {
        c->dead = true;
        return 0;
    }
    return 1;
}

void release_conn(SVCXPRT *xprt) {
    ConnPrivate *c = conn(xprt);
    if (c != nullptr) {
        if (c->xdrs.ops != nullptr && c->xdrs.ops->destroy != nullptr) c->xdrs.ops->destroy(&c->xdrs);
        std::free(c->in);
    }
    std::free(c);
    std::free(xprt->xp_ltaddr.buf);
    std::free(xprt->xp_rtaddr.buf);
    std::free(xprt->xp_netid);
    std::free(xprt);
}

void conn_destroy(SVCXPRT *xprt) {
    xprt_unregister(xprt);
    forget_pending(xprt);
    slt_close(xprt->xp_state, xprt->xp_fd);
    release_conn(xprt);
}

SVCXPRT *conn_dup(svc_req *request, SVCXPRT *xprt) {
    request->rq_xprt = xprt;
    return xprt;
}

// The host thread has finished: the loop watches the connection again. One
// that died meanwhile is shut down, so that the loop sees its end and
// destroys it on its own thread.
void conn_done(SVCXPRT *xprt) {
    ConnPrivate *c = conn(xprt);
    if (c->dead) ::shutdown(c->common.sock, SHUT_RDWR);
    unmark_served(c->common.sock);
}

// --- Creation ----------------------------------------------------------------

void read_local_address(RPCState *state, SVCXPRT *xprt) {
    if (slt_getname(state, xprt->xp_fd, &xprt->xp_ltaddr) != 0) return;
    sockaddr_in sin;
    std::memcpy(&sin, xprt->xp_ltaddr.buf, sizeof sin);
    xprt->xp_port = ntohs(sin.sin_port);
}

SVCXPRT *make_conn(RPCState *state, int fd, int servtype, unsigned int sendSize,
                   unsigned int recvSize, const char *netid, uint32_t flags, const netbuf *peer) {
    int sock = slt_getsock(state, fd);
    if (sock < 0) {
        slrpc_syslog(state, 3, "svc_vc_create: %s", "no connection on the descriptor");
        return nullptr;
    }
    auto *xprt = static_cast<SVCXPRT *>(std::calloc(1, sizeof(SVCXPRT)));
    auto *c = static_cast<ConnPrivate *>(std::calloc(1, sizeof(ConnPrivate)));
    char *laddr = static_cast<char *>(std::calloc(1, kAddrSize));
    char *raddr = static_cast<char *>(std::calloc(1, kAddrSize));
    char *id = netid ? strdup(netid) : nullptr;
    if (!xprt || !c || !laddr || !raddr || (netid && !id)) {
        slrpc_syslog(state, 3, "svc_vc_create: %s", "out of memory");
        std::free(xprt);
        std::free(c);
        std::free(laddr);
        std::free(raddr);
        std::free(id);
        return nullptr;
    }
    xprt->xp_p1 = c;
    xprt->xp_ltaddr = {kAddrSize, 0, laddr};
    xprt->xp_rtaddr = {kAddrSize, 0, raddr};
    xprt->xp_netid = id;
    if (!slxdrrec_create(state, &c->xdrs, sendSize, recvSize, c, conn_read, conn_write)) {
        release_conn(xprt);
        return nullptr;
    }
    slxdrrec_set_max_record(&c->xdrs, static_cast<uint32_t>(kMaxRecord));
    c->common.servtype = servtype;
    c->common.sock = sock;

    timeval sendTimeout{kSendTimeoutSeconds, 0};
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    // A reply goes out as several writes (one per fragment); without this the
    // last one waits for the caller's delayed acknowledgement (some 40 ms).
    int noDelay = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);

    xprt->xp_fd = fd;
    xprt->xp_ops = &conn_ops;
    xprt->xp_state = state;
    xprt->xp_verf = {AUTH_NONE, c->verfArea, 0};
    xprt->xp_flags = flags;
    if (peer != nullptr && peer->buf != nullptr && peer->len > 0) {
        uint32_t n = peer->len < kAddrSize ? peer->len : kAddrSize;
        std::memcpy(raddr, peer->buf, n);
        xprt->xp_rtaddr.len = n;
    } else {
        socklen_t len = kAddrSize;
        if (getpeername(sock, reinterpret_cast<sockaddr *>(raddr), &len) == 0)
            xprt->xp_rtaddr.len = len < kAddrSize ? len : kAddrSize;
    }
    read_local_address(state, xprt);
    xprt_register(xprt);
    return xprt;
}

// The endpoint's information, checked to be a connection endpoint, and the
// two sizes fixed against its data-unit size. False (logged) on failure.
bool connection_sizes(RPCState *state, int fd, unsigned int *sendSize, unsigned int *recvSize,
                      int *servtype) {
    t_info info;
    if (slt_getinfo(state, fd, &info) != 0) {
        slrpc_syslog(state, 3, "svc_vc_create: %s", "could not get transport information");
        return false;
    }
    if (info.servtype != T_COTS && info.servtype != T_COTS_ORD) {
        slrpc_syslog(state, 3, "svc_vc_create: %s", "transport is not connection oriented");
        return false;
    }
    *sendSize = __rpc_get_t_size(*sendSize, info.tsdu);
    *recvSize = __rpc_get_t_size(*recvSize, info.tsdu);
    if (*sendSize == 0 || *recvSize == 0) {
        slrpc_syslog(state, 3, "svc_vc_create: %s", " transport does not support data transfer");
        return false;
    }
    *servtype = static_cast<int>(info.servtype);
    return true;
}

// --- Rendezvous operations ---------------------------------------------------

// A pending connection that no descriptor can take is closed at once, or
// the listening endpoint would stay ready for ever.
void refuse_pending(int listenSock) {
    int s = ::accept(listenSock, nullptr, nullptr);
    if (s >= 0) ::close(s);
}

int rendezvous_recv(SVCXPRT *xprt, rpc_msg *) {
    auto *r = static_cast<RendezvousPrivate *>(xprt->xp_p1);
    RPCState *state = xprt->xp_state;
    if (slt_look(state, xprt->xp_fd) != T_LISTEN) return 0;
    int nfd = slt_open(state, "@tcp", O_RDWR, nullptr);
    if (nfd < 0) {
        refuse_pending(r->common.sock);
        slrpc_syslog(state, 3, "svc_vc_rendezvous: %s", "no descriptor for a new connection");
        return 0;
    }
    char peer[kAddrSize] = {};
    t_call call{};
    call.addr = {kAddrSize, 0, peer};
    if (slt_listen(state, xprt->xp_fd, &call) != 0 || slt_accept(state, xprt->xp_fd, nfd, &call) != 0) {
        slt_close(state, nfd);
        return 0;
    }
    // The connection serves like its rendezvous: same network id and flags.
    if (make_conn(state, nfd, r->common.servtype, r->sendSize, r->recvSize, xprt->xp_netid,
                  xprt->xp_flags, &call.addr) == nullptr)
        slt_close(state, nfd);
    return 0;  // a rendezvous never carries a call
}

int rendezvous_stat(SVCXPRT *) { return XPRT_IDLE; }

int rendezvous_noargs(SVCXPRT *, xdrproc_t, void *) { return 0; }

int rendezvous_reply(SVCXPRT *, rpc_msg *) { return 0; }

void rendezvous_destroy(SVCXPRT *xprt) {
    xprt_unregister(xprt);
    slt_close(xprt->xp_state, xprt->xp_fd);
    std::free(xprt->xp_p1);
    std::free(xprt->xp_ltaddr.buf);
    std::free(xprt->xp_netid);
    std::free(xprt);
}

SVCXPRT *rendezvous_dup(svc_req *request, SVCXPRT *xprt) {
    request->rq_xprt = xprt;
    return xprt;
}

void rendezvous_done(SVCXPRT *) {}

}  // namespace

const xp_ops conn_ops = {
    conn_recv, conn_stat, conn_getargs, conn_reply, conn_freeargs, conn_destroy, conn_dup, conn_done,
};

const xp_ops rendezvous_ops = {
    rendezvous_recv,   rendezvous_stat,    rendezvous_noargs, rendezvous_reply,
    rendezvous_noargs, rendezvous_destroy, rendezvous_dup,    rendezvous_done,
};

void conn_pending_pass(RPCState *state) {
    XprtTable *t = table_of(state, false);
    if (t == nullptr || t->pendingConns <= 0) return;
    int64_t now = now_ms();
    for (int fd = 0; fd < t->size && t->pendingConns > 0; ++fd) {
        SVCXPRT *x = t->entries[fd];
        if (x == nullptr || x->xp_ops != &conn_ops) continue;
        ConnPrivate *c = conn(x);
        if (!c->counted || served_fd_marked(c->common.sock)) continue;
        if (c->dead || (c->armed && now >= c->deadlineMs)) {
            SVC_DESTROY(x);
            continue;
        }
        if (c->readyRecords > 0) slsvc_getreq_common(state, fd);
    }
}

int conn_pending_wait(RPCState *state) {
    XprtTable *t = table_of(state, false);
    if (t == nullptr || t->pendingConns <= 0) return -1;
    int64_t now = now_ms();
    int64_t best = -1;
    for (int fd = 0; fd < t->size; ++fd) {
        SVCXPRT *x = t->entries[fd];
        if (x == nullptr || x->xp_ops != &conn_ops) continue;
        ConnPrivate *c = conn(x);
        if (!c->counted || served_fd_marked(c->common.sock)) continue;
        if (c->dead || c->readyRecords > 0) return 0;
        if (c->armed) {
            int64_t left = c->deadlineMs > now ? c->deadlineMs - now : 0;
            if (best < 0 || left < best) best = left;
        }
    }
    return best > INT_MAX ? INT_MAX : static_cast<int>(best);
}

}  // namespace tq::svc

using namespace tq::svc;

extern "C" {

SVCXPRT *slsvc_vc_create(RPCState *state, int fd, unsigned int sendSize, unsigned int recvSize) noexcept {
    if (state == nullptr) return nullptr;
    int servtype = 0;
    if (!connection_sizes(state, fd, &sendSize, &recvSize, &servtype)) return nullptr;
    int sock = slt_getsock(state, fd);
    if (sock < 0) {
        slrpc_syslog(state, 3, "svc_vc_create: %s", "transport is not bound");
        return nullptr;
    }
    auto *xprt = static_cast<SVCXPRT *>(std::calloc(1, sizeof(SVCXPRT)));
    auto *r = static_cast<RendezvousPrivate *>(std::calloc(1, sizeof(RendezvousPrivate)));
    char *laddr = static_cast<char *>(std::calloc(1, kAddrSize));
    if (!xprt || !r || !laddr) {
        slrpc_syslog(state, 3, "svc_vc_create: %s", "out of memory");
        std::free(xprt);
        std::free(r);
        std::free(laddr);
        return nullptr;
    }
    // Accepting never waits: a connection that vanished before its accept
    // leaves the loop free.
    int flags = fcntl(sock, F_GETFL);
    if (flags >= 0) fcntl(sock, F_SETFL, flags | O_NONBLOCK);
    r->common.servtype = servtype;
    r->common.sock = sock;
    r->sendSize = sendSize;
    r->recvSize = recvSize;
    xprt->xp_fd = fd;
    xprt->xp_ops = &rendezvous_ops;
    xprt->xp_state = state;
    xprt->xp_p1 = r;
    xprt->xp_verf = {AUTH_NONE, nullptr, 0};
    xprt->xp_ltaddr = {kAddrSize, 0, laddr};
    read_local_address(state, xprt);
    // Listening from now on, so that clients may connect before the loop's
    // first wait.
    slt_checklisten(state, fd);
    xprt_register(xprt);
    return xprt;
}

SVCXPRT *slsvc_fd_create(RPCState *state, int fd, unsigned int sendSize, unsigned int recvSize) noexcept {
    if (state == nullptr) return nullptr;
    int servtype = 0;
    if (!connection_sizes(state, fd, &sendSize, &recvSize, &servtype)) return nullptr;
    return make_conn(state, fd, servtype, sendSize, recvSize, nullptr, 0, nullptr);
}

}  // extern "C"
