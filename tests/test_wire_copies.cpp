// Exported copies of wire-layout records (CopyTq<Type>): every copy from
// random values (the copy encodes to the source's bytes and outlives the
// source; the sanitizer builds see shared blocks, leaks and double frees),
// a failed allocation at every step (the copy's own result, a zeroed
// destination), null arguments (233, nothing touched), and a union tag
// without an arm where a copy refuses it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "codec_check.h"
#include "release_table.h"
#include "status_alloc_probe.h"
#include "tq/release.h"

namespace {

constexpr unsigned char kPoison = 0xA5;

bool all_zero(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

// A wire record released with its codec in free mode.
struct Record {
    explicit Record(const TqWireCopyType &t) : type(t), p(std::calloc(1, t.size)) {}
    ~Record() {
        slxdr_free(nullptr, type.codec, p);
        std::free(p);
    }
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    void release() { slxdr_free(nullptr, type.codec, p); }
    const TqWireCopyType &type;
    void *p;
};

Bytes encode(const TqWireCopyType &t, void *p) {
    bool ok = false;
    Bytes out = encode_with(t.codec, p, ok);
    EXPECT_TRUE(ok) << t.name;
    return out;
}

TEST(WireCopies, EveryCopyFromRandomValues) {
    ASSERT_EQ(tq_wire_copy_type_count, 48u);
    std::set<std::string> names;
    for (size_t i = 0; i < tq_wire_copy_type_count; ++i) {
        const TqWireCopyType &t = tq_wire_copy_types[i];
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(names.insert(t.name).second) << "exported twice";
        for (uint64_t seed = 1; seed <= 30; ++seed) {
            TqFill f(seed * 6151 + i);
            Record source(t), copy(t), again(t);
            t.fill(f, source.p);
            const Bytes before = encode(t, source.p);
            std::memset(copy.p, kPoison, t.size);
            unsigned r = t.copy(copy.p, source.p);
            if (t.refuse != 0 && r == t.refuse) {
                EXPECT_TRUE(all_zero(copy.p, t.size));
                continue;
            }
            ASSERT_EQ(r, 0u);
            EXPECT_EQ(encode(t, source.p), before) << "the source changed";
            // The copy owns its blocks: it encodes the same once the source
            // is gone.
            source.release();
            const Bytes copied = encode(t, copy.p);
            if (!t.conditional && !t.normalises) {
                EXPECT_EQ(copied, before);
            }
            std::memset(again.p, kPoison, t.size);
            ASSERT_EQ(t.copy(again.p, copy.p), 0u);
            EXPECT_EQ(encode(t, again.p), copied);
            // A record copied onto itself stays as it is.
            EXPECT_EQ(t.copy(again.p, again.p), 0u);
            EXPECT_EQ(encode(t, again.p), copied);
        }
    }
}

TEST(WireCopies, FailedAllocationAtEveryStepLeavesTheDestinationZeroed) {
    for (size_t i = 0; i < tq_wire_copy_type_count; ++i) {
        const TqWireCopyType &t = tq_wire_copy_types[i];
        SCOPED_TRACE(t.name);
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            TqFill f(seed * 7907 + i);
            Record source(t);
            t.fill(f, source.p);
            const Bytes before = encode(t, source.p);
            for (long k = 0;; ++k) {
                ASSERT_LT(k, 100000) << "the copy never stops allocating";
                Record copy(t);
                std::memset(copy.p, kPoison, t.size);
                unsigned result;
                bool fired;
                {
                    alloc_probe::FailAfter fail(k);
                    result = t.copy(copy.p, source.p);
                    fired = fail.fired();
                }
                if (!fired) {
                    if (t.refuse == 0 || result != t.refuse) {
                        EXPECT_EQ(result, 0u);
                    }
                    break;
                }
                EXPECT_EQ(result, t.nomem) << "allocation " << k;
                EXPECT_TRUE(all_zero(copy.p, t.size)) << "allocation " << k;
            }
            EXPECT_EQ(encode(t, source.p), before);
        }
    }
}

TEST(WireCopies, NullArgumentsTouchNothing) {
    for (size_t i = 0; i < tq_wire_copy_type_count; ++i) {
        const TqWireCopyType &t = tq_wire_copy_types[i];
        SCOPED_TRACE(t.name);
        TqFill f(i + 11);
        Record source(t);
        t.fill(f, source.p);
        const Bytes before = encode(t, source.p);
        EXPECT_EQ(t.copy(nullptr, source.p), 233u);
        EXPECT_EQ(encode(t, source.p), before);
        std::vector<unsigned char> poisoned(t.size, kPoison);
        std::vector<unsigned char> destination(poisoned);
        EXPECT_EQ(t.copy(destination.data(), nullptr), 233u);
        EXPECT_EQ(destination, poisoned);
        EXPECT_EQ(t.copy(nullptr, nullptr), 233u);
    }
}

// The results the rules name: 154 for exhausted memory where said, 300
// elsewhere; a detail whose kind has no arm is refused with 310.
TEST(WireCopies, ResultsByRule) {
    const std::set<std::string> nomem154 = {"CopyTqActiveLinkActionMacroStruct8", "CopyTqMacroParmList8",
                                            "CopyTqFieldAssignList8"};
    for (size_t i = 0; i < tq_wire_copy_type_count; ++i) {
        const TqWireCopyType &t = tq_wire_copy_types[i];
        EXPECT_EQ(t.nomem, nomem154.count(t.name) ? 154u : 300u) << t.name;
    }
    for (unsigned tag : {3u, 7u, 0xFFFFFFFFu}) {
        TqCOMValueDetail6 source{};
        source.tag = tag;
        TqCOMValueDetail6 copy;
        std::memset(&copy, kPoison, sizeof copy);
        EXPECT_EQ(CopyTqCOMValueDetail6(&copy, &source), 310u) << tag;
        EXPECT_TRUE(all_zero(&copy, sizeof copy)) << tag;
    }
    alloc_probe::FailAll none;
    TqNameList8 names{0, nullptr}, copy{};
    EXPECT_EQ(CopyTqNameList8(&copy, &names), 0u);      // allocates nothing
    TqValueStruct value{};
    value.dataType = 4;
    value.u.charVal = const_cast<char *>("text");
    TqValueStruct vcopy;
    std::memset(&vcopy, kPoison, sizeof vcopy);
    EXPECT_EQ(CopyTqValueStruct(&vcopy, &value), 300u);
    EXPECT_TRUE(all_zero(&vcopy, sizeof vcopy));
}

// A qualifier pair without its first qualifier, and a negation without its
// qualifier, copy as they stand: the missing ones stay missing.
TEST(WireCopies, MissingNestedQualifiersStayMissing) {
    TqQualifierStruct8 inner{};
    inner.operation = 3;            // not, with nothing to negate
    TqQualifierStruct8 pair{};
    pair.operation = 2;
    pair.u.andOr.operand2 = &inner;
    TqQualifierStruct8 copy;
    std::memset(&copy, kPoison, sizeof copy);
    ASSERT_EQ(CopyTqQualifierStruct8(&copy, &pair), 0u);
    EXPECT_EQ(copy.operation, 2u);
    EXPECT_EQ(copy.u.andOr.operand1, nullptr);
    ASSERT_NE(copy.u.andOr.operand2, nullptr);
    EXPECT_NE(copy.u.andOr.operand2, &inner);
    EXPECT_EQ(copy.u.andOr.operand2->operation, 3u);
    EXPECT_EQ(copy.u.andOr.operand2->u.notQual, nullptr);
    bool ok = false, ok2 = false;
    EXPECT_EQ(encode_with(reinterpret_cast<xdrproc_t>(xdr_TqQualifierStruct8), &copy, ok),
              encode_with(reinterpret_cast<xdrproc_t>(xdr_TqQualifierStruct8), &pair, ok2));
    EXPECT_TRUE(ok && ok2);
    slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_TqQualifierStruct8), &copy);
}

}  // namespace
