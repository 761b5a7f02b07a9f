/*
 * The walks of the generated codecs.
 *
 * Each generated codec xdr_T(stream, object) looks at the stream's mode once
 * and runs a walk of its own: an encode walk, a decode walk or a free walk.
 * The encode and decode walks carry a tq_wire: for the memory stream it holds
 * the cursor and the bytes left, which the inline primitives below move
 * without calling the stream's operations; the stream record itself is
 * written back once, when the walk ends (and around calls of hand-written
 * codecs, which read the stream record). Other stream kinds go through the
 * exported primitives and so through the operations table.
 *
 * Every inline primitive here codes the same bytes, makes the same checks and
 * allocations and leaves the object as the exported primitive of the same
 * name does (tq_xdr_u_int, Tq_xdr_string, tq_xdr_array, tq_xdr_pointer, ...);
 * where a memory-stream case is not the plain one (a value that does not fit,
 * a text over its bound) it calls that primitive, so that failures too
 * behave alike.
 *
 * This header is C (the generated codecs) and C++ (hand-written codecs that
 * take part in the walks). Not installed.
 */
#ifndef TQ_MODEL_WIRE_WALK_H
#define TQ_MODEL_WIRE_WALK_H

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "model/codec_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TQ_HIDDEN __attribute__((visibility("hidden")))
/* The walks never throw: C++ definitions of them are noexcept. */
#ifdef __cplusplus
#define TQ_WALK_NOEXCEPT noexcept
#else
#define TQ_WALK_NOEXCEPT
#endif
#define TQ_LIKELY(x) __builtin_expect(!!(x), 1)

/* The memory stream's operation table. */
TQ_HIDDEN extern const struct xdr_ops tq_xdrmem_ops;
/* Whether wireBytes more bytes may be read (false only when the stream's
 * kind knows it has fewer left); an allocation sized by the wire asks first. */
TQ_HIDDEN int tq_xdr_wire_can_hold(XDR *xdrs, uint64_t wireBytes) TQ_NOEXCEPT;
/* Logs an out-of-memory failure of a decoder through the stream's state. */
TQ_HIDDEN void tq_xdr_log_oom(XDR *xdrs, const char *what) TQ_NOEXCEPT;
/* memcpy, out of line (see tq_copy). */
TQ_HIDDEN void tq_copy_long(char *dst, const char *src, size_t n) TQ_NOEXCEPT;

/* A walk's view of its stream. */
typedef struct tq_wire {
    char *pos;          /* memory stream: the next byte */
    uint32_t left;      /* memory stream: bytes left */
    int mem;            /* the stream is a memory stream */
    XDR *xdrs;
} tq_wire;

static inline void tq_wire_open(tq_wire *w, XDR *xdrs)
{
    w->xdrs = xdrs;
    w->mem = xdrs->ops == &tq_xdrmem_ops;
    w->pos = xdrs->position;
    w->left = (uint32_t)xdrs->bytesLeft;
}

/* Writes the cursor back into the stream record. */
static inline void tq_wire_sync(tq_wire *w)
{
    if (w->mem) {
        w->xdrs->position = w->pos;
        w->xdrs->bytesLeft = (int)w->left;
    }
}

/* Takes the cursor from the stream record again; returns ok. */
static inline int tq_wire_reload(tq_wire *w, int ok)
{
    if (w->mem) {
        w->pos = w->xdrs->position;
        w->left = (uint32_t)w->xdrs->bytesLeft;
    }
    return ok;
}

#define tq_wire_close tq_wire_sync

/* Runs call, a codec call on w->xdrs, with the stream record up to date:
 * TQ_WIRE_CALL(w, xdr_TqValueStruct(w->xdrs, &objp->value)). */
#define TQ_WIRE_CALL(w, call) (tq_wire_sync(w), tq_wire_reload((w), (call)))

static inline uint64_t tq_round_up4(uint64_t n)
{
    return (n + 3) & ~(uint64_t)3;
}

/* Copies n bytes. Texts and names are short: up to 32 bytes move as a few
 * overlapping words; longer runs call memcpy, out of line, so that the
 * compiler does not expand it inline into a slow string instruction. */
