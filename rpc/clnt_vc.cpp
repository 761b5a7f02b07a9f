// The connection client: calls and replies travel as records of the
// record-marking stream over a connected TLI descriptor.
#include <poll.h>
#include <sys/socket.h>
#include <syslog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rpc/clnt_internal.h"
#include "rpc/tli_internal.h"
#include "rpc/xdr_internal.h"
#include "rpc/xdr_rec_internal.h"
#include "rpc/xid.h"
#include "tq/clnt.h"
#include "tq/rpc_msg.h"
#include "tq/xdr_rec.h"

namespace tq::clnt {
namespace {

constexpr int64_t kDefaultWaitUs = 30000 * 1000LL;
constexpr unsigned int kHeaderSize = 24;
// The connection client keeps its transaction ids to 31 bits.
constexpr uint32_t kXidMask = 0x7fffffffu;

struct VcPrivate {
    int fd;
    int closeOnDestroy;
    int64_t tsdu;               // transport data-unit size
    int64_t waitUs;             // longest wait for a reply
    int64_t deadlineUs;         // end of the current call's wait (monotonic)
    int waitSet;                // set by CLSET_TIMEOUT
    netbuf address;             // server address, owned buffer
    rpc_err err;
    char header[kHeaderSize];   // pre-encoded call header
    unsigned int headerLength;
    XDR xdrs;                   // record stream
    int streamMade;
    // A failed read left the stream before the header of a record of which
    // nothing has arrived: the next call reads that header instead of
    // skipping a record.
    int atRecordStart;
    int64_t received;           // bytes read since the last record skip
    int lastReadFull;           // the last read filled all it was given
    RPCState *state;
};

VcPrivate *vc(CLIENT *client) { return static_cast<VcPrivate *>(client->cl_private); }

// One receive; an asynchronous event behind a failure is looked at and a
// disconnect or orderly release acknowledged.
int receive_all(RPCState *state, int fd, char *buffer, int length) {
    int flags = 0;
    int n = slt_rcv(state, fd, buffer, static_cast<unsigned int>(length), &flags);
    if (n < 0 && tli_errno(state) == TLOOK) {
        int event = slt_look(state, fd);
        if (event == T_DISCONNECT) slt_rcvdis(state, fd, nullptr);
        else if (event == T_ORDREL) slt_rcvrel(state, fd);
        if (int *t = slt_errno(state)) *t = TLOOK;
    }
    return n;
}

// Read function of the record stream.
int read_vc(void *handle, char *buffer, int length) {
    auto *p = static_cast<VcPrivate *>(handle);
    if (length == 0) return 0;
    RPCState *state = p->state;
    // A read that filled the stream's whole buffer most likely left more of
    // the record waiting: that is taken without waiting first. Anything
    // else (nothing there yet, end of stream, an error) goes the usual way.
    if (p->lastReadFull) {
        int sock = tq::tli::socket_of(state, p->fd);
        int saved = errno;
        ssize_t n = sock >= 0 ? ::recv(sock, buffer, static_cast<size_t>(length), MSG_DONTWAIT) : -1;
        errno = saved;
        if (n > 0) {
            p->lastReadFull = n == length;
            p->received += n;
            return static_cast<int>(n);
        }
    }
    p->lastReadFull = 0;
    WaitResult w = wait_for_input(state, &state->vcPollBuffer, p->fd, p->deadlineUs, "read_vc");
    switch (w.kind) {
    case Wait::NoMemory:
        slrpc_syslog(state, LOG_ERR, "%s : %s", "read_vc", "out of memory");
        set_error(p->err, RPC_SYSTEMERROR, ENOMEM, 0);
        return -1;
    case Wait::TimedOut:
        set_error(p->err, RPC_TIMEDOUT, 0, 0);
        return -1;
    case Wait::Failed:
        set_error(p->err, RPC_CANTRECV, w.err, 0);
        return -1;
    case Wait::Ready: break;
    }
    if (w.revents & POLLNVAL) {
        set_error(p->err, RPC_CANTRECV, EBADF, 0);
        return -1;
    }
    if (w.revents & (POLLERR | POLLHUP)) {
        set_error(p->err, RPC_CANTRECV, EPIPE, 0);
        return -1;
    }
    int n = receive_all(state, p->fd, buffer, length);
    if (n < 0) {
        set_error(p->err, RPC_CANTRECV, errno, tli_errno(state));
        return -1;
    }
    if (n == 0) {
        set_error(p->err, RPC_CANTRECV, ECONNRESET, 0);
        return -1;
    }
    p->received += n;
    p->lastReadFull = n == length;
    return n;
}

// Write function of the record stream: in pieces of at most the data-unit
// size when the transport has one.
int write_vc(void *handle, char *buffer, int length) {
    auto *p = static_cast<VcPrivate *>(handle);
    RPCState *state = p->state;
    int64_t piece = p->tsdu > 0 ? p->tsdu : length;
    int done = 0;
    do {
        int64_t left = length - done;
        auto now = static_cast<unsigned int>(left < piece ? left : piece);
        if (slt_snd(state, p->fd, buffer + done, now, 0) < 0) {
            set_error(p->err, RPC_CANTSEND, errno, tli_errno(state));
            return -1;
        }
        done += static_cast<int>(now);
    } while (done < length);
    return length;
}

// Gathered write function of the record stream: a whole call in one send.
int writev_vc(void *handle, const iovec *pieces, int count) {
    auto *p = static_cast<VcPrivate *>(handle);
    int n = tq::tli::send_gathered(p->state, p->fd, pieces, count);
    if (n < 0) set_error(p->err, RPC_CANTSEND, errno, tli_errno(p->state));
    return n;
}

bool zero_time(const timeval &tv) { return tv.tv_sec == 0 && tv.tv_usec == 0; }

enum clnt_stat status_of(const VcPrivate *p) { return static_cast<enum clnt_stat>(p->err.re_status); }

enum clnt_stat clnt_vc_call(CLIENT *client, uint32_t proc, xdrproc_t xargs, void *args,
                            xdrproc_t xres, void *res, struct timeval timeout) {
    if (!client || !client->cl_private) return RPC_FAILED;
    VcPrivate *p = vc(client);
    RPCState *state = p->state;
    XDR *xdrs = &p->xdrs;

    if (!p->waitSet && time_in_range(timeout, 0)) p->waitUs = tv_to_us(timeout);
    const bool awaitReply = xres != nullptr || !zero_time(timeout);
    int refreshes = 2;
    uint32_t xid;

call_again:
    xdrs->mode = XDR_ENCODE;
    p->err.re_status = RPC_SUCCESS;
    xid = (load_be32(p->header) - 1) & kXidMask;
    store_be32(p->header, xid);
    {
        uint32_t proc32 = proc;
        bool encoded = xdrs->ops->putbytes(xdrs, p->header, p->headerLength) &&
                       tq_xdr_u_int(xdrs, &proc32) && AUTH_MARSHALL(client->cl_auth, xdrs) &&
                       xargs != nullptr && xargs(xdrs, args);
        if (!encoded) {
            if (p->err.re_status == RPC_SUCCESS) set_error(p->err, RPC_CANTENCODEARGS, 0, 0);
            xdrrec_endofrecord(xdrs, 1);
            return status_of(p);
        }
    }
    if (!xdrrec_endofrecord(xdrs, awaitReply)) {
        if (p->err.re_status == RPC_SUCCESS) set_error(p->err, RPC_CANTSEND, 0, 0);
        else p->err.re_status = RPC_CANTSEND;
        return status_of(p);
    }
    if (!awaitReply) return RPC_SUCCESS;
    if (zero_time(timeout)) {
        set_error(p->err, RPC_TIMEDOUT, 0, 0);
        return RPC_TIMEDOUT;
    }

    // Read records until the one that answers this call, within one wait
    // for the whole reply: stray records do not extend it.
    p->deadlineUs = now_us() + p->waitUs;
    rpc_msg reply;
    for (bool first = true;; first = false) {
        prepare_reply(reply, reinterpret_cast<xdrproc_t>(tq_xdr_void), nullptr);
        xdrs->mode = XDR_DECODE;
        if (!(first && p->atRecordStart) && !xdrrec_skiprecord(xdrs)) {
            // A stream that fails without its read routine saying why (a
            // record beyond the stream's bound) still failed to receive.
            if (p->err.re_status == RPC_SUCCESS) set_error(p->err, RPC_CANTRECV, 0, 0);
            return status_of(p);
        }
        p->atRecordStart = 0;
        p->received = 0;
        if (!xdr_replymsg(xdrs, &reply)) {
            release_verifier(state, reply);
            if (p->err.re_status != RPC_SUCCESS) {
                // Skipping now would throw away the next record whole.
                p->atRecordStart = p->received == 0;
                return status_of(p);
            }
            continue;
        }
        if (reply.rm_xid == xid) break;
        release_verifier(state, reply);
    }

    settle_reply(client->cl_auth, reply, p->err);
    if (p->err.re_status == RPC_SUCCESS) {
        if (xres && !xres(xdrs, res) && p->err.re_status == RPC_SUCCESS)
            set_error(p->err, RPC_CANTDECODERES, 0, 0);
    } else if (refreshes > 0 && AUTH_REFRESH(client->cl_auth, &reply)) {
        --refreshes;
        release_verifier(state, reply);
        goto call_again;
    }
    release_verifier(state, reply);
    return status_of(p);
}

void clnt_vc_abort(CLIENT *) {}

void clnt_vc_geterr(CLIENT *client, struct rpc_err *error) {
    if (!client || !client->cl_private || !error) return;
    *error = vc(client)->err;
}

int clnt_vc_freeres(CLIENT *client, xdrproc_t xres, void *res) {
    if (!client || !client->cl_private || !xres) return 0;
    XDR *xdrs = &vc(client)->xdrs;
    xdrs->mode = XDR_FREE;
    return xres(xdrs, res);
}

int clnt_vc_control(CLIENT *client, unsigned int request, void *info) {
    if (!client || !client->cl_private) return 0;
    VcPrivate *p = vc(client);
    ControlView view{p->fd, &p->closeOnDestroy, &p->address, p->header, 1};
    int done = common_control(view, request, info);
    if (done >= 0) return done;
    auto *tv = static_cast<timeval *>(info);
    switch (request) {
    case CLSET_TIMEOUT:
        if (!time_in_range(*tv, 0)) return 0;
        p->waitUs = tv_to_us(*tv);
        p->waitSet = 1;
        return 1;
    case CLGET_TIMEOUT: *tv = us_to_tv(p->waitUs); return 1;
    default: return 0;
    }
}

void clnt_vc_destroy(CLIENT *client) {
    if (!client) return;
    if (VcPrivate *p = vc(client)) {
        if (p->closeOnDestroy) slt_close(p->state, p->fd);
        if (p->streamMade && p->xdrs.ops && p->xdrs.ops->destroy) p->xdrs.ops->destroy(&p->xdrs);
        std::free(p->address.buf);
        std::free(p);
    }
    release_names(client);
    std::free(client);
}

constexpr clnt_ops kVcOps = {clnt_vc_call,    clnt_vc_abort,   clnt_vc_geterr,
                             clnt_vc_freeres, clnt_vc_destroy, clnt_vc_control};

bool copy_address(netbuf *to, const char *bytes, unsigned int length) {
    char *buffer = static_cast<char *>(std::malloc(length ? length : 1));
    if (!buffer) return false;
    if (length) std::memcpy(buffer, bytes, length);
    *to = netbuf{length, length, buffer};
    return true;
}

// Connects the descriptor as its endpoint state requires; false with the
// creation error set.
bool set_up_connection(RPCState *state, VcPrivate *p, const netbuf *svcaddr) {
    int fd = p->fd;
    switch (slt_getstate(state, fd)) {
    case -1:
        set_create_error(state, RPC_TLIERROR, 0, tli_errno(state));
        return false;
    case T_IDLE: {
        if (!svcaddr || !svcaddr->buf || svcaddr->len == 0) {
            set_create_error(state, RPC_UNKNOWNADDR, 0, 0);
            return false;
        }
        auto *received = static_cast<t_call *>(slt_alloc(state, fd, T_CALL, T_ADDR));
        if (!received) {
            set_create_error(state, RPC_TLIERROR, errno, tli_errno(state));
            return false;
        }
        t_call request{};
        request.addr = *svcaddr;
        if (slt_connect(state, fd, &request, received) < 0) {
            int terr = tli_errno(state);
            if (terr == TLOOK) {
                int event = slt_look(state, fd);
                set_create_error(state, RPC_TLIERROR, 0, event > 0 ? event : TLOOK);
            } else {
                set_create_error(state, RPC_TLIERROR, errno, terr);
            }
            slt_free(state, received, T_CALL);
            return false;
        }
        bool copied = received->addr.len ? copy_address(&p->address, received->addr.buf, received->addr.len)
                                         : copy_address(&p->address, svcaddr->buf, svcaddr->len);
        slt_free(state, received, T_CALL);
        if (!copied) {
            set_create_error(state, RPC_SYSTEMERROR, ENOMEM, 0);
            return false;
        }
        return true;
    }
    case T_OUTCON:
    case T_DATAXFER:
        if (svcaddr && svcaddr->buf && svcaddr->len &&
            !copy_address(&p->address, svcaddr->buf, svcaddr->len)) {
            set_create_error(state, RPC_SYSTEMERROR, ENOMEM, 0);
            return false;
        }
        return true;
    default:
        set_create_error(state, RPC_UNKNOWNADDR, 0, 0);
        return false;
    }
}

}  // namespace
}  // namespace tq::clnt

