// ONC RPC call and reply headers against libtirpc's encodings (oracle in a
// separate process), through the inline fast path and the field-by-field
// path; decoding failures, bounded authenticator bodies, the error record of
// a reply, and AUTH_NONE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "oracle.h"
#include "tq/auth.h"
#include "tq/rpc_msg.h"
#include "tq/rpcstate.h"
#include "tq/xdr.h"
#include "tq/xdr_rec.h"

namespace {

// Byte i is the low byte of i*37 + seed*11 + 5, so seed 1 starts 16, 53, 90 and seed 2 starts 27.
// Since 37 is odd, the values repeat only after 256 bytes. A shifted or cut body, or a credential
// swapped with its verifier, therefore shows up in a comparison.
std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + seed * 11 + 5) & 0xff);
    return s;
}

std::string hexs(const std::string &s) { return hex(reinterpret_cast<const uint8_t *>(s.data()), s.size()); }

// Writes the most significant byte first, the order XDR uses for integers. For 401 (0x191) the
// shifts 24, 16, 8, 0 give 00 00 01 91. Signed arguments such as the status constants convert to
// the same 32 bits.
std::string be32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
    return s;
}

// A memory stream, or the same stream with its inline operation refused, so
// that every codec runs both its fast path and its field-by-field path.
struct Stream {
    XDR x{};
    // Lives inside the object because x.ops points at it when inlining is refused. A copied Stream
    // would still point into the original, so pass a Stream by reference and leave it where it was
    // built.
    xdr_ops noInline{};
    Stream(char *buf, unsigned size, unsigned mode, bool inlineAllowed) {
        slxdrmem_create(nullptr, &x, buf, size, mode);
        if (!inlineAllowed) {
            // The whole table is copied before one entry is replaced, so the other operations stay
            // those of the memory stream and its own table is left untouched.
            noInline = *x.ops;
            // A null result tells a codec that no contiguous run of bytes can be had, and it must
            // then move the fields one at a time. The lambda captures nothing, which is what lets
            // it convert to a plain function pointer.
            noInline.inline_ = [](XDR *, unsigned) -> int32_t * { return nullptr; };
            x.ops = &noInline;
        }
    }
    // Counts bytes written or consumed from the stream's own pointers. After an encode it is the
    // length of the wire form, and after a decode it shows whether padding was consumed too.
    unsigned pos() { return static_cast<unsigned>(x.position - x.base); }
};

// These wrappers have the (XDR *, void *) shape that slxdr_free and ar_results.proc are given. The
// cast happens inside the wrapper, because calling a function through a pointer of another type is
// undefined.
int call_codec(XDR *x, void *p) { return xdr_callmsg(x, static_cast<rpc_msg *>(p)); }
int reply_codec(XDR *x, void *p) { return xdr_replymsg(x, static_cast<rpc_msg *>(p)); }
int u_int_codec(XDR *x, void *p) { return tq_xdr_u_int(x, static_cast<unsigned *>(p)); }

struct CallCase {
    uint32_t xid, prog, vers, proc;
    int32_t credFlavor;
    // Raw bytes, possibly with zeros among them, so the length has to come from size() and not
    // from a terminator.
    std::string cred;
    int32_t verfFlavor;
    std::string verf;
};

// The list is static because make_call stores pointers into its strings, and a list returned by
// value would leave those dangling. The body lengths 0, 1, 3, 4, 5, 399 and 400 cover zero to
// three bytes of XDR padding: 5 is padded to 8, 399 to 400. The flavor -1 checks that a negative
// value crosses the wire unchanged.
const std::vector<CallCase> &call_cases() {
    static const std::vector<CallCase> cases = {
        {0x01020304, 100000, 4, 3, 0, "", 0, ""},
        {7, 0x20000001, 1, 2, 1, "a", 0, ""},
        {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 6, pattern(5, 1), 6, pattern(4, 2)},
        {42, 390620, 17, 1, 3, pattern(400, 3), 3, pattern(400, 4)},
        {43, 390620, 17, 9, -1, pattern(3, 5), 2, pattern(399, 6)},
    };
    return cases;
}

// Builds a message that borrows the bodies of c, so c must outlive it. The const_cast is there
// because oa_base is a plain char pointer; the message is meant for encoding, which reads the
// bodies.
rpc_msg make_call(const CallCase &c) {
    rpc_msg m{};
    m.rm_xid = c.xid;
    m.rm_direction = CALL;
    m.rm_call.cb_rpcvers = RPC_MSG_VERSION;
    m.rm_call.cb_prog = c.prog;
    m.rm_call.cb_vers = c.vers;
    m.rm_call.cb_proc = c.proc;
    m.rm_call.cb_cred = {c.credFlavor, const_cast<char *>(c.cred.data()), static_cast<uint32_t>(c.cred.size())};
    m.rm_call.cb_verf = {c.verfFlavor, const_cast<char *>(c.verf.data()), static_cast<uint32_t>(c.verf.size())};
    return m;
}

