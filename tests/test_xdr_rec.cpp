// Record-marking stream: fragment framing, buffering of short records,
// reading across fragments, record limits and failures, and both directions
// against libtirpc's record stream in a separate process over pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/uio.h>

#include "hidden_symbol.h"
#include "oracle.h"
#include "tq/xdr.h"
#include "tq/xdr_rec.h"

namespace {

// A connection in memory: reads hand out at most `chunk` bytes at a time,
// writes are recorded one by one.
struct Conn {
    std::string in;
    size_t readAt = 0;
    size_t chunk = SIZE_MAX;
    std::vector<int> readRequests;
    std::vector<std::string> writes;
    int writeResult = -2;   // -2: write everything; otherwise the result to return

    std::string written() const {
        std::string all;
        for (auto &w : writes) all += w;
        return all;
    }
};

int conn_read(void *handle, char *bytes, int count) {
    auto *c = static_cast<Conn *>(handle);
    c->readRequests.push_back(count);
    size_t n = std::min({static_cast<size_t>(count), c->chunk, c->in.size() - c->readAt});
    if (n == 0) return -1;
    std::memcpy(bytes, c->in.data() + c->readAt, n);
    c->readAt += n;
    return static_cast<int>(n);
}

int conn_write(void *handle, char *bytes, int count) {
    auto *c = static_cast<Conn *>(handle);
    if (c->writeResult != -2) return c->writeResult;
    c->writes.emplace_back(bytes, static_cast<size_t>(count));
    return count;
}

std::string be32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
    return s;
}

std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + 1) & 0xff);
    return s;
}

// A record stream over a Conn, destroyed with the fixture.
struct Rec {
    Conn conn;
    XDR x{};
    Rec(unsigned send = 0, unsigned recv = 0) {
        EXPECT_EQ(slxdrrec_create(nullptr, &x, send, recv, &conn, conn_read, conn_write), 1);
    }
    ~Rec() {
        if (x.ops) x.ops->destroy(&x);
    }
    bool put(const std::string &s) {
        x.mode = XDR_ENCODE;
        return x.ops->putbytes(&x, s.data(), static_cast<unsigned>(s.size()));
    }
    // Reads the next record whole, through readbytes.
    bool get_record(std::string *out) {
        x.mode = XDR_DECODE;
        if (!xdrrec_skiprecord(&x)) return false;
        out->clear();
        char buf[777];
        for (;;) {
            int n = xdrrec_readbytes(&x, buf, sizeof buf);
            if (n < 0) return false;
            out->append(buf, static_cast<size_t>(n));
            if (n < static_cast<int>(sizeof buf)) return true;
        }
    }
};

struct Item {
    std::string data;
    bool sendNow;
};

std::string write_ours(unsigned sendSize, const std::vector<Item> &items) {
    Rec r(sendSize, 0);
    for (auto &it : items) {
        EXPECT_TRUE(r.put(it.data));
        EXPECT_TRUE(xdrrec_endofrecord(&r.x, it.sendNow));
    }
    return r.conn.written();
}

