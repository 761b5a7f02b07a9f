// Binder tests run in a network and mount namespace of their own: port 111
// on the loopback interface is theirs, the limited broadcast is routed to
// loopback, and /run is private so that the binder's lock, socket and state
// files meet no other binder. Inside it a test starts the system's rpcbind
// or a scripted fake binder of its own.
//
// The whole test process enters the namespace (the first test that asks,
// while the process has one thread); oracle programs it starts inherit it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace rpcbtest {

using Bytes = std::vector<uint8_t>;

// Enters the namespace once; empty on success, else why it cannot be had.
inline const std::string &enter_namespace() {
    static const std::string why = []() -> std::string {
        if (geteuid() != 0) return "needs root to make a network namespace";
        if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
            return std::string("unshare: ") + std::strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("private mounts: ") + std::strerror(errno);
        if (mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
            return std::string("private /run: ") + std::strerror(errno);
        if (std::system("ip link set lo up && "
                        "ip route add 255.255.255.255/32 dev lo src 127.0.0.1") != 0)
            return "ip could not set up the loopback interface";
        return {};
    }();
    return why;
}

#define NEED_NAMESPACE()                                                 \
    do {                                                                 \
        const std::string &why_ = ::rpcbtest::enter_namespace();         \
        if (!why_.empty()) GTEST_SKIP() << "no namespace: " << why_;     \
    } while (0)

inline bool port_111_answers() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(111);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&sin), sizeof sin) == 0;
    ::close(s);
    return ok;
}

