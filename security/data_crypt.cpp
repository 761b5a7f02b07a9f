// Channel data keys, message tags and data encryption: the server and
// client key records derived from a key exchange, DES-CBC of data followed
// by its encrypted HMAC-MD5 tag, its verified decryption, and the salt
// layer (DES-CBC under a fresh key carried with the data).
#include <openssl/core_names.h>
#include <openssl/crypto.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "security/crypto_core.h"

namespace {

using tq::sec::des_cbc;
using tq::sec::release_secret;

// Derives a pair of key records from a shared secret and two random values, then protects data
// with them. STAT_GenDataEncryptKeys fills the records; STAT_EncryptData and STAT_DecryptData use
// one record's DES key, initial vector and MAC key, so both ends must use the same record for one
// direction. SaltData and UnSaltData form a separate pair that needs no record, since the key
// travels behind the cipher text. Buffers handed out come from malloc and pass to the caller, and
// on failure these four data functions leave the output null with length 0 once the arguments have
// been accepted.
constexpr size_t kDesKeySize = 8;
constexpr size_t kDesBlock = 8;
constexpr size_t kDataKeyMinimum = 16;   // DES key and initial vector
// The 16 tag bytes already fill two DES blocks, so PKCS#7 adds a whole block of padding: 16 + 8 =
// 24.
constexpr size_t kTagTrailer = 24;       // the 16-byte tag, encrypted and padded
// Must cover the body's padding of up to 8 bytes plus the 24-byte trailer, 32 in all.
constexpr size_t kEncryptSlack = 80;
// Must cover up to 8 bytes of padding and the 8-byte key appended after the cipher text.
constexpr size_t kSaltSlack = 40;
constexpr size_t kUnsaltSlack = 32;
constexpr size_t kSha1Size = 20;

bool mac(const unsigned char *macKey, const unsigned char *data, size_t length, unsigned char *tag) {
    const tq::sec::Algorithms &a = tq::sec::algorithms();
    if (a.hmac == nullptr) return false;
    EVP_MAC_CTX *context = EVP_MAC_CTX_new(a.hmac);
    if (context == nullptr) return false;
    char digestName[] = "MD5";
    // The size of 0 makes OpenSSL take the length of the name from its terminator. The parameters
    // point at digestName, so it has to outlive the init call.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0), OSSL_PARAM_construct_end()};
    // Stands in for a null pointer when there are no bytes, so the tag of empty data is computed
    // like any other.
    static const unsigned char empty = 0;
    size_t written = 0;
    const bool ok = EVP_MAC_init(context, macKey, TQ_MAC_KEY_SIZE, params) == 1 &&
                    EVP_MAC_update(context, data != nullptr ? data : &empty, length) == 1 &&
                    EVP_MAC_final(context, tag, &written, TQ_MAC_TAG_SIZE) == 1 &&
                    written == TQ_MAC_TAG_SIZE;
    EVP_MAC_CTX_free(context);
    return ok;
}

// A data key too short for the DES key and initial vector is never read.
bool key_too_short(const EncryptKeyData *key) {
    return key->dataKey == nullptr || key->dataKeyLength < kDataKeyMinimum;
}

}  // namespace

