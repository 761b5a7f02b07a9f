// Encrypted printable forms of passwords and texts. One framing layer
// (random prefix, data, 32-bit little-endian length; optionally salted; then
// the data encryption with its tag) serves the 120-character password form,
// the multi-line text forms with their optional MD5 guard and the texts
// encrypted under a password.
#include <openssl/crypto.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "security/crypto_core.h"

namespace {

using tq::sec::release_secret;

constexpr size_t kTrailer = 4;
constexpr uint32_t kPasswordFrame = 36;   // prefix + password
constexpr size_t kFormLength = 120;

void put_le32(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t get_le32(const unsigned char *p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

EncryptKeyData key_record(const unsigned char *key, uint32_t length, int algorithm) {
    return EncryptKeyData{const_cast<unsigned char *>(key), length, {}, algorithm};
}

int encrypt_buffer(const EncryptKeyData *key, unsigned char saltFlag, const CryptBuffer *data,
                   uint32_t prefixLength, CryptBuffer *output) {
    TQEncryptContext context;
    STAT_InitEncryption(&context);
    if (!STAT_IsDataEncryptAlgSupported(key->algorithm)) return tq::sec::refused_data_algorithm();
    const uint64_t frameLength = uint64_t{prefixLength} + data->length + kTrailer;
    if (frameLength > static_cast<uint64_t>(INT_MAX) / 2) return TQ_SEC_BAD_SIZE;
    auto *frame = static_cast<unsigned char *>(std::malloc(frameLength));
    if (frame == nullptr) return TQ_SEC_NO_MEMORY;
    if (data->length > 0) std::memcpy(frame + prefixLength, data->data, data->length);
    put_le32(frame + prefixLength + data->length, data->length);
    int result = STAT_GenRandomBytes(&context, static_cast<int>(prefixLength), frame);
    unsigned char *salted = nullptr;
    int saltedLength = 0;
    if (result == 0 && saltFlag != 0)
        result = SaltData(&context, frame, static_cast<int>(frameLength), &salted, &saltedLength);
    unsigned char *encrypted = nullptr;
    int encryptedLength = 0;
    if (result == 0) {
        if (saltFlag != 0)
            result = STAT_EncryptData(&context, key, salted, static_cast<uint32_t>(saltedLength), &encrypted,
                                      &encryptedLength);
        else
            result = STAT_EncryptData(&context, key, frame, static_cast<uint32_t>(frameLength), &encrypted,
                                      &encryptedLength);
    }
    if (result == 0) {
        output->data = encrypted;
        output->length = static_cast<uint32_t>(encryptedLength);
    }
    STAT_EndEncryption(&context);
    release_secret(frame, frameLength);
    release_secret(salted, saltedLength > 0 ? static_cast<size_t>(saltedLength) : 0);
    return result;
}

int decrypt_buffer(const EncryptKeyData *key, unsigned char saltFlag, const CryptBuffer *data,
                   CryptBuffer *output) {
    TQEncryptContext context;
    STAT_InitEncryption(&context);
    if (!STAT_IsDataEncryptAlgSupported(key->algorithm)) return tq::sec::refused_data_algorithm();
    unsigned char *plain = nullptr;
    uint32_t plainLength = 0;
    int result = STAT_DecryptData(&context, key, data->data, data->length, &plain, &plainLength);
    unsigned char *unsalted = nullptr;
    int unsaltedLength = 0;
    if (result == 0 && saltFlag != 0) {
        if (plainLength > static_cast<uint32_t>(INT_MAX))
            result = TQ_SEC_BAD_SIZE;
        else
            result = UnSaltData(&context, plain, static_cast<int>(plainLength), &unsalted, &unsaltedLength);
    }
    if (result == 0) {
        const unsigned char *frame = saltFlag != 0 ? unsalted : plain;
        const size_t frameLength = saltFlag != 0 ? static_cast<size_t>(unsaltedLength) : plainLength;
        // The trailer's length is checked against the frame in size_t before use.
        const uint32_t n = frameLength >= kTrailer ? get_le32(frame + frameLength - kTrailer) : 0;
        output->length = n;
        if (frameLength < kTrailer || size_t{n} > frameLength - kTrailer) {
            STAT_CryptoLog(TQ_TRACE_FAILURE,
                           "-->CRYPTLIB_DecryptBuffer Failed:(%d) bufSize (%d) > unsaltedBufitem (%d)\n",
                           TQ_SEC_BAD_SIZE, static_cast<int>(n + kTrailer), static_cast<int>(frameLength));
            result = TQ_SEC_BAD_SIZE;
        } else if (n > 0) {
            auto *copy = static_cast<unsigned char *>(std::malloc(n));
            if (copy == nullptr) {
                output->length = 0;
                result = TQ_SEC_NO_MEMORY;
            } else {
                std::memcpy(copy, frame + frameLength - kTrailer - n, n);
                output->data = copy;
            }
        }
    }
    // A frame too short for its trailer has its own line above.
    if (result != 0 && result != TQ_SEC_BAD_SIZE)
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->CRYPTLIB_DecryptBuffer Failed:(%d)\n", result);
    STAT_EndEncryption(&context);
    release_secret(plain, plainLength);
    release_secret(unsalted, unsaltedLength > 0 ? static_cast<size_t>(unsaltedLength) : 0);
    return result;
}

// A terminated copy of the first length bytes of text.
char *copy_text(const char *text, size_t length) {
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

extern "C" TQ_API int CRYPTLIB_EncryptBuffer(const EncryptKeyData *key, unsigned char saltFlag,
                                             const CryptBuffer *data, uint32_t prefixLength,
                                             CryptBuffer *output) noexcept {
    if (key == nullptr || data == nullptr || output == nullptr || (data->data == nullptr && data->length > 0))
        return TQ_SEC_MISSING_ARG;
    *output = CryptBuffer{0, nullptr};
    STAT_CryptoLog(TQ_TRACE_ENTRY, "CRYPTLIB_EncryptBuffer\n");
    const int result = encrypt_buffer(key, saltFlag, data, prefixLength, output);
    if (result != 0) STAT_CryptoLog(TQ_TRACE_FAILURE, "-->CRYPTLIB_EncryptBuffer Failed:(%d)\n", result);
    return result;
}

extern "C" TQ_API int CRYPTLIB_DecryptBuffer(const EncryptKeyData *key, unsigned char saltFlag,
                                             const CryptBuffer *data, CryptBuffer *output) noexcept {
    const char *missing = key == nullptr ? "encryptKeyData"
                        : data == nullptr ? "bufferToDecrypt"
                        : output == nullptr ? "decryptedBuffer" : nullptr;
    if (missing != nullptr) {
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->CRYPTLIB_DecryptBuffer Failed:(%d) item:[%s]\n",
                       TQ_SEC_MISSING_ARG, missing);
        return TQ_SEC_MISSING_ARG;
    }
    *output = CryptBuffer{0, nullptr};
    if (data->length == 0) return 0;
    return decrypt_buffer(key, saltFlag, data, output);
}

extern "C" TQ_API int CRYPTLIB_SaltBuffer(const CryptBuffer *data, CryptBuffer *output, int direction) noexcept {
    if (data == nullptr || output == nullptr) return TQ_SEC_MISSING_ARG;
    *output = CryptBuffer{0, nullptr};
    if (data->length > static_cast<uint32_t>(INT_MAX)) return TQ_SEC_BAD_SIZE;
    unsigned char *out = nullptr;
    int outLength = 0;
    const int length = static_cast<int>(data->length);
    const int result = direction != 0 ? SaltData(nullptr, data->data, length, &out, &outLength)
                                      : UnSaltData(nullptr, data->data, length, &out, &outLength);
    if (result == 0) *output = CryptBuffer{static_cast<uint32_t>(outLength), out};
    return result;
}

extern "C" TQ_API int EncryptPasswordEx(const CryptBuffer *key, int algorithm, const CryptBuffer *password,
                                        char *output) noexcept {
    if (key == nullptr || password == nullptr || output == nullptr || key->data == nullptr ||
        (password->data == nullptr && password->length > 0))
        return TQ_SEC_MISSING_ARG;
    if (password->length > TQ_PASSWORD_MAX) return TQ_SEC_BAD_SIZE;
    const EncryptKeyData record = key_record(key->data, key->length, algorithm);
    STAT_CryptoLog(TQ_TRACE_ENTRY, "EncryptPasswordEx\n");
    CryptBuffer encrypted{0, nullptr};
    int result = CRYPTLIB_EncryptBuffer(&record, 1, password, kPasswordFrame - password->length, &encrypted);
    if (result == 0) {
        const size_t size = size_t{encrypted.length} * 3 / 2 + 4;
        auto *form = static_cast<char *>(std::calloc(size, 1));
        if (form == nullptr) {
            result = TQ_SEC_NO_MEMORY;
        } else {
            EncodeBase64Line(encrypted.data, encrypted.length, nullptr, form);
            const size_t n = std::strlen(form);
            if (n > kFormLength) {
                result = TQ_SEC_BAD_SIZE;
            } else {
                std::memcpy(output, form, n);
                std::memset(output + n, 0, kFormLength - n);
                output[kFormLength] = '\0';
            }
            std::free(form);
        }
    }
    std::free(encrypted.data);
    if (result != 0) STAT_CryptoLog(TQ_TRACE_FAILURE, "-->EncryptPasswordEx Failed:(%d)\n", result);
    return result;
}

extern "C" TQ_API int DecryptPasswordEx(const CryptBuffer *key, int algorithm, const char *form,
                                        CryptBuffer *output) noexcept {
    const char *missing = (key == nullptr || key->data == nullptr) ? "encryptKeyData"
                        : output == nullptr ? "pswdDecrypt" : nullptr;
    if (missing != nullptr) {
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->DecryptPasswordEx Failed:(%d) item:[%s]\n", TQ_SEC_MISSING_ARG,
                       missing);
        return TQ_SEC_MISSING_ARG;
    }
    *output = CryptBuffer{0, nullptr};
    if (form == nullptr || form[0] == '\0') return 0;
    unsigned char *decoded = nullptr;
    int decodedLength = 0;
    int result = DecodeBase64(form, &decoded, &decodedLength);
    if (result != 0) return result;
    const EncryptKeyData record = key_record(key->data, key->length, algorithm);
    STAT_CryptoLog(TQ_TRACE_ENTRY, "DecryptPasswordEx\n");
    const CryptBuffer encrypted{static_cast<uint32_t>(decodedLength), decoded};
    result = CRYPTLIB_DecryptBuffer(&record, 1, &encrypted, output);
    std::free(decoded);
    if (result != 0) {
        release_secret(output->data, output->data != nullptr ? output->length : 0);
        *output = CryptBuffer{0, nullptr};
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->DecryptPasswordEx Failed:(%d)\n", result);
    }
    return result;
}

extern "C" TQ_API int EncryptCharPasswordEx(const char *password, const CryptBuffer *key, char *output) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "EncryptCharPasswordEx\n");
    if (password == nullptr || key == nullptr || output == nullptr) {
        STAT_CryptoLog(TQ_TRACE_FAILURE, "-->EncryptCharPasswordEx Failed:(%d)\n", TQ_SEC_MISSING_ARG);
        return TQ_SEC_MISSING_ARG;
    }
    // The password is copied first, so that output may be its buffer.
    const size_t n = strnlen(password, TQ_PASSWORD_MAX + 1);
    unsigned char copy[TQ_PASSWORD_MAX + 1];
    std::memcpy(copy, password, n);
    const CryptBuffer plain{static_cast<uint32_t>(n), copy};
    const int result = EncryptPasswordEx(key, TQ_DATA_ALG_DES, &plain, output);
    OPENSSL_cleanse(copy, sizeof copy);
    if (result != 0) STAT_CryptoLog(TQ_TRACE_FAILURE, "-->EncryptCharPasswordEx Failed:(%d)\n", result);
    return result;
}

