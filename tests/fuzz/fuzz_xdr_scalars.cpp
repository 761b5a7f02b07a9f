// Decodes arbitrary bytes as a record of the primitives the primitives
// target leaves out: fixed vectors (tq_xdr_vector, with the bulk path for
// 32-bit words and element by element), char, unsigned char, short,
// unsigned short, unsigned long, enum, hyper and unsigned hyper, the long
// long forms and quadruple (which never decodes). What decodes encodes
// again, decodes again and encodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tq/xdr.h"

namespace {

struct Pair {
    char c;
    unsigned short us;
};

int xdr_pair(XDR *x, void *v) {
    Pair *p = static_cast<Pair *>(v);
    return tq_xdr_char(x, &p->c) && tq_xdr_u_short(x, &p->us);
}

int xdr_elem_char(XDR *x, void *v) { return tq_xdr_char(x, static_cast<char *>(v)); }

struct Scalars {
    char c;
    unsigned char uc;
    short s;
    unsigned short us;
    unsigned long ul;
    long l;
    int e;
    int64_t h;
    uint64_t uh;
    long long ll;
    unsigned long long ull;
    unsigned words[5];
    char chars[3];
    Pair pairs[2];
    unsigned tail;
    long double quad;
};

// The record; which != 0 ends it with a quadruple.
int xdr_scalars(XDR *x, Scalars *s, bool quadruple) {
    return tq_xdr_char(x, &s->c) && tq_xdr_u_char(x, &s->uc) && tq_xdr_short(x, &s->s) &&
           tq_xdr_u_short(x, &s->us) && tq_xdr_u_long(x, &s->ul) && tq_xdr_long(x, &s->l) &&
           tq_xdr_enum(x, &s->e) && xdr_hyper(x, &s->h) && xdr_u_hyper(x, &s->uh) &&
           xdr_longlong_t(x, &s->ll) && xdr_u_longlong_t(x, &s->ull) &&
           tq_xdr_vector(x, reinterpret_cast<char *>(s->words), 5, sizeof(unsigned),
                         reinterpret_cast<xdrproc_t>(tq_xdr_u_int)) &&
           tq_xdr_vector(x, s->chars, 3, 1, xdr_elem_char) &&
           tq_xdr_vector(x, reinterpret_cast<char *>(s->pairs), 2, sizeof(Pair), xdr_pair) &&
           tq_xdr_u_int(x, &s->tail) && (!quadruple || xdr_quadruple(x, &s->quad));
}

bool encode(Scalars *s, bool quadruple, std::vector<char> &out) {
    out.assign(256, 0);
    XDR e;
    slxdrmem_create(nullptr, &e, out.data(), static_cast<unsigned>(out.size()), XDR_ENCODE);
    if (!xdr_scalars(&e, s, quadruple)) return false;
    out.resize(static_cast<size_t>(e.position - e.base));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    bool quadruple = data[0] & 1;
    std::vector<char> in(data + 1, data + size);
    XDR x;
    slxdrmem_create(nullptr, &x, in.data(), static_cast<unsigned>(in.size()), XDR_DECODE);
    Scalars s{};
    if (!xdr_scalars(&x, &s, quadruple)) return 0;
    if (quadruple) std::abort();   // a quadruple never decodes
    std::vector<char> first, second;
    if (!encode(&s, false, first)) std::abort();
    Scalars t{};
    XDR y;
    slxdrmem_create(nullptr, &y, first.data(), static_cast<unsigned>(first.size()), XDR_DECODE);
    if (!xdr_scalars(&y, &t, false) || y.bytesLeft != 0 || !encode(&t, false, second) || second != first)
        std::abort();
    XDR f;
    slxdrmem_create(nullptr, &f, nullptr, 0, XDR_FREE);
    if (!xdr_scalars(&f, &t, true)) std::abort();   // free mode: every primitive succeeds
    return 0;
}
