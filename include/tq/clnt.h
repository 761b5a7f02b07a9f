/*
 * ONC RPC client handles and the two client transports: datagrams
 * (slclnt_dg_create) and connections with record marking
 * (slclnt_vc_create).
 *
 * A client is made over a TLI descriptor of the calling thread's state
 * (tq/tli.h) and a server address, and is then driven through its
 * operations table with the CLNT_* macros below. Every client
 * authenticates with the state's shared AUTH_NONE handle.
 *
 * Making a client from a TLI descriptor and an address:
 *
 *     int fd = slt_open(state, "@udp", 0, NULL);       (or "@tcp")
 *     slt_bind(state, fd, NULL, NULL);                  (any local port)
 *     struct sockaddr_in sin = { AF_INET, htons(port), { htonl(addr) } };
 *     struct netbuf to = { sizeof sin, sizeof sin, (char *)&sin };
 *     CLIENT *c = slclnt_dg_create(state, fd, &to, prog, vers, 0, 0);
 *                 (slclnt_vc_create for "@tcp": it connects the descriptor)
 *     if (c == NULL) -> slrpc_createerr(state) holds the reason;
 *     CLNT_CONTROL(c, CLSET_FD_CLOSE, NULL);   destroy then closes fd too
 *     st = CLNT_CALL(c, proc, xargs, &args, xres, &res, timeout);
 *     CLNT_FREERES(c, xres, &res);              releases decoded results
 *     CLNT_DESTROY(c);
 *
 * The address is copied; the descriptor stays the caller's unless
 * CLSET_FD_CLOSE is set. Sizes of 0 pick the transport's defaults (8192,
 * or the transport's data-unit size). A client belongs to the thread whose
 * state made it.
 */
#ifndef TQ_CLNT_H
#define TQ_CLNT_H

#include <stdint.h>
#include <sys/time.h>

#include "tq/auth.h"
#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

/* ONC RPC client status. */
enum clnt_stat {
    RPC_SUCCESS = 0,
    RPC_CANTENCODEARGS = 1,
    RPC_CANTDECODERES = 2,
    RPC_CANTSEND = 3,
    RPC_CANTRECV = 4,
    RPC_TIMEDOUT = 5,
    RPC_VERSMISMATCH = 6,
    RPC_AUTHERROR = 7,
    RPC_PROGUNAVAIL = 8,
    RPC_PROGVERSMISMATCH = 9,
    RPC_PROCUNAVAIL = 10,
    RPC_CANTDECODEARGS = 11,
    RPC_SYSTEMERROR = 12,
    RPC_UNKNOWNHOST = 13,
    RPC_RPCBFAILURE = 14,
    RPC_PROGNOTREGISTERED = 15,
    RPC_FAILED = 16,
    RPC_UNKNOWNPROTO = 17,
    RPC_INTR = 18,
    RPC_UNKNOWNADDR = 19,
    RPC_TLIERROR = 20,
    RPC_NOBROADCAST = 21,
    RPC_N2AXLATEFAILURE = 22
};
#define RPC_PMAPFAILURE RPC_RPCBFAILURE

/* Detail words of an rpc_err (tq/rpcstate.h) by status: ru.re_lb.s1 is the
 * system errno and ru.re_lb.s2 the TLI t_errno for RPC_CANTSEND,
 * RPC_CANTRECV, RPC_SYSTEMERROR and RPC_TLIERROR (in creation errors too);
 * ru.re_vers holds the version range of RPC_VERSMISMATCH and
 * RPC_PROGVERSMISMATCH, ru.re_why the reason of RPC_AUTHERROR. */

typedef struct CLIENT CLIENT;

/* Operations of a client, in slot order. */
struct clnt_ops {
    /* Calls procedure proc: encodes args with xargs, waits at most timeout
     * for the reply and decodes its results into res with xres. Returns the
     * call's status, which also stays in the client's error record. */
    enum clnt_stat (*cl_call)(CLIENT *client, uint32_t proc, xdrproc_t xargs, void *args,
                              xdrproc_t xres, void *res, struct timeval timeout);
    /* Does nothing. */
    void (*cl_abort)(CLIENT *client);
    /* Copies the error record of the last call. */
    void (*cl_geterr)(CLIENT *client, struct rpc_err *error);
    /* Runs xres in free mode over res: releases what the call decoded. */
    int (*cl_freeres)(CLIENT *client, xdrproc_t xres, void *res);
    /* Releases the client (and closes its descriptor when CLSET_FD_CLOSE). */
    void (*cl_destroy)(CLIENT *client);
    /* A control request below; 1 done, 0 refused. */
    int (*cl_control)(CLIENT *client, unsigned int request, void *info);
};

