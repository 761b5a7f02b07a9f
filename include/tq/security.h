/*
 * Security layer: crypto trace, random bytes, encryption configuration and
 * policy, channel data keys with data encryption and message tags, RSA key
 * pairs, base64, password hashes and digests, the scrambled password form of
 * older peers and the encrypted printable forms of passwords and texts.
 *
 * Cryptography runs in a private OpenSSL 3 library context of libtq's own
 * (default and legacy providers); the host's default context is never
 * changed. Every function that returns an int result code returns one of the
 * TQ_SEC_* numbers below. Blocks handed out come from malloc and belong to
 * the caller, who releases them with free. Functions validate their
 * arguments: a null pointer where one is needed gives TQ_SEC_MISSING_ARG.
 *
 * The trace (TQCRYPTOTRACE, TQCRYPTOTRACELEVEL) never receives a password,
 * key, initial vector, plain text or decrypted text.
 */
#ifndef TQ_SECURITY_H
#define TQ_SECURITY_H

#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include "tq/export.h"

/* Declarations match the definitions, which never throw. */
#if defined(__cplusplus) && !defined(TQ_NOEXCEPT)
#define TQ_NOEXCEPT noexcept
#elif !defined(TQ_NOEXCEPT)
#define TQ_NOEXCEPT
#endif

TQ_BEGIN_DECLS

/* ---- Result codes -------------------------------------------------------- */
#define TQ_SEC_OK 0
#define TQ_SEC_BAD_ARGUMENT 233           /* unusable argument (password checks) */
#define TQ_SEC_NO_MEMORY 300
#define TQ_SEC_WRONG_PASSWORD 329
#define TQ_SEC_DECRYPT_REFUSED 9004       /* no cipher text, or a tag mismatch */
#define TQ_SEC_CRYPTO_FAILED 9005         /* a cryptographic primitive failed */
#define TQ_SEC_PK_ALG_UNSUPPORTED 9006    /* or refused by the policy */
#define TQ_SEC_DATA_ALG_UNSUPPORTED 9007
#define TQ_SEC_BAD_SIZE 9014              /* a size or length the form cannot hold */
#define TQ_SEC_MISSING_ARG 9015
#define TQ_SEC_BAD_DIGEST 9016            /* digest of an encrypted text missing or wrong */
#define TQ_SEC_FIPS_ENABLE_REFUSED 9018
#define TQ_SEC_FIPS_DISABLE_REFUSED 9019
#define TQ_SEC_POLICY_CONFLICT 9020

/* ---- Algorithm, policy and level numbers ---------------------------------- */
#define TQ_DATA_ALG_DISABLED 0
#define TQ_DATA_ALG_DES 1                 /* the one data algorithm carried out */
#define TQ_DATA_ALG_RC4_128 2
#define TQ_DATA_ALG_RC4_2048 3
#define TQ_DATA_ALG_RC4_64 4
#define TQ_DATA_ALG_RC4_56 5
#define TQ_DATA_ALG_AES128 6
#define TQ_DATA_ALG_AES256 7
#define TQ_DATA_ALG_FIPS_AES128 8
#define TQ_DATA_ALG_FIPS_AES256 9
#define TQ_PK_ALG_DISABLED 0
#define TQ_PK_ALG_RSA 4                   /* named "RSA 512-bit"; 672-bit modulus */
#define TQ_POLICY_UNSET (-1)
#define TQ_POLICY_OPTIONAL 0
#define TQ_POLICY_REQUIRED 1
#define TQ_POLICY_DISABLED 2
#define TQ_LEVEL_DISABLED 0
#define TQ_LEVEL_STANDARD 1
#define TQ_LEVEL_PERFORMANCE 2
#define TQ_LEVEL_PREMIUM 3

/* ---- Option ids of STAT_GetEncryptConfig(Int) and STAT_SetEncryptConfigInt.
 * Active: the running configuration; pending: the values for the next start. */
