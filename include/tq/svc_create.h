/*
 * Server creation by network type and the simplified registration of one
 * procedure.
 *
 *     if (slsvc_create(state, dispatch, PROG, VERS, "netpath") == 0)
 *         ... no transport could be made or registered
 *     slsvc_run(state);
 *
 * Transports made here are bound to any address with a port chosen by the
 * system (connection endpoints listen with queue length 8), carry the
 * entry's network id, and are registered with the local binder (tq/rpcb.h):
 * a binder that refuses or does not answer makes the creation fail. The
 * transports belong to the state's server (tq/svc.h) and are served by its
 * loop.
 */
#ifndef TQ_SVC_CREATE_H
#define TQ_SVC_CREATE_H

#include <stdint.h>

#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/svc.h"
#include "tq/tli.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

struct netconfig; /* tq/netconfig.h */

/* A procedure registered with slrpc_reg: takes the decoded arguments and
 * returns the results to send (a block that stays the procedure's, usually
 * static), or null to send no reply. */
typedef char *(*rpc_simple_proc_t)(char *arguments);

/* Registers dispatch for program and version on every transport of the
 * network type (null or empty: "netpath"), making one transport per network
 * id on first use and reusing it afterwards. Returns the number of
 * transports it was registered on (0 on failure). */
TQ_API int slsvc_create(RPCState *state, svc_dispatch_t dispatch, uint32_t program,
                        uint32_t version, const char *nettype) TQ_NOEXCEPT;
/* A new transport over the entry, with dispatch registered for program and
 * version (any old binder registration of the pair is removed first). Null
 * on failure; a transport whose registration failed is destroyed. */
TQ_API SVCXPRT *slsvc_tp_create(RPCState *state, svc_dispatch_t dispatch, uint32_t program,
                                uint32_t version, const struct netconfig *nconf) TQ_NOEXCEPT;
/* A server transport on TLI descriptor fd (RPC_ANYFD, -1: opened here over
 * the entry's device). An unbound descriptor is bound to bindAddress, or,
 * without one, to any address with queue length 8; a bound one is used as
 * it is (a bind address is then refused). A connected connection endpoint
 * gets a connection transport, any other connection endpoint a rendezvous.
 * Sizes of 0 pick the defaults. The transport owns fd; null on failure
 * (logged through the state; a descriptor opened here is closed). */
TQ_API SVCXPRT *slsvc_tli_create(RPCState *state, int fd, const struct netconfig *nconf,
                                 const struct t_bind *bindAddress, unsigned int sendSize,
                                 unsigned int recvSize) TQ_NOEXCEPT;
/* Registers procedure (not 0) of program and version on every transport of
 * the network type: each call is decoded with inproc, passed to the
 * procedure, and its result encoded with outproc; procedure 0 answers with
 * no results. Returns 0, or -1 when no transport could be used. */
TQ_API int slrpc_reg(RPCState *state, uint32_t program, uint32_t version, uint32_t procedure,
                     rpc_simple_proc_t proc, xdrproc_t inproc, xdrproc_t outproc,
                     const char *nettype) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
