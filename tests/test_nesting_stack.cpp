// Deep qualifier trees on small thread stacks. Generated queries build
// left-deep trees (a chain of 2,000 OR terms is 2,000 levels deep): such a
// chain must encode, decode and free on a thread with a 1 MiB stack, and so
// must the deepest tree the decoder accepts (TQ_XDR_MAX_NESTING levels),
// whose limit is sized from the stack one level takes. The stacks are
// painted, so the test also reports the bytes used per level.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tq/gen/all.h"

namespace {

using Q = TqQualifierStruct8;
using Bytes = std::vector<char>;

template <class T> T *zeroed() { return static_cast<T *>(std::calloc(1, sizeof(T))); }

// A leaf: field 1 equals an integer value.
void leaf(Q &q, int n) {
    q.operation = 4;
    q.u.relOp = zeroed<TqRelOpStruct8>();
    q.u.relOp->operation = 1;
    q.u.relOp->operand1.tag = 1;
    q.u.relOp->operand1.u.fieldId = 1;
    q.u.relOp->operand2.tag = 2;
    q.u.relOp->operand2.u.value.dataType = TQ_DATA_TYPE_INTEGER;
    q.u.relOp->operand2.u.value.u.intVal = n;
}

// ((t1 OR t2) OR t3) ... OR tN: N - 1 OR nodes down the left, each step one
// pointer level, and the first term's relational operation one more: N
// levels of nesting.
void or_chain(Q &root, unsigned terms) {
    leaf(root, 1);
    for (unsigned i = 2; i <= terms; ++i) {
        Q *left = zeroed<Q>();
        *left = root;
        Q *right = zeroed<Q>();
        leaf(*right, static_cast<int>(i));
        root.operation = 2;
        root.u.andOr.operand1 = left;
        root.u.andOr.operand2 = right;
    }
}

// NOT NOT ... (leaf): levels - 1 NOT nodes, then the leaf's operation.
void not_chain(Q &root, unsigned levels) {
    leaf(root, 0);
    for (unsigned i = 1; i < levels; ++i) {
        Q *inner = zeroed<Q>();
        *inner = root;
        root.operation = 3;
        root.u.notQual = inner;
    }
}

xdrproc_t codec() { return reinterpret_cast<xdrproc_t>(xdr_TqQualifierStruct8); }

bool encode(Q *q, Bytes &out) {
    out.assign(64u << 20, 0);
    XDR x;
    slxdrmem_create(nullptr, &x, out.data(), static_cast<unsigned>(out.size()), XDR_ENCODE);
    if (!codec()(&x, q)) return false;
    out.resize(static_cast<size_t>(x.position - x.base));
    return true;
}

bool decode(Bytes &wire, Q *q) {
    XDR x;
    slxdrmem_create(nullptr, &x, wire.data(), static_cast<unsigned>(wire.size()), XDR_DECODE);
    return codec()(&x, q) && x.bytesLeft == 0;
}

bool release(Q *q) { return slxdr_free(nullptr, codec(), q) != 0; }

// Runs fn on a thread whose stack is `size` bytes (painted, with a guard page
// below it); returns the bytes of stack it used.
size_t on_stack(size_t size, const std::function<void()> &fn) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    char *map = static_cast<char *>(mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(map, MAP_FAILED);
    mprotect(map, page, PROT_NONE);
    char *stack = map + page;
    std::memset(stack, 0xa5, size);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, size);
    pthread_t t;
    auto run = [](void *arg) -> void * {
        (*static_cast<const std::function<void()> *>(arg))();
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&t, &attr, run, const_cast<std::function<void()> *>(&fn)), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    size_t untouched = 0;
    while (untouched < size && static_cast<unsigned char>(stack[untouched]) == 0xa5) ++untouched;
    munmap(map, size + page);
    return size - untouched;
}

// Sanitizers enlarge every frame; their builds get a proportionally larger
// stack for the same depth.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackScale = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kStackScale = 4;
#else
constexpr size_t kStackScale = 1;
#endif
#else
constexpr size_t kStackScale = 1;
#endif
constexpr size_t kSmallStack = (size_t{1} << 20) * kStackScale;

// The stack each walk of a tree built by make(levels) uses, on a small
// stack: encode, decode (the bytes of the encoding) and free of what
// decoded; ok tells whether all succeeded and decoded the same bytes.
struct Use {
    size_t encode = 0, decode = 0, release = 0;
    bool ok = false;
};

Use walks(const std::function<void(Q &, unsigned)> &make, unsigned levels) {
    Use use;
    Q tree{};
    make(tree, levels);
    Bytes wire, again;
    bool encoded = false, decoded = false, reencoded = false, freed = false;
    use.encode = on_stack(kSmallStack, [&] { encoded = encode(&tree, wire); });
    Q back{};
    use.decode = on_stack(kSmallStack, [&] { decoded = decode(wire, &back); });
    if (decoded) reencoded = encode(&back, again) && again == wire;
    use.release = on_stack(kSmallStack, [&] { freed = release(&back); });
    release(&tree);
    use.ok = encoded && decoded && reencoded && freed;
    return use;
}

TEST(NestingStack, AChainOf2000OrTermsOnA1MiBStack) {
    Use use = walks(or_chain, 2000);
    EXPECT_TRUE(use.ok);
    std::printf("2000-term OR chain on %zu KiB: encode %zu, decode %zu, free %zu bytes of stack\n",
                kSmallStack >> 10, use.encode, use.decode, use.release);
}

