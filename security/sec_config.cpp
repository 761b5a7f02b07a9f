// Encryption configuration and policy: the active configuration, the
// pending copy the host changes through option ids, their numbers and
// display names, the policy check, the support checks and the fixed stubs
// of FIPS, library loading and locking.
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "security/crypto_core.h"

namespace {

constexpr const char *kDataAlgorithmNames[] = {
    "Disabled", "DES", "RC4 (128)", "RC4 (2048)", "RC4 (64)", "RC4 (56)",
    "AES (128)", "AES (256)", "FIPS AES (128)", "FIPS AES (256)"};
constexpr const char *kPublicKeyAlgorithmNames[] = {
    "Disabled", "Obsolete ECC 163", "Obsolete ECC 239", "Obsolete ECC 571",
    "RSA 512-bit", "RSA 1024-bit", "RSA 2048-bit"};
constexpr const char *kPolicyNames[] = {"Optional", "Required", "Disabled"};
constexpr const char *kLevelNames[] = {"Disabled", "Standard", "Performance", "Premium", "Invalid",
                                       "Invalid", "Performance", "Premium", "Performance", "Premium"};
constexpr const char kInvalidOption[] = "Invalid Option";

template <size_t N>
const char *name_of(const char *const (&table)[N], int number) {
    return number >= 0 && static_cast<size_t>(number) < N ? table[number] : kInvalidOption;
}

// Encryption configuration. Its members are atomic: the host sets it before
// it serves encrypted connections, and readers on other threads never see a
// torn word.
struct Config {
    std::atomic<int> fips{0};
    std::atomic<int> dataAlgorithm{0};
    std::atomic<int> setting1{0};
    std::atomic<int> publicKeyAlgorithm{0};
    std::atomic<int> setting2{0};
    std::atomic<int> policy{TQ_POLICY_UNSET};
    std::atomic<int> initialised{0};
};
Config g_active;
Config g_pending;

int level_of(int algorithm) {
    switch (algorithm) {
    case TQ_DATA_ALG_DES: return TQ_LEVEL_STANDARD;
    case TQ_DATA_ALG_RC4_128: case TQ_DATA_ALG_AES128: case TQ_DATA_ALG_FIPS_AES128: return TQ_LEVEL_PERFORMANCE;
    case TQ_DATA_ALG_RC4_2048: case TQ_DATA_ALG_AES256: case TQ_DATA_ALG_FIPS_AES256: return TQ_LEVEL_PREMIUM;
    default: return TQ_LEVEL_DISABLED;
    }
}

bool is_fips_algorithm(int a) { return a == TQ_DATA_ALG_FIPS_AES128 || a == TQ_DATA_ALG_FIPS_AES256; }

const char *data_name(const Config &c) {
    return c.policy == TQ_POLICY_DISABLED ? "Disabled" : name_of(kDataAlgorithmNames, c.dataAlgorithm);
}
const char *public_key_name(const Config &c) {
    return c.policy == TQ_POLICY_DISABLED ? "Disabled"
                                          : name_of(kPublicKeyAlgorithmNames, c.publicKeyAlgorithm);
}
int data_level(const Config &c) {
    const int a = c.dataAlgorithm;
    return (c.policy == TQ_POLICY_DISABLED || a > TQ_DATA_ALG_FIPS_AES256) ? 0 : level_of(a);
}

bool data_supported(int algorithm) {
    const bool ok = algorithm == TQ_DATA_ALG_DES;
    tq::sec::set_last_error(ok ? 0 : TQ_SEC_DATA_ALG_UNSUPPORTED);
    return ok;
}

}  // namespace

extern "C" TQ_API int STAT_IsDataEncryptAlgSupported(int algorithm) noexcept {
    const bool ok = data_supported(algorithm);
    STAT_CryptoLog(TQ_TRACE_ENTRY, "IsDataEncryptAlgSupported (%d) Return:%s\n", algorithm,
                   ok ? "True" : "False");
    return ok;
}

extern "C" TQ_API int STAT_IsNewDataEncryptAlgSupported(int algorithm) noexcept {
    const bool ok = data_supported(algorithm);
    STAT_CryptoLog(TQ_TRACE_ENTRY, "IsNewDataEncryptAlgSupported (%d) Return:%s\n", algorithm,
                   ok ? "True" : "False");
    return ok;
}

