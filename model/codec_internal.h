/* Helpers the generated codecs call besides the public hooks. */
#ifndef TQ_MODEL_CODEC_INTERNAL_H
#define TQ_MODEL_CODEC_INTERNAL_H

#include <stdint.h>
#include <stdlib.h>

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
    const unsigned char *b = (const unsigned char *)p;
    return ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | (uint32_t)b[3];
}

static inline void tq_store_be32(char *p, uint32_t v)
{
    unsigned char *b = (unsigned char *)p;
    b[0] = (unsigned char)(v >> 24);
    b[1] = (unsigned char)(v >> 16);
    b[2] = (unsigned char)(v >> 8);
    b[3] = (unsigned char)v;
}

#ifdef __cplusplus
}
#endif

#endif
