// Random bytes and the library's own entropy routine. Random bytes come
// from the generator of the library's OpenSSL context, which OpenSSL seeds
// from the operating system; GenSeedValue is offered to the host.
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "security/crypto_core.h"

namespace {

constexpr size_t kSha1Size = 20;
constexpr size_t kMixBlock = 256;

// Microseconds of the clock at the previous GenSeedValue call.
std::atomic<int32_t> g_lastGenSeedCalluTime{1};

uint8_t byte_of(uint32_t v, int i) { return static_cast<uint8_t>(v >> (8 * i)); }

}  // namespace

extern "C" TQ_API int STAT_GenRandomBytes(TQEncryptContext *, int count,
                                          unsigned char *output) noexcept {
    int result = 0;
    if (count < 0)
        result = TQ_SEC_BAD_SIZE;
    else if (count > 0 && output == nullptr)
        result = TQ_SEC_MISSING_ARG;
    else if (!tq::sec::random_bytes(output, static_cast<size_t>(count)))
        result = TQ_SEC_CRYPTO_FAILED;
    STAT_CryptoLog(TQ_TRACE_ENTRY, "GenRandomBytes Return:%d\n", result);
    return result;
}

extern "C" TQ_API void GenSeedValue(TQEncryptContext *, unsigned char *output, int count) noexcept {
    if (output == nullptr || count <= 0) return;
    int local = 0;
    uint32_t values[6];
    values[0] = static_cast<uint32_t>(std::time(nullptr));
    values[1] = static_cast<uint32_t>(getpid());
    values[2] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&local));
    void *block = std::malloc(4);
    values[3] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
    std::free(block);
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const auto micros = static_cast<int32_t>(now.tv_usec);
    values[4] = static_cast<uint32_t>(micros);
    const int32_t previous = g_lastGenSeedCalluTime.exchange(micros, std::memory_order_relaxed);
    values[5] = static_cast<uint32_t>(previous) - static_cast<uint32_t>(micros);

    const uint32_t &t = values[0], &pid = values[1], &stack = values[2], &heap = values[3],
                   &usec = values[4], &delta = values[5];
    size_t produced = 0;
    const size_t wanted = static_cast<size_t>(count);
    unsigned char mix[kMixBlock];
    unsigned char digest[kSha1Size];
    for (uint32_t r = 0; produced < wanted; ++r) {
        uint8_t m[4];
        if (r % 2 == 0) {
            m[0] = static_cast<uint8_t>(byte_of(t, 0) + byte_of(usec, 1) - byte_of(heap, 1));
            m[1] = static_cast<uint8_t>(byte_of(pid, 0) + byte_of(stack, 1) + byte_of(delta, 0));
            m[2] = static_cast<uint8_t>(byte_of(usec, 0) - byte_of(t, 1) + byte_of(heap, 2) + byte_of(pid, 1));
            m[3] = static_cast<uint8_t>(byte_of(stack, 2) + byte_of(delta, 1) - byte_of(usec, 2));
        } else {
            m[0] = static_cast<uint8_t>(byte_of(stack, 0) - byte_of(usec, 0) + byte_of(delta, 2));
            m[1] = static_cast<uint8_t>(byte_of(heap, 0) + byte_of(t, 2) + byte_of(usec, 1) - byte_of(pid, 0));
            m[2] = static_cast<uint8_t>(byte_of(delta, 3) + byte_of(pid, 2) - byte_of(t, 0));
            m[3] = static_cast<uint8_t>(byte_of(heap, 3) + byte_of(stack, 3) + byte_of(t, 3) + byte_of(usec, 0));
        }
        for (size_t o = 0; o < kMixBlock; o += 4) {
            const auto oo = static_cast<uint32_t>(o);
            if (r % 2 == 0) {
                mix[o] = static_cast<uint8_t>(oo + m[0]);
                mix[o + 1] = static_cast<uint8_t>(oo + r + m[1]);
                mix[o + 2] = static_cast<uint8_t>(oo + r + m[2]);
                mix[o + 3] = static_cast<uint8_t>(oo + m[3]);
            } else {
                mix[o] = static_cast<uint8_t>(oo + r + m[0]);
                mix[o + 1] = static_cast<uint8_t>(oo + m[1]);
                mix[o + 2] = static_cast<uint8_t>(oo + m[2]);
                mix[o + 3] = static_cast<uint8_t>(2 * r + m[3]);
            }
        }
        if (!tq::sec::sha1(mix, sizeof mix, digest)) std::memset(digest, 0, sizeof digest);
        const size_t take = wanted - produced < kSha1Size ? wanted - produced : kSha1Size;
        std::memcpy(output + produced, digest, take);
        produced += take;
    }
}