extern "C" TQ_API int STAT_IsPublicKeyAlgSupported(int algorithm) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "IsPublicKeyAlgSupported(%d)\n", algorithm);
    const bool ok = algorithm == TQ_PK_ALG_RSA;
    tq::sec::set_last_error(ok ? 0 : TQ_SEC_PK_ALG_UNSUPPORTED);
    STAT_CryptoLog(TQ_TRACE_ENTRY, "IsPublicKeyAlgSupported (%d) Return:%s\n", algorithm,
                   ok ? "True" : "False");
    return ok;
}

extern "C" TQ_API int STAT_GetEncryptAlgDefaults(int *publicKeyAlgorithm, int *dataAlgorithm) noexcept {
    if (publicKeyAlgorithm != nullptr) *publicKeyAlgorithm = TQ_PK_ALG_RSA;
    if (dataAlgorithm != nullptr) *dataAlgorithm = TQ_DATA_ALG_DES;
    STAT_CryptoLog(TQ_TRACE_ENTRY, "GetEncryptAlgDefaults(PublicKey=%d,DataKey=%d)\n", TQ_PK_ALG_RSA,
                   TQ_DATA_ALG_DES);
    return 0;
}

extern "C" TQ_API int EncryptionLevelSupported(int level) noexcept { return level < TQ_LEVEL_PERFORMANCE; }
extern "C" TQ_API int LibraryEncryptionLevel(void) noexcept { return TQ_LEVEL_STANDARD; }
extern "C" TQ_API int EncryptionLevel(void) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "EncryptionLevel\n");
    return TQ_LEVEL_STANDARD;
}
extern "C" TQ_API int STAT_LastEncryptionError(void) noexcept { return tq::sec::last_error(); }

extern "C" TQ_API int STAT_InitializeSecurity(int, int dataAlgorithm, int setting1,
                                              int publicKeyAlgorithm, int setting2,
                                              int policy) noexcept {
    const bool fips = policy != TQ_POLICY_DISABLED && is_fips_algorithm(dataAlgorithm);
    STAT_CryptoLog(TQ_TRACE_ENTRY, "InitializeSecurity(Policy:%d Enc:%d PK:%d)\n", policy,
                   dataAlgorithm, publicKeyAlgorithm);
    if (g_active.initialised != 0) {
        int refused = 0;
        if (g_active.fips == 0 && fips)
            refused = TQ_SEC_FIPS_ENABLE_REFUSED;
        else if (g_active.fips != 0 && (!fips || policy != TQ_POLICY_REQUIRED))
            refused = TQ_SEC_FIPS_DISABLE_REFUSED;
        if (refused != 0) {
            tq::sec::set_last_error(refused);
            return refused;
        }
    }
    for (Config *c : {&g_active, &g_pending}) {
        c->fips = fips ? 1 : 0;
        c->dataAlgorithm = dataAlgorithm;
        c->setting1 = setting1;
        c->publicKeyAlgorithm = publicKeyAlgorithm;
        c->setting2 = setting2;
        c->policy = policy;
        c->initialised = 1;
    }
    return 0;
}

extern "C" TQ_API const char *STAT_GetEncryptConfig(int option) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "GetEncryptConfig\n");
    switch (option) {
    case 1: case 2: case 3: return "Disabled";   // options of no meaning here
    case TQ_ENC_OPT_ACTIVE_DATA: case TQ_ENC_OPT_ACTIVE_DATA_NAME: return data_name(g_active);
    case TQ_ENC_OPT_ACTIVE_POLICY:
        return g_active.policy == TQ_POLICY_UNSET ? " " : name_of(kPolicyNames, g_active.policy);
    case TQ_ENC_OPT_ACTIVE_PUBLIC_KEY: return public_key_name(g_active);
    case TQ_ENC_OPT_PENDING_DATA_LEVEL: case TQ_ENC_OPT_PENDING_DATA: return data_name(g_pending);
    case TQ_ENC_OPT_PENDING_PUBLIC_KEY: return public_key_name(g_pending);
    case TQ_ENC_OPT_ACTIVE_LEVEL_NAME: return name_of(kLevelNames, g_active.dataAlgorithm);
    case TQ_ENC_OPT_LIBRARY_LEVEL: return kLevelNames[TQ_LEVEL_STANDARD];
    default: return kInvalidOption;
    }
}

