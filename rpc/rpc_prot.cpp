// ONC RPC message headers: opaque authenticators, call and reply messages,
// the client error record of a reply, and transaction ids.
#include <sys/random.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rpc/xdr_internal.h"
#include "rpc/xid.h"
#include "tq/auth.h"
#include "tq/rpc_msg.h"

namespace tq {
namespace {

// ONC RPC status codes of the client error record.
constexpr int kRpcSuccess = 0;
constexpr int kRpcVersMismatch = 6;
constexpr int kRpcAuthError = 7;
constexpr int kRpcProgUnavail = 8;
constexpr int kRpcProgVersMismatch = 9;
constexpr int kRpcProcUnavail = 10;
constexpr int kRpcCantDecodeArgs = 11;
constexpr int kRpcSystemError = 12;
constexpr int kRpcFailed = 16;

// A body the encoder can send: within the bound, and present when non-empty.
bool sendable(const opaque_auth &oa) {
    return oa.oa_length <= MAX_AUTH_BYTES && (oa.oa_length == 0 || oa.oa_base != nullptr);
}

char *inline_bytes(XDR *xdrs, uint64_t count) {
    if (xdrs->ops == nullptr || xdrs->ops->inline_ == nullptr) return nullptr;
    return reinterpret_cast<char *>(xdrs->ops->inline_(xdrs, static_cast<unsigned int>(count)));
}

// Writes a body and its zero padding at p; returns the byte after it.
char *put_body(char *p, const opaque_auth &oa) {
    uint32_t n = oa.oa_length;
    if (n) std::memcpy(p, oa.oa_base, n);
    uint64_t padded = round_up4(n);
    std::memset(p + n, 0, padded - n);
    return p + padded;
}

// Reads the body of an authenticator whose flavour and length were read:
// into the caller's receive area, or into a block of exactly the length.
bool get_body(XDR *xdrs, opaque_auth *oa) {
    uint32_t n = oa->oa_length;
    if (n > MAX_AUTH_BYTES) return false;
    if (n == 0) return true;
    if (!xdr_wire_can_hold(xdrs, round_up4(n))) return false;
    if (oa->oa_base == nullptr) {
        oa->oa_base = static_cast<char *>(std::malloc(n));
        if (oa->oa_base == nullptr) {
            xdr_log_oom(xdrs, "bytes");
            return false;
        }
    }
    if (char *p = inline_bytes(xdrs, round_up4(n))) {
        std::memcpy(oa->oa_base, p, n);
        return true;
    }
    return tq_xdr_opaque(xdrs, oa->oa_base, n) != 0;
}

// Flavour and length of an authenticator, from the inline buffer when it has
// them.
bool get_auth_head(XDR *xdrs, opaque_auth *oa) {
    if (char *p = inline_bytes(xdrs, 8)) {
        oa->oa_flavor = static_cast<int32_t>(load_be32(p));
        oa->oa_length = load_be32(p + 4);
        return true;
    }
    return tq_xdr_enum(xdrs, &oa->oa_flavor) && tq_xdr_u_int(xdrs, &oa->oa_length);
}

void release_body(opaque_auth *oa) {
    std::free(oa->oa_base);
    oa->oa_base = nullptr;
}

// Encodes a whole call header into the stream's inline buffer; false when the
// buffer cannot take it (nothing was written then).
bool encode_call_inline(XDR *xdrs, const rpc_msg *msg) {
    const call_body &cb = msg->rm_call;
    uint64_t size = 40 + round_up4(cb.cb_cred.oa_length) + round_up4(cb.cb_verf.oa_length);
    char *p = inline_bytes(xdrs, size);
    if (p == nullptr) return false;
    const uint32_t head[] = {msg->rm_xid, static_cast<uint32_t>(msg->rm_direction), cb.cb_rpcvers,
                             cb.cb_prog, cb.cb_vers, cb.cb_proc,
                             static_cast<uint32_t>(cb.cb_cred.oa_flavor), cb.cb_cred.oa_length};
    for (uint32_t unit : head) {
        store_be32(p, unit);
        p += 4;
    }
    p = put_body(p, cb.cb_cred);
    store_be32(p, static_cast<uint32_t>(cb.cb_verf.oa_flavor));
    store_be32(p + 4, cb.cb_verf.oa_length);
    put_body(p + 8, cb.cb_verf);
    return true;
}

// The status of an accepted reply and what it carries.
int accepted_arm(XDR *xdrs, accepted_reply *ar) {
    if (!tq_xdr_enum(xdrs, &ar->ar_stat)) return 0;
    switch (ar->ar_stat) {
    case SUCCESS:
        if (ar->ar_results.proc == nullptr) return xdrs->mode == XDR_FREE;
        return ar->ar_results.proc(xdrs, ar->ar_results.where);
    case PROG_MISMATCH:
        return tq_xdr_u_int(xdrs, &ar->ar_vers.low) && tq_xdr_u_int(xdrs, &ar->ar_vers.high);
    default:
        return 1;
    }
}

// Encode fast path of an accepted reply: the six units and the verifier body
// in the inline buffer, then the arm. -1 when the buffer cannot take them.
int encode_accepted_inline(XDR *xdrs, rpc_msg *msg) {
    accepted_reply &ar = msg->acpted_rply;
    char *p = inline_bytes(xdrs, 24 + round_up4(ar.ar_verf.oa_length));
    if (p == nullptr) return -1;
    store_be32(p, msg->rm_xid);
    store_be32(p + 4, static_cast<uint32_t>(msg->rm_direction));
    store_be32(p + 8, MSG_ACCEPTED);
    store_be32(p + 12, static_cast<uint32_t>(ar.ar_verf.oa_flavor));
    store_be32(p + 16, ar.ar_verf.oa_length);
    p = put_body(p + 20, ar.ar_verf);
    store_be32(p, static_cast<uint32_t>(ar.ar_stat));
    switch (ar.ar_stat) {
    case SUCCESS:
        return ar.ar_results.proc != nullptr && ar.ar_results.proc(xdrs, ar.ar_results.where);
    case PROG_MISMATCH:
        return tq_xdr_u_int(xdrs, &ar.ar_vers.low) && tq_xdr_u_int(xdrs, &ar.ar_vers.high);
    default:
        return 1;
    }
}

// Decode fast path: xid, direction and reply status in the inline buffer.
// -1 when the buffer does not hold them (nothing was read then).
int decode_reply_inline(XDR *xdrs, rpc_msg *msg) {
    char *p = inline_bytes(xdrs, 12);
    if (p == nullptr) return -1;
    msg->rm_xid = load_be32(p);
    msg->rm_direction = static_cast<int32_t>(load_be32(p + 4));
    reply_body &rb = msg->rm_reply;
    rb.rp_stat = static_cast<int32_t>(load_be32(p + 8));
    if (msg->rm_direction != REPLY) return 0;
    switch (rb.rp_stat) {
    case MSG_ACCEPTED: {
        accepted_reply &ar = rb.rp_acpt;
        if (!get_auth_head(xdrs, &ar.ar_verf) || !get_body(xdrs, &ar.ar_verf)) return 0;
        return accepted_arm(xdrs, &ar);
    }
    case MSG_DENIED:
        return xdr_rejected_reply(xdrs, &rb.rp_rjct);
    default:
        return 0;
    }
}

uint64_t mix64(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

uint32_t random_xid() {
    uint32_t value;
    ssize_t got;
    do {
        got = getrandom(&value, sizeof value, GRND_NONBLOCK);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof value)) return value;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ssize_t n = read(fd, &value, sizeof value);
        close(fd);
        if (n == static_cast<ssize_t>(sizeof value)) return value;
    }
    // No kernel source: the best that is left is the clock, the process and
    // a counter, stirred.
    static std::atomic<uint64_t> counter{0};
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    uint64_t seed = (static_cast<uint64_t>(ts.tv_sec) << 32) ^ static_cast<uint64_t>(ts.tv_nsec) ^
                    (static_cast<uint64_t>(getpid()) << 16) ^
                    reinterpret_cast<uintptr_t>(&value) ^ counter.fetch_add(0x9e3779b97f4a7c15ull);
    return static_cast<uint32_t>(mix64(seed));
}

}  // namespace tq

