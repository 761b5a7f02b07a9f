// RSA key pairs of the key exchange: 672-bit keys with public exponent 3,
// kept as a modulus record and a private-exponent text, and RSA-OAEP
// (SHA-1) of short blocks. Everything runs through EVP_PKEY in the
// library's own OpenSSL context; blinding stays on (the rebuilt keys carry
// the public exponent).
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "security/crypto_core.h"

namespace {

constexpr unsigned kModulusBits = 672;
constexpr unsigned long kPublicExponent = 3;
constexpr int kGenerationAttempts = 3;

struct Pkey {
    EVP_PKEY *key = nullptr;
    ~Pkey() { EVP_PKEY_free(key); }
};
struct PkeyCtx {
    EVP_PKEY_CTX *ctx = nullptr;
    ~PkeyCtx() { EVP_PKEY_CTX_free(ctx); }
};
struct Bn {
    BIGNUM *n = nullptr;
    ~Bn() { BN_clear_free(n); }
};

OSSL_LIB_CTX *library() { return tq::sec::algorithms().context; }

EVP_PKEY *generate() {
    PkeyCtx pc{EVP_PKEY_CTX_new_from_name(library(), "RSA", nullptr)};
    Bn e{BN_new()};
    EVP_PKEY *key = nullptr;
    if (pc.ctx == nullptr || e.n == nullptr || BN_set_word(e.n, kPublicExponent) != 1 ||
        EVP_PKEY_keygen_init(pc.ctx) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(pc.ctx, kModulusBits) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(pc.ctx, e.n) != 1 || EVP_PKEY_generate(pc.ctx, &key) != 1)
        return nullptr;
    return key;
}

bool check(EVP_PKEY *key) {
    PkeyCtx cc{EVP_PKEY_CTX_new_from_pkey(library(), key, nullptr)};
    return cc.ctx != nullptr && EVP_PKEY_check(cc.ctx) == 1;
}

// A key from its modulus, public exponent 3 and, when given, the private
// exponent.
EVP_PKEY *rebuild(const BIGNUM *n, const BIGNUM *d) {
    Bn e{BN_new()};
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM *params = nullptr;
    EVP_PKEY *key = nullptr;
    if (e.n != nullptr && bld != nullptr && BN_set_word(e.n, kPublicExponent) == 1 &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n) == 1 &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.n) == 1 &&
        (d == nullptr || OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, d) == 1))
        params = OSSL_PARAM_BLD_to_param(bld);
    if (params != nullptr) {
        PkeyCtx fc{EVP_PKEY_CTX_new_from_name(library(), "RSA", nullptr)};
        if (fc.ctx == nullptr || EVP_PKEY_fromdata_init(fc.ctx) != 1 ||
            EVP_PKEY_fromdata(fc.ctx, &key, d == nullptr ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR,
                              params) != 1)
            key = nullptr;
    }
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    return key;
}

// A context for OAEP with SHA-1 (digest and mask generation).
EVP_PKEY_CTX *oaep_context(EVP_PKEY *key, bool encrypt) {
    EVP_PKEY_CTX *c = EVP_PKEY_CTX_new_from_pkey(library(), key, nullptr);
    if (c == nullptr) return nullptr;
    if ((encrypt ? EVP_PKEY_encrypt_init(c) : EVP_PKEY_decrypt_init(c)) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(c, RSA_PKCS1_OAEP_PADDING) != 1 ||
        EVP_PKEY_CTX_set_rsa_oaep_md_name(c, "SHA1", nullptr) != 1 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md_name(c, "SHA1", nullptr) != 1) {
        EVP_PKEY_CTX_free(c);
        return nullptr;
    }
    return c;
}

// Hexadecimal number that makes up all of text; null when it does not.
BIGNUM *read_hex(const std::string &text) {
    if (text.empty()) return nullptr;
    BIGNUM *n = nullptr;
    const int used = BN_hex2bn(&n, text.c_str());
    if (used <= 0 || static_cast<size_t>(used) != text.size()) {
        BN_clear_free(n);
        return nullptr;
    }
    return n;
}

