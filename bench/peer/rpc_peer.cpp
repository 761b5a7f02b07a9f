// The same RPC round trips through libtirpc (never linked with libtq): a
// server ("server") or a client ("client HOST TCPPORT UDPPORT [SECONDS]").
#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/rpc.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../rpc_bench_common.h"

using namespace rpcbench;

namespace {

struct Blob {
    u_int len;
    char *data;
};

bool_t xdr_blob(XDR *x, Blob *b) { return xdr_bytes(x, &b->data, &b->len, kMaxEcho); }

char g_args[kMaxEcho];

void dispatch(svc_req *r, SVCXPRT *x) {
    if (r->rq_proc == kProcNull) {
        svc_sendreply(x, reinterpret_cast<xdrproc_t>(xdr_void), nullptr);
    } else if (r->rq_proc == kProcEcho) {
        Blob b{0, g_args};
        if (!svc_getargs(x, reinterpret_cast<xdrproc_t>(xdr_blob), reinterpret_cast<char *>(&b)))
            svcerr_decode(x);
        else
            svc_sendreply(x, reinterpret_cast<xdrproc_t>(xdr_blob), reinterpret_cast<char *>(&b));
    } else {
        svcerr_noproc(x);
    }
}

// A socket bound to 127.0.0.1 on an ephemeral port, and that port.
int bound_socket(int type, unsigned &port) {
    int s = socket(AF_INET, type, 0);
    sockaddr_in sin = address("127.0.0.1", 0);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr *>(&sin), sizeof sin) != 0) return -1;
    socklen_t len = sizeof sin;
    getsockname(s, reinterpret_cast<sockaddr *>(&sin), &len);
    port = ntohs(sin.sin_port);
    return s;
}

int serve() {
    unsigned tcpPort = 0, udpPort = 0;
    int ts = bound_socket(SOCK_STREAM, tcpPort);
    int us = bound_socket(SOCK_DGRAM, udpPort);
    // A socket handed in bound is not put to listen by svctcp_create.
    SVCXPRT *tcp = ts >= 0 && listen(ts, SOMAXCONN) == 0 ? svctcp_create(ts, 0, 0) : nullptr;
    SVCXPRT *udp = us >= 0 ? svcudp_create(us) : nullptr;
    // Protocol 0: no portmap registration.
    if (!tcp || !udp || !svc_register(tcp, kProg, kVers, dispatch, 0) ||
        !svc_register(udp, kProg, kVers, dispatch, 0)) {
        std::fprintf(stderr, "server set-up failed\n");
        return 1;
    }
    print_ports(tcpPort, udpPort);
    svc_run();
    return 0;
}

int run_client(const Args &a) {
    std::vector<char> payload = make_payload(kMaxEcho);
    std::vector<char> back(kMaxEcho);
    timeval tv{20, 0};
    bool ok = true;
    for (const Case &k : kCases) {
        sockaddr_in sin = address(a.host, k.tcp ? a.tcpPort : a.udpPort);
        int sock = RPC_ANYSOCK;
        CLIENT *c = k.tcp ? clnttcp_create(&sin, kProg, kVers, &sock, 0, 0)
                          : clntudp_create(&sin, kProg, kVers, timeval{5, 0}, &sock);
        if (!c) {
            std::printf("RESULT %s failed\n", k.name);
            return 1;
        }
        ok &= run_case(k, a.seconds, [&] {
            if (k.size == 0)
                return clnt_call(c, kProcNull, reinterpret_cast<xdrproc_t>(xdr_void), nullptr,
                                 reinterpret_cast<xdrproc_t>(xdr_void), nullptr, tv) == RPC_SUCCESS;
            Blob in{k.size, payload.data()};
            Blob out{0, back.data()};
            return clnt_call(c, kProcEcho, reinterpret_cast<xdrproc_t>(xdr_blob), reinterpret_cast<char *>(&in),
                             reinterpret_cast<xdrproc_t>(xdr_blob), reinterpret_cast<char *>(&out),
                             tv) == RPC_SUCCESS &&
                   out.len == k.size && std::memcmp(back.data(), payload.data(), k.size) == 0;
        });
        clnt_destroy(c);
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) { return run_main(argc, argv, serve, run_client); }
