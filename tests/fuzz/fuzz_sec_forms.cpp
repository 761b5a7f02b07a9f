// The printable forms on arbitrary input (the first byte chooses the form):
// the 120-character password form, the password decrypted in place, the
// text forms with and without their digest, texts under a password, stored
// password hashes and the scrambled form of older peers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tq/security.h"

namespace {

unsigned char kKey[24] = {0x31, 0x38, 0x3f, 0x46, 0x4d, 0x54, 0x5b, 0x62, 0x69, 0x70, 0x77, 0x7e,
                          0x85, 0x8c, 0x93, 0x9a, 0xa1, 0xa8, 0xaf, 0xb6, 0xbd, 0xc4, 0xcb, 0xd2};
const char kKeyText[] = "0123456789abcdefXYZ";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 18)) return 0;
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    const CryptBuffer key{sizeof kKey, kKey};
    switch (data[0] % 7) {
    case 0: {
        CryptBuffer out{};
        const int r = DecryptPasswordEx(&key, 1, text.c_str(), &out);
        if (r != 0 && out.data != nullptr) std::abort();
        std::free(out.data);
        break;
    }
    case 1: {
        std::string buffer = text;
        buffer.resize(buffer.size() + 1);
        DecryptCharPasswordEx(&key, buffer.data());
        break;
    }
    case 2:
    case 3: {
        char *out = nullptr;
        const int r = DecryptCharData(data[0] % 7 == 2 ? 1 : 0, text.c_str(), kKeyText, &out);
        if (r != 0 && out != nullptr) std::abort();
        std::free(out);
        break;
    }
    case 4: {
        char *out = nullptr;
        const int r = DecryptFunction(text.c_str(), "password", &out);
        if (r != 0 && out != nullptr) std::abort();
        std::free(out);
        break;
    }
    case 5: {
        const size_t cut = text.find('\n');
        const std::string password = text.substr(0, cut);
        const std::string stored = cut == std::string::npos ? "" : text.substr(cut + 1);
        VerifyPassword(password.c_str(), stored.c_str(), 1);
        break;
    }
    default: {
        // Scrambling never writes past 31 bytes; a whole form comes back.
        char form[32] = {};
        std::memcpy(form, text.data(), text.size() < 31 ? text.size() : 31);
        form[31] = '\x5a';
        const uint32_t seed = size >= 5 ? static_cast<uint32_t>(data[1]) << 24 | data[2] << 16 | data[3] << 8 | data[4] : 0;
        DecryptPassword(seed, form);
        EncryptPassword(seed, form);
        if (form[31] != '\x5a') std::abort();
        break;
    }
    }
    return 0;
}