// Runs a program with pipes on both ends, feeding input from a thread.
std::string run_piped(const std::vector<std::string> &argv, const std::string &input) {
    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        std::vector<char *> args;
        for (auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    std::thread feeder([&] {
        size_t at = 0;
        while (at < input.size()) {
            ssize_t n = write(toChild[1], input.data() + at, std::min<size_t>(input.size() - at, 1500));
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        close(toChild[1]);
    });
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fromChild[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    feeder.join();
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv[0] << " status " << status;
    return out;
}

const std::string kOracle = TQ_BINARY_DIR "/tests/oracle/xdrrec_oracle";

std::string oracle_write(unsigned sendSize, const std::vector<Item> &items) {
    std::string in;
    for (auto &it : items) in += be32(it.sendNow ? 1 : 0) + be32(static_cast<uint32_t>(it.data.size())) + it.data;
    return run_piped({kOracle, "write", std::to_string(sendSize)}, in);
}

std::vector<std::string> oracle_read(unsigned recvSize, size_t count, const std::string &wire) {
    std::string out = run_piped({kOracle, "read", std::to_string(recvSize), std::to_string(count)}, wire);
    std::vector<std::string> records;
    size_t at = 0;
    while (at + 4 <= out.size()) {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<uint8_t>(out[at + i]);
        at += 4;
        if (n == 0xffffffffu || at + n > out.size()) break;
        records.push_back(out.substr(at, n));
        at += n;
    }
    return records;
}

// Record sequences that cross every buffering path: empty records, short
// records left buffered, records that fill the buffer exactly, records of
// many fragments, and odd lengths.
std::vector<std::vector<Item>> item_sets() {
    return {
        {{"", true}},
        {{pattern(10, 1), false}, {pattern(3, 2), true}},
        {{pattern(96, 3), true}, {pattern(97, 4), true}, {pattern(95, 5), false}, {"", true}},
        {{pattern(5, 6), false}, {pattern(7, 7), false}, {pattern(250, 8), false}, {pattern(1, 9), true}},
        {{pattern(10000, 10), true}, {pattern(4093, 11), false}, {pattern(4100, 12), true}},
        {{pattern(88, 13), false}, {pattern(0, 14), false}, {pattern(2, 15), true}},
    };
}

TEST(XdrRec, BufferSizesAdjustedAtCreation) {
    // The size shows as the data length of the first fragment (send size
    // less the header) and as the first read request.
    struct Case {
        unsigned requested, expected;
    } cases[] = {{0, 4000}, {99, 4000}, {100, 100}, {101, 104}, {4097, 4100}};
    for (auto c : cases) {
        Rec r(c.requested, c.requested);
        ASSERT_TRUE(r.put(pattern(9000, 0)));
        ASSERT_FALSE(r.conn.writes.empty());
        EXPECT_EQ(r.conn.writes[0].size(), c.expected) << c.requested;
        EXPECT_EQ(r.conn.writes[0].substr(0, 4), be32(c.expected - 4)) << c.requested;

        r.conn.in = be32(0x80000004) + "abcd";
        r.x.mode = XDR_DECODE;
        ASSERT_TRUE(xdrrec_skiprecord(&r.x));
        int32_t v;
        ASSERT_TRUE(r.x.ops->getint32(&r.x, &v));
        EXPECT_EQ(r.conn.readRequests.at(0), static_cast<int>(c.expected)) << c.requested;
    }
}

TEST(XdrRec, ShortRecordsStayBufferedUntilSent) {
    Rec r(100, 0);
    ASSERT_TRUE(r.put("0123456789"));
    ASSERT_TRUE(xdrrec_endofrecord(&r.x, 0));
    EXPECT_TRUE(r.conn.writes.empty());
    ASSERT_TRUE(r.put("abc"));
    ASSERT_TRUE(xdrrec_endofrecord(&r.x, 1));
    ASSERT_EQ(r.conn.writes.size(), 1u);
    EXPECT_EQ(hex(reinterpret_cast<const uint8_t *>(r.conn.writes[0].data()), r.conn.writes[0].size()),
              "8000000a" "30313233343536373839" "80000003" "616263");
}

TEST(XdrRec, LongRecordLeavesAsFragments) {
    Rec r(100, 0);
    std::string data = pattern(250, 3);
    ASSERT_TRUE(r.put(data));
    ASSERT_TRUE(xdrrec_endofrecord(&r.x, 0));  // part already went out: sent at once
    std::string expected = be32(96) + data.substr(0, 96) + be32(96) + data.substr(96, 96) +
                           be32(0x80000000u | 58) + data.substr(192);
    EXPECT_EQ(r.conn.written(), expected);
    EXPECT_EQ(r.conn.writes.size(), 3u);
}

// The library's connection transports gather each record's fragments into
// one write; this reaches that setting of the stream.
using GatheredWrite = int (*)(void *, const iovec *, int);
using SetGathered = bool (*)(XDR *, GatheredWrite);

int gathered_write(void *handle, const iovec *pieces, int count) {
    auto *c = static_cast<Conn *>(handle);
    std::string one;
    for (int i = 0; i < count; ++i) one.append(static_cast<const char *>(pieces[i].iov_base), pieces[i].iov_len);
    c->writes.push_back(one);
    return static_cast<int>(one.size());
}

// Gathered output writes the same bytes, with one write per record as long
// as the stream may hold its fragments (sixteen, then the current one), and
// the short records buffered before a long one leave with it. A full buffer
// goes out as soon as it fills, so a record of exactly seventeen fragments
// ends with an empty one in a write of its own, as without gathering.
TEST(XdrRec, GatheredOutputWritesEachRecordOnce) {
    auto set = reinterpret_cast<SetGathered>(tqtest::hidden_symbol(
        reinterpret_cast<void *>(&slxdrrec_create), "_ZN2tq25xdrrec_set_gathered_writeEP3XDRPFiPvPK5ioveciE"));
    if (!set) GTEST_SKIP() << "library without symbol table";
    struct Case {
        std::vector<size_t> sizes;  // records, each ended without sending at once
        size_t writes;
    };
    // Fragments carry 96 bytes with a send size of 100.
    const Case cases[] = {
        {{0}, 1}, {{50}, 1}, {{96}, 1}, {{250}, 1}, {{96 * 16}, 1}, {{96 * 16 + 4}, 1},
        {{96 * 17}, 2}, {{96 * 40}, 3}, {{8, 12, 500}, 1}, {{500, 8}, 2},
    };
    for (const Case &k : cases) {
        Rec plain(100, 0), gathered(100, 0);
        ASSERT_TRUE(set(&gathered.x, gathered_write));
        for (size_t i = 0; i < k.sizes.size(); ++i) {
            std::string data = pattern(k.sizes[i], static_cast<unsigned>(i));
            for (Rec *r : {&plain, &gathered}) {
                ASSERT_TRUE(r->put(data));
                ASSERT_TRUE(xdrrec_endofrecord(&r->x, i + 1 == k.sizes.size()));
            }
        }
        SCOPED_TRACE(k.sizes.back());
        EXPECT_EQ(gathered.conn.written(), plain.conn.written());
        EXPECT_EQ(gathered.conn.writes.size(), k.writes);
    }
}

// Puts of sizes a, b, a, b, ... (count of them).
std::vector<size_t> alternating(size_t a, size_t b, size_t count) {
    std::vector<size_t> v;
    for (size_t i = 0; i < count; ++i) v.push_back(i % 2 ? b : a);
    return v;
}

// Long runs of bytes are taken by reference in gathered output; the bytes
// and fragments are still those of copied output, also when a run fills
// fragments, shares one with short puts or the record holds more pieces
// than one write carries. A record holding referenced bytes leaves when it
// ends, even if the end does not ask to send at once.
TEST(XdrRec, GatheredOutputOfLongRunsMatchesCopiedOutput) {
    auto set = reinterpret_cast<SetGathered>(tqtest::hidden_symbol(
        reinterpret_cast<void *>(&slxdrrec_create), "_ZN2tq25xdrrec_set_gathered_writeEP3XDRPFiPvPK5ioveciE"));
    if (!set) GTEST_SKIP() << "library without symbol table";
    struct Case {
        std::vector<std::vector<size_t>> records;  // puts of each record
        size_t writes;
    };
    // Fragments carry 3996 bytes with a send size of 4000.
    const Case cases[] = {
        {{{3000}}, 1},
        {{{3996}}, 1},
        {{{40, 5000, 8}}, 1},
        {{{2047}, {8}}, 1},
        {{{2048}, {8}}, 2},
        {{{100}, {12, 9000, 2100, 4}}, 1},
        {{{3996 * 3 + 1}}, 1},
        {{{100000}}, 2},
        {{alternating(16, 3000, 30)}, 1},
    };
    for (const Case &k : cases) {
        Rec plain(4000, 0), gathered(4000, 0);
        ASSERT_TRUE(set(&gathered.x, gathered_write));
        for (size_t i = 0; i < k.records.size(); ++i) {
            std::vector<std::string> puts;
            for (size_t j = 0; j < k.records[i].size(); ++j)
                puts.push_back(pattern(k.records[i][j], static_cast<unsigned>(i * 10 + j)));
            for (Rec *r : {&plain, &gathered}) {
                for (const std::string &data : puts) ASSERT_TRUE(r->put(data));
                ASSERT_TRUE(xdrrec_endofrecord(&r->x, i + 1 == k.records.size()));
            }
        }
        SCOPED_TRACE(k.records.back().size());
        EXPECT_TRUE(gathered.conn.written() == plain.conn.written());
        EXPECT_EQ(gathered.conn.writes.size(), k.writes);
    }
}

TEST(XdrRec, NearlyFullBufferIsSentAtEndOfRecord) {
    // With no room for a further header and unit, ending the record flushes.
    Rec r(100, 0);
    ASSERT_TRUE(r.put(pattern(92, 1)));
    ASSERT_TRUE(xdrrec_endofrecord(&r.x, 0));
    ASSERT_EQ(r.conn.writes.size(), 1u);
    EXPECT_EQ(r.conn.writes[0].substr(0, 4), be32(0x80000000u | 92));
}

TEST(XdrRec, OurWriterMatchesLibtirpcByteForByte) {
    for (unsigned sendSize : {100u, 4000u}) {
        for (auto &items : item_sets()) {
            std::string ours = write_ours(sendSize, items);
            std::string theirs = oracle_write(sendSize, items);
            EXPECT_EQ(ours.size(), theirs.size()) << "send size " << sendSize;
            EXPECT_TRUE(ours == theirs) << "send size " << sendSize << " records " << items.size();
        }
    }
}

TEST(XdrRec, LibtirpcReadsOurRecords) {
    for (unsigned sendSize : {100u, 4000u}) {
        for (unsigned recvSize : {100u, 4000u}) {
            for (auto &items : item_sets()) {
                std::string wire = write_ours(sendSize, items);
                auto got = oracle_read(recvSize, items.size(), wire);
                ASSERT_EQ(got.size(), items.size());
                for (size_t i = 0; i < items.size(); ++i)
                    EXPECT_TRUE(got[i] == items[i].data) << "record " << i << " send " << sendSize;
            }
        }
    }
}

TEST(XdrRec, WeReadLibtirpcRecords) {
    for (unsigned sendSize : {100u, 4000u}) {
        for (auto &items : item_sets()) {
            std::string wire = oracle_write(sendSize, items);
            for (size_t chunk : {size_t{1}, size_t{3}, size_t{4096}, SIZE_MAX}) {
                for (unsigned recvSize : {100u, 4000u}) {
                    Rec r(0, recvSize);
                    r.conn.in = wire;
                    r.conn.chunk = chunk;
                    for (size_t i = 0; i < items.size(); ++i) {
                        std::string rec;
                        ASSERT_TRUE(r.get_record(&rec)) << "record " << i << " chunk " << chunk;
                        EXPECT_TRUE(rec == items[i].data) << "record " << i << " chunk " << chunk;
                    }
                    EXPECT_TRUE(xdrrec_eof(&r.x));
                }
            }
        }
    }
}

TEST(XdrRec, UnitsAcrossFragmentsAndRecordEnd) {
    Rec r;
    r.conn.in = be32(2) + "\xde\xad" + be32(0x80000006) + "\xbe\xef" + be32(7) + be32(0x80000004) + "next";
    r.conn.chunk = 3;
    r.x.mode = XDR_DECODE;
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    unsigned v = 0;
    ASSERT_TRUE(tq_xdr_u_int(&r.x, &v));
    EXPECT_EQ(v, 0xdeadbeefu);
    ASSERT_TRUE(tq_xdr_u_int(&r.x, &v));
    EXPECT_EQ(v, 7u);
    // The record is used up: a codec cannot read into the next one.
    EXPECT_FALSE(tq_xdr_u_int(&r.x, &v));
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    char four[4];
    ASSERT_TRUE(r.x.ops->getbytes(&r.x, four, 4));
    EXPECT_EQ(std::string(four, 4), "next");
}

TEST(XdrRec, SkipRecordAndEof) {
    Rec r;
    r.conn.in = be32(4) + "aaaa" + be32(0x80000004) + "bbbb" + be32(0x80000004) + "cccc";
    r.x.mode = XDR_DECODE;
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    int32_t v;
    ASSERT_TRUE(r.x.ops->getint32(&r.x, &v));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&v), 4), "aaaa");
    // Skips the rest of the first record (its second fragment too): the
    // next record is buffered.
    EXPECT_FALSE(xdrrec_eof(&r.x));
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    ASSERT_TRUE(r.x.ops->getint32(&r.x, &v));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&v), 4), "cccc");
    EXPECT_TRUE(xdrrec_eof(&r.x));
    // Nothing more arrives: starting another record fails cleanly.
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    EXPECT_FALSE(r.x.ops->getint32(&r.x, &v));
}