// Each of three rounds computes MD5(secret + SHA1(filler + secret + random1 + random2)). Rounds 0
// and 1 supply the data keys and round 2 the MAC keys, with the first half of each block going to
// the server and the second to the client. Swapping random1 and random2 changes every key, so both
// ends must pass them in the same order.
extern "C" TQ_API int STAT_GenDataEncryptKeys(TQEncryptContext *, int algorithm,
                                              const unsigned char *secret,
                                              const unsigned char *random1,
                                              const unsigned char *random2, EncryptKeyData *server,
                                              EncryptKeyData *client) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "GenDataEncryptKeys\n");
    if (secret == nullptr || random1 == nullptr || random2 == nullptr || server == nullptr ||
        client == nullptr)
        return TQ_SEC_MISSING_ARG;
    // The reason for a refusal is a per-thread value, so it is read straight after the check,
    // before another check on this thread can replace it.
    if (!STAT_IsDataEncryptAlgSupported(algorithm)) return tq::sec::refused_data_algorithm();
    constexpr size_t k = 2;    // key blocks
    constexpr size_t w = 16;   // filler width
    constexpr size_t kWork = w + TQ_PRE_MASTER_SECRET_SIZE + 2 * TQ_RANDOM_VALUE_SIZE;
    unsigned char work[kWork] = {};
    // The secret stays in front while each round writes its SHA-1 into the 20 bytes behind it, so
    // MD5 runs over both in one call.
    unsigned char second[TQ_PRE_MASTER_SECRET_SIZE + kSha1Size];
    unsigned char blocks[k + 1][TQ_DIGEST_SIZE];
    std::memcpy(work + w, secret, TQ_PRE_MASTER_SECRET_SIZE);
    std::memcpy(work + w + TQ_PRE_MASTER_SECRET_SIZE, random1, TQ_RANDOM_VALUE_SIZE);
    std::memcpy(work + w + TQ_PRE_MASTER_SECRET_SIZE + TQ_RANDOM_VALUE_SIZE, random2, TQ_RANDOM_VALUE_SIZE);
    std::memcpy(second, secret, TQ_PRE_MASTER_SECRET_SIZE);
    int result = 0;
    for (size_t i = 0; i <= k && result == 0; ++i) {
        // Only the filler differs between rounds: one 'R', then two 'S', then three 'T', with the
        // rest of the 16 bytes zero. Each run is longer than the one before and covers it, so the
        // filler needs no clearing.
        std::memset(work, 'R' + static_cast<int>(i), i % 16 + 1);
        if (!tq::sec::sha1(work, kWork, second + TQ_PRE_MASTER_SECRET_SIZE) ||
            !tq::sec::md5(second, sizeof second, blocks[i]))
            result = TQ_SEC_CRYPTO_FAILED;
    }
    // Null until allocated, so the failure branch can release both whichever step failed.
    unsigned char *serverKey = nullptr;
    unsigned char *clientKey = nullptr;
    if (result == 0) {
        serverKey = static_cast<unsigned char *>(std::malloc(8 * k));
        clientKey = static_cast<unsigned char *>(std::malloc(8 * k));
        if (serverKey == nullptr || clientKey == nullptr) result = TQ_SEC_NO_MEMORY;
    }
    // The records are written only once everything has succeeded; on failure they keep their old
    // contents. They are replaced whole, so a caller reusing a record must release its earlier
    // dataKey first.
    if (result == 0) {
        for (size_t i = 0; i < k; ++i) {
            // Bytes 0 to 7 of a data key come from block 0 and serve as the DES key; bytes 8 to 15
            // come from block 1 and serve as the initial vector.
            std::memcpy(serverKey + 8 * i, blocks[i], 8);
            std::memcpy(clientKey + 8 * i, blocks[i] + 8, 8);
        }
        *server = EncryptKeyData{serverKey, 8 * k, {}, algorithm};
        *client = EncryptKeyData{clientKey, 8 * k, {}, algorithm};
        std::memcpy(server->macKey, blocks[k], 8);
        std::memcpy(client->macKey, blocks[k] + 8, 8);
    } else {
        release_secret(serverKey, 8 * k);
        release_secret(clientKey, 8 * k);
    }
    // Reached on success and failure alike; the earlier returns happen before the secret is copied
    // to the stack.
    OPENSSL_cleanse(work, sizeof work);
    OPENSSL_cleanse(second, sizeof second);
    OPENSSL_cleanse(blocks, sizeof blocks);
    return result;
}

extern "C" TQ_API int GenMessageMAC(const unsigned char *macKey, const unsigned char *data,
                                    uint32_t length, unsigned char *tag) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "GenMessageMAC\n");
    // Null data is accepted only with length 0, which gives the tag of an empty message.
    if (macKey == nullptr || tag == nullptr || (data == nullptr && length > 0)) return TQ_SEC_MISSING_ARG;
    return mac(macKey, data, length, tag) ? 0 : TQ_SEC_CRYPTO_FAILED;
}