static inline void tq_copy(char *dst, const char *src, size_t n)
{
    uint64_t a, b, c, d;
    if (n > 32) {
        tq_copy_long(dst, src, n);
    } else if (n > 16) {
        memcpy(&a, src, 8);
        memcpy(&b, src + 8, 8);
        memcpy(&c, src + n - 16, 8);
        memcpy(&d, src + n - 8, 8);
        memcpy(dst, &a, 8);
        memcpy(dst + 8, &b, 8);
        memcpy(dst + n - 16, &c, 8);
        memcpy(dst + n - 8, &d, 8);
    } else if (n >= 8) {
        memcpy(&a, src, 8);
        memcpy(&b, src + n - 8, 8);
        memcpy(dst, &a, 8);
        memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t x, y;
        memcpy(&x, src, 4);
        memcpy(&y, src + n - 4, 4);
        memcpy(dst, &x, 4);
        memcpy(dst + n - 4, &y, 4);
    } else if (n > 0) {
        dst[0] = src[0];
        dst[n >> 1] = src[n >> 1];
        dst[n - 1] = src[n - 1];
    }
}

/* ---- 32-bit units (memory stream) */

static inline int tq_mem_get(tq_wire *__restrict w, uint32_t *v)
{
    if (w->left < 4)
        return 0;
    *v = tq_load_be32(w->pos);
    w->pos += 4;
    w->left -= 4;
    return 1;
}

static inline int tq_mem_put(tq_wire *__restrict w, uint32_t v)
{
    if (w->left < 4)
        return 0;
    tq_store_be32(w->pos, v);
    w->pos += 4;
    w->left -= 4;
    return 1;
}

/* ---- Scalars: tq_dec_<primitive>, tq_enc_<primitive> */

#define TQ_WIRE_WORD(name, type, primitive)                                  \
    static inline int tq_dec_##name(tq_wire *__restrict w, type *value)     \
    {                                                                        \
        uint32_t v;                                                          \
        if (!TQ_LIKELY(w->mem))                                              \
            return primitive(w->xdrs, value);                                \
        if (!tq_mem_get(w, &v))                                              \
            return 0;                                                        \
        memcpy(value, &v, 4);                                                \
        return 1;                                                            \
    }                                                                        \
    static inline int tq_enc_##name(tq_wire *__restrict w, type *value)     \
    {                                                                        \
        uint32_t v;                                                          \
        if (!TQ_LIKELY(w->mem))                                              \
            return primitive(w->xdrs, value);                                \
        memcpy(&v, value, 4);                                                \
        return tq_mem_put(w, v);                                             \
    }
TQ_WIRE_WORD(int, int, tq_xdr_int)
TQ_WIRE_WORD(u_int, unsigned int, tq_xdr_u_int)
TQ_WIRE_WORD(float, float, tq_xdr_float)
#undef TQ_WIRE_WORD

/* Narrower than a unit: widened (signed or not) going out, the low bits
 * kept coming in. */
#define TQ_WIRE_NARROW(name, type, wide, primitive)                          \
    static inline int tq_dec_##name(tq_wire *__restrict w, type *value)     \
    {                                                                        \
        uint32_t v;                                                          \
        if (!TQ_LIKELY(w->mem))                                              \
            return primitive(w->xdrs, value);                                \
        if (!tq_mem_get(w, &v))                                              \
            return 0;                                                        \
        *value = (type)v;                                                    \
        return 1;                                                            \
    }                                                                        \
    static inline int tq_enc_##name(tq_wire *__restrict w, type *value)     \
    {                                                                        \
        if (!TQ_LIKELY(w->mem))                                              \
            return primitive(w->xdrs, value);                                \
        return tq_mem_put(w, (uint32_t)(wide)*value);                        \
    }
TQ_WIRE_NARROW(short, short, int32_t, tq_xdr_short)
TQ_WIRE_NARROW(u_short, unsigned short, uint32_t, tq_xdr_u_short)
TQ_WIRE_NARROW(char, char, int32_t, tq_xdr_char)
TQ_WIRE_NARROW(u_char, unsigned char, uint32_t, tq_xdr_u_char)
/* An unsigned long of memory in one unit: its low 32 bits go out, and a
 * unit coming in is zero-extended. */
TQ_WIRE_NARROW(u_long, unsigned long, uint32_t, tq_xdr_u_long)
#undef TQ_WIRE_NARROW

static inline int tq_dec_bool(tq_wire *__restrict w, int *value)
{
    uint32_t v;
    if (!TQ_LIKELY(w->mem))
        return tq_xdr_bool(w->xdrs, value);
    if (!tq_mem_get(w, &v))
        return 0;
    *value = v ? 1 : 0;
    return 1;
}

