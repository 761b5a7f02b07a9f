// The multibyte string and file functions that convert between code sets.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codeset_internal.h"
#include "platform/convert_internal.h"
#include "tq/codeset.h"
#include "tq/convert.h"
#include "tq/mbstring.h"

using namespace tq::cs;
using namespace tq::cv;

namespace {

// Reads, writes, converts and measures text between the process's own code set and one named by
// id. Strings pass through a temporary buffer sized by standard_capacity. Files are converted
// piece by piece along one of two paths: sources with a shift state go through a StatefulStream
// that carries the state across pieces, others through convert_piece. The length functions
// estimate how much room a text may need after conversion.
constexpr size_t kFilePiece = 8192;
// Allows three output bytes for each byte of a piece, and one more.
constexpr size_t kFileConverted = 3 * kFilePiece + 1; // 24577

int clamp_int(long v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// A scratch buffer: a local one for short texts, else from the heap.
class Scratch {
public:
    // Sizes up to 1024 stay in the object. A failed heap allocation leaves get() null, which
    // callers must test before use.
    explicit Scratch(size_t size, bool zeroed = false) {
        if (size <= sizeof local_) {
            p_ = local_;
            if (zeroed) std::memset(local_, 0, size);
        } else {
            p_ = static_cast<char *>(zeroed ? std::calloc(size, 1) : std::malloc(size));
            heap_ = true;
        }
    }
    // A copy would share the heap block and free it twice, or point into the other object's
    // local_.
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch() {
        if (heap_) std::free(p_);
    }
    char *get() const { return p_; }

private:
    char local_[1024];
    char *p_ = nullptr;
    bool heap_ = false;
};

bool write_all(FILE *f, const char *p, size_t n) { return std::fwrite(p, 1, n, f) == n; }

// Converts the kept bytes of one piece (NUL bytes travel between the
// converted runs) and writes them.
bool convert_piece(const char *piece, size_t got, int from, int to, char *converted, FILE *out) {
    for (size_t pos = 0; pos < got;) {
        // A run ends at a NUL or at the end of the piece. "ab", NUL, "c" is converted as two runs
        // with the NUL written between them, and adjacent NULs give empty runs.
        const size_t run = strnlen(piece + pos, got - pos);
        const Result r = convert(piece + pos, run, from, converted, kFileConverted, to);
        if (!write_all(out, converted, r.bytes)) return false;
        pos += run;
        if (pos < got) {
            if (std::fputc('\0', out) == EOF) return false;
            ++pos;
        }
    }
    return true;
}

bool write_to_file(void *file, const char *p, size_t n) { return write_all(static_cast<FILE *>(file), p, n); }

// A stateful source is read in plain pieces and converted as one text: the
// shift state, and an escape sequence or character cut by a piece's end,
// carry over to the next piece.
bool convert_stateful_file(FILE *in, FILE *out, int from, int to, char *piece) {
    StatefulStream stream(from, to);
    if (!stream.ready()) return false;
    for (;;) {
        const size_t got = std::fread(piece, 1, kFilePiece, in);
        if (got < kFilePiece && std::ferror(in)) return false;
        // A file of exactly 8192 bytes needs a second, empty read. That read still reaches feed()
        // with `last` set, so the stream learns that the text has ended.
        const bool last = got < kFilePiece;
        if (!stream.feed(piece, got, last, write_to_file, out)) return false;
        if (last) return true;
    }
}

} // namespace

extern "C" {

char *mbfgets(char *buf, int size, FILE *file, int id) noexcept {
    if (!buf || !file || size < 1) return nullptr;
    if (!std::fgets(buf, size, file)) return nullptr;
    if (!mbIsMultiByte() || id == 0) return buf;
    const size_t len = std::strlen(buf);
    const size_t cap = standard_capacity(len);
    Scratch tmp(cap);
    if (!tmp.get()) return nullptr;
    size_t n = convert(buf, len, id, tmp.get(), cap, process_id()).bytes;
    const auto limit = static_cast<size_t>(size - 1);
    // Cuts the converted line on a character boundary. With a UTF-8 process set and size 5 the
    // limit is 4, so two three-byte characters are reduced to the first, 3 bytes.
    if (n > limit) n = count(process_record(), tmp.get(), limit, kNoLimit).bytes;
    std::memcpy(buf, tmp.get(), n);
    buf[n] = '\0';
    return buf;
}

int mbfputs(const char *s, FILE *file, int id) noexcept {
    if (!s || !file) return -1;
    const size_t len = std::strlen(s);
    const size_t cap = standard_capacity(len);
    Scratch tmp(cap);
    if (!tmp.get()) return -1;
    convert(s, len, process_id(), tmp.get(), cap, id);
    return std::fputs(tmp.get(), file);
}

int mbconvertfile2native_ex(const char *src, const char *dst, int id, int append) noexcept {
    if (!src || !dst) return 0;
    const int native = process_id();
    // Tested before any file is opened, because "wb" would already have emptied dst. The source is
    // opened first for the same reason.
    if (!IsConversionSupport(id, native)) return 0;
    FILE *in = std::fopen(src, "rb");
    if (!in) return 0;
    FILE *out = std::fopen(dst, append ? "ab" : "wb");
    if (!out) {
        std::fclose(in);
        return 0;
    }
    char *piece = static_cast<char *>(std::malloc(kFilePiece + 1));
    const bool byState = stateful(id);
    char *converted = byState ? nullptr : static_cast<char *>(std::malloc(kFileConverted));
    // The stateful path converts inside the stream and needs no second buffer, so a null
    // `converted` is no failure there.
    bool ok = piece && (converted || byState);
    if (ok && byState) ok = convert_stateful_file(in, out, id, native, piece);
    while (ok && !byState) {
        const size_t got = mbfreadstringtype(piece, kFilePiece, in, id);
        if (got == 0) {
            // Zero bytes can mean the end of the file or a read error, and ferror tells them
            // apart.
            ok = !std::ferror(in);
            break;
        }
        ok = convert_piece(piece, got, id, native, converted, out);
    }
    std::free(piece);
    std::free(converted);
    std::fclose(in);
    // Buffered output may be written as late as this, so a failing close counts as a failed
    // conversion.
    if (std::fclose(out) != 0) ok = false;
    return ok ? 1 : 0;
}

int mbconvertnativestring(char *out, const char *s, int id) noexcept {
    if (!out || !s) return 0;
    convertStrExt(s, process_id(), out, id);
    return 1;
}

int MaxStringLengthOnWinAndUnix(const char *text) noexcept {
    if (!text) return 0;
    const size_t len = std::strlen(text);
    if (process_id() != kShiftJis) return clamp_int(static_cast<long>(std::min<size_t>(len, LONG_MAX)));
    // Half-width kana take one byte in Shift_JIS and two in EUC-JP. For two of them the result is
    // 4, not 2.
    return std::max(clamp_int(static_cast<long>(std::min<size_t>(len, LONG_MAX))), eucLength(text));
}

int mbImportStrLen(int id, const char *text) noexcept {
    if (!text) return 0;
    const int native = process_id();
    if (native != kUtf8 && id != kUtf8) return MaxStringLengthOnWinAndUnix(text);
    // Reached with equal ids when both are UTF-8, since the line above has dealt with pairs that
    // lack it.
    if (native == id) return clamp_int(static_cast<long>(std::min<size_t>(std::strlen(text), LONG_MAX)));
    // Shift_JIS is measured as EUC-JP, whose kana are longer, so the result leaves room for either
    // form.
    return clamp_int(length_in(text, native, id == kShiftJis ? kEucJp : id));
}

int mbExportStrLen(int id, const char *text) noexcept {
    if (!text) return 0;
    const int native = process_id();
    if (native == kUtf8 && id != kUtf8) return clamp_int(length_in(text, kUtf8, id == kShiftJis ? kEucJp : id));
    if (id == kUtf8 && native != kUtf8) return clamp_int(length_in(text, native, kUtf8));
    // Covers the cases where both sets are UTF-8 or neither is, and takes the byte length as it
    // stands.
    return clamp_int(static_cast<long>(std::min<size_t>(std::strlen(text), LONG_MAX)));
}

long AccumulateAsciiForStr(const char *text) noexcept {
    if (!text || !*text) return 0;
    const char *p = text;
    char *buf = nullptr;
    if (mbIsMultiByte()) {
        const size_t len = std::strlen(text);
        const size_t cap = standard_capacity(len);
        buf = static_cast<char *>(std::calloc(cap, 1));
        if (!buf) return -1;
        // Summing the EUC-JP form makes the result depend on the characters, not on the locale's
        // encoding of them.
        convert(text, len, mbGetLocaleCodeSet(), buf, cap, kEucJp);
        p = buf;
    }
    long sum = 0;
    // The cast keeps bytes from 0x80 up positive where char is signed. "AB" gives 65 + 66 = 131.
    for (; *p; ++p) sum += static_cast<unsigned char>(*p);
    std::free(buf);
    return sum;
}

} // extern "C"
