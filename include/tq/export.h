/* Export and linkage macros shared by every public header. */
#ifndef TQ_EXPORT_H
#define TQ_EXPORT_H

#if defined(__GNUC__)
#define TQ_API __attribute__((visibility("default")))
#else
#define TQ_API
#endif

#ifdef __cplusplus
#define TQ_BEGIN_DECLS extern "C" {
#define TQ_END_DECLS }
#else
#define TQ_BEGIN_DECLS
#define TQ_END_DECLS
#endif

/* Declarations of functions that never throw (every C interface function). */
#ifndef TQ_NOEXCEPT
#ifdef __cplusplus
#define TQ_NOEXCEPT noexcept
#else
#define TQ_NOEXCEPT
#endif
#endif

#endif
