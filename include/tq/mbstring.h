/* Multibyte string functions.
 *
 * Strings are NUL-terminated bytes in the process code set (see tq/codeset.h)
 * or in the code set an identifier names. Characters are measured by the code
 * set's rules, so that no function splits a multibyte character; in UTF-8 a
 * character is a base code point with the combining marks that follow it.
 * Comparisons return -1, 0 or 1; a null string orders before any other. */
#ifndef TQ_MBSTRING_H
#define TQ_MBSTRING_H

#include <stddef.h>
#include <stdio.h>

#include "tq/export.h"

TQ_BEGIN_DECLS

/* ---- Characters and boundaries ---- */

/* Bytes of the first character of s: 0 at NUL or for null, 1 when invalid. */
TQ_API int mbbytesinchar(const char *s) TQ_NOEXCEPT;
/* As mbbytesinchar in code set id. */
TQ_API int mbbytesinchartype(const char *s, int id) TQ_NOEXCEPT;
/* Offset of the last character boundary at or before byte n (0 when n <= 0). */
TQ_API int mbidx(const char *s, int n) TQ_NOEXCEPT;
/* As mbidx in code set id. */
TQ_API int mbidxtype(const char *s, int n, int id) TQ_NOEXCEPT;
/* Offset of the boundary after the character that covers byte n (the offset
 * of the terminator after the last character); 0 when byte n is at or past
 * the end, n is negative or an invalid character is met. */
TQ_API int mbnextidx(const char *s, int n) TQ_NOEXCEPT;
/* As mbnextidx, as a pointer into s; null where mbnextidx gives 0. */
TQ_API char *mbnextchar(const char *s, int n) TQ_NOEXCEPT;
/* Number of characters of s (up to the first invalid one). */
TQ_API int mblengthc(const char *s) TQ_NOEXCEPT;
/* Byte length of the first n UTF-8 characters of s. */
TQ_API int UTF8Limit(const char *s, int n) TQ_NOEXCEPT;

/* ---- Copying and measuring ---- */

/* Copies at most n bytes of s, cut back to a character boundary, and fills the
 * rest of the n bytes with NUL (as strncpy); copies nothing when a pointer is
 * null or n > 2147483646. Returns d. */
TQ_API char *mbstrncpy(char *d, const char *s, size_t n) TQ_NOEXCEPT;
/* Copies at most n bytes of s, cut back to a boundary, and one NUL after
 * them (d holds n + 1 bytes); returns the bytes copied. */
TQ_API size_t mbstrncpyi(char *d, const char *s, size_t n) TQ_NOEXCEPT;
/* Copies at most size - 1 bytes of s on a boundary into d, always terminated
 * when size > 0 (size 0 writes nothing); returns strlen(s) (0 for null s). */
TQ_API size_t mbstrlcpy(char *d, const char *s, size_t size) TQ_NOEXCEPT;
/* Byte length of s, at most n, cut back to a character boundary. */
TQ_API size_t mbstrnlen(const char *s, size_t n) TQ_NOEXCEPT;

/* ---- Comparing and case ---- */

/* Case-insensitive comparison (multibyte characters compare by bytes). */
TQ_API int mbstricmp(const char *a, const char *b) TQ_NOEXCEPT;
/* As mbstricmp over at most n bytes. */
TQ_API int mbstrnicmp(const char *a, const char *b, size_t n) TQ_NOEXCEPT;
/* Case-insensitive UTF-8 comparison over at most n bytes by folded code points;
 * code points of unequal byte length order by length. */
TQ_API int ustrnicmp(const char *a, const char *b, size_t n) TQ_NOEXCEPT;
/* Compares the first characters of a and b, n bytes available in each. */
TQ_API int mbcharcmp(const char *a, const char *b, size_t n) TQ_NOEXCEPT;
/* Maps the first character of s to upper case in place; returns its length
 * (1 when invalid, 0 at NUL). A mapping that would lengthen the text is skipped. */
TQ_API int mbtoupper(char *s) TQ_NOEXCEPT;
/* As mbtoupper, to lower case. */
TQ_API int mbtolower(char *s) TQ_NOEXCEPT;
/* Maps s to upper case in place and returns it. UTF-8 text is cut at its
 * first invalid sequence; a character whose mapping is longer is kept. */
TQ_API char *mbstrtoupper(char *s) TQ_NOEXCEPT;
/* As mbstrtoupper, to lower case. */
TQ_API char *mbstrtolower(char *s) TQ_NOEXCEPT;
/* Collates a and b by the locale: ICU's default-locale collator for Unicode
 * code sets (opened for the call), strcoll otherwise. */
