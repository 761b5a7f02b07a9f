/*
 * Server side of the RPC runtime: transport handles, the registry of
 * dispatch procedures, the ONC RPC replies, the receive loop and the
 * process-wide server controls.
 *
 * A server lives in one RPCState and is run by the thread that owns that
 * state: the host creates transports on TLI descriptors (slsvc_dg_create,
 * slsvc_vc_create, slsvc_fd_create), registers a dispatch procedure per
 * program, version and network id (tq_svc_reg), and runs slsvc_run or its own
 * loop over slpoll and slsvc_getreq_poll. For each call the dispatch
 * procedure decodes the arguments with SVC_GETARGS, does the work and answers
 * with tq_svc_sendreply or one of the error replies.
 *
 * In server mode 2 (rpc_control) the dispatch procedure may hand the request
 * to another thread. It is then given a transport that thread may use alone:
 * a private copy for a datagram transport, the connection itself (which the
 * loop leaves alone meanwhile) for a connection transport. That thread
 * answers on it, may read the request (also its credential) until then, and
 * ends with slsvc_done. Transports are told apart by their service type: a
 * connection is set aside while it is being served, a datagram transport
 * never is; the network id plays no part in this.
 */
#ifndef TQ_SVC_H
#define TQ_SVC_H

#include <poll.h>
#include <stdint.h>

#include "tq/auth.h"
#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/rpc_msg.h"
#include "tq/tli.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

struct netconfig; /* tq/netconfig.h */

typedef struct SVCXPRT SVCXPRT;
struct svc_req;

/* Result of a transport's stat operation. */
enum xprt_stat {
    XPRT_DIED = 0,      /* the transport is dead: the loop destroys it */
    XPRT_MOREREQS = 1,  /* further requests are already buffered */
    XPRT_IDLE = 2       /* nothing more to serve now */
};

/* Operations of a server transport, in slot order. */
struct xp_ops {
    /* Receives one call header into the message; non-zero when a call
     * arrived (its credential and verifier bodies go into the receive areas
     * the message points at). */
    int (*xp_recv)(SVCXPRT *xprt, struct rpc_msg *msg);
    /* An xprt_stat value. */
    int (*xp_stat)(SVCXPRT *xprt);
    /* Decodes the call's arguments with codec into args; 1 or 0. */
    int (*xp_getargs)(SVCXPRT *xprt, xdrproc_t codec, void *args);
    /* Sends a reply (the call's transaction id is filled in); 1 or 0. */
    int (*xp_reply)(SVCXPRT *xprt, struct rpc_msg *msg);
    /* Releases what getargs decoded into args; 1 or 0. */
    int (*xp_freeargs)(SVCXPRT *xprt, xdrproc_t codec, void *args);
    /* Unregisters the transport, closes its descriptor, releases it. */
    void (*xp_destroy)(SVCXPRT *xprt);
    /* Server mode 2: the transport to answer the request on; points the
     * request at it. Null when it cannot be made. */
    SVCXPRT *(*xp_dup)(struct svc_req *request, SVCXPRT *xprt);
    /* Server mode 2: the host has finished with the request (slsvc_done). */
    void (*xp_done)(SVCXPRT *xprt);
};

/* Bit of xp_flags: send no version-mismatch replies (svc_versquiet). */
#define SVC_VERSQUIET 0x1u

/* A server transport handle, made by the transport creators. */
struct SVCXPRT {
    int xp_fd;                  /* TLI descriptor */
    uint32_t xp_port;           /* local port, host order (portmap) */
    const struct xp_ops *xp_ops;
    char *xp_netid;             /* network id (malloc'd, owned) or null */
    struct netbuf xp_ltaddr;    /* local address (rpcbind registration) */
    struct netbuf xp_rtaddr;    /* caller's address */
    struct opaque_auth xp_verf; /* verifier sent in replies */
    uint32_t xp_flags;          /* SVC_VERSQUIET */
    RPCState *xp_state;         /* owning state */
    void *xp_p1;                /* transport's private record */
    void *xp_p2;                /* transport's I/O buffer, if any */
};

/* A call handed to a dispatch procedure. */
struct svc_req {
    uint32_t rq_prog;
    uint32_t rq_vers;
    uint32_t rq_proc;
    struct opaque_auth rq_cred; /* body in the transport's receive area */
    void *rq_clntcred;          /* spare area of MAX_AUTH_BYTES bytes */
    SVCXPRT *rq_xprt;
};

/* The host's dispatch procedure of a program and version. */
typedef void (*svc_dispatch_t)(struct svc_req *request, SVCXPRT *xprt);

#define SVC_RECV(xprt, msg) ((*(xprt)->xp_ops->xp_recv)((xprt), (msg)))
#define SVC_STAT(xprt) ((*(xprt)->xp_ops->xp_stat)(xprt))
#define SVC_GETARGS(xprt, codec, args) \
    ((*(xprt)->xp_ops->xp_getargs)((xprt), (xdrproc_t)(codec), (void *)(args)))
