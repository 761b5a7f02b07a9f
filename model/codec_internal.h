/* Helpers the generated codecs call besides the public hooks. */
#ifndef TQ_MODEL_CODEC_INTERNAL_H
#define TQ_MODEL_CODEC_INTERNAL_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "tq/codec.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The bound of a text in the stream's mode: free mode releases a text
 * whatever its length (one built in memory may exceed the wire's bound). */
static inline unsigned int tq_text_bound(const XDR *xdrs, unsigned int maximum) TQ_NOEXCEPT
{
    return xdrs != NULL && xdrs->mode == XDR_FREE ? ~0u : maximum;
}

/* tq_xdr_array for elements that own nothing: free mode releases the block
 * without walking the elements, which would release nothing. */
static inline int tq_xdr_plain_array(XDR *xdrs, char **elements, unsigned int *count,
                                     unsigned int maximum, unsigned int elementSize,
                                     xdrproc_t elementCodec) TQ_NOEXCEPT
{
    if (xdrs != NULL && xdrs->mode == XDR_FREE && elements != NULL) {
        free(*elements);
        *elements = NULL;
        return 1;
    }
    return tq_xdr_array(xdrs, elements, count, maximum, elementSize, elementCodec);
}

/* An array of size bytes inside its enclosing block, sent as a counted text
 * of at most maximum characters and decoded in place; free mode releases
 * nothing. A text with no terminator within the array fails. */
int tq_xdr_inplace_string(XDR *xdrs, char *array, unsigned int size,
                          unsigned int maximum) TQ_NOEXCEPT;

/* The stream's inline window of size bytes, or null when it grants none;
 * hand-written codecs read and write runs of 32-bit words through it. */
static inline char *tq_inline_window(XDR *xdrs, unsigned int size)
{
    if (xdrs->ops == NULL || xdrs->ops->inline_ == NULL)
        return NULL;
    return (char *)xdrs->ops->inline_(xdrs, size);
}

/* A big-endian 32-bit word at p, which need not be aligned. */
static inline uint32_t tq_load_be32(const char *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

static inline void tq_store_be32(char *p, uint32_t v)
{
    v = __builtin_bswap32(v);
    memcpy(p, &v, 4);
}

#ifdef __cplusplus
}
#endif

#endif
