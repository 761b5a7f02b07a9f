/* Code-set conversions, the string and file functions that convert, and the
 * conversion hooks of the codecs.
 *
 * Texts are NUL-terminated bytes in the code sets of tq/codeset.h; an
 * identifier outside 0 to 65 stands for 0 (windows-1252). The caller owns
 * every buffer. convertStrExt and the functions built on it write at most
 * 3 x strlen(source) + 1 bytes, the terminator included: a conversion that
 * would need more (ISO-2022 targets of short or kana-rich texts can) is cut
 * after the last whole character that fits, and may then end without the
 * sequence that returns to ASCII. Each of the single-pair converters below
 * states the buffer it needs for a complete result. The output buffer must
 * not overlap the source, except for the byte-table converters. */
#ifndef TQ_CONVERT_H
#define TQ_CONVERT_H

#include <stdio.h>

#include "tq/export.h"

TQ_BEGIN_DECLS

/* ---- Between any two code sets ---- */

/* Converts src from code set fromId into toId into dst, which holds
 * 3 x strlen(src) + 1 bytes; returns dst. The same identifier copies; UTF-16
 * (64) on one side gives an empty text; UTF-8 to and from EUC-JP goes
 * through Shift_JIS; other Unicode pairs convert through ICU (an unusable
 * converter gives an empty text); the Japanese forms and Big5/EUC-TW use the
 * converters below; any other pair copies. A null src gives an empty dst; a
 * null dst does nothing. */
TQ_API char *convertStrExt(const char *src, int fromId, char *dst, int toId) TQ_NOEXCEPT;
/* convertStrExt with both code sets named (mbGetCodeSet); does nothing and
 * returns dst when a pointer is null. */
TQ_API char *convertStrExtWithNames(const char *src, const char *fromName, char *dst, const char *toName) TQ_NOEXCEPT;
/* Byte length of text converted from code set from into to (0 for null);
 * -1 when memory runs out. */
TQ_API int GetLengthInAnotherCodeset(int from, int to, const char *text) TQ_NOEXCEPT;
/* In a process whose code set is EUC-JP or Shift_JIS, EUC-JP to Shift_JIS
 * (dst holds strlen(src) + 1 bytes); else a copy. Null when a pointer is null. */
TQ_API char *UnixCodingToWindowsCodingExt(const char *src, char *dst) TQ_NOEXCEPT;
/* In a process whose code set is EUC-JP or Shift_JIS, Shift_JIS to EUC-JP
 * (dst holds 2 x strlen(src) + 1 bytes); else a copy. Null when a pointer is null. */
TQ_API char *WindowsCodingToUnixCodingExt(const char *src, char *dst) TQ_NOEXCEPT;
/* Copies src into dst (strlen(src) + 1 bytes) with the full-width digits
 * and signs of the process code set (EUC-JP, Shift_JIS, GB2312, Big5,
 * EUC-TW, KSC 5601 1992 or UTF-8) made single bytes; other code sets copy.
 * Returns dst; does nothing for a null pointer. */
TQ_API char *ConvertMBNumberToSBNumber(const char *src, char *dst) TQ_NOEXCEPT;

/* ---- Japanese forms (3 JIS, 4 EUC-JP, 5 Shift_JIS) ----
 * Into JIS, a double-byte run opens with ESC $ B and closes with ESC ( J,
 * and half-width katakana become full-width (a following voiced or
 * semi-voiced mark merged where the kana takes it). Each returns dst, and
 * does nothing for a null pointer. */

/* JIS to Shift_JIS; dst holds strlen(src) + 1 bytes. */
TQ_API char *jis2shiftx(const char *src, char *dst) TQ_NOEXCEPT;
/* JIS to EUC-JP; dst holds strlen(src) + 1 bytes. */
TQ_API char *jis2eucx(const char *src, char *dst) TQ_NOEXCEPT;
/* EUC-JP to Shift_JIS; dst holds strlen(src) + 1 bytes. A JIS X 0212
 * character, which Shift_JIS lacks, becomes "??". */
TQ_API char *euc2shiftx(const char *src, char *dst) TQ_NOEXCEPT;
/* EUC-JP to JIS; dst holds 5 x strlen(src) + 4 bytes. */
TQ_API char *euc2jisx(const char *src, char *dst) TQ_NOEXCEPT;
/* Shift_JIS to EUC-JP; dst holds 2 x strlen(src) + 1 bytes. */
TQ_API char *shift2eucx(const char *src, char *dst) TQ_NOEXCEPT;
/* Shift_JIS to JIS; dst holds 5 x strlen(src) + 4 bytes. */
TQ_API char *shift2jisx(const char *src, char *dst) TQ_NOEXCEPT;
/* Byte length of a Shift_JIS text in EUC-JP (0 for null). */
TQ_API int eucLength(const char *sjis) TQ_NOEXCEPT;
/* Byte length of an EUC-JP text in Shift_JIS (0 for null). */
TQ_API int shiftLength(const char *euc) TQ_NOEXCEPT;
/* Bytes of the EUC-JP character at p by its first byte (3 after 0x8F, 2
 * after 0x8E or 0xA1-0xFE, else 1); 0 at NUL or for null. */
TQ_API int bytesInEucChar(const char *p) TQ_NOEXCEPT;
/* Bytes of the Shift_JIS character at p by its first byte (2 after a lead
 * byte, else 1); 0 at NUL or for null. */
TQ_API int bytesInShiftChar(const char *p) TQ_NOEXCEPT;
/* Reads file (opened by the caller) until its bytes tell the Japanese form:
 * 3 JIS, 4 EUC-JP, 5 Shift_JIS, 6 either of the last two, 0 nothing told. */
