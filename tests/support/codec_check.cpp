#include "codec_check.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace {
constexpr unsigned kBufferSize = 1 << 20;

Bytes from_hex(const std::string &h) {
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return b;
}
}  // namespace

Bytes encode_with(xdrproc_t codec, void *obj, bool &ok) {
    std::vector<char> buf(kBufferSize);
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), kBufferSize, XDR_ENCODE);
    ok = codec(&x, obj) != 0;
    return Bytes(buf.begin(), buf.begin() + (kBufferSize - x.bytesLeft));
}

Decoded decode_with(xdrproc_t codec, const Bytes &wire, void *obj) {
    Bytes copy = wire;
    XDR x;
    slxdrmem_create(nullptr, &x, reinterpret_cast<char *>(copy.data()), static_cast<unsigned>(copy.size()),
                    XDR_DECODE);
    bool ok = codec(&x, obj) != 0;
    return {ok, x.bytesLeft};
}

const std::map<std::string, Bytes> &golden_cases(const std::string &script) {
    static std::map<std::string, std::map<std::string, Bytes>> loaded;
    auto found = loaded.find(script);
    if (found != loaded.end()) return found->second;
    auto &cases = loaded[script];
    std::istringstream out(run_program({TQ_PYTHON, TQ_SOURCE_DIR "/tests/golden/" + script}, ""));
    std::string line;
    while (std::getline(out, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            ADD_FAILURE() << "bad golden line: " << line;
            continue;
        }
        cases[line.substr(0, tab)] = from_hex(line.substr(tab + 1));
    }
    return cases;
}

const TqFillType *fill_type(const std::string &name) {
    for (size_t i = 0; i < tq_fill_type_count; ++i)
        if (name == tq_fill_types[i].name) return &tq_fill_types[i];
    return nullptr;
}

void expect_truncations_fail(const TqFillType &t, uint64_t seed, int values, bool freeMayRefuse) {
    TqFill fill(seed);
    for (int n = 0; n < values; ++n) {
        void *obj = std::calloc(1, t.size);
        t.fill(fill, obj);
        bool ok = false;
        Bytes wire = encode_with(t.codec, obj, ok);
        slxdr_free(nullptr, t.codec, obj);
        std::free(obj);
        ASSERT_TRUE(ok) << t.name;
        for (size_t len = 0; len <= wire.size(); ++len) {
            Bytes part(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(len));
            void *back = std::calloc(1, t.size);
            Decoded d = decode_with(t.codec, part, back);
            if (len == wire.size()) {
                EXPECT_TRUE(d.ok && d.left == 0) << t.name << " " << hex(wire);
            } else {
                EXPECT_FALSE(d.ok) << t.name << ": a prefix of " << len << " of " << wire.size()
                                   << " bytes decoded: " << hex(wire);
            }
            bool released = slxdr_free(nullptr, t.codec, back) != 0;
            EXPECT_TRUE(released || (freeMayRefuse && len < wire.size())) << t.name;
            std::free(back);
        }
    }
}

void expect_decoded_within(xdrproc_t codec, size_t size, const Bytes &wire, bool within) {
    void *obj = std::calloc(1, size);
    Decoded d = decode_with(codec, wire, obj);
    EXPECT_EQ(d.ok, within);
    if (within) {
        EXPECT_EQ(d.left, 0);
        bool ok = false;
        EXPECT_EQ(hex(encode_with(codec, obj, ok)), hex(wire));
        EXPECT_TRUE(ok);
    }
    EXPECT_TRUE(slxdr_free(nullptr, codec, obj));
    std::free(obj);
}

void expect_golden_round_trip(const GoldenCase &c, const Bytes &want) {
    SCOPED_TRACE(c.name);
    void *built = std::calloc(1, c.size);
    c.build(built);
    bool ok = false;
    EXPECT_EQ(hex(encode_with(c.codec, built, ok)), hex(want));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(slxdr_free(nullptr, c.codec, built));
    std::free(built);

    void *back = std::calloc(1, c.size);
    Decoded d = decode_with(c.codec, want, back);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(hex(encode_with(c.codec, back, ok)), hex(want));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(slxdr_free(nullptr, c.codec, back));
    std::free(back);
}

const Bytes &golden_case(const std::string &script, const std::string &name) {
    static const Bytes none;
    const auto &cases = golden_cases(script);
    auto it = cases.find(name);
    if (it == cases.end()) {
        ADD_FAILURE() << "no golden case " << name << " in " << script;
        return none;
    }
    return it->second;
}
