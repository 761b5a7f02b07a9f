// TLI endpoints over IPv4 BSD sockets. A descriptor is the index of a slot in
// the calling state's table; the slot holds the socket behind it.
#include "tq/tli.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "rpc/internal.h"
#include "rpc/tli_internal.h"

using tq::tli::AcceptedConnection;
using tq::tli::Slot;
using tq::tli::Table;

namespace {

constexpr const char *kErrorTexts[] = {
    "Operation succeeded",
    "Unknown error 1",
    "Unknown error 2",
    "Unknown error 3",
    "Bad file descriptor",
    "Unknown error 5",
    "Invalid state for requested operation",
    "Unknown error 7",
    "System error",
    "Asynchronous event occurred",
    "Unknown error 10",
    "Buffer overflow",
};
constexpr int kErrorCount = sizeof kErrorTexts / sizeof kErrorTexts[0];
static_assert(kErrorCount == 12);

constexpr char kTcpDevice[] = "@tcp";
constexpr char kUdpDevice[] = "@udp";
constexpr unsigned kAddrSize = sizeof(sockaddr_in);
static_assert(kAddrSize == 16);
constexpr int kDefaultBacklog = 128;
constexpr int kMaxSlots = TQ_FDSET_BITS;

// t_errno of a call made without a table (null state, or table not made).
thread_local int t_orphanErrno;

Table *table_of(RPCState *state) {
    return state ? static_cast<Table *>(state->tliTable) : nullptr;
}

int *terrno_of(RPCState *state) {
    Table *t = table_of(state);
    return t ? &t->tErrno : &t_orphanErrno;
}

int fail(RPCState *state, int code) {
    *terrno_of(state) = code;
    return -1;
}

// A system call failed: errno stays as the call left it.
int sys_fail(RPCState *state) { return fail(state, TSYSERR); }

int sys_fail_with(RPCState *state, int err) {
    errno = err;
    return fail(state, TSYSERR);
}

Slot *slot_of(RPCState *state, int fd) {
    Table *t = table_of(state);
    if (!t || fd < 0 || fd >= t->count || !t->slots[fd].inUse) return nullptr;
    return &t->slots[fd];
}

// The descriptor check of every operation: TBADF when fd is not open.
Slot *checked(RPCState *state, int fd) {
    Slot *s = slot_of(state, fd);
    if (!s) fail(state, TBADF);
    return s;
}

// Whether the slot's socket is a connection with a peer, however it was
// connected (slt_connect, slt_accept, or the socket itself).
bool is_connected(const Slot &s) {
    if (s.info.servtype != T_COTS && s.info.servtype != T_COTS_ORD) return false;
    sockaddr_storage peer;
    socklen_t len = sizeof peer;
    int saved = errno;
    bool connected = ::getpeername(s.sock, reinterpret_cast<sockaddr *>(&peer), &len) == 0;
    errno = saved;
    return connected;
}

// Closes a socket without disturbing the errno a failure is reported with.
void close_quietly(int sock) {
    int saved = errno;
    ::close(sock);
    errno = saved;
}

void close_socket(Slot &s) {
    if (s.sock >= 0) {
        close_quietly(s.sock);
        s.sock = -1;
    }
}

void release_queue(Slot &s) {
    while (AcceptedConnection *n = s.queue) {
        s.queue = n->next;
        close_quietly(n->sock);
        std::free(n);
    }
}

// Whether a netbuf can take len bytes.
bool fits(const netbuf &nb, unsigned len) {
    return len == 0 || (nb.buf != nullptr && nb.maxlen >= len);
}

unsigned clamp_size(unsigned size) {
    return size > static_cast<unsigned>(INT_MAX) ? static_cast<unsigned>(INT_MAX) : size;
}

int make_table(RPCState *state, int count) {
    if (count < 0) count = 0;
    if (count > kMaxSlots) count = kMaxSlots;
    auto *t = static_cast<Table *>(std::calloc(1, sizeof(Table)));
    if (!t) return ENOMEM;
    if (count > 0) {
        t->slots = static_cast<Slot *>(std::calloc(static_cast<size_t>(count), sizeof(Slot)));
        if (!t->slots) {
            std::free(t);
            return ENOMEM;
        }
    }
    t->dgramSize = TQ_TLI_DGRAM_SIZE;
    t->count = count;
    state->tliTable = t;
    return 0;
}

// Accepts one connection from a listening slot into out.
bool accept_one(RPCState *state, Slot &s, AcceptedConnection &out) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int c = ::accept4(s.sock, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
    if (c < 0) {
        sys_fail(state);
        return false;
    }
    int on = 1;
    if (::setsockopt(c, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        close_quietly(c);
        sys_fail(state);
        return false;
    }
    out.next = nullptr;
    out.sock = c;
    out.addrLen = len < sizeof peer ? len : static_cast<socklen_t>(sizeof peer);
    out.peer = peer;
    return true;
}

// Fills a call record with an accepted connection's peer; the capacity was
// checked by the caller.
void report_call(t_call *call, const AcceptedConnection &n) {
    if (!call) return;
    if (n.addrLen > 0) std::memcpy(call->addr.buf, &n.peer, n.addrLen);
    call->addr.len = n.addrLen;
    call->udata.len = 0;
}

int bind_common(RPCState *state, int fd, const t_bind *request, t_bind *result,
                bool specific, unsigned short port) {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    if (result && !fits(result->addr, kAddrSize)) return fail(state, TBUFOVFLW);
    if (request && request->addr.len != 0 && !request->addr.buf)
        return sys_fail_with(state, EINVAL);

    close_socket(*s);
    const bool stream = s->info.servtype == T_COTS;
    int sock = ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (sock < 0) return sys_fail(state);

    sockaddr_in addr{};
    if (request && request->addr.len != 0) {
        // Never read past the caller's bytes; a short address is zero-padded.
        unsigned n = request->addr.len < kAddrSize ? request->addr.len : kAddrSize;
        std::memcpy(&addr, request->addr.buf, n);
    } else {
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = specific ? htons(port) : 0;
    }
    if (!specific && request && request->qlen != 0 && listenQueueLength == 0)
        listenQueueLength = static_cast<int>(clamp_size(request->qlen));

    auto failed = [&] {
        close_quietly(sock);
        return sys_fail(state);
    };
    int on = 1;
    // Address reuse only for connection endpoints: two datagram sockets on
    // one port would split the traffic between them.
    if (!specific && stream &&
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return failed();
    if (::bind(sock, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
        return failed();
    sockaddr_in name{};
    socklen_t len = sizeof name;
    if (::getsockname(sock, reinterpret_cast<sockaddr *>(&name), &len) != 0) return failed();
    if (len > sizeof name) len = sizeof name;
    if (!specific && !stream && ::ioctl(sock, FIONBIO, &on) != 0) return failed();
    if (result) {
        if (len > result->addr.maxlen) {
            close_quietly(sock);
            return fail(state, TBUFOVFLW);
        }
        std::memset(name.sin_zero, 0, sizeof name.sin_zero);
        std::memcpy(result->addr.buf, &name, len);
        result->addr.len = len;
    }
    s->sock = sock;
    return 0;
}

}  // namespace

namespace tq::tli {

int socket_of(RPCState *state, int fd) {
    Slot *s = slot_of(state, fd);
    return s ? s->sock : -1;
}

int send_gathered(RPCState *state, int fd, const iovec *pieces, int count) {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    constexpr int kMaxPieces = 64;
    if (count < 0 || count > kMaxPieces || (count > 0 && !pieces)) return sys_fail_with(state, EINVAL);
    iovec local[kMaxPieces];
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        local[i] = pieces[i];
        total += pieces[i].iov_len;
    }
    if (total > static_cast<size_t>(INT_MAX)) return sys_fail_with(state, EINVAL);
    msghdr m{};
    m.msg_iov = local;
    m.msg_iovlen = static_cast<size_t>(count);
    size_t left = total;
    while (left > 0) {
        ssize_t n = ::sendmsg(s->sock, &m, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return sys_fail(state);
        }
        left -= static_cast<size_t>(n);
        // Moves past what went out, for the next send of a partial write.
        auto done = static_cast<size_t>(n);
        while (done > 0 && m.msg_iovlen > 0) {
            if (done >= m.msg_iov->iov_len) {
                done -= m.msg_iov->iov_len;
                ++m.msg_iov;
                --m.msg_iovlen;
            } else {
                m.msg_iov->iov_base = static_cast<char *>(m.msg_iov->iov_base) + done;
                m.msg_iov->iov_len -= done;
                done = 0;
            }
        }
    }
    return static_cast<int>(total);
}

}  // namespace tq::tli

extern "C" {

int tli_init(RPCState *state) noexcept {
    if (!state) return EINVAL;
    if (state->tliTable) return 0;
    // Threads making their first states at once all write the mark.
    std::atomic_ref<int>(rpc_fd_setsize_set).store(1, std::memory_order_relaxed);
    return make_table(state, rpc_fd_setsize);
}

int tli_init_override(RPCState *state, int count) noexcept {
    if (!state) return EINVAL;
    if (state->tliTable) return 0;
    return make_table(state, count < rpc_fd_setsize ? count : rpc_fd_setsize);
}

void tli_uninit(RPCState *state) noexcept {
    Table *t = table_of(state);
    if (!t) return;
    for (int i = 0; i < t->count; ++i) {
        Slot &s = t->slots[i];
        if (s.inUse) close_socket(s);
        release_queue(s);  // also what slt_unbind left behind
    }
    std::free(t->slots);
    std::free(t);
    state->tliTable = nullptr;
}

int slt_open(RPCState *state, const char *device, int flags, struct t_info *info) noexcept {
    Table *t = table_of(state);
    if (!t) return sys_fail_with(state, EINVAL);
    int fd = 0;
    while (fd < t->count && t->slots[fd].inUse) ++fd;
    if (fd == t->count) return sys_fail_with(state, EMFILE);

    Slot &s = t->slots[fd];
    t_info ti{};
    if (device && std::strcmp(device, kTcpDevice) == 0) {
        s.device = kTcpDevice;
        ti.tsdu = T_INFINITE;
        ti.etsdu = T_INFINITE;
        ti.servtype = T_COTS;
    } else if (device && std::strcmp(device, kUdpDevice) == 0) {
        s.device = kUdpDevice;
        ti.tsdu = t->dgramSize;
        ti.etsdu = t->dgramSize;
        ti.servtype = T_CLTS;
    } else {
        return sys_fail_with(state, ENOENT);
    }
    ti.addr = kAddrSize;
    ti.options = T_INVALID;
    ti.connect = T_INVALID;
    ti.discon = T_INVALID;
    release_queue(s);
    s.info = ti;
    s.sock = -1;
    s.listening = 0;
    s.active = 0;
    s.inUse = 1;
    if (info) *info = ti;
    return fd;
}

int slt_bind(RPCState *state, int fd, const struct t_bind *request, struct t_bind *result) noexcept {
    return bind_common(state, fd, request, result, false, 0);
}

int slt_bindspecific(RPCState *state, int fd, const struct t_bind *request,
                     struct t_bind *result, unsigned short port) noexcept {
    return bind_common(state, fd, request, result, true, port);
}

int slt_listen(RPCState *state, int fd, struct t_call *call) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    if (call && !fits(call->addr, kAddrSize)) return fail(state, TBUFOVFLW);
    if (!s->queue) {
        AcceptedConnection got;
        if (!accept_one(state, *s, got)) return -1;
        auto *n = static_cast<AcceptedConnection *>(std::malloc(sizeof(AcceptedConnection)));
        if (!n) {
            close_quietly(got.sock);
            return sys_fail_with(state, ENOMEM);
        }
        *n = got;
        n->next = s->queue;
        s->queue = n;
    }
    report_call(call, *s->queue);
    return 0;
}

int slt_accept(RPCState *state, int fd, int target, struct t_call *call) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    Slot *to = checked(state, target);
    if (!to) return -1;
    if (call && !fits(call->addr, kAddrSize)) return fail(state, TBUFOVFLW);

    AcceptedConnection got;
    if (AcceptedConnection *n = s->queue) {
        got = *n;
        s->queue = n->next;
        std::free(n);
    } else if (!accept_one(state, *s, got)) {
        return -1;
    }
    report_call(call, got);
    if (s->info.servtype == T_COTS) {
        int size = 0;
        socklen_t len = sizeof size;
        if (::getsockopt(s->sock, SOL_SOCKET, SO_SNDBUF, &size, &len) == 0)
            s->info.tsdu = fix_buf_size(size);
    }
    const t_info info = s->info;
    // The target takes the connection; anything it held is let go first.
    close_socket(*to);
    release_queue(*to);
    to->inUse = 1;
    to->sock = got.sock;
    to->info = info;
    to->listening = 1;
    to->active = 1;
    return 0;
}

int slt_connect(RPCState *state, int fd, const struct t_call *sendCall,
                struct t_call *receiveCall) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    if (!sendCall || (sendCall->addr.len != 0 && !sendCall->addr.buf))
        return sys_fail_with(state, EINVAL);
    const unsigned len = sendCall->addr.len;
    if (receiveCall && !fits(receiveCall->addr, len)) return fail(state, TBUFOVFLW);
    if (::connect(s->sock, reinterpret_cast<const sockaddr *>(sendCall->addr.buf), len) != 0)
        return sys_fail(state);
    if (receiveCall) {
        if (len > 0) std::memcpy(receiveCall->addr.buf, sendCall->addr.buf, len);
        receiveCall->addr.len = len;
    }
    s->active = 1;
    return 0;
}

int slt_look(RPCState *state, int fd) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    if (s->listening) {
        pollfd p{fd, static_cast<short>(POLLIN | POLLPRI | POLLRDNORM | POLLRDBAND), 0};
        return slpoll(state, &p, 1, 0) == 1 && (p.revents & (POLLIN | POLLPRI | POLLRDNORM))
                   ? T_LISTEN
                   : 0;
    }
    return s->active ? 0 : T_DISCONNECT;
}