TEST(XdrRec, ReadBytesStopsAtRecordEnd) {
    Rec r;
    r.conn.in = be32(3) + "abc" + be32(0x80000002) + "de" + be32(0x80000001) + "f";
    r.x.mode = XDR_DECODE;
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    char buf[16];
    EXPECT_EQ(xdrrec_readbytes(&r.x, buf, 4), 4);
    EXPECT_EQ(xdrrec_readbytes(&r.x, buf + 4, 10), 1);
    EXPECT_EQ(std::string(buf, 5), "abcde");
    EXPECT_EQ(xdrrec_readbytes(&r.x, buf, 10), 0);
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    EXPECT_EQ(xdrrec_readbytes(&r.x, buf, 10), 1);
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    EXPECT_EQ(xdrrec_readbytes(&r.x, buf, 10), -1);  // no more input
}

TEST(XdrRec, RecordLimit) {
    struct Case {
        uint32_t limit;     // 0: the default
        std::string wire;
        bool readable;
    } cases[] = {
        // One fragment claiming the full 31-bit length: refused at its header.
        {0, be32(0xffffffffu) + "abcd", false},
        {0, be32(0x7fffffffu) + "abcd", false},
        // Fragments adding up past the limit; exactly at it is fine.
        {1000, be32(600) + pattern(600, 1) + be32(0x80000000u | 401) + pattern(401, 2), false},
        {1000, be32(600) + pattern(600, 1) + be32(0x80000000u | 400) + pattern(400, 2), true},
        // The sum grows over many one-byte fragments.
        {8, [] {
             std::string w;
             for (int i = 0; i < 9; ++i) w += be32(1) + "x";
             return w + be32(0x80000000u);
         }(),
         false},
    };
    for (auto &c : cases) {
        Rec r;
        if (c.limit) {
            ASSERT_TRUE(slxdrrec_set_max_record(&r.x, c.limit));
        }
        r.conn.in = c.wire;
        std::string rec;
        EXPECT_EQ(r.get_record(&rec), c.readable) << c.wire.size();
    }
    // The limit is per record: two records of 600 under a limit of 1000.
    Rec r;
    ASSERT_TRUE(slxdrrec_set_max_record(&r.x, 1000));
    r.conn.in = be32(0x80000000u | 600) + pattern(600, 1) + be32(0x80000000u | 600) + pattern(600, 2);
    std::string rec;
    EXPECT_TRUE(r.get_record(&rec));
    EXPECT_TRUE(r.get_record(&rec));
    EXPECT_EQ(rec, pattern(600, 2));
}

