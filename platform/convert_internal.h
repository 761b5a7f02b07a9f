// Code-set converters over counted sources writing into bounded sinks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tq::cv {

// An output buffer that takes whole characters only: a unit that does not
// fit (with room left for the terminator) is refused and so is everything
// after it, so the output is always the conversion's prefix up to a
// character boundary. A sink without a buffer only counts.
class Sink {
public:
    static constexpr size_t kUnbounded = static_cast<size_t>(-1);

    // cap: bytes available at dst, the terminator included.
    Sink(char *dst, size_t cap) : dst_(dst), cap_(cap) {}

    bool put(const void *p, size_t k) {
        if (stopped_ || !fits(k)) {
            stopped_ = true;
            return false;
        }
        write(p, k);
        return true;
    }
    bool put(uint8_t b) { return put(&b, 1); }

    // Writes a closing sequence when it fits, also after a refused unit.
    void close(const void *p, size_t k) {
        if (fits(k)) write(p, k);
    }

    // Terminates the output; returns its length.
    size_t finish() {
        if (dst_ && cap_) dst_[n_] = '\0';
        return n_;
    }

    bool full() const { return stopped_; }
    size_t size() const { return n_; }

private:
    bool fits(size_t k) const { return cap_ > 0 && k <= cap_ - 1 - n_; }
    void write(const void *p, size_t k) {
        if (dst_) std::memcpy(dst_ + n_, p, k);
        n_ += k;
    }

    char *dst_;
    size_t cap_;
    size_t n_ = 0;
    bool stopped_ = false;
};

// A converter of one pair of code sets: reads len bytes of s.
using Converter = void (*)(const uint8_t *s, size_t len, Sink &out);

// Japanese forms (jaconv.cpp).
void jis_to_sjis(const uint8_t *s, size_t len, Sink &out);
void jis_to_euc(const uint8_t *s, size_t len, Sink &out);
void euc_to_sjis(const uint8_t *s, size_t len, Sink &out);
void euc_to_jis(const uint8_t *s, size_t len, Sink &out);
void sjis_to_euc(const uint8_t *s, size_t len, Sink &out);
void sjis_to_jis(const uint8_t *s, size_t len, Sink &out);

// JIS input in parts: the double-byte mode carries over from one part to
// the next, and a part that is not the last leaves an escape sequence or a
// pair cut by its end unread. Each returns the bytes it read.
struct JisState {
    bool doubleByte = false;
};
size_t jis_part_to_sjis(const uint8_t *s, size_t len, Sink &out, JisState &state, bool last);
size_t jis_part_to_euc(const uint8_t *s, size_t len, Sink &out, JisState &state, bool last);

// Big5 and EUC-TW (cnsconv.cpp).
void big5_to_cns(const uint8_t *s, size_t len, Sink &out);
void cns_to_big5(const uint8_t *s, size_t len, Sink &out);

// Runs a converter over a NUL-terminated text into dst (unbounded when dst
// is sized by the caller's contract); returns dst. Null arguments do nothing.
char *run_unbounded(Converter f, const char *src, char *dst);
// Length of a converter's output for a NUL-terminated text (0 for null).
size_t output_length(Converter f, const char *src);

struct Result {
    size_t bytes = 0;  // written, the terminator excluded
    bool full = false; // the output was cut to fit
};

// Converts len bytes of src from code set `from` into `to`, writing at most
// cap bytes (cap >= 1) at dst, terminated. Identifiers outside 0 to 65 are 0.
Result convert(const char *src, size_t len, int from, char *dst, size_t cap, int to);

// Converts a text that arrives in parts from a stateful (ISO-2022) code set
// into another, keeping the shift state and any character or escape
// sequence cut by the end of a part for the next one, so that the parts
// convert as the whole text would. Pairs that convert() copies are copied.
class StatefulStream {
public:
    // Called with each run of converted bytes; false stops the conversion.
    using Writer = bool (*)(void *context, const char *p, size_t n);

    StatefulStream(int from, int to);
    ~StatefulStream();
    StatefulStream(const StatefulStream &) = delete;
    StatefulStream &operator=(const StatefulStream &) = delete;

    // False when the converters could not be set up.
    bool ready() const { return ready_; }
    // Converts one part; `last` ends the text. False when writing failed
    // or the conversion cannot go on.
    bool feed(const char *p, size_t n, bool last, Writer write, void *context);

private:
    enum class Kind { Copy, Icu, JisToSjis, JisToEuc } kind_ = Kind::Copy;
    bool ready_ = true;
    struct Icu;
    Icu *icu_ = nullptr;
    JisState jis_;
    char carry_[4] = {};
    size_t carried_ = 0;
};

// True for the code sets whose meaning of a byte depends on the escape and
// shift sequences before it.
bool stateful(int id);

// Byte length of a NUL-terminated text converted from `from` into `to`
// with the standard capacity; -1 when memory runs out.
long length_in(const char *text, int from, int to);

// The capacity that convertStrExt grants for a text of len bytes.
constexpr size_t standard_capacity(size_t len) {
    return len > (Sink::kUnbounded - 1) / 3 ? Sink::kUnbounded : 3 * len + 1;
}

} // namespace tq::cv
