/* Thin wrappers over the operating system: mutexes, thread-specific keys,
 * the re-entrant resolver and time functions.
 *
 * Times held by callers are signed 32-bit seconds since 1970; they are
 * widened to the system's time type before any arithmetic, and results that
 * do not fit become -1. */
#ifndef TQ_OS_H
#define TQ_OS_H

#include <netdb.h>
#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include "tq/export.h"

TQ_BEGIN_DECLS

/* ---- Locks and thread-specific keys (the pthread results) ---- */

TQ_API int OSInitializeCriticalSection(pthread_mutex_t *mutex) TQ_NOEXCEPT;
TQ_API int OSEnterCriticalSection(pthread_mutex_t *mutex) TQ_NOEXCEPT;
TQ_API int OSLeaveCriticalSection(pthread_mutex_t *mutex) TQ_NOEXCEPT;
TQ_API int OSDeleteCriticalSection(pthread_mutex_t *mutex) TQ_NOEXCEPT;
/* A key without destructor. */
TQ_API int OSTLSAlloc(pthread_key_t *key) TQ_NOEXCEPT;
TQ_API void *OSTLSGetValue(pthread_key_t key) TQ_NOEXCEPT;
TQ_API int OSTLSSetValue(pthread_key_t key, const void *value) TQ_NOEXCEPT;
TQ_API int OSTLSFree(pthread_key_t key) TQ_NOEXCEPT;

/* ---- Host look-up ---- */

/* Looks up a host name into the caller's record and work buffer. Returns
 * host, or null when the name is not found or the buffer is too short; *error
 * is then the resolver's error (NETDB_INTERNAL with errno ERANGE for a short
 * buffer: call again with a larger one). */
TQ_API struct hostent *OSGetHostByName(const char *name, struct hostent *host, char *buffer,
                                       int bufferLength, int *error) TQ_NOEXCEPT;
/* As OSGetHostByName for an address of the given length and family. */
TQ_API struct hostent *OSGetHostByAddr(const void *address, int addressLength, int type,
                                       struct hostent *host, char *buffer, int bufferLength,
                                       int *error) TQ_NOEXCEPT;
/* Dotted-decimal text of the first IPv4 address of a host, in a buffer of
 * the calling thread that the next call on the thread overwrites; null for a
 * null name, a failed look-up or no address. The work buffer grows as long
 * alias lists need. */
TQ_API const char *OSGetHostAddrByName(const char *name) TQ_NOEXCEPT;

/* ---- Time ---- */

/* Stores t into *out (when out is not null) and returns it; a time below -1
 * or above 2147483647 becomes -1. */
TQ_API int32_t FixTime32(int32_t *out, int64_t t) TQ_NOEXCEPT;
/* The 26-byte asctime text of tm into out (at least 26 bytes); returns out,
 * or null (out then empty) when the time cannot be shown. */
TQ_API char *OSAscTime(const struct tm *tm, char *out) TQ_NOEXCEPT;
/* As OSAscTime for the local time of *t. */
TQ_API char *OSCTime(const int32_t *t, char *out) TQ_NOEXCEPT;
/* Broken-down UTC time of *t into tm; returns tm, or null (tm zeroed). */
TQ_API struct tm *OSGMTime(const int32_t *t, struct tm *tm) TQ_NOEXCEPT;
/* As OSGMTime in local time. */
TQ_API struct tm *OSLocalTime(const int32_t *t, struct tm *tm) TQ_NOEXCEPT;
/* mktime of tm through FixTime32 into *out; returns the stored value. */
TQ_API int32_t OSMkTime(int32_t *out, struct tm *tm) TQ_NOEXCEPT;
/* The current time through FixTime32 into *out; returns it. */
TQ_API int32_t OSNow(int32_t *out) TQ_NOEXCEPT;
/* times[0] = the current seconds (FixTime32), times[1] = microseconds;
 * returns gettimeofday's result (-1 for a null pointer). */
TQ_API int OSGetStatsTime(int32_t times[2]) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
