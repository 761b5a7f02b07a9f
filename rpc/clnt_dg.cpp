// The datagram client: each call goes out as one datagram and is sent again
// after the retransmission interval until a matching reply arrives from the
// server or the call's time runs out. The socket queues the ICMP errors its
// datagrams draw, so that a server port where nothing listens ends the call
// at once instead of after the whole time-out.
#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "rpc/clnt_internal.h"
#include "rpc/tli_internal.h"
#include "rpc/xdr_internal.h"
#include "rpc/xid.h"
#include "tq/clnt.h"
#include "tq/rpc_msg.h"

namespace tq::clnt {
namespace {

// Initial retransmission interval; it doubles while its seconds are at most
// kDoubleUpTo, so 15 s, 30 s, 30 s, ...
constexpr int64_t kInitialIntervalUs = 15 * 1000000LL;
constexpr time_t kDoubleUpTo = 29;

struct DgPrivate {
    int fd;
    int closeOnDestroy;
    bool errorQueue;            // IP_RECVERR turned on by this client
    netbuf address;             // server address; buffer from the state's hooks
    timeval interval;           // retransmission interval
    timeval total;              // total time; a negative part: the call's time-out
    rpc_err err;
    t_unitdata *inbound;        // sender and bytes of a received datagram
    XDR out;                    // encode stream over the send buffer
    unsigned int headerEnd;     // position after the pre-encoded call header
    unsigned int sendSize;
    char *sendBuffer;
    unsigned int recvSize;
    RPCState *state;
    // The receive buffer (recvSize bytes), then the send buffer, follow.
};

DgPrivate *dg(CLIENT *client) { return static_cast<DgPrivate *>(client->cl_private); }

// --- Receiving ------------------------------------------------------------

enum class Received { Datagram, Nothing, Failed };

// Receives one datagram into the inbound record, noting whether it was cut
// to the receive buffer. Interrupted receives are repeated.
Received receive_datagram(RPCState *state, int fd, t_unitdata *in, bool *truncated) {
    int sock = tli::socket_of(state, fd);
    if (sock < 0) {
        if (int *t = slt_errno(state)) *t = TBADF;
        errno = EBADF;
        return Received::Failed;
    }
    iovec iov{in->udata.buf, in->udata.maxlen};
    msghdr msg{};
    msg.msg_name = in->addr.buf;
    msg.msg_namelen = in->addr.maxlen;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n;
    // Not blocking: an error queued without a datagram also wakes the wait.
    do {
        n = ::recvmsg(sock, &msg, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Received::Nothing;
        if (int *t = slt_errno(state)) *t = TSYSERR;
        return Received::Failed;
    }
    in->addr.len = msg.msg_namelen < in->addr.maxlen ? msg.msg_namelen : in->addr.maxlen;
    in->udata.len = static_cast<unsigned int>(n);
    *truncated = (msg.msg_flags & MSG_TRUNC) != 0;
    return Received::Datagram;
}

bool read_inet(const netbuf &nb, sockaddr_in *out) {
    if (nb.buf == nullptr || nb.len < offsetof(sockaddr_in, sin_zero)) return false;
    std::memset(out, 0, sizeof *out);
    std::memcpy(out, nb.buf, nb.len < sizeof *out ? nb.len : sizeof *out);
    return out->sin_family == AF_INET;
}

// Whether an address is the server's. The wildcard address reaches this
// host, so it stands for any loopback address.
bool is_server(const DgPrivate *p, const sockaddr_in &peer) {
    sockaddr_in server;
    if (!read_inet(p->address, &server) || peer.sin_family != AF_INET) return false;
    if (server.sin_port != peer.sin_port) return false;
    if (server.sin_addr.s_addr == htonl(INADDR_ANY))
        return (ntohl(peer.sin_addr.s_addr) >> 24) == IN_LOOPBACKNET;
    return server.sin_addr.s_addr == peer.sin_addr.s_addr;
}

// Whether a datagram came from the server the call went to. A socket that
// may broadcast takes replies from anyone.
bool from_server(RPCState *state, const DgPrivate *p) {
    sockaddr_in sender;
    if (read_inet(p->inbound->addr, &sender) && is_server(p, sender)) return true;
    int sock = tli::socket_of(state, p->fd);
    int broadcast = 0;
    socklen_t len = sizeof broadcast;
    return sock >= 0 && getsockopt(sock, SOL_SOCKET, SO_BROADCAST, &broadcast, &len) == 0 &&
           broadcast;
}

// --- Queued ICMP errors -----------------------------------------------------

// Turns on the queueing of ICMP errors on an IPv4 socket that does not have
// it yet; true when this client turned it on.
bool enable_error_queue(int sock) {
    int domain = 0, on = 0;
    socklen_t len = sizeof domain;
    if (sock < 0 || getsockopt(sock, SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0 ||
        domain != AF_INET)
        return false;
    len = sizeof on;
    if (getsockopt(sock, IPPROTO_IP, IP_RECVERR, &on, &len) != 0 || on) return false;
    on = 1;
    return setsockopt(sock, IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0;
}

enum class Queued { Nothing, Others, Refused };

// Errors read at one time; more stay queued and wake the next wait.
constexpr int kErrorsAtOnce = 64;

// Reads the socket's error queue. Refused when a port-unreachable error
// answers a datagram sent to the server; errors about datagrams to other
// destinations are dropped (Others).
Queued read_error_queue(RPCState *state, const DgPrivate *p) {
    int sock = tli::socket_of(state, p->fd);
    if (sock < 0 || !p->errorQueue) return Queued::Nothing;
    Queued found = Queued::Nothing;
    int saved = errno;
    for (int read = 0; read < kErrorsAtOnce;) {
        sockaddr_in destination{};
        char head[16];  // the start of the datagram; not looked at
        iovec iov{head, sizeof head};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(sock_extended_err) + sizeof(sockaddr_in))];
        msghdr msg{};
        msg.msg_name = &destination;
        msg.msg_namelen = sizeof destination;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(sock, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        ++read;
        if (found == Queued::Nothing) found = Queued::Others;
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR ||
                c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err)))
                continue;
            sock_extended_err ee;
            std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
            if (ee.ee_origin == SO_EE_ORIGIN_ICMP && ee.ee_errno == ECONNREFUSED &&
                msg.msg_namelen >= sizeof destination && is_server(p, destination))
                found = Queued::Refused;
        }
    }
    errno = saved;
    return found;
}