// The oracle's input fields are separated by spaces. An empty body written as nothing would make
// the following fields appear to move up by one, so a dash holds its place.
std::string hex_or_dash(const std::string &s) { return s.empty() ? "-" : hexs(s); }

// Reply cases as the oracle's input line, and the same reply in memory.
struct ReplyCase {
    std::string line;
    // Holds no pointers to the verifier or the result. The cases are copied into a vector that may
    // grow, and a pointer into a string taken earlier could dangle, so the test sets those
    // pointers once the list is complete.
    rpc_msg msg;
    unsigned result;
    std::string verf;
};

std::vector<ReplyCase> reply_cases() {
    std::vector<ReplyCase> out;
    // The text in extra and the numbers a and b describe the same tail of the reply and must
    // agree, as " 3 5" does with 3 and 5. The first goes to the oracle and the second into the
    // message, so a mismatch between them would look like a codec error.
    auto accepted = [&](uint32_t xid, int32_t flavor, const std::string &verf, int32_t stat,
                        const std::string &extra, uint32_t a, uint32_t b) {
        ReplyCase r{};
        r.verf = verf;
        std::ostringstream line;
        line << "accepted " << xid << " " << flavor << " " << hex_or_dash(verf) << " " << stat << extra;
        r.line = line.str();
        r.msg.rm_xid = xid;
        r.msg.rm_direction = REPLY;
        r.msg.rm_reply.rp_stat = MSG_ACCEPTED;
        r.msg.acpted_rply.ar_verf.oa_flavor = flavor;
        r.msg.acpted_rply.ar_stat = stat;
        if (stat == PROG_MISMATCH) {
            r.msg.acpted_rply.ar_vers.low = a;
            r.msg.acpted_rply.ar_vers.high = b;
        }
        // Stored whatever the status is, but the test uses it only for SUCCESS, where a is the
        // unsigned result that follows the header.
        r.result = a;
        out.push_back(r);
    };
    // For RPC_MISMATCH a and b are the lowest and highest version; for another reject status a is
    // the reason and b is ignored. There is no verifier, since a denied reply carries none.
    auto denied = [&](uint32_t xid, int32_t stat, const std::string &extra, uint32_t a, uint32_t b) {
        ReplyCase r{};
        r.line = "denied " + std::to_string(xid) + " " + std::to_string(stat) + extra;
        r.msg.rm_xid = xid;
        r.msg.rm_direction = REPLY;
        r.msg.rm_reply.rp_stat = MSG_DENIED;
        r.msg.rjcted_rply.rj_stat = stat;
        if (stat == RPC_MISMATCH) {
            r.msg.rjcted_rply.rj_vers.low = a;
            r.msg.rjcted_rply.rj_vers.high = b;
        } else {
            r.msg.rjcted_rply.rj_why = static_cast<int32_t>(a);
        }
        out.push_back(r);
    };
    accepted(1, 0, "", SUCCESS, " 3405691582", 3405691582u, 0);
    accepted(2, 1, pattern(3, 7), SUCCESS, " 17", 17, 0);
    accepted(3, 6, pattern(400, 8), SUCCESS, " 0", 0, 0);
    accepted(4, 0, "", PROG_UNAVAIL, "", 0, 0);
    accepted(5, 0, "", PROG_MISMATCH, " 3 5", 3, 5);
    accepted(6, 0, "", PROC_UNAVAIL, "", 0, 0);
    accepted(7, 0, "", GARBAGE_ARGS, "", 0, 0);
    accepted(8, 2, pattern(8, 9), SYSTEM_ERR, "", 0, 0);
    denied(9, RPC_MISMATCH, " 2 2", 2, 2);
    denied(10, AUTH_ERROR, " 1", 1, 0);
    denied(11, AUTH_ERROR, " 5", 5, 0);
    return out;
}

// Sends the whole batch to one oracle process and takes one output line per input line, in the
// same order. Callers compare the counts before indexing, because a missing line would pair later
// cases with the wrong encoding.
std::vector<std::string> oracle_encode(const std::vector<std::string> &lines) {
    std::string in;
    for (auto &l : lines) in += l + "\n";
    std::string out = run_program({TQ_BINARY_DIR "/tests/oracle/rpcmsg_oracle"}, in);
    std::vector<std::string> hexes;
    std::istringstream is(out);
    for (std::string l; std::getline(is, l);) hexes.push_back(l);
    return hexes;
}