TEST(NestingStack, TheDeepestAcceptedTreesFitAndOneLevelMoreIsRefused) {
    const struct {
        const char *name;
        std::function<void(Q &, unsigned)> make;
    } shapes[] = {{"or", or_chain}, {"not", not_chain}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(s.name);
        Use low = walks(s.make, 1000);
        Use at = walks(s.make, TQ_XDR_MAX_NESTING);
        EXPECT_TRUE(low.ok);
        EXPECT_TRUE(at.ok);
        const double levels = TQ_XDR_MAX_NESTING - 1000.0;
        std::printf("%s chain: bytes of stack per level: encode %.0f, decode %.0f, free %.0f; "
                    "at %u levels: %zu, %zu, %zu of %zu\n",
                    s.name, (at.encode - low.encode) / levels, (at.decode - low.decode) / levels,
                    (at.release - low.release) / levels, unsigned{TQ_XDR_MAX_NESTING}, at.encode, at.decode,
                    at.release, kSmallStack);

        Q tree{};
        s.make(tree, TQ_XDR_MAX_NESTING + 1);
        Bytes wire;
        ASSERT_TRUE(encode(&tree, wire));   // built in memory, it can be sent
        Q back{};
        bool decoded = true;
        on_stack(kSmallStack, [&] { decoded = decode(wire, &back); });
        EXPECT_FALSE(decoded);               // but not received
        EXPECT_TRUE(release(&back));
        release(&tree);
    }
}

// Multi-schema queries nest in two ways: qualifiers (a chain of NOT nodes)
// and sources (a nested query whose one source is a nested query, and so
// on). Their wire forms, built here level by level, decode on the small
// stack (a NOT chain one level below the limit, sources 1000 deep) and are
// refused, on the same stack, one level past the limit; what the refused
// decoding built is released (the sanitizer build checks for leaks).
Bytes unit(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

void append(Bytes &to, const Bytes &more) { to.insert(to.end(), more.begin(), more.end()); }

// NOT (NOT (... (nothing))): levels NOT nodes, each with its operand present.
Bytes not_chain_wire(unsigned levels) {
    Bytes wire;
    for (unsigned i = 0; i < levels; ++i) {
        append(wire, unit(3));
        append(wire, unit(1));
    }
    append(wire, unit(0));
    return wire;
}

// A layout-17 source list of one source, nested levels deep: each nested
// query holds the next source list, no fields and no qualifiers; the
// innermost source is a schema. Names: the schema a 255-byte array, the
// source's name counted.
Bytes nested_sources_wire(unsigned levels) {
    const Bytes fixedName = [] {
        Bytes b(256, 0);
        b[0] = 'S';
        return b;
    }();
    Bytes countedName = unit(1);
    append(countedName, {'N', 0, 0, 0});
    Bytes wire, tail;
    for (unsigned i = 0; i < levels; ++i) {
        append(wire, unit(1));          // one source
        append(wire, unit(1));          // a nested query
        append(wire, unit(1));          // present
    }
    append(wire, unit(1));
    append(wire, unit(0));              // the schema
    append(wire, fixedName);
    // each source ends with its name, join type and absent join qualifier;
    // each nested query with its empty fields, absent qualifier, empty
    // second fields and absent second qualifier
    Bytes sourceEnd = countedName;
    append(sourceEnd, unit(0));
    append(sourceEnd, unit(0));
    Bytes queryEnd;
    for (int k = 0; k < 4; ++k) append(queryEnd, unit(0));
    append(wire, sourceEnd);
    for (unsigned i = 0; i < levels; ++i) {
        append(wire, queryEnd);
        append(wire, sourceEnd);
    }
    return wire;
}

template <class T> bool decodes_on_small_stack(xdrproc_t codec, Bytes wire) {
    T *back = zeroed<T>();
    bool decoded = false;
    on_stack(kSmallStack, [&] {
        XDR x;
        slxdrmem_create(nullptr, &x, wire.data(), static_cast<unsigned>(wire.size()), XDR_DECODE);
        decoded = codec(&x, back) && x.bytesLeft == 0;
    });
    EXPECT_TRUE(slxdr_free(nullptr, codec, back) || !decoded);
    std::free(back);
    return decoded;
}

TEST(NestingStack, DeepMultiSchemaQualifiersAndSourcesAreRefusedPastTheLimit) {
    const xdrproc_t plain = reinterpret_cast<xdrproc_t>(xdr_TqMultiSchemaQualifierStruct);
    const xdrproc_t func = reinterpret_cast<xdrproc_t>(xdr_TqMultiSchemaFuncQualifierStruct);
    const xdrproc_t sources = reinterpret_cast<xdrproc_t>(xdr_TqMultiSchemaFuncQueryFromList);
    EXPECT_TRUE(decodes_on_small_stack<TqMultiSchemaQualifierStruct>(plain, not_chain_wire(TQ_XDR_MAX_NESTING - 1)));
    EXPECT_FALSE(decodes_on_small_stack<TqMultiSchemaQualifierStruct>(plain, not_chain_wire(TQ_XDR_MAX_NESTING + 1)));
    EXPECT_TRUE(decodes_on_small_stack<TqMultiSchemaFuncQualifierStruct>(func, not_chain_wire(TQ_XDR_MAX_NESTING - 1)));
    EXPECT_FALSE(decodes_on_small_stack<TqMultiSchemaFuncQualifierStruct>(func, not_chain_wire(TQ_XDR_MAX_NESTING + 1)));
    EXPECT_TRUE(decodes_on_small_stack<TqMultiSchemaFuncQueryFromList>(sources, nested_sources_wire(1000)));
    EXPECT_FALSE(decodes_on_small_stack<TqMultiSchemaFuncQueryFromList>(sources,
                                                                         nested_sources_wire(TQ_XDR_MAX_NESTING + 1)));
}

}  // namespace
