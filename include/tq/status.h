/*
 * Status lists and the message catalog.
 *
 * A status list (TQStatusList) is a count and an array of TQStatusStruct
 * entries kept gravest first: message type 2 and above are errors, 1 a
 * warning, 0 a note. Each entry owns its message text (the catalog text of
 * its number) and its appended text (or null). An empty list has count 0
 * and a null array. The lists take no lock: one thread owns a list at a
 * time.
 *
 * Texts come from the message catalog "tqsystem.cat", set 1, opened with
 * catopen: the C library finds a bare catalog name through the NLSPATH
 * environment variable (for instance NLSPATH=/usr/share/tq/%N).
 */
#ifndef TQ_STATUS_H
#define TQ_STATUS_H

#include <stdint.h>

#include "tq/export.h"
#include "tq/xdr.h"
#include "tq/gen/status.h"

TQ_BEGIN_DECLS

/* ---- Wire layouts -------------------------------------------------------
 * tq/gen/status.h declares both layouts and their codecs. Layout 6
 * (TqStatusList6) sends every member of an entry; the layout before 6
 * (TqStatusList, xdr_TqStatusList) sends type, number and a text of at most
 * 256 bytes. Both are TQStatusList in memory: decoding the older layout
 * leaves the appended texts null, and free mode releases both texts of every
 * entry whatever the layout. */

/* ---- Adding, removing, replacing, merging ------------------------------ */

/* Adds an entry of the given type and number, with the catalog text of the
 * number and a copy of appendedText (null or empty: none), ahead of the
 * first entry whose type is not greater; both texts are cut to 255 bytes on
 * a character boundary. Returns the type of the list's first entry
 * afterwards, 2 for a null list, 3 when memory runs out (if the entry
 * could not be made the list is unchanged; if only a text could not be
 * copied the entry stays without it). */
TQ_API unsigned int TQAddErrorMessage(TQStatusList *status, unsigned int messageType,
                                      int messageNum, const char *appendedText) TQ_NOEXCEPT;
/* As TQAddErrorMessage, the appended text being id in unsigned decimal. */
TQ_API unsigned int TQAddErrorMessageId(TQStatusList *status, unsigned int messageType,
                                        int messageNum, unsigned int id) TQ_NOEXCEPT;
/* As TQAddErrorMessage, the appended text being format applied to the
 * arguments (at most 255 bytes). */
TQ_API unsigned int TQAddErrorMessageF(TQStatusList *status, unsigned int messageType,
                                       int messageNum, const char *format, ...) TQ_NOEXCEPT
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

/* Removes (and releases) the first entry with exactly this type and
 * number. Returns the type of the first remaining entry, 0 when the list is
 * or became empty, or is null. */
TQ_API unsigned int TQRemoveErrorMessage(TQStatusList *status, unsigned int messageType,
                                         int messageNum) TQ_NOEXCEPT;

/* The first entry numbered oldNum gets newNum, newType and the catalog text
 * of newNum (no text when memory runs out; its appended text is kept); when
 * its type changes it moves to where an entry of newType is added (ahead of
 * the first other entry whose type is not greater), so the list stays
 * gravest first. Returns newType, or defaultResult when the list is null,
 * empty or holds no such entry. unused is ignored. */
TQ_API unsigned int TQReplaceMsgInList(int oldNum, int newNum, unsigned int newType,
                                       unsigned int defaultResult, void *unused,
                                       TQStatusList *status) TQ_NOEXCEPT;

/* Moves the entries of first and second into result, ordered by class:
 * errors (type 2 and above), then warnings, then notes, and within a class
 * second's entries before first's. Both inputs end empty (unless one of
 * them is result). result should be first, second or an empty list: its
 * previous entries are not released. Nothing happens when any argument is
 * null. When memory runs out, the list whose first entry is graver is kept
 * (second on a tie), the other is released, and error 154 is added. */
TQ_API void MergeTQStatusLists(TQStatusList *first, TQStatusList *second, TQStatusList *result) TQ_NOEXCEPT;

/* ---- Catalog ------------------------------------------------------------ */

/* Closes the process-wide catalog handle if it is open and opens
 * "tqsystem.cat" anew, keeping the new handle even if the open failed
 * (lookups then open the catalog for each call). Safe while other threads
 * look texts up. */
TQ_API void TQOpenSharedCatalog(void) TQ_NOEXCEPT;

/* Size of a message text buffer: at most 255 bytes and a terminator. */
#define TQ_MESSAGE_TEXT_SIZE 256

/* Writes into buffer (TQ_MESSAGE_TEXT_SIZE bytes) the catalog text of
 * messageNum (set 1), cut to 255 bytes on a character boundary. A number
 * without a text gives the catalog's message 1 (or "Message not in catalog;
 * Message number = ") followed by the number when that has at most 242
 * characters; no catalog gives "Cannot open catalog; Message number = " and
 * the number. Does nothing for a null buffer. */
TQ_API void TQGetTextForMessage(int messageNum, char *buffer) TQ_NOEXCEPT;

/* Numbers 1 to 9999 other than 8914 get TQGetTextForMessage; any other
 * number an empty text. buffer holds TQ_MESSAGE_TEXT_SIZE bytes. Returns 0. */
TQ_API int GetNewErrorMessageText(unsigned int messageNum, char *buffer) TQ_NOEXCEPT;

/* Does nothing; returns 0. */
TQ_API int TQGetMessage(void) TQ_NOEXCEPT;

/* ---- Arrays, copies, release -------------------------------------------- */

/* Resizes the array at *array to count elements of elementSize bytes
 * (realloc; a total of 0 releases it and stores null). Returns 1 on
 * success, 0 (array untouched) when count exceeds 0x0FFFFFFF, the size
 * overflows or memory runs out. */
TQ_API int ResizeArray(void **array, uint64_t elementSize, uint64_t count) TQ_NOEXCEPT;

/* Deep copy of one entry into destination (whose previous content is
 * overwritten, not released). A note numbered 8914 gets a text buffer of
 * (length / 8192 + 1) * 8192 bytes so that it can be extended in place.
 * Returns 0, or 300 when memory runs out (destination then owns nothing).
 * A null source empties the destination; a null destination does nothing. */
TQ_API unsigned int CopyTQStatusStruct(TQStatusStruct *destination, const TQStatusStruct *source) TQ_NOEXCEPT;
/* Deep copy of a list; on failure the destination is empty and the result
 * is returned. Null pointers as for CopyTQStatusStruct. */
TQ_API unsigned int CopyTQStatusList(TQStatusList *destination, const TQStatusList *source) TQ_NOEXCEPT;

/* Releases every entry's texts and the array; with freeStruct non-zero
 * (only its low byte counts) also the list block, else the list is left
 * empty. A null list is ignored. */
TQ_API void FreeTQStatusList(TQStatusList *status, TqBoolean freeStruct) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