// --- Operations -------------------------------------------------------------

enum clnt_stat finish(DgPrivate *p, int status, int word1 = 0, int word2 = 0) {
    set_error(p->err, status, word1, word2);
    return static_cast<enum clnt_stat>(status);
}

// The end of a call whose datagram the server's host refused.
enum clnt_stat refused(DgPrivate *p) {
    if (int *t = slt_errno(p->state)) *t = TSYSERR;
    errno = ECONNREFUSED;
    return finish(p, RPC_CANTRECV, ECONNREFUSED, TSYSERR);
}

enum clnt_stat clnt_dg_call(CLIENT *client, uint32_t proc, xdrproc_t xargs, void *args,
                            xdrproc_t xres, void *res, struct timeval timeout) {
    if (!client || !client->cl_private) return RPC_FAILED;
    DgPrivate *p = dg(client);
    RPCState *state = p->state;

    timeval total = (p->total.tv_sec < 0 || p->total.tv_usec < 0) ? timeout : p->total;
    int64_t totalUs = tv_to_us(total);
    if (totalUs < 0) totalUs = 0;
    int refreshes = 2;

call_again:
    {
        // Encode after the header, under the next transaction id.
        XDR *xdrs = &p->out;
        xdrs->mode = XDR_ENCODE;
        uint32_t proc32 = proc;
        bool encoded = xdrs->ops->setpos(xdrs, p->headerEnd) != 0;
        if (encoded) {
            store_be32(p->sendBuffer, load_be32(p->sendBuffer) + 1);
            encoded = tq_xdr_u_int(xdrs, &proc32) && AUTH_MARSHALL(client->cl_auth, xdrs) &&
                      xargs != nullptr && xargs(xdrs, args);
        }
        if (!encoded) return finish(p, RPC_CANTENCODEARGS);
        unsigned int outLength = xdrs->ops->getpos(xdrs);

        int64_t intervalUs = tv_to_us(p->interval);
        const int64_t start = now_us();
        const int64_t totalDeadline = start + totalUs;
        bool resending = false;

    send_again:
        {
            // A refusal of this call's last datagram ends it. Errors left
            // from earlier calls say nothing about this one; as a queued
            // error fails the next send with its errno, the first send reads
            // the queue only when that happens.
            if (resending && read_error_queue(state, p) == Queued::Refused) return refused(p);
            t_unitdata outbound{};
            outbound.addr = p->address;
            outbound.udata.buf = p->sendBuffer;
            outbound.udata.len = outLength;
            outbound.udata.maxlen = p->sendSize;
            int sent = slt_sndudata(state, p->fd, &outbound);
            if (sent < 0 && read_error_queue(state, p) != Queued::Nothing)
                sent = slt_sndudata(state, p->fd, &outbound);  // an error came in meanwhile
            if (sent < 0) return finish(p, RPC_CANTSEND, errno, tli_errno(state));
        }
        if (totalUs == 0) return finish(p, RPC_TIMEDOUT);
        const int64_t resendAt = now_us() + intervalUs;

        // Wait for a datagram that answers this call.
        for (;;) {
            int64_t deadline = resendAt < totalDeadline ? resendAt : totalDeadline;
            WaitResult w = wait_for_input(state, &state->dgPollBuffer, p->fd, deadline,
                                          "clnt_dg_call");
            if (w.kind == Wait::NoMemory) return finish(p, RPC_SYSTEMERROR, ENOMEM, 0);
            if (w.kind == Wait::Failed) return finish(p, RPC_CANTRECV, w.err, 0);
            if (w.kind == Wait::TimedOut) {
                if (now_us() >= totalDeadline) return finish(p, RPC_TIMEDOUT);
                if (intervalUs / 1000000 <= kDoubleUpTo) intervalUs *= 2;
                resending = true;
                goto send_again;
            }
            bool truncated = false;
            Received got = receive_datagram(state, p->fd, p->inbound, &truncated);
            if (got != Received::Datagram) {
                // The wait also wakes, and a receive fails, for a queued
                // ICMP error; only the server's refusal ends the call.
                Queued q = read_error_queue(state, p);
                if (q == Queued::Refused) return refused(p);
                if (q == Queued::Others) continue;
            }
            if (got == Received::Nothing) continue;
            if (got == Received::Failed) return finish(p, RPC_CANTRECV, errno, tli_errno(state));
            if (!from_server(state, p)) continue;
            if (p->inbound->udata.len < 4 || std::memcmp(p->inbound->udata.buf, p->sendBuffer, 4) != 0)
                continue;
            if (truncated) {
                if (int *t = slt_errno(state)) *t = TBUFOVFLW;
                return finish(p, RPC_CANTRECV, 0, TBUFOVFLW);
            }
            break;
        }
    }

    // Decode the reply with the results in place.
    rpc_msg reply;
    prepare_reply(reply, xres, res);
    XDR in;
    slxdrmem_create(state, &in, p->inbound->udata.buf, p->inbound->udata.len, XDR_DECODE);
    bool decoded = xdr_replymsg(&in, &reply) != 0;
    if (decoded) {
        settle_reply(client->cl_auth, reply, p->err);
    } else {
        set_error(p->err, RPC_CANTDECODERES, 0, 0);
    }
    release_verifier(state, reply);
    if (decoded && p->err.re_status == RPC_AUTHERROR && refreshes > 0 &&
        AUTH_REFRESH(client->cl_auth, &reply)) {
        --refreshes;
        goto call_again;
    }
    return static_cast<enum clnt_stat>(p->err.re_status);
}