/* A client handle. cl_netid and cl_tp are null (as the transport creators
 * leave them), an empty text that the handle does not own, or a text from
 * the C allocator that destroy releases. */
struct CLIENT {
    AUTH *cl_auth;                  /* the state's AUTH_NONE handle, shared */
    const struct clnt_ops *cl_ops;
    void *cl_private;               /* the transport's own data */
    char *cl_netid;                 /* network id */
    char *cl_tp;                    /* transport device */
};

#define CLNT_CALL(c, proc, xargs, args, xres, res, timeout) \
    ((*(c)->cl_ops->cl_call)(c, proc, xargs, args, xres, res, timeout))
#define CLNT_ABORT(c) ((*(c)->cl_ops->cl_abort)(c))
#define CLNT_GETERR(c, errp) ((*(c)->cl_ops->cl_geterr)(c, errp))
#define CLNT_FREERES(c, xres, res) ((*(c)->cl_ops->cl_freeres)(c, xres, res))
#define CLNT_DESTROY(c) ((*(c)->cl_ops->cl_destroy)(c))
#define CLNT_CONTROL(c, request, info) ((*(c)->cl_ops->cl_control)(c, request, info))

/* Control requests. Times are struct timeval *; CLGET_FD takes int *;
 * CLGET/CLSET_XID, _VERS and _PROG take uint32_t *; CLGET_SERVER_ADDR
 * copies the address bytes into a buffer of at least their length;
 * CLGET_SVC_ADDR fills a struct netbuf * that points into the client;
 * CLSET_SVC_ADDR takes a struct netbuf * (datagram clients only).
 * CLSET_FD_CLOSE and CLSET_FD_NCLOSE take no argument. */
/* CLSET_TIMEOUT: datagram, the total time of every call (a negative part
 * gives back each call's own time-out); connection, the wait for each
 * reply. */
#define CLSET_TIMEOUT 1
#define CLGET_TIMEOUT 2
#define CLGET_SERVER_ADDR 3
#define CLSET_RETRY_TIMEOUT 4   /* datagram retransmission interval, above 0 */
#define CLGET_RETRY_TIMEOUT 5
#define CLGET_FD 6
#define CLGET_SVC_ADDR 7
#define CLSET_FD_CLOSE 8        /* destroy closes the descriptor */
#define CLSET_FD_NCLOSE 9
#define CLGET_XID 10            /* id of the last call */
#define CLSET_XID 11            /* id of the next call */
#define CLGET_VERS 12
#define CLSET_VERS 13
#define CLGET_PROG 14
#define CLSET_PROG 15
#define CLSET_SVC_ADDR 16

/* A datagram client on the TLI descriptor fd (opened and bound, service
 * type T_CLTS) for server address svcaddr (copied), program and version.
 * Each call goes out as one datagram and is sent again after the
 * retransmission interval (15 s, doubling up to 30 s) until a reply with
 * its transaction id arrives from svcaddr or the call's time runs out.
 * Replies longer than the receive size fail the call (RPC_CANTRECV,
 * t_errno TBUFOVFLW). Returns null on failure, the reason in
 * slrpc_createerr(state). */
TQ_API CLIENT *slclnt_dg_create(RPCState *state, int fd, const struct netbuf *svcaddr,
                                uint32_t program, uint32_t version, unsigned int sendSize,
                                unsigned int recvSize) TQ_NOEXCEPT;

/* A connection client on the TLI descriptor fd (service type T_COTS or
 * T_COTS_ORD). An unconnected descriptor is connected to svcaddr here.
 * Calls and replies travel as records (tq/xdr_rec.h); a call waits for its
 * reply at most the wait time (30 s, or the call's time-out, or the time
 * CLSET_TIMEOUT set), however many records arrive meanwhile.
 * Returns null on failure, the reason in slrpc_createerr(state). */
TQ_API CLIENT *slclnt_vc_create(RPCState *state, int fd, const struct netbuf *svcaddr,
                                uint32_t program, uint32_t version, unsigned int sendSize,
                                unsigned int recvSize) TQ_NOEXCEPT;

/* Message size for a requested size and a transport data-unit size: tsdu
 * T_INVALID (or below) gives 0; requested 0 gives 8192 when tsdu is
 * T_INFINITE or 0, else tsdu; otherwise requested, capped at a positive
 * tsdu. */
TQ_API unsigned int __rpc_get_t_size(unsigned int requested, int64_t tsdu) TQ_NOEXCEPT;
/* Address size: non-negative unchanged, -1 gives 1024, below -1 gives 0. */
TQ_API unsigned int __rpc_get_a_size(int64_t size) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
