// Process-wide values of the RPC runtime and helpers shared inside it.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include "tq/rpcstate.h"
#include "tq/xdr.h"

extern "C" {
// Descriptor-table size of the TLI tables and the server (8 to 16384,
// default 64); frozen by the first TLI table or by rpc_control.
extern int rpc_fd_setsize;
extern int rpc_fd_setsize_set;
// Server mode: 0 normal, 2 a host thread serves a connection's request.
extern int rpc_svc_mode;
// Listen backlog: 0 not configured.
extern int listenQueueLength;
// Connections whose request a host thread is serving, by socket number,
// guarded by svc_ed_fdset_crit_sect.
extern uint64_t svc_ed_fdset[TQ_FDSET_BITS / 64];
extern pthread_mutex_t svc_ed_fdset_crit_sect;

// The runtime's texts are not translated: returns message. Internal (not
// exported, so the host's C library keeps its own).
__attribute__((visibility("hidden"))) char *dgettext(const char *domain,
                                                     const char *message) noexcept;
}

namespace tq {

inline bool fdset_test(const uint64_t *set, unsigned fd) {
    return (set[fd / 64] >> (fd % 64)) & 1u;
}
inline void fdset_set(uint64_t *set, unsigned fd) { set[fd / 64] |= uint64_t{1} << (fd % 64); }
inline void fdset_clear(uint64_t *set, unsigned fd) { set[fd / 64] &= ~(uint64_t{1} << (fd % 64)); }

// Whether socket fd is marked in svc_ed_fdset (takes the mutex); false for
// a number outside the set.
bool served_fd_marked(int fd);

// Release routine of a subsystem that keeps members of its own in a state
// (transport table, callouts, netconfig, rpcbind cache, call cache ...): it
// releases them and sets them to null.
using StateCleanup = void (*)(RPCState *state);
// Adds a routine that slrpc_quit runs, in registration order, before it
// closes the TLI table and releases the state's plain buffers and the block.
// Registering a routine again keeps one entry; safe from static initialisers
// and from any thread. False when the registry is full.
bool register_state_cleanup(StateCleanup cleanup);

// Releases the state's plain blocks from the C allocator (AUTH_NONE handle,
// poll buffers, error text, cached network ids, loopback host name) and
// sets them to null.
void release_plain_members(RPCState *state);

}  // namespace tq
