/* Helpers the generated codecs call besides the public hooks. */
#ifndef TQ_MODEL_CODEC_INTERNAL_H
#define TQ_MODEL_CODEC_INTERNAL_H

#include "tq/codec.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An array of size bytes inside its enclosing block, sent as a counted text
 * of at most maximum characters and decoded in place; free mode releases
 * nothing. A text with no terminator within the array fails. */
int tq_xdr_inplace_string(XDR *xdrs, char *array, unsigned int size,
                          unsigned int maximum);

#ifdef __cplusplus
}
#endif

#endif
