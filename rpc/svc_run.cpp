// The server receive loop.
#include <cstdlib>
#include <cstring>

#include "rpc/internal.h"
#include "rpc/svc_internal.h"
#include "tq/svc.h"
#include "tq/tli.h"

using namespace tq::svc;

extern "C" {

void slsvc_run(RPCState *state) noexcept {
    if (state == nullptr) return;
    if (RPCGlobals *g = GetRPCGlobalsPtr()) g->inRunLoop = 1;
    const int size = rpc_fd_setsize;
    auto *fds = static_cast<pollfd *>(std::calloc(static_cast<size_t>(size), sizeof(pollfd)));
    if (fds == nullptr) return;
    for (;;) {
        // Entries past this round's count must not carry an earlier round's
        // events into slsvc_getreq_poll.
        std::memset(fds, 0, static_cast<size_t>(size) * sizeof(pollfd));
        int count = __rpc_select_to_poll(size, state->serverFdset, fds);
        if (count == 0) break;
        // Without a deadline or a buffered request pending, the wait has no
        // limit; otherwise it ends in time to deal with them.
        int ready = slpoll(state, fds, count, conn_pending_wait(state));
        if (ready > 0)
            slsvc_getreq_poll(state, fds, ready);
        else if (ready == 0)
            conn_pending_pass(state);
    }
    std::free(fds);
}

void slsvc_exit(RPCState *state) noexcept {
    if (state == nullptr) return;
    std::memset(state->serverFdset, 0, sizeof state->serverFdset);
}

}  // extern "C"