static inline int tq_enc_bool(tq_wire *__restrict w, int *value)
{
    if (!TQ_LIKELY(w->mem))
        return tq_xdr_bool(w->xdrs, value);
    return tq_mem_put(w, *value ? 1u : 0u);
}

/* 64-bit values: the high unit first. */
#define TQ_WIRE_WIDE(name, type, primitive)                                  \
    static inline int tq_dec_##name(tq_wire *__restrict w, type *value)     \
    {                                                                        \
        uint32_t hi, lo;                                                     \
        uint64_t v;                                                          \
        if (!TQ_LIKELY(w->mem))                                              \
            return primitive(w->xdrs, value);                                \
        if (!tq_mem_get(w, &hi) || !tq_mem_get(w, &lo))                      \
            return 0;                                                        \
        v = (uint64_t)hi << 32 | lo;                                         \
        memcpy(value, &v, 8);                                                \
        return 1;                                                            \
    }                                                                        \
    static inline int tq_enc_##name(tq_wire *__restrict w, type *value)     \
    {                                                                        \
        uint64_t v;                                                          \
        if (!TQ_LIKELY(w->mem))                                              \
            return primitive(w->xdrs, value);                                \
        memcpy(&v, value, 8);                                                \
        return tq_mem_put(w, (uint32_t)(v >> 32)) && tq_mem_put(w, (uint32_t)v); \
    }
TQ_WIRE_WIDE(hyper, int64_t, xdr_hyper)
TQ_WIRE_WIDE(u_hyper, uint64_t, xdr_u_hyper)
TQ_WIRE_WIDE(double, double, tq_xdr_double)
#undef TQ_WIRE_WIDE

/* ---- Runs of 32-bit words (lists of int, unsigned int, float) */

static inline int tq_dec_words(tq_wire *__restrict w, void *items, unsigned int count)
{
    char *p = (char *)items;
    if (!TQ_LIKELY(w->mem) || (uint64_t)count * 4 > w->left)
        return TQ_WIRE_CALL(w, tq_xdr_vector(w->xdrs, p, count, 4, (xdrproc_t)tq_xdr_u_int));
    for (unsigned int i = 0; i < count; ++i) {
        uint32_t v = tq_load_be32(w->pos + 4 * (size_t)i);
        memcpy(p + 4 * (size_t)i, &v, 4);
    }
    w->pos += 4 * (size_t)count;
    w->left -= 4 * count;
    return 1;
}

static inline int tq_enc_words(tq_wire *__restrict w, const void *items, unsigned int count)
{
    const char *p = (const char *)items;
    if (!TQ_LIKELY(w->mem) || (uint64_t)count * 4 > w->left)
        return TQ_WIRE_CALL(w, tq_xdr_vector(w->xdrs, (char *)p, count, 4, (xdrproc_t)tq_xdr_u_int));
    for (unsigned int i = 0; i < count; ++i) {
        uint32_t v;
        memcpy(&v, p + 4 * (size_t)i, 4);
        tq_store_be32(w->pos + 4 * (size_t)i, v);
    }
    w->pos += 4 * (size_t)count;
    w->left -= 4 * count;
    return 1;
}

/* ---- Fixed opaque data (size > 0), padded to a unit */

static inline int tq_dec_opaque(tq_wire *__restrict w, char *data, unsigned int size)
{
    uint32_t all = (uint32_t)tq_round_up4(size);
    if (!TQ_LIKELY(w->mem) || all > w->left)
        return TQ_WIRE_CALL(w, Tq_xdr_opaque(w->xdrs, data, size));
    tq_copy(data, w->pos, size);
    w->pos += all;
    w->left -= all;
    return 1;
}

/* Copies size bytes to the memory stream's cursor and zero-pads them to a
 * unit: the padding is one store of a zero unit ahead of the copy. */
static inline void tq_mem_put_padded(tq_wire *__restrict w, const char *data, uint32_t size)
{
    uint32_t all = (uint32_t)tq_round_up4(size);
    if (size & 3)
        memset(w->pos + all - 4, 0, 4);
    tq_copy(w->pos, data, size);
    w->pos += all;
    w->left -= all;
}

static inline int tq_enc_opaque(tq_wire *__restrict w, char *data, unsigned int size)
{
    if (!TQ_LIKELY(w->mem) || tq_round_up4(size) > w->left)
        return TQ_WIRE_CALL(w, Tq_xdr_opaque(w->xdrs, data, size));
    tq_mem_put_padded(w, data, size);
    return 1;
}

/* ---- Counted bytes (Tq_xdr_bytes) */

