// Wrappers over pthread locks and keys, the re-entrant resolver and the
// re-entrant time functions.
#include "tq/os.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kMaxTime32 = 2147483647;
constexpr size_t kHostBuffer = 1024;
constexpr size_t kHostBufferLimit = 1 << 20;
constexpr size_t kAscTimeBuffer = 64;

// The broken-down form of a widened 32-bit time; tm zeroed on failure.
struct tm *broken_down(const int32_t *t, struct tm *tm, struct tm *(*convert)(const time_t *, struct tm *)) {
    if (!tm) return nullptr;
    time_t wide = t ? static_cast<time_t>(*t) : 0;
    if (!t || !convert(&wide, tm)) {
        std::memset(tm, 0, sizeof *tm);
        return nullptr;
    }
    return tm;
}

} // namespace

extern "C" {

int OSInitializeCriticalSection(pthread_mutex_t *mutex) noexcept {
    return mutex ? pthread_mutex_init(mutex, nullptr) : EINVAL;
}
int OSEnterCriticalSection(pthread_mutex_t *mutex) noexcept {
    return mutex ? pthread_mutex_lock(mutex) : EINVAL;
}
int OSLeaveCriticalSection(pthread_mutex_t *mutex) noexcept {
    return mutex ? pthread_mutex_unlock(mutex) : EINVAL;
}
int OSDeleteCriticalSection(pthread_mutex_t *mutex) noexcept {
    return mutex ? pthread_mutex_destroy(mutex) : EINVAL;
}
int OSTLSAlloc(pthread_key_t *key) noexcept { return key ? pthread_key_create(key, nullptr) : EINVAL; }
void *OSTLSGetValue(pthread_key_t key) noexcept { return pthread_getspecific(key); }
int OSTLSSetValue(pthread_key_t key, const void *value) noexcept { return pthread_setspecific(key, value); }
int OSTLSFree(pthread_key_t key) noexcept { return pthread_key_delete(key); }

struct hostent *OSGetHostByName(const char *name, struct hostent *host, char *buffer, int bufferLength,
                                int *error) noexcept {
    int scratch = 0;
    if (!error) error = &scratch;
    *error = 0;
    if (!name || !host || !buffer || bufferLength <= 0) {
        *error = NETDB_INTERNAL;
        errno = EINVAL;
        return nullptr;
    }
    struct hostent *result = nullptr;
    int rc = gethostbyname_r(name, host, buffer, static_cast<size_t>(bufferLength), &result, error);
    if (rc != 0) {
        errno = rc;
        return nullptr;
    }
    return result;
}

struct hostent *OSGetHostByAddr(const void *address, int addressLength, int type, struct hostent *host,
                                char *buffer, int bufferLength, int *error) noexcept {
    int scratch = 0;
    if (!error) error = &scratch;
    *error = 0;
    if (!address || addressLength <= 0 || !host || !buffer || bufferLength <= 0) {
        *error = NETDB_INTERNAL;
        errno = EINVAL;
        return nullptr;
    }
    struct hostent *result = nullptr;
    int rc = gethostbyaddr_r(address, static_cast<socklen_t>(addressLength), type, host, buffer,
                             static_cast<size_t>(bufferLength), &result, error);
    if (rc != 0) {
        errno = rc;
        return nullptr;
    }
    return result;
}

const char *OSGetHostAddrByName(const char *name) noexcept {
    static thread_local char text[INET_ADDRSTRLEN];
    if (!name) return nullptr;
    try {
        std::vector<char> work(kHostBuffer);
        for (;;) {
            struct hostent host;
            struct hostent *result = nullptr;
            int error = 0;
            int rc = gethostbyname_r(name, &host, work.data(), work.size(), &result, &error);
            if (rc == ERANGE && work.size() < kHostBufferLimit) {
                work.resize(work.size() * 2);
                continue;
            }
            if (rc != 0 || !result || result->h_addrtype != AF_INET || !result->h_addr_list ||
                !result->h_addr_list[0])
                return nullptr;
            struct in_addr a;
            std::memcpy(&a, result->h_addr_list[0], sizeof a);
            if (!inet_ntop(AF_INET, &a, text, sizeof text)) return nullptr;
            return text;
        }
    } catch (...) {
        return nullptr;
    }
}

int32_t FixTime32(int32_t *out, int64_t t) noexcept {
    int32_t v = (t < -1 || t > kMaxTime32) ? -1 : static_cast<int32_t>(t);
    if (out) *out = v;
    return v;
}

char *OSAscTime(const struct tm *tm, char *out) noexcept {
    if (!out) return nullptr;
    out[0] = '\0';
    if (!tm) return nullptr;
    char work[kAscTimeBuffer];
    if (!asctime_r(tm, work)) return nullptr;
    std::strcpy(out, work);
    return out;
}

char *OSCTime(const int32_t *t, char *out) noexcept {
    if (!out) return nullptr;
    out[0] = '\0';
    if (!t) return nullptr;
    time_t wide = static_cast<time_t>(*t);
    char work[kAscTimeBuffer];
    if (!ctime_r(&wide, work)) return nullptr;
    std::strcpy(out, work);
    return out;
}

struct tm *OSGMTime(const int32_t *t, struct tm *tm) noexcept { return broken_down(t, tm, gmtime_r); }

struct tm *OSLocalTime(const int32_t *t, struct tm *tm) noexcept { return broken_down(t, tm, localtime_r); }

int32_t OSMkTime(int32_t *out, struct tm *tm) noexcept {
    if (!tm) return FixTime32(out, -1);
    return FixTime32(out, static_cast<int64_t>(mktime(tm)));
}

int32_t OSNow(int32_t *out) noexcept { return FixTime32(out, static_cast<int64_t>(time(nullptr))); }

int OSGetStatsTime(int32_t times[2]) noexcept {
    if (!times) return -1;
    struct timeval tv;
    int rc = gettimeofday(&tv, nullptr);
    if (rc != 0) {
        times[0] = -1;
        times[1] = 0;
        return rc;
    }
    times[0] = FixTime32(nullptr, static_cast<int64_t>(tv.tv_sec));
    times[1] = static_cast<int32_t>(tv.tv_usec);
    return rc;
}

} // extern "C"
