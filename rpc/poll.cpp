// poll over TLI descriptors. Each descriptor's socket is waited on with
// poll(2) (socket numbers are not limited by a fixed descriptor set); only
// readability is reported, as 0x43, and an invalid socket as 0x08.
#include <poll.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "rpc/internal.h"
#include "rpc/tli_internal.h"
#include "tq/tli.h"

namespace {

constexpr short kReadable = POLLIN | POLLPRI | POLLRDNORM;  // 0x43
constexpr short kError = POLLERR;                            // 0x08
constexpr short kWatched = POLLIN | POLLRDNORM | POLLRDBAND;
// What select(2) counts as readable: data, end of stream, reset, error.
constexpr short kReadySet = POLLIN | POLLRDNORM | POLLRDBAND | POLLHUP | POLLERR;
constexpr short kRequestedBySelect = POLLIN | POLLPRI | POLLRDNORM | POLLRDBAND;  // 0xC3
constexpr int kSmallCount = 64;
constexpr int kServedCutMs = 1;

// A socket whose request a host thread is serving is left to that thread
// while this thread runs the server loop.
bool skipped(const RPCGlobals *g, int sock) {
    return g->inRunLoop != 0 && tq::served_fd_marked(sock);
}

// The returned events for one socket's poll result; 0 when not ready.
short map_events(short revents) {
    if (revents & POLLNVAL) return kError;
    if (revents & kReadySet) return kReadable;
    return 0;
}

}  // namespace

extern "C" {

int slpoll(RPCState *state, struct pollfd *fds, int count, int timeout) noexcept {
    if (!state || count < 0 || (count > 0 && !fds)) {
        errno = EINVAL;
        return -1;
    }
    RPCGlobals *g = GetRPCGlobalsPtr();
    if (!g) {
        errno = ENOMEM;
        return -1;
    }

    // Work array: one entry per descriptor with a socket, and for each
    // caller entry the index of its work entry (-1: none).
    pollfd smallSet[kSmallCount];
    int smallIndex[kSmallCount];
    pollfd *set = smallSet;
    int *index = smallIndex;
    void *heap = nullptr;
    if (count > kSmallCount) {
        heap = std::malloc(static_cast<size_t>(count) * (sizeof(pollfd) + sizeof(int)));
        if (!heap) {
            errno = ENOMEM;
            return -1;
        }
        set = static_cast<pollfd *>(heap);
        index = reinterpret_cast<int *>(set + count);
    }

    int used = 0;
    bool cut = false;
    for (int i = 0; i < count; ++i) {
        index[i] = -1;
        slt_checklisten(state, fds[i].fd);
        int sock = tq::tli::socket_of(state, fds[i].fd);
        if (sock < 0) continue;
        if (skipped(g, sock)) {
            cut = true;
            continue;
        }
        index[i] = used;
        set[used++] = pollfd{sock, kWatched, 0};
    }

    int wait;
    if (cut) {
        wait = kServedCutMs;
    } else if (timeout == -1) {
        wait = -1;
    } else if (timeout < 0) {
        std::free(heap);
        errno = EINVAL;
        return -1;
    } else {
        wait = timeout;
    }

    int ready = ::poll(set, static_cast<nfds_t>(used), wait);
    if (ready <= 0) {
        std::free(heap);
        return ready < 0 ? -1 : 0;
    }

    int reported = 0;
    for (int i = 0; i < count; ++i) {
        int sock = tq::tli::socket_of(state, fds[i].fd);
        if (sock < 0) continue;
        short events = 0;
        if (skipped(g, sock)) {
            events = 0;
        } else if (index[i] >= 0) {
            events = map_events(set[index[i]].revents);
        } else {
            // Skipped while waiting but released since: look at it once.
            pollfd one{sock, kWatched, 0};
            if (::poll(&one, 1, 0) > 0) events = map_events(one.revents);
        }
        fds[i].revents = events;
        if (events) ++reported;
    }
    std::free(heap);
    return reported;
}

int __rpc_select_to_poll(int limit, const uint64_t *set, struct pollfd *out) noexcept {
    if (!set || !out || limit <= 0) return 0;
    const int end = limit < TQ_FDSET_BITS ? limit : TQ_FDSET_BITS;
    int n = 0;
    for (int d = 0; d < end; ++d) {
        if (tq::fdset_test(set, static_cast<unsigned>(d)))
            out[n++] = pollfd{d, kRequestedBySelect, 0};
    }
    return n;
}

int __rpc_timeval_to_msec(const struct timeval *tv) noexcept {
    if (!tv) return 0;
    // Saturates instead of wrapping for times beyond an int of milliseconds.
    constexpr long long kLimit = INT_MAX / 1000 + 1;
    if (tv->tv_sec >= kLimit) return INT_MAX;
    if (tv->tv_sec <= -kLimit) return INT_MIN;
    long long ms = static_cast<long long>(tv->tv_sec) * 1000 + tv->tv_usec / 1000;
    if (ms > INT_MAX) return INT_MAX;
    if (ms < INT_MIN) return INT_MIN;
    return static_cast<int>(ms);
}

}  // extern "C"