#define TQ_ENC_OPT_ACTIVE_DATA 4          /* name; number: its level */
#define TQ_ENC_OPT_ACTIVE_DATA_NAME 5     /* name; number: 0 */
#define TQ_ENC_OPT_ACTIVE_POLICY 7
#define TQ_ENC_OPT_ACTIVE_SETTING1 8
#define TQ_ENC_OPT_ACTIVE_PUBLIC_KEY 9
#define TQ_ENC_OPT_ACTIVE_SETTING2 10
#define TQ_ENC_OPT_PENDING_FIPS 11        /* set only */
#define TQ_ENC_OPT_PENDING_DATA_LEVEL 12  /* name; number: its level */
#define TQ_ENC_OPT_PENDING_DATA 13        /* number in its non-FIPS form */
#define TQ_ENC_OPT_PENDING_POLICY 14
#define TQ_ENC_OPT_PENDING_SETTING1 15
#define TQ_ENC_OPT_PENDING_PUBLIC_KEY 16
#define TQ_ENC_OPT_PENDING_SETTING2 17
#define TQ_ENC_OPT_ACTIVE_LEVEL_NAME 18
#define TQ_ENC_OPT_LIBRARY_LEVEL 19
#define TQ_ENC_OPT_PENDING_DATA_FIPS 20   /* number in its FIPS form */

/* ---- Trace levels (bits of the TQCRYPTOTRACELEVEL mask) -------------------- */
#define TQ_TRACE_BANNER 1
#define TQ_TRACE_FAILURE 2
#define TQ_TRACE_ENCRYPT 64
#define TQ_TRACE_DECRYPT 128
#define TQ_TRACE_TAG_MISMATCH 134         /* 2 | 4 | 128 */
#define TQ_TRACE_LENGTHS 192              /* 64 | 128 */
#define TQ_TRACE_ENTRY 256
#define TQ_TRACE_PASSWORD_NOTE 512

/* Sizes of the fixed parts of the forms. */
#define TQ_PRE_MASTER_SECRET_SIZE 40
#define TQ_RANDOM_VALUE_SIZE 20
#define TQ_MAC_KEY_SIZE 8
#define TQ_MAC_TAG_SIZE 16
#define TQ_DIGEST_SIZE 16
#define TQ_RAW_HASH_SIZE 21
#define TQ_PASSWORD_MAX 30                /* characters of a password */
#define TQ_PASSWORD_FORM_SIZE 121         /* 120-character form and terminator */
#define TQ_SCRAMBLED_SIZE 31              /* 30-character scrambled form and terminator */

/* ---- Records --------------------------------------------------------------- */

/* Opaque context every STAT_ operation takes first and does not read;
 * STAT_InitEncryption clears one. */
typedef struct TQEncryptContext {
    unsigned char reserved[32];
} TQEncryptContext;

/* Key record of the data encryption: data key (at least 16 bytes for DES:
 * the DES key, then the CBC initial vector), 8-byte MAC key, algorithm. */
typedef struct EncryptKeyData {
    unsigned char *dataKey;
    uint32_t dataKeyLength;
    unsigned char macKey[TQ_MAC_KEY_SIZE];
    int32_t algorithm;
} EncryptKeyData;

/* A counted block of bytes (no terminator). */
typedef struct CryptBuffer {
    uint32_t length;
    unsigned char *data;
} CryptBuffer;

/* RSA public key: the modulus as unsigned big-endian bytes (the public
 * exponent is always 3 and not carried). */
typedef struct PublicKeyData {
    int32_t algorithm;
    unsigned char *modulus;
    int32_t length;
} PublicKeyData;

/* RSA private key: the text "<private exponent hex>\n<modulus hex>"
 * (uppercase), length counting its terminator. */
typedef struct PrivateKeyData {
    int32_t algorithm;
    char *text;
    int32_t length;
} PrivateKeyData;

/* ---- Crypto trace ------------------------------------------------------------
 * The file named by TQCRYPTOTRACE is opened for appending (created with mode
 * 0600) on the first trace call of the process; TQCRYPTOTRACELEVEL is a
 * decimal bit mask (bits 1, 2 and 16 always added; 3 when unset). A line is
 * written when its level shares a bit with the mask. */