extern "C" TQ_API int STAT_GetEncryptConfigInt(int option) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "GetEncryptConfigInt\n");
    const bool pendingDisabled = g_pending.policy == TQ_POLICY_DISABLED;
    const int pendingData = g_pending.dataAlgorithm;
    switch (option) {
    case TQ_ENC_OPT_ACTIVE_DATA: return data_level(g_active);
    case TQ_ENC_OPT_ACTIVE_POLICY: return g_active.policy;
    case TQ_ENC_OPT_ACTIVE_SETTING1: return g_active.setting1;
    case TQ_ENC_OPT_ACTIVE_PUBLIC_KEY: return g_active.publicKeyAlgorithm;
    case TQ_ENC_OPT_ACTIVE_SETTING2: return g_active.setting2;
    case TQ_ENC_OPT_PENDING_DATA_LEVEL: return data_level(g_pending);
    case TQ_ENC_OPT_PENDING_DATA:
        if (pendingDisabled) return 0;
        return pendingData == TQ_DATA_ALG_FIPS_AES128 ? TQ_DATA_ALG_AES128
             : pendingData == TQ_DATA_ALG_FIPS_AES256 ? TQ_DATA_ALG_AES256 : pendingData;
    case TQ_ENC_OPT_PENDING_POLICY: return g_pending.policy;
    case TQ_ENC_OPT_PENDING_SETTING1: return g_pending.setting1;
    case TQ_ENC_OPT_PENDING_PUBLIC_KEY: return pendingDisabled ? 0 : g_pending.publicKeyAlgorithm.load();
    case TQ_ENC_OPT_PENDING_SETTING2: return g_pending.setting2;
    case TQ_ENC_OPT_LIBRARY_LEVEL: return TQ_LEVEL_STANDARD;
    case TQ_ENC_OPT_PENDING_DATA_FIPS:
        if (pendingDisabled) return 0;
        return pendingData == TQ_DATA_ALG_AES128 ? TQ_DATA_ALG_FIPS_AES128
             : pendingData == TQ_DATA_ALG_AES256 ? TQ_DATA_ALG_FIPS_AES256 : pendingData;
    default: return 0;
    }
}

extern "C" TQ_API int STAT_SetEncryptConfigInt(int option, int value) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "SetEncryptConfigInt\n");
    switch (option) {
    case TQ_ENC_OPT_PENDING_FIPS: g_pending.fips = value; break;
    case TQ_ENC_OPT_PENDING_DATA: case TQ_ENC_OPT_PENDING_DATA_FIPS: g_pending.dataAlgorithm = value; break;
    case TQ_ENC_OPT_PENDING_POLICY: g_pending.policy = value; break;
    case TQ_ENC_OPT_PENDING_SETTING1: g_pending.setting1 = value; break;
    case TQ_ENC_OPT_PENDING_PUBLIC_KEY: g_pending.publicKeyAlgorithm = value; break;
    case TQ_ENC_OPT_PENDING_SETTING2: g_pending.setting2 = value; break;
    default: break;
    }
    return 0;
}

extern "C" TQ_API int STAT_GetEncryptConfigValue(int kind, int flags, int value) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "GetEncryptConfigValue\n");
    switch (kind) {
    case 1: return ((flags & 1) != 0 || (value >= TQ_DATA_ALG_AES128 && value <= TQ_DATA_ALG_FIPS_AES256)) ? 1 : 0;
    case 2: return is_fips_algorithm(value) ? 1 : 0;
    case 4: return value;
    case 6: return ((flags & 2) != 0 || value == TQ_DATA_ALG_AES128 || value == TQ_DATA_ALG_AES256) ? 1 : 0;
    default: return 0;
    }
}

