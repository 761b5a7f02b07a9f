/* Export and linkage macros shared by every public header. */
#ifndef TQ_EXPORT_H
#define TQ_EXPORT_H

#if defined(__GNUC__)
#define TQ_API __attribute__((visibility("default")))
#else
#define TQ_API
#endif

/* Every function of the interface is declared TQ_NOEXCEPT: no exception
 * ever leaves it, and C++ callers (and the library's own definitions) see
 * it as noexcept. */
#ifdef __cplusplus
#define TQ_BEGIN_DECLS extern "C" {
#define TQ_END_DECLS }
#define TQ_NOEXCEPT noexcept
#else
#define TQ_BEGIN_DECLS
#define TQ_END_DECLS
#define TQ_NOEXCEPT
#endif

#endif