struct Sized {
    unsigned char *block = nullptr;
    size_t length = 0;
};

// Runs an OAEP pass into a new block of the key's size.
int oaep(EVP_PKEY *key, bool encrypt, const unsigned char *in, size_t inLength, unsigned char **output,
         int *outputLength) {
    PkeyCtx c{oaep_context(key, encrypt)};
    if (c.ctx == nullptr) return TQ_SEC_CRYPTO_FAILED;
    const int size = EVP_PKEY_get_size(key);
    if (size <= 0) return TQ_SEC_CRYPTO_FAILED;
    auto *out = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(size)));
    if (out == nullptr) return TQ_SEC_NO_MEMORY;
    size_t written = static_cast<size_t>(size);
    static const unsigned char empty = 0;
    const int ok = encrypt ? EVP_PKEY_encrypt(c.ctx, out, &written, in != nullptr ? in : &empty, inLength)
                           : EVP_PKEY_decrypt(c.ctx, out, &written, in != nullptr ? in : &empty, inLength);
    if (ok != 1) {
        tq::sec::release_secret(out, static_cast<size_t>(size));
        return TQ_SEC_CRYPTO_FAILED;
    }
    *output = out;
    *outputLength = static_cast<int>(written);
    return 0;
}

}  // namespace

extern "C" TQ_API int DestroyPPKeyPair(PublicKeyData *publicKey, PrivateKeyData *privateKey) noexcept {
    if (publicKey != nullptr) {
        std::free(publicKey->modulus);
        *publicKey = PublicKeyData{-1, nullptr, 0};
    }
    if (privateKey != nullptr) {
        if (privateKey->text != nullptr)
            tq::sec::release_secret(privateKey->text,
                                    privateKey->length > 0 ? static_cast<size_t>(privateKey->length) : 0);
        *privateKey = PrivateKeyData{-1, nullptr, 0};
    }
    return 0;
}

extern "C" TQ_API int STAT_GenPPKeyPair(TQEncryptContext *, uint32_t algorithm, PublicKeyData *publicKey,
                                        PrivateKeyData *privateKey) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "GenPPKeyPair\n");
    if (publicKey == nullptr || privateKey == nullptr) return TQ_SEC_MISSING_ARG;
    const int number = static_cast<int>(algorithm);
    if (algorithm > 0x7fffffffu || !STAT_IsPublicKeyAlgSupported(number)) {
        STAT_CryptoLog(TQ_TRACE_ENTRY, "GenPPKeyPair(%d) ReturnCode:%d\n", number, TQ_SEC_PK_ALG_UNSUPPORTED);
        return TQ_SEC_PK_ALG_UNSUPPORTED;
    }
    *publicKey = PublicKeyData{number, nullptr, 0};
    *privateKey = PrivateKeyData{number, nullptr, 0};
    Pkey key;
    for (int attempt = 0; attempt < kGenerationAttempts && key.key == nullptr; ++attempt) {
        key.key = generate();
        if (key.key == nullptr) break;
        if (!check(key.key)) {
            EVP_PKEY_free(key.key);
            key.key = nullptr;
        }
    }
    if (key.key == nullptr) return TQ_SEC_CRYPTO_FAILED;
    Bn n, d;
    if (EVP_PKEY_get_bn_param(key.key, OSSL_PKEY_PARAM_RSA_N, &n.n) != 1 ||
        EVP_PKEY_get_bn_param(key.key, OSSL_PKEY_PARAM_RSA_D, &d.n) != 1)
        return TQ_SEC_CRYPTO_FAILED;
    const int modulusLength = BN_num_bytes(n.n);
    auto *modulus = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(modulusLength)));
    if (modulus == nullptr) return TQ_SEC_NO_MEMORY;
    BN_bn2bin(n.n, modulus);
    publicKey->modulus = modulus;
    publicKey->length = modulusLength;
    char *dHex = BN_bn2hex(d.n);
    char *nHex = BN_bn2hex(n.n);
    char *text = nullptr;
    size_t textLength = 0;
    if (dHex != nullptr && nHex != nullptr) {
        textLength = std::strlen(dHex) + 1 + std::strlen(nHex) + 1;
        text = static_cast<char *>(std::malloc(textLength));
        if (text != nullptr) {
            std::strcpy(text, dHex);
            std::strcat(text, "\n");
            std::strcat(text, nHex);
        }
    }
    if (dHex != nullptr) OPENSSL_clear_free(dHex, std::strlen(dHex));
    OPENSSL_free(nHex);
    if (text == nullptr) {
        DestroyPPKeyPair(publicKey, privateKey);
        return TQ_SEC_NO_MEMORY;
    }
    privateKey->text = text;
    privateKey->length = static_cast<int32_t>(textLength);
    STAT_CryptoLog(TQ_TRACE_ENTRY, "GenPPKeyPair(%d) ReturnCode:%d\n", number, 0);
    return 0;
}