void clnt_dg_abort(CLIENT *) {}

void clnt_dg_geterr(CLIENT *client, struct rpc_err *error) {
    if (!client || !client->cl_private || !error) return;
    *error = dg(client)->err;
}

int clnt_dg_freeres(CLIENT *client, xdrproc_t xres, void *res) {
    if (!client || !client->cl_private || !xres) return 0;
    XDR *xdrs = &dg(client)->out;
    xdrs->mode = XDR_FREE;
    return xres(xdrs, res);
}

// A time value within range and, for the retransmission interval, above
// zero: a zero or negative interval would send without pause.
bool interval_ok(const timeval &tv) { return time_in_range(tv, 0) && tv_to_us(tv) > 0; }

int clnt_dg_control(CLIENT *client, unsigned int request, void *info) {
    if (!client || !client->cl_private) return 0;
    DgPrivate *p = dg(client);
    ControlView view{p->fd, &p->closeOnDestroy, &p->address, p->sendBuffer, -1};
    int done = common_control(view, request, info);
    if (done >= 0) return done;
    auto *tv = static_cast<timeval *>(info);
    switch (request) {
    case CLSET_TIMEOUT:
        if (!time_in_range(*tv, -1)) return 0;
        p->total = *tv;
        return 1;
    case CLGET_TIMEOUT: *tv = p->total; return 1;
    case CLSET_RETRY_TIMEOUT:
        if (!interval_ok(*tv)) return 0;
        p->interval = *tv;
        return 1;
    case CLGET_RETRY_TIMEOUT: *tv = p->interval; return 1;
    case CLSET_SVC_ADDR: {
        auto *to = static_cast<netbuf *>(info);
        if (to->len == 0 || to->buf == nullptr) return 0;
        if (to->len > p->address.maxlen) {
            // Take the new buffer before giving up the old one, so that a
            // failure leaves the client as it was.
            auto *grown = static_cast<char *>(slrpc_mem_alloc(p->state, to->len));
            if (!grown) return 0;
            slrpc_mem_free(p->state, p->address.buf);
            p->address.buf = grown;
            p->address.maxlen = to->len;
        }
        std::memcpy(p->address.buf, to->buf, to->len);
        p->address.len = to->len;
        return 1;
    }
    default: return 0;
    }
}

