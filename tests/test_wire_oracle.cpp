// Every generated wire type, with random values, against the rpcgen +
// libtirpc codecs built from the same description in a separate process:
// the oracle must decode our bytes completely and encode them back to the
// same bytes, and our decoder must read them back to the same encoding.
#include <gtest/gtest.h>

#include <vector>

#include "oracle.h"
#include "tq_fill.h"

namespace {

constexpr int kValuesPerType = 24;
constexpr unsigned kBufferSize = 1 << 20;

Bytes encode(const TqFillType &t, void *obj) {
    std::vector<char> buf(kBufferSize);
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), kBufferSize, XDR_ENCODE);
    if (!t.codec(&x, obj)) return {};
    return Bytes(buf.begin(), buf.begin() + (kBufferSize - x.bytesLeft));
}

TEST(WireOracle, EveryTypeRoundTripsThroughRpcgen) {
    ASSERT_GT(tq_fill_type_count, 0u);
    std::vector<std::pair<std::string, Bytes>> items;
    std::vector<const TqFillType *> types;
    TqFill fill(20261231);
    for (size_t i = 0; i < tq_fill_type_count; ++i) {
        const TqFillType &t = tq_fill_types[i];
        for (int n = 0; n < kValuesPerType; ++n) {
            void *obj = std::calloc(1, t.size);
            t.fill(fill, obj);
            Bytes wire = encode(t, obj);
            EXPECT_FALSE(wire.empty() && t.size > 0) << t.name << ": encoding failed";
            slxdr_free(nullptr, t.codec, obj);
            std::free(obj);
            items.emplace_back(t.name, wire);
            types.push_back(&t);
        }
    }
    auto answers = run_wire_oracle(items);
    ASSERT_EQ(answers.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const auto &[name, wire] = items[i];
        ASSERT_EQ(answers[i].status, 0u) << name << " " << hex(wire);
        EXPECT_EQ(hex(answers[i].bytes), hex(wire)) << name;

        // Our decoder reads the oracle's bytes back to the same encoding.
        const TqFillType &t = *types[i];
        Bytes theirs = answers[i].bytes;
        void *obj = std::calloc(1, t.size);
        XDR x;
        slxdrmem_create(nullptr, &x, reinterpret_cast<char *>(theirs.data()),
                        static_cast<unsigned>(theirs.size()), XDR_DECODE);
        EXPECT_TRUE(t.codec(&x, obj)) << name;
        EXPECT_EQ(x.bytesLeft, 0) << name;
        EXPECT_EQ(hex(encode(t, obj)), hex(wire)) << name;
        slxdr_free(nullptr, t.codec, obj);
        std::free(obj);
    }
}

}  // namespace
