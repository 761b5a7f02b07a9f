// XDR primitives: wire bytes against Python's xdrlib, over the memory stream
// and over stream kinds the primitives know nothing about; modes, bounds,
// hostile counts, caller-supplied storage and free mode.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oracle.h"
#include "tq/xdr.h"

namespace {

// ---------------------------------------------------------------------------
// A stream kind of its own: forwards every operation to an inner memory
// stream, so the primitives must go through the operation table. With
// `noInline` its inline operation always declines.

struct Forwarding {
    // Has its own mode, position and bytes left; the outer record carries only the mode, the table
    // and the way to get here.
    XDR inner;
    bool noInline = false;
};

// The outer stream's position does not point at wire bytes but at the Forwarding object. This
// works because the primitives leave position to the operations; code that read it directly would
// take the object itself for data.
Forwarding &fw(XDR *x) { return *reinterpret_cast<Forwarding *>(x->position); }
XDR *in(XDR *x) { return &fw(x).inner; }

// The entries are matched to the table by position, so their order must follow the members of
// xdr_ops. Each one passes the inner record on, not the outer: the memory operations work on the
// position and bytes left of the record they get, and the outer position is no buffer.
const xdr_ops kForwardingOps = {
    [](XDR *x, long *v) { return in(x)->ops->getlong(in(x), v); },
    [](XDR *x, const long *v) { return in(x)->ops->putlong(in(x), v); },
    [](XDR *x, char *d, unsigned n) { return in(x)->ops->getbytes(in(x), d, n); },
    [](XDR *x, const char *d, unsigned n) { return in(x)->ops->putbytes(in(x), d, n); },
    [](XDR *x) { return in(x)->ops->getpos(in(x)); },
    [](XDR *x, unsigned p) { return in(x)->ops->setpos(in(x), p); },
    [](XDR *x, unsigned n) -> int32_t * {
        // Null is a legal answer that means no direct access, so a primitive has to fall back on
        // the unit and byte operations and still produce the same bytes.
        return fw(x).noInline ? nullptr : in(x)->ops->inline_(in(x), n);
    },
    [](XDR *) {},
    [](XDR *x, int32_t *v) { return in(x)->ops->getint32(in(x), v); },
    [](XDR *x, const int32_t *v) { return in(x)->ops->putint32(in(x), v); },
};

// A kind that reads zero units forever and cannot tell how much is left: only
// the primitives' own limits stop a hostile count here.
const xdr_ops kEndlessOps = {
    [](XDR *, long *v) { *v = 0; return 1; },
    [](XDR *, const long *) { return 1; },
    [](XDR *, char *d, unsigned n) { std::memset(d, 0, n); return 1; },
    [](XDR *, const char *, unsigned) { return 1; },
    [](XDR *) { return ~0u; },
    [](XDR *, unsigned) { return 0; },
    [](XDR *, unsigned) -> int32_t * { return nullptr; },
    [](XDR *) {},
    [](XDR *x, int32_t *v) {
        // The first unit read is the hostile count; the rest are zero.
        *v = static_cast<int32_t>(reinterpret_cast<uintptr_t>(x->base));
        // The count is handed out once. A test that decodes again from the same record must store
        // it in base again first, or it reads a count of zero.
        x->base = nullptr;
        return 1;
    },
    [](XDR *, const int32_t *) { return 1; },
};

// Memory gives the primitives the stream they are built with, Forwarding a table they have not
// seen, and ForwardingNoInline also takes away direct buffer access, so the slower route is tested
// with the same data.
enum class Kind { Memory, Forwarding, ForwardingNoInline };

const char *kind_name(Kind k) {
    switch (k) {
    case Kind::Memory: return "memory";
    case Kind::Forwarding: return "forwarding";
    default: return "forwarding-no-inline";
    }
}

// A stream of the given kind over a buffer.
struct Stream {
    // For the memory kind x is the whole stream and f stays unused; for the others x is a shell
    // around f.
    XDR x{};
    Forwarding f;
    Stream(Kind k, char *buf, unsigned size, unsigned mode) {
        if (k == Kind::Memory) {
            slxdrmem_create(nullptr, &x, buf, size, mode);
            return;
        }
        // The inner stream gets the same mode as the outer one, so both records agree whichever of
        // them is looked at.
        slxdrmem_create(nullptr, &f.inner, buf, size, mode);
        f.noInline = k == Kind::ForwardingNoInline;
        x.mode = mode;
        x.ops = &kForwardingOps;
        // Ties x to the address of f inside this object. A copied Stream would keep pointing at
        // the first one's f, so it must stay where it was built.
        x.position = reinterpret_cast<char *>(&f);
        x.state = nullptr;
    }
    // Asks through the table because the position field means something else for the forwarding
    // kinds.
    unsigned pos() { return x.ops->getpos(&x); }
};

// Free mode moves no bytes, so a stream with no buffer and size 0 is enough. The record refers to
// nothing else and can be returned by value.
XDR free_stream() {
    XDR x;
    slxdrmem_create(nullptr, &x, nullptr, 0, XDR_FREE);
    return x;
}

// Encodes with fn into a buffer prefilled with 0xAA (so padding that is not
// written shows) and returns the bytes written.
Bytes encode_with(Kind k, const std::function<int(XDR *)> &fn, size_t room = 1 << 16) {
    // The default room of 65536 bytes is far more than the cases in this program need, so a
    // failure points at the codec and not at the space.
    std::vector<char> buf(room, static_cast<char>(0xAA));
    Stream s(k, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    EXPECT_EQ(fn(&s.x), 1);
    // The stream's own position decides how many bytes count as written; the 0xAA filling after it
    // is cut off.
    return Bytes(buf.begin(), buf.begin() + s.pos());
}

// Decodes bytes with fn; expects success and every byte consumed.
void decode_with(Kind k, const Bytes &wire, const std::function<int(XDR *)> &fn) {
    // Works on a copy that is gone on return, so what fn decodes must not point into it.
    std::vector<char> buf(wire.begin(), wire.end());
    Stream s(k, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    EXPECT_EQ(fn(&s.x), 1);
    // Catches a decoder that succeeds but leaves padding or trailing units unread.
    EXPECT_EQ(s.pos(), wire.size());
}

Bytes from_hex(const std::string &h) {
    Bytes b;
    // Takes two digits at a time, so "0000002a" gives 0, 0, 0, 42. A single digit left over at the
    // end is ignored, and text that is not hex makes stoul throw.
    for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoul(h.substr(i, 2), nullptr, 16)));
    return b;
}

std::vector<std::string> split(const std::string &s, char sep) {
    // Empty text gives an empty list, which is how a row describes an array with no elements. An
    // empty item between two separators is kept, but one after a final separator is not.
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::string cur;
    std::istringstream is(s);
    while (std::getline(is, cur, sep)) out.push_back(cur);
    return out;
}

// ---------------------------------------------------------------------------
// Golden wire bytes.

struct Row {
    // All four are text: wire is hex, and input and decoded are read according to kind.
    std::string kind, input, wire, decoded;
};

std::vector<Row> golden_rows() {
    // The expected bytes come from running the Python script, so the codecs are checked against a
    // second implementation and not against their own output.
    std::string out = run_program({TQ_PYTHON, TQ_SOURCE_DIR "/tests/golden/xdr_primitives.py"}, "");
    std::vector<Row> rows;
    std::istringstream is(out);
    std::string line;
    while (std::getline(is, line)) {
        std::vector<std::string> f;
        size_t at = 0;
        // Splits by hand because empty fields matter: an empty string has an empty input, and a
        // line that ends in a tab has an empty last field. The split helper would drop that one
        // and leave three fields.
        for (;;) {
            size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        // A malformed line is reported and skipped, so the rest of the rows are still tested.
        if (f.size() == 4) rows.push_back({f[0], f[1], f[2], f[3]});
        else ADD_FAILURE() << "bad golden line: " << line;
    }
    return rows;
}

template <typename T>
T parse_int(const std::string &s) {
    // Signed and unsigned types need different parsers: the largest 64-bit unsigned value is out
    // of range for stoll. The value is read at 64 bits and then narrowed to T.
    if constexpr (std::is_signed_v<T>) return static_cast<T>(std::stoll(s));
    else return static_cast<T>(std::stoull(s));
}

// One scalar case: encode the input (when given) and decode the wire bytes.
template <typename T, typename Parse>
void scalar_case(Kind k, const Row &r, int (*codec)(XDR *, T *), Parse parse) {
    Bytes wire = from_hex(r.wire);
    // A lone "-" marks a row that is only decoded, for wire bytes that encoding would not produce.
    // A negative number such as "-5" is longer and does not match.
    if (r.input != "-") {
        T v = parse(r.input);
        EXPECT_EQ(hex(encode_with(k, [&](XDR *x) { return codec(x, &v); })), r.wire);
    }
    T got{};
    decode_with(k, wire, [&](XDR *x) { return codec(x, &got); });
    // The expected value is parsed from its own column because it can differ from the input.
    T want = parse(r.decoded);
    // Compares bytes, not values: 0.0 and -0.0 are equal under == but must be told apart here, and
    // a NaN is not equal even to itself.
    EXPECT_EQ(0, std::memcmp(&got, &want, sizeof(T))) << "decoded " << got;
}

template <typename T>
std::vector<T> parse_list(const std::string &s, T (*parse)(const std::string &)) {
    std::vector<T> v;
    for (auto &p : split(s, ',')) v.push_back(parse(p));
    return v;
}

// Reads a long and narrows it to int; the rows are expected to hold values in range.
int int_of(const std::string &s) { return static_cast<int>(std::stol(s)); }
unsigned uint_of(const std::string &s) { return static_cast<unsigned>(std::stoul(s)); }
double double_of(const std::string &s) { return std::strtod(s.c_str(), nullptr); }
// Reads the text as a double and rounds it to float.
float float_of(const std::string &s) { return static_cast<float>(std::strtod(s.c_str(), nullptr)); }

template <typename T>
void array_case(Kind k, const Row &r, T (*parse)(const std::string &), xdrproc_t codec) {
    std::vector<T> items = parse_list(r.input, parse);
    char *p = reinterpret_cast<char *>(items.data());
    unsigned n = static_cast<unsigned>(items.size());
    // The array codec takes the address of the pointer and of the count, because decoding may set
    // both. Encoding only reads them, so p can point into the vector. The maximum of ~0u turns the
    // count limit off.
    EXPECT_EQ(hex(encode_with(k, [&](XDR *x) { return tq_xdr_array(x, &p, &n, ~0u, sizeof(T), codec); })),
              r.wire);
    // A null pointer asks the decoder to allocate the block.
    char *got = nullptr;
    unsigned gotN = 0;
    decode_with(k, from_hex(r.wire), [&](XDR *x) { return tq_xdr_array(x, &got, &gotN, ~0u, sizeof(T), codec); });
    // Has to stop here on a mismatch, since the comparison below reads gotN elements from both
    // sides.
    ASSERT_EQ(gotN, items.size());
    // No elements means no allocation, so the pointer is still null.
    if (gotN == 0) EXPECT_EQ(got, nullptr);
    else EXPECT_EQ(0, std::memcmp(got, items.data(), gotN * sizeof(T)));
    // The block belongs to this test, and free mode is what releases it. It needs the count the
    // decoder stored, and it also has to accept the null pointer of an empty array.
    XDR f = free_stream();
    EXPECT_EQ(tq_xdr_array(&f, &got, &gotN, ~0u, sizeof(T), codec), 1);
    EXPECT_EQ(got, nullptr);
}

using Case = std::function<void(Kind, const Row &)>;

const std::map<std::string, Case> &cases() {
    // Built on the first call and shared afterwards. The keys are the names in the first column of
    // the rows; a new kind in the script needs an entry here, or the test stops at it.
    static const std::map<std::string, Case> m = {
        {"int", [](Kind k, const Row &r) { scalar_case<int>(k, r, tq_xdr_int, parse_int<int>); }},
        {"enum", [](Kind k, const Row &r) { scalar_case<int>(k, r, tq_xdr_enum, parse_int<int>); }},
        {"u_int", [](Kind k, const Row &r) { scalar_case<unsigned>(k, r, tq_xdr_u_int, parse_int<unsigned>); }},
        {"long", [](Kind k, const Row &r) { scalar_case<long>(k, r, tq_xdr_long, parse_int<long>); }},
        {"u_long",
         [](Kind k, const Row &r) { scalar_case<unsigned long>(k, r, tq_xdr_u_long, parse_int<unsigned long>); }},
        {"short", [](Kind k, const Row &r) { scalar_case<short>(k, r, tq_xdr_short, parse_int<short>); }},
        {"u_short",
         [](Kind k, const Row &r) { scalar_case<unsigned short>(k, r, tq_xdr_u_short, parse_int<unsigned short>); }},
        {"char", [](Kind k, const Row &r) { scalar_case<char>(k, r, tq_xdr_char, parse_int<char>); }},
        {"u_char",
         [](Kind k, const Row &r) { scalar_case<unsigned char>(k, r, tq_xdr_u_char, parse_int<unsigned char>); }},
        {"bool", [](Kind k, const Row &r) { scalar_case<int>(k, r, tq_xdr_bool, parse_int<int>); }},
        {"hyper", [](Kind k, const Row &r) { scalar_case<int64_t>(k, r, xdr_hyper, parse_int<int64_t>); }},
        {"u_hyper", [](Kind k, const Row &r) { scalar_case<uint64_t>(k, r, xdr_u_hyper, parse_int<uint64_t>); }},
        {"float", [](Kind k, const Row &r) { scalar_case<float>(k, r, tq_xdr_float, float_of); }},
        {"double", [](Kind k, const Row &r) { scalar_case<double>(k, r, tq_xdr_double, double_of); }},
        {"opaque",
         [](Kind k, const Row &r) {
             Bytes data = from_hex(r.input);
             unsigned n = static_cast<unsigned>(data.size());
             EXPECT_EQ(hex(encode_with(k, [&](XDR *x) {
                           // Opaque data has no length on the wire, so both sides must be given
                           // the same n.
                           return tq_xdr_opaque(x, reinterpret_cast<char *>(data.data()), n);
                       })),
                       r.wire);
             // One byte more than the count, filled with a marker: for n = 5 the wire carries 3
             // bytes of padding, and got[5] shows whether any of them was stored. It also keeps
             // the pointer valid when n is 0.
             Bytes got(n + 1, 0xEE);
             decode_with(k, from_hex(r.wire),
                         [&](XDR *x) { return tq_xdr_opaque(x, reinterpret_cast<char *>(got.data()), n); });
             EXPECT_EQ(hex(got.data(), n), r.decoded);
             EXPECT_EQ(got[n], 0xEE) << "wrote past the count";
         }},
        {"bytes",
         [](Kind k, const Row &r) {
             Bytes data = from_hex(r.input);
             char *p = reinterpret_cast<char *>(data.data());
             unsigned n = static_cast<unsigned>(data.size());
             // The count goes out as a unit in front of the data, so unlike opaque data the
             // decoder learns the length from the wire.
             EXPECT_EQ(hex(encode_with(k, [&](XDR *x) { return tq_xdr_bytes(x, &p, &n, ~0u); })), r.wire);
             char *got = nullptr;
             unsigned gotN = 0;
             decode_with(k, from_hex(r.wire), [&](XDR *x) { return tq_xdr_bytes(x, &got, &gotN, ~0u); });
             EXPECT_EQ(hex(reinterpret_cast<uint8_t *>(got), gotN), r.decoded);
             XDR f = free_stream();
             EXPECT_EQ(tq_xdr_bytes(&f, &got, &gotN, ~0u), 1);
             EXPECT_EQ(got, nullptr);
         }},
        {"string",
         [](Kind k, const Row &r) {
             Bytes data = from_hex(r.input);
             // The codec gets no length and relies on the terminator that std::string keeps after
             // its text. A row with a zero byte inside would be cut short there.
             std::string text(data.begin(), data.end());
             char *p = text.data();
             EXPECT_EQ(hex(encode_with(k, [&](XDR *x) { return xdr_wrapstring(x, &p); })), r.wire);
             char *got = nullptr;
             decode_with(k, from_hex(r.wire), [&](XDR *x) { return xdr_wrapstring(x, &got); });
             // Holds for empty text too: a string needs room for its terminator, so decoding
             // allocates where an empty bytes field would not.
             ASSERT_NE(got, nullptr);
             EXPECT_EQ(std::string(got), text);
             EXPECT_EQ(slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_wrapstring), &got), 1);
             EXPECT_EQ(got, nullptr);
         }},
        {"int_array",
         [](Kind k, const Row &r) { array_case<int>(k, r, int_of, reinterpret_cast<xdrproc_t>(tq_xdr_int)); }},
        {"u_int_array",
         [](Kind k, const Row &r) {
             array_case<unsigned>(k, r, uint_of, reinterpret_cast<xdrproc_t>(tq_xdr_u_int));
         }},
        {"double_array",
         [](Kind k, const Row &r) {
             array_case<double>(k, r, double_of, reinterpret_cast<xdrproc_t>(tq_xdr_double));
         }},
        {"int_vector",
         [](Kind k, const Row &r) {
             std::vector<int> items = parse_list(r.input, int_of);
             unsigned n = static_cast<unsigned>(items.size());
             auto codec = reinterpret_cast<xdrproc_t>(tq_xdr_int);
             EXPECT_EQ(hex(encode_with(k, [&](XDR *x) {
                           // A vector has a fixed number of elements and sends no count, only the
                           // elements, so the decoder has to be told n and the storage must
                           // already be there.
                           return tq_xdr_vector(x, reinterpret_cast<char *>(items.data()), n, 4, codec);
                       })),
                       r.wire);
             std::vector<int> got(n);
             decode_with(k, from_hex(r.wire), [&](XDR *x) {
                 return tq_xdr_vector(x, reinterpret_cast<char *>(got.data()), n, 4, codec);
             });
             EXPECT_EQ(got, items);
         }},
        // Float elements go through the bulk word path too.
    };
    return m;
}