extern "C" TQ_API int DecryptCharPasswordEx(const CryptBuffer *key, char *text) noexcept {
    if (key == nullptr || text == nullptr) {
        STAT_CryptoLog(TQ_TRACE_PASSWORD_NOTE, "DecryptPasswordEx() NULL input\n");
        return TQ_SEC_MISSING_ARG;
    }
    CryptBuffer plain{0, nullptr};
    const int result = DecryptPasswordEx(key, TQ_DATA_ALG_DES, text, &plain);
    if (result != 0) {
        STAT_CryptoLog(TQ_TRACE_PASSWORD_NOTE, "DecryptPasswordEx() failed Error:%d\n", result);
        text[0] = '\0';
        return result;
    }
    const size_t textLength = std::strlen(text);
    if (plain.length > textLength) {
        STAT_CryptoLog(TQ_TRACE_PASSWORD_NOTE, "DecryptPasswordEx() Bad size (%d > %d)\n",
                       static_cast<int>(plain.length), static_cast<int>(textLength));
        release_secret(plain.data, plain.length);
        return TQ_SEC_BAD_SIZE;
    }
    if (plain.length > 0) std::memcpy(text, plain.data, plain.length);
    text[plain.length] = '\0';
    release_secret(plain.data, plain.length);
    return result;
}

