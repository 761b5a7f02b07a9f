// Decoding refuses structures nested deeper than TQ_XDR_MAX_NESTING, through
// optional pointers and through arrays alike, and what was decoded before the
// refusal is still released by free mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tq/xdr.h"

namespace {

struct Node {
    int value;
    Node *next;
};

int xdr_node(XDR *xdrs, Node *n) {
    return tq_xdr_int(xdrs, &n->value) &&
           tq_xdr_pointer(xdrs, reinterpret_cast<char **>(&n->next), sizeof(Node), reinterpret_cast<xdrproc_t>(xdr_node));
}

struct Tree {
    unsigned count;
    Tree *children;
};

int xdr_tree(XDR *xdrs, Tree *t) {
    return tq_xdr_array(xdrs, reinterpret_cast<char **>(&t->children), &t->count, ~0u, sizeof(Tree),
                        reinterpret_cast<xdrproc_t>(xdr_tree));
}

std::vector<char> units(std::initializer_list<std::vector<unsigned>> parts) {
    std::vector<char> out;
    for (const auto &part : parts)
        for (unsigned u : part)
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(u >> shift));
    return out;
}

// A chain of `depth` nodes: value, presence flag, value, ... flag 0.
std::vector<char> chain(unsigned depth) {
    std::vector<unsigned> u;
    for (unsigned i = 0; i < depth; ++i) {
        u.push_back(i);
        u.push_back(i + 1 < depth ? 1 : 0);
    }
    return units({u});
}

// A tree that is a path of `depth` one-child arrays ending in an empty one.
std::vector<char> path(unsigned depth) {
    std::vector<unsigned> u(depth, 1);
    u.push_back(0);
    return units({u});
}

template <class T>
bool decode_and_free(std::vector<char> wire, int (*codec)(XDR *, T *)) {
    T root{};
    XDR x;
    slxdrmem_create(nullptr, &x, wire.data(), static_cast<unsigned>(wire.size()), XDR_DECODE);
    bool ok = codec(&x, &root);
    EXPECT_EQ(slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(codec), &root), 1);
    return ok;
}

TEST(XdrNesting, PointerChainsStopAtTheLimit) {
    // The root node is decoded in place; each further node is one reference
    // deeper.
    struct Case {
        unsigned nodes;
        bool decodes;
    } cases[] = {{1, true}, {TQ_XDR_MAX_NESTING + 1, true}, {TQ_XDR_MAX_NESTING + 2, false}, {100000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nodes);
        EXPECT_EQ(decode_and_free(chain(c.nodes), xdr_node), c.decodes);
    }
}

TEST(XdrNesting, NestedArraysStopAtTheLimit) {
    // A path of n one-child arrays nests n deep (the empty last one holds
    // no elements).
    EXPECT_TRUE(decode_and_free(path(TQ_XDR_MAX_NESTING), xdr_tree));
    EXPECT_FALSE(decode_and_free(path(TQ_XDR_MAX_NESTING + 1), xdr_tree));
    EXPECT_FALSE(decode_and_free(path(200000), xdr_tree));
}

TEST(XdrNesting, EncodingADeepTreeIsNotLimited) {
    const unsigned depth = TQ_XDR_MAX_NESTING * 2;
    std::vector<Node> nodes(depth);
    for (unsigned i = 0; i < depth; ++i) nodes[i] = {static_cast<int>(i), i + 1 < depth ? &nodes[i + 1] : nullptr};
    std::vector<char> buf(depth * 8);
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    EXPECT_TRUE(xdr_node(&x, &nodes[0]));
    EXPECT_EQ(x.bytesLeft, 0);
}

}  // namespace