int slt_rcv(RPCState *state, int fd, char *buffer, unsigned int size, int *flags) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    if (flags) *flags = 0;
    ssize_t n = ::recv(s->sock, buffer, clamp_size(size), 0);
    if (n < 0) {
        if (errno == ECONNRESET) {
            s->active = 0;
            return fail(state, TLOOK);
        }
        return sys_fail(state);
    }
    return static_cast<int>(n);
}

int slt_snd(RPCState *state, int fd, const char *buffer, unsigned int length, int flags) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    // The count is returned as an int; a larger length could not be reported.
    if (flags != 0 || length > static_cast<unsigned>(INT_MAX)) return sys_fail_with(state, EINVAL);
    unsigned sent = 0;
    while (sent < length) {
        ssize_t n = ::send(s->sock, buffer + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return sys_fail(state);
        }
        sent += static_cast<unsigned>(n);
    }
    return static_cast<int>(length);
}

int slt_rcvudata(RPCState *state, int fd, struct t_unitdata *data, int *flags) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    if (!data) return sys_fail_with(state, EINVAL);
    if (flags) *flags = 0;
    if (!fits(data->addr, kAddrSize)) return fail(state, TBUFOVFLW);
    data->addr.len = data->addr.maxlen;
    socklen_t alen = data->addr.maxlen;
    // MSG_TRUNC: n is the datagram's full length, so that one cut to the
    // buffer is reported (T_MORE) instead of passing for a whole one.
    size_t room = clamp_size(data->udata.maxlen);
    ssize_t n = ::recvfrom(s->sock, data->udata.buf, room, MSG_TRUNC,
                           reinterpret_cast<sockaddr *>(data->addr.buf), &alen);
    if (n < 0) return sys_fail(state);
    if (alen > data->addr.maxlen) return fail(state, TBUFOVFLW);
    data->addr.len = alen;
    if (static_cast<size_t>(n) > room) {
        n = static_cast<ssize_t>(room);
        if (flags) *flags = T_MORE;
    }
    data->udata.len = static_cast<unsigned>(n);
    s->active = 1;
    return 0;
}