extern "C" TQ_API int EncryptCharData(int digestFlag, const char *text, const char *keyText,
                                      char **output) noexcept {
    if (text == nullptr || keyText == nullptr || output == nullptr) return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    STAT_CryptoLog(TQ_TRACE_ENTRY, "EncryptCharData\n");
    const size_t textLength = std::strlen(text);
    const size_t keyLength = std::strlen(keyText);
    int result = 0;
    if (textLength > static_cast<size_t>(INT_MAX) / 4 || keyLength > UINT32_MAX) result = TQ_SEC_BAD_SIZE;
    const EncryptKeyData record =
        key_record(reinterpret_cast<const unsigned char *>(keyText), static_cast<uint32_t>(keyLength), TQ_DATA_ALG_DES);
    char *copy = result == 0 ? copy_text(text, textLength) : nullptr;
    if (result == 0 && copy == nullptr) result = TQ_SEC_NO_MEMORY;
    CryptBuffer encrypted{0, nullptr};
    if (result == 0) {
        const CryptBuffer plain{static_cast<uint32_t>(textLength), reinterpret_cast<unsigned char *>(copy)};
        result = CRYPTLIB_EncryptBuffer(&record, 1, &plain, 0, &encrypted);
    }
    unsigned char *guarded = nullptr;
    size_t guardedLength = 0;
    if (result == 0 && digestFlag > 0) {
        guardedLength = size_t{encrypted.length} + TQ_DIGEST_SIZE;
        guarded = static_cast<unsigned char *>(std::malloc(guardedLength));
        if (guarded == nullptr) {
            result = TQ_SEC_NO_MEMORY;
        } else {
            std::memcpy(guarded + TQ_DIGEST_SIZE, encrypted.data, encrypted.length);
            result = TQGetDataDigest(encrypted.data, encrypted.length, guarded);
        }
    }
    if (result == 0) {
        const unsigned char *block = guarded != nullptr ? guarded : encrypted.data;
        const size_t blockLength = guarded != nullptr ? guardedLength : encrypted.length;
        result = EncodeBase64(block, static_cast<uint32_t>(blockLength), output);
        if (result == 0) {
            const size_t n = std::strlen(*output);
            if (n > 0 && (*output)[n - 1] == '\n') (*output)[n - 1] = '\0';
        }
    }
    release_secret(copy, textLength);
    std::free(encrypted.data);
    std::free(guarded);
    if (result != 0) STAT_CryptoLog(TQ_TRACE_FAILURE, "-->EncryptCharData Failed:(%d)\n", result);
    return result;
}