TEST(XdrRec, LargeCountedBytesAcrossManyFragmentsDecode) {
    // The bytes a decoder may count on include fragments not yet arrived.
    std::string payload = pattern(10000, 4);
    Rec w(100, 0);
    w.x.mode = XDR_ENCODE;
    char *p = payload.data();
    unsigned n = static_cast<unsigned>(payload.size());
    ASSERT_TRUE(tq_xdr_bytes(&w.x, &p, &n, ~0u));
    ASSERT_TRUE(xdrrec_endofrecord(&w.x, 1));

    Rec r(0, 100);
    r.conn.in = w.conn.written();
    r.x.mode = XDR_DECODE;
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    char *got = nullptr;
    unsigned len = 0;
    ASSERT_TRUE(tq_xdr_bytes(&r.x, &got, &len, ~0u));
    EXPECT_EQ(std::string(got, len), payload);
    std::free(got);

    // A count beyond what the last fragment still holds fails.
    Rec t;
    t.conn.in = be32(0x80000000u | 12) + be32(0x40000000u) + "12345678";
    t.x.mode = XDR_DECODE;
    ASSERT_TRUE(xdrrec_skiprecord(&t.x));
    got = nullptr;
    EXPECT_FALSE(tq_xdr_bytes(&t.x, &got, &len, ~0u));
    std::free(got);
}