/* Opens the trace on the first call of the process; later calls do nothing. */
TQ_API void OpenTraceFile(void) TQ_NOEXCEPT;
/* Writes one timestamped line when level matches the mask. Returns 0 when it
 * does not; otherwise the flush result, or the timestamp's length when no
 * file is open. */
TQ_API int STAT_CryptoLog(int level, const char *format, ...) TQ_NOEXCEPT
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
/* As STAT_CryptoLog; without an open file it returns the matching bits. */
TQ_API int CryptoLog(int level, const char *format, ...) TQ_NOEXCEPT
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
/* Dumps a byte string that is no secret under label. Returns the matching
 * bits of level. */
TQ_API int STAT_BinOut(const unsigned char *bytes, int length, const char *label, int level) TQ_NOEXCEPT;
/* localtime_r of seconds; on failure out is cleared and null returned. */
TQ_API struct tm *CryptoOSLocalTime(int32_t seconds, struct tm *out) TQ_NOEXCEPT;
/* Writes its entry line; 0. */
TQ_API int FIPSSelfTest(void) TQ_NOEXCEPT;

/* ---- Random bytes ------------------------------------------------------------ */

/* count random bytes from the library context's generator. Returns 0,
 * TQ_SEC_CRYPTO_FAILED when the generator fails, TQ_SEC_BAD_SIZE for a
 * negative count, TQ_SEC_MISSING_ARG for a null output with count > 0. */
TQ_API int STAT_GenRandomBytes(TQEncryptContext *context, int count, unsigned char *output) TQ_NOEXCEPT;
/* Fills count bytes with entropy gathered from clock, process and
 * addresses, mixed through SHA-1. Does nothing for a null output or a count
 * of 0 or less. */
TQ_API void GenSeedValue(TQEncryptContext *context, unsigned char *output, int count) TQ_NOEXCEPT;

/* ---- Configuration and policy ---------------------------------------------------- */

/* Support checks: true (1) for the carried-out algorithm. They set the
 * calling thread's last error to 0 or, when false, to 9007 (data) or 9006
 * (public key). */
TQ_API int STAT_IsDataEncryptAlgSupported(int algorithm) TQ_NOEXCEPT;
TQ_API int STAT_IsNewDataEncryptAlgSupported(int algorithm) TQ_NOEXCEPT;
TQ_API int STAT_IsPublicKeyAlgSupported(int algorithm) TQ_NOEXCEPT;
/* Sets 4 and 1; returns 0 (nothing is written through a null pointer). */
TQ_API int STAT_GetEncryptAlgDefaults(int *publicKeyAlgorithm, int *dataAlgorithm) TQ_NOEXCEPT;
TQ_API int EncryptionLevelSupported(int level) TQ_NOEXCEPT;
TQ_API int LibraryEncryptionLevel(void) TQ_NOEXCEPT;
TQ_API int EncryptionLevel(void) TQ_NOEXCEPT;
/* The last error of the support checks and of STAT_InitializeSecurity,
 * kept per thread. */
TQ_API int STAT_LastEncryptionError(void) TQ_NOEXCEPT;

/* Starts (or restarts) the active configuration and makes the pending one
 * its copy. Returns 0, 9018 (FIPS asked for after a start without it) or
 * 9019 (FIPS dropped after a start with it). */
TQ_API int STAT_InitializeSecurity(int unused, int dataAlgorithm, int setting1,
                                   int publicKeyAlgorithm, int setting2, int policy) TQ_NOEXCEPT;
/* Display text of an option (a static text). */
TQ_API const char *STAT_GetEncryptConfig(int option) TQ_NOEXCEPT;
/* Number of an option. */
TQ_API int STAT_GetEncryptConfigInt(int option) TQ_NOEXCEPT;
/* Sets a pending member by option (11 FIPS flag; 13, 20 data algorithm; 14
 * policy; 15 setting 1; 16 public-key algorithm; 17 setting 2). 0. */
TQ_API int STAT_SetEncryptConfigInt(int option, int value) TQ_NOEXCEPT;
TQ_API int STAT_GetEncryptConfigValue(int kind, int flags, int value) TQ_NOEXCEPT;
/* Adjusts the pending data algorithm to the pending FIPS flag; stores it in
 * *out (when given); 0. */