TQ_API int mbstrcoll(const char *a, const char *b) TQ_NOEXCEPT;
/* As mbstrcoll with the collator shared by the process. */
TQ_API int SingleThreadMbstrcoll(const char *a, const char *b) TQ_NOEXCEPT;

/* ---- Searching ---- */

/* First character of s equal to the byte c (never a byte inside a multibyte
 * character); c == 0 gives the terminator. Null when none. */
TQ_API char *mbstrchr(const char *s, int c) TQ_NOEXCEPT;
/* As mbstrchr. */
TQ_API char *mbstrchrEncr(const char *s, int c) TQ_NOEXCEPT;
/* Last character of s equal to the byte c. */
TQ_API char *mbstrrchr(const char *s, int c) TQ_NOEXCEPT;
/* First occurrence of t in s that starts and ends on character boundaries; s when t is empty. */
TQ_API char *mbstrstr(const char *s, const char *t) TQ_NOEXCEPT;
/* Last occurrence of t in s that starts and ends on character boundaries; s when t is empty. */
TQ_API char *mbstrrstr(const char *s, const char *t) TQ_NOEXCEPT;
/* First character of s that is one of the characters of set. */
TQ_API char *mbstrpbrk(const char *s, const char *set) TQ_NOEXCEPT;
/* Bytes of the leading part of s that holds no character of set. */
TQ_API size_t mbstrcspn(const char *s, const char *set) TQ_NOEXCEPT;
/* Bytes of the leading part of s that holds only characters of set. */
TQ_API size_t mbstrspn(const char *s, const char *set) TQ_NOEXCEPT;
/* Character index of the first occurrence of t in s; -1 when none. */
TQ_API int mbstrstrc(const char *s, const char *t) TQ_NOEXCEPT;

/* ---- Tokens ---- */

/* strtok over characters; the position is kept in one process-wide variable
 * (not for concurrent use). */
TQ_API char *mbstrtok(char *s, const char *delim) TQ_NOEXCEPT;
/* strtok_r over characters; *save holds the position. */
TQ_API char *mbstrtok_r(char *s, const char *delim, char **save) TQ_NOEXCEPT;
/* Takes the next token of *sp up to a delimiter character (empty tokens
 * included, as strsep) and advances *sp past it; *sp becomes null after the
 * last token. Returns null when *sp is null. */
TQ_API char *mbstrtoken(char **sp, const char *delim) TQ_NOEXCEPT;

/* ---- Validation ---- */

/* 1 when every character of s is valid in code set id (single-byte code sets
 * always); else 0 and *offset (when given) the byte offset of the first
 * invalid character. Null s or an identifier outside 0 to 65 give 0. */
TQ_API unsigned char mbvalidatestring(const char *s, int *offset, int id) TQ_NOEXCEPT;
/* 1 when every character of s (process code set) is valid and of a kind: 104
 * printable, 105 not lower case, 106 not upper case; else 0 and *offset the
 * first failing character. Other kinds give 0 with offset 0. */
TQ_API unsigned char mbvalidatestringtype(const char *s, int *offset, int kind) TQ_NOEXCEPT;

/* ---- Character-counted editing ---- */

/* Cuts s after n characters (a negative n as 0); returns the characters kept. */
TQ_API int mbleftc(char *s, int n) TQ_NOEXCEPT;
/* Keeps the last n characters of s, moved to its front; returns the characters kept. */
TQ_API int mbrightc(char *s, int n) TQ_NOEXCEPT;
/* Keeps characters from..to of s (0-based, inclusive; to < 0 to the end);
 * empties s when it has no character at from; returns the characters kept,
 * or, for a negative from, leaves s and returns its character count. */
TQ_API int mbsubstrc(char *s, int from, int to) TQ_NOEXCEPT;
/* Sets *out to a new string (malloc) of s padded on the left to n characters
 * with copies of pad and then as many leading characters of pad as fit; a
 * copy of s when n is negative or reached or pad is empty. Returns 0 when
 * memory runs out or an argument is null. */
TQ_API unsigned char mblpadc(char **out, const char *s, int n, const char *pad) TQ_NOEXCEPT;
/* As mblpadc, padding on the right. */
TQ_API unsigned char mbrpadc(char **out, const char *s, int n, const char *pad) TQ_NOEXCEPT;

/* ---- Files ---- */

/* Reads up to n bytes of code set id into buf (n + 1 bytes, terminated).
 * In a multibyte code set, when the n bytes were filled, invalid characters
 * become "?" and a character cut at the end is pushed back to the file (when
 * the file can seek and something else was kept). Returns the bytes kept. */
TQ_API size_t mbfreadstringtype(char *buf, size_t n, FILE *file, int id) TQ_NOEXCEPT;
/* As mbfreadstringtype in the process code set. */
TQ_API size_t mbfreadstring(char *buf, size_t n, FILE *file) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