extern "C" TQ_API int STAT_SetFipsConfig(int *out) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "SetFipsConfig\n");
    int a = g_pending.dataAlgorithm;
    if (g_pending.fips != 0) {
        if (a == TQ_DATA_ALG_AES128) a = TQ_DATA_ALG_FIPS_AES128;
        else if (a == TQ_DATA_ALG_AES256) a = TQ_DATA_ALG_FIPS_AES256;
    } else {
        if (a == TQ_DATA_ALG_FIPS_AES128) a = TQ_DATA_ALG_AES128;
        else if (a == TQ_DATA_ALG_FIPS_AES256) a = TQ_DATA_ALG_AES256;
    }
    g_pending.dataAlgorithm = a;
    if (out != nullptr) *out = a;
    return 0;
}

extern "C" TQ_API int STAT_SetDefaultPublicKey(void) noexcept {
    if (g_pending.publicKeyAlgorithm == 0 || g_pending.fips != 0)
        g_pending.publicKeyAlgorithm = TQ_PK_ALG_RSA;
    return g_pending.publicKeyAlgorithm;
}

extern "C" TQ_API int STAT_SetDefaultSecurityPolicy(void) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "SetDefaultSecurityPolicy\n");
    const int fips = g_pending.fips;
    if ((fips != 0 && fips != -1) || g_pending.policy == TQ_POLICY_UNSET)
        g_pending.policy = TQ_POLICY_REQUIRED;
    return g_pending.policy;
}

extern "C" TQ_API int STAT_SetEncryptLevel(int level, int *out) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "SetEncryptLevel\n");
    if (out != nullptr) *out = (level >= TQ_LEVEL_STANDARD && level <= TQ_LEVEL_PREMIUM) ? level : -1;
    return 0;
}

extern "C" TQ_API int STAT_CheckEncryptionPolicy(int policy, int dataAlgorithm,
                                                 int publicKeyAlgorithm) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "CheckEncryptionPolicy(Policy:%d Enc:%d PK:%d)\n", policy,
                   dataAlgorithm, publicKeyAlgorithm);
    if (!is_fips_algorithm(dataAlgorithm)) return 0;
    if (policy == TQ_POLICY_OPTIONAL) return TQ_SEC_POLICY_CONFLICT;
    if (policy == TQ_POLICY_REQUIRED && publicKeyAlgorithm == TQ_PK_ALG_RSA)
        return TQ_SEC_PK_ALG_UNSUPPORTED;
    return 0;
}

extern "C" TQ_API int STAT_SecurityPolicyIsValid(void) noexcept { return 0; }

extern "C" TQ_API int STAT_InitEncryption(TQEncryptContext *context) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "InitEncryption\n");
    if (context != nullptr) std::memset(context, 0, sizeof *context);
    return 0;
}

extern "C" TQ_API int STAT_EndEncryption(TQEncryptContext *) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "EndEncryption\n");
    return 0;
}

extern "C" TQ_API int FipsRequired(void) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "FipsRequired\n");
    return 0;
}
extern "C" TQ_API int EnableFipsMode(void) noexcept {
    STAT_CryptoLog(TQ_TRACE_ENTRY, "EnableFipsMode\n");
    return 0;
}
extern "C" TQ_API int ValidMode(void) noexcept { return 1; }
extern "C" TQ_API void SetFipsStatus(int) noexcept {}
extern "C" TQ_API void *EncSharedLibraryOpen(const char *) noexcept { return nullptr; }
extern "C" TQ_API void *EncSharedLibraryGetFunction(void *, const char *) noexcept { return nullptr; }
extern "C" TQ_API void EncSharedLibraryClose(void *) noexcept {}
extern "C" TQ_API int CheckEncryptionLibrary(void) noexcept { return 0; }

extern "C" TQ_API int CryptoOSInitializeCriticalSection(pthread_mutex_t *mutex) noexcept {
    return mutex == nullptr ? EINVAL : pthread_mutex_init(mutex, nullptr);
}
extern "C" TQ_API int CryptoOSEnterCriticalSection(pthread_mutex_t *mutex) noexcept {
    return mutex == nullptr ? EINVAL : pthread_mutex_lock(mutex);
}
extern "C" TQ_API int CryptoOSLeaveCriticalSection(pthread_mutex_t *mutex) noexcept {
    return mutex == nullptr ? EINVAL : pthread_mutex_unlock(mutex);
}