static inline int tq_dec_bytes(tq_wire *__restrict w, char **data, unsigned int *length,
                               unsigned int maximum)
{
    uint32_t n;
    if (!TQ_LIKELY(w->mem) || w->left < 4)
        return TQ_WIRE_CALL(w, Tq_xdr_bytes(w->xdrs, data, length, maximum));
    n = tq_load_be32(w->pos);
    if (n == 0 || n > maximum || tq_round_up4(n) > w->left - 4)
        return TQ_WIRE_CALL(w, Tq_xdr_bytes(w->xdrs, data, length, maximum));
    if (*data == NULL) {
        /* terminated, as tq_xdr_bytes allocates */
        *data = (char *)malloc((size_t)n + 1);
        if (*data == NULL)
            return TQ_WIRE_CALL(w, Tq_xdr_bytes(w->xdrs, data, length, maximum));
        (*data)[n] = '\0';
    }
    *length = n;
    tq_copy(*data, w->pos + 4, n);
    w->pos += 4 + tq_round_up4(n);
    w->left -= 4 + (uint32_t)tq_round_up4(n);
    return 1;
}

static inline int tq_enc_bytes(tq_wire *__restrict w, char **data, unsigned int *length,
                               unsigned int maximum)
{
    uint32_t n = *length;
    if (!TQ_LIKELY(w->mem) || n == 0 || n > maximum || *data == NULL ||
        4 + tq_round_up4(n) > w->left)
        return TQ_WIRE_CALL(w, Tq_xdr_bytes(w->xdrs, data, length, maximum));
    tq_store_be32(w->pos, n);
    w->pos += 4;
    w->left -= 4;
    tq_mem_put_padded(w, *data, n);
    return 1;
}

/* ---- Counted texts (Tq_xdr_string): the bound check, the copy and the
 * padding inline; the terminator is not sent and is stored on decoding */

static inline int tq_dec_string(tq_wire *__restrict w, char **text, unsigned int maximum)
{
    uint32_t size;
    char *s;
    if (!TQ_LIKELY(w->mem) || w->left < 4)
        return TQ_WIRE_CALL(w, Tq_xdr_string(w->xdrs, text, maximum));
    size = tq_load_be32(w->pos);
    if (size > maximum || size == UINT_MAX || tq_round_up4(size) > w->left - 4)
        return TQ_WIRE_CALL(w, Tq_xdr_string(w->xdrs, text, maximum));
    s = *text;
    if (s == NULL) {
        s = (char *)malloc((size_t)size + 1);
        if (s == NULL)
            return TQ_WIRE_CALL(w, Tq_xdr_string(w->xdrs, text, maximum));
        *text = s;
    }
    tq_copy(s, w->pos + 4, size);
    s[size] = '\0';
    w->pos += 4 + tq_round_up4(size);
    w->left -= 4 + (uint32_t)tq_round_up4(size);
    return 1;
}

static inline int tq_enc_string(tq_wire *__restrict w, char **text, unsigned int maximum)
{
    const char *s = *text != NULL ? *text : "";
    size_t size;
    if (!TQ_LIKELY(w->mem))
        return Tq_xdr_string(w->xdrs, text, maximum);
    size = strlen(s);
    if (size > maximum || 4 + tq_round_up4(size) > w->left)
        return TQ_WIRE_CALL(w, Tq_xdr_string(w->xdrs, text, maximum));
    tq_store_be32(w->pos, (uint32_t)size);
    w->pos += 4;
    w->left -= 4;
    tq_mem_put_padded(w, s, (uint32_t)size);
    return 1;
}

/* A text held in an array of size bytes inside its block
 * (tq_xdr_inplace_string): at most maximum characters and the terminator
 * within the array. */
static inline int tq_dec_inplace(tq_wire *__restrict w, char *array, unsigned int size,
                                 unsigned int maximum)
{
    uint32_t n;
    if (maximum >= size)
        maximum = size - 1;
    if (!TQ_LIKELY(w->mem) || w->left < 4)
        return TQ_WIRE_CALL(w, tq_xdr_inplace_string(w->xdrs, array, size, maximum));
    n = tq_load_be32(w->pos);
    if (n > maximum || tq_round_up4(n) > w->left - 4)
        return TQ_WIRE_CALL(w, tq_xdr_inplace_string(w->xdrs, array, size, maximum));
    tq_copy(array, w->pos + 4, n);
    array[n] = '\0';
    w->pos += 4 + tq_round_up4(n);
    w->left -= 4 + (uint32_t)tq_round_up4(n);
    return 1;
}