#define SVC_REPLY(xprt, msg) ((*(xprt)->xp_ops->xp_reply)((xprt), (msg)))
#define SVC_FREEARGS(xprt, codec, args) \
    ((*(xprt)->xp_ops->xp_freeargs)((xprt), (xdrproc_t)(codec), (void *)(args)))
#define SVC_DESTROY(xprt) ((*(xprt)->xp_ops->xp_destroy)(xprt))
#define SVC_DUP(request, xprt) ((*(xprt)->xp_ops->xp_dup)((request), (xprt)))
#define SVC_DONE(xprt) ((*(xprt)->xp_ops->xp_done)(xprt))

/* --- Transport table --------------------------------------------------------- */

/* Enters the transport in its state's table at its descriptor (the table,
 * rpc_fd_setsize + 1 entries, is made on first use) and adds the descriptor
 * to the server descriptor set (slsvc_fdset). Null is ignored. */
TQ_API void xprt_register(SVCXPRT *xprt) TQ_NOEXCEPT;
/* Removes the transport from the table and the descriptor from the set when
 * the table holds this transport at its descriptor; otherwise nothing. */
TQ_API void xprt_unregister(SVCXPRT *xprt) TQ_NOEXCEPT;

/* --- Registry ------------------------------------------------------------------ */

/* Registers dispatch for program and version on the transport's network id
 * (the transport's own, else the entry's, else none = any). A registration of
 * the same program, version and a matching network id is reused when it has
 * the same procedure and refused when it has another. With an entry the
 * program is then registered with rpcbind for the transport's local address
 * and that result is returned (the registration stays even when rpcbind
 * refuses). Returns 1 or 0. */
TQ_API int tq_svc_reg(SVCXPRT *xprt, uint32_t program, uint32_t version,
                      svc_dispatch_t dispatch, const struct netconfig *nconf) TQ_NOEXCEPT;
/* The same registry steps; with a non-zero protocol (6 TCP, 17 UDP) the
 * program is registered with portmap for the transport's port and that
 * result is returned. */
TQ_API int tq_svc_register(SVCXPRT *xprt, uint32_t program, uint32_t version,
                           svc_dispatch_t dispatch, int protocol) TQ_NOEXCEPT;
/* Unregisters program and version from rpcbind, then removes every
 * registration of the pair, whatever its network id. */
TQ_API void slsvc_unreg(RPCState *state, uint32_t program, uint32_t version) TQ_NOEXCEPT;
/* Removes every registration of the pair, unregistering it from portmap once
 * per registration removed. */
TQ_API void slsvc_unregister(RPCState *state, uint32_t program, uint32_t version) TQ_NOEXCEPT;

/* --- Replies ------------------------------------------------------------------- */

/* Each sends a reply to the current call of the transport, with the
 * transport's verifier, and returns the reply operation's result (1 or 0;
 * 0 for a null transport). */
TQ_API int tq_svc_sendreply(SVCXPRT *xprt, xdrproc_t codec, void *results) TQ_NOEXCEPT; /* SUCCESS */
TQ_API int svcerr_noprog(SVCXPRT *xprt) TQ_NOEXCEPT;                                   /* PROG_UNAVAIL */
TQ_API int svcerr_progvers(SVCXPRT *xprt, uint32_t lowest, uint32_t highest) TQ_NOEXCEPT; /* PROG_MISMATCH */
TQ_API int tq_svcerr_noproc(SVCXPRT *xprt) TQ_NOEXCEPT;                                /* PROC_UNAVAIL */
TQ_API int tq_svcerr_decode(SVCXPRT *xprt) TQ_NOEXCEPT;                                /* GARBAGE_ARGS */
TQ_API int tq_svcerr_systemerr(SVCXPRT *xprt) TQ_NOEXCEPT;                             /* SYSTEM_ERR */
TQ_API int tq_svcerr_auth(SVCXPRT *xprt, int why) TQ_NOEXCEPT;   /* denied, AUTH_ERROR with reason */
TQ_API int tq_svcerr_weakauth(SVCXPRT *xprt) TQ_NOEXCEPT;        /* tq_svcerr_auth with reason 5 */

/* Sets SVC_VERSQUIET: the dispatcher sends no version-mismatch reply on this
 * transport. */
TQ_API void svc_versquiet(SVCXPRT *xprt) TQ_NOEXCEPT;

/* --- Receive loop --------------------------------------------------------------- */

/* Serves the state's transports until the server descriptor set is empty:
 * waits on every descriptor of the set (slpoll) and serves the ready ones.
 * Returns at once when the set is empty or memory runs out. */
TQ_API void slsvc_run(RPCState *state) TQ_NOEXCEPT;
/* Empties the server descriptor set, so that slsvc_run returns after its
 * current round. */
