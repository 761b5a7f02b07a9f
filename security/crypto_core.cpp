// The security layer's private OpenSSL library context. The default and
// legacy providers (DES-CBC lives in legacy) are loaded into a context of
// the library's own, never into the host's default context, and the
// algorithms are fetched from it once.
#include "security/crypto_core.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace tq::sec {
namespace {

// Gives the security layer its digests, DES-CBC, random bytes and wiping of secrets on top of
// OpenSSL. The helpers that need OpenSSL's algorithms reach them through algorithms(), which runs
// load() on first use, so no separate start-up call is needed. A failed load shows up as null
// members, which the helpers turn into false or -1. The last error is independent of this: a plain
// per-thread number that refused_data_algorithm() maps to a result code.
Algorithms g_algorithms{};
std::once_flag g_algorithmsOnce;
thread_local int t_lastError = 0;

void load() {
    OSSL_LIB_CTX *context = OSSL_LIB_CTX_new();
    if (context == nullptr) {
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->OpenSSL library context not created\n");
        return;
    }
    g_algorithms.context = context;
    // A failed provider is logged and loading goes on, so without legacy desCbc stays null while
    // the digests and HMAC can still work. Default must be named too, because loading any provider
    // explicitly turns off OpenSSL's automatic fallback to it.
    if (OSSL_PROVIDER_load(context, "default") == nullptr)
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->OpenSSL provider not loaded:(%s)\n", "default");
    if (OSSL_PROVIDER_load(context, "legacy") == nullptr)
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->OpenSSL provider not loaded:(%s)\n", "legacy");
    g_algorithms.desCbc = EVP_CIPHER_fetch(context, "DES-CBC", nullptr);
    g_algorithms.md5 = EVP_MD_fetch(context, "MD5", nullptr);
    g_algorithms.sha1 = EVP_MD_fetch(context, "SHA1", nullptr);
    g_algorithms.hmac = EVP_MAC_fetch(context, "HMAC", nullptr);
    if (g_algorithms.desCbc == nullptr)
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->Cipher not available:(%s)\n", "DES-CBC");
    if (g_algorithms.md5 == nullptr || g_algorithms.sha1 == nullptr || g_algorithms.hmac == nullptr)
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->Digest not available:(%s)\n", "MD5, SHA1, HMAC");
}

bool digest(const EVP_MD *md, const void *data, size_t length, unsigned char *out) {
    if (md == nullptr) return false;
    unsigned int size = 0;
    return EVP_Digest(data, length, out, &size, md, nullptr) == 1;
}

}  // namespace

const Algorithms &algorithms() {
    // A load() that returns early still counts as done and is not retried. Exceptions stop here
    // because noexcept entry points call this, and one escaping would end the process.
    try {
        std::call_once(g_algorithmsOnce, load);
    } catch (...) {
    }
    return g_algorithms;
}

void set_last_error(int code) { t_lastError = code; }
int last_error() { return t_lastError; }
int refused_data_algorithm() {
    // Both -1 and 0 count as no recorded error, so a refusal can never come back as 0, which
    // callers read as success.
    return (t_lastError == -1 || t_lastError == 0) ? TQ_SEC_DATA_ALG_UNSUPPORTED : t_lastError;
}

bool random_bytes(unsigned char *output, size_t count) {
    if (count == 0) return true;
    if (output == nullptr || count > INT_MAX) return false;
    const Algorithms &a = algorithms();
    if (a.context == nullptr) return false;
    return RAND_bytes_ex(a.context, output, count, 0) == 1;
}

bool md5(const void *data, size_t length, unsigned char *out) {
    return digest(algorithms().md5, data, length, out);
}

bool sha1(const void *data, size_t length, unsigned char *out) {
    return digest(algorithms().sha1, data, length, out);
}

long des_cbc(bool encrypt, const unsigned char *key, const unsigned char *iv,
             const unsigned char *in, size_t length, unsigned char *out) {
    const EVP_CIPHER *cipher = algorithms().desCbc;
    // OpenSSL takes the length as an int; the margin of 16 keeps length plus a padding block
    // within that range.
    if (cipher == nullptr || length > static_cast<size_t>(INT_MAX) - 16) return -1;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    if (context == nullptr) return -1;
    long result = -1;
    int first = 0;
    int last = 0;
    if (EVP_CipherInit_ex2(context, cipher, key, iv, encrypt ? 1 : 0, nullptr) == 1) {
        // Encrypting 10 bytes writes 8 here and 8 in the final step, 16 in all; decrypting those
        // 16 writes 8, then the 2 left after 6 padding bytes go.
        if (EVP_CipherUpdate(context, out, &first, in, static_cast<int>(length)) != 1 ||
            EVP_CipherFinal_ex(context, out + first, &last) != 1)
            result = encrypt ? -1 : -2;
        else
            result = static_cast<long>(first) + last;
    }
    EVP_CIPHER_CTX_free(context);
    return result;
}

void release_secret(void *block, size_t length) {
    if (block == nullptr) return;
    // OPENSSL_cleanse is not optimised away as a memset before free may be. The block must come
    // from malloc.
    OPENSSL_cleanse(block, length);
    std::free(block);
}

}  // namespace tq::sec