class XdrGolden : public ::testing::TestWithParam<Kind> {};

TEST_P(XdrGolden, EveryPrimitiveMatchesPython) {
    // Static, so the script runs once although the test runs for three stream kinds.
    static const std::vector<Row> rows = golden_rows();
    // Without this a script that failed and printed nothing would leave no rows, and the loop
    // would pass without testing anything.
    ASSERT_GT(rows.size(), 100u);
    for (const Row &r : rows) {
        // Rows can be long, so the label on a failure shows only the first 40 characters of each
        // side.
        SCOPED_TRACE(r.kind + " " + r.input.substr(0, 40) + " -> " + r.wire.substr(0, 40));
        auto it = cases().find(r.kind);
        ASSERT_NE(it, cases().end()) << "no case for " << r.kind;
        it->second(GetParam(), r);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, XdrGolden,
                         ::testing::Values(Kind::Memory, Kind::Forwarding, Kind::ForwardingNoInline),
                         [](const auto &info) {
                             std::string n = kind_name(info.param);
                             // Test names may hold only letters, digits and underscores, so
                             // "forwarding-no-inline" becomes "forwarding_no_inline".
                             for (auto &c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

TEST(XdrArray, FloatElementsTakeTheWordPathAndMatchSingleUnits) {
    std::vector<float> v = {1.5f, -0.0f, 3.0e38f};
    char *p = reinterpret_cast<char *>(v.data());
    unsigned n = 3;
    // Encodes the whole array with one call, handing tq_xdr_float over as the element codec.
    Bytes bulk = encode_with(Kind::Memory, [&](XDR *x) {
        return tq_xdr_array(x, &p, &n, ~0u, 4, reinterpret_cast<xdrproc_t>(tq_xdr_float));
    });
    Bytes single = encode_with(Kind::Memory, [&](XDR *x) {
        unsigned c = 3;
        // Writes by hand what the array codec should produce: the count, then one unit per float,
        // which makes 16 bytes for three elements.
        int ok = tq_xdr_u_int(x, &c);
        for (float &f : v) ok = ok && tq_xdr_float(x, &f);
        return ok;
    });
    EXPECT_EQ(hex(bulk), hex(single));
}

// ---------------------------------------------------------------------------
// Modes.

struct Slot {
    // Names the primitive in failure messages.
    const char *name;
    std::function<int(XDR *)> call;
    int freeResult;   // in free mode
    int otherResult;  // in a mode other than 0, 1, 2
};

TEST(XdrModes, FreeAndUnknownModes) {
    // Static storage lets the lambdas below use these variables without capturing them, and makes
    // them start at zero.
    static int i;
    static unsigned u;
    static long l;
    static unsigned long ul;
    static short s;
    static unsigned short us;
    static char c;
    static unsigned char uc;
    static float f;
    static double d;
    static int64_t h;
    static long double q;
    static char fixed[8];
    // A null pointer with a count of zero gives free mode nothing to release, so one pair can
    // serve all the calls.
    static char *none = nullptr;
    static unsigned zero = 0;
    const std::vector<Slot> slots = {
        {"int", [](XDR *x) { return tq_xdr_int(x, &i); }, 1, 0},
        {"u_int", [](XDR *x) { return tq_xdr_u_int(x, &u); }, 1, 0},
        {"enum", [](XDR *x) { return tq_xdr_enum(x, &i); }, 1, 0},
        {"long", [](XDR *x) { return tq_xdr_long(x, &l); }, 1, 0},
        {"u_long", [](XDR *x) { return tq_xdr_u_long(x, &ul); }, 1, 0},
        {"short", [](XDR *x) { return tq_xdr_short(x, &s); }, 1, 0},
        {"u_short", [](XDR *x) { return tq_xdr_u_short(x, &us); }, 1, 0},
        {"char", [](XDR *x) { return tq_xdr_char(x, &c); }, 1, 0},
        {"u_char", [](XDR *x) { return tq_xdr_u_char(x, &uc); }, 1, 0},
        {"bool", [](XDR *x) { return tq_xdr_bool(x, &i); }, 1, 0},
        {"float", [](XDR *x) { return tq_xdr_float(x, &f); }, 1, 0},
        {"double", [](XDR *x) { return tq_xdr_double(x, &d); }, 1, 0},
        // The hyper family answers 1 in every mode but encode and decode.
        {"hyper", [](XDR *x) { return xdr_hyper(x, &h); }, 1, 1},
        {"u_hyper", [](XDR *x) { return xdr_u_hyper(x, reinterpret_cast<uint64_t *>(&h)); }, 1, 1},
        {"longlong", [](XDR *x) { return xdr_longlong_t(x, reinterpret_cast<long long *>(&h)); }, 1, 1},
        {"u_longlong",
         [](XDR *x) { return xdr_u_longlong_t(x, reinterpret_cast<unsigned long long *>(&h)); }, 1, 1},
        {"quadruple", [](XDR *x) { return xdr_quadruple(x, &q); }, 1, 0},
        {"opaque", [](XDR *x) { return tq_xdr_opaque(x, fixed, 8); }, 1, 0},
        {"bytes", [](XDR *x) { return tq_xdr_bytes(x, &none, &zero, 10); }, 1, 0},
        {"string", [](XDR *x) { return tq_xdr_string(x, &none, 10); }, 1, 0},
        {"array",
         [](XDR *x) { return tq_xdr_array(x, &none, &zero, 10, 4, reinterpret_cast<xdrproc_t>(tq_xdr_int)); }, 1,
         0},
        {"vector",
         [](XDR *x) { return tq_xdr_vector(x, fixed, 2, 4, reinterpret_cast<xdrproc_t>(tq_xdr_int)); }, 1, 0},
        {"reference",
         [](XDR *x) { return xdr_reference(x, &none, 4, reinterpret_cast<xdrproc_t>(tq_xdr_int)); }, 1, 0},
        {"pointer",
         [](XDR *x) { return tq_xdr_pointer(x, &none, 4, reinterpret_cast<xdrproc_t>(tq_xdr_int)); }, 1, 0},
    };
    char buf[64] = {};
    for (const Slot &slot : slots) {
        SCOPED_TRACE(slot.name);
        XDR x;
        slxdrmem_create(nullptr, &x, buf, sizeof buf, XDR_FREE);
        EXPECT_EQ(slot.call(&x), slot.freeResult);
        // A primitive that coded its value and then returned 1 would pass the check on the result
        // but not this one.
        EXPECT_EQ(x.bytesLeft, 64) << "free mode moved the stream";
        // Builds the stream again with a mode value that is neither encode, decode nor free.
        slxdrmem_create(nullptr, &x, buf, sizeof buf, 3);
        EXPECT_EQ(slot.call(&x), slot.otherResult);
    }
    // The void codec touches neither argument, so it succeeds without a stream.
    EXPECT_EQ(tq_xdr_void(nullptr, nullptr), 1);
}

TEST(XdrModes, QuadrupleIsNotSupported) {
    // A quadruple takes 16 bytes in XDR, so the failures below are not for lack of room.
    char buf[16] = {};
    long double v = 1;
    for (unsigned mode : {XDR_ENCODE, XDR_DECODE}) {
        XDR x;
        slxdrmem_create(nullptr, &x, buf, sizeof buf, mode);
        EXPECT_EQ(xdr_quadruple(&x, &v), 0);
    }
}

TEST(XdrModes, NullArgumentsFail) {
    char buf[16] = {};
    XDR x;
    slxdrmem_create(nullptr, &x, buf, sizeof buf, XDR_ENCODE);
    // One element against a maximum of 4 passes the count limit, so the later failures come from
    // the null pointer.
    unsigned n = 1;
    char *p = nullptr;
    EXPECT_EQ(tq_xdr_int(nullptr, nullptr), 0);
    EXPECT_EQ(tq_xdr_int(&x, nullptr), 0);
    EXPECT_EQ(tq_xdr_opaque(&x, nullptr, 4), 0);
    EXPECT_EQ(tq_xdr_bytes(&x, nullptr, &n, 4), 0);
    EXPECT_EQ(tq_xdr_bytes(&x, &p, nullptr, 4), 0);
    EXPECT_EQ(tq_xdr_string(&x, nullptr, 4), 0);
    EXPECT_EQ(xdr_netobj(&x, nullptr), 0);
    // Here the element codec is missing, while the pointer to the block and the count are
    // supplied.
    EXPECT_EQ(tq_xdr_array(&x, &p, &n, 4, 4, nullptr), 0);
    EXPECT_EQ(xdr_union(&x, nullptr, nullptr, nullptr, nullptr), 0);
    // Encoding count bytes or elements from a null pointer fails.
    slxdrmem_create(nullptr, &x, buf, sizeof buf, XDR_ENCODE);
    EXPECT_EQ(tq_xdr_bytes(&x, &p, &n, 4), 0);
    // Each call gets a new stream, so space used by an earlier failed call cannot be the reason
    // for the next failure.
    slxdrmem_create(nullptr, &x, buf, sizeof buf, XDR_ENCODE);
    EXPECT_EQ(tq_xdr_array(&x, &p, &n, 4, 4, reinterpret_cast<xdrproc_t>(tq_xdr_int)), 0);
    slxdrmem_create(nullptr, &x, buf, sizeof buf, XDR_ENCODE);
    EXPECT_EQ(xdr_reference(&x, &p, 4, reinterpret_cast<xdrproc_t>(tq_xdr_int)), 0);
    // A stream without operations (a failed creation) codes nothing.
    XDR dead{};
    dead.mode = XDR_DECODE;
    int v;
    EXPECT_EQ(tq_xdr_int(&dead, &v), 0);
}

// ---------------------------------------------------------------------------
// Strings, bytes and bounds.

TEST(XdrString, NullTextEncodesAsEmptyAndDecodesToAllocatedEmpty) {
    char *none = nullptr;
    // A null pointer is sent as length 0, so the wire does not tell it apart from "".
    Bytes wire = encode_with(Kind::Memory, [&](XDR *x) { return tq_xdr_string(x, &none, 10); });
    EXPECT_EQ(hex(wire), "00000000");
    // Encoding must not put an allocated empty string in place of the caller's null.
    EXPECT_EQ(none, nullptr);
    char *got = nullptr;
    decode_with(Kind::Memory, wire, [&](XDR *x) { return tq_xdr_string(x, &got, 10); });
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "");
    // The decoder's block was allocated for the caller, who now releases it.
    std::free(got);
}

TEST(XdrString, LengthAboveMaximumFailsInEveryMode) {
    std::string text(300, 'z');
    char *p = text.data();
    // The text needs 304 bytes with its length unit, so 400 leave room and only the maximum can
    // refuse it.
    std::vector<char> buf(400);
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), 400, XDR_ENCODE);
    EXPECT_EQ(tq_xdr_string(&x, &p, 256), 0);
    // Decode: the wire of that text, decoded with maximum 256.
    slxdrmem_create(nullptr, &x, buf.data(), 400, XDR_ENCODE);
    // Encodes without a tight maximum, so that the buffer really holds all 300 characters for the
    // decode below.
    ASSERT_EQ(xdr_wrapstring(&x, &p), 1);
    char *got = nullptr;
    slxdrmem_create(nullptr, &x, buf.data(), 400, XDR_DECODE);
    // The length on the wire is 300 and is compared with 256 before anything is allocated, so got
    // stays null.
    EXPECT_EQ(tq_xdr_string(&x, &got, 256), 0);
    EXPECT_EQ(got, nullptr);
    // Free: refused as well, the text stays where it is.
    char *owned = strdup(text.c_str());
    XDR f = free_stream();
    // Free mode measures the text and applies the maximum as well. A caller that frees with a
    // smaller maximum than it decoded with keeps the memory.
    EXPECT_EQ(tq_xdr_string(&f, &owned, 256), 0);
    ASSERT_NE(owned, nullptr);
    // A maximum equal to the length is accepted, and this call also releases the copy.
    EXPECT_EQ(tq_xdr_string(&f, &owned, 300), 1);
    EXPECT_EQ(owned, nullptr);
    // Exactly the maximum is accepted.
    text.resize(256);
    p = text.data();
    slxdrmem_create(nullptr, &x, buf.data(), 400, XDR_ENCODE);
    EXPECT_EQ(tq_xdr_string(&x, &p, 256), 1);
}

TEST(XdrString, DecodesIntoCallerStorage) {
    Bytes wire = from_hex("0000000568656c6c6f000000");
    char storage[16];
    std::memset(storage, 'Q', sizeof storage);
    char *p = storage;
    // The maximum is 15, not 16, because the terminator is stored in addition to the text and must
    // fit in the caller's array.
    decode_with(Kind::Memory, wire, [&](XDR *x) { return tq_xdr_string(x, &p, 15); });
    EXPECT_EQ(p, storage);
    EXPECT_STREQ(storage, "hello");
    // "hello" fills indexes 0 to 4 and the terminator index 5. An untouched index 6 shows that the
    // three padding bytes were read but not stored.
    EXPECT_EQ(storage[6], 'Q');
}

TEST(XdrBytes, CountZeroLeavesThePointerAndMaximumBinds) {
    Bytes wire = from_hex("00000000");
    char sentinel[1];
    // Both a null pointer and one to the caller's storage must come back unchanged. A string of
    // length 0, by contrast, gets an allocated block.
    for (char *start : {static_cast<char *>(nullptr), sentinel}) {
        char *p = start;
        unsigned n = 99;
        decode_with(Kind::Memory, wire, [&](XDR *x) { return tq_xdr_bytes(x, &p, &n, 10); });
        EXPECT_EQ(p, start);
        // The starting value of 99 shows that the count really was written.
        EXPECT_EQ(n, 0u);
    }
    // Above the maximum: refused in encode and decode, released in free mode.
    char data[5] = {1, 2, 3, 4, 5};
    char *p = data;
    unsigned n = 5;
    std::vector<char> buf(16);
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), 16, XDR_ENCODE);
    // The buffer has room for the 12 bytes this takes, so the refusal comes from the maximum of 4.
    EXPECT_EQ(tq_xdr_bytes(&x, &p, &n, 4), 0);
    slxdrmem_create(nullptr, &x, buf.data(), 16, XDR_ENCODE);
    ASSERT_EQ(tq_xdr_bytes(&x, &p, &n, 5), 1);
    char *got = nullptr;
    slxdrmem_create(nullptr, &x, buf.data(), 16, XDR_DECODE);
    EXPECT_EQ(tq_xdr_bytes(&x, &got, &n, 4), 0);
    EXPECT_EQ(got, nullptr);
    char *owned = static_cast<char *>(std::malloc(5));
    // Set again because the decode above was given the same variable. Free mode ignores the
    // maximum here, unlike for strings, so data that is over the limit can still be released.
    n = 5;
    XDR f = free_stream();
    EXPECT_EQ(tq_xdr_bytes(&f, &owned, &n, 4), 1);
    EXPECT_EQ(owned, nullptr);
}