void clnt_dg_destroy(CLIENT *client) {
    if (!client) return;
    DgPrivate *p = dg(client);
    if (p) {
        RPCState *state = p->state;
        if (p->closeOnDestroy) {
            slt_close(state, p->fd);
        } else if (p->errorQueue) {
            // The descriptor stays with its owner as it was handed over.
            int off = 0;
            int sock = tli::socket_of(state, p->fd);
            if (sock >= 0) setsockopt(sock, IPPROTO_IP, IP_RECVERR, &off, sizeof off);
        }
        if (p->out.ops && p->out.ops->destroy) p->out.ops->destroy(&p->out);
        if (p->inbound) {
            p->inbound->udata.buf = nullptr;  // the receive buffer is part of this block
            slt_free(state, p->inbound, T_UNITDATA);
        }
        slrpc_mem_free(state, p->address.buf);
        release_names(client);
        slrpc_mem_free(state, p);
        slrpc_mem_free(state, client);
        return;
    }
    release_names(client);
}

constexpr clnt_ops kDgOps = {clnt_dg_call,    clnt_dg_abort,   clnt_dg_geterr,
                             clnt_dg_freeres, clnt_dg_destroy, clnt_dg_control};

CLIENT *out_of_memory(RPCState *state) {
    int err = errno ? errno : ENOMEM;
    slrpc_syslog(state, kLogErr, "clnt_dg_create: out of memory");
    set_create_error(state, RPC_SYSTEMERROR, err, 0);
    return nullptr;
}

