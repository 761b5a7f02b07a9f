/*
 * Socket-style shortcuts of the RPC runtime: reserved ports, the local
 * binder's address, calls and registrations over UDP, and broadcast calls.
 * Descriptors are TLI descriptors of the calling thread's state (tq/tli.h).
 */
#ifndef TQ_RPC_SOC_H
#define TQ_RPC_SOC_H

#include <netinet/in.h>
#include <stdint.h>

#include "tq/clnt.h"
#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/svc_create.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

/* Binds the unbound TLI descriptor fd to the next free reserved port (600
 * to 1023, kept in the state from call to call) of the address in sin (any
 * address when sin is null or its address is 0); a non-zero port in sin is
 * bound as it is. The port bound is stored back into sin. Needs the state's
 * effective user id to be 0 (else errno EPERM). Returns 0, or -1 with errno
 * set (EADDRINUSE when every reserved port is taken, EINVAL for a bound
 * descriptor). */
TQ_API int tq_bindresvport(RPCState *state, int fd, struct sockaddr_in *sin) TQ_NOEXCEPT;
/* The address of the local binder: 127.0.0.1, port 111. Returns 0, or -1
 * for a null argument. */
TQ_API int get_myaddress(RPCState *state, struct sockaddr_in *address) TQ_NOEXCEPT;
/* slrpc_call over "udp". Returns the client status. */
TQ_API int slcallrpc(RPCState *state, const char *host, uint32_t program, uint32_t version,
                     uint32_t procedure, xdrproc_t inproc, void *in, xdrproc_t outproc,
                     void *out) TQ_NOEXCEPT;
/* slrpc_reg over "udp". Returns 0 or -1. */
TQ_API int slregisterrpc(RPCState *state, uint32_t program, uint32_t version,
                         uint32_t procedure, rpc_simple_proc_t proc, xdrproc_t inproc,
                         xdrproc_t outproc) TQ_NOEXCEPT;

/* Called with the decoded results of each answer and the answering server's
 * address; a non-zero return ends the broadcast. */
typedef int (*resultproc_t)(void *results, struct sockaddr_in *server);

/* Calls procedure of program and version on every server that the binders
 * reached by a UDP broadcast (255.255.255.255, port 111) know, through
 * their indirect call; resends after 4 s and 8 s. Each answer's results are
 * decoded into results and handed to eachResult, then released, unless
 * eachResult returned non-zero (RPC_SUCCESS: the results stay the
 * caller's). RPC_TIMEDOUT when no answer ended it, RPC_CANTSEND when the
 * broadcast cannot be sent, RPC_UNKNOWNPROTO without a UDP transport. */
TQ_API enum clnt_stat slclnt_broadcast(RPCState *state, uint32_t program, uint32_t version,
                                       uint32_t procedure, xdrproc_t xargs, void *args,
                                       xdrproc_t xresults, void *results,
                                       resultproc_t eachResult) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
