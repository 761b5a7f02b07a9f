/* Code-set identifiers, their names, and the process code set.
 *
 * A code set is named by an identifier from 0 to 65 (65 UTF-8, 64 UTF-16,
 * 4 EUC-JP, 5 Shift_JIS, 9 Big5, ...). Functions that read a code-set record
 * use record 0 (windows-1252) for an identifier outside 0 to 65; functions
 * that name, compare or install code sets reject such identifiers.
 * The process code set is chosen from the process locale on first use (the
 * library then calls setlocale(LC_ALL, "") once) unless the host installs one
 * with InitMbutilExt first. */
#ifndef TQ_CODESET_H
#define TQ_CODESET_H

#include <stddef.h>

#include "tq/export.h"

TQ_BEGIN_DECLS

/* ---- Names to identifiers ---- */

/* Identifier named by a code-set or locale name; 0 when none matches. */
TQ_API int mbGetCodeSet(const char *name) TQ_NOEXCEPT;
/* Identifier named by a code-set or locale name; -1 for null, empty or unknown. */
TQ_API int mbCheckCodeSet(const char *name) TQ_NOEXCEPT;
/* 1 when the code-set part of a name (after the first "." or ";") is UTF-8. */
TQ_API unsigned char isUTF8(const char *name) TQ_NOEXCEPT;
/* Code set of a locale name by its language prefix; -1 when unknown. */
TQ_API int checkCodeSetFromLangInfo(const char *locale) TQ_NOEXCEPT;
/* As checkCodeSetFromLangInfo, 0 when unknown. */
TQ_API int codeSetFromLangInfo(const char *locale) TQ_NOEXCEPT;
/* Identifier of a MIME charset name; 0 for null, empty or unknown names. */
TQ_API int mbGetMIMECodeSet(const char *charset) TQ_NOEXCEPT;
/* Identifier of a Windows code page number; 0 when unknown. */
TQ_API int codeSetFromCodePage(int page) TQ_NOEXCEPT;

/* ---- Identifiers to names ---- */

/* Writes the canonical name of a code set into out (at least 13 bytes); empty
 * when the identifier has none or lies outside 0 to 65. */
TQ_API void mbGetCodeSetString(int id, char *out) TQ_NOEXCEPT;
/* MIME charset name of a code set (static text); "iso-8859-1" by default. */
TQ_API const char *mbGetMIMECharset(int id) TQ_NOEXCEPT;
/* Mail transfer encoding for a code set: "7bit" for JIS (3), else "8bit". */
TQ_API const char *getTransferEncodingFromCodeSet(int id) TQ_NOEXCEPT;
/* Writes the charset name of a code set into out (at least 22 bytes), empty when none. */
TQ_API void SetCharset(char *out, int id) TQ_NOEXCEPT;
/* Replaces an ISO-8859 charset name by its Windows equivalent in place (the
 * buffer must hold 13 bytes); returns name, or null when it lacks "8859". */
TQ_API char *MapToWindowsCharsetName(char *name) TQ_NOEXCEPT;
/* Writes "UTF-8" when the process code set is UTF-8, else as RederiveCodeSetName. */
TQ_API void SetCodePage(const char *locale, char *out) TQ_NOEXCEPT;
/* Writes the code-set name that a locale implies ("8859_2", "EUC", "WESTERN" ...; 8 bytes). */
TQ_API void RederiveCodeSetName(const char *locale, char *out) TQ_NOEXCEPT;
/* Copies a locale into out with its code-set part rewritten to a Windows code
 * page where one applies; out must hold strlen(locale) + 8 bytes. */
TQ_API void mbGetCorrectedLocaleForUnix(const char *locale, char *out) TQ_NOEXCEPT;

/* ---- Code-set pairs ---- */

/* Code set to use for mail text in code set id. */
TQ_API int mbGetCodeSetForMail(int id) TQ_NOEXCEPT;
/* b when a and b are forms of one script's code sets (a when not); 0 when a is 0. */
TQ_API int mbGetCodeSetForData(int a, int b) TQ_NOEXCEPT;
/* 1 when both identifiers are valid and share a language flag. */
TQ_API unsigned char sameLanguage(int a, int b) TQ_NOEXCEPT;
/* 1 when text can be converted between the two code sets. */
TQ_API unsigned char IsConversionSupport(int a, int b) TQ_NOEXCEPT;
/* Byte growth factor to reserve when text is converted into code set id. */
TQ_API int mbGetCharLengthFactor(int id) TQ_NOEXCEPT;
/* The Windows code set standing for an ISO one (14 gives 23 ...); others unchanged. */
TQ_API int semispoofServerCodeSet(int id) TQ_NOEXCEPT;

/* ---- The process code set ---- */

/* Chooses the process code set from the locale (once); returns the previous one. */
TQ_API int InitMbutil(void) TQ_NOEXCEPT;
/* Installs id (mapped to its Windows equivalent) as the process code set; an
 * identifier outside 0 to 65 is ignored. Returns the previous process code set. */
TQ_API int InitMbutilExt(int id) TQ_NOEXCEPT;
/* The process code set when chosen, else the code set of the current locale's name. */
TQ_API int mbGetLocaleCodeSet(void) TQ_NOEXCEPT;
/* Code set of the locale with a UTF-8 code-set part removed (computed once). */
TQ_API int mbGetNonUnicodeLocaleCodeSet(void) TQ_NOEXCEPT;
/* Language number of the locale (computed once); 0 when unknown. */
TQ_API int mbGetLocaleLanguage(void) TQ_NOEXCEPT;
/* 1 when the process code set has multibyte characters. */
TQ_API unsigned char mbIsMultiByte(void) TQ_NOEXCEPT;
/* 1 when the process code set is Japanese. */
TQ_API unsigned char mbIsJapanese(void) TQ_NOEXCEPT;
/* Maximum character length of the process code set (1 single-byte, 0 stateful). */
TQ_API int mbmaxcharlen(void) TQ_NOEXCEPT;
/* Maximum character length of code set id. */
TQ_API int mbmaxcharlenExt(int id) TQ_NOEXCEPT;
/* 1 when byte (an unsigned char or char value) leads a multibyte character
 * in the process code set. */
TQ_API unsigned char mb_isleadbyte(int byte) TQ_NOEXCEPT;
/* 1 when byte leads a multibyte character in code set id. */
TQ_API unsigned char isleadbyteExt(int byte, int id) TQ_NOEXCEPT;
/* 1 when byte is a character by itself or never part of a multibyte one in
 * the process code set; 0 for a negative argument. */
TQ_API unsigned char ismbcprint(int byte) TQ_NOEXCEPT;
/* Byte length of the character at p with n bytes available in the process
 * code set: 0 at NUL, for null or n 0; -1 when invalid. */
TQ_API int mb_mblen(const char *p, size_t n) TQ_NOEXCEPT;
/* As mb_mblen in code set id. */
TQ_API int mblenExt(const char *p, size_t n, int id) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