// The system's rpcbind in the foreground, in insecure mode (registrations
// over UDP loopback) with indirect calls on; stopped by its destructor.
class Rpcbind {
public:
    Rpcbind() {
        const char *path = "/usr/sbin/rpcbind";
        if (access(path, X_OK) != 0) return;
        // TQ_RPCBIND_DEBUG=1 in the environment makes it tell what it does.
        char *argv[] = {const_cast<char *>("rpcbind"), const_cast<char *>("-f"),
                        const_cast<char *>("-i"), const_cast<char *>("-r"),
                        std::getenv("TQ_RPCBIND_DEBUG") ? const_cast<char *>("-d") : nullptr,
                        nullptr};
        if (posix_spawn(&pid_, path, nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
            return;
        }
        // Ready once it accepts connections (a bounded wait for start-up).
        for (int i = 0; i < 400 && !port_111_answers(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ready_ = port_111_answers();
    }
    ~Rpcbind() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Rpcbind(const Rpcbind &) = delete;
    Rpcbind &operator=(const Rpcbind &) = delete;
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

#define NEED_RPCBIND(name)                                                     \
    NEED_NAMESPACE();                                                          \
    ::rpcbtest::Rpcbind name;                                                  \
    if (!name.ready()) GTEST_SKIP() << "rpcbind could not be started"

// --- A scripted binder --------------------------------------------------------

inline void put32(Bytes &b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
inline uint32_t get32(const uint8_t *p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void put_string(Bytes &b, const std::string &s) {
    put32(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    while (b.size() % 4) b.push_back(0);
}

// A call as the fake binder received it.
struct Call {
    bool tcp = false;
    uint32_t prog = 0, vers = 0, proc = 0;
    Bytes args;
    // Reads the string at byte offset `at` of the arguments.
    std::string string_at(size_t at) const {
        if (args.size() < at + 4) return "<none>";
        uint32_t n = get32(&args[at]);
        if (args.size() < at + 4 + n) return "<cut>";
        return std::string(args.begin() + static_cast<long>(at + 4),
                           args.begin() + static_cast<long>(at + 4 + n));
    }
    uint32_t word_at(size_t at) const { return args.size() >= at + 4 ? get32(&args[at]) : 0xFFFFFFFFu; }
};

struct Answer {
    enum Kind { Success, ProgUnavail, ProgMismatch, ProcUnavail, Raw, Drop } kind = Success;
    Bytes results;              // Success: the results; Raw: the whole reply after the xid
    uint32_t low = 0, high = 0; // ProgMismatch
    static Answer ok(Bytes r) { return {Success, std::move(r), 0, 0}; }
    static Answer word(uint32_t v) {
        Bytes b;
        put32(b, v);
        return ok(b);
    }
    static Answer mismatch(uint32_t lo, uint32_t hi) { return {ProgMismatch, {}, lo, hi}; }
    static Answer unavailable() { return {ProgUnavail, {}, 0, 0}; }
};

// Serves 127.0.0.1:111 over UDP and TCP from a thread of its own and answers
// each call as the script says; records every call.
class FakeBinder {
public:
    using Script = std::function<Answer(const Call &)>;

    explicit FakeBinder(Script script) : script_(std::move(script)) {
        udp_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        tcp_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        ::setsockopt(udp_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(tcp_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(111);
        sin.sin_addr.s_addr = htonl(INADDR_ANY);
        ok_ = ::bind(udp_, reinterpret_cast<sockaddr *>(&sin), sizeof sin) == 0 &&
              ::bind(tcp_, reinterpret_cast<sockaddr *>(&sin), sizeof sin) == 0 &&
              ::listen(tcp_, 8) == 0 && ::pipe(stop_) == 0;
        if (ok_) thread_ = std::thread([this] { run(); });
    }
    ~FakeBinder() {
        if (thread_.joinable()) {
            char c = 0;
            (void)!::write(stop_[1], &c, 1);
            thread_.join();
        }
        for (int fd : conns_) ::close(fd);
        ::close(udp_);
        ::close(tcp_);
        if (stop_[0] >= 0) ::close(stop_[0]);
        if (stop_[1] >= 0) ::close(stop_[1]);
    }
    FakeBinder(const FakeBinder &) = delete;
    FakeBinder &operator=(const FakeBinder &) = delete;

    bool ok() const { return ok_; }
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> hold(m_);
        return calls_;
    }
    // "prog/vers/proc/t" (t: u or t) for every call so far.
    std::string trace() {
        std::string out;
        for (const Call &c : calls())
            out += std::to_string(c.vers) + "/" + std::to_string(c.proc) + (c.tcp ? "t " : "u ");
        if (!out.empty()) out.pop_back();
        return out;
    }

private:
    static bool parse(const Bytes &m, Call &c, uint32_t &xid) {
        if (m.size() < 40 || get32(&m[4]) != 0) return false;
        xid = get32(&m[0]);
        c.prog = get32(&m[12]);
        c.vers = get32(&m[16]);
        c.proc = get32(&m[20]);
        size_t at = 24;
        for (int i = 0; i < 2; ++i) {  // credential, verifier
            if (m.size() < at + 8) return false;
            uint32_t len = get32(&m[at + 4]);
            at += 8 + ((len + 3) & ~3u);
            if (m.size() < at) return false;
        }
        c.args.assign(m.begin() + static_cast<long>(at), m.end());
        return true;
    }

    Bytes reply(uint32_t xid, const Answer &a) {
        Bytes r;
        put32(r, xid);
        if (a.kind == Answer::Raw) {
            r.insert(r.end(), a.results.begin(), a.results.end());
            return r;
        }
        for (uint32_t v : {1u, 0u, 0u, 0u}) put32(r, v);  // reply, accepted, null verifier
        switch (a.kind) {
        case Answer::Success:
            put32(r, 0);
            r.insert(r.end(), a.results.begin(), a.results.end());
            break;
        case Answer::ProgUnavail: put32(r, 1); break;
        case Answer::ProgMismatch:
            put32(r, 2);
            put32(r, a.low);
            put32(r, a.high);
            break;
        default: put32(r, 3); break;
        }
        return r;
    }

    bool answer(const Bytes &message, bool tcp, Bytes &out) {
        Call c;
        uint32_t xid = 0;
        if (!parse(message, c, xid)) return false;
        c.tcp = tcp;
        {
            std::lock_guard<std::mutex> hold(m_);
            calls_.push_back(c);
        }
        Answer a = script_(c);
        if (a.kind == Answer::Drop) return false;
        out = reply(xid, a);
        return true;
    }

    static bool read_all(int fd, uint8_t *p, size_t n) {
        while (n > 0) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 5000) <= 0) return false;
            ssize_t got = ::recv(fd, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    // One record from a connection; false when it closed.
    static bool read_record(int fd, Bytes &out) {
        out.clear();
        for (;;) {
            uint8_t h[4];
            if (!read_all(fd, h, 4)) return false;
            uint32_t header = get32(h);
            size_t len = header & 0x7FFFFFFFu;
            size_t at = out.size();
            out.resize(at + len);
            if (len && !read_all(fd, out.data() + at, len)) return false;
            if (header & 0x80000000u) return true;
        }
    }

    void run() {
        for (;;) {
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {udp_, POLLIN, 0}, {tcp_, POLLIN, 0}};
            for (int c : conns_) fds.push_back({c, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) return;
            if (fds[1].revents & POLLIN) {
                Bytes in(65536);
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = ::recvfrom(udp_, in.data(), in.size(), 0,
                                       reinterpret_cast<sockaddr *>(&from), &len);
                Bytes out;
                if (n > 0) {
                    in.resize(static_cast<size_t>(n));
                    if (answer(in, false, out))
                        ::sendto(udp_, out.data(), out.size(), 0,
                                 reinterpret_cast<sockaddr *>(&from), len);
                }
            }
            if (fds[2].revents & POLLIN) {
                int c = ::accept(tcp_, nullptr, nullptr);
                if (c >= 0) conns_.push_back(c);
            }
            for (size_t i = 3; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                int c = fds[i].fd;
                Bytes in, out;
                bool keep = read_record(c, in);
                if (keep && answer(in, true, out)) {
                    // One record, sent in fragments of at most 64 KiB.
                    size_t at = 0;
                    Bytes framed;
                    do {
                        size_t len = std::min<size_t>(out.size() - at, 65536);
                        put32(framed, static_cast<uint32_t>(len) |
                                          (at + len == out.size() ? 0x80000000u : 0));
                        framed.insert(framed.end(), out.begin() + static_cast<long>(at),
                                      out.begin() + static_cast<long>(at + len));
                        at += len;
                    } while (at < out.size());
                    size_t sent = 0;
                    while (sent < framed.size()) {
                        ssize_t n = ::send(c, framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
                        if (n <= 0) break;
                        sent += static_cast<size_t>(n);
                    }
                }
                if (!keep) {
                    ::close(c);
                    conns_.erase(std::find(conns_.begin(), conns_.end(), c));
                }
            }
        }
    }

    Script script_;
    int udp_ = -1, tcp_ = -1;
    int stop_[2] = {-1, -1};
    bool ok_ = false;
    std::vector<int> conns_;
    std::mutex m_;
    std::vector<Call> calls_;
    std::thread thread_;
};

}  // namespace rpcbtest
