// Passwords inside values re-encrypted between the two peer generations:
// the 30-character scrambled form of older peers, the 120-character
// encrypted form of newer ones and the stored hash of user passwords. The
// key and the two scrambler seeds are settings of the security layer.
//
// Every plain password, and every copy of the key, lives in a block of its
// own that is wiped before it is released; a value that fails is emptied
// (text wiped and released, data type 0).
#include <openssl/crypto.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "security/crypto_core.h"
#include "tq/layout_convert.h"
#include "tq/mbstring.h"
#include "tq/security.h"
#include "tq/status.h"

namespace {

constexpr size_t kFormLength = 120;           // characters of the encrypted form
constexpr size_t kFormSize = kFormLength + 1;
constexpr size_t kScrambledLength = 30;       // characters of the scrambled form
constexpr size_t kKeySize = 24;
constexpr unsigned int kUserPasswordField = 102;
constexpr unsigned int kErrorType = 2;

bool has_text(const TQValueStruct *v) { return v->dataType == TQ_DATA_TYPE_CHAR && v->u.charVal != nullptr; }

void release_text(char *text) {
    if (text != nullptr) tq::sec::release_secret(text, std::strlen(text));
}

// The value after a failure: no text, data type 0.
void make_null(TQValueStruct *v) {
    release_text(v->u.charVal);
    v->u.charVal = nullptr;
    v->dataType = 0;
}

void replace_text(TQValueStruct *v, char *text) {
    release_text(v->u.charVal);
    v->u.charVal = text;
}

unsigned int add_error(TQStatusList *status, int code) {
    return TQAddErrorMessage(status, kErrorType, code, "");
}

// A copy of the key for one conversion, wiped when it goes.
class KeyCopy {
public:
    KeyCopy() {
        auto *p = static_cast<unsigned char *>(std::malloc(kKeySize));
        if (p == nullptr) return;
        std::memcpy(p, tq::sec::version10_key(), kKeySize);
        buffer_ = CryptBuffer{static_cast<uint32_t>(kKeySize), p};
    }
    ~KeyCopy() { tq::sec::release_secret(buffer_.data, buffer_.length); }
    KeyCopy(const KeyCopy &) = delete;
    KeyCopy &operator=(const KeyCopy &) = delete;
    bool ok() const { return buffer_.data != nullptr; }
    const CryptBuffer *get() const { return &buffer_; }

private:
    CryptBuffer buffer_{0, nullptr};
};

// The encrypted form of the length bytes at password into out (121 bytes).
// A password of more than 30 bytes gives TQ_SEC_BAD_SIZE: it is never cut.
int encrypt_form(const KeyCopy &key, const char *password, size_t length, char *out) {
    if (length > TQ_PASSWORD_MAX) return TQ_SEC_BAD_SIZE;
    char plain[TQ_PASSWORD_MAX + 1];
    std::memcpy(plain, password, length);
    plain[length] = '\0';
    const int r = EncryptCharPasswordEx(plain, key.get(), out);
    OPENSSL_cleanse(plain, sizeof plain);
    return r;
}

// Encrypts the text at password (terminated) into a new block of prefix +
// 121 bytes behind the prefix; on success the value holds it. On failure
// the value is emptied. Returns 0, 154 or the encryption's code.
unsigned int encrypt_into_value(TQValueStruct *v, size_t prefix, const char *password) {
    const size_t size = prefix + kFormSize;
    auto *out = static_cast<char *>(std::malloc(size));
    KeyCopy key;
    if (out == nullptr || !key.ok()) {
        std::free(out);
        make_null(v);
        return TQ_CONV_NO_MEMORY;
    }
    std::memcpy(out, v->u.charVal, prefix);
    const int r = encrypt_form(key, password, std::strlen(password), out + prefix);
    if (r != 0) {
        tq::sec::release_secret(out, size);
        make_null(v);
        return static_cast<unsigned int>(r);
    }
    replace_text(v, out);
    return 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A part of exactly 120 characters that decrypts under the key is taken as
// encrypted already. Returns 0 (true in *encrypted or not) or an
// allocation failure of the decryption.
int check_encrypted(const KeyCopy &key, const char *part, size_t length, bool *encrypted) {
    *encrypted = false;
    if (length != kFormLength) return 0;
    char form[kFormSize];
    std::memcpy(form, part, kFormLength);
    form[kFormLength] = '\0';
    CryptBuffer plain{0, nullptr};
    const int r = DecryptPasswordEx(key.get(), TQ_DATA_ALG_DES, form, &plain);
    tq::sec::release_secret(plain.data, plain.data != nullptr ? plain.length : 0);
    if (r == TQ_SEC_NO_MEMORY) return r;
    *encrypted = r == 0;
    return 0;
}

}  // namespace

extern "C" TQ_API unsigned int V9ToV10Password(TQValueStruct *value, uint32_t seed) noexcept {
    if (value == nullptr) return TQ_CONV_MISSING_ARG;
    if (!has_text(value)) return 0;
    DecryptPassword(seed, value->u.charVal);
    return encrypt_into_value(value, 0, value->u.charVal);
}

extern "C" TQ_API unsigned int V9ToV10NamePrefixedTargetPassword(TQValueStruct *value, int32_t twoNames,
                                                                 uint32_t seed) noexcept {
    if (value == nullptr) return TQ_CONV_MISSING_ARG;
    if (!has_text(value)) return 0;
    char *text = value->u.charVal;
    char *p = text;
    while (is_blank(*p)) ++p;
    p = std::strchr(p, ':');
    if (p != nullptr && twoNames > 0) p = std::strchr(p + 1, ':');
    if (p == nullptr || p[1] == '\0') return 0;
    char *rest = p + 1;
    DecryptPassword(seed, rest);
    return encrypt_into_value(value, static_cast<size_t>(rest - text), rest);
}

extern "C" TQ_API unsigned int V9ToV10TqFieldValueList(TQFieldValueList *list) noexcept {
    if (list == nullptr || list->items == nullptr) return 0;
    for (unsigned int i = 0; i < list->count; ++i) {
        TQFieldValueStruct &item = list->items[i];
        if (item.fieldId != kUserPasswordField || !has_text(&item.value)) continue;
        auto *buffer = static_cast<char *>(std::calloc(kFormSize, 1));
        if (buffer == nullptr) {
            make_null(&item.value);
            return TQ_CONV_NO_MEMORY;
        }
        // The scrambled form is 30 bytes whatever the code set makes of
        // them; any other text is cut on a character boundary.
        const char *text = item.value.u.charVal;
        if (strnlen(text, kScrambledLength + 1) == kScrambledLength)
            std::memcpy(buffer, text, kScrambledLength);
        else
            mbstrncpy(buffer, text, kScrambledLength);
        buffer[kScrambledLength] = '\0';
        DecryptPassword(tq::sec::user_password_seed(), buffer);
        if (const int r = HashPassword(buffer); r != 0) {
            tq::sec::release_secret(buffer, kFormSize);
            make_null(&item.value);
            return static_cast<unsigned int>(r);
        }
        replace_text(&item.value, buffer);
    }
    return 0;
}

extern "C" TQ_API unsigned int V10ToV9TqFieldValueList(TQFieldValueList *) noexcept { return 0; }

extern "C" TQ_API unsigned int V9ToV10TqServerInfoList(TQServerInfoList *list) noexcept {
    if (list == nullptr || list->count == 0) return 216;
    if (list->items == nullptr) return 165;
    const uint32_t seed = tq::sec::server_info_seed();
    unsigned int first = 0;
    for (unsigned int i = 0; i < list->count; ++i) {
        TQValueStruct *v = &list->items[i].value;
        if (v->dataType != TQ_DATA_TYPE_CHAR) continue;
        unsigned int r = 0;
        switch (list->items[i].code) {
        case 151: case 153: case 154: case 161: case 164:
            r = V9ToV10Password(v, seed);
            break;
        case 163:
            r = V9ToV10NamePrefixedTargetPassword(v, 1, seed);
            break;
        case 152: case 165:
            r = V9ToV10NamePrefixedTargetPassword(v, 0, seed);
            break;
        default:
            break;
        }
        if (first == 0) first = r;
    }
    return first;
}

extern "C" TQ_API unsigned int EncryptVersion10Password(TQValueStruct *value, TQStatusList *status) noexcept {
    if (value == nullptr) return add_error(status, TQ_CONV_MISSING_ARG);
    if (!has_text(value)) return 0;
    const unsigned int r = encrypt_into_value(value, 0, value->u.charVal);
    return r == 0 ? 0 : add_error(status, static_cast<int>(r));
}

extern "C" TQ_API unsigned int EncryptVersion10PasswordRPC(TQValueStruct *value, TQStatusList *status) noexcept {
    return EncryptVersion10Password(value, status);
}

extern "C" TQ_API unsigned int EncryptPasswordBasedOnApiVersion(uint32_t apiVersion, TQValueStruct *value,
                                                                TQStatusList *status) noexcept {
    if (apiVersion > 9) return EncryptVersion10Password(value, status);
    if (value == nullptr) return add_error(status, TQ_CONV_MISSING_ARG);
    if (!has_text(value)) return 0;
    const size_t length = std::strlen(value->u.charVal);
    if (length > kScrambledLength) {
        make_null(value);
        return add_error(status, TQ_SEC_BAD_SIZE);
    }
    auto *buffer = static_cast<char *>(std::calloc(kScrambledLength + 1, 1));
    if (buffer == nullptr) {
        make_null(value);
        return add_error(status, TQ_CONV_NO_MEMORY);
    }
    std::memcpy(buffer, value->u.charVal, length);
    EncryptPassword(tq::sec::user_password_seed(), buffer);
    replace_text(value, buffer);
    return 0;
}

extern "C" TQ_API unsigned int EncryptVersion10NamePrefixedTargetPassword(TQValueStruct *value, int32_t twoNames,
                                                                          TQStatusList *status) noexcept {
    if (value == nullptr) return add_error(status, TQ_CONV_MISSING_ARG);
    if (!has_text(value)) return 0;
    const char *text = value->u.charVal;
    const size_t length = std::strlen(text);
    // Each entry grows by at most a 120-character form.
    size_t entries = 1;
    for (const char *c = text; *c != '\0'; ++c) entries += *c == ';';
    if (entries > (SIZE_MAX - length - 1) / kFormSize) {
        make_null(value);
        return add_error(status, TQ_SEC_BAD_SIZE);
    }
    const size_t size = length + entries * kFormSize + 1;
    auto *out = static_cast<char *>(std::malloc(size));
    KeyCopy key;
    int r = out == nullptr || !key.ok() ? TQ_CONV_NO_MEMORY : 0;
    size_t o = 0;
    const char *p = text;
    const char *const end = text + length;
    while (r == 0) {
        const char *stop = static_cast<const char *>(std::memchr(p, ';', static_cast<size_t>(end - p)));
        if (stop == nullptr) stop = end;
        while (p < stop && is_blank(*p)) ++p;
        // The prefix ends after the first colon (the second with two names);
        // an entry without them holds no password and stays as it is.
        const char *colon = static_cast<const char *>(std::memchr(p, ':', static_cast<size_t>(stop - p)));
        if (colon != nullptr && twoNames > 0)
            colon = static_cast<const char *>(std::memchr(colon + 1, ':', static_cast<size_t>(stop - colon - 1)));
        const char *part = colon != nullptr ? colon + 1 : stop;
        std::memcpy(out + o, p, static_cast<size_t>(part - p));
        o += static_cast<size_t>(part - p);
        if (colon != nullptr) {
            const size_t partLength = static_cast<size_t>(stop - part);
            bool encrypted = false;
            r = check_encrypted(key, part, partLength, &encrypted);
            if (r == 0 && encrypted) {
                std::memcpy(out + o, part, partLength);
                o += partLength;
            } else if (r == 0) {
                r = encrypt_form(key, part, partLength, out + o);
                if (r == 0) o += kFormLength;
            }
        }
        if (stop == end) break;
        out[o++] = ';';
        p = stop + 1;
    }
    if (r != 0) {
        if (out != nullptr) tq::sec::release_secret(out, size);
        make_null(value);
        return add_error(status, r);
    }
    out[o] = '\0';
    replace_text(value, out);
    return 0;
}
