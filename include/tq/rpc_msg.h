/*
 * ONC RPC call and reply message headers (RFC 5531, RPC version 2) and the
 * translation of a decoded reply into a client error record.
 */
#ifndef TQ_RPC_MSG_H
#define TQ_RPC_MSG_H

#include <stdint.h>

#include "tq/auth.h"
#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/rpcstate.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

#define RPC_MSG_VERSION 2

/* Direction. */
enum msg_type { CALL = 0, REPLY = 1 };
/* Reply status. */
enum reply_stat { MSG_ACCEPTED = 0, MSG_DENIED = 1 };
/* Accept status of an accepted reply. */
enum accept_stat {
    SUCCESS = 0,
    PROG_UNAVAIL = 1,
    PROG_MISMATCH = 2,
    PROC_UNAVAIL = 3,
    GARBAGE_ARGS = 4,
    SYSTEM_ERR = 5
};
/* Reject status of a denied reply. */
enum reject_stat { RPC_MISMATCH = 0, AUTH_ERROR = 1 };

/* Body of an accepted reply: verifier, status, and by status the results
 * (SUCCESS) or the supported version range (PROG_MISMATCH). */
struct accepted_reply {
    struct opaque_auth ar_verf;
    int32_t ar_stat;
    union {
        struct {
            uint32_t low;
            uint32_t high;
        } AR_versions;
        struct {
            void *where;        /* results object */
            xdrproc_t proc;     /* its codec */
        } AR_results;
    } ru;
};
#define ar_results ru.AR_results
#define ar_vers ru.AR_versions

/* Body of a denied reply: status, then the version range (RPC_MISMATCH) or
 * the authentication failure reason (AUTH_ERROR). */
struct rejected_reply {
    int32_t rj_stat;
    union {
        struct {
            uint32_t low;
            uint32_t high;
        } RJ_versions;
        int32_t RJ_why;
    } ru;
};
#define rj_vers ru.RJ_versions
#define rj_why ru.RJ_why

struct reply_body {
    int32_t rp_stat;
    union {
        struct accepted_reply RP_ar;
        struct rejected_reply RP_dr;
    } ru;
};
#define rp_acpt ru.RP_ar
#define rp_rjct ru.RP_dr

struct call_body {
    uint32_t cb_rpcvers;        /* must be 2 */
    uint32_t cb_prog;
    uint32_t cb_vers;
    uint32_t cb_proc;
    struct opaque_auth cb_cred;
    struct opaque_auth cb_verf;
};

/* A call or reply message header. */
struct rpc_msg {
    uint32_t rm_xid;
    int32_t rm_direction;       /* CALL or REPLY */
    union {
        struct call_body RM_cmb;
        struct reply_body RM_rmb;
    } ru;
};
#define rm_call ru.RM_cmb
#define rm_reply ru.RM_rmb
#define acpted_rply ru.RM_rmb.ru.RP_ar
#define rjcted_rply ru.RM_rmb.ru.RP_dr

/* Sets direction CALL and RPC version 2, then, in encode mode only, writes
 * xid, direction, RPC version, program and version (the part of a call
 * header a client encodes once). Fails in any other mode. */
TQ_API int xdr_callhdr(XDR *xdrs, struct rpc_msg *call) TQ_NOEXCEPT;

/* The full call header. Fails when the direction is not CALL, the RPC
 * version not 2, or a credential or verifier body exceeds MAX_AUTH_BYTES
 * (when decoding, as soon as the offending field was read). Decoding gives a
 * null body a malloc block of its length; free mode releases both bodies. */
TQ_API int xdr_callmsg(XDR *xdrs, struct rpc_msg *call) TQ_NOEXCEPT;

/* The arms of a reply body. An accept status other than SUCCESS and
 * PROG_MISMATCH carries nothing more; a reject status other than
 * RPC_MISMATCH and AUTH_ERROR fails. */
TQ_API int xdr_accepted_reply(XDR *xdrs, struct accepted_reply *reply) TQ_NOEXCEPT;
TQ_API int xdr_rejected_reply(XDR *xdrs, struct rejected_reply *reply) TQ_NOEXCEPT;

/* The full reply header: xid, direction (must be REPLY), reply status and
 * its arm; any other reply status fails. The results of a SUCCESS reply are
 * coded by ar_results.proc into ar_results.where. */
TQ_API int xdr_replymsg(XDR *xdrs, struct rpc_msg *reply) TQ_NOEXCEPT;

/* Fills the client error record from a decoded reply (ONC RPC status 0, 6 to
 * 12 or 16 with its details). Null arguments are ignored. */
TQ_API void __seterr_reply(struct rpc_msg *reply, struct rpc_err *error) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