TEST(XdrBytes, DecodesIntoCallerStorageAndNetobjBoundIs1024) {
    // Count 3, "abc" and one padding byte of 0xff. The padding is consumed whatever its value is.
    Bytes wire = from_hex("00000003616263ff");
    char storage[4] = {'x', 'x', 'x', 'x'};
    char *p = storage;
    unsigned n = 0;
    decode_with(Kind::Memory, wire, [&](XDR *x) { return tq_xdr_bytes(x, &p, &n, 8); });
    EXPECT_EQ(p, storage);
    // The last byte is still 'x', so the padding was not copied into the caller's storage.
    EXPECT_EQ(std::string(storage, 4), "abcx");

    // One byte longer than the bound, so both lengths tried below describe memory that exists.
    std::vector<char> data(1025, 'n');
    netobj obj{1024, data.data()};
    std::vector<char> buf(2048);
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), 2048, XDR_ENCODE);
    EXPECT_EQ(xdr_netobj(&x, &obj), 1);
    obj.n_len = 1025;
    slxdrmem_create(nullptr, &x, buf.data(), 2048, XDR_ENCODE);
    // 1025 bytes with padding and length take 1032, which fits into 2048, so the bound of 1024 is
    // what refuses it.
    EXPECT_EQ(xdr_netobj(&x, &obj), 0);
}