// The output is the encrypted body followed by the encrypted tag. For 10 bytes of data the body is
// 16 and the trailer 24, so outputLength is 40; empty data gives 8 + 24 = 32.
extern "C" TQ_API int STAT_EncryptData(TQEncryptContext *, const EncryptKeyData *key,
                                       const unsigned char *data, uint32_t length,
                                       unsigned char **output, int *outputLength) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "EncryptData\n");
    if (key == nullptr || output == nullptr || outputLength == nullptr || (data == nullptr && length > 0))
        return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    *outputLength = 0;
    if (!STAT_IsDataEncryptAlgSupported(key->algorithm)) return tq::sec::refused_data_algorithm();
    // The upper limit keeps the allocation size, and so the final length, within the int that
    // outputLength holds.
    if (key_too_short(key) || length > static_cast<size_t>(INT_MAX) - kEncryptSlack) return TQ_SEC_BAD_SIZE;
    static const unsigned char empty = 0;
    if (data == nullptr) data = &empty;
    unsigned char tag[TQ_MAC_TAG_SIZE];
    // The tag covers the plain data, not the cipher text, so the receiver has to decrypt before it
    // can check it.
    if (!mac(key->macKey, data, length, tag)) return TQ_SEC_CRYPTO_FAILED;
    auto *out = static_cast<unsigned char *>(std::malloc(length + kEncryptSlack));
    if (out == nullptr) return TQ_SEC_NO_MEMORY;
    const unsigned char *desKey = key->dataKey;
    const unsigned char *iv = key->dataKey + kDesKeySize;
    const long body = des_cbc(true, desKey, iv, data, length, out);
    // The trailer is a CBC run of its own, starting again from the same initial vector, so it can
    // be decrypted without the body. It is skipped when the body failed, since out + body would
    // then point before the buffer.
    const long trailer = body < 0 ? -1 : des_cbc(true, desKey, iv, tag, sizeof tag, out + body);
    if (body < 0 || trailer < 0) {
        std::free(out);
        return TQ_SEC_CRYPTO_FAILED;
    }
    *output = out;
    *outputLength = static_cast<int>(body + trailer);
    return 0;
}

// Splits off the last 24 bytes as the tag, decrypts both parts and hands out the plain data only
// if the tag recomputed over it matches. TQ_SEC_CRYPTO_FAILED means the cipher or MAC could not
// run; TQ_SEC_DECRYPT_REFUSED means the input was not acceptable.
extern "C" TQ_API int STAT_DecryptData(TQEncryptContext *, const EncryptKeyData *key,
                                       const unsigned char *cipherText, uint32_t length,
                                       unsigned char **output, uint32_t *outputLength) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "DecryptData\n");
    if (key == nullptr || output == nullptr || outputLength == nullptr) return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    *outputLength = 0;
    if (!STAT_IsDataEncryptAlgSupported(key->algorithm)) return tq::sec::refused_data_algorithm();
    // Checked before the subtraction below, which would wrap around for a shorter input. Exactly
    // 24 bytes pass here but leave an empty body, which fails the padding check, as even empty
    // data encrypts to one block.
    if (cipherText == nullptr || length < kTagTrailer) return TQ_SEC_DECRYPT_REFUSED;
    if (key_too_short(key)) return TQ_SEC_BAD_SIZE;
    const size_t bodyLength = length - kTagTrailer;
    STAT_CryptoLog(TQ_TRACE_LENGTHS, "DecryptsData vlen:%d,ctlen:%d,d-ctlen:%d\n",
                   static_cast<int>(kTagTrailer), static_cast<int>(length), static_cast<int>(bodyLength));
    // The body decrypts into at most its own length plus a block, which the
    // cipher-text length (body and trailer) always covers.
    auto *out = static_cast<unsigned char *>(std::malloc(length));
    if (out == nullptr) return TQ_SEC_NO_MEMORY;
    const unsigned char *desKey = key->dataKey;
    const unsigned char *iv = key->dataKey + kDesKeySize;
    // One block larger than the trailer, the room des_cbc asks for beyond its input length.
    unsigned char remote[kTagTrailer + kDesBlock];
    unsigned char local[TQ_MAC_TAG_SIZE];
    int result = 0;
    const long body = des_cbc(false, desKey, iv, cipherText, bodyLength, out);
    // A body error is carried into tag, so remote is read only after both decryptions have
    // succeeded.
    const long tag = body < 0 ? body : des_cbc(false, desKey, iv, cipherText + bodyLength, kTagTrailer, remote);
    // -1 is a cipher that could not run, while -2 is bad input. A trailer with valid padding may
    // still hold more than 16 bytes, so its exact length is tested before the comparison, which
    // takes the same time wherever the tags differ.
    if (body == -1 || tag == -1)
        result = TQ_SEC_CRYPTO_FAILED;
    else if (body < 0 || tag != static_cast<long>(TQ_MAC_TAG_SIZE))
        result = TQ_SEC_DECRYPT_REFUSED;   // damaged padding: no valid block
    else if (!mac(key->macKey, out, static_cast<size_t>(body), local))
        result = TQ_SEC_CRYPTO_FAILED;
    else if (CRYPTO_memcmp(local, remote, TQ_MAC_TAG_SIZE) != 0) {
        STAT_CryptoLog(TQ_TRACE_TAG_MISMATCH, "DecryptData: macVerifierLocal <> macVerifierRemote\n");
        STAT_BinOut(local, TQ_MAC_TAG_SIZE, "Local:", TQ_TRACE_TAG_MISMATCH);
        STAT_BinOut(remote, TQ_MAC_TAG_SIZE, "Remote:", TQ_TRACE_TAG_MISMATCH);
        result = TQ_SEC_DECRYPT_REFUSED;
    }
    OPENSSL_cleanse(remote, sizeof remote);
    if (result != 0) {
        // The buffer may hold decrypted data that failed verification, so its whole allocated
        // length is wiped before it is freed.
        release_secret(out, length);
        return result;
    }
    *output = out;
    *outputLength = static_cast<uint32_t>(body);
    return 0;
}

