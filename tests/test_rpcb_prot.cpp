// The binder protocols' records against libtirpc's codecs (an oracle process
// decodes our bytes and encodes them again), and the decoder's bounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "oracle.h"
#include "tq/rpcb.h"
#include "tq/rpcstate.h"
#include "tq/xdr.h"

namespace {

// Encodes binder records with the XDR codecs under test and has a separate oracle process decode
// and re-encode them, so that agreement is judged by another implementation. The fixture wraps a
// codec in a memory stream for encoding and decoding, and in free mode for release. The comparison
// test queues requests beside their expected answers and runs the oracle once. The other tests
// decode hand-built bytes to pin down bounds, ownership and the handling of null.
const std::string kOracle = TQ_BINARY_DIR "/tests/oracle/rpcb_oracle";

// The state allocates through malloc, so a test may pass decoded strings to std::free, and free
// mode may release strings made by strdup. Size zero gives null instead of malloc's
// implementation-defined answer.
void *test_alloc(size_t n, void *) { return n ? std::malloc(n) : nullptr; }
void test_free(void *p, void *) { std::free(p); }

class RpcbProt : public ::testing::Test {
protected:
    void SetUp() override {
        TQRPCInit();
        state = slrpc_init(nullptr, test_alloc, test_free, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override { slrpc_quit(state); }

    // Encodes into a scratch buffer and returns just the bytes written.
    template <class T>
    Bytes encode(int (*codec)(XDR *, T *), T *object) {
        // 8 MiB covers the largest message here, a list of 200000 mappings at 20 bytes each, about
        // 4 million bytes.
        std::vector<uint8_t> buf(1 << 23);
        XDR x{};
        slxdrmem_create(state, &x, reinterpret_cast<char *>(buf.data()),
                        static_cast<unsigned>(buf.size()), XDR_ENCODE);
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(codec(&x, object), 1);
        // After encoding, the stream position equals the message length.
        buf.resize(x.ops->getpos(&x));
        return buf;
    }
    // Reports failure instead of asserting, since several tests want a refusal. After false the
    // object may be partly filled, and the caller still has to release it.
    template <class T>
    bool decode(int (*codec)(XDR *, T *), const Bytes &bytes, T *object) {
        XDR x{};
        // The memory stream takes a non-const pointer for both directions, hence the cast.
        slxdrmem_create(state, &x, reinterpret_cast<char *>(const_cast<uint8_t *>(bytes.data())),
                        static_cast<unsigned>(bytes.size()), XDR_DECODE);
        return codec(&x, object) == 1;
    }
    // Frees what the object points to, not the object itself. For the list codecs the object is
    // the head pointer, so the whole list goes and the head becomes null.
    template <class T>
    void release(int (*codec)(XDR *, T *), T *object) {
        slxdr_free(state, reinterpret_cast<xdrproc_t>(codec), object);
    }

    RPCState *state = nullptr;
};

// One oracle run over all requests: its answer lines in order.
std::vector<std::string> ask_oracle(const std::vector<std::string> &requests) {
    std::string input;
    for (const auto &r : requests) input += r + "\n";
    std::istringstream out(run_program({kOracle}, input));
    std::vector<std::string> lines;
    for (std::string l; std::getline(out, l);) lines.push_back(l);
    return lines;
}

void put32(Bytes &b, uint32_t v) {
    // XDR words are big-endian: shifts 24, 16, 8 and 0 put the high byte first, so 111 becomes 00
    // 00 00 6f.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// Records need heap strings because free mode hands them to the state's free function; a literal
// there would corrupt the heap.
char *dup(const char *s) { return strdup(s); }

TEST_F(RpcbProt, RecordsMatchLibtirpc) {
    // Each record is encoded here; the oracle decodes it, prints its fields
    // and encodes it again, which must give the same bytes.
    std::vector<std::string> requests, expected;
    // Queues a request and its expected answer at the same index. Nothing is compared until the
    // oracle has run.
    auto check = [&](const std::string &type, const Bytes &ours, const std::string &text) {
        requests.push_back(type + " " + hex(ours));
        expected.push_back("ok " + text + " " + hex(ours));
    };

    rpcb reg{100005, 3, dup("tcp"), dup("127.0.0.1.8.1"), dup("0")};
    check("rpcb", encode(xdr_rpcb, &reg), "100005,3,tcp,127.0.0.1.8.1,0");
    // The largest program number shows that the field is unsigned, and the empty strings still
    // need their length words.
    rpcb empty{0xFFFFFFFFu, 0, dup(""), dup(""), dup("superuser")};
    check("rpcb", encode(xdr_rpcb, &empty), "4294967295,0,,,superuser");

    // Built from the tail forwards so that each node can point to the next. The nodes live on the
    // stack and own just their strings.
    rpcblist third{{7, 1, dup("udp6"), dup("::.3.4"), dup("unknown")}, nullptr};
    rpcblist second{{6, 2, dup("udp"), dup("0.0.0.0.3.4"), dup("1000")}, &third};
    rpcblist first{{5, 4, dup("local"), dup("/run/rpcbind.sock"), dup("superuser")}, &second};
    rpcblist *list = &first;
    check("rpcblist", encode(xdr_rpcblist_ptr, &list),
          "3:5,4,local,/run/rpcbind.sock,superuser;6,2,udp,0.0.0.0.3.4,1000;7,1,udp6,::.3.4,unknown");
    // A null head is an empty list and encodes as a single zero flag.
    rpcblist *none = nullptr;
    check("rpcblist", encode(xdr_rpcblist_ptr, &none), "0:");

    rpcb_entry_list e2{{dup("127.0.0.1.4.1"), dup("udp"), 1, dup("inet"), dup("udp")}, nullptr};
    rpcb_entry_list e1{{dup("127.0.0.1.4.2"), dup("tcp"), 3, dup("inet"), dup("tcp")}, &e2};
    rpcb_entry_list *entries = &e1;
    check("rpcb_entry_list", encode(xdr_rpcb_entry_list_ptr, &entries),
          "2:127.0.0.1.4.2,tcp,3,inet,tcp;127.0.0.1.4.1,udp,1,inet,udp");

    pmap m{100000, 2, 17, 111};
    check("pmap", encode(tq_xdr_pmap, &m), "100000,2,17,111");
    pmaplist p2{{100003, 3, 6, 2049}, nullptr};
    pmaplist p1{{100000, 2, 17, 111}, &p2};
    pmaplist *maps = &p1;
    check("pmaplist", encode(xdr_pmaplist_ptr, &maps), "2:100000,2,17,111;100003,3,6,2049");

    char addr[16] = {2, 0, 0, 111, 127, 0, 0, 1};
    netbuf nb{16, 16, addr};
    check("netbuf", encode(xdr_netbuf, &nb), "16,16,0200006f7f000001" + std::string(16, '0'));

    // Results of the indirect calls: one unsigned int.
    unsigned value = 5;
    rmtcallres res{2049, 4, &value, reinterpret_cast<xdrproc_t>(tq_xdr_u_int)};
    Bytes resBytes = encode(xdr_rmtcallres, &res);
    requests.push_back("rmtcallres " + hex(resBytes));
    // For these results the expected answer has "-" where the other records carry the bytes
    // encoded again.
    expected.push_back("ok 2049,4,5 -");
    rpcb_rmtcallres rres{dup("127.0.0.1.8.1"), 4, &value, reinterpret_cast<xdrproc_t>(tq_xdr_u_int)};
    Bytes rresBytes = encode(xdr_rpcb_rmtcallres, &rres);
    requests.push_back("rpcb_rmtcallres " + hex(rresBytes));
    expected.push_back("ok 127.0.0.1.8.1,4,5 -");

    // Arguments: the oracle encodes the same call; the length is filled in.
    unsigned arg = 77;
    rmtcallargs a{100003, 3, 9, 0, &arg, reinterpret_cast<xdrproc_t>(tq_xdr_u_int)};
    Bytes aBytes = encode(xdr_rmtcallargs, &a);
    // The length was given as 0. The encoder measures the encoded argument, an unsigned of four
    // bytes, and stores that in the caller's record too.
    EXPECT_EQ(a.arglen, 4u);
    requests.push_back("enc rmtcallargs 100003 3 9 77");
    expected.push_back("ok " + hex(aBytes));
    rpcb_rmtcallargs ra{100003, 4, 1, 0, &arg, reinterpret_cast<xdrproc_t>(tq_xdr_u_int)};
    Bytes raBytes = encode(xdr_rpcb_rmtcallargs, &ra);
    requests.push_back("enc rpcb_rmtcallargs 100003 4 1 77");
    expected.push_back("ok " + hex(raBytes));

    // Comparing whole vectors also catches a missing answer, for example when the oracle stops
    // halfway.
    EXPECT_EQ(ask_oracle(requests), expected);

    // Our decoders read back what libtirpc agreed on.
    rpcblist *back = nullptr;
    ASSERT_TRUE(decode(xdr_rpcblist_ptr, encode(xdr_rpcblist_ptr, &list), &back));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->rpcb_next, nullptr);
    ASSERT_NE(back->rpcb_next->rpcb_next, nullptr);
    EXPECT_EQ(back->rpcb_next->rpcb_next->rpcb_next, nullptr);
    EXPECT_STREQ(back->rpcb_next->rpcb_map.r_addr, "0.0.0.0.3.4");
    EXPECT_EQ(back->rpcb_next->rpcb_next->rpcb_map.r_prog, 7u);
    release(xdr_rpcblist_ptr, &back);
    EXPECT_EQ(back, nullptr);

    unsigned got = 0;
    // The address starts as null, so the decoder allocates it, while the result goes into the
    // variable supplied here. That is why just the address is freed afterwards.
    rpcb_rmtcallres rback{nullptr, 0, &got, reinterpret_cast<xdrproc_t>(tq_xdr_u_int)};
    ASSERT_TRUE(decode(xdr_rpcb_rmtcallres, rresBytes, &rback));
    EXPECT_STREQ(rback.addr, "127.0.0.1.8.1");
    EXPECT_EQ(got, 5u);
    std::free(rback.addr);

    // Releases the strings record by record. The list codec must not be used here: it would also
    // free the nodes, and those are on the stack.
    for (rpcb *r : {&reg, &empty, &first.rpcb_map, &second.rpcb_map, &third.rpcb_map})
        release(xdr_rpcb, r);
    for (rpcb_entry *r : {&e1.rpcb_entry_map, &e2.rpcb_entry_map}) release(xdr_rpcb_entry, r);
    std::free(rres.addr);
}

// A mapping list of n elements on the wire.
Bytes pmaplist_bytes(uint32_t n, bool terminated = true) {
    Bytes b;
    // An element is a flag and four words, 20 bytes, with 4 more for the closing flag.
    b.reserve(size_t{n} * 20 + 4);
    for (uint32_t i = 0; i < n; ++i) {
        put32(b, 1);
        // The mask keeps the port within 16 bits, so element 65536 gets port 0 again.
        for (uint32_t v : {i, 2u, 17u, i & 0xFFFFu}) put32(b, v);
    }
    if (terminated) put32(b, 0);
    return b;
}

TEST_F(RpcbProt, LongListsDecodeAndReleaseWithoutRecursion) {
    // Handling one element per stack frame would nest 200000 calls deep and risk running out of
    // stack in decoding, encoding or release.
    constexpr uint32_t kLong = 200000;
    pmaplist *maps = nullptr;
    ASSERT_TRUE(decode(xdr_pmaplist_ptr, pmaplist_bytes(kLong), &maps));
    uint32_t count = 0;
    for (pmaplist *p = maps; p; p = p->pml_next) ++count;
    EXPECT_EQ(count, kLong);
    Bytes again = encode(xdr_pmaplist_ptr, &maps);
    EXPECT_EQ(again, pmaplist_bytes(kLong));
    release(xdr_pmaplist_ptr, &maps);
    EXPECT_EQ(maps, nullptr);
}

TEST_F(RpcbProt, DecodersTrustOnlyTheBytesThatArrived) {
    // A list cut short: the elements decoded so far are released by free mode.
    pmaplist *maps = nullptr;
    // Three whole elements arrive, then the bytes end where the next flag belongs. The decode
    // fails with those elements already attached to the head.
    EXPECT_FALSE(decode(xdr_pmaplist_ptr, pmaplist_bytes(3, false), &maps));
    release(xdr_pmaplist_ptr, &maps);
    EXPECT_EQ(maps, nullptr);

    // A presence flag with nothing after it allocates nothing.
    Bytes flagOnly;
    put32(flagOnly, 1);
    rpcblist *regs = nullptr;
    EXPECT_FALSE(decode(xdr_rpcblist_ptr, flagOnly, &regs));
    EXPECT_EQ(regs, nullptr);

    // A text longer than the message.
    Bytes longText;
    // After the flag, program and version comes a transport name claiming 0xFFFFFFF0 bytes, with
    // just 12 bytes left in the message.
    for (uint32_t v : {1u, 100000u, 4u, 0xFFFFFFF0u, 0u, 0u, 0u}) put32(longText, v);
    EXPECT_FALSE(decode(xdr_rpcblist_ptr, longText, &regs));
    release(xdr_rpcblist_ptr, &regs);

    // Indirect-call results whose length exceeds what is left.
    Bytes res;
    // Port 2049, then a result length of 4096 with one word behind it. That word would decode by
    // itself, so the refusal must come from checking the length.
    for (uint32_t v : {2049u, 4096u, 5u}) put32(res, v);
    unsigned value = 0;
    rmtcallres r{0, 0, &value, reinterpret_cast<xdrproc_t>(tq_xdr_u_int)};
    EXPECT_FALSE(decode(xdr_rmtcallres, res, &r));
    Bytes rpcbRes;
    // An empty address, then a result length of 64 with four bytes left.
    for (uint32_t v : {0u, 64u, 5u}) put32(rpcbRes, v);
    rpcb_rmtcallres rr{nullptr, 0, &value, reinterpret_cast<xdrproc_t>(tq_xdr_u_int)};
    EXPECT_FALSE(decode(xdr_rpcb_rmtcallres, rpcbRes, &rr));
    // The address comes before the bad length and may already have been allocated; freeing null is
    // harmless if it was not.
    std::free(rr.addr);
}

TEST_F(RpcbProt, NetbufCapacityIsTheBufferThatHoldsIt) {
    Bytes wire;
    put32(wire, 128);  // the peer's claim
    put32(wire, 16);
    for (int i = 0; i < 16; ++i) wire.push_back(static_cast<uint8_t>(i));

    // With no buffer given, the decoder allocates one and the caller has to release it.
    netbuf mine{};
    ASSERT_TRUE(decode(xdr_netbuf, wire, &mine));
    EXPECT_EQ(mine.len, 16u);
    EXPECT_EQ(mine.maxlen, 16u);  // what was allocated, not 128
    EXPECT_EQ(mine.buf[15], 15);
    release(xdr_netbuf, &mine);
    EXPECT_EQ(mine.buf, nullptr);

    // A buffer supplied by the caller is a limit. 16 bytes do not fit in 8, and the capacity must
    // not be replaced by the 128 from the wire.
    char small[8];
    netbuf caller{sizeof small, 0, small};
    EXPECT_FALSE(decode(xdr_netbuf, wire, &caller));
    EXPECT_EQ(caller.maxlen, sizeof small);
    char room[32];
    netbuf roomy{sizeof room, 0, room};
    ASSERT_TRUE(decode(xdr_netbuf, wire, &roomy));
    EXPECT_EQ(roomy.len, 16u);
    // The capacity stays 32: it describes the caller's buffer even when the decode succeeds.
    EXPECT_EQ(roomy.maxlen, sizeof room);
}

TEST_F(RpcbProt, NullArgumentsAreRefused) {
    XDR x{};
    char buf[64];
    slxdrmem_create(state, &x, buf, sizeof buf, XDR_ENCODE);
    EXPECT_EQ(xdr_rpcb(&x, nullptr), 0);
    EXPECT_EQ(xdr_rpcblist_ptr(&x, nullptr), 0);
    EXPECT_EQ(tq_xdr_pmap(nullptr, nullptr), 0);
    EXPECT_EQ(xdr_pmaplist_ptr(&x, nullptr), 0);
    EXPECT_EQ(xdr_netbuf(&x, nullptr), 0);
    // Without a codec for the argument there is no way to encode it, so the record is refused even
    // though the record itself is present.
    rmtcallargs noCodec{1, 2, 3, 0, nullptr, nullptr};
    EXPECT_EQ(xdr_rmtcallargs(&x, &noCodec), 0);
}

}  // namespace
