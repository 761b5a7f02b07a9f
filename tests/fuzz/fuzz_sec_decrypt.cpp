// Decrypt-and-verify of arbitrary blocks under a fixed key record: the data
// layer, the framing layer (salted or not, chosen by the first byte) and the
// salt layer alone. Nothing may be read outside the input, every failure
// hands out nothing, and what our own encryption made must come back whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tq/security.h"

namespace {

unsigned char kDataKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

EncryptKeyData record() {
    EncryptKeyData k{kDataKey, 16, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28}, TQ_DATA_ALG_DES};
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const EncryptKeyData key = record();
    const uint8_t mode = data[0];
    const unsigned char *body = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);

    unsigned char *plain = nullptr;
    uint32_t plainLength = 0;
    const int r = STAT_DecryptData(nullptr, &key, body, length, &plain, &plainLength);
    if (r != 0 && (plain != nullptr || plainLength != 0)) std::abort();
    if (r == 0 && plainLength > length) std::abort();
    std::free(plain);

    const CryptBuffer in{length, const_cast<unsigned char *>(body)};
    CryptBuffer out{};
    const int f = CRYPTLIB_DecryptBuffer(&key, mode & 1, &in, &out);
    if (f != 0 && out.data != nullptr) std::abort();
    if (f == 0 && out.length > length) std::abort();
    std::free(out.data);

    unsigned char *unsalted = nullptr;
    int unsaltedLength = 0;
    if (UnSaltData(nullptr, body, static_cast<int>(length), &unsalted, &unsaltedLength) == 0 &&
        unsaltedLength > static_cast<int>(length))
        std::abort();
    std::free(unsalted);

    // Our own block of the input decrypts to it.
    unsigned char *block = nullptr;
    int blockLength = 0;
    if (STAT_EncryptData(nullptr, &key, body, length, &block, &blockLength) != 0) std::abort();
    if (STAT_DecryptData(nullptr, &key, block, static_cast<uint32_t>(blockLength), &plain, &plainLength) != 0 ||
        plainLength != length || (length > 0 && std::memcmp(plain, body, length) != 0))
        std::abort();
    std::free(plain);
    std::free(block);
    return 0;
}
