// A hostile server answering our clients: arbitrary bytes come back as the
// reply to a call, as datagrams to the datagram client or as the byte
// stream of a connection to the connection client. The first byte picks
// the transport and how the reply is shaped: bit 0 connection, bit 1 the
// call's transaction id put at the reply's start, bit 2 the datagram reply
// split in two, bit 3 the connection reply sent as one record; the second
// byte picks the results' codec. Each call must end (a closing reply or the
// end of the connection) without a crash or a leak, and its results must be
// released by the client's free routine.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../loopback.h"
#include "fuzz_support.h"
#include "tq/clnt.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"
#include "tq/xdr.h"

namespace {

using fuzzsupport::check;
using fuzzsupport::new_state;

constexpr uint32_t kProg = 0x20005AFD;
constexpr uint32_t kVers = 1;

struct Results {
    unsigned number;
    char *text;
    char *bytes;
    unsigned length;
    unsigned *items;
    unsigned count;
};

int void_codec(XDR *x, void *p) { return tq_xdr_void(x, p); }
int number_codec(XDR *x, void *p) { return tq_xdr_u_int(x, &static_cast<Results *>(p)->number); }
int text_codec(XDR *x, void *p) { return tq_xdr_string(x, &static_cast<Results *>(p)->text, 256); }
int bytes_codec(XDR *x, void *p) {
    auto *r = static_cast<Results *>(p);
    return tq_xdr_bytes(x, &r->bytes, &r->length, 1024);
}
int items_codec(XDR *x, void *p) {
    auto *r = static_cast<Results *>(p);
    return tq_xdr_array(x, reinterpret_cast<char **>(&r->items), &r->count, 64, sizeof(unsigned),
                        reinterpret_cast<xdrproc_t>(tq_xdr_u_int));
}
const xdrproc_t kCodecs[] = {void_codec, number_codec, text_codec, bytes_codec, items_codec};

void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A reply that ends the call: accepted, procedure unavailable.
std::vector<uint8_t> closing_reply(uint32_t xid) {
    std::vector<uint8_t> b(24, 0);
    put32(b, 0, xid);
    put32(b, 4, 1);   // reply
    put32(b, 20, 3);  // accepted (0), no verifier (0, 0), PROC_UNAVAIL
    return b;
}

struct Setup {
    RPCState *state;
    int server;                 // datagram socket standing for the server
    sockaddr_in serverAt;
    CLIENT *datagram;
    int datagramFd;
    int listener;
    sockaddr_in listenerAt;
};

Setup &setup() {
    static Setup s = [] {
        Setup v{};
        v.state = new_state();
        socklen_t len = sizeof v.serverAt;
        v.server = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        v.serverAt = tqtest::loopback(0);
        check(bind(v.server, reinterpret_cast<sockaddr *>(&v.serverAt), sizeof v.serverAt) == 0);
        check(getsockname(v.server, reinterpret_cast<sockaddr *>(&v.serverAt), &len) == 0);
        int fd = slt_open(v.state, "@udp", 0, nullptr);
        check(fd >= 0 && slt_bind(v.state, fd, nullptr, nullptr) == 0);
        netbuf to{sizeof v.serverAt, sizeof v.serverAt, reinterpret_cast<char *>(&v.serverAt)};
        v.datagramFd = fd;
        v.datagram = slclnt_dg_create(v.state, fd, &to, kProg, kVers, 0, 0);
        check(v.datagram != nullptr);
        timeval never{30, 0};
        CLNT_CONTROL(v.datagram, CLSET_RETRY_TIMEOUT, &never);

        v.listener = socket(AF_INET, SOCK_STREAM, 0);
        v.listenerAt = tqtest::loopback(0);
        len = sizeof v.listenerAt;
        check(bind(v.listener, reinterpret_cast<sockaddr *>(&v.listenerAt), sizeof v.listenerAt) == 0);
        check(getsockname(v.listener, reinterpret_cast<sockaddr *>(&v.listenerAt), &len) == 0);
        check(listen(v.listener, 8) == 0);
        return v;
    }();
    return s;
}

uint32_t next_xid(CLIENT *c, bool datagram) {
    uint32_t xid = 0;
    check(CLNT_CONTROL(c, CLGET_XID, &xid) == 1);
    return datagram ? xid + 1 : (xid - 1) & 0x7fffffffu;
}

void call(CLIENT *c, xdrproc_t codec) {
    Results r{};
    timeval wait{5, 0};
    CLNT_CALL(c, 1, void_codec, nullptr, codec, &r, wait);
    CLNT_FREERES(c, codec, &r);
}

void over_datagrams(Setup &s, uint8_t flags, xdrproc_t codec, std::vector<uint8_t> &body) {
    sockaddr_in client{};
    socklen_t len = sizeof client;
    check(getsockname(slt_getsock(s.state, s.datagramFd), reinterpret_cast<sockaddr *>(&client), &len) == 0);
    uint32_t xid = next_xid(s.datagram, true);
    if ((flags & 2) && body.size() >= 4) put32(body, 0, xid);
    auto send = [&](const uint8_t *p, size_t n) {
        sendto(s.server, p, n, 0, reinterpret_cast<sockaddr *>(&client), sizeof client);
    };
    size_t first = (flags & 4) ? body.size() / 2 : body.size();
    send(body.data(), first);
    if (first < body.size()) send(body.data() + first, body.size() - first);
    std::vector<uint8_t> closing = closing_reply(xid);
    send(closing.data(), closing.size());
    call(s.datagram, codec);
    // The call went out under the id the replies carried.
    uint8_t in[2048];
    ssize_t n = recv(s.server, in, sizeof in, 0);
    check(n >= 4);
    check(((uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3]) == xid);
    while (recv(s.server, in, sizeof in, 0) > 0) {
    }
}

void over_connection(Setup &s, uint8_t flags, xdrproc_t codec, std::vector<uint8_t> &body) {
    int fd = slt_open(s.state, "@tcp", 0, nullptr);
    check(fd >= 0 && slt_bind(s.state, fd, nullptr, nullptr) == 0);
    netbuf to{sizeof s.listenerAt, sizeof s.listenerAt, reinterpret_cast<char *>(&s.listenerAt)};
    // Small record buffers: replies longer than one buffer are read in parts.
    CLIENT *c = slclnt_vc_create(s.state, fd, &to, kProg, kVers, 4096, 4096);
    check(c != nullptr);
    CLNT_CONTROL(c, CLSET_FD_CLOSE, nullptr);
    int peer = accept(s.listener, nullptr, nullptr);
    check(peer >= 0);
    uint32_t xid = next_xid(c, false);
    std::vector<uint8_t> stream;
    if (flags & 8) {
        stream.resize(4);
        put32(stream, 0, 0x80000000u | static_cast<uint32_t>(body.size()));
    }
    size_t start = stream.size();
    stream.insert(stream.end(), body.begin(), body.end());
    if ((flags & 2) && body.size() >= 4) put32(stream, start, xid);
    size_t sent = 0;
    while (sent < stream.size()) {
        ssize_t n = send(peer, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(peer, SHUT_WR);
    call(c, codec);
    CLNT_DESTROY(c);
    close(peer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Setup &s = setup();
    if (size < 2) return 0;
    uint8_t flags = data[0];
    xdrproc_t codec = kCodecs[data[1] % (sizeof kCodecs / sizeof kCodecs[0])];
    std::vector<uint8_t> body(data + 2, data + size);
    if (flags & 1)
        over_connection(s, flags, codec, body);
    else
        over_datagrams(s, flags, codec, body);
    return 0;
}
