// Decodes arbitrary bytes as a qualifier tree, a qualifier list or an operand
// of either layout (the first byte chooses which), then releases it in free
// mode. What decodes and encodes again must decode again to the same
// encoding.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tq/gen/qualifier.h"

namespace {

struct Kind {
    xdrproc_t codec;
    size_t size;
};

template <class T> Kind kind(int (*c)(XDR *, T *)) { return {reinterpret_cast<xdrproc_t>(c), sizeof(T)}; }

const Kind kKinds[] = {
    kind(xdr_TqQualifierStruct8),        kind(xdr_TqQualifierStruct),
    kind(xdr_TqQualifierList8),          kind(xdr_TqQualifierList),
    kind(xdr_TqFieldValueOrArithStruct8), kind(xdr_TqFieldValueOrArithStruct),
};

// Decodes size bytes into a new block; the block is returned also when
// decoding failed, with what was decoded in it.
void *decode(const Kind &k, const char *bytes, size_t size, bool &ok) {
    std::vector<char> in(bytes, bytes + size);
    void *obj = std::calloc(1, k.size);
    XDR x;
    slxdrmem_create(nullptr, &x, in.data(), static_cast<unsigned>(in.size()), XDR_DECODE);
    ok = k.codec(&x, obj) != 0;
    return obj;
}

bool encode(const Kind &k, void *obj, std::vector<char> &out) {
    XDR e;
    slxdrmem_create(nullptr, &e, out.data(), static_cast<unsigned>(out.size()), XDR_ENCODE);
    bool ok = k.codec(&e, obj) != 0;
    out.resize(ok ? out.size() - static_cast<size_t>(e.bytesLeft) : 0);
    return ok;
}

// Free mode fails only on a tag the layout refuses, under which nothing was
// decoded; leaks show under the sanitizers.
void release(const Kind &k, void *obj) {
    slxdr_free(nullptr, k.codec, obj);
    std::free(obj);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const Kind &k = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    bool ok = false;
    void *obj = decode(k, bytes, size - 1, ok);
    if (ok) {
        // A decoded tree encodes into no more bytes than it came from (an
        // attachment value may refuse: it is sent back in another layout);
        // that encoding is stable.
        std::vector<char> first(size + 4);
        if (encode(k, obj, first)) {
            bool again = false;
            void *back = decode(k, first.data(), first.size(), again);
            std::vector<char> second(first.size() + 4);
            if (!again || !encode(k, back, second) || second != first) std::abort();
            release(k, back);
        }
    }
    release(k, obj);
    return 0;
}