TQ_API int STAT_SetFipsConfig(int *out) TQ_NOEXCEPT;
TQ_API int STAT_SetDefaultPublicKey(void) TQ_NOEXCEPT;
TQ_API int STAT_SetDefaultSecurityPolicy(void) TQ_NOEXCEPT;
/* *out = level for 1 to 3, else -1; 0. */
TQ_API int STAT_SetEncryptLevel(int level, int *out) TQ_NOEXCEPT;
/* 0, 9020 or 9006. */
TQ_API int STAT_CheckEncryptionPolicy(int policy, int dataAlgorithm, int publicKeyAlgorithm) TQ_NOEXCEPT;
TQ_API int STAT_SecurityPolicyIsValid(void) TQ_NOEXCEPT;

/* Clears the context (when given); 0. */
TQ_API int STAT_InitEncryption(TQEncryptContext *context) TQ_NOEXCEPT;
TQ_API int STAT_EndEncryption(TQEncryptContext *context) TQ_NOEXCEPT;
/* Fixed stubs of FIPS, library loading and checking. */
TQ_API int FipsRequired(void) TQ_NOEXCEPT;
TQ_API int EnableFipsMode(void) TQ_NOEXCEPT;
TQ_API int ValidMode(void) TQ_NOEXCEPT;
TQ_API void SetFipsStatus(int status) TQ_NOEXCEPT;
TQ_API void *EncSharedLibraryOpen(const char *name) TQ_NOEXCEPT;
TQ_API void *EncSharedLibraryGetFunction(void *library, const char *name) TQ_NOEXCEPT;
TQ_API void EncSharedLibraryClose(void *library) TQ_NOEXCEPT;
TQ_API int CheckEncryptionLibrary(void) TQ_NOEXCEPT;
/* The caller's POSIX mutex; the POSIX result (EINVAL for null). */
TQ_API int CryptoOSInitializeCriticalSection(pthread_mutex_t *mutex) TQ_NOEXCEPT;
TQ_API int CryptoOSEnterCriticalSection(pthread_mutex_t *mutex) TQ_NOEXCEPT;
TQ_API int CryptoOSLeaveCriticalSection(pthread_mutex_t *mutex) TQ_NOEXCEPT;

/* ---- Channel data keys, tags and data encryption ------------------------------- */

/* Derives the server and client records (each a 16-byte data key in a block
 * of its own, which the caller releases with free, and an 8-byte MAC key)
 * from a 40-byte pre-master secret and two 20-byte random values. 0, 9007,
 * 9015, 9005, 300. */
TQ_API int STAT_GenDataEncryptKeys(TQEncryptContext *context, int algorithm,
                                   const unsigned char *secret, const unsigned char *random1,
                                   const unsigned char *random2, EncryptKeyData *server,
                                   EncryptKeyData *client) TQ_NOEXCEPT;
/* HMAC-MD5 of the data under the 8-byte MAC key into tag (16 bytes). 0,
 * 9015, 9005. */
TQ_API int GenMessageMAC(const unsigned char *macKey, const unsigned char *data, uint32_t length,
                         unsigned char *tag) TQ_NOEXCEPT;
/* DES-CBC of the data, then DES-CBC of its 16-byte tag from the same initial
 * vector (24 bytes): a new block of 8 * (length / 8 + 1) + 24 bytes. 0,
 * 9007, 9005, 9014 (data key shorter than 16 bytes, or a length the output
 * length cannot hold), 9015, 300. */
TQ_API int STAT_EncryptData(TQEncryptContext *context, const EncryptKeyData *key,
                            const unsigned char *data, uint32_t length, unsigned char **output,
                            int *outputLength) TQ_NOEXCEPT;
/* Decrypts and verifies a block of STAT_EncryptData. 0, 9004 (no cipher
 * text, too short, damaged or a tag mismatch: *output null, length 0),
 * 9007, 9005, 9014, 9015, 300. */
TQ_API int STAT_DecryptData(TQEncryptContext *context, const EncryptKeyData *key,
                            const unsigned char *cipherText, uint32_t length,
                            unsigned char **output, uint32_t *outputLength) TQ_NOEXCEPT;
