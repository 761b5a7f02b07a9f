/* Helpers of the layout converters, shared by the generated converters
 * (C) and the hand-written ones (C++). Not exported. */
#ifndef TQ_CONVERT_INTERNAL_H
#define TQ_CONVERT_INTERNAL_H

#include <stddef.h>

#include "tq/layout_convert.h"

TQ_BEGIN_DECLS

/* Copies the text of the fixed array src (ssize bytes, terminated or not)
 * into the fixed array dst (dsize bytes), which it zeroes first: whole when
 * it fits in dsize - 1 bytes, otherwise the longest prefix of whole
 * characters of the process code set that fits (a byte that starts no
 * valid character counts as one character). Returns the bytes copied. */
size_t tq_conv_cut(char *dst, size_t dsize, const char *src, size_t ssize) TQ_NOEXCEPT;

/* Whether the text of src (ssize bytes) fits in a dsize-byte array unchanged. */
int tq_conv_fits(const char *src, size_t ssize, size_t dsize) TQ_NOEXCEPT;

/* Layout-8 qualifier of kind 5 (a field id), which layout 1 lacks, as the
 * layout-1 comparison 1 = 1 (kind 4, relational operator 1, both operands
 * the integer 1). */
unsigned int tq_conv_qualifier_always(TqQualifierStruct8 *s, TqQualifierStruct *d) TQ_NOEXCEPT;

/* Releases the texts of count text-string entries (those of length 0 own
 * none) and the entry array. */
void tq_tsl_release_entries(TqTextString *entries, unsigned int count) TQ_NOEXCEPT;

/* Enumeration limits (data types 6 and 8) of a field limit between layouts
 * 7 and 8: up into a plain value list (kind 1); down a plain value list with
 * every value in its place, cut to 30 bytes on a character boundary when
 * longer; named items and queries (kinds 2, 3) give TQ_CONV_ENUM_LIMIT,
 * other kinds TQ_CONV_UNKNOWN_KIND. */
unsigned int tq_conv_enum_limits_up(TqFieldLimitStruct7 *s, TqFieldLimitStruct8 *d) TQ_NOEXCEPT;
unsigned int tq_conv_enum_limits_down(TqFieldLimitStruct8 *s, TqFieldLimitStruct7 *d) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