int slt_sndudata(RPCState *state, int fd, const struct t_unitdata *data) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    if (!data) return sys_fail_with(state, EINVAL);
    ssize_t n = ::sendto(s->sock, data->udata.buf, clamp_size(data->udata.len), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr *>(data->addr.buf), data->addr.len);
    if (n < 0) return sys_fail(state);
    s->active = 1;
    return static_cast<int>(n);
}

int slt_close(RPCState *state, int fd) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    close_socket(*s);
    release_queue(*s);
    s->inUse = 0;
    return 0;
}

int slt_unbind(RPCState *state, int fd) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    // The queue stays; it is let go when the slot is opened again or the
    // table is released.
    close_socket(*s);
    s->inUse = 0;
    return 0;
}

int slt_getstate(RPCState *state, int fd) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    if (s->sock < 0) return T_UNBND;
    return is_connected(*s) ? T_DATAXFER : T_IDLE;
}

int slt_sync(RPCState *state, int fd) noexcept { return slt_getstate(state, fd); }

int slt_getinfo(RPCState *state, int fd, struct t_info *info) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    int size = 0;
    socklen_t len = sizeof size;
    if (s->sock >= 0 && ::getsockopt(s->sock, SOL_SOCKET, SO_SNDBUF, &size, &len) == 0)
        s->info.tsdu = fix_buf_size(size);
    if (info) *info = s->info;
    return 0;
}