TEST(XdrRec, TruncatedInputFailsCleanly) {
    const std::string cases[] = {
        be32(0x80000000u | 100) + pattern(50, 1),   // fragment cut short
        be32(8) + pattern(8, 1),                    // no further fragment
        std::string("\x80\x00", 2),                  // header cut short
    };
    for (auto &wire : cases) {
        Rec r;
        r.conn.in = wire;
        std::string rec;
        EXPECT_FALSE(r.get_record(&rec));
        Rec u;
        u.conn.in = wire;
        u.x.mode = XDR_DECODE;
        ASSERT_TRUE(xdrrec_skiprecord(&u.x));
        char buf[200];
        EXPECT_FALSE(u.x.ops->getbytes(&u.x, buf, 60));
    }
}

TEST(XdrRec, ReadFunctionAtEndOfInputDoesNotSpin) {
    // A read function that answers 0 (end of input) fails the read.
    struct Zero {
        static int read(void *, char *, int) { return 0; }
    };
    Conn conn;
    XDR x{};
    ASSERT_EQ(slxdrrec_create(nullptr, &x, 0, 0, &conn, Zero::read, conn_write), 1);
    x.mode = XDR_DECODE;
    ASSERT_TRUE(xdrrec_skiprecord(&x));
    int32_t v;
    EXPECT_FALSE(x.ops->getint32(&x, &v));
    x.ops->destroy(&x);
}