using namespace tq;

extern "C" {

int xdr_opaque_auth(XDR *xdrs, opaque_auth *auth) noexcept {
    if (xdrs == nullptr || auth == nullptr) return 0;
    if (xdrs->mode == XDR_ENCODE && !sendable(*auth)) return 0;
    return tq_xdr_enum(xdrs, &auth->oa_flavor) &&
           tq_xdr_bytes(xdrs, &auth->oa_base, &auth->oa_length, MAX_AUTH_BYTES);
}

int xdr_des_block(XDR *xdrs, des_block *block) noexcept {
    if (xdrs == nullptr || block == nullptr) return 0;
    return tq_xdr_opaque(xdrs, block->c, sizeof block->c);
}

int xdr_callhdr(XDR *xdrs, rpc_msg *call) noexcept {
    if (xdrs == nullptr || call == nullptr) return 0;
    call->rm_direction = CALL;
    call->rm_call.cb_rpcvers = RPC_MSG_VERSION;
    if (xdrs->mode != XDR_ENCODE) return 0;
    return tq_xdr_u_int(xdrs, &call->rm_xid) && tq_xdr_enum(xdrs, &call->rm_direction) &&
           tq_xdr_u_int(xdrs, &call->rm_call.cb_rpcvers) &&
           tq_xdr_u_int(xdrs, &call->rm_call.cb_prog) && tq_xdr_u_int(xdrs, &call->rm_call.cb_vers);
}

int xdr_callmsg(XDR *xdrs, rpc_msg *call) noexcept {
    if (xdrs == nullptr || call == nullptr) return 0;
    call_body &cb = call->rm_call;
    switch (xdrs->mode) {
    case XDR_ENCODE:
        if (call->rm_direction != CALL || cb.cb_rpcvers != RPC_MSG_VERSION) return 0;
        if (!sendable(cb.cb_cred) || !sendable(cb.cb_verf)) return 0;
        if (encode_call_inline(xdrs, call)) return 1;
        break;
    case XDR_DECODE:
        if (char *p = inline_bytes(xdrs, 32)) {
            call->rm_xid = load_be32(p);
            call->rm_direction = static_cast<int32_t>(load_be32(p + 4));
            cb.cb_rpcvers = load_be32(p + 8);
            cb.cb_prog = load_be32(p + 12);
            cb.cb_vers = load_be32(p + 16);
            cb.cb_proc = load_be32(p + 20);
            cb.cb_cred.oa_flavor = static_cast<int32_t>(load_be32(p + 24));
            cb.cb_cred.oa_length = load_be32(p + 28);
            if (call->rm_direction != CALL || cb.cb_rpcvers != RPC_MSG_VERSION) return 0;
            return get_body(xdrs, &cb.cb_cred) && get_auth_head(xdrs, &cb.cb_verf) &&
                   get_body(xdrs, &cb.cb_verf);
        }
        break;
    case XDR_FREE:
        release_body(&cb.cb_cred);
        release_body(&cb.cb_verf);
        return 1;
    default:
        return 0;
    }
    return tq_xdr_u_int(xdrs, &call->rm_xid) && tq_xdr_enum(xdrs, &call->rm_direction) &&
           call->rm_direction == CALL && tq_xdr_u_int(xdrs, &cb.cb_rpcvers) &&
           cb.cb_rpcvers == RPC_MSG_VERSION && tq_xdr_u_int(xdrs, &cb.cb_prog) &&
           tq_xdr_u_int(xdrs, &cb.cb_vers) && tq_xdr_u_int(xdrs, &cb.cb_proc) &&
           xdr_opaque_auth(xdrs, &cb.cb_cred) && xdr_opaque_auth(xdrs, &cb.cb_verf);
}

int xdr_accepted_reply(XDR *xdrs, accepted_reply *reply) noexcept {
    if (xdrs == nullptr || reply == nullptr) return 0;
    return xdr_opaque_auth(xdrs, &reply->ar_verf) && accepted_arm(xdrs, reply);
}

int xdr_rejected_reply(XDR *xdrs, rejected_reply *reply) noexcept {
    if (xdrs == nullptr || reply == nullptr) return 0;
    if (!tq_xdr_enum(xdrs, &reply->rj_stat)) return 0;
    switch (reply->rj_stat) {
    case RPC_MISMATCH:
        return tq_xdr_u_int(xdrs, &reply->rj_vers.low) && tq_xdr_u_int(xdrs, &reply->rj_vers.high);
    case AUTH_ERROR:
        return tq_xdr_enum(xdrs, &reply->rj_why);
    default:
        return 0;
    }
}

int xdr_replymsg(XDR *xdrs, rpc_msg *reply) noexcept {
    if (xdrs == nullptr || reply == nullptr) return 0;
    reply_body &rb = reply->rm_reply;
    if (xdrs->mode == XDR_DECODE) {
        int done = decode_reply_inline(xdrs, reply);
        if (done >= 0) return done;
    } else if (xdrs->mode == XDR_ENCODE) {
        if (reply->rm_direction != REPLY) return 0;
        if (rb.rp_stat == MSG_ACCEPTED) {
            if (!sendable(rb.rp_acpt.ar_verf)) return 0;
            int done = encode_accepted_inline(xdrs, reply);
            if (done >= 0) return done;
        }
    }
    if (!tq_xdr_u_int(xdrs, &reply->rm_xid) || !tq_xdr_enum(xdrs, &reply->rm_direction) ||
        reply->rm_direction != REPLY || !tq_xdr_enum(xdrs, &rb.rp_stat))
        return 0;
    switch (rb.rp_stat) {
    case MSG_ACCEPTED: return xdr_accepted_reply(xdrs, &rb.rp_acpt);
    case MSG_DENIED: return xdr_rejected_reply(xdrs, &rb.rp_rjct);
    default: return 0;
    }
}

void __seterr_reply(rpc_msg *reply, rpc_err *error) noexcept {
    if (reply == nullptr || error == nullptr) return;
    const reply_body &rb = reply->rm_reply;
    switch (rb.rp_stat) {
    case MSG_ACCEPTED:
        switch (rb.rp_acpt.ar_stat) {
        case SUCCESS: error->re_status = kRpcSuccess; return;
        case PROG_UNAVAIL: error->re_status = kRpcProgUnavail; break;
        case PROG_MISMATCH: error->re_status = kRpcProgVersMismatch; break;
        case PROC_UNAVAIL: error->re_status = kRpcProcUnavail; break;
        case GARBAGE_ARGS: error->re_status = kRpcCantDecodeArgs; break;
        case SYSTEM_ERR: error->re_status = kRpcSystemError; break;
        default:
            error->re_status = kRpcFailed;
            error->ru.re_lb.s1 = MSG_ACCEPTED;
            error->ru.re_lb.s2 = rb.rp_acpt.ar_stat;
            break;
        }
        break;
    case MSG_DENIED:
        switch (rb.rp_rjct.rj_stat) {
        case RPC_MISMATCH: error->re_status = kRpcVersMismatch; break;
        case AUTH_ERROR: error->re_status = kRpcAuthError; break;
        default:
            error->re_status = kRpcFailed;
            error->ru.re_lb.s1 = MSG_DENIED;
            error->ru.re_lb.s2 = rb.rp_rjct.rj_stat;
            break;
        }
        break;
    default:
        error->re_status = kRpcFailed;
        error->ru.re_lb.s1 = rb.rp_stat;
        break;
    }
    switch (error->re_status) {
    case kRpcVersMismatch:
        error->ru.re_vers.low = rb.rp_rjct.rj_vers.low;
        error->ru.re_vers.high = rb.rp_rjct.rj_vers.high;
        break;
    case kRpcAuthError:
        error->ru.re_why = rb.rp_rjct.rj_why;
        break;
    case kRpcProgVersMismatch:
        error->ru.re_vers.low = rb.rp_acpt.ar_vers.low;
        error->ru.re_vers.high = rb.rp_acpt.ar_vers.high;
        break;
    default:
        break;
    }
}

}  // extern "C"