std::string unhex(const std::string &h) {
    std::string s;
    // Takes two digits at a time and drops an odd last one. std::stoi throws when a pair does not
    // start with a hex digit, so callers rule out "FAIL" first: "FA" would pass as 250 and "IL"
    // would throw.
    for (size_t i = 0; i + 1 < h.size(); i += 2) s.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return s;
}

TEST(RpcMsg, NullAuthCallIsFortyBytes) {
    rpc_msg m = make_call(call_cases()[0]);
    char buf[64];
    Stream s(buf, sizeof buf, XDR_ENCODE, true);
    ASSERT_TRUE(xdr_callmsg(&s.x, &m));
    EXPECT_EQ(s.pos(), 40u);
    // Ten words of four bytes: xid, direction, RPC version, program, version and procedure, then
    // flavor and length for the credential and again for the verifier. Program 100000 is 0x186a0,
    // and a zero length is followed by no body bytes.
    EXPECT_EQ(hex(reinterpret_cast<uint8_t *>(buf), 40),
              "01020304" "00000000" "00000002" "000186a0" "00000004" "00000003"
              "00000000" "00000000" "00000000" "00000000");
}

TEST(RpcMsg, CallsMatchLibtirpcBothWays) {
    std::vector<std::string> lines;
    for (auto &c : call_cases()) {
        std::ostringstream l;
        l << "call " << c.xid << " " << c.prog << " " << c.vers << " " << c.proc << " " << c.credFlavor << " "
          << hex_or_dash(c.cred) << " " << c.verfFlavor << " " << hex_or_dash(c.verf);
        lines.push_back(l.str());
    }
    auto expected = oracle_encode(lines);
    // A fatal check, because the loop below indexes expected by case number.
    ASSERT_EQ(expected.size(), call_cases().size());
    for (size_t i = 0; i < call_cases().size(); ++i) {
        const CallCase &c = call_cases()[i];
        ASSERT_NE(expected[i], "FAIL");
        std::string wire = unhex(expected[i]);
        for (bool inl : {true, false}) {
            SCOPED_TRACE(testing::Message() << "case " << i << (inl ? " inline" : " field by field"));
            rpc_msg m = make_call(c);
            // The largest case needs 24 bytes of header words plus twice 8 + 400, which is 840, so
            // lack of room cannot be the reason for a failed encode.
            std::vector<char> buf(2048);
            Stream e(buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE, inl);
            ASSERT_TRUE(xdr_callmsg(&e.x, &m));
            EXPECT_EQ(hexs(std::string(buf.data(), e.pos())), expected[i]);

            // Zeroed so that both oa_base pointers are null, which leaves the decoder to provide
            // memory for the bodies. BodiesStayInsideReceiveAreas covers the other case, where the
            // caller supplies the areas.
            rpc_msg d{};
            Stream r(wire.data(), static_cast<unsigned>(wire.size()), XDR_DECODE, inl);
            ASSERT_TRUE(xdr_callmsg(&r.x, &d));
            // The decoder has to consume the padding as well. A 5-byte credential takes 8 bytes on
            // the wire, and stopping after 5 would misplace the verifier.
            EXPECT_EQ(r.pos(), wire.size());
            EXPECT_EQ(d.rm_xid, c.xid);
            EXPECT_EQ(d.rm_call.cb_prog, c.prog);
            EXPECT_EQ(d.rm_call.cb_vers, c.vers);
            EXPECT_EQ(d.rm_call.cb_proc, c.proc);
            EXPECT_EQ(d.rm_call.cb_cred.oa_flavor, c.credFlavor);
            // An empty body may leave oa_base null, and a std::string must not be built from a
            // null pointer, hence the empty literal.
            EXPECT_EQ(std::string(d.rm_call.cb_cred.oa_base ? d.rm_call.cb_cred.oa_base : "",
                                  d.rm_call.cb_cred.oa_length), c.cred);
            EXPECT_EQ(d.rm_call.cb_verf.oa_flavor, c.verfFlavor);
            EXPECT_EQ(std::string(d.rm_call.cb_verf.oa_base ? d.rm_call.cb_verf.oa_base : "",
                                  d.rm_call.cb_verf.oa_length), c.verf);
            // Runs the codec again in its freeing mode, which gives back the decoded bodies. The
            // pointer must be null afterwards, so a later use of d cannot reach the released
            // memory.
            EXPECT_TRUE(slxdr_free(nullptr, call_codec, &d));
            EXPECT_EQ(d.rm_call.cb_cred.oa_base, nullptr);
        }
    }
}