extern "C" TQ_API int DecryptCharData(int digestFlag, const char *text, const char *keyText,
                                      char **output) noexcept {
    if (text == nullptr || keyText == nullptr || output == nullptr) return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    STAT_CryptoLog(TQ_TRACE_ENTRY, "DecryptCharData\n");
    unsigned char *decoded = nullptr;
    int decodedLength = 0;
    int result = DecodeBase64(text, &decoded, &decodedLength);
    if (result != 0) return result;
    const unsigned char *block = decoded;
    size_t blockLength = static_cast<size_t>(decodedLength);
    if (digestFlag > 0) {
        unsigned char digest[TQ_DIGEST_SIZE];
        if (blockLength <= TQ_DIGEST_SIZE)
            result = TQ_SEC_BAD_DIGEST;
        else if (TQGetDataDigest(decoded + TQ_DIGEST_SIZE, static_cast<uint32_t>(blockLength - TQ_DIGEST_SIZE),
                                 digest) != 0 ||
                 CRYPTO_memcmp(digest, decoded, TQ_DIGEST_SIZE) != 0)
            result = TQ_SEC_BAD_DIGEST;
        if (result == 0) {
            block += TQ_DIGEST_SIZE;
            blockLength -= TQ_DIGEST_SIZE;
        }
    }
    CryptBuffer plain{0, nullptr};
    if (result == 0) {
        const size_t keyLength = std::strlen(keyText);
        const EncryptKeyData record = key_record(reinterpret_cast<const unsigned char *>(keyText),
                                                 static_cast<uint32_t>(keyLength > UINT32_MAX ? 0 : keyLength),
                                                 TQ_DATA_ALG_DES);
        const CryptBuffer encrypted{static_cast<uint32_t>(blockLength), const_cast<unsigned char *>(block)};
        result = CRYPTLIB_DecryptBuffer(&record, 1, &encrypted, &plain);
    }
    if (result == 0) {
        *output = copy_text(reinterpret_cast<const char *>(plain.data != nullptr ? plain.data
                                                                                  : reinterpret_cast<const unsigned char *>("")),
                            plain.length);
        if (*output == nullptr) result = TQ_SEC_NO_MEMORY;
    }
    release_secret(plain.data, plain.data != nullptr ? plain.length : 0);
    std::free(decoded);
    if (result != 0) STAT_CryptoLog(TQ_TRACE_FAILURE, "-->DecryptCharData Failed:(%d)\n", result);
    return result;
}