TEST(XdrRec, WriteFailuresAreReported) {
    for (int result : {-1, 0, 50}) {
        Rec r(100, 0);
        r.conn.writeResult = result;
        EXPECT_FALSE(r.put(pattern(200, 1))) << result;
        Rec s(100, 0);
        s.conn.writeResult = result;
        ASSERT_TRUE(s.put("abcd"));
        EXPECT_FALSE(xdrrec_endofrecord(&s.x, 1)) << result;
    }
}

TEST(XdrRec, InlinePositionAndValidation) {
    Rec r(100, 100);
    r.x.mode = XDR_ENCODE;
    int32_t *p = r.x.ops->inline_(&r.x, 96);
    ASSERT_NE(p, nullptr);
    std::memset(p, 'z', 96);
    EXPECT_EQ(r.x.ops->inline_(&r.x, 4), nullptr);  // buffer full
    EXPECT_EQ(r.x.ops->getpos(&r.x), ~0u);
    EXPECT_FALSE(r.x.ops->setpos(&r.x, 0));
    ASSERT_TRUE(xdrrec_endofrecord(&r.x, 1));
    EXPECT_EQ(r.conn.written(), be32(0x80000000u | 96) + std::string(96, 'z'));

    r.conn.in = be32(8) + "abcdefgh" + be32(0x80000004) + "ijkl";
    r.x.mode = XDR_DECODE;
    ASSERT_TRUE(xdrrec_skiprecord(&r.x));
    int32_t unit;
    ASSERT_TRUE(r.x.ops->getint32(&r.x, &unit));
    EXPECT_EQ(r.x.ops->inline_(&r.x, 8), nullptr);  // more than the fragment holds
    char *q = reinterpret_cast<char *>(r.x.ops->inline_(&r.x, 4));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::string(q, 4), "efgh");
    ASSERT_TRUE(r.x.ops->getint32(&r.x, &unit));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(&unit), 4), "lkji");

    // Record operations refuse streams of another kind.
    XDR mem{};
    char buf[8];
    slxdrmem_create(nullptr, &mem, buf, sizeof buf, XDR_DECODE);
    EXPECT_FALSE(xdrrec_endofrecord(&mem, 1));
    EXPECT_FALSE(xdrrec_skiprecord(&mem));
    EXPECT_EQ(xdrrec_readbytes(&mem, buf, 4), -1);
    EXPECT_FALSE(slxdrrec_set_max_record(&mem, 10));
    EXPECT_FALSE(xdrrec_endofrecord(nullptr, 1));

    XDR bad{};
    bad.ops = mem.ops;
    EXPECT_EQ(slxdrrec_create(nullptr, &bad, 0, 0, nullptr, nullptr, conn_write), 0);
    EXPECT_EQ(bad.ops, nullptr);
    EXPECT_EQ(slxdrrec_create(nullptr, nullptr, 0, 0, nullptr, conn_read, conn_write), 0);
}

}  // namespace