TEST(RpcMsg, RepliesMatchLibtirpcBothWays) {
    auto cases = reply_cases();
    std::vector<std::string> lines;
    for (auto &c : cases) lines.push_back(c.line);
    auto expected = oracle_encode(lines);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_NE(expected[i], "FAIL") << cases[i].line;
        std::string wire = unhex(expected[i]);
        for (bool inl : {true, false}) {
            SCOPED_TRACE(testing::Message() << cases[i].line << (inl ? " inline" : " field by field"));
            // Works on a copy, so the pointers set below last for one round. They point into
            // cases, which no longer grows, and into the local result.
            rpc_msg m = cases[i].msg;
            unsigned result = cases[i].result;
            if (m.rm_reply.rp_stat == MSG_ACCEPTED) {
                m.acpted_rply.ar_verf.oa_base = cases[i].verf.data();
                m.acpted_rply.ar_verf.oa_length = static_cast<uint32_t>(cases[i].verf.size());
                if (m.acpted_rply.ar_stat == SUCCESS) {
                    m.acpted_rply.ar_results.where = &result;
                    m.acpted_rply.ar_results.proc = u_int_codec;
                }
            }
            std::vector<char> buf(1024);
            Stream e(buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE, inl);
            ASSERT_TRUE(xdr_replymsg(&e.x, &m));
            EXPECT_EQ(hexs(std::string(buf.data(), e.pos())), expected[i]);

            rpc_msg d{};
            unsigned got = 0;
            // The receiver names the place and the codec for the result before decoding, because
            // the status that decides whether a result follows is itself part of the message.
            d.acpted_rply.ar_results.where = &got;
            d.acpted_rply.ar_results.proc = u_int_codec;
            Stream r(wire.data(), static_cast<unsigned>(wire.size()), XDR_DECODE, inl);
            ASSERT_TRUE(xdr_replymsg(&r.x, &d));
            EXPECT_EQ(r.pos(), wire.size());
            EXPECT_EQ(d.rm_xid, m.rm_xid);
            EXPECT_EQ(d.rm_reply.rp_stat, m.rm_reply.rp_stat);
            // Which half of the reply is meaningful depends on rp_stat, so the fields are compared
            // only within the branch that was decoded.
            if (d.rm_reply.rp_stat == MSG_ACCEPTED) {
                const accepted_reply &a = d.acpted_rply;
                EXPECT_EQ(a.ar_stat, m.acpted_rply.ar_stat);
                EXPECT_EQ(a.ar_verf.oa_flavor, m.acpted_rply.ar_verf.oa_flavor);
                EXPECT_EQ(std::string(a.ar_verf.oa_base ? a.ar_verf.oa_base : "", a.ar_verf.oa_length),
                          cases[i].verf);
                if (a.ar_stat == SUCCESS) {
                    EXPECT_EQ(got, result);
                }
                if (a.ar_stat == PROG_MISMATCH) {
                    EXPECT_EQ(a.ar_vers.low, m.acpted_rply.ar_vers.low);
                    EXPECT_EQ(a.ar_vers.high, m.acpted_rply.ar_vers.high);
                }
            } else {
                const rejected_reply &j = d.rjcted_rply;
                EXPECT_EQ(j.rj_stat, m.rjcted_rply.rj_stat);
                if (j.rj_stat == RPC_MISMATCH) {
                    EXPECT_EQ(j.rj_vers.low, m.rjcted_rply.rj_vers.low);
                    EXPECT_EQ(j.rj_vers.high, m.rjcted_rply.rj_vers.high);
                } else {
                    EXPECT_EQ(j.rj_why, m.rjcted_rply.rj_why);
                }
            }
            EXPECT_TRUE(slxdr_free(nullptr, reply_codec, &d));
        }
    }
}

