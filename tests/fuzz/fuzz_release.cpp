// Decodes arbitrary bytes into an interface record of the newest layout (the
// first two bytes choose the type) and releases it with the record's release
// routine instead of free mode: twice with a zero flag, then the block. A
// record that decoded completely is also deep-copied, and the copy encodes
// to what a copy of the copy encodes to. Leaks, double frees and invalid
// accesses show under the sanitizers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "release_types.h"
#include "tq/release.h"

namespace {

// Encodes into one buffer kept for the whole run (a fresh zeroed megabyte
// per call would cost more than the codecs), and keeps the bytes written.
bool encode(xdrproc_t codec, void *obj, std::vector<char> &out) {
    static std::vector<char> buffer(1u << 20);
    XDR e;
    slxdrmem_create(nullptr, &e, buffer.data(), static_cast<unsigned>(buffer.size()), XDR_ENCODE);
    const bool ok = codec(&e, obj) != 0;
    out.assign(buffer.data(), buffer.data() + (ok ? buffer.size() - static_cast<size_t>(e.bytesLeft) : 0));
    return ok;
}

// The release routine, twice with a zero flag, then with the block. A type
// with members owned only under a condition (which decoding fills whatever
// the condition) goes through free mode first, which leaves the release
// nothing to free twice.
void release(const TqReleaseCodec &t, void *obj) {
    if (t.conditional) slxdr_free(nullptr, t.codec, obj);
    t.release(obj, 0);
    t.release(obj, 0);
    t.release(obj, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const TqReleaseCodec &t = tq_release_codecs[(data[0] << 8 | data[1]) % tq_release_codec_count];
    std::vector<char> in(data + 2, data + size);
    void *obj = std::calloc(1, t.size);
    if (obj == nullptr) return 0;
    XDR x;
    slxdrmem_create(nullptr, &x, in.data(), static_cast<unsigned>(in.size()), XDR_DECODE);
    const bool ok = t.codec(&x, obj) != 0;
    if (ok) {
        void *copy = std::calloc(1, t.size);
        void *again = std::calloc(1, t.size);
        if (copy != nullptr && again != nullptr && t.copy(copy, obj) == 0 && t.copy(again, copy) == 0) {
            std::vector<char> a, b;
            if (encode(t.codec, copy, a) != encode(t.codec, again, b) || a != b) std::abort();
        }
        if (copy != nullptr) release(t, copy);
        if (again != nullptr) release(t, again);
    }
    release(t, obj);
    return 0;
}
