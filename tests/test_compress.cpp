// The compressed data format against Python's zlib and gzip(1).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oracle.h"
#include "tq/compress.h"

namespace {

using Data = std::string;

// Compresses a fixed set of inputs through the memory, descriptor and stream calls, and holds the
// results to bytes made by Python's zlib, to gzip's output or to another of these calls. The tests
// against Python write their files first, collect one request line per job, run the oracle once
// for the batch and match answers to requests by index. Small helpers copy the malloc'ed output
// into a Data and free it, so most checks compare plain values. Work files live in a temporary
// directory that goes with its TempDir; the fixture for descriptors closes them before that
// happens.
struct TempDir {
    TempDir() {
        char name[] = "/tmp/tq_compress_XXXXXX";
        // mkdtemp fills in the X's in place, so the template has to be a writable array and not a
        // literal; path takes its own copy.
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf " + path).c_str()); }
    std::string file(const std::string &n) const { return path + "/" + n; }
    std::string path;
};

Data read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    // An empty file inserts nothing here and sets the stream's failbit, but str() still gives the
    // empty text, as the empty input needs. A file that cannot be opened reads as empty too, so a
    // missing output shows up only when the contents are compared.
    ss << f.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const Data &d) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(d.data(), static_cast<std::streamsize>(d.size()));
}

// Runs the Python oracle over the given request lines; one answer a line.
std::vector<std::string> oracle(const std::vector<std::string> &requests) {
    std::string in;
    for (auto &r : requests) in += r + "\n";
    std::string out = run_program({TQ_PYTHON, TQ_SOURCE_DIR "/tests/oracle/zlib_oracle.py"}, in);
    std::vector<std::string> lines;
    std::istringstream ss(out);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    return lines;
}

Data random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Data d(n, '\0');
    // The generator's sequence is fixed by the C++ standard, so one seed gives the same bytes on
    // each run. Only the low 8 of its 32 bits are kept.
    for (auto &c : d) c = static_cast<char>(gen());
    return d;
}

// Repetitive but with a different number in each line: 300 lines of 52 characters plus 790 digits
// make 16390 bytes, which fits inside deflate's 32 KB window.
Data text_bytes() {
    std::string t;
    for (int i = 0; i < 300; ++i)
        t += "Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog.\n";
    return t;
}

const unsigned char *bytes(const Data &d) { return reinterpret_cast<const unsigned char *>(d.data()); }

Data mem_compress(int level, const Data &in, int *status) {
    unsigned char *out = nullptr;
    uint32_t len = 0;
    *status = TQCompressMemToMem(level, bytes(in), static_cast<uint32_t>(in.size()), &out, &len);
    // The copy goes by length, so zero bytes inside the compressed data survive. If the call gave
    // no buffer the result is empty, and the free below does nothing.
    Data d = out ? Data(reinterpret_cast<char *>(out), len) : Data();
    std::free(out);
    return d;
}

// haveBuffer is kept apart from data because status 0 has two outcomes: a buffer that may hold
// zero bytes, or no buffer when the input is not in the format.
struct Unzipped {
    int status;
    bool haveBuffer;
    Data data;
    bool nulAfter;
};

Unzipped mem_decompress(const Data &in) {
    // Both outputs start with values that no correct result has, so a call that returns without
    // setting them is noticed: a null buffer must come with length 0, not the 77 left from here.
    unsigned char *out = reinterpret_cast<unsigned char *>(1);
    uint32_t len = 77;
    Unzipped u{};
    u.status = TQDecompressMemToMem(bytes(in), static_cast<uint32_t>(in.size()), &out, &len);
    u.haveBuffer = out != nullptr;
    if (out) {
        u.data.assign(reinterpret_cast<char *>(out), len);
        // Reads one byte past the reported length, so the buffer must hold at least len + 1 bytes,
        // with a zero after the data.
        u.nulAfter = out[len] == 0;
    } else {
        EXPECT_EQ(len, 0u);
    }
    std::free(out);
    return u;
}

struct Input {
    const char *name;
    Data data;
};

// Covers no data, a single byte, data that shrinks, data that cannot shrink (1048576 random bytes)
// and data that expands enormously when read back (10485760 zeros). The empty one also reaches the
// decompressor, where it must give a buffer and not a null pointer.
std::vector<Input> inputs() {
    return {{"empty", ""},
            {"one", "x"},
            {"text", text_bytes()},
            {"random1m", random_bytes(1 << 20, 7)},
            {"zeros10m", Data(10u << 20, '\0')}};
}

