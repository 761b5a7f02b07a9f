// Decodes rpcbind and portmap replies from arbitrary bytes: the first byte
// picks the reply's codec, the rest is the reply body on a memory stream.
// Whatever decodes must encode again, the encoding must decode to a value
// that encodes to the same bytes (pad bytes and text after a NUL do not
// survive the first round, and a remote call's results length is set to
// that of its results), and free mode must release all of it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "tq/rpcb.h"
#include "tq/xdr.h"

namespace {

using fuzzsupport::check;

int u_int_codec(XDR *x, void *p) { return tq_xdr_u_int(x, static_cast<unsigned *>(p)); }

// One reply kind: its value, and the codec over it.
struct Reply {
    rpcb record;
    rpcblist_ptr maps;
    rpcb_entry_list_ptr entries;
    rpcb_rmtcallres callres;
    netbuf address;
    pmap mapping;
    pmaplist *pmaps;
    rmtcallres pcallres;
    unsigned results;
    char *text;
    int boolean;
};

using Codec = int (*)(XDR *, Reply *);

const Codec kCodecs[] = {
    [](XDR *x, Reply *r) { return xdr_rpcb(x, &r->record); },
    [](XDR *x, Reply *r) { return xdr_rpcblist_ptr(x, &r->maps); },
    [](XDR *x, Reply *r) { return xdr_rpcblist(x, &r->maps); },
    [](XDR *x, Reply *r) { return xdr_rpcb_entry_list_ptr(x, &r->entries); },
    [](XDR *x, Reply *r) {
        r->callres.results_ptr = &r->results;
        r->callres.xdr_results = u_int_codec;
        return xdr_rpcb_rmtcallres(x, &r->callres);
    },
    [](XDR *x, Reply *r) { return xdr_netbuf(x, &r->address); },
    [](XDR *x, Reply *r) { return tq_xdr_pmap(x, &r->mapping); },
    [](XDR *x, Reply *r) { return xdr_pmaplist_ptr(x, &r->pmaps); },
    [](XDR *x, Reply *r) { return tq_xdr_pmaplist(x, &r->pmaps); },
    [](XDR *x, Reply *r) {
        r->pcallres.results_ptr = &r->results;
        r->pcallres.xdr_results = u_int_codec;
        return xdr_rmtcallres(x, &r->pcallres);
    },
    // GETADDR and TADDR2UADDR answer a string, SET and UNSET a boolean.
    [](XDR *x, Reply *r) { return xdr_wrapstring(x, &r->text); },
    [](XDR *x, Reply *r) { return tq_xdr_bool(x, &r->boolean); },
};
constexpr size_t kCount = sizeof kCodecs / sizeof kCodecs[0];

// The encoding of r, which takes no more than limit bytes.
std::vector<char> encode(Codec codec, Reply *r, unsigned limit) {
    std::vector<char> out(limit + 8);
    XDR x;
    slxdrmem_create(nullptr, &x, out.data(), static_cast<unsigned>(out.size()), XDR_ENCODE);
    check(codec(&x, r) != 0);
    unsigned n = x.ops->getpos(&x);
    check(n <= limit);
    out.resize(n);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    Codec codec = kCodecs[data[0] % kCount];
    std::vector<char> body(data + 1, data + size);
    Reply r{};
    XDR in;
    slxdrmem_create(nullptr, &in, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    bool ok = codec(&in, &r) != 0;
    if (ok) {
        unsigned used = in.ops->getpos(&in);
        check(used <= body.size());
        // The results' length is the caller's to give when encoding: the
        // four bytes of the results codec here.
        r.callres.resultslen = r.pcallres.resultslen = 4;
        std::vector<char> first = encode(codec, &r, used);
        Reply again{};
        XDR back;
        slxdrmem_create(nullptr, &back, first.data(), static_cast<unsigned>(first.size()), XDR_DECODE);
        check(codec(&back, &again) != 0);
        check(back.ops->getpos(&back) == first.size());
        check(encode(codec, &again, used) == first);
        back.mode = XDR_FREE;
        codec(&back, &again);
    }
    in.mode = XDR_FREE;
    codec(&in, &r);
    return 0;
}