TEST(RpcMsg, MalformedHeadersFailToDecode) {
    // The six words up to the procedure, 24 bytes. With nullAuths behind it this is a well-formed
    // 40-byte call, so a case that changes one word fails because of that word.
    std::string head = be32(5) + be32(CALL) + be32(2) + be32(100) + be32(1) + be32(0);
    std::string nullAuths = be32(0) + be32(0) + be32(0) + be32(0);
    std::string acceptedOk = be32(9) + be32(REPLY) + be32(MSG_ACCEPTED) + be32(0) + be32(0) + be32(SUCCESS) + be32(1);
    // A body of 401 bytes is followed by its 3 bytes of padding, 404 in all. The data is complete,
    // so the refusal has to come from the length limit and not from running out of input.
    struct Case {
        const char *what;
        // The length 0xffffffff tests the order of the checks: adding 3 in 32 bits to round it up
        // gives 2, and masking to a multiple of four gives 0. The limit has to be applied to the
        // length as received, since a rounded one could pass for an empty body.
        std::string wire;
        bool call;
    } cases[] = {
        {"rpc version 3", be32(5) + be32(CALL) + be32(3) + be32(100) + be32(1) + be32(0) + nullAuths, true},
        {"direction reply", be32(5) + be32(REPLY) + be32(2) + be32(100) + be32(1) + be32(0) + nullAuths, true},
        {"credential of 401", head + be32(1) + be32(401) + std::string(404, 'c') + be32(0) + be32(0), true},
        {"verifier of 401", head + be32(0) + be32(0) + be32(1) + be32(401) + std::string(404, 'v'), true},
        {"credential of all ones", head + be32(1) + be32(0xffffffffu) + std::string(64, 'c'), true},
        {"reply status 2", be32(9) + be32(REPLY) + be32(2) + be32(0) + be32(0), false},
        {"call as reply", be32(9) + be32(CALL) + be32(MSG_ACCEPTED) + be32(0) + be32(0) + be32(SUCCESS) + be32(1), false},
        {"reject status 2", be32(9) + be32(REPLY) + be32(MSG_DENIED) + be32(2) + be32(0) + be32(0), false},
        {"reply verifier of 401", be32(9) + be32(REPLY) + be32(MSG_ACCEPTED) + be32(1) + be32(401) + std::string(404, 'v') + be32(SUCCESS) + be32(1), false},
    };
    for (auto &c : cases) {
        for (bool inl : {true, false}) {
            rpc_msg d{};
            unsigned got = 0;
            if (!c.call) {
                d.acpted_rply.ar_results.where = &got;
                d.acpted_rply.ar_results.proc = u_int_codec;
            }
            std::string wire = c.wire;
            Stream r(wire.data(), static_cast<unsigned>(wire.size()), XDR_DECODE, inl);
            EXPECT_FALSE(c.call ? xdr_callmsg(&r.x, &d) : xdr_replymsg(&r.x, &d)) << c.what << " inline " << inl;
            // A decode may fail after some memory was obtained, for instance when the credential
            // was read and the verifier is cut off. Since d started zeroed, fields that were not
            // reached are null and freeing covers what was filled in.
            slxdr_free(nullptr, c.call ? call_codec : reply_codec, &d);
        }
    }
    // Every proper prefix of a well-formed header fails, and nothing leaks.
    const std::string whole[] = {head + be32(1) + be32(5) + pattern(8, 1) + be32(2) + be32(3) + pattern(4, 2), acceptedOk};
    for (size_t w = 0; w < 2; ++w) {
        // The call is 52 bytes and the reply 28, which makes 80 cuts. At 37 bytes of the call the
        // 5-byte credential is complete but its padding is missing, and at 24 bytes of the reply
        // the status says SUCCESS but no result follows; both must fail.
        for (size_t n = 0; n < whole[w].size(); ++n) {
            for (bool inl : {true, false}) {
                std::string wire = whole[w].substr(0, n);
                rpc_msg d{};
                unsigned got = 0;
                if (w == 1) {
                    d.acpted_rply.ar_results.where = &got;
                    d.acpted_rply.ar_results.proc = u_int_codec;
                }
                Stream r(wire.data(), static_cast<unsigned>(wire.size()), XDR_DECODE, inl);
                EXPECT_FALSE(w == 0 ? xdr_callmsg(&r.x, &d) : xdr_replymsg(&r.x, &d)) << w << " cut at " << n;
                slxdr_free(nullptr, w == 0 ? call_codec : reply_codec, &d);
            }
        }
    }
}

