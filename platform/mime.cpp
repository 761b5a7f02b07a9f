// Mail encodings: encoded words for subjects, quoted-printable text and
// reading mail lines with conversion.
#include "tq/mail.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/convert_internal.h"
#include "tq/codeset.h"
#include "tq/mbstring.h"

namespace {

constexpr int kJis = 3; // code set of Japanese mail

constexpr size_t kQpLineBreakAt = 50;
constexpr char kSoftBreak[] = "=\r\n";
constexpr char kWordSeparator[] = "\n \t";
constexpr size_t kMaxWord = 71;        // characters of one encoded word
constexpr size_t kMinWordPayload = 9;  // ESC $ B, one character, ESC ( B
constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kEsc = '\x1b';
constexpr char kToAscii[] = "\x1b(B";

// Converts text between code sets in full, growing the buffer until the
// converter no longer has to cut the result.
std::string convert_all(std::string_view text, int from, int to) {
    size_t cap = 3 * text.size() + 16;
    for (;;) {
        std::string out(cap, '\0');
        tq::cv::Result r = tq::cv::convert(text.data(), text.size(), from, out.data(), cap, to);
        if (!r.full || cap > 64 * text.size() + 1024) {
            out.resize(r.bytes);
            return out;
        }
        cap *= 2;
    }
}

bool needs_qp(unsigned char c) { return c < 33 || c > 126 || c == '=' || c == '?' || c == '_'; }

void qp_byte(std::string &out, unsigned char c) {
    if (needs_qp(c)) {
        out += '=';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    } else {
        out += static_cast<char>(c);
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one quoted-printable line, up to NUL, CR or LF.
std::string qp_decode(const char *line) {
    std::string out;
    for (const char *p = line; *p && *p != '\r' && *p != '\n'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '=') {
            if (p[1] == '\0' || p[1] == '\r' || p[1] == '\n') break; // soft break
            int hi = hex_value(p[1]), lo = hi >= 0 ? hex_value(p[2]) : -1;
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                p += 2;
            } else {
                out += '=';
                out += p[1];
                ++p;
            }
        } else if ((c >= ' ' && c != 0x7F) || c == '\t') {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void base64_append(std::string &out, std::string_view bytes) {
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
}

// One unit of a JIS text: an escape sequence with the character after it,
// or one character (two bytes in a double-byte set, else one).
struct JisUnit {
    size_t length;
    bool switches;       // begins with an escape sequence
    size_t switchLength; // bytes of that sequence
    bool ascii;          // the state after the unit is ASCII or JIS-Roman
};

size_t escape_length(std::string_view s, size_t at) {
    if (at + 2 >= s.size()) return 1;
    char a = s[at + 1];
    if (a == '$') {
        if (at + 3 < s.size() && (s[at + 2] == '(' || s[at + 2] == ')')) return 4;
        return 3;
    }
    if (a == '(' || a == ')') return 3;
    return 1;
}

class JisReader {
public:
    explicit JisReader(std::string_view s) : s_(s) {}
    bool done() const { return at_ >= s_.size(); }
    size_t at() const { return at_; }
    bool ascii() const { return ascii_; }
    std::string_view mode() const { return mode_; }

    JisUnit next() {
        JisUnit u{0, false, 0, ascii_};
        size_t start = at_;
        if (s_[at_] == kEsc) {
            size_t n = escape_length(s_, at_);
            if (n > 1) {
                u.switches = true;
                u.switchLength = n;
                mode_ = s_.substr(at_, n);
                // ESC ( B and ESC ( J return to a single-byte set.
                ascii_ = n == 3 && s_[at_ + 1] == '(' && (s_[at_ + 2] == 'B' || s_[at_ + 2] == 'J');
                if (ascii_) mode_ = {};
                double_ = s_[at_ + 1] == '$';
                at_ += n;
                if (at_ < s_.size() && s_[at_] != kEsc) at_ += char_length();
                u.length = at_ - start;
                u.ascii = ascii_;
                return u;
            }
        }
        at_ += char_length();
        u.length = at_ - start;
        u.ascii = ascii_;
        return u;
    }

private:
    size_t char_length() const {
        auto graphic = [](char c) { return c >= 0x21 && c <= 0x7E; };
        if (double_ && !ascii_ && at_ + 1 < s_.size() && graphic(s_[at_]) && graphic(s_[at_ + 1])) return 2;
        return 1;
    }

    std::string_view s_;
    size_t at_ = 0;
    bool ascii_ = true;
    bool double_ = false;
    std::string_view mode_;
};

// B-encoded words of a JIS text. Each word starts and ends in ASCII: a word
// cut inside a double-byte run closes it with ESC ( B, and the next word
// opens the run again with its escape sequence.
std::string jis_words(std::string_view jis, std::string_view charset) {
    size_t overhead = 2 + charset.size() + 3 + 2;
    size_t groups = kMaxWord > overhead ? (kMaxWord - overhead) / 4 : 0;
    size_t maxPayload = groups * 3 < kMinWordPayload ? kMinWordPayload : groups * 3;
    std::string out, payload;
    bool content = false;
    JisReader r(jis);
    auto close_word = [&](bool asciiNow) {
        if (!asciiNow) payload += kToAscii;
        if (!out.empty()) out += kWordSeparator;
        out += "=?";
        out += charset;
        out += "?B?";
        base64_append(out, payload);
        out += "?=";
        payload.clear();
        content = false;
    };
    while (!r.done()) {
        bool asciiBefore = r.ascii();
        std::string mode(r.mode());
        size_t at = r.at();
        JisUnit u = r.next();
        size_t closing = u.ascii ? 0 : 3;
        if (content && payload.size() + u.length + closing > maxPayload) {
            close_word(asciiBefore);
            if (!asciiBefore && !u.switches) payload += mode;
        }
        payload.append(jis.substr(at, u.length));
        content = true;
    }
    if (content) close_word(r.ascii());
    return out;
}

// The subject as B-encoded JIS words after its leading ASCII words.
std::string base64_subject(std::string_view jis, std::string_view charset) {
    size_t esc = jis.find(kEsc);
    if (esc == std::string_view::npos) return std::string(jis);
    // An encoded word stands apart from the text before it: the plain part
    // ends at the last blank before the first escape.
    size_t plain = jis.find_last_of(" \t", esc);
    plain = plain == std::string_view::npos ? 0 : plain + 1;
    return std::string(jis.substr(0, plain)) + jis_words(jis.substr(plain), charset);
}

// Q-encoded words of text in code set id: each is cut after the character
// that brings its encoded length to 50 or more, or before one that would
// make the word longer than kMaxWord.
std::string q_words(std::string_view text, int id, std::string_view charset) {
    const size_t overhead = 2 + charset.size() + 3 + 2;
    const size_t room = kMaxWord > overhead ? kMaxWord - overhead : 0;
    std::string out, line, piece;
    std::string owned(text);
    const char *s = owned.c_str();
    size_t at = 0;
    auto flush = [&] {
        if (line.empty()) return;
        if (!out.empty()) out += kWordSeparator;
        out += "=?";
        out += charset;
        out += "?Q?";
        out += line;
        out += "?=";
        line.clear();
    };
    while (at < owned.size()) {
        int n = mbbytesinchartype(s + at, id);
        if (n <= 0) n = 1;
        size_t len = static_cast<size_t>(n) > owned.size() - at ? owned.size() - at : static_cast<size_t>(n);
        piece.clear();
        for (size_t k = 0; k < len; ++k) qp_byte(piece, static_cast<unsigned char>(s[at + k]));
        at += len;
        if (line.size() + piece.size() > room) flush();
        line += piece;
        if (line.size() >= kQpLineBreakAt) flush();
    }
    flush();
    return out;
}

char *copy_out(char *out, const std::string &s) {
    std::memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return out + s.size();
}

// Keeps at most size - 1 bytes of text, cut back to a character boundary
// of code set id.
void cut_into(char *buf, int size, const std::string &text, int id) {
    size_t limit = static_cast<size_t>(size - 1);
    if (text.size() <= limit) {
        std::memcpy(buf, text.c_str(), text.size() + 1);
        return;
    }
    size_t at = 0;
    while (at < limit) {
        int n = mbbytesinchartype(text.c_str() + at, id);
        if (n <= 0 || at + static_cast<size_t>(n) > limit) break;
        at += static_cast<size_t>(n);
    }
    std::memcpy(buf, text.data(), at);
    buf[at] = '\0';
}

// Reads one line of at most size - 1 bytes; false at end of file.
bool read_line(FILE *file, std::string &work, int size) {
    work.assign(static_cast<size_t>(size), '\0');
    if (!std::fgets(work.data(), size, file)) return false;
    work.resize(std::strlen(work.c_str()));
    return true;
}

// Reads one whole line, keeping at most cap bytes of it; *soft tells
// whether it ends in "=" before its line end (a soft line break). False at
// end of file.
bool read_qp_line(FILE *file, std::string &line, size_t cap, bool *soft) {
    line.clear();
    int c;
    bool any = false;
    char last = 0, beforeLast = 0;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() < cap) line += static_cast<char>(c);
        beforeLast = last;
        last = static_cast<char>(c);
    }
    *soft = last == '=' || (last == '\r' && beforeLast == '=');
    return any;
}
} // namespace

extern "C" {

char *convertToQuotedPrintable(char *out, const char *text) noexcept {
    if (!out || !text) return nullptr;
    char *w = out;
    size_t count = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (needs_qp(*p)) {
            *w++ = '=';
            *w++ = kHex[*p >> 4];
            *w++ = kHex[*p & 15];
            count += 3;
        } else {
            *w++ = static_cast<char>(*p);
            ++count;
        }
        if (count >= kQpLineBreakAt) {
            std::memcpy(w, kSoftBreak, 3);
            w += 3;
            count = 0;
        }
    }
    *w = '\0';
    return out;
}

char *convertFromQuotedPrintable(char *out, const char *line) noexcept {
    if (!out || !line) return nullptr;
    try {
        copy_out(out, qp_decode(line));
    } catch (...) {
        out[0] = '\0';
    }
    return out;
}

char *convertSubjectToBase64(char *out, const char *jisText, const char *charset) noexcept {
    if (!out || !jisText || !charset) return nullptr;
    try {
        return copy_out(out, base64_subject(jisText, charset));
    } catch (...) {
        return nullptr;
    }
}

char *convertSubjectForMail(char *out, const char *subject, int mailCodeSet, int fromCodeSet) noexcept {
    if (!out) return nullptr;
    out[0] = '\0';
    if (!subject) return out;
    try {
        const char *charset = mbGetMIMECharset(mailCodeSet);
        std::string text = convert_all(subject, fromCodeSet, mailCodeSet);
        if (mailCodeSet == kJis) copy_out(out, base64_subject(text, charset));
        else copy_out(out, q_words(text, mailCodeSet, charset));
        return out;
    } catch (...) {
        out[0] = '\0';
        return nullptr;
    }
}

char *getLine(char *buf, int size, FILE *file, int fromCodeSet, int transfer, int toCodeSet) noexcept {
    if (!buf || !file || size < 2) return nullptr;
    try {
        std::string raw;
        if (transfer == TQ_MAIL_TRANSFER_BASE64) {
            // Base64 text is plain ASCII: the line as it stands.
            if (!read_line(file, raw, size)) return nullptr;
            std::memcpy(buf, raw.c_str(), raw.size() + 1);
            return buf;
        }
        std::string text;
        if (transfer == TQ_MAIL_TRANSFER_QUOTED_PRINTABLE) {
            // Decoded text beyond this cannot survive the cut after conversion.
            const size_t keep = 8 * static_cast<size_t>(size) + 64;
            bool any = false, soft = true;
            while (soft && read_qp_line(file, raw, keep, &soft)) {
                any = true;
                if (text.size() < keep) text += qp_decode(raw.c_str());
            }
            if (!any) return nullptr;
            text += '\n';
        } else {
            if (!read_line(file, raw, size)) return nullptr;
            text = raw;
        }
        std::string converted = convert_all(text, fromCodeSet, toCodeSet);
        cut_into(buf, size, converted, toCodeSet);
        return buf;
    } catch (...) {
        return nullptr;
    }
}

} // extern "C"