static inline int tq_enc_inplace(tq_wire *__restrict w, char *array, unsigned int size,
                                 unsigned int maximum)
{
    const char *end = (const char *)memchr(array, 0, size);
    size_t n = end != NULL ? (size_t)(end - array) : size;
    if (n >= size || n > maximum)
        return 0;
    if (!TQ_LIKELY(w->mem) || 4 + tq_round_up4(n) > w->left)
        return TQ_WIRE_CALL(w, tq_xdr_inplace_string(w->xdrs, array, size, maximum));
    tq_store_be32(w->pos, (uint32_t)n);
    w->pos += 4;
    w->left -= 4;
    tq_mem_put_padded(w, array, (uint32_t)n);
    return 1;
}

/* ---- Counted lists (tq_xdr_array): the count and the block; the walk then
 * codes the elements 0 to *count - 1 */

/* Decodes the count and, when the block is missing and the count is not 0,
 * allocates it: each element takes at least one unit on the wire, so the
 * count must fit the bytes left first. The block is zeroed unless every byte
 * of every element is written by decoding it (plain: scalars, fixed bytes). */
static inline int tq_dec_list(tq_wire *__restrict w, unsigned int *count, void **items,
                              unsigned int maximum, size_t size, int plain)
{
    uint32_t c;
    if (!tq_dec_u_int(w, count))
        return 0;
    c = *count;
    if (c > maximum || (uint64_t)c * size > UINT_MAX)
        return 0;
    if (*items != NULL || c == 0)
        return 1;
    if (TQ_LIKELY(w->mem) ? (uint64_t)c * 4 > w->left : !tq_xdr_wire_can_hold(w->xdrs, (uint64_t)c * 4))
        return 0;
    *items = plain ? malloc((size_t)c * size) : calloc(c, size);
    if (*items == NULL) {
        tq_xdr_log_oom(w->xdrs, "array");
        return 0;
    }
    return 1;
}

/* Parallel lists of a multiple-object reply (one element per object asked
 * for, or none where the result was not asked for): *common takes the first
 * count that is not 0; a later count that is neither 0 nor *common fails. */
static inline int tq_parallel_count(unsigned int *common, unsigned int count)
{
    if (count == 0)
        return 1;
    if (*common == 0)
        *common = count;
    return count == *common;
}

/* Encodes the count; a list without a block sends only a count of 0. */
static inline int tq_enc_list(tq_wire *__restrict w, unsigned int *count, const void *items,
                              unsigned int maximum, size_t size)
{
    uint32_t c = *count;
    if (!tq_enc_u_int(w, count))
        return 0;
    if (c > maximum || (uint64_t)c * size > UINT_MAX)
        return 0;
    return items != NULL || c == 0;
}

/* ---- Optional values (tq_xdr_pointer): the presence flag, then the value */

/* Decodes the flag: absent sets the pointer null; present allocates the
 * zeroed block when the pointer is null. *present tells which. */
static inline int tq_dec_optional(tq_wire *__restrict w, void **object, size_t size, int *present)
{
    if (!tq_dec_bool(w, present))
        return 0;
    if (!*present) {
        *object = NULL;
        return 1;
    }
    if (*object == NULL) {
        *object = calloc(1, size);
        if (*object == NULL) {
            tq_xdr_log_oom(w->xdrs, "reference");
            return 0;
        }
    }
    return 1;
}

static inline int tq_enc_optional(tq_wire *__restrict w, const void *object)
{
    int present = object != NULL;
    return tq_enc_bool(w, &present);
}

/* ---- Nesting of recursive types
 *
 * Decoding a recursive type follows pointers and lists as deep as the wire
 * says; each unit that holds such types counts the depth on this thread and
 * refuses more than TQ_XDR_MAX_NESTING levels. Types that cannot contain
 * themselves are not counted. */

/* Overwrites n bytes with zeros where the compiler may not leave it out (a
 * secret's storage, before it is released). */
static inline void tq_wipe(void *p, size_t n)
{
    volatile unsigned char *q = (volatile unsigned char *)p;
    while (n-- > 0)
        *q++ = 0;
}

static inline int tq_nest_in(unsigned int *depth)
{
    if (*depth >= TQ_XDR_MAX_NESTING)
        return 0;
    ++*depth;
    return 1;
}

static inline void tq_nest_out(unsigned int *depth)
{
    --*depth;
}

#ifdef __cplusplus
}
#endif

#endif