TEST(RpcMsg, EncodingRefusesWhatTheWireCannotCarry) {
    // The 401 bytes really exist, so a codec that read the body would stay within the string and
    // the refusal must come from the length.
    std::string big(401, 'x');
    // Returns a fresh valid call each time. A case then changes one field, which is the sole cause
    // for refusing it.
    auto base = [] { return make_call(call_cases()[0]); };
    struct Case {
        const char *what;
        rpc_msg msg;
    } cases[] = {
        {"credential of 401", [&] { auto m = base(); m.rm_call.cb_cred = {1, big.data(), 401}; return m; }()},
        {"verifier of 401", [&] { auto m = base(); m.rm_call.cb_verf = {1, big.data(), 401}; return m; }()},
        {"body missing", [&] { auto m = base(); m.rm_call.cb_cred = {1, nullptr, 4}; return m; }()},
        {"direction reply", [&] { auto m = base(); m.rm_direction = REPLY; return m; }()},
        {"rpc version 3", [&] { auto m = base(); m.rm_call.cb_rpcvers = 3; return m; }()},
    };
    for (auto &c : cases) {
        for (bool inl : {true, false}) {
            char buf[1024];
            // The buffer is large enough for an oversized body, since 40 + 404 is 444 bytes. A
            // failure therefore cannot be put down to a full stream.
            Stream e(buf, sizeof buf, XDR_ENCODE, inl);
            EXPECT_FALSE(xdr_callmsg(&e.x, &c.msg)) << c.what;
        }
    }
    rpc_msg r{};
    r.rm_direction = REPLY;
    r.rm_reply.rp_stat = MSG_ACCEPTED;
    r.acpted_rply.ar_verf = {1, big.data(), 401};
    // This status has no data after it, so the verifier is the one thing left that the encoder can
    // object to.
    r.acpted_rply.ar_stat = PROC_UNAVAIL;
    for (bool inl : {true, false}) {
        char buf[1024];
        Stream e(buf, sizeof buf, XDR_ENCODE, inl);
        EXPECT_FALSE(xdr_replymsg(&e.x, &r));
    }
}

TEST(RpcMsg, BodiesStayInsideReceiveAreas) {
    // Caller-supplied areas of MAX_AUTH_BYTES each, fenced by guard bytes.
    constexpr size_t kGuard = 16;
    std::string head = be32(5) + be32(CALL) + be32(2) + be32(100) + be32(1) + be32(0);
    std::string full = head + be32(1) + be32(400) + pattern(400, 1) + be32(2) + be32(400) + pattern(400, 2);
    // One byte more than the area holds. A decoder that copied before checking would overwrite the
    // first guard byte after the credential.
    std::string over = head + be32(1) + be32(401) + std::string(404, 'c') + be32(0) + be32(0);
    std::string emptyVerf = head + be32(1) + be32(0) + be32(2) + be32(0);
    for (bool inl : {true, false}) {
        // Rebuilt for both paths, so the second cannot pass on bytes that the first one left
        // behind.
        std::vector<char> fence(kGuard * 3 + 2 * MAX_AUTH_BYTES, '\x5a');
        char *cred = fence.data() + kGuard;
        char *verf = cred + MAX_AUTH_BYTES + kGuard;
        auto guards_intact = [&] {
            for (size_t i = 0; i < kGuard; ++i)
                if (fence[i] != '\x5a' || cred[MAX_AUTH_BYTES + i] != '\x5a' || verf[MAX_AUTH_BYTES + i] != '\x5a')
                    return false;
            return true;
        };
        // The order matters: the full message fills both areas first, and the content checks after
        // the loop then prove that the refused message and the empty bodies changed nothing in
        // them. The message is not passed to slxdr_free, as the areas belong to fence.
        for (const std::string *w : {&full, &over, &emptyVerf}) {
            std::string wire = *w;
            rpc_msg d{};
            d.rm_call.cb_cred.oa_base = cred;
            d.rm_call.cb_verf.oa_base = verf;
            Stream r(wire.data(), static_cast<unsigned>(wire.size()), XDR_DECODE, inl);
            bool ok = xdr_callmsg(&r.x, &d);
            // Compares addresses to pick out the one message of the three that has to fail.
            EXPECT_EQ(ok, w != &over);
            EXPECT_TRUE(guards_intact()) << "inline " << inl;
            EXPECT_EQ(d.rm_call.cb_cred.oa_base, cred);
            // A zero-length body keeps the caller's pointer.
            EXPECT_EQ(d.rm_call.cb_verf.oa_base, verf);
        }
        // Still the bytes of the first message. Had the refused body been copied, the letter c
        // would stand here.
        EXPECT_EQ(std::string(cred, 400), pattern(400, 1));
        EXPECT_EQ(std::string(verf, 400), pattern(400, 2));
    }
}