// A buffer size rounded up to a multiple of 4 in a width that cannot wrap;
// false when it no longer fits an unsigned int.
bool round_size(unsigned int size, unsigned int *out) {
    uint64_t rounded = round_up4(size);
    if (rounded > UINT_MAX) return false;
    *out = static_cast<unsigned int>(rounded);
    return true;
}

}  // namespace
}  // namespace tq::clnt

using namespace tq::clnt;

extern "C" {

CLIENT *slclnt_dg_create(RPCState *state, int fd, const struct netbuf *svcaddr, uint32_t program,
                         uint32_t version, unsigned int sendSize, unsigned int recvSize) noexcept {
    if (!state) return nullptr;
    if (!svcaddr || svcaddr->len == 0 || !svcaddr->buf) {
        set_create_error(state, RPC_UNKNOWNADDR, 0, 0);
        return nullptr;
    }
    t_info info{};
    if (slt_getinfo(state, fd, &info) < 0) {
        set_create_error(state, RPC_TLIERROR, 0, tli_errno(state));
        return nullptr;
    }
    unsigned int sendBytes = __rpc_get_t_size(sendSize, info.tsdu);
    unsigned int recvBytes = __rpc_get_t_size(recvSize, info.tsdu);
    if (sendBytes == 0 || recvBytes == 0) {
        set_create_error(state, RPC_TLIERROR, 0, 0);
        return nullptr;
    }
    errno = 0;
    if (!round_size(sendBytes, &sendBytes) || !round_size(recvBytes, &recvBytes)) {
        errno = ENOMEM;
        return out_of_memory(state);
    }

    auto *client = static_cast<CLIENT *>(slrpc_mem_alloc(state, sizeof(CLIENT)));
    size_t blockSize = sizeof(DgPrivate) + size_t{recvBytes} + size_t{sendBytes};
    auto *p = client ? static_cast<DgPrivate *>(slrpc_mem_alloc(state, blockSize)) : nullptr;
    char *addressBuffer = p ? static_cast<char *>(slrpc_mem_alloc(state, svcaddr->len)) : nullptr;
    if (!addressBuffer) {
        if (p) slrpc_mem_free(state, p);
        if (client) slrpc_mem_free(state, client);
        return out_of_memory(state);
    }
    std::memset(client, 0, sizeof *client);
    std::memset(p, 0, sizeof *p);
    p->fd = fd;
    p->address = netbuf{svcaddr->len, svcaddr->len, addressBuffer};
    std::memcpy(addressBuffer, svcaddr->buf, svcaddr->len);
    p->interval = us_to_tv(kInitialIntervalUs);
    p->total = timeval{-1, -1};
    p->recvSize = recvBytes;
    p->sendSize = sendBytes;
    char *recvBuffer = reinterpret_cast<char *>(p + 1);
    p->sendBuffer = recvBuffer + recvBytes;
    p->state = state;
    client->cl_private = p;
    client->cl_ops = &kDgOps;

    // The call header, encoded once; each call counts its id up from a
    // value no other host can predict.
    rpc_msg call{};
    call.rm_xid = tq::random_xid();
    call.rm_call.cb_prog = program;
    call.rm_call.cb_vers = version;
    slxdrmem_create(state, &p->out, p->sendBuffer, sendBytes, XDR_ENCODE);
    if (!xdr_callhdr(&p->out, &call)) {
        clnt_dg_destroy(client);
        set_create_error(state, RPC_CANTENCODEARGS, 0, 0);
        return nullptr;
    }
    p->headerEnd = p->out.ops->getpos(&p->out);

    p->inbound = static_cast<t_unitdata *>(slt_alloc(state, fd, T_UNITDATA, T_ADDR));
    client->cl_auth = slauthnone_create(state);
    if (!p->inbound || !client->cl_auth) {
        clnt_dg_destroy(client);
        return out_of_memory(state);
    }
    p->inbound->udata = netbuf{recvBytes, 0, recvBuffer};
    p->errorQueue = enable_error_queue(tq::tli::socket_of(state, fd));
    return client;
}

}  // extern "C"