int slt_getname(RPCState *state, int fd, struct netbuf *address) noexcept {
    Slot *s = checked(state, fd);
    if (!s) return -1;
    if (address && !fits(*address, kAddrSize)) return fail(state, TBUFOVFLW);
    sockaddr_in name{};
    socklen_t len = sizeof name;
    if (::getsockname(s->sock, reinterpret_cast<sockaddr *>(&name), &len) != 0)
        return sys_fail(state);
    if (address) {
        std::memcpy(address->buf, &name, kAddrSize);
        address->len = kAddrSize;
    }
    return 0;
}

int slt_getsock(RPCState *state, int fd) noexcept {
    Slot *s = checked(state, fd);
    return s ? s->sock : -1;
}

void *slt_alloc(RPCState *state, int fd, int structureType, int fields) noexcept {
    if (!checked(state, fd)) return nullptr;
    size_t size = 0;
    switch (structureType) {
    case T_BIND: size = sizeof(t_bind); break;
    case T_CALL: size = sizeof(t_call); break;
    case T_UNITDATA: size = sizeof(t_unitdata); break;
    default: sys_fail_with(state, EINVAL); return nullptr;
    }
    void *record = std::calloc(1, size);
    if (!record) {
        sys_fail_with(state, ENOMEM);
        return nullptr;
    }
    if (fields & T_ADDR) {
        netbuf *addr = structureType == T_BIND ? &static_cast<t_bind *>(record)->addr
                       : structureType == T_CALL ? &static_cast<t_call *>(record)->addr
                                                 : &static_cast<t_unitdata *>(record)->addr;
        addr->buf = static_cast<char *>(std::calloc(1, kAddrSize));
        if (!addr->buf) {
            std::free(record);
            sys_fail_with(state, ENOMEM);
            return nullptr;
        }
        addr->maxlen = kAddrSize;
        addr->len = kAddrSize;
    }
    return record;
}

