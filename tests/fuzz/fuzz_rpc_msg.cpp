// Decodes ONC RPC call and reply headers from arbitrary bytes, over a memory
// stream and over a record stream fed in small reads. The first byte picks
// the path: bit 0 reply instead of call, bit 1 record stream, bits 2-4 the
// read size less one. Whatever decodes must keep its bodies within
// MAX_AUTH_BYTES and inside the receive areas, and re-encode to a header
// that decodes to the same fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tq/auth.h"
#include "tq/rpc_msg.h"
#include "tq/xdr.h"
#include "tq/xdr_rec.h"

namespace {

using fuzzsupport::check;

int call_codec(XDR *x, void *p) { return xdr_callmsg(x, static_cast<rpc_msg *>(p)); }
int reply_codec(XDR *x, void *p) { return xdr_replymsg(x, static_cast<rpc_msg *>(p)); }
int u_int_codec(XDR *x, void *p) { return tq_xdr_u_int(x, static_cast<unsigned *>(p)); }

void check_body(const opaque_auth &oa) { check(oa.oa_length <= MAX_AUTH_BYTES); }

bool same_body(const opaque_auth &a, const opaque_auth &b) {
    return a.oa_flavor == b.oa_flavor && a.oa_length == b.oa_length &&
           (a.oa_length == 0 || std::memcmp(a.oa_base, b.oa_base, a.oa_length) == 0);
}

// Receive areas of MAX_AUTH_BYTES fenced by guard bytes.
struct Areas {
    static constexpr size_t kGuard = 8;
    char block[kGuard * 3 + 2 * MAX_AUTH_BYTES];
    Areas() { std::memset(block, 0x5a, sizeof block); }
    char *cred() { return block + kGuard; }
    char *verf() { return block + 2 * kGuard + MAX_AUTH_BYTES; }
    void check_guards() const {
        for (size_t i = 0; i < kGuard; ++i) {
            check(block[i] == 0x5a);
            check(block[kGuard + MAX_AUTH_BYTES + i] == 0x5a);
            check(block[2 * kGuard + 2 * MAX_AUTH_BYTES + i] == 0x5a);
        }
    }
};

void prepare(rpc_msg *m, bool reply, unsigned *result, Areas *areas) {
    std::memset(m, 0, sizeof *m);
    if (reply) {
        m->acpted_rply.ar_results.where = result;
        m->acpted_rply.ar_results.proc = u_int_codec;
        if (areas) m->acpted_rply.ar_verf.oa_base = areas->verf();
    } else if (areas) {
        m->rm_call.cb_cred.oa_base = areas->cred();
        m->rm_call.cb_verf.oa_base = areas->verf();
    }
}

// A decoded header encodes again and decodes to the same fields.
void round_trip(const rpc_msg &m, bool reply, unsigned result) {
    std::vector<char> buf(2048);
    XDR e;
    slxdrmem_create(nullptr, &e, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    rpc_msg copy = m;
    unsigned r = result;
    if (reply && m.rm_reply.rp_stat == MSG_ACCEPTED) {
        copy.acpted_rply.ar_results.where = &r;
        copy.acpted_rply.ar_results.proc = u_int_codec;
    }
    check(reply ? xdr_replymsg(&e, &copy) : xdr_callmsg(&e, &copy));
    XDR d;
    slxdrmem_create(nullptr, &d, buf.data(), static_cast<unsigned>(e.position - e.base), XDR_DECODE);
    rpc_msg back;
    unsigned r2 = 0;
    prepare(&back, reply, &r2, nullptr);
    check(reply ? xdr_replymsg(&d, &back) : xdr_callmsg(&d, &back));
    check(d.bytesLeft == 0);
    check(back.rm_xid == m.rm_xid);
    if (!reply) {
        check(back.rm_call.cb_prog == m.rm_call.cb_prog && back.rm_call.cb_vers == m.rm_call.cb_vers &&
              back.rm_call.cb_proc == m.rm_call.cb_proc);
        check(same_body(back.rm_call.cb_cred, m.rm_call.cb_cred));
        check(same_body(back.rm_call.cb_verf, m.rm_call.cb_verf));
    } else {
        check(back.rm_reply.rp_stat == m.rm_reply.rp_stat);
        if (m.rm_reply.rp_stat == MSG_ACCEPTED) {
            check(same_body(back.acpted_rply.ar_verf, m.acpted_rply.ar_verf));
            check(back.acpted_rply.ar_stat == m.acpted_rply.ar_stat);
            if (m.acpted_rply.ar_stat == SUCCESS) check(r2 == result);
        }
    }
    slxdr_free(nullptr, reply ? reply_codec : call_codec, &back);
}

// Decodes one header from the stream, into allocated bodies or into the
// fenced receive areas.
void decode_one(XDR *x, bool reply, bool intoAreas) {
    rpc_msg m;
    unsigned result = 0;
    Areas areas;
    prepare(&m, reply, &result, intoAreas ? &areas : nullptr);
    bool ok = reply ? xdr_replymsg(x, &m) : xdr_callmsg(x, &m);
    areas.check_guards();
    if (ok) {
        if (reply) {
            if (m.rm_reply.rp_stat == MSG_ACCEPTED) check_body(m.acpted_rply.ar_verf);
        } else {
            check_body(m.rm_call.cb_cred);
            check_body(m.rm_call.cb_verf);
        }
        round_trip(m, reply, result);
    }
    if (!intoAreas) slxdr_free(nullptr, reply ? reply_codec : call_codec, &m);
}

struct Feed {
    const char *data;
    size_t size, at, chunk;
    static int read(void *h, char *b, int n) {
        auto *f = static_cast<Feed *>(h);
        size_t k = f->size - f->at;
        if (k > f->chunk) k = f->chunk;
        if (k > static_cast<size_t>(n)) k = static_cast<size_t>(n);
        if (k == 0) return -1;
        std::memcpy(b, f->data + f->at, k);
        f->at += k;
        return static_cast<int>(k);
    }
    static int write(void *, char *, int n) { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    unsigned sel = data[0];
    bool reply = sel & 1;
    std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    if (!(sel & 2)) {
        for (bool intoAreas : {false, true}) {
            std::string copy = bytes;
            XDR x;
            slxdrmem_create(nullptr, &x, copy.data(), static_cast<unsigned>(copy.size()), XDR_DECODE);
            decode_one(&x, reply, intoAreas);
        }
        return 0;
    }

    Feed feed{bytes.data(), bytes.size(), 0, ((sel >> 2) & 7) + 1};
    XDR x;
    if (!slxdrrec_create(nullptr, &x, 0, 100, &feed, Feed::read, Feed::write)) return 0;
    x.mode = XDR_DECODE;
    slxdrrec_set_max_record(&x, 4096);
    // Headers of alternating kinds, one per record, while records last.
    for (int i = 0; i < 8 && feed.at < feed.size; ++i) {
        if (!xdrrec_skiprecord(&x)) break;
        decode_one(&x, reply != (i & 1), (i & 2) != 0);
        xdrrec_eof(&x);
    }
    x.ops->destroy(&x);
    return 0;
}