extern "C" TQ_API int DESEncrypt(TQEncryptContext *context, const EncryptKeyData *key,
                                 const unsigned char *data, uint32_t length, unsigned char **output,
                                 int *outputLength) noexcept {
    return STAT_EncryptData(context, key, data, length, output, outputLength);
}

extern "C" TQ_API int DESDecrypt(TQEncryptContext *context, const EncryptKeyData *key,
                                 const unsigned char *cipherText, uint32_t length,
                                 unsigned char **output, uint32_t *outputLength) noexcept {
    return STAT_DecryptData(context, key, cipherText, length, output, outputLength);
}

// Encrypts under a fresh random key with the fixed salt vector and appends that key. Five bytes
// become one 8-byte block plus the 8-byte key, 16 in all; empty data gives 16 as well.
extern "C" TQ_API int SaltData(TQEncryptContext *context, const unsigned char *data, int length,
                               unsigned char **output, int *outputLength) noexcept {
    if (output == nullptr || outputLength == nullptr || (data == nullptr && length > 0))
        return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    *outputLength = 0;
    // The sign is tested first, because a negative length would turn into a huge size_t. Null data
    // with a negative length gets past the argument check and is stopped here.
    if (length < 0 || static_cast<size_t>(length) > static_cast<size_t>(INT_MAX) - kSaltSlack)
        return TQ_SEC_BAD_SIZE;
    unsigned char saltKey[kDesKeySize];
    if (const int r = STAT_GenRandomBytes(context, kDesKeySize, saltKey); r != 0) return r;
    auto *out = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(length) + kSaltSlack));
    if (out == nullptr) {
        OPENSSL_cleanse(saltKey, sizeof saltKey);
        return TQ_SEC_NO_MEMORY;
    }
    static const unsigned char empty = 0;
    const long n = des_cbc(true, saltKey, tq::sec::salt_vector(), data != nullptr ? data : &empty,
                           static_cast<size_t>(length), out);
    if (n < 0) {
        OPENSSL_cleanse(saltKey, sizeof saltKey);
        std::free(out);
        return TQ_SEC_CRYPTO_FAILED;
    }
    // The key goes directly behind the cipher text, because UnSaltData takes the last 8 bytes as
    // the key.
    std::memcpy(out + n, saltKey, kDesKeySize);
    OPENSSL_cleanse(saltKey, sizeof saltKey);
    *output = out;
    *outputLength = static_cast<int>(n + kDesKeySize);
    return 0;
}

extern "C" TQ_API int UnSaltData(TQEncryptContext *, const unsigned char *data, int length,
                                 unsigned char **output, int *outputLength) noexcept {
    if (output == nullptr || outputLength == nullptr || (data == nullptr && length > 0))
        return TQ_SEC_MISSING_ARG;
    *output = nullptr;
    *outputLength = 0;
    if (length < 0 || static_cast<size_t>(length) > static_cast<size_t>(INT_MAX) - kUnsaltSlack)
        return TQ_SEC_BAD_SIZE;
    // Allocated even when the input is too short to decrypt, so a return of 0 always comes with a
    // non-null buffer that the caller must release, even if its length is 0.
    auto *out = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(length) + kUnsaltSlack));
    if (out == nullptr) return TQ_SEC_NO_MEMORY;
    long n = 0;
    // At least one cipher block and the key; less yields nothing.
    if (static_cast<size_t>(length) >= kDesBlock + kDesKeySize) {
        // For 16 bytes of input the body is the first 8 and the key starts at offset 8.
        const size_t body = static_cast<size_t>(length) - kDesKeySize;
        n = des_cbc(false, data + body, tq::sec::salt_vector(), data, body, out);
        // Only a cipher that could not run is an error here; bad padding arrives as -2 and ends as
        // an empty result.
        if (n == -1) {
            std::free(out);
            return TQ_SEC_CRYPTO_FAILED;
        }
        // Damaged padding yields nothing; the framing above refuses it.
        if (n < 0) n = 0;
    }
    *output = out;
    *outputLength = static_cast<int>(n);
    return 0;
}

extern "C" TQ_API int SelfTestFailed(void) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "SelfTestFailed()\n");
    return 0;
}