TQ_API int DESEncrypt(TQEncryptContext *context, const EncryptKeyData *key,
                      const unsigned char *data, uint32_t length, unsigned char **output,
                      int *outputLength) TQ_NOEXCEPT;
TQ_API int DESDecrypt(TQEncryptContext *context, const EncryptKeyData *key,
                      const unsigned char *cipherText, uint32_t length, unsigned char **output,
                      uint32_t *outputLength) TQ_NOEXCEPT;
/* Salt layer: DES-CBC under a fresh random 8-byte key and the salt vector
 * (setting TQSALTVECTOR, 16 hex digits), the key appended in the clear. 0,
 * 9005, 9014 (negative length), 9015, 300. */
TQ_API int SaltData(TQEncryptContext *context, const unsigned char *data, int length,
                    unsigned char **output, int *outputLength) TQ_NOEXCEPT;
/* Undoes SaltData; fewer than 16 bytes give an empty result. 0, 9005,
 * 9014, 9015, 300. */
TQ_API int UnSaltData(TQEncryptContext *context, const unsigned char *data, int length,
                      unsigned char **output, int *outputLength) TQ_NOEXCEPT;
/* Writes its trace line; 0 (false). */
TQ_API int SelfTestFailed(void) TQ_NOEXCEPT;

/* ---- RSA key pairs --------------------------------------------------------------- */

/* Makes a 672-bit RSA key pair with public exponent 3 (algorithm 4 only).
 * 0, 9006, 9005, 9015, 300. */
TQ_API int STAT_GenPPKeyPair(TQEncryptContext *context, uint32_t algorithm,
                             PublicKeyData *publicKey, PrivateKeyData *privateKey) TQ_NOEXCEPT;
/* Releases the blocks of the given records (algorithm -1, length 0, null). 0. */
TQ_API int DestroyPPKeyPair(PublicKeyData *publicKey, PrivateKeyData *privateKey) TQ_NOEXCEPT;
/* RSA-OAEP (SHA-1) of at most modulus length - 42 bytes. 0, 9006, 9005,
 * 9015, 300. */
TQ_API int STAT_PublicKeyEncrypt(TQEncryptContext *context, const PublicKeyData *publicKey,
                                 const unsigned char *data, uint32_t length,
                                 unsigned char **output, int *outputLength) TQ_NOEXCEPT;
TQ_API int STAT_PublicKeyDecrypt(TQEncryptContext *context, const PrivateKeyData *privateKey,
                                 const unsigned char *cipherText, uint32_t length,
                                 unsigned char **output, int *outputLength) TQ_NOEXCEPT;

/* ---- Base64 (RFC 4648 alphabet and padding) ------------------------------------ */

/* One line: 4 * ceil(length / 3) characters, lineEnd (when given), a
 * terminator, into the caller's buffer. 0, 9015. */
TQ_API int EncodeBase64Line(const unsigned char *data, uint32_t length, const char *lineEnd,
                            char *output) TQ_NOEXCEPT;
/* Lines of 57 input bytes, each ended by "\n", into a new text. 0, 300, 9015. */
TQ_API int EncodeBase64(const unsigned char *data, uint32_t length, char **output) TQ_NOEXCEPT;
/* Lenient decoding (bytes outside the alphabet are skipped) into a new
 * block followed by a zero byte. 0, 300, 9014 (a text too long for the
 * length), 9015. */
TQ_API int DecodeBase64(const char *text, unsigned char **output, int *outputLength) TQ_NOEXCEPT;

/* ---- Password hashes, digests, key text ------------------------------------------ */

/* Salted MD5 hash of the first 30 characters (the buffer, of at least 31
 * bytes, is terminated at 30): 5 salt bytes and the 16-byte digest. 0, 9005. */
