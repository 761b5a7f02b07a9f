// Internal services of the security layer: the private OpenSSL library
// context with the algorithms fetched from it once, the per-thread last
// error, and small helpers shared by the security units.
#ifndef TQ_SECURITY_CRYPTO_CORE_H
#define TQ_SECURITY_CRYPTO_CORE_H

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>

#include "tq/security.h"

namespace tq::sec {

// Algorithms of the library context; a member is null when its provider
// could not be loaded (DES needs OpenSSL's legacy provider).
struct Algorithms {
    OSSL_LIB_CTX *context;
    EVP_CIPHER *desCbc;
    EVP_MD *md5;
    EVP_MD *sha1;
    EVP_MAC *hmac;
};

// Loads the providers into the library's own context and fetches the
// algorithms, once per process.
const Algorithms &algorithms();

// Last error of the support checks, kept per thread.
void set_last_error(int code);
int last_error();
// Result for a data algorithm the support check refused: its last error,
// or 9007 when that holds none.
int refused_data_algorithm();

// Random bytes from the library context's generator: true on success.
bool random_bytes(unsigned char *output, size_t count);

// One-shot digests into out (16 bytes for MD5, 20 for SHA-1).
bool md5(const void *data, size_t length, unsigned char *out);
bool sha1(const void *data, size_t length, unsigned char *out);

// DES-CBC with PKCS#7 padding of length bytes under an 8-byte key and
// 8-byte initial vector into out (room for length + 8 bytes). Returns the
// bytes written, or -1 when the cipher is unavailable or failed to start,
// or -2 when decryption met bad padding or a length that is not whole
// blocks.
long des_cbc(bool encrypt, const unsigned char *key, const unsigned char *iv,
             const unsigned char *in, size_t length, unsigned char *out);

// Wipes and releases a block of length bytes (either may be zero/null).
void release_secret(void *block, size_t length);

// The built-in constants of the layer, kept in one unit
// (builtin_constants.cpp).
const unsigned char *salt_vector();       // 8 bytes
const char *password_pad();               // 30 printable characters
// Key and seeds of the password re-encryption between peer generations.
const unsigned char *version10_key();     // 24 bytes
uint32_t user_password_seed();
uint32_t server_info_seed();

}  // namespace tq::sec

#endif