TEST(RpcMsg, CallThroughRecordStreamFragments) {
    struct Pipe {
        std::string bytes;
        size_t at = 0;
        static int read(void *h, char *b, int n) {
            auto *p = static_cast<Pipe *>(h);
            // At most 7 bytes per call. As 7 is not a multiple of four, words get split between
            // reads and the stream has to join them again. Once the data runs out k is 0 and the
            // read reports -1.
            size_t k = std::min<size_t>({static_cast<size_t>(n), 7, p->bytes.size() - p->at});
            if (k == 0) return -1;
            std::memcpy(b, p->bytes.data() + p->at, k);
            p->at += k;
            return static_cast<int>(k);
        }
        static int write(void *h, char *b, int n) {
            static_cast<Pipe *>(h)->bytes.append(b, static_cast<size_t>(n));
            return n;
        }
    } pipe;
    // The case with two 400-byte bodies makes a header of 840 bytes. That is far more than the
    // 100-byte buffers asked for, so buffers must be flushed and refilled in the middle of a body.
    const CallCase &c = call_cases()[3];
    rpc_msg m = make_call(c);
    XDR w{};
    ASSERT_TRUE(slxdrrec_create(nullptr, &w, 100, 100, &pipe, Pipe::read, Pipe::write));
    w.mode = XDR_ENCODE;
    ASSERT_TRUE(xdr_callmsg(&w, &m));
    // Closes the record and sends what is still buffered. Without it the end of the message would
    // not reach the pipe, and the reader would find no final fragment.
    ASSERT_TRUE(xdrrec_endofrecord(&w, 1));
    w.ops->destroy(&w);

    XDR r{};
    ASSERT_TRUE(slxdrrec_create(nullptr, &r, 100, 100, &pipe, Pipe::read, Pipe::write));
    r.mode = XDR_DECODE;
    // A record stream being decoded has to be moved to the start of a record before the first item
    // is read.
    ASSERT_TRUE(xdrrec_skiprecord(&r));
    rpc_msg d{};
    ASSERT_TRUE(xdr_callmsg(&r, &d));
    // Nothing may be left in the record, which shows that the decoder consumed the padding and the
    // whole verifier.
    EXPECT_TRUE(xdrrec_eof(&r));
    EXPECT_EQ(d.rm_call.cb_proc, c.proc);
    EXPECT_EQ(std::string(d.rm_call.cb_cred.oa_base, d.rm_call.cb_cred.oa_length), c.cred);
    EXPECT_EQ(std::string(d.rm_call.cb_verf.oa_base, d.rm_call.cb_verf.oa_length), c.verf);
    // The bodies are released separately from the stream; destroying r does not know about the
    // memory held by d.
    slxdr_free(nullptr, call_codec, &d);
    r.ops->destroy(&r);
}

TEST(RpcMsg, ErrorRecordOfReply) {
    struct Case {
        // A status outside the known set maps to 16, with the reply status in s1 and the inner
        // status in s2. An accepted reply with status 7 gives 0 and 7, a denied one with status 4
        // gives 1 and 4.
        int32_t replyStat, stat;   // stat: accept or reject status
        int expected;
        int32_t d1, d2;            // details that must be set
        // When false, d1 and d2 are not compared. The reply status 3 uses this, as only its s1 is
        // checked, further down.
        bool details;
    } cases[] = {
        {MSG_ACCEPTED, SUCCESS, 0, 0, 0, false},
        {MSG_ACCEPTED, PROG_UNAVAIL, 8, 0, 0, false},
        {MSG_ACCEPTED, PROG_MISMATCH, 9, 3, 5, true},
        {MSG_ACCEPTED, PROC_UNAVAIL, 10, 0, 0, false},
        {MSG_ACCEPTED, GARBAGE_ARGS, 11, 0, 0, false},
        {MSG_ACCEPTED, SYSTEM_ERR, 12, 0, 0, false},
        {MSG_ACCEPTED, 7, 16, 0, 7, true},
        {MSG_DENIED, RPC_MISMATCH, 6, 2, 4, true},
        {MSG_DENIED, AUTH_ERROR, 7, 13, 0, false},
        {MSG_DENIED, 4, 16, 1, 4, true},
        {3, 0, 16, 3, 0, false},
    };
    for (auto &c : cases) {
        rpc_msg m{};
        m.rm_direction = REPLY;
        m.rm_reply.rp_stat = c.replyStat;
        if (c.replyStat == MSG_ACCEPTED) {
            m.acpted_rply.ar_stat = c.stat;
            m.acpted_rply.ar_vers.low = 3;
            m.acpted_rply.ar_vers.high = 5;
        } else if (c.replyStat == MSG_DENIED) {
            m.rjcted_rply.rj_stat = c.stat;
            if (c.stat == RPC_MISMATCH) {
                m.rjcted_rply.rj_vers.low = 2;
                m.rjcted_rply.rj_vers.high = 4;
            } else {
                m.rjcted_rply.rj_why = 13;
            }
        }
        rpc_err e{};
        // A value that no case expects. With the zero from the initialiser, the SUCCESS row would
        // pass even if the function wrote nothing.
        e.re_status = -1;
        __seterr_reply(&m, &e);
        SCOPED_TRACE(testing::Message() << c.replyStat << "/" << c.stat);
        EXPECT_EQ(e.re_status, c.expected);
        if (c.details) {
            EXPECT_EQ(e.ru.re_lb.s1, c.d1);
            EXPECT_EQ(e.ru.re_lb.s2, c.d2);
        }
        // 13 is the reason placed in rj_why above, so this proves that the reason was carried over
        // along with the status.
        if (c.expected == 7) {
            EXPECT_EQ(e.ru.re_why, 13);
        }
        if (c.expected == 16 && c.replyStat == 3) {
            EXPECT_EQ(e.ru.re_lb.s1, 3);
        }
    }
    // Null arguments must be tolerated; the check is that the call returns.
    __seterr_reply(nullptr, nullptr);
}