extern "C" TQ_API int STAT_PublicKeyEncrypt(TQEncryptContext *, const PublicKeyData *publicKey,
                                            const unsigned char *data, uint32_t length,
                                            unsigned char **output, int *outputLength) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "PublicKeyEncrypt\n");
    if (publicKey == nullptr || output == nullptr || outputLength == nullptr || (data == nullptr && length > 0))
        return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    *outputLength = 0;
    int result = 0;
    if (!STAT_IsPublicKeyAlgSupported(publicKey->algorithm)) {
        result = TQ_SEC_PK_ALG_UNSUPPORTED;
    } else if (publicKey->modulus == nullptr || publicKey->length <= 0) {
        result = TQ_SEC_CRYPTO_FAILED;
    } else {
        Bn n{BN_bin2bn(publicKey->modulus, publicKey->length, nullptr)};
        Pkey key;
        if (n.n != nullptr) key.key = rebuild(n.n, nullptr);
        result = key.key == nullptr ? TQ_SEC_CRYPTO_FAILED : oaep(key.key, true, data, length, output, outputLength);
    }
    STAT_CryptoLog(TQ_TRACE_ENTRY, "PublicKeyEncrypt() ReturnCode:%d\n", result);
    return result;
}

extern "C" TQ_API int STAT_PublicKeyDecrypt(TQEncryptContext *, const PrivateKeyData *privateKey,
                                            const unsigned char *cipherText, uint32_t length,
                                            unsigned char **output, int *outputLength) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "PublicKeyDecrypt\n");
    if (privateKey == nullptr || output == nullptr || outputLength == nullptr ||
        (cipherText == nullptr && length > 0))
        return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    *outputLength = 0;
    if (!STAT_IsPublicKeyAlgSupported(privateKey->algorithm)) {
        STAT_CryptoLog(TQ_TRACE_ENTRY, "PublicKeyDecrypt(): ReturnCode:%d\n", TQ_SEC_PK_ALG_UNSUPPORTED);
        return TQ_SEC_PK_ALG_UNSUPPORTED;
    }
    int result = TQ_SEC_CRYPTO_FAILED;
    if (privateKey->text != nullptr && privateKey->length > 0) {
        try {
            // The text up to its terminator, never beyond its length.
            std::string text(privateKey->text,
                             strnlen(privateKey->text, static_cast<size_t>(privateKey->length)));
            const size_t newline = text.find('\n');
            if (newline != std::string::npos) {
                std::string dText = text.substr(0, newline);
                Bn d{read_hex(dText)};
                Bn n{read_hex(text.substr(newline + 1))};
                OPENSSL_cleanse(dText.data(), dText.size());
                Pkey key;
                if (d.n != nullptr && n.n != nullptr) key.key = rebuild(n.n, d.n);
                if (key.key != nullptr) result = oaep(key.key, false, cipherText, length, output, outputLength);
            }
            OPENSSL_cleanse(text.data(), text.size());
        } catch (...) {
            result = TQ_SEC_NO_MEMORY;
        }
    }
    STAT_CryptoLog(TQ_TRACE_ENTRY, "PublicKeyDecrypt(): ReturnCode:%d\n", result);
    return result;
}
