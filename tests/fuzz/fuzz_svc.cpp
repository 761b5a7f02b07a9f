// Feeds arbitrary bytes to the server transports over loopback: as one
// datagram to a datagram transport with a reply cache, or as the byte
// stream of a new connection to a connection transport. The dispatch
// procedure decodes arguments with several codecs and answers; whatever
// arrives, the server must neither crash nor leak, and a connection ends
// once its client has closed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../loopback.h"
#include "fuzz_support.h"
#include "tq/rpcstate.h"
#include "tq/svc.h"
#include "tq/tli.h"
#include "tq/xdr.h"

namespace {

using fuzzsupport::new_state;

constexpr uint32_t kProg = 0x20005AFE;

struct Counted {
    unsigned count;
    unsigned *items;
};

int counted_codec(XDR *x, void *p) {
    auto *c = static_cast<Counted *>(p);
    return tq_xdr_array(x, reinterpret_cast<char **>(&c->items), &c->count, 256, sizeof(unsigned),
                        reinterpret_cast<xdrproc_t>(tq_xdr_u_int));
}

struct Bytes {
    char *data;
    unsigned len;
};

int bytes_codec(XDR *x, void *p) {
    auto *b = static_cast<Bytes *>(p);
    return tq_xdr_bytes(x, &b->data, &b->len, 1024);
}

int string_codec(XDR *x, void *p) { return xdr_wrapstring(x, static_cast<char **>(p)); }

void dispatch(svc_req *r, SVCXPRT *x) {
    unsigned out = 0;
    bool ok = true;
    switch (r->rq_proc) {
    case 0:
        break;
    case 1:
        ok = SVC_GETARGS(x, tq_xdr_u_int, &out);
        break;
    case 2: {
        char *s = nullptr;
        ok = SVC_GETARGS(x, string_codec, &s);
        out = ok && s ? static_cast<unsigned>(std::strlen(s)) : 0;
        SVC_FREEARGS(x, string_codec, &s);
        break;
    }
    case 3: {
        Bytes b{};
        ok = SVC_GETARGS(x, bytes_codec, &b);
        out = b.len;
        SVC_FREEARGS(x, bytes_codec, &b);
        break;
    }
    case 4: {
        Counted c{};
        ok = SVC_GETARGS(x, counted_codec, &c);
        out = c.count;
        SVC_FREEARGS(x, counted_codec, &c);
        break;
    }
    default:
        tq_svcerr_noproc(x);
        return;
    }
    if (!ok) {
        tq_svcerr_decode(x);
        return;
    }
    tq_svc_sendreply(x, reinterpret_cast<xdrproc_t>(tq_xdr_u_int), &out);
}

using tqtest::loopback;

int open_bound(RPCState *st, const char *device) {
    int fd = slt_open(st, device, 0, nullptr);
    sockaddr_in sin = loopback(0);
    t_bind req{};
    req.addr = {sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
    req.qlen = 8;
    if (fd < 0 || slt_bind(st, fd, &req, nullptr) != 0) std::abort();
    return fd;
}

struct Server {
    RPCState *state;
    SVCXPRT *udp;
    SVCXPRT *tcp;
    int sender;                 // the datagram peer
};

Server &server() {
    static Server s = [] {
        Server v{};
        v.state = new_state();
        v.udp = slsvc_dg_create(v.state, open_bound(v.state, "@udp"), 2048, 2048);
        v.tcp = slsvc_vc_create(v.state, open_bound(v.state, "@tcp"), 0, 0);
        if (!v.udp || !v.tcp) std::abort();
        svc_dg_enablecache(v.udp, 4);
        tq_svc_reg(v.udp, kProg, 1, dispatch, nullptr);
        tq_svc_reg(v.tcp, kProg, 1, dispatch, nullptr);
        v.sender = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any = loopback(0);
        bind(v.sender, reinterpret_cast<sockaddr *>(&any), sizeof any);
        fcntl(v.sender, F_SETFL, O_NONBLOCK);
        return v;
    }();
    return s;
}

void drain(int sock) {
    char buf[4096];
    while (recv(sock, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

bool in_set(RPCState *st, int fd) {
    const uint64_t *set = slsvc_fdset(st);
    return (set[fd / 64] >> (fd % 64)) & 1u;
}

void as_datagram(Server &s, const uint8_t *data, size_t size) {
    sockaddr_in to = loopback(static_cast<uint16_t>(s.udp->xp_port));
    if (sendto(s.sender, data, size, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0) return;
    slsvc_getreq_common(s.state, s.udp->xp_fd);
    drain(s.sender);
}

void as_connection(Server &s, const uint8_t *data, size_t size) {
    int c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = loopback(static_cast<uint16_t>(s.tcp->xp_port));
    // A time-out signal of the fuzzer may interrupt the connect.
    if (tqtest::connect_retrying(c, to) != 0) std::abort();
    // The rendezvous accepts the connection into the lowest free descriptor.
    slsvc_getreq_common(s.state, s.tcp->xp_fd);
    int conn = -1;
    for (int fd = 0; fd < 64; ++fd)
        if (fd != s.udp->xp_fd && fd != s.tcp->xp_fd && in_set(s.state, fd)) conn = fd;
    if (conn < 0) std::abort();
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(c, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(c, SHUT_WR);
    // Each round serves what has arrived; the end of the stream kills the
    // transport, which must then leave the set.
    for (int round = 0; round < 10000 && in_set(s.state, conn); ++round) {
        slsvc_getreq_common(s.state, conn);
        drain(c);
    }
    if (in_set(s.state, conn)) std::abort();
    close(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Server &s = server();
    if (size == 0) return 0;
    if (data[0] & 1)
        as_connection(s, data + 1, size - 1);
    else
        as_datagram(s, data + 1, size - 1);
    return 0;
}
