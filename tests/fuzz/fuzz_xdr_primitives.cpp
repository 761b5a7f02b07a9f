// Decodes arbitrary bytes as a record built from every kind of primitive,
// re-encodes what was decoded and releases it in free mode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tq/xdr.h"

namespace {

struct Leaf {
    int tag;
    char *text;
    Leaf *next;
};

int xdr_leaf(XDR *x, void *v) {
    Leaf *l = static_cast<Leaf *>(v);
    return tq_xdr_int(x, &l->tag) && tq_xdr_string(x, &l->text, 64) &&
           tq_xdr_pointer(x, reinterpret_cast<char **>(&l->next), sizeof(Leaf), xdr_leaf);
}

struct Sample {
    unsigned char flags;
    short s;
    int b;
    long l;
    int64_t h;
    float f;
    double d;
    char fixed[7];
    char *name;
    char *data;
    unsigned dataLen;
    unsigned *ids;
    unsigned idCount;
    unsigned *moreIds;  // same elements, through the element-by-element path
    unsigned moreIdCount;
    char **texts;
    unsigned textCount;
    Leaf *leaves;
    unsigned leafCount;
    int disc;
    union {
        int i;
        double d;
        char *s;
    } arm;
    Leaf *chain;
    netobj obj;
};

// Element and arm codecs of the exact codec type, so that calls through
// xdrproc_t match the callee's type. The list of ids passes tq_xdr_u_int
// itself, which the array primitive codes in bulk without calling it.
int xdr_arm_int(XDR *x, void *v) { return tq_xdr_int(x, static_cast<int *>(v)); }
int xdr_arm_double(XDR *x, void *v) { return tq_xdr_double(x, static_cast<double *>(v)); }
int xdr_arm_string(XDR *x, void *v) { return xdr_wrapstring(x, static_cast<char **>(v)); }
int xdr_elem_u_int(XDR *x, void *v) { return tq_xdr_u_int(x, static_cast<unsigned *>(v)); }

const xdr_discrim kArms[] = {
    {0, xdr_arm_int},
    {1, xdr_arm_double},
    {2, xdr_arm_string},
    {3, tq_xdr_void},
    {0, nullptr},
};

int xdr_sample(XDR *x, void *v) {
    Sample *s = static_cast<Sample *>(v);
    return tq_xdr_u_char(x, &s->flags) && tq_xdr_short(x, &s->s) && tq_xdr_bool(x, &s->b) &&
           tq_xdr_long(x, &s->l) && xdr_hyper(x, &s->h) && tq_xdr_float(x, &s->f) &&
           tq_xdr_double(x, &s->d) && tq_xdr_opaque(x, s->fixed, sizeof s->fixed) &&
           tq_xdr_string(x, &s->name, 255) && tq_xdr_bytes(x, &s->data, &s->dataLen, 4096) &&
           tq_xdr_array(x, reinterpret_cast<char **>(&s->ids), &s->idCount, ~0u, sizeof(unsigned),
                        reinterpret_cast<xdrproc_t>(tq_xdr_u_int)) &&
           tq_xdr_array(x, reinterpret_cast<char **>(&s->moreIds), &s->moreIdCount, 64, sizeof(unsigned),
                        xdr_elem_u_int) &&
           tq_xdr_array(x, reinterpret_cast<char **>(&s->texts), &s->textCount, 100, sizeof(char *),
                        xdr_arm_string) &&
           tq_xdr_array(x, reinterpret_cast<char **>(&s->leaves), &s->leafCount, ~0u, sizeof(Leaf), xdr_leaf) &&
           xdr_union(x, &s->disc, reinterpret_cast<char *>(&s->arm), kArms, nullptr) &&
           tq_xdr_pointer(x, reinterpret_cast<char **>(&s->chain), sizeof(Leaf), xdr_leaf) &&
           xdr_netobj(x, &s->obj);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<char> in(data, data + size);
    XDR x;
    slxdrmem_create(nullptr, &x, in.data(), static_cast<unsigned>(in.size()), XDR_DECODE);
    Sample s{};
    int ok = xdr_sample(&x, &s);
    if (ok) {
        // What decoded encodes again, into no more bytes than it came from
        // (a text with a zero byte inside re-encodes shorter).
        std::vector<char> out(size + 4);
        XDR e;
        slxdrmem_create(nullptr, &e, out.data(), static_cast<unsigned>(out.size()), XDR_ENCODE);
        if (!xdr_sample(&e, &s)) std::abort();
        if (e.ops->getpos(&e) > x.ops->getpos(&x)) std::abort();
    }
    slxdr_free(nullptr, xdr_sample, &s);
    if (s.name || s.data || s.ids || s.moreIds || s.texts || s.leaves || s.chain || s.obj.n_bytes) std::abort();
    return 0;
}