TEST(RpcMsg, CallHeaderAndAuthNoneMakeTheSameCall) {
    RPCState *state = slrpc_init(nullptr, [](size_t n, void *) { return std::malloc(n); },
                                 [](void *p, void *) { std::free(p); }, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(state, nullptr);
    AUTH *auth = slauthnone_create(state);
    ASSERT_NE(auth, nullptr);
    // The handle belongs to the state, and asking again gives the same one instead of a second
    // allocation.
    EXPECT_EQ(slauthnone_create(state), auth);
    EXPECT_EQ(auth->ah_cred.oa_flavor, AUTH_NONE);
    EXPECT_EQ(auth->ah_cred.oa_length, 0u);
    EXPECT_EQ(auth->ah_verf.oa_base, nullptr);
    // With no authentication any verifier is accepted, and there is nothing to renew, so refresh
    // reports failure.
    EXPECT_EQ(AUTH_VALIDATE(auth, &auth->ah_verf), 1);
    EXPECT_EQ(AUTH_REFRESH(auth, nullptr), 0);
    AUTH_NEXTVERF(auth);
    AUTH_DESTROY(auth);  // the state keeps it

    // xid, direction, version, program, version; then procedure and the
    // marshalled null credential and verifier.
    rpc_msg m{};
    // Direction and RPC version are left at zero on purpose. The 2 expected in the third word has
    // to come from xdr_callhdr.
    m.rm_xid = 0x01020304;
    m.rm_call.cb_prog = 100000;
    m.rm_call.cb_vers = 4;
    unsigned proc = 3;
    char buf[64];
    Stream e(buf, sizeof buf, XDR_ENCODE, true);
    ASSERT_TRUE(xdr_callhdr(&e.x, &m));
    EXPECT_EQ(e.pos(), 20u);
    // The header gave five words; the procedure adds one and the marshalled pair four. Together
    // these are the same 40 bytes that xdr_callmsg produces in NullAuthCallIsFortyBytes.
    ASSERT_TRUE(tq_xdr_u_int(&e.x, &proc));
    ASSERT_TRUE(AUTH_MARSHALL(auth, &e.x));
    EXPECT_EQ(hex(reinterpret_cast<uint8_t *>(buf), e.pos()),
              "01020304" "00000000" "00000002" "000186a0" "00000004" "00000003"
              "00000000" "00000000" "00000000" "00000000");

    // The call header is encode-only, but it fixes direction and version.
    rpc_msg h{};
    // Not a valid direction, so finding CALL afterwards shows that the field was overwritten even
    // though the function returned false.
    h.rm_direction = 9;
    Stream d(buf, sizeof buf, XDR_DECODE, true);
    EXPECT_FALSE(xdr_callhdr(&d.x, &h));
    EXPECT_EQ(h.rm_direction, CALL);
    EXPECT_EQ(h.rm_call.cb_rpcvers, 2u);

    const opaque_auth *null = _null_auth_func(state);
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->oa_flavor, 0);
    EXPECT_EQ(null->oa_base, nullptr);
    EXPECT_EQ(null->oa_length, 0u);
    EXPECT_EQ(slauthnone_create(nullptr), nullptr);

    des_block key;
    std::memcpy(key.c, "12345678", 8);
    Stream k(buf, sizeof buf, XDR_ENCODE, true);
    // Eight opaque bytes of fixed size go out without a length word, and as 8 is a multiple of
    // four no padding follows.
    ASSERT_TRUE(xdr_des_block(&k.x, &key));
    EXPECT_EQ(std::string(buf, k.pos()), "12345678");

    EXPECT_EQ(slrpc_quit(state), 1);  // releases the handle (leak-checked)
}

}  // namespace