TQ_API int TQHashPassword(char *password, unsigned char *rawHash) TQ_NOEXCEPT;
/* 0 when the password matches the raw hash, 329 when not, 9005. */
TQ_API int TQVerifyPassword(char *password, const unsigned char *rawHash) TQ_NOEXCEPT;
TQ_API int TQGetDataDigest(const unsigned char *data, uint32_t length, unsigned char *digest) TQ_NOEXCEPT;
TQ_API int TQGetPasswordDigest(const char *password, unsigned char *digest) TQ_NOEXCEPT;
/* Replaces the password in text (31 bytes at least) by its 28-character
 * stored form. 0, 9005, 300. */
TQ_API int HashPassword(char *text) TQ_NOEXCEPT;
/* Replaces the password in text (31 bytes at least) by its 24-character key
 * text (pad: setting TQPASSWORDPAD, 30 printable characters). 0, 9005, 300. */
TQ_API int ObfuscatePassword(char *text) TQ_NOEXCEPT;
/* 0 on a match, 329 when not, 233 for an unusable argument, or the base64
 * decoder's code. */
TQ_API int VerifyPassword(const char *password, const char *stored, int blankFlag) TQ_NOEXCEPT;

/* ---- Scrambled form of older peers (an obfuscation, not encryption) ------------- */

/* Scrambles a password of at most 30 characters in place into 30 characters
 * (buffer of 31 bytes). An empty or longer text is left as it is. */
TQ_API void EncryptPassword(uint32_t seed, char *text) TQ_NOEXCEPT;
/* Unscrambles a 30-character form in place; any other text is left as it is. */
TQ_API void DecryptPassword(uint32_t seed, char *text) TQ_NOEXCEPT;
TQ_API int32_t GetNTPasswordSeed(const char *text) TQ_NOEXCEPT;
TQ_API int32_t GeneratePasswordSeed(const char *text) TQ_NOEXCEPT;

/* ---- Encrypted printable forms ---------------------------------------------------- */

/* Frames the data (random prefix, data, 32-bit little-endian length), salts
 * it when saltFlag is set and encrypts it into a new block. */
TQ_API int CRYPTLIB_EncryptBuffer(const EncryptKeyData *key, unsigned char saltFlag,
                                  const CryptBuffer *data, uint32_t prefixLength,
                                  CryptBuffer *output) TQ_NOEXCEPT;
/* Undoes CRYPTLIB_EncryptBuffer. */
TQ_API int CRYPTLIB_DecryptBuffer(const EncryptKeyData *key, unsigned char saltFlag,
                                  const CryptBuffer *data, CryptBuffer *output) TQ_NOEXCEPT;
/* SaltData (direction non-zero) or UnSaltData (zero) of a CryptBuffer. */
TQ_API int CRYPTLIB_SaltBuffer(const CryptBuffer *data, CryptBuffer *output, int direction) TQ_NOEXCEPT;
/* The 120-character form of a password of at most 30 bytes into output (121
 * bytes). */
TQ_API int EncryptPasswordEx(const CryptBuffer *key, int algorithm, const CryptBuffer *password,
                             char *output) TQ_NOEXCEPT;
TQ_API int DecryptPasswordEx(const CryptBuffer *key, int algorithm, const char *form,
                             CryptBuffer *output) TQ_NOEXCEPT;
/* As EncryptPasswordEx with algorithm 1; output may be password's buffer. */
TQ_API int EncryptCharPasswordEx(const char *password, const CryptBuffer *key, char *output) TQ_NOEXCEPT;
/* Replaces the 120-character form in text by the password. */
TQ_API int DecryptCharPasswordEx(const CryptBuffer *key, char *text) TQ_NOEXCEPT;
/* Multi-line base64 form of a text under a key text, with an MD5 guard when
 * digestFlag > 0. The output is a new text. */
TQ_API int EncryptCharData(int digestFlag, const char *text, const char *keyText, char **output) TQ_NOEXCEPT;
TQ_API int DecryptCharData(int digestFlag, const char *text, const char *keyText, char **output) TQ_NOEXCEPT;
/* EncryptCharData / DecryptCharData with the digest, under the key text that
 * ObfuscatePassword makes of the password's first 30 characters. */
TQ_API int EncryptFunction(const char *text, const char *password, char **output) TQ_NOEXCEPT;
TQ_API int DecryptFunction(const char *text, const char *password, char **output) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
