/* The text form of a currency detail list: the number of entries, a
 * backslash, then for each entry its code (at most 3 characters), a
 * backslash, its precision (signed decimal) and a backslash. USD with
 * precision 2 and JPY with precision 0 give 2\USD\2\JPY\0\ ; an empty list
 * is 0\ .
 *
 * The list is the counted list of the field limits (count, then items of a
 * 4-byte code and a signed 32-bit precision). */
#ifndef TQ_CURRENCY_TEXT_H
#define TQ_CURRENCY_TEXT_H

#include "tq/export.h"

TQ_BEGIN_DECLS

struct TqCurrencyDetailList;

/* Results. */
#define TQ_CURRENCY_TEXT_OK        0
#define TQ_CURRENCY_TEXT_NO_ROOM   (-3)
#define TQ_CURRENCY_TEXT_NO_MEMORY 300
#define TQ_CURRENCY_TEXT_MALFORMED 402

/* Clears the length bytes of buffer, then writes the text form of list at
 * *position and advances *position past it; a null list writes nothing.
 * Returns 0, or TQ_CURRENCY_TEXT_NO_ROOM when the text and its NUL do not
 * fit (what fitted stays written). */
TQ_API int TQCurrencyDetailListToText(const struct TqCurrencyDetailList *list, int *position, int length,
                                      char *buffer) TQ_NOEXCEPT;

/* Parses the text form into list, allocating its items (the caller releases
 * them with free); the list is cleared first. Returns 0,
 * TQ_CURRENCY_TEXT_MALFORMED for a null argument, a text without a
 * backslash, or one that ends before the entries its count announces (the
 * entries read so far stay in the list), or TQ_CURRENCY_TEXT_NO_MEMORY. A
 * negative count counts as its absolute value. */
TQ_API int LoadCurrencyDetailList(const char *text, struct TqCurrencyDetailList *list) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