TQ_API int DetectJPCodeType(FILE *file) TQ_NOEXCEPT;

/* ---- Big5 (9) and EUC-TW (10) ----
 * A character without a counterpart becomes "??". */

/* Big5 to EUC-TW; dst holds 2 x strlen(src) + 1 bytes. Returns dst. */
TQ_API char *big2euchx(const char *src, char *dst) TQ_NOEXCEPT;
/* EUC-TW to Big5; dst holds strlen(src) + 1 bytes. Returns dst. */
TQ_API char *euch2bigx(const char *src, char *dst) TQ_NOEXCEPT;
/* The Big5 code (lead x 256 + trail) of a Big5 order (0 to 14757); 0 outside. */
TQ_API unsigned int Big5Code(int order) TQ_NOEXCEPT;
/* The code (lead x 256 + trail) of a CNS order within a plane (0 to 8835); 0 outside. */
TQ_API unsigned int CnsCode(int order) TQ_NOEXCEPT;
/* Converts the Big5 character at big5 into EUC-TW at out (5 bytes,
 * terminated); 0 when converted, -1 when it has no counterpart or is not a
 * Big5 character (out then empty). */
TQ_API int Big5ToCnsCodeConvert(const char *big5, char *out) TQ_NOEXCEPT;
/* Byte length of an EUC-TW text in Big5 (0 for null). */
TQ_API int big5Length(const char *euch) TQ_NOEXCEPT;
/* Byte length of a Big5 text in EUC-TW (0 for null). */
TQ_API int euchLength(const char *big5) TQ_NOEXCEPT;

/* ---- Cyrillic and Latin-2 byte tables ----
 * Each character becomes the same character of the other page; windows
 * characters that the ISO page lacks travel as control bytes (ISO-8859-5
 * 0x01-0x0E, ISO-8859-2 0x01-0x0A) or, in 0x80-0x9F, as themselves, and
 * the ISO-to-windows direction maps those control bytes back (tab, line
 * feed and carriage return among them). dst holds strlen(src) + 1 bytes;
 * nothing is done for a null pointer. */

TQ_API void c8859_5To1251x(const char *src, char *dst) TQ_NOEXCEPT;
TQ_API void c1251To8859_5x(const char *src, char *dst) TQ_NOEXCEPT;
TQ_API void c8859_2To1250x(const char *src, char *dst) TQ_NOEXCEPT;
TQ_API void c1250To8859_2x(const char *src, char *dst) TQ_NOEXCEPT;

/* ---- String and file functions that convert ---- */

/* fgets into buf (size bytes); in a multibyte process and for id not 0,
 * the line is then converted from code set id into the process code set and
 * at most size - 1 bytes of it, on a character boundary, copied back.
 * Returns buf, or null at end of file, on error, for null or a size below 1,
 * or when memory for the conversion runs out. */
TQ_API char *mbfgets(char *buf, int size, FILE *file, int id) TQ_NOEXCEPT;
/* Writes s converted from the process code set into code set id to file;
 * the result of fputs, or -1 for a null pointer or when memory runs out. */
TQ_API int mbfputs(const char *s, FILE *file, int id) TQ_NOEXCEPT;
/* Converts the file named src from code set id into the process code set,
 * writing the file named dst (appended to when append is non-zero, else
 * replaced); both are opened here and closed before returning. The file
 * converts as one text: an ISO-2022 source keeps its shift state from one
 * piece read to the next. 1 on success; 0 when the pair cannot be converted
 * or on any failure. */
TQ_API int mbconvertfile2native_ex(const char *src, const char *dst, int id, int append) TQ_NOEXCEPT;
/* Converts s from the process code set into id into out (3 x strlen(s) + 1
 * bytes); 0 for a null pointer, else 1. */
TQ_API int mbconvertnativestring(char *out, const char *s, int id) TQ_NOEXCEPT;
/* Bytes text takes when brought from the process code set into code set id
 * (Shift_JIS counted as EUC-JP where one side is UTF-8); 0 for null, -1
 * when memory runs out. */
TQ_API int mbImportStrLen(int id, const char *text) TQ_NOEXCEPT;
/* Bytes text takes when brought between the process code set and code set
 * id where one of them is UTF-8 (Shift_JIS counted as EUC-JP), else its
 * byte length; 0 for null, -1 when memory runs out. */
TQ_API int mbExportStrLen(int id, const char *text) TQ_NOEXCEPT;
/* Byte length of text, or in a Shift_JIS process the larger of that and its
 * EUC-JP length; 0 for null. */
TQ_API int MaxStringLengthOnWinAndUnix(const char *text) TQ_NOEXCEPT;
/* Sum of the byte values of text (after conversion from the locale code set
 * into EUC-JP in a multibyte process); 0 for null or empty, -1 when memory
 * runs out. */
TQ_API long AccumulateAsciiForStr(const char *text) TQ_NOEXCEPT;

/* ---- Conversion hooks of the codecs ---- */

/* Converts src, when it is valid in code set fromId, into dst (sized for the
 * converted text, 3 x strlen(src) + 1 bytes at most) in code set toId and
 * returns 1; returns 0 and leaves dst untouched for a text that is not
 * valid or a null pointer. */
TQ_API int Tq_xdr_clntsvr_convert(const char *src, char *dst, int fromId, int toId) TQ_NOEXCEPT;
/* Converts src into dst as Tq_xdr_clntsvr_convert without the validity
 * check; 1, or 0 for a null pointer. */
TQ_API int Tq_xdr_svrclnt_convert(const char *src, char *dst, int fromId, int toId) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
