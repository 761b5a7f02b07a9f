// Salted password hashes in their 28-character stored form, plain digests
// and the 24-character key text that a password gives for the text forms.
#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#include "security/crypto_core.h"

namespace {

constexpr size_t kSaltSize = 5;
constexpr size_t kHashBlock = kSaltSize + TQ_PASSWORD_MAX;
constexpr unsigned char kTab = 9;
constexpr size_t kStoredFormMinimum = 28;

// MD5 over salt, the password's first 30 characters and tabs after them.
bool hash_block(const char *password, const unsigned char *salt, unsigned char *digest) {
    unsigned char block[kHashBlock];
    std::memset(block + kSaltSize, kTab, TQ_PASSWORD_MAX);
    std::memcpy(block, salt, kSaltSize);
    std::memcpy(block + kSaltSize, password, strnlen(password, TQ_PASSWORD_MAX));
    const bool ok = tq::sec::md5(block, sizeof block, digest);
    OPENSSL_cleanse(block, sizeof block);
    return ok;
}

// Copies at most 30 characters of a base64 result over the text, zero
// filled, and terminates it at position 30.
void store_form(char *text, const char *form) {
    std::strncpy(text, form, TQ_PASSWORD_MAX);
    text[TQ_PASSWORD_MAX] = '\0';
}

}  // namespace

extern "C" TQ_API int TQHashPassword(char *password, unsigned char *rawHash) noexcept {
    if (password == nullptr || rawHash == nullptr) return TQ_SEC_MISSING_ARG;
    unsigned char salt[kSaltSize];
    if (!tq::sec::random_bytes(salt, sizeof salt)) return TQ_SEC_CRYPTO_FAILED;
    password[TQ_PASSWORD_MAX] = '\0';
    if (!hash_block(password, salt, rawHash + kSaltSize)) return TQ_SEC_CRYPTO_FAILED;
    std::memcpy(rawHash, salt, kSaltSize);
    return 0;
}

extern "C" TQ_API int TQVerifyPassword(char *password, const unsigned char *rawHash) noexcept {
    if (password == nullptr || rawHash == nullptr) return TQ_SEC_MISSING_ARG;
    password[TQ_PASSWORD_MAX] = '\0';
    unsigned char digest[TQ_DIGEST_SIZE];
    if (!hash_block(password, rawHash, digest)) return TQ_SEC_CRYPTO_FAILED;
    const bool same = CRYPTO_memcmp(digest, rawHash + kSaltSize, TQ_DIGEST_SIZE) == 0;
    OPENSSL_cleanse(digest, sizeof digest);
    return same ? 0 : TQ_SEC_WRONG_PASSWORD;
}

extern "C" TQ_API int TQGetDataDigest(const unsigned char *data, uint32_t length,
                                      unsigned char *digest) noexcept {
    if (digest == nullptr || (data == nullptr && length > 0)) return TQ_SEC_MISSING_ARG;
    static const unsigned char empty = 0;
    return tq::sec::md5(data != nullptr ? data : &empty, length, digest) ? 0 : TQ_SEC_CRYPTO_FAILED;
}

extern "C" TQ_API int TQGetPasswordDigest(const char *password, unsigned char *digest) noexcept {
    if (password == nullptr || digest == nullptr) return TQ_SEC_MISSING_ARG;
    return tq::sec::md5(password, strnlen(password, TQ_PASSWORD_MAX), digest) ? 0 : TQ_SEC_CRYPTO_FAILED;
}

extern "C" TQ_API int HashPassword(char *text) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "HashPassword\n");
    if (text == nullptr) return TQ_SEC_MISSING_ARG;
    unsigned char raw[TQ_RAW_HASH_SIZE];
    if (const int r = TQHashPassword(text, raw); r != 0) return r;
    auto *form = static_cast<char *>(std::calloc(35, 1));
    if (form == nullptr) return TQ_SEC_NO_MEMORY;
    EncodeBase64Line(raw, sizeof raw, nullptr, form);
    store_form(text, form);
    std::free(form);
    return 0;
}

extern "C" TQ_API int ObfuscatePassword(char *text) noexcept {
    if (text == nullptr) return TQ_SEC_MISSING_ARG;
    char work[TQ_PASSWORD_MAX + 1];
    const size_t n = strnlen(text, TQ_PASSWORD_MAX);
    std::memcpy(work, text, n);
    std::memcpy(work + n, tq::sec::password_pad() + n, TQ_PASSWORD_MAX - n);
    work[TQ_PASSWORD_MAX] = '\0';
    STAT_CryptoLog(TQ_TRACE_ENTRY, "ObfuscatePassword\n");
    unsigned char digest[TQ_DIGEST_SIZE];
    const int r = TQGetPasswordDigest(work, digest);
    OPENSSL_cleanse(work, sizeof work);
    if (r != 0) return r;
    auto *form = static_cast<char *>(std::calloc(28, 1));
    if (form == nullptr) {
        OPENSSL_cleanse(digest, sizeof digest);
        return TQ_SEC_NO_MEMORY;
    }
    EncodeBase64Line(digest, sizeof digest, nullptr, form);
    store_form(text, form);
    OPENSSL_cleanse(digest, sizeof digest);
    OPENSSL_cleanse(form, 28);
    std::free(form);
    return 0;
}

extern "C" TQ_API int VerifyPassword(const char *password, const char *stored, int blankFlag) noexcept {
    if (password == nullptr || stored == nullptr) return TQ_SEC_BAD_ARGUMENT;
    if (password[0] == '\0' && std::strcmp(stored, " ") == 0) return 0;
    if (std::strlen(stored) < kStoredFormMinimum) return TQ_SEC_BAD_ARGUMENT;
    unsigned char *raw = nullptr;
    int rawLength = 0;
    if (const int r = DecodeBase64(stored, &raw, &rawLength); r != 0) return r;
    int result = TQ_SEC_BAD_ARGUMENT;
    if (rawLength >= static_cast<int>(TQ_RAW_HASH_SIZE) && std::strlen(password) <= TQ_PASSWORD_MAX) {
        char work[TQ_PASSWORD_MAX + 1] = {};
        std::strcpy(work, password);
        result = TQVerifyPassword(work, raw);
        if (result != 0 && blankFlag != 0 && password[0] == '\0') {
            std::strcpy(work, " ");
            result = TQVerifyPassword(work, raw);
        }
        OPENSSL_cleanse(work, sizeof work);
    }
    std::free(raw);
    return result;
}
