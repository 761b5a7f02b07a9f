/* Mail encodings: subjects as encoded words, quoted-printable text, and
 * reading mail text lines with conversion between code sets.
 *
 * Charset names come from mbGetMIMECharset (tq/codeset.h). Encoded words
 * are joined by "\n \t" and hold whole characters; they are at most 71
 * characters long unless one character alone needs more, and a JIS word
 * always ends in ASCII. */
#ifndef TQ_MAIL_H
#define TQ_MAIL_H

#include <stdio.h>

#include "tq/export.h"

TQ_BEGIN_DECLS

/* Bytes an output buffer of convertSubjectForMail reserves for a subject of
 * n bytes (the terminator included). */
#define TQ_MAIL_SUBJECT_SIZE(n) (24 * (size_t)(n) + 64)
/* Bytes an output buffer of convertToQuotedPrintable reserves for n bytes. */
#define TQ_MAIL_QP_SIZE(n) (4 * (size_t)(n) + 1)

/* Transfer encodings of getLine. */
#define TQ_MAIL_TRANSFER_QUOTED_PRINTABLE 3
#define TQ_MAIL_TRANSFER_BASE64           4

/* Writes subject (in code set fromCodeSet) into out as a mail header text
 * for code set mailCodeSet: for JIS (3), the text converted to JIS, its
 * leading ASCII words as they are and the rest as B-encoded words; for any
 * other code set, the text converted into it as Q-encoded words. out holds
 * TQ_MAIL_SUBJECT_SIZE(strlen(subject)) bytes. Returns out (empty for a
 * null subject); null for a null out or when memory runs out. */
TQ_API char *convertSubjectForMail(char *out, const char *subject, int mailCodeSet,
                                   int fromCodeSet) TQ_NOEXCEPT;

/* Writes JIS text as header text: the bytes up to the last blank before the
 * first ESC as they are (a text without ESC whole), the rest as B-encoded
 * words of charset. out holds TQ_MAIL_SUBJECT_SIZE(strlen(jisText)) bytes.
 * Returns the end of the written text (its terminator); null for a null
 * pointer or when memory runs out. */
TQ_API char *convertSubjectToBase64(char *out, const char *jisText, const char *charset) TQ_NOEXCEPT;

/* Quoted-printable form of text: bytes below 33, above 126 and "=", "?"
 * and "_" become "=" and two uppercase hexadecimal digits; after 50 or more
 * output characters a soft line break "=\r\n" follows. out holds
 * TQ_MAIL_QP_SIZE(strlen(text)) bytes. Returns out (null for a null pointer). */
TQ_API char *convertToQuotedPrintable(char *out, const char *text) TQ_NOEXCEPT;

/* Decodes one quoted-printable line (up to NUL, CR or LF): "=" and two
 * hexadecimal digits give that byte, "=" at the end of the line is dropped,
 * "=" before anything else stays; other bytes from space up (not DEL) and
 * tab are copied, other control bytes dropped. out holds strlen(line) + 1
 * bytes. Returns out (null for a null pointer). */
TQ_API char *convertFromQuotedPrintable(char *out, const char *line) TQ_NOEXCEPT;

/* Reads a line of mail text into buf (size bytes, at least 2):
 * transfer 3 (quoted-printable) decodes lines, joins soft-broken ones and
 * appends a newline; transfer 4 (base64) returns the next line as it
 * stands; any other transfer reads one line. Except for transfer 4 the text
 * is converted from fromCodeSet into toCodeSet and at most size - 1 bytes of
 * it, cut on a character boundary, are kept. Returns buf, or null at end of
 * file, for a null pointer or size below 2, or when memory runs out. */
TQ_API char *getLine(char *buf, int size, FILE *file, int fromCodeSet, int transfer,
                     int toCodeSet) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