int slt_free(RPCState *state, void *record, int structureType) noexcept {
    if (!record) return 0;
    switch (structureType) {
    case T_BIND:
        std::free(static_cast<t_bind *>(record)->addr.buf);
        std::free(record);
        break;
    case T_CALL:
        std::free(static_cast<t_call *>(record)->addr.buf);
        std::free(record);
        break;
    case T_UNITDATA:
        std::free(static_cast<t_unitdata *>(record)->addr.buf);
        std::free(static_cast<t_unitdata *>(record)->udata.buf);
        std::free(record);
        break;
    default: break;
    }
    return 0;
}

int *slt_errno(RPCState *state) noexcept { return terrno_of(state); }

int slt_nerr(RPCState *state) noexcept { return kErrorCount; }

const char *const *slt_errlist(RPCState *state) noexcept { return kErrorTexts; }

int slt_stat(RPCState *state, int fd, void *status) noexcept {
    if (!checked(state, fd)) return -1;
    return -1;  // no status layout exists for these devices
}

int slt_rcvdis(RPCState *state, int fd, void *discon) noexcept { return 0; }
int slt_rcvrel(RPCState *state, int fd) noexcept { return 0; }
int slt_rcvuderr(RPCState *state, int fd, void *uderr) noexcept { return 0; }
int slt_snddis(RPCState *state, int fd, const struct t_call *call) noexcept { return 0; }
int slt_sndrel(RPCState *state, int fd) noexcept { return 0; }
int slt_optmgmt(RPCState *state, int fd, const void *request, void *result) noexcept { return 0; }

int slt_checklisten(RPCState *state, int fd) noexcept {
    Slot *s = slot_of(state, fd);
    if (!s) return -1;
    if (s->info.servtype == T_COTS && !s->active && !s->listening && s->sock >= 0) {
        int backlog = listenQueueLength > 0 ? listenQueueLength : kDefaultBacklog;
        if (::listen(s->sock, backlog) == 0) s->listening = 1;
    }
    return 0;
}

int fix_buf_size(int size) noexcept {
    if (size < 100) return 4000;
    if (size > INT_MAX - 3) return INT_MAX & ~3;
    return (size + 3) & ~3;
}

}  // extern "C"
