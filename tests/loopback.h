// Loopback addresses and connecting to them, for the tests and the fuzz
// targets (which link only the library, so this stays header-only and
// free of test frameworks).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace tqtest {

inline sockaddr_in loopback(uint16_t port = 0) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sin;
}

// connect(2) that survives signals: an interrupted connect goes on in the
// background, so it is waited for and its outcome read. 0, or -1 with errno.
inline int connect_retrying(int sock, const sockaddr_in &to) {
    if (::connect(sock, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0) return 0;
    if (errno != EINTR && errno != EINPROGRESS) return -1;
    for (;;) {
        pollfd p{sock, POLLOUT, 0};
        int n = ::poll(&p, 1, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -1;
        if (err != 0) {
            errno = err;
            return -1;
        }
        return 0;
    }
}

}  // namespace tqtest