using namespace tq::clnt;

extern "C" {

CLIENT *slclnt_vc_create(RPCState *state, int fd, const struct netbuf *svcaddr, uint32_t program,
                         uint32_t version, unsigned int sendSize, unsigned int recvSize) noexcept {
    if (!state) return nullptr;
    auto *client = static_cast<CLIENT *>(std::calloc(1, sizeof(CLIENT)));
    auto *p = static_cast<VcPrivate *>(std::calloc(1, sizeof(VcPrivate)));
    if (!client || !p) {
        int err = errno ? errno : ENOMEM;
        std::free(client);
        std::free(p);
        slrpc_syslog(state, LOG_ERR, "%s : %s", "clnt_vc_create", "out of memory");
        set_create_error(state, RPC_SYSTEMERROR, err, 0);
        return nullptr;
    }
    p->fd = fd;
    p->waitUs = kDefaultWaitUs;
    p->state = state;
    client->cl_private = p;
    client->cl_ops = &kVcOps;
    if (!set_up_connection(state, p, svcaddr)) {
        clnt_vc_destroy(client);
        return nullptr;
    }

    // The call header, encoded once; ids count down from an unpredictable
    // value.
    rpc_msg call{};
    call.rm_xid = tq::random_xid();
    call.rm_call.cb_prog = program;
    call.rm_call.cb_vers = version;
    XDR header;
    slxdrmem_create(state, &header, p->header, kHeaderSize, XDR_ENCODE);
    if (!xdr_callhdr(&header, &call)) {
        clnt_vc_destroy(client);
        set_create_error(state, RPC_CANTENCODEARGS, 0, 0);
        return nullptr;
    }
    p->headerLength = header.ops->getpos(&header);

    t_info info{};
    if (slt_getinfo(state, fd, &info) < 0) {
        int terr = tli_errno(state);
        clnt_vc_destroy(client);
        set_create_error(state, RPC_TLIERROR, 0, terr);
        return nullptr;
    }
    unsigned int sendBytes = __rpc_get_t_size(sendSize, info.tsdu);
    unsigned int recvBytes = __rpc_get_t_size(recvSize, info.tsdu);
    if (sendBytes == 0 || recvBytes == 0) {
        clnt_vc_destroy(client);
        set_create_error(state, RPC_TLIERROR, 0, 0);
        return nullptr;
    }
    p->tsdu = info.tsdu;
    if (!slxdrrec_create(state, &p->xdrs, sendBytes, recvBytes, p, read_vc, write_vc)) {
        clnt_vc_destroy(client);
        set_create_error(state, RPC_SYSTEMERROR, ENOMEM, 0);
        return nullptr;
    }
    p->streamMade = 1;
    tq::xdrrec_set_gathered_write(&p->xdrs, writev_vc);
    client->cl_auth = slauthnone_create(state);
    if (!client->cl_auth) {
        clnt_vc_destroy(client);
        set_create_error(state, RPC_SYSTEMERROR, ENOMEM, 0);
        return nullptr;
    }
    return client;
}

}  // extern "C"