TEST(Compress, MatchesPythonZlibAndDecompressesBothWays) {
    TempDir dir;
    std::vector<std::string> req;
    struct Case {
        std::string in, ours, theirs, back;
        int level;
        size_t input;
    };
    std::vector<Case> cases;
    auto ins = inputs();
    for (size_t i = 0; i < ins.size(); ++i) {
        for (int level : {0, 1, 6, 9}) {
            Case c;
            // The level is part of the name because the files of all cases stay side by side until
            // the oracle runs after the loops.
            std::string base = std::string(ins[i].name) + "_" + std::to_string(level);
            c.in = dir.file(base + ".in");
            c.ours = dir.file(base + ".ours");
            c.theirs = dir.file(base + ".theirs");
            c.back = dir.file(base + ".back");
            c.level = level;
            c.input = i;
            write_file(c.in, ins[i].data);
            int status;
            Data z = mem_compress(level, ins[i].data, &status);
            ASSERT_EQ(status, 0) << base;
            write_file(c.ours, z);
            // Levels outside 1 to 9 compress at level 6.
            int pyLevel = level == 0 ? 6 : level;
            req.push_back("compress " + std::to_string(pyLevel) + " " + c.in + " " + c.theirs);
            // Each case adds exactly two requests, so case k finds its answers at 2k and 2k + 1.
            // The text at level 9 is case 2 * 4 + 3 = 11 and reads answers 22 and 23. Another
            // request here would need the indexes below changed as well.
            req.push_back("decompress " + c.ours + " " + c.back);
            cases.push_back(c);
        }
    }
    auto answers = oracle(req);
    // Stops the test when the oracle gave fewer lines than asked for, since the loop below indexes
    // answers without a check.
    ASSERT_EQ(answers.size(), req.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        const Data &orig = ins[c.input].data;
        SCOPED_TRACE(c.ours);
        EXPECT_EQ(answers[2 * k], "ok");
        EXPECT_EQ(answers[2 * k + 1], "ok");
        Data ours = read_file(c.ours), theirs = read_file(c.theirs);
        // Compared with == inside EXPECT_TRUE, as EXPECT_EQ would print both strings on failure,
        // and these run to megabytes.
        EXPECT_TRUE(ours == theirs) << "output differs from Python's zlib";
        EXPECT_TRUE(read_file(c.back) == orig);
        Unzipped u = mem_decompress(theirs);
        EXPECT_EQ(u.status, 0);
        EXPECT_TRUE(u.haveBuffer);
        EXPECT_TRUE(u.nulAfter);
        EXPECT_TRUE(u.data == orig);
    }
}

TEST(Compress, GzipReadsTheDataAfterAHeaderSwap) {
    TempDir dir;
    std::vector<std::string> req;
    auto ins = inputs();
    for (size_t i = 0; i < ins.size(); ++i) {
        int status;
        write_file(dir.file(std::to_string(i)), mem_compress(9, ins[i].data, &status));
        ASSERT_EQ(status, 0);
        req.push_back("gzip " + dir.file(std::to_string(i)) + " " + dir.file(std::to_string(i) + ".gz"));
    }
    auto answers = oracle(req);
    for (size_t i = 0; i < ins.size(); ++i) {
        // at() throws when an answer is missing, which fails the test instead of reading past the
        // end.
        ASSERT_EQ(answers.at(i), "ok");
        std::string out = run_program({"/bin/gzip", "-dc", dir.file(std::to_string(i) + ".gz")}, "");
        EXPECT_TRUE(out == ins[i].data) << ins[i].name;
    }
}

TEST(Compress, EmptyInputGivesHeaderStreamAndCheck) {
    int status;
    // The result is 8 header bytes, 2 of stream and 4 of check value, 14 in all. The expected text
    // below gives that length explicitly, since a plain literal would end at its first zero byte.
    Data z = mem_compress(6, "", &status);
    ASSERT_EQ(status, 0);
    // Header, the empty raw stream (03 00) and a zero CRC.
    EXPECT_EQ(z, Data("\x1f\x8c\x02\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00", 14));
    Unzipped u = mem_decompress(z);
    EXPECT_EQ(u.status, 0);
    EXPECT_TRUE(u.haveBuffer);
    EXPECT_TRUE(u.data.empty());
    EXPECT_TRUE(u.nulAfter);
}

