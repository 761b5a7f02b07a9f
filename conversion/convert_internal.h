/* Helpers of the layout converters, shared by the generated converters
 * (C) and the hand-written ones (C++). Not exported. */
#ifndef TQ_CONVERT_INTERNAL_H
#define TQ_CONVERT_INTERNAL_H

#include <stddef.h>

#include "tq/gen/release_copy.h"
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

/* ---- Workflow actions ---- */

/* A copy of the text s in a block of its own from malloc (so that an
 * allocation probe sees it under the sanitizers too), or null. */
char *tq_conv_strdup(const char *s) TQ_NOEXCEPT;

/* A field-id list copied into a list of its own (an empty source, or one
 * without an array, gives an empty list). 0 or 154; d holds nothing then. */
unsigned int tq_conv_copy_ids(TqInternalIdList *s, TqInternalIdList *d) TQ_NOEXCEPT;

/* A call guide's two assignment lists released (each element with its
 * codec in free mode, then the array); both lists left empty. */
void tq_conv_release_guide_lists(TqCallGuideStruct10 *g) TQ_NOEXCEPT;

/* A notify's advanced block released (codec in free mode, then the block);
 * the pointer left null. */
void tq_conv_release_notify_advanced(TqFilterActionNotify9 *n) TQ_NOEXCEPT;
/* The description of a layout-8 entry (a null one as empty) cut on a
 * character boundary to at most 128 bytes into a new zero-filled block of
 * 129 bytes of the layout-4 entry; the source keeps its text. */
unsigned int tq_conv_entry_description(TqEntryListStruct8 *s, TqEntryListStruct4 *d) TQ_NOEXCEPT;
/* Enumeration limits (data types 6 and 8) of a field limit between layouts
 * 7 and 8: up into a plain value list (kind 1); down a plain value list with
 * every value in its place, cut to 30 bytes on a character boundary when
 * longer; named items and queries (kinds 2, 3) give TQ_CONV_ENUM_LIMIT,
 * other kinds TQ_CONV_UNKNOWN_KIND. */
unsigned int tq_conv_enum_limits_up(TqFieldLimitStruct7 *s, TqFieldLimitStruct8 *d) TQ_NOEXCEPT;
unsigned int tq_conv_enum_limits_down(TqFieldLimitStruct8 *s, TqFieldLimitStruct7 *d) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
