// The memory stream's operations and bounds, and slxdr_free.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tq/xdr.h"

namespace {

// Owns the buffer that its stream works on. The record in x points into buf, so a copied Mem would
// still code into the buffer of the one it was copied from. The buffer starts as zeros, which lets
// tests tell written bytes from untouched ones.
struct Mem {
    std::vector<char> buf;
    XDR x;
    explicit Mem(size_t n, unsigned mode = XDR_ENCODE) : buf(n, 0) {
        slxdrmem_create(nullptr, &x, buf.data(), static_cast<unsigned>(n), mode);
    }
    const xdr_ops &ops() const { return *x.ops; }
};

TEST(MemStream, CreateSetsTheRecord) {
    char buf[12];
    XDR x;
    RPCState *state = reinterpret_cast<RPCState *>(buf);  // only stored
    slxdrmem_create(state, &x, buf, sizeof buf, XDR_DECODE);
    EXPECT_EQ(x.mode, unsigned{XDR_DECODE});
    EXPECT_EQ(x.position, buf);
    EXPECT_EQ(x.base, buf);
    EXPECT_EQ(x.bytesLeft, 12);
    EXPECT_EQ(x.state, state);
    ASSERT_NE(x.ops, nullptr);
    EXPECT_EQ(x.ops->getpos(&x), 0u);
    x.ops->destroy(&x);  // the buffer is the caller's: nothing happens
    EXPECT_EQ(x.bytesLeft, 12);
    slxdrmem_create(nullptr, nullptr, buf, 4, XDR_ENCODE);  // ignored
}

TEST(MemStream, SixBytesHoldOneInt) {
    Mem m(6);
    int v = 0x01020304;
    EXPECT_EQ(tq_xdr_int(&m.x, &v), 1);
    // Two bytes are left and an int takes four, so the second call is refused.
    EXPECT_EQ(tq_xdr_int(&m.x, &v), 0);
    EXPECT_EQ(m.x.ops->getpos(&m.x), 4u);
    EXPECT_EQ(m.x.bytesLeft, 2);  // a refused request changes nothing
    EXPECT_EQ(0, std::memcmp(m.buf.data(), "\x01\x02\x03\x04\0\0", 6));
    Mem d(6, XDR_DECODE);
    // The top bit is set to check that the sign survives, and the two 0xff bytes are too few to
    // make another unit.
    std::memcpy(d.buf.data(), "\x80\0\0\x01\xff\xff", 6);
    int got = 0;
    EXPECT_EQ(tq_xdr_int(&d.x, &got), 1);
    EXPECT_EQ(got, static_cast<int>(0x80000001));
    EXPECT_EQ(tq_xdr_int(&d.x, &got), 0);
}

TEST(MemStream, BytesAreBoundedByWhatIsLeft) {
    Mem m(8);
    EXPECT_EQ(m.ops().putbytes(&m.x, "abcde", 5), 1);
    EXPECT_EQ(m.x.bytesLeft, 3);
    // A request that does not fit is refused whole, not cut to the 3 bytes left: the next write
    // still lands at offset 5.
    EXPECT_EQ(m.ops().putbytes(&m.x, "wxyz", 4), 0);
    EXPECT_EQ(m.ops().putbytes(&m.x, "xyz", 3), 1);
    EXPECT_EQ(m.x.bytesLeft, 0);
    EXPECT_EQ(m.ops().putbytes(&m.x, "", 0), 1);
    EXPECT_EQ(std::string(m.buf.data(), 8), "abcdexyz");

    // A count with the top bit set is a large unsigned request, not negative.
    Mem d(8, XDR_DECODE);
    char out[8];
    // Read as a signed int the count would be -2147483648, which is below the 8 bytes left and
    // would pass a signed comparison.
    EXPECT_EQ(d.ops().getbytes(&d.x, out, 0x80000000u), 0);
    EXPECT_EQ(d.ops().getbytes(&d.x, out, 8), 1);
    EXPECT_EQ(d.ops().getbytes(&d.x, out, 1), 0);
}

TEST(MemStream, LongsTravelAsOneUnit) {
    Mem m(8);
    // Only the low 32 bits, 0x55667788, go out, most significant byte first.
    long v = 0x1122334455667788L;
    EXPECT_EQ(m.ops().putlong(&m.x, &v), 1);
    EXPECT_EQ(m.x.bytesLeft, 4);
    EXPECT_EQ(0, std::memcmp(m.buf.data(), "\x55\x66\x77\x88", 4));
    Mem d(8, XDR_DECODE);
    std::memcpy(d.buf.data(), "\xff\xff\xff\xfe", 4);
    long got = 0;
    EXPECT_EQ(d.ops().getlong(&d.x, &got), 1);
    EXPECT_EQ(got, 0xfffffffeL);  // the operation zero-extends
    // Goes back to the start so that the same four bytes are read again by another routine.
    d.ops().setpos(&d.x, 0);
    EXPECT_EQ(tq_xdr_long(&d.x, &got), 1);
    EXPECT_EQ(got, -2L);  // tq_xdr_long sign-extends
    d.ops().setpos(&d.x, 0);
    unsigned long ugot = 0;
    EXPECT_EQ(tq_xdr_u_long(&d.x, &ugot), 1);
    EXPECT_EQ(ugot, 0xfffffffeUL);
    // This takes the second unit, bytes 4 to 7, so the next request finds the stream empty.
    EXPECT_EQ(d.ops().getlong(&d.x, &got), 1);
    EXPECT_EQ(d.ops().getlong(&d.x, &got), 0);
}

TEST(MemStream, GetposAndSetpos) {
    Mem m(16);
    int v = 1;
    tq_xdr_int(&m.x, &v);
    tq_xdr_int(&m.x, &v);
    EXPECT_EQ(m.ops().getpos(&m.x), 8u);
    struct Case {
        unsigned target;
        int ok;
        unsigned posAfter;
        int leftAfter;
    };
    // Each case starts from position 8 of 16. Targets need not be multiples of four, and position
    // plus bytes left stays 16 whether or not the move is accepted.
    const Case cases[] = {
        {17, 0, 8, 8},          // beyond the end
        {0xFFFFFFFFu, 0, 8, 8},
        {16, 1, 16, 0},         // the end itself
        {2, 1, 2, 14},          // backwards
        {12, 1, 12, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(m.ops().setpos(&m.x, c.target), c.ok);
        EXPECT_EQ(m.ops().getpos(&m.x), c.posAfter);
        EXPECT_EQ(m.x.bytesLeft, c.leftAfter);
        // A refused move leaves the position at 8, so only an accepted one has to be undone before
        // the next case.
        if (c.ok) m.ops().setpos(&m.x, 8);  // back to the start position
    }
    // Rewriting at a saved position.
    m.ops().setpos(&m.x, 4);
    v = 0x0a0b0c0d;
    EXPECT_EQ(tq_xdr_int(&m.x, &v), 1);
    EXPECT_EQ(0, std::memcmp(m.buf.data() + 4, "\x0a\x0b\x0c\x0d", 4));
}

TEST(MemStream, InlineHandsOutTheBufferOrNothing) {
    Mem m(10);
    int32_t *p = m.ops().inline_(&m.x, 8);
    ASSERT_EQ(reinterpret_cast<char *>(p), m.buf.data());
    EXPECT_EQ(m.x.bytesLeft, 2);
    EXPECT_EQ(m.ops().inline_(&m.x, 4), nullptr);
    EXPECT_EQ(m.x.bytesLeft, 2);  // nothing consumed
    // The size need not be a whole unit: the last 2 bytes are handed out from offset 8.
    p = m.ops().inline_(&m.x, 2);
    EXPECT_EQ(reinterpret_cast<char *>(p), m.buf.data() + 8);
    EXPECT_EQ(m.x.bytesLeft, 0);
    // A zero-length request succeeds even on an exhausted stream, so a null result stands for
    // refusal only.
    EXPECT_NE(m.ops().inline_(&m.x, 0), nullptr);
}

TEST(MemStream, MissingBufferHoldsNothing) {
    XDR x;
    // The size of 100 is dropped because there is no buffer behind it, so later requests fail on
    // the bounds check instead of writing through null.
    slxdrmem_create(nullptr, &x, nullptr, 100, XDR_ENCODE);
    int v = 1;
    EXPECT_EQ(x.bytesLeft, 0);
    EXPECT_EQ(tq_xdr_int(&x, &v), 0);
}

TEST(MemStream, EncodedStreamDecodesBackAcrossPrimitives) {
    Mem m(64);
    int i = -7;
    double d = -1.25;
    int64_t h = -3;
    char *s = const_cast<char *>("tq");
    unsigned short us = 65000;
    ASSERT_EQ(tq_xdr_int(&m.x, &i) && tq_xdr_double(&m.x, &d) && xdr_hyper(&m.x, &h) &&
                  xdr_wrapstring(&m.x, &s) && tq_xdr_u_short(&m.x, &us),
              1);
    unsigned used = m.ops().getpos(&m.x);
    // The string takes 8 bytes, a length unit plus "tq" padded to four, and the short fills a
    // whole unit, which gives 32 in all.
    EXPECT_EQ(used, 4u + 8 + 8 + 8 + 4);
    XDR x;
    // The second stream is limited to the bytes written, so zero bytes left at the end shows that
    // decoding consumed exactly what encoding produced.
    slxdrmem_create(nullptr, &x, m.buf.data(), used, XDR_DECODE);
    int i2 = 0;
    double d2 = 0;
    int64_t h2 = 0;
    char *s2 = nullptr;
    unsigned short us2 = 0;
    ASSERT_EQ(tq_xdr_int(&x, &i2) && tq_xdr_double(&x, &d2) && xdr_hyper(&x, &h2) &&
                  xdr_wrapstring(&x, &s2) && tq_xdr_u_short(&x, &us2),
              1);
    EXPECT_EQ(x.bytesLeft, 0);
    EXPECT_EQ(i2, i);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(h2, h);
    EXPECT_STREQ(s2, "tq");
    EXPECT_EQ(us2, us);
    EXPECT_EQ(slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_wrapstring), &s2), 1);
    EXPECT_EQ(s2, nullptr);
}

// slxdr_free runs the codec in free mode with the given state and hands back
// its result.
struct Seen {
    // Starts at a value that is no stream mode, so a codec that was never run shows up in the
    // check.
    unsigned mode = 99;
    RPCState *state = nullptr;
    int result = 0;
};

int recording_codec(XDR *x, void *obj) {
    Seen *seen = static_cast<Seen *>(obj);
    seen->mode = x->mode;
    seen->state = x->state;
    return seen->result;
}

TEST(SlxdrFree, RunsTheCodecInFreeMode) {
    RPCState *state = reinterpret_cast<RPCState *>(0x1000);  // only passed along
    // Both results are tried to show that a codec's failure is passed on and not replaced by
    // success.
    for (int result : {1, 0}) {
        Seen seen;
        seen.result = result;
        EXPECT_EQ(slxdr_free(state, recording_codec, &seen), result);
        EXPECT_EQ(seen.mode, unsigned{XDR_FREE});
        EXPECT_EQ(seen.state, state);
    }
    EXPECT_EQ(slxdr_free(nullptr, nullptr, nullptr), 0);
}

}  // namespace