TEST(Compress, DamagedDataIsRefused) {
    int status;
    Data text = text_bytes();
    Data z = mem_compress(6, text, &status);
    ASSERT_EQ(status, 0);
    // Returns a copy of z with n stored in header bytes 4 to 7, lowest byte first. For the text's
    // 16390 bytes plus one, 16391 is 0x4007 and is stored as 07 40 00 00.
    auto with_length = [&](uint32_t n) {
        Data d = z;
        for (int i = 0; i < 4; ++i) d[4 + i] = static_cast<char>(n >> (8 * i));
        return d;
    };
    // A length one too high has a status of its own, while one too low is a plain failure. Offset
    // 20 lies in the deflate data behind the 8-byte header, and size - 2 lies in the 4-byte check
    // value. In the last row the first FF has its three low bits set: a final block of type 3,
    // which deflate reserves.
    struct Case {
        const char *name;
        Data data;
        int status;
    } cases[] = {
        {"deflate byte changed", [&] { Data d = z; d[20] ^= 0x55; return d; }(), TQ_ZIP_FAILED},
        {"check value changed", [&] { Data d = z; d[d.size() - 2] ^= 1; return d; }(), TQ_ZIP_FAILED},
        {"header length + 1", with_length(static_cast<uint32_t>(text.size() + 1)), TQ_ZIP_LENGTH_DIFFERS},
        {"header length - 1", with_length(static_cast<uint32_t>(text.size() - 1)), TQ_ZIP_FAILED},
        {"header length 0xFFFFFFFF", with_length(0xFFFFFFFFu), TQ_ZIP_FAILED},
        {"check value cut", z.substr(0, z.size() - 1), TQ_ZIP_FAILED},
        {"data cut in half", z.substr(0, z.size() / 2), TQ_ZIP_FAILED},
        {"header only", z.substr(0, 8), TQ_ZIP_FAILED},
        {"not deflate", Data("\x1f\x8c\x02\x00\x05\x00\x00\x00\xff\xff\xff\xff\xff", 13), TQ_ZIP_FAILED},
    };
    for (auto &c : cases) {
        Unzipped u = mem_decompress(c.data);
        EXPECT_EQ(u.status, c.status) << c.name;
        // Damage must not hand over a partial result, even where some of the data could be
        // decoded.
        EXPECT_FALSE(u.haveBuffer) << c.name;
    }
}