// ---------------------------------------------------------------------------
// Hostile counts and lengths: decoders allocate no more than the bytes that
// arrived justify. A decoder that allocated would have attached the block
// to the object (nothing is undone on failure), so a pointer still null after
// the failure shows that nothing was allocated.

TEST(XdrHostile, AllBitsLengthStringFailsOnEveryStream) {
    // With one byte added for the terminator this length wraps to 0 in 32 bits. A decoder that
    // missed that would ask for an empty block and then write far outside it.
    Bytes wire = from_hex("ffffffff00000000");
    for (Kind k : {Kind::Memory, Kind::Forwarding}) {
        std::vector<char> buf(wire.begin(), wire.end());
        Stream s(k, buf.data(), 8, XDR_DECODE);
        char *got = nullptr;
        EXPECT_EQ(tq_xdr_string(&s.x, &got, ~0u), 0) << kind_name(k);
        EXPECT_EQ(got, nullptr);
    }
    // Even where the stream cannot tell how much is left.
    XDR x{};
    x.mode = XDR_DECODE;
    x.ops = &kEndlessOps;
    // The pointer field carries a number here, not an address: the endless stream returns it as
    // the first unit.
    x.base = reinterpret_cast<char *>(uintptr_t{0xFFFFFFFF});
    char *got = nullptr;
    EXPECT_EQ(tq_xdr_string(&x, &got, ~0u), 0);
    EXPECT_EQ(got, nullptr);
    // A caller's buffer is not written at the wrapped index either.
    char storage[4] = {'k', 'k', 'k', 'k'};
    char *p = storage;
    // The earlier decode used up the stored count, so it is put back for the second attempt.
    x.base = reinterpret_cast<char *>(uintptr_t{0xFFFFFFFF});
    EXPECT_EQ(tq_xdr_string(&x, &p, ~0u), 0);
    // With caller storage there is no allocation that could fail, so the check on the length alone
    // has to prevent the write.
    EXPECT_EQ(std::string(storage, 4), "kkkk");
}

