// Names and name lists between the 31-byte names of layout 1 and the
// 255-byte names of layout 8 and text-string lists; the name cut the
// generated converters use; the true comparison that stands for a field
// condition going down to layout 1.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "conversion/convert_internal.h"
#include "tq/mbstring.h"
#include "tq/rpcstate.h"
#include "tq/xdr.h"

static_assert(sizeof(TqNameType) == 31);
static_assert(sizeof(TqNameType8) == 255);

namespace {

constexpr size_t kName1 = sizeof(TqNameType);
constexpr size_t kName8 = sizeof(TqNameType8);

// Bytes of text of a fixed array that need not hold a terminator.
size_t text_length(const char *s, size_t size) { return strnlen(s, size); }

// Byte length of the longest prefix of whole characters of the n bytes of
// text at s (no terminator among them, none needed after them) that fits in
// limit bytes; a byte that starts no valid character is one. Each character
// is measured over a terminated copy of the bytes at its start, so that
// nothing past the n bytes is read and nothing is allocated.
size_t whole_prefix(const char *s, size_t n, size_t limit) {
    constexpr size_t kWindow = 64;  // more than the longest character (18 bytes, UTF-8 with marks)
    size_t at = 0;
    while (at < n) {
        char window[kWindow + 1];
        size_t take = n - at < kWindow ? n - at : kWindow;
        std::memcpy(window, s + at, take);
        window[take] = '\0';
        int len = mbbytesinchar(window);
        if (len <= 0) len = 1;
        if (at + static_cast<size_t>(len) > limit) break;
        at += static_cast<size_t>(len);
    }
    return at;
}

// The list of count names of one width into 31-byte names: those that fit
// unchanged are appended; the array has room for all of them.
template <typename Get>
unsigned int names_down(unsigned int count, Get get, TqNameList *d) {
    std::memset(d, 0, sizeof *d);
    if (count == 0) return 0;
    auto *items = static_cast<TqNameType *>(std::calloc(count, sizeof(TqNameType)));
    if (items == nullptr) return TQ_CONV_NO_MEMORY;
    d->items = items;
    for (unsigned int i = 0; i < count; ++i) {
        size_t size = 0;
        const char *text = get(i, &size);
        if (text == nullptr || !tq_conv_fits(text, size, kName1)) continue;
        tq_conv_cut(items[d->count], kName1, text, size);
        ++d->count;
    }
    return 0;
}

// Text-string entries of count names (each text bytes + 1 long).
template <typename Get>
unsigned int names_to_texts(unsigned int count, Get get, TqTextStringList *d) {
    std::memset(d, 0, sizeof *d);
    if (count == 0) return 0;
    auto *items = static_cast<TqTextString *>(std::calloc(count, sizeof(TqTextString)));
    if (items == nullptr) return TQ_CONV_NO_MEMORY;
    d->items = items;
    for (unsigned int i = 0; i < count; ++i) {
        size_t size = 0;
        const char *name = get(i, &size);
        size_t n = text_length(name, size);
        auto *text = static_cast<char *>(std::malloc(n + 1));
        if (text == nullptr) {
            slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqTextStringList), d);
            std::memset(d, 0, sizeof *d);
            return TQ_CONV_NO_MEMORY;
        }
        std::memcpy(text, name, n);
        text[n] = '\0';
        items[i] = {static_cast<unsigned int>(n + 1), text};
        d->count = i + 1;
    }
    return 0;
}

}  // namespace

extern "C" {

size_t tq_conv_cut(char *dst, size_t dsize, const char *src, size_t ssize) noexcept {
    if (dsize == 0) return 0;
    std::memset(dst, 0, dsize);
    size_t n = text_length(src, ssize);
    if (n < dsize) {
        std::memcpy(dst, src, n);
        return n;
    }
    // Too long: the whole characters that fit before the terminator.
    size_t keep = whole_prefix(src, n, dsize - 1);
    std::memcpy(dst, src, keep);
    return keep;
}

int tq_conv_fits(const char *src, size_t ssize, size_t dsize) noexcept {
    return dsize > 0 && text_length(src, ssize) < dsize;
}

unsigned int tq_conv_qualifier_always(TqQualifierStruct8 *, TqQualifierStruct *d) noexcept {
    auto *relOp = static_cast<TqRelOpStruct *>(std::calloc(1, sizeof(TqRelOpStruct)));
    if (relOp == nullptr) return TQ_CONV_NO_MEMORY;
    relOp->operation = 1;
    for (TqFieldValueOrArithStruct *operand : {&relOp->operand1, &relOp->operand2}) {
        operand->tag = 2;
        operand->u.value.dataType = 2;
        operand->u.value.u.intVal = 1;
    }
    d->operation = 4;
    d->u.relOp = relOp;
    return 0;
}

TQ_API unsigned int V1ToV8NameType(const char *source, char *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    std::memset(destination, 0, kName8);
    std::memcpy(destination, source, kName1);
    return 0;
}

TQ_API unsigned int V8ToV1NameType(const char *source, char *destination) noexcept {
    if (source == nullptr || destination == nullptr) return 0;
    tq_conv_cut(destination, kName1, source, kName8);
    return 0;
}

TQ_API unsigned int V1ToV8NameList(TqNameList *source, TqNameList8 *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    std::memset(destination, 0, sizeof *destination);
    if (source->count == 0 || source->items == nullptr) return 0;
    auto *items = static_cast<TqNameType8 *>(std::calloc(source->count, sizeof(TqNameType8)));
    if (items == nullptr) return TQ_CONV_NO_MEMORY;
    for (unsigned int i = 0; i < source->count; ++i) std::memcpy(items[i], source->items[i], kName1);
    *destination = {source->count, items};
    return 0;
}

TQ_API unsigned int V8ToV1NameList(TqNameList8 *source, TqNameList *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    unsigned int count = source->items == nullptr ? 0 : source->count;
    return names_down(
        count,
        [source](unsigned int i, size_t *size) {
            *size = kName8;
            return static_cast<const char *>(source->items[i]);
        },
        destination);
}

TQ_API unsigned int V1NameListToV8TextStringList(TqNameList *source,
                                                 TqTextStringList *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    unsigned int count = source->items == nullptr ? 0 : source->count;
    return names_to_texts(
        count,
        [source](unsigned int i, size_t *size) {
            *size = kName1;
            return static_cast<const char *>(source->items[i]);
        },
        destination);
}

TQ_API unsigned int TQNameListToV8TextStringList(TQNameList *source,
                                                 TqTextStringList *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    unsigned int count = source->items == nullptr ? 0 : source->count;
    return names_to_texts(
        count,
        [source](unsigned int i, size_t *size) {
            *size = kName8;
            return static_cast<const char *>(source->items[i]);
        },
        destination);
}

TQ_API unsigned int V8TextStringListToV1NameList(TqTextStringList *source,
                                                 TqNameList *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    unsigned int count = source->items == nullptr ? 0 : source->count;
    // An entry without a text has no name to compare: it is left out. A
    // text is read no further than its length says.
    return names_down(
        count,
        [source](unsigned int i, size_t *size) -> const char * {
            const TqTextString &e = source->items[i];
            *size = e.length;
            return e.length == 0 ? nullptr : e.bytes;
        },
        destination);
}

}  // extern "C"