TEST(Compress, InputOutsideTheFormatIsLeftToTheCaller) {
    // Status 0 with a null buffer tells the caller to use its data as it is. Seven bytes are one
    // short of the header, so they land here, while the eight bytes of "header only" above count
    // as damage. The third row starts with gzip's own magic, which differs in the second byte.
    struct Case {
        const char *name;
        Data data;
    } cases[] = {{"7 bytes", Data("\x1f\x8c\x02\x00\x00\x00\x00", 7)},
                 {"empty", ""},
                 {"other magic", Data("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10)},
                 {"plain text", "plain attachment text"}};
    for (auto &c : cases) {
        Unzipped u = mem_decompress(c.data);
        EXPECT_EQ(u.status, 0) << c.name;
        EXPECT_FALSE(u.haveBuffer) << c.name;
    }
    // Bytes 2 and 3 of the header may hold anything.
    int status;
    Data z = mem_compress(6, "abcabcabc", &status);
    z[2] = 'Q';
    z[3] = '\xff';
    Unzipped u = mem_decompress(z);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(u.data, "abcabcabc");
}

TEST(Compress, ArgumentsAreChecked) {
    unsigned char *out = nullptr;
    uint32_t len = 0;
    const unsigned char some[] = "abc";
    EXPECT_EQ(TQCompressMemToMem(6, some, 3, nullptr, &len), TQ_ZIP_BAD_ARGUMENT);
    EXPECT_EQ(TQCompressMemToMem(6, some, 3, &out, nullptr), TQ_ZIP_BAD_ARGUMENT);
    // Decompression refuses a null input even at length 0; compression accepts that pair further
    // down.
    EXPECT_EQ(TQDecompressMemToMem(nullptr, 0, &out, &len), TQ_ZIP_BAD_ARGUMENT);
    EXPECT_EQ(TQCompressMemToMem(6, nullptr, 10, &out, &len), TQ_ZIP_BAD_ARGUMENT);
    // None of the refused calls may have left a pointer behind.
    EXPECT_EQ(out, nullptr);
    // A null buffer of no bytes is the empty input.
    EXPECT_EQ(TQCompressMemToMem(6, nullptr, 0, &out, &len), 0);
    EXPECT_EQ(len, 14u);
    std::free(out);
    EXPECT_EQ(TQProcessInput(7, 6, 0, 0, some, 3, &out, &len), TQ_ZIP_BAD_ARGUMENT);
    // Descriptors that cannot be positioned.
    int p[2];
    // lseek fails on a pipe. The calls have to report that before they read: the pipe is empty and
    // its write end is open, so a read would block the test.
    ASSERT_EQ(pipe(p), 0);
    EXPECT_EQ(TQDecompressFileToMem(p[0], &out, &len), TQ_ZIP_DESCRIPTOR);
    EXPECT_EQ(TQCompressMemToFile(6, some, 3, p[1]), TQ_ZIP_DESCRIPTOR);
    EXPECT_EQ(TQCompressFileToMem(6, -1, &out, &len), TQ_ZIP_DESCRIPTOR);
    close(p[0]);
    close(p[1]);
}

// Owns each descriptor it opens, so tests must not close them. TearDown runs before the members
// are destroyed, also after a fatal failure, so the descriptors are closed by the time dir removes
// the files.
class Files : public ::testing::Test {
protected:
    int open_rw(const std::string &name, const Data &content) {
        write_file(dir.file(name), content);
        int fd = open(dir.file(name).c_str(), O_RDWR);
        // Not ASSERT_GE, because gtest's fatal assertions work only in functions that return void.
        EXPECT_GE(fd, 0);
        fds.push_back(fd);
        return fd;
    }
    // Opens the file again by its path, so the position of the test's own descriptor does not
    // move.
    Data contents(const std::string &name) { return read_file(dir.file(name)); }
    void TearDown() override {
        for (int fd : fds) close(fd);
    }
    TempDir dir;
    std::vector<int> fds;
};

TEST_F(Files, EveryPairOfMemoryAndDescriptorAgrees) {
    for (const Input &in : inputs()) {
        SCOPED_TRACE(in.name);
        int status;
        // The memory to memory result is the yardstick for the other pairs below.
        Data want = mem_compress(1, in.data, &status);
        ASSERT_EQ(status, 0);

        // Incompressible and empty inputs go to a descriptor too.
        int src = open_rw(std::string(in.name) + ".src", in.data);
        int dst = open_rw(std::string(in.name) + ".z", "");
        ASSERT_EQ(TQCompressFileToFile(1, src, dst), 0);
        Data viaFiles = contents(std::string(in.name) + ".z");
        EXPECT_TRUE(viaFiles == want);

        int dst2 = open_rw(std::string(in.name) + ".z2", "");
        ASSERT_EQ(TQCompressMemToFile(1, bytes(in.data), static_cast<uint32_t>(in.data.size()), dst2), 0);
        EXPECT_TRUE(contents(std::string(in.name) + ".z2") == want);

        // Compression starts at the input's current position, so this call gets a fresh descriptor
        // at offset 0 and not the one already read.
        int src2 = open_rw(std::string(in.name) + ".src2", in.data);
        unsigned char *out = nullptr;
        uint32_t len = 0;
        ASSERT_EQ(TQCompressFileToMem(1, src2, &out, &len), 0);
        EXPECT_TRUE(Data(reinterpret_cast<char *>(out), len) == want);
        std::free(out);

        int z = open_rw(std::string(in.name) + ".z3", want);
        ASSERT_EQ(TQDecompressFileToMem(z, &out, &len), 0);
        EXPECT_TRUE(Data(reinterpret_cast<char *>(out), len) == in.data);
        std::free(out);

        int back = open_rw(std::string(in.name) + ".back", "");
        // z can be used a second time without a seek because decompression rewinds its input.
        ASSERT_EQ(TQDecompressFileToFile(z, back), 0);
        EXPECT_TRUE(contents(std::string(in.name) + ".back") == in.data);

        int back2 = open_rw(std::string(in.name) + ".back2", "");
        ASSERT_EQ(TQDecompressMemToFile(bytes(want), static_cast<uint32_t>(want.size()), back2), 0);
        EXPECT_TRUE(contents(std::string(in.name) + ".back2") == in.data);
    }
}

TEST_F(Files, PositionsOfTheDescriptors) {
    Data text = text_bytes();
    int status;
    // Compression reads from the input's current position and writes the
    // output from offset 0 without truncating it.
    int src = open_rw("src", "SKIPPED:" + text);
    // "SKIPPED:" is 8 bytes, so only the text may be compressed.
    ASSERT_EQ(lseek(src, 8, SEEK_SET), 8);
    Data longer(5000, 'L');
    int dst = open_rw("dst", longer);
    ASSERT_EQ(lseek(dst, 100, SEEK_SET), 100);
    ASSERT_EQ(TQCompressFileToFile(6, src, dst), 0);
    Data want = mem_compress(6, text, &status);
    Data got = contents("dst");
    // The old file must be longer than the new output, or there would be no tail left to show that
    // it was not truncated.
    ASSERT_GT(longer.size(), want.size());
    EXPECT_TRUE(got.substr(0, want.size()) == want);
    EXPECT_TRUE(got.substr(want.size()) == longer.substr(want.size()));

    // Decompression rewinds its input and writes at the output's position.
    int z = open_rw("z", want);
    // At the end of the file a call that did not rewind would find nothing to read.
    ASSERT_EQ(lseek(z, 0, SEEK_END), static_cast<off_t>(want.size()));
    int out = open_rw("out", "PREFIX");
    ASSERT_EQ(lseek(out, 0, SEEK_END), 6);
    ASSERT_EQ(TQDecompressFileToFile(z, out), 0);
    EXPECT_TRUE(contents("out") == "PREFIX" + text);

    // Stored data that is not in the format stays readable from offset 0.
    int plain = open_rw("plain", "just text, stored as it is");
    ASSERT_EQ(lseek(plain, 5, SEEK_SET), 5);
    unsigned char *buf = reinterpret_cast<unsigned char *>(1);
    uint32_t len = 9;
    EXPECT_EQ(TQDecompressFileToMem(plain, &buf, &len), 0);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(lseek(plain, 0, SEEK_CUR), 0);
}

// The stream layer with small buffers: output equals Python's and reads back.
TEST(CompressStream, SmallBuffersGiveTheSameStream) {
    Data text = text_bytes() + random_bytes(5000, 3);
    tq_z_stream s{};
    ASSERT_EQ(tq_deflateInit2_(&s, 6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION, sizeof s), Z_OK);
    Data out;
    size_t at = 0;
    unsigned char buf[7];
    int r;
    do {
        // Input comes in pieces of at most 13 bytes and output in pieces of 7, so the stream state
        // has to carry over both kinds of break.
        size_t take = std::min<size_t>(13, text.size() - at);
        s.zs.next_in = const_cast<Bytef *>(bytes(text) + at);
        s.zs.avail_in = static_cast<uInt>(take);
        s.zs.next_out = buf;
        s.zs.avail_out = sizeof buf;
        // Once the rest of the input is on offer the flush value stays Z_FINISH, as zlib requires
        // until Z_STREAM_END, even in later rounds where take is 0.
        r = tq_deflate(&s, at + take == text.size() ? Z_FINISH : Z_NO_FLUSH);
        // Moves on only by what was consumed: with 13 bytes offered and 5 left over, at grows by 8
        // and those 5 are offered again.
        at += take - s.zs.avail_in;
        out.append(reinterpret_cast<char *>(buf), sizeof buf - s.zs.avail_out);
        ASSERT_TRUE(r == Z_OK || r == Z_STREAM_END || r == Z_BUF_ERROR) << r;
    } while (r != Z_STREAM_END);
    EXPECT_LE(out.size(), tq_deflateBound(&s, static_cast<uLong>(text.size())));
    EXPECT_EQ(tq_deflateEnd(&s), Z_OK);
    int status;
    Data whole = mem_compress(6, text, &status);
    // The stream layer writes no header, so the 8 header bytes of the memory result are skipped;
    // the deflate data and the check value remain.
    EXPECT_TRUE(out == whole.substr(8));

    tq_z_stream in{};
    ASSERT_EQ(tq_inflateInit(&in), Z_OK);
    Data back;
    at = 0;
    do {
        size_t take = std::min<size_t>(5, out.size() - at);
        in.zs.next_in = const_cast<Bytef *>(bytes(out) + at);
        in.zs.avail_in = static_cast<uInt>(take);
        in.zs.next_out = buf;
        in.zs.avail_out = sizeof buf;
        r = tq_inflate(&in, Z_NO_FLUSH);
        at += take - in.zs.avail_in;
        back.append(reinterpret_cast<char *>(buf), sizeof buf - in.zs.avail_out);
        ASSERT_TRUE(r == Z_OK || r == Z_STREAM_END || r == Z_BUF_ERROR) << r;
        // Without progress and with all input used the stream can never end, so the loop would run
        // forever.
        ASSERT_FALSE(r == Z_BUF_ERROR && at == out.size());
    } while (r != Z_STREAM_END);
    EXPECT_TRUE(back == text);
    EXPECT_EQ(tq_inflateEnd(&in), Z_OK);

    EXPECT_EQ(tq_crc32(0, bytes(text), static_cast<uInt>(text.size())),
              crc32(0, bytes(text), static_cast<uInt>(text.size())));
    // A foreign version text and, below, a wrong structure size are both reported as version
    // errors.
    EXPECT_EQ(tq_deflateInit_(&s, 6, "0.0", sizeof s), Z_VERSION_ERROR);
    EXPECT_EQ(tq_inflateInit_(&in, ZLIB_VERSION, 12), Z_VERSION_ERROR);
}

}  // namespace
