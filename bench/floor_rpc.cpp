// The floor of the RPC benchmark: two processes ping-ponging the byte
// counts of the benchmark's calls and replies over plain sockets with
// send/poll/recv, no RPC library at all. Same command line and RESULT lines
// as bench_rpc and the libtirpc peer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "rpc_bench_common.h"

using namespace rpcbench;

namespace {

// Bytes on the wire of one call and its reply: the call header (40 bytes
// with empty credentials), the reply header (24), a counted payload, and
// over TCP the record marks of 64 KiB record buffers (a fragment carries at
// most 65532 bytes).
constexpr unsigned kCallHeader = 40;
constexpr unsigned kReplyHeader = 24;
constexpr unsigned kFragmentBody = 64 * 1024 - 4;

unsigned body(unsigned header, unsigned size) { return header + (size ? 4 + size : 0); }
unsigned on_tcp(unsigned n) { return n + 4 * ((n + kFragmentBody - 1) / kFragmentBody); }

bool wait_in(int s) {
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, -1) == 1;
}

bool send_all(int s, const char *p, size_t n) {
    while (n > 0) {
        ssize_t k = ::send(s, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool recv_all(int s, char *p, size_t n) {
    while (n > 0) {
        if (!wait_in(s)) return false;
        ssize_t k = ::recv(s, p, n, 0);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

void set_socket(int s) {
    int one = 1;
    int size = 256 * 1024;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

// One connection: first the two sizes, then calls of the one size answered
// with the other until the client hangs up.
void serve_connection(int s) {
    set_socket(s);
    uint32_t sizes[2];
    if (!recv_all(s, reinterpret_cast<char *>(sizes), sizeof sizes)) {
        ::close(s);
        return;
    }
    std::vector<char> in(sizes[0]), out(sizes[1]);
    while (recv_all(s, in.data(), in.size()) && send_all(s, out.data(), out.size())) {
    }
    ::close(s);
}

int serve() {
    int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sin = address("127.0.0.1", 0);
    socklen_t len = sizeof sin;
    if (::bind(tcp, reinterpret_cast<sockaddr *>(&sin), sizeof sin) != 0 || ::listen(tcp, 64) != 0) return 1;
    sockaddr_in tcpAt{}, udpAt{};
    getsockname(tcp, reinterpret_cast<sockaddr *>(&tcpAt), &len);
    if (::bind(udp, reinterpret_cast<sockaddr *>(&sin), sizeof sin) != 0) return 1;
    len = sizeof udpAt;
    getsockname(udp, reinterpret_cast<sockaddr *>(&udpAt), &len);
    print_ports(ntohs(tcpAt.sin_port), ntohs(udpAt.sin_port));
    // Datagrams: each call is answered with the reply of its size.
    std::thread([udp] {
        std::vector<char> buf(65536);
        for (;;) {
            sockaddr_in from{};
            socklen_t flen = sizeof from;
            if (!wait_in(udp)) return;
            ssize_t n = ::recvfrom(udp, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr *>(&from), &flen);
            if (n < static_cast<ssize_t>(kCallHeader)) continue;
            size_t reply = static_cast<size_t>(n) - (kCallHeader - kReplyHeader);
            ::sendto(udp, buf.data(), reply, 0, reinterpret_cast<sockaddr *>(&from), flen);
        }
    }).detach();
    for (;;) {
        int s = ::accept(tcp, nullptr, nullptr);
        if (s < 0) continue;
        std::thread(serve_connection, s).detach();
    }
}

int run_client(const Args &a) {
    bool ok = true;
    for (const Case &k : kCases) {
        unsigned call = body(kCallHeader, k.size), reply = body(kReplyHeader, k.size);
        if (k.tcp) {
            call = on_tcp(call);
            reply = on_tcp(reply);
        }
        int s = ::socket(AF_INET, k.tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
        sockaddr_in to = address(a.host, k.tcp ? a.tcpPort : a.udpPort);
        if (::connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) return 1;
        std::vector<char> out(call, 'c'), in(reply + 16);
        if (k.tcp) {
            set_socket(s);
            uint32_t sizes[2] = {call, reply};
            if (!send_all(s, reinterpret_cast<char *>(sizes), sizeof sizes)) return 1;
        }
        ok &= run_case(k, a.seconds, [&] {
            if (!send_all(s, out.data(), out.size())) return false;
            if (k.tcp) return recv_all(s, in.data(), reply);
            if (!wait_in(s)) return false;
            return ::recv(s, in.data(), in.size(), 0) == static_cast<ssize_t>(reply);
        });
        ::close(s);
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) { return run_main(argc, argv, serve, run_client); }
