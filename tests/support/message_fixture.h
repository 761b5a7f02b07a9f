// Message test fixtures: fixed control blocks of every generation (the
// blocks the golden scripts' control() builds), a two-entry status list,
// cases built by name, and decoding into a released block.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "codec_check.h"
#include "tq/gen/all.h"

namespace msgfix {

inline char *text(const char *s) { return const_cast<char *>(s); }
// A fixed array holding s (cut to the array), zero-filled after it.
template <size_t N> void put(char (&array)[N], const char *s) {
    std::memset(array, 0, N);
    std::memcpy(array, s, std::min(std::strlen(s), N));
}

// The control blocks of messages.py, by layout.
template <class C> void common(C &c) {
    c.cacheId = 7;
    c.operationTime = 1700000001;
}
template <class C> void counters(C &c) {
    c.counter1 = 1, c.counter2 = 2, c.counter3 = 3, c.counter4 = 4;
    c.stamp = 40;
    c.counter5 = 5, c.counter6 = 6, c.counter7 = 7, c.counter8 = 8;
    c.signedNumber = -20;
    c.flag = 1;
}
inline void set_control(TqControlStruct &c) {
    common(c);
    put(c.user, "Demo"), put(c.password, "pw"), put(c.language, "en_US");
}
inline void set_control(TqControlStruct2 &c) {
    common(c);
    put(c.user, "Demo"), put(c.password, "pw"), put(c.language, "en_US");
    c.number1 = 9, c.signedNumber = -9, c.flag = 1;
}
inline void set_control(TqControlStruct6 &c) {
    common(c);
    put(c.user, "Demo"), put(c.password, "pw"), put(c.language, "en_US");
    counters(c);
}
inline void set_control(TqControlStruct11 &c) {
    common(c);
    put(c.user, "Demo"), put(c.password, "pw"), put(c.secondName, "Second");
    counters(c);
}
inline void set_control(TqControlStruct12 &c) {
    common(c);
    c.user = text("Demo"), c.password = text("pw"), c.secondName = text("Second");
    counters(c);
}

// Two status entries; the second has no appended text.
inline TQStatusStruct kStatus[] = {{2, 9905, text("Failed"), text("TQIGetEntry")}, {0, 8, text("Note"), nullptr}};
inline TQStatusList two_entries() { return {2, kStatus}; }

inline char kId1[16] = "000000000000001", kId2[16] = "000000000000042";
inline char kIds[2][16];
inline TqEntryIdList id_list(unsigned n) {
    std::memcpy(kIds[0], kId1, 16);
    std::memcpy(kIds[1], kId2, 16);
    return {n, reinterpret_cast<TqEntryIdType *>(kIds)};
}

struct Case {
    const char *name;
    xdrproc_t codec;
    size_t size;
    std::function<void(void *)> build;
};

template <class M, class F> Case make(const char *name, int (*codec)(XDR *, M *), F build) {
    return {name, reinterpret_cast<xdrproc_t>(codec), sizeof(M), [build](void *p) {
                M &m = *static_cast<M *>(p);
                set_control(m.control);
                build(m);
            }};
}

// Decodes wire completely into a new block of c, or fails the test.
struct Decoding {
    Decoding(const Case &c, const Bytes &wire) : codec(c.codec), block(std::calloc(1, c.size)) {
        Decoded d = decode_with(codec, wire, block);
        ok = d.ok && d.left == 0;
    }
    ~Decoding() {
        EXPECT_TRUE(slxdr_free(nullptr, codec, block));
        std::free(block);
    }
    template <class M> M &as() { return *static_cast<M *>(block); }
    xdrproc_t codec;
    void *block;
    bool ok = false;
};

// Golden scripts whose case names are "Type" or "Type:what": the wire type
// that decodes the case.
inline std::string type_of(const std::string &name) { return name.substr(0, name.find(':')); }

// Every case of script decodes completely and encodes back to its bytes,
// but for those named in refused, which must not decode completely; each
// is released in free mode.
inline void expect_cases_decode_or_refused(const char *script, const std::set<std::string> &refused) {
    const auto &cases = golden_cases(script);
    for (const auto &[name, wire] : cases) {
        SCOPED_TRACE(name);
        const TqFillType *t = fill_type(type_of(name));
        ASSERT_NE(t, nullptr);
        void *obj = std::calloc(1, t->size);
        Decoded d = decode_with(t->codec, wire, obj);
        if (refused.count(name)) {
            EXPECT_FALSE(d.ok && d.left == 0);
        } else {
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.left, 0);
            bool ok = false;
            EXPECT_EQ(hex(encode_with(t->codec, obj, ok)), hex(wire));
            EXPECT_TRUE(ok);
        }
        slxdr_free(nullptr, t->codec, obj);
        std::free(obj);
    }
    for (const std::string &name : refused) EXPECT_EQ(cases.count(name), 1u) << name;
}

// A message built member by member, with the fixed control block of its
// layout, encodes to the bytes of case name of script.
template <class M, class F>
void expect_built_case(const char *script, const char *name, int (*codec)(XDR *, M *), F build) {
    SCOPED_TRACE(name);
    M m{};
    set_control(m.control);
    build(m);
    bool ok = false;
    EXPECT_EQ(hex(encode_with(reinterpret_cast<xdrproc_t>(codec), &m, ok)), hex(golden_case(script, name)));
    EXPECT_TRUE(ok);
}

}  // namespace msgfix