namespace {

// The key text of a password: ObfuscatePassword of its first 30 characters.
int password_key(const char *password, char *keyText) {
    std::memset(keyText, 0, TQ_PASSWORD_MAX + 1);
    if (password != nullptr) std::memcpy(keyText, password, strnlen(password, TQ_PASSWORD_MAX));
    return ObfuscatePassword(keyText);
}

}  // namespace

extern "C" TQ_API int EncryptFunction(const char *text, const char *password, char **output) noexcept {
    if (output == nullptr) return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    if (text == nullptr) return 0;
    STAT_CryptoLog(TQ_TRACE_ENTRY, "EncryptFunction\n");
    char keyText[TQ_PASSWORD_MAX + 1];
    int result = password_key(password, keyText);
    if (result == 0) result = EncryptCharData(1, text, keyText, output);
    OPENSSL_cleanse(keyText, sizeof keyText);
    return result;
}

extern "C" TQ_API int DecryptFunction(const char *text, const char *password, char **output) noexcept {
    if (output == nullptr) return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    if (text == nullptr) return 0;
    char keyText[TQ_PASSWORD_MAX + 1];
    int result = password_key(password, keyText);
    if (result == 0) result = DecryptCharData(1, text, keyText, output);
    OPENSSL_cleanse(keyText, sizeof keyText);
    return result;
}
