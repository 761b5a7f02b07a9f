/*
 * Client creation by host and network type, version negotiation, the
 * one-call convenience slrpc_call, and the texts of client statuses,
 * authentication reasons and creation failures.
 *
 *     CLIENT *c = slclnt_create(state, "server", PROG, VERS, "tcp");
 *     if (c == NULL)
 *         fputs(slclnt_spcreateerror(state, "server"), stderr);
 *     ...
 *     CLNT_DESTROY(c);
 *
 * Creation asks the server host's binder for the program's address
 * (tq/rpcb.h) over each transport of the network type in turn and builds a
 * datagram or connection client (tq/clnt.h) over a TLI descriptor opened
 * here, which destroying the client closes. A failure leaves its reason in
 * slrpc_createerr(state).
 */
#ifndef TQ_CLNT_CREATE_H
#define TQ_CLNT_CREATE_H

#include <stdint.h>

#include "tq/clnt.h"
#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/tli.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

struct netconfig; /* tq/netconfig.h */

/* Descriptor argument of slclnt_tli_create: open one here. */
#define RPC_ANYFD (-1)

/* A client for program and version on host over the first transport of
 * the network type (null or empty: "netpath") that works; null on failure.
 * When every transport fails with a translation failure (22) but one failed
 * otherwise, that more specific status is the one recorded. */
TQ_API CLIENT *slclnt_create(RPCState *state, const char *host, uint32_t program,
                             uint32_t version, const char *nettype) TQ_NOEXCEPT;
/* As slclnt_create for the highest version of [lowest, highest] that the
 * server offers, probed with procedure 0 (10 s); the version chosen is
 * stored through versionOut. Null with creation status 9 when the ranges do
 * not meet. */
TQ_API CLIENT *slclnt_create_vers(RPCState *state, const char *host, uint32_t program,
                                  uint32_t *versionOut, uint32_t lowest, uint32_t highest,
                                  const char *nettype) TQ_NOEXCEPT;
/* A client over one transport: the address comes from host's binder; the
 * binder's own datagram client is reused when it can be pointed at the
 * server. Null on failure. */
TQ_API CLIENT *slclnt_tp_create(RPCState *state, const char *host, uint32_t program,
                                uint32_t version, const struct netconfig *nconf) TQ_NOEXCEPT;
/* A client on TLI descriptor fd (RPC_ANYFD: opened and bound here over the
 * entry's device, closed when the client is destroyed) for the server at
 * address. Sizes of 0 pick the transport's defaults. Null on failure. */
TQ_API CLIENT *slclnt_tli_create(RPCState *state, int fd, const struct netconfig *nconf,
                                 const struct netbuf *address, uint32_t program,
                                 uint32_t version, unsigned int sendSize,
                                 unsigned int recvSize) TQ_NOEXCEPT;

/* Calls procedure on host through a client cached in the state (reused
 * while program, version, host and network type stay the same and calls
 * succeed), retry interval 5 s, total time 25 s. Returns the call's
 * status, or the creation status when no client could be made. */
TQ_API enum clnt_stat slrpc_call(RPCState *state, const char *host, uint32_t program,
                                 uint32_t version, uint32_t procedure, xdrproc_t xargs,
                                 void *args, xdrproc_t xres, void *results,
                                 const char *nettype) TQ_NOEXCEPT;

/* --- Error texts ----------------------------------------------------------------- */

/* The constant text of a client status ("RPC: ..."). */
TQ_API const char *slclnt_sperrno(RPCState *state, enum clnt_stat status) TQ_NOEXCEPT;
/* "prefix: " and the text of the client's last error with its details, in
 * the state's 512-character buffer (valid until the next such call on the
 * state), or null when the buffer cannot be had. */
TQ_API char *slclnt_sperror(RPCState *state, CLIENT *client, const char *prefix) TQ_NOEXCEPT;
/* "prefix: " and the text of the state's creation error with its details,
 * in the same buffer, or null. */
TQ_API char *slclnt_spcreateerror(RPCState *state, const char *prefix) TQ_NOEXCEPT;
/* The same texts, each followed by "\n", handed to the state's print hook;
 * nothing without a hook. */
TQ_API void slclnt_perror(RPCState *state, CLIENT *client, const char *prefix) TQ_NOEXCEPT;
TQ_API void slclnt_perrno(RPCState *state, enum clnt_stat status) TQ_NOEXCEPT;
TQ_API void slclnt_pcreateerror(RPCState *state, const char *prefix) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
