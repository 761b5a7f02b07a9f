// RPC round trips through libtq: null call and echo over TCP and UDP, as a
// server ("server": prints its ports, serves until killed) or a client
// ("client HOST TCPPORT UDPPORT [SECONDS]": prints one RESULT line per case).
// bench/run_rpc_bench.sh pairs it with the libtirpc peer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

#include "rpc_bench_common.h"
#include "tq/clnt.h"
#include "tq/rpcstate.h"
#include "tq/svc.h"
#include "tq/tli.h"
#include "tq/xdr.h"

using namespace rpcbench;

namespace {

struct Blob {
    unsigned len;
    char *data;
};

int xdr_blob(XDR *x, Blob *b) { return tq_xdr_bytes(x, &b->data, &b->len, kMaxEcho); }

void *alloc_hook(size_t n, void *) { return n ? std::malloc(n) : nullptr; }
void free_hook(void *p, void *) { std::free(p); }

RPCState *new_state() {
    TQRPCInit();
    RPCState *st = slrpc_init(nullptr, alloc_hook, free_hook, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr);
    if (st) SetRPCStatePtr(st);
    return st;
}

// Record buffers of the TCP sides: 64 KiB, as libtirpc's TCP default. The
// TLI layer caps them at the socket's send buffer (16 KiB on a new loopback
// socket), so that is raised first; accepted sockets inherit it.
constexpr unsigned kTcpBuffer = 64 * 1024;
constexpr int kSocketBuffer = 256 * 1024;

void raise_send_buffer(RPCState *st, int fd) {
    int sock = slt_getsock(st, fd);
    int size = kSocketBuffer;
    if (sock >= 0) setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

// Arguments are decoded into one buffer the server keeps, so that no call
// allocates.
char g_args[kMaxEcho];

void dispatch(svc_req *r, SVCXPRT *x) {
    if (r->rq_proc == kProcNull) {
        tq_svc_sendreply(x, tq_xdr_void, nullptr);
    } else if (r->rq_proc == kProcEcho) {
        Blob b{0, g_args};
        if (!SVC_GETARGS(x, xdr_blob, &b)) tq_svcerr_decode(x);
        else tq_svc_sendreply(x, reinterpret_cast<xdrproc_t>(xdr_blob), &b);
    } else {
        tq_svcerr_noproc(x);
    }
}

int open_bound(RPCState *st, const char *device) {
    int fd = slt_open(st, device, 0, nullptr);
    if (fd < 0) return -1;
    sockaddr_in sin = address("127.0.0.1", 0);
    t_bind req{};
    req.addr = {sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
    req.qlen = 64;
    if (slt_bind(st, fd, &req, nullptr) != 0) return -1;
    if (std::strcmp(device, "@tcp") == 0) raise_send_buffer(st, fd);
    return fd;
}

int serve() {
    RPCState *st = new_state();
    if (!st) return 1;
    SVCXPRT *tcp = slsvc_vc_create(st, open_bound(st, "@tcp"), kTcpBuffer, kTcpBuffer);
    SVCXPRT *udp = slsvc_dg_create(st, open_bound(st, "@udp"), 0, 0);
    if (!tcp || !udp || !tq_svc_reg(tcp, kProg, kVers, dispatch, nullptr) ||
        !tq_svc_reg(udp, kProg, kVers, dispatch, nullptr)) {
        std::fprintf(stderr, "server set-up failed\n");
        return 1;
    }
    print_ports(tcp->xp_port, udp->xp_port);
    slsvc_run(st);
    slrpc_quit(st);
    return 0;
}

int run_client(const Args &a) {
    RPCState *st = new_state();
    if (!st) return 1;
    std::vector<char> payload = make_payload(kMaxEcho);
    std::vector<char> back(kMaxEcho);
    timeval tv{20, 0};
    bool ok = true;
    for (const Case &k : kCases) {
        int fd = slt_open(st, k.tcp ? "@tcp" : "@udp", 0, nullptr);
        if (fd < 0 || slt_bind(st, fd, nullptr, nullptr) != 0) return 1;
        if (k.tcp) raise_send_buffer(st, fd);
        sockaddr_in sin = address(a.host, k.tcp ? a.tcpPort : a.udpPort);
        netbuf to{sizeof sin, sizeof sin, reinterpret_cast<char *>(&sin)};
        CLIENT *c = k.tcp ? slclnt_vc_create(st, fd, &to, kProg, kVers, kTcpBuffer, kTcpBuffer)
                          : slclnt_dg_create(st, fd, &to, kProg, kVers, 0, 0);
        if (!c) {
            std::printf("RESULT %s failed\n", k.name);
            return 1;
        }
        CLNT_CONTROL(c, CLSET_FD_CLOSE, nullptr);
        ok &= run_case(k, a.seconds, [&] {
            if (k.size == 0)
                return CLNT_CALL(c, kProcNull, tq_xdr_void, nullptr, tq_xdr_void, nullptr, tv) == RPC_SUCCESS;
            Blob in{k.size, payload.data()};
            Blob out{0, back.data()};
            return CLNT_CALL(c, kProcEcho, reinterpret_cast<xdrproc_t>(xdr_blob), &in,
                             reinterpret_cast<xdrproc_t>(xdr_blob), &out, tv) == RPC_SUCCESS &&
                   out.len == k.size && std::memcmp(back.data(), payload.data(), k.size) == 0;
        });
        CLNT_DESTROY(c);
    }
    slrpc_quit(st);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) { return run_main(argc, argv, serve, run_client); }
