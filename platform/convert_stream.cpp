// Conversion of a text that arrives in parts from a stateful code set: the
// shift state of one part is where the next one starts.
#include <cstdlib>
#include <cstring>
#include <new>

#include <unicode/ucnv.h>

#include "platform/codeset_internal.h"
#include "platform/convert_internal.h"

namespace tq::cv {

using tq::cs::record;

bool stateful(int id) { return tq::cs::valid_id(id) && (record(id).flags & tq::cs::kFlagStateful) != 0; }

// A pair of ICU converters that keep their state from one call to the
// next, with the pivot buffer between them.
struct StatefulStream::Icu {
    UConverter *from = nullptr;
    UConverter *to = nullptr;
    UChar pivot[1024];
    UChar *pivotSource = pivot;
    UChar *pivotTarget = pivot;
    bool started = false;

    ~Icu() {
        if (from) ucnv_close(from);
        if (to) ucnv_close(to);
    }

    static UConverter *open(int id) {
        const char *name = record(id).icuName;
        if (!name) return nullptr;
        UErrorCode err = U_ZERO_ERROR;
        UConverter *c = ucnv_open(name, &err);
        if (U_FAILURE(err)) {
            if (c) ucnv_close(c);
            return nullptr;
        }
        return c;
    }

    // Converts as convert() does through ICU (substituting what cannot be
    // converted), flushing only at the end of the text.
    bool feed(const char *p, size_t n, bool last, Writer write, void *context) {
        const char *s = p;
        const char *end = p + n;
        char out[8192];
        for (;;) {
            char *t = out;
            UErrorCode err = U_ZERO_ERROR;
            ucnv_convertEx(to, from, &t, out + sizeof out, &s, end, pivot, &pivotSource, &pivotTarget,
                           pivot + sizeof pivot / sizeof pivot[0], !started, last, &err);
            started = true;
            if (t > out && !write(context, out, static_cast<size_t>(t - out))) return false;
            if (err != U_BUFFER_OVERFLOW_ERROR) return true;
        }
    }
};

StatefulStream::StatefulStream(int from, int to) {
    from = tq::cs::valid_id(from) ? from : 0;
    to = tq::cs::valid_id(to) ? to : 0;
    if (from == to) return;
    const uint8_t flags = record(from).flags | record(to).flags;
    if (flags & tq::cs::kFlagNoConvert) {
        ready_ = false;
    } else if (flags & tq::cs::kFlagUnicode) {
        kind_ = Kind::Icu;
        icu_ = new (std::nothrow) Icu;
        if (icu_) {
            icu_->from = Icu::open(from);
            icu_->to = Icu::open(to);
        }
        ready_ = icu_ && icu_->from && icu_->to;
    } else if (from == tq::cs::kJis && to == tq::cs::kShiftJis) {
        kind_ = Kind::JisToSjis;
    } else if (from == tq::cs::kJis && to == tq::cs::kEucJp) {
        kind_ = Kind::JisToEuc;
    }
}

StatefulStream::~StatefulStream() { delete icu_; }

bool StatefulStream::feed(const char *p, size_t n, bool last, Writer write, void *context) {
    if (!ready_) return false;
    switch (kind_) {
    case Kind::Copy:
        return n == 0 || write(context, p, n);
    case Kind::Icu:
        return icu_->feed(p, n, last, write, context);
    case Kind::JisToSjis:
    case Kind::JisToEuc:
        break;
    }
    // The bytes left unread by the previous part go first. The output never
    // has more bytes than the input: pairs stay pairs, escapes vanish.
    const size_t total = carried_ + n;
    auto *in = static_cast<uint8_t *>(std::malloc(total + 1));
    auto *out = static_cast<char *>(std::malloc(total + 1));
    bool ok = in && out;
    if (ok) {
        std::memcpy(in, carry_, carried_);
        if (n) std::memcpy(in + carried_, p, n);
        Sink sink(out, total + 1);
        const size_t read = kind_ == Kind::JisToSjis ? jis_part_to_sjis(in, total, sink, jis_, last)
                                                     : jis_part_to_euc(in, total, sink, jis_, last);
        carried_ = total - read;
        // Only a cut escape sequence (two bytes) or half a pair is left.
        if (carried_ > sizeof carry_) ok = false;
        else std::memcpy(carry_, in + read, carried_);
        const size_t produced = sink.finish();
        if (ok && produced) ok = write(context, out, produced);
    }
    std::free(in);
    std::free(out);
    return ok;
}

} // namespace tq::cv