TEST(XdrHostile, LengthsBeyondTheBytesLeftFailBeforeAllocating) {
    struct Case {
        const char *name;
        const char *wire;
        std::function<int(XDR *, char **)> decode;
    };
    int calls = 0;
    // The codec must be a plain function pointer, so its lambda cannot capture anything and
    // reaches the counter through a static pointer.
    static int *callCounter;
    callCounter = &calls;
    auto countingInt = [](XDR *x, void *v) {
        ++*callCounter;
        return tq_xdr_int(x, static_cast<int *>(v));
    };
    static xdrproc_t counting;
    // The plus sign turns the lambda into a function pointer. Being a function of its own, it is
    // called for each element and can count.
    counting = +countingInt;
    unsigned n = 0;
    // The shorter cases miss by little: the five characters of "string" all arrived, but their
    // three padding bytes did not. In "array huge", 0x3fffffff elements need at least 0xfffffffc
    // bytes on the wire, just below the point where 32 bits wrap, while 8 arrived.
    const std::vector<Case> cases = {
        // 9 bytes claimed, 8 arrived (the padding must arrive too).
        {"bytes", "000000096162636465666768", [&](XDR *x, char **p) { return tq_xdr_bytes(x, p, &n, ~0u); }},
        {"bytes huge", "7fffffff61626364", [&](XDR *x, char **p) { return tq_xdr_bytes(x, p, &n, ~0u); }},
        {"string", "000000056162636465", [&](XDR *x, char **p) { return tq_xdr_string(x, p, ~0u); }},
        {"string huge", "fffffff0", [&](XDR *x, char **p) { return tq_xdr_string(x, p, ~0u); }},
        // Three elements need at least 12 bytes; 8 arrived.
        {"array", "000000030000000100000002",
         [&](XDR *x, char **p) { return tq_xdr_array(x, p, &n, ~0u, 4, counting); }},
        {"array huge", "3fffffff0000000100000002",
         [&](XDR *x, char **p) { return tq_xdr_array(x, p, &n, ~0u, 1000, counting); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes wire = from_hex(c.wire);
        std::vector<char> buf(wire.begin(), wire.end());
        XDR x;
        slxdrmem_create(nullptr, &x, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
        // Null at the start of each case; if it is still null afterwards, no block was attached.
        char *p = nullptr;
        calls = 0;
        EXPECT_EQ(c.decode(&x, &p), 0);
        EXPECT_EQ(p, nullptr);
        // The array is refused before its first element is decoded, not when the data runs out.
        EXPECT_EQ(calls, 0);
    }
    // Just enough is accepted.
    Bytes wire = from_hex("000000020000000100000002");
    char *p = nullptr;
    // Two elements need 8 bytes and exactly 8 follow the count, so the check must not refuse a
    // count that just fits.
    decode_with(Kind::Memory, wire, [&](XDR *x) { return tq_xdr_array(x, &p, &n, ~0u, 4, counting); });
    EXPECT_EQ(n, 2u);
    XDR f = free_stream();
    EXPECT_EQ(tq_xdr_array(&f, &p, &n, ~0u, 4, counting), 1);
}

TEST(XdrHostile, ArrayTotalSizeBeyond32BitsFailsOnEveryStream) {
    XDR x{};
    x.mode = XDR_DECODE;
    x.ops = &kEndlessOps;
    // The endless stream cannot say how much is left, so this case depends on the check of count
    // times element size.
    x.base = reinterpret_cast<char *>(uintptr_t{0x40000000});  // count
    char *p = nullptr;
    unsigned n = 0;
    // 0x40000000 elements of 4 bytes: 2^32, one beyond the 32-bit range.
    EXPECT_EQ(tq_xdr_array(&x, &p, &n, ~0u, 4, reinterpret_cast<xdrproc_t>(tq_xdr_int)), 0);
    EXPECT_EQ(p, nullptr);
    // The count is stored before the size is checked. After a failure it can be large while the
    // pointer is null, so it must not be used alone.
    EXPECT_EQ(n, 0x40000000u);
}

// ---------------------------------------------------------------------------
// Arrays, references, pointers and unions.

TEST(XdrArray, FreeModeReleasesEvenAboveTheMaximum) {
    // The middle entry stays null, which free mode must accept as a string with nothing to
    // release.
    char **texts = static_cast<char **>(std::calloc(3, sizeof(char *)));
    texts[0] = strdup("a");
    texts[2] = strdup("ccc");
    char *p = reinterpret_cast<char *>(texts);
    unsigned n = 3;
    XDR f = free_stream();
    // The maximum of 1 is below the count of 3. Refusing here would leak the block and its
    // strings, so free mode goes over all the elements whatever the limit.
    EXPECT_EQ(tq_xdr_array(&f, &p, &n, 1, sizeof(char *), reinterpret_cast<xdrproc_t>(xdr_wrapstring)), 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(n, 3u);  // the count stays
}

TEST(XdrArray, DecodesIntoCallerStorageAndStopsAtTheFirstFailure) {
    // Count 3, then two ints; the third is missing.
    Bytes wire = from_hex("00000003000000070000000800");
    std::vector<char> buf(wire.begin(), wire.end());
    // The value -1 does not occur on the wire, so it marks elements that were not decoded.
    int storage[3] = {-1, -1, -1};
    char *p = reinterpret_cast<char *>(storage);
    unsigned n = 0;
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    // The count passes the check: 12 bytes may follow (13 arrived in all).
    auto generic = +[](XDR *s, void *v) { return tq_xdr_int(s, static_cast<int *>(v)); };
    // After the count 9 bytes follow: two ints and one stray byte. The third element fails, and
    // the two decoded before it stay in the caller's array.
    EXPECT_EQ(tq_xdr_array(&x, &p, &n, 3, 4, generic), 0);
    EXPECT_EQ(p, reinterpret_cast<char *>(storage));
    EXPECT_EQ(storage[0], 7);
    EXPECT_EQ(storage[1], 8);
    EXPECT_EQ(storage[2], -1);
    // The bulk path fails the same way.
    storage[0] = storage[1] = -1;
    slxdrmem_create(nullptr, &x, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    // Passing tq_xdr_int itself selects the word path, which has to leave the same partial result
    // as the call per element.
    EXPECT_EQ(tq_xdr_array(&x, &p, &n, 3, 4, reinterpret_cast<xdrproc_t>(tq_xdr_int)), 0);
    EXPECT_EQ(storage[0], 7);
    EXPECT_EQ(storage[1], 8);
    EXPECT_EQ(storage[2], -1);
    // A count above the maximum fails in decode.
    slxdrmem_create(nullptr, &x, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    EXPECT_EQ(tq_xdr_array(&x, &p, &n, 2, 4, generic), 0);
}

TEST(XdrArray, DecodedBlockIsZeroFilledBeforeElementsAreCoded) {
    // Elements of 8 bytes of which the codec fills only the first 4.
    Bytes wire = from_hex("000000020000000500000006");
    char *p = nullptr;
    unsigned n = 0;
    decode_with(Kind::Memory, wire, [&](XDR *x) {
        // The element size is 8 though the codec fills 4 bytes, so the second value belongs at
        // offset 8. Copying the words in as one packed run would put the 6 into words[1].
        return tq_xdr_array(x, &p, &n, ~0u, 8, reinterpret_cast<xdrproc_t>(tq_xdr_int));
    });
    ASSERT_NE(p, nullptr);
    int32_t words[4];
    std::memcpy(words, p, 16);
    EXPECT_EQ(words[0], 5);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 6);
    EXPECT_EQ(words[3], 0);
    std::free(p);
}

// Both pointers are owned by the node once it is decoded: name by the string codec, next by the
// pointer codec.
struct Node {
    int value;
    char *name;
    Node *next;
};

// One function serves all three modes, as each codec it calls looks at the stream's mode. It stops
// at the first part that fails and leaves what came before in place. The recursion goes through
// tq_xdr_pointer, which ends it at an absent next.
int xdr_node(XDR *x, void *v) {
    Node *n = static_cast<Node *>(v);
    return tq_xdr_int(x, &n->value) && xdr_wrapstring(x, &n->name) &&
           tq_xdr_pointer(x, reinterpret_cast<char **>(&n->next), sizeof(Node), xdr_node);
}

TEST(XdrPointer, ChainRoundTripsAndFreeModeReleasesIt) {
    // Built from the last node back so that each can point to its successor. The last name is
    // null, which goes out as length 0.
    Node c{3, nullptr, nullptr}, b{2, const_cast<char *>("bee"), &c}, a{1, const_cast<char *>("a"), &b};
    Bytes wire = encode_with(Kind::Memory, [&](XDR *x) { return xdr_node(x, &a); });
    // 1 "a" present 2 "bee" present 3 "" absent
    EXPECT_EQ(hex(wire), "00000001" "00000001" "61000000" "00000001"
                         "00000002" "00000003" "62656500" "00000001"
                         "00000003" "00000000" "00000000");
    // Must start zeroed: a pointer that is not null would be taken as storage supplied by the
    // caller.
    Node got{};
    decode_with(Kind::Memory, wire, [&](XDR *x) { return xdr_node(x, &got); });
    ASSERT_NE(got.next, nullptr);
    ASSERT_NE(got.next->next, nullptr);
    EXPECT_EQ(got.next->next->value, 3);
    EXPECT_STREQ(got.next->name, "bee");
    // The name that was null before encoding comes back as an allocated empty string.
    EXPECT_STREQ(got.next->next->name, "");
    EXPECT_EQ(got.next->next->next, nullptr);
    // Releases the names and the chained nodes. The first node is a local variable; only what it
    // points to is released.
    EXPECT_EQ(slxdr_free(nullptr, xdr_node, &got), 1);
    EXPECT_EQ(got.next, nullptr);
    EXPECT_EQ(got.name, nullptr);
}

TEST(XdrPointer, PartialDecodeIsReleasedByFreeMode) {
    // The second node's name is cut short.
    Bytes wire = from_hex("00000001" "00000001" "61000000" "00000001" "00000002" "00000009" "6263");
    std::vector<char> buf(wire.begin(), wire.end());
    XDR x;
    slxdrmem_create(nullptr, &x, buf.data(), static_cast<unsigned>(buf.size()), XDR_DECODE);
    Node got{};
    // The name claims 9 bytes and 2 arrived, so decoding fails inside the second node, after that
    // node was allocated and linked.
    EXPECT_EQ(xdr_node(&x, &got), 0);
    ASSERT_NE(got.next, nullptr);  // kept, zero-filled where not decoded
    EXPECT_EQ(got.next->value, 2);
    EXPECT_EQ(got.next->name, nullptr);
    // A failed decode cleans up nothing itself, so the caller has to run free mode on the object.
    // That works because the parts not reached are null.
    EXPECT_EQ(slxdr_free(nullptr, xdr_node, &got), 1);
    EXPECT_EQ(got.next, nullptr);
}

TEST(XdrReference, DecodesIntoSuppliedObjectOrAllocatesZeroFilled) {
    Bytes wire = from_hex("0000002a");
    int mine = 0;
    // Points at the test's own variable, so decoding has to fill that one and not allocate.
    int *p = &mine;
    decode_with(Kind::Memory, wire, [&](XDR *x) {
        return xdr_reference(x, reinterpret_cast<char **>(&p), sizeof(int), reinterpret_cast<xdrproc_t>(tq_xdr_int));
    });
    EXPECT_EQ(p, &mine);
    EXPECT_EQ(mine, 42);
    int *q = nullptr;
    decode_with(Kind::Memory, wire, [&](XDR *x) {
        return xdr_reference(x, reinterpret_cast<char **>(&q), sizeof(int), reinterpret_cast<xdrproc_t>(tq_xdr_int));
    });
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(*q, 42);
    XDR f = free_stream();
    // Done only for q, whose block the decoder allocated. Free mode on p would try to release a
    // local variable.
    EXPECT_EQ(xdr_reference(&f, reinterpret_cast<char **>(&q), sizeof(int), reinterpret_cast<xdrproc_t>(tq_xdr_int)),
              1);
    EXPECT_EQ(q, nullptr);
    // Absent pointer: decoding sets the caller's pointer to null.
    int *r = &mine;
    // The flag of 0 clears only the pointer and the object behind it is not released, so a caller
    // with an allocated object there needs another pointer to it.
    decode_with(Kind::Memory, from_hex("00000000"), [&](XDR *x) {
        return tq_xdr_pointer(x, reinterpret_cast<char **>(&r), sizeof(int), reinterpret_cast<xdrproc_t>(tq_xdr_int));
    });
    EXPECT_EQ(r, nullptr);
}

TEST(XdrUnion, ArmsDefaultAndNoMatch) {
    // The entry with a null procedure ends the list. The arms need no order, and the discriminant
    // may be negative.
    const xdr_discrim arms[] = {
        {1, reinterpret_cast<xdrproc_t>(tq_xdr_int)},
        {-2, reinterpret_cast<xdrproc_t>(tq_xdr_double)},
        {7, reinterpret_cast<xdrproc_t>(tq_xdr_void)},
        {0, nullptr},
    };
    // All arms share this storage; the double member gives it the alignment that the largest arm
    // needs when it is reached through raw.
    union {
        int i;
        double d;
        char raw[8];
    } u;
    struct Case {
        int disc;
        xdrproc_t dflt;
        int result;
        const char *wire;
    };
    const Case cases[] = {
        {1, nullptr, 1, "00000001" "00000005"},
        {-2, nullptr, 1, "fffffffe" "4014000000000000"},
        {7, nullptr, 1, "00000007"},
        {9, reinterpret_cast<xdrproc_t>(tq_xdr_int), 1, "00000009" "00000005"},
        // No arm and no default: fails once the discriminant went out.
        {9, nullptr, 0, "00000009"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.disc);
        // Fills the member that the chosen arm will read. 5.0 is 0x4014000000000000 as a double,
        // the bytes expected in the table.
        if (c.disc == -2) u.d = 5.0;
        else u.i = 5;
        // A copy, because the codec takes the discriminant by address and the table is const.
        int d = c.disc;
        std::vector<char> buf(32, 0);
        XDR x;
        slxdrmem_create(nullptr, &x, buf.data(), 32, XDR_ENCODE);
        EXPECT_EQ(xdr_union(&x, &d, u.raw, arms, c.dflt), c.result);
        // Checked for the failing case too: the discriminant has already been written when no arm
        // is found, so a refused union still leaves 4 bytes in the stream.
        EXPECT_EQ(hex(reinterpret_cast<uint8_t *>(buf.data()), x.ops->getpos(&x)), c.wire);
        // Decoding the same bytes picks the same arm.
        Bytes wire = from_hex(c.wire);
        std::vector<char> rd(wire.begin(), wire.end());
        slxdrmem_create(nullptr, &x, rd.data(), static_cast<unsigned>(rd.size()), XDR_DECODE);
        int got = 0;
        // Clears what encoding left behind, so a correct value afterwards must have come from the
        // wire.
        std::memset(u.raw, 0, 8);
        EXPECT_EQ(xdr_union(&x, &got, u.raw, arms, c.dflt), c.result);
        // The discriminant is stored even when no arm matches, so the caller can see which value
        // was refused.
        EXPECT_EQ(got, c.disc);
        EXPECT_EQ(x.bytesLeft, 0);
        if (c.disc == -2) {
            EXPECT_EQ(u.d, 5.0);
        }
    }
}

}  // namespace
