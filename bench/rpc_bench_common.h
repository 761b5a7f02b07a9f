// Shared by the RPC benchmark of libtq and its libtirpc peer: the echo
// program, the cases, the timing loop and the result lines. Needs no RPC
// library of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace rpcbench {

constexpr uint32_t kProg = 0x20007E00;
constexpr uint32_t kVers = 1;
constexpr uint32_t kProcNull = 0;
constexpr uint32_t kProcEcho = 1;  // opaque<> in, the same bytes out

// The largest echo over TCP, and over UDP the largest power of two whose
// call and reply fit the 8800-byte datagram buffers of the libtirpc side.
constexpr unsigned kTcpEcho = 64 * 1024;
constexpr unsigned kUdpEcho = 8 * 1024;
constexpr unsigned kMaxEcho = kTcpEcho;

struct Case {
    const char *name;
    bool tcp;
    unsigned size;  // 0: null procedure
};
constexpr Case kCases[] = {
    {"tcp_null", true, 0},
    {"tcp_echo_64KiB", true, kTcpEcho},
    {"udp_null", false, 0},
    {"udp_echo_8KiB", false, kUdpEcho},
};

// Usage of both programs.
struct Args {
    bool server = false;
    const char *host = "127.0.0.1";
    unsigned tcpPort = 0, udpPort = 0;
    double seconds = 2.0;
};

inline bool parse_args(int argc, char **argv, Args &a) {
    if (argc >= 2 && std::strcmp(argv[1], "server") == 0) {
        a.server = true;
        return true;
    }
    if (argc >= 5 && std::strcmp(argv[1], "client") == 0) {
        a.host = argv[2];
        a.tcpPort = static_cast<unsigned>(std::atoi(argv[3]));
        a.udpPort = static_cast<unsigned>(std::atoi(argv[4]));
        if (argc >= 6) a.seconds = std::atof(argv[5]);
        return a.tcpPort && a.udpPort && a.seconds > 0;
    }
    std::fprintf(stderr, "usage: %s server | client HOST TCPPORT UDPPORT [SECONDS]\n", argv[0]);
    return false;
}

inline sockaddr_in address(const char *host, unsigned port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host, &sin.sin_addr);
    return sin;
}

// The program's body: serve() as a server, run_client(args) as a client.
template <class Serve, class Client>
int run_main(int argc, char **argv, Serve serve, Client run_client) {
    Args a;
    if (!parse_args(argc, argv, a)) return 2;
    return a.server ? serve() : run_client(a);
}

// Printed by a server once it listens, on one line.
inline void print_ports(unsigned tcp, unsigned udp) {
    std::printf("PORTS %u %u\n", tcp, udp);
    std::fflush(stdout);
}

// Runs call() for a warm-up, then for the given time, and prints
// "RESULT name calls calls_per_s p50_us p99_us". Returns false when a call
// failed.
template <class Call>
bool run_case(const Case &k, double seconds, Call call) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 200; ++i)
        if (!call()) {
            std::printf("RESULT %s failed\n", k.name);
            return false;
        }
    std::vector<double> lat;
    lat.reserve(1 << 20);
    auto start = Clock::now();
    auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto now = start;
    while (now < end && lat.size() < (size_t{1} << 22)) {
        auto t0 = Clock::now();
        if (!call()) {
            std::printf("RESULT %s failed\n", k.name);
            return false;
        }
        now = Clock::now();
        lat.push_back(std::chrono::duration<double, std::micro>(now - t0).count());
    }
    double total = std::chrono::duration<double>(now - start).count();
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) { return lat[std::min(lat.size() - 1, static_cast<size_t>(p * static_cast<double>(lat.size())))]; };
    std::printf("RESULT %s %zu %.0f %.1f %.1f\n", k.name, lat.size(), static_cast<double>(lat.size()) / total,
                pct(0.50), pct(0.99));
    std::fflush(stdout);
    return true;
}

// The payload of an echo call and the check of its reply.
inline std::vector<char> make_payload(unsigned n) {
    std::vector<char> v(n);
    for (unsigned i = 0; i < n; ++i) v[i] = static_cast<char>(i * 7 + 3);
    return v;
}

}  // namespace rpcbench