TQ_API void slsvc_exit(RPCState *state) TQ_NOEXCEPT;
/* Serves the descriptors of a poll array that slpoll filled, until ready
 * descriptors were handled, reading at most rpc_fd_setsize entries (the
 * array must have that many, or ready must be exact). An invalid descriptor
 * leaves the server descriptor set. Afterwards it drops connections whose
 * record is overdue and serves connections that still hold a whole request.
 * Returns the index reached. */
TQ_API int slsvc_getreq_poll(RPCState *state, struct pollfd *fds, int ready) TQ_NOEXCEPT;
/* Serves one descriptor: receives and dispatches calls until the transport
 * is idle (one call in server mode 2), destroying a transport that died.
 * A descriptor without transport is logged. */
TQ_API void slsvc_getreq_common(RPCState *state, int fd) TQ_NOEXCEPT;
/* Serves every descriptor of a ready set (TQ_FDSET_BITS bits, 64-bit words)
 * with slsvc_getreq_common. */
TQ_API void slsvc_getreqset(RPCState *state, uint64_t *readySet) TQ_NOEXCEPT;
/* As slsvc_getreqset for the descriptors 0 to 31 of a bit mask. */
TQ_API void slsvc_getreq(RPCState *state, int readyMask) TQ_NOEXCEPT;
/* Server mode 2: the host has finished the request it was given on xprt.
 * A datagram copy is released; a connection is watched again (one that died
 * meanwhile is shut down and destroyed by the loop). Nothing in mode 0.
 * The first argument is not used. */
TQ_API void slsvc_done(RPCState *unused, SVCXPRT *xprt) TQ_NOEXCEPT;

/* --- Controls ------------------------------------------------------------------- */

#define RPC_SVC_MTMODE_SET 1    /* value: int*, 0 or 2 */
#define RPC_SVC_MTMODE_GET 2    /* value: int*, receives the mode */
#define RPC_SVC_FDSET_SIZE_SET 64 /* value: int*, 8 to 16384, once, before any TLI table */
#define RPC_SVC_MT_NONE 0       /* normal server mode */
#define RPC_SVC_MT_USER 2       /* host threads serve requests */

/* Process-wide server controls: 1 sets the server mode (0 or 2; 2 also
 * forgets every connection marked as being served), 2 reads it, 64 sets
 * rpc_fd_setsize (clamped to 8..16384) once, before the first TLI table of
 * the process was made; 98 and 99 are accepted and do nothing. Returns 1 when
 * done, 0 when refused (also for a null value where one is needed). */
TQ_API int rpc_control(int request, void *value) TQ_NOEXCEPT;

/* --- Datagram transport ---------------------------------------------------------- */

/* A server transport on the bound connectionless TLI descriptor fd: one
 * datagram is one call, one reply one datagram to the caller. Sizes are fixed
 * against the endpoint's data-unit size (0: the endpoint's default). A
 * datagram larger than the I/O buffer is dropped. The transport owns fd.
 * Null on failure (logged through the state). */
TQ_API SVCXPRT *slsvc_dg_create(RPCState *state, int fd, unsigned int sendSize,
                                unsigned int recvSize) TQ_NOEXCEPT;
/* Enables a cache of the size most recent replies of a datagram transport,
 * keyed by transaction id, program, version, procedure and caller address; a
 * repeated call is answered from it without being dispatched. Returns 1, or 0
 * when already enabled, for size 0 or a size whose table cannot be had, or
 * when xprt is no datagram transport of this runtime. */
TQ_API int svc_dg_enablecache(SVCXPRT *xprt, uint32_t size) TQ_NOEXCEPT;

/* --- Connection transports -------------------------------------------------------- */

/* A rendezvous transport on the bound connection TLI descriptor fd: it
 * listens at once and accepts each connection into a new descriptor served
 * by a connection transport (sizes as for slsvc_fd_create; network id and
 * flags copied from the rendezvous). The transport owns fd. Null on failure (logged). */
TQ_API SVCXPRT *slsvc_vc_create(RPCState *state, int fd, unsigned int sendSize,
                                unsigned int recvSize) TQ_NOEXCEPT;
/* A connection transport on the connected TLI descriptor fd: calls and
 * replies travel as records (tq/xdr_rec.h). Input is read without blocking
 * and a call is served only when its whole record has arrived, so that a slow
 * or silent client never holds up the others; a record may take at most
 * 35000 ms from its first byte and TQ_XDRREC_DEFAULT_MAX_RECORD bytes
 * (fragment headers included), or the connection is dropped. A reply that
 * cannot be sent within 35000 ms kills the connection. The transport owns fd.
 * Null on failure (logged). */
TQ_API SVCXPRT *slsvc_fd_create(RPCState *state, int fd, unsigned int sendSize,
                                unsigned int recvSize) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
