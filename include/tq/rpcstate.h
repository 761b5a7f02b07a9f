/*
 * The RPC context: one RPCState per host thread, process set-up, thread
 * binding, identity, memory hooks and logging.
 *
 * The host calls TQRPCInit once before anything else, makes a state per
 * thread with slrpc_init, binds it with SetRPCStatePtr and releases it with
 * slrpc_quit. A state must not be shared between threads without the host's
 * own locking.
 */
#ifndef TQ_RPCSTATE_H
#define TQ_RPCSTATE_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "tq/export.h"
#include "tq/fwd.h"

TQ_BEGIN_DECLS


/* Hooks the host hands to slrpc_init. */
typedef void *(*TqAllocHook)(size_t size, void *hookData);
typedef void (*TqFreeHook)(void *block, void *hookData);
typedef void (*TqPrintHook)(const char *text, void *userData);
typedef void (*TqSyslogHook)(int priority, const char *text, void *userData);
typedef void (*TqWaitHook)(void *descriptorSet, int count);

#define TQ_MAX_GROUPS 16
#define TQ_FDSET_BITS 16384
#define TQ_SYSLOG_BUFSIZE 256

/* ONC RPC error record of a failed call or creation. */
struct rpc_err {
    int re_status;              /* ONC RPC status */
    union {
        int re_errno;           /* system error */
        int re_why;             /* authentication failure reason */
        struct {
            uint32_t low;
            uint32_t high;
        } re_vers;              /* version range of a mismatch */
        struct {
            int32_t s1;
            int32_t s2;
        } re_lb;
    } ru;
};

/* The last failed creation of a client or server on this state. */
struct rpc_createerr {
    int cf_stat;                /* ONC RPC status */
    struct rpc_err cf_error;    /* system error detail */
};

/* Per-thread RPC state: one fixed-size block, zero-filled at creation. */
struct RPCState {
    void *tliTable;                     /* TLI descriptor table, owned */
    int32_t pid;                        /* caller identity (slrpc_set_user) */
    int32_t euid;
    int32_t egid;
    int32_t groupCount;                 /* 0 to 16 */
    int32_t groups[TQ_MAX_GROUPS];
    TqAllocHook allocHook;              /* serves this block and datagram buffers */
    TqFreeHook freeHook;
    void *hookData;                     /* passed to both memory hooks */
    TqPrintHook printHook;              /* error-printing texts; may be null */
    void *userData;                     /* passed to print and syslog hooks */
    char syslogBuffer[TQ_SYSLOG_BUFSIZE];
    TqSyslogHook syslogHook;            /* may be null: then nothing is formatted */
    void *authNone;                     /* shared AUTH_NONE handle, owned */
    void *callCache;                    /* one-entry client cache, owned */
    void *dgPollBuffer;                 /* datagram client's poll descriptors */
    void *vcPollBuffer;                 /* connection client's poll descriptors */
    char *errorText;                    /* 512 characters, made on first use */
    intptr_t broadcastWord;
    int32_t netdirError;
    uint16_t nextReservedPort;
    void *transportTable;               /* server transports by descriptor */
    char *dgNetid;                      /* cached network ids */
    char *vcNetid;
    void *callouts;                     /* server registry */
    void *loopbackNetconfig;            /* local rpcbind client's entry */
    char *loopbackHost;
    void *createdTransports;            /* transports made by slsvc_create */
    void *registeredPrograms;           /* programs registered by slrpc_reg */
    TqWaitHook waitHook;                /* never set by the runtime */
    uint64_t serverFdset[TQ_FDSET_BITS / 64]; /* descriptors the loop watches */
    struct rpc_createerr createError;
    void *hostValues[5];                /* stored for the host, never read */
    void *rpcbAddrCache;                /* rpcbind address cache, owned */
    unsigned char reserved[48];
};

/* Per-thread block of the server loop and the poll emulation. */
struct RPCGlobals {
    int32_t inRunLoop;                  /* set by slsvc_run */
    int32_t decodingCallHeader;         /* connection read waits 100 ms */
    void *selectBuffer;                 /* not used by this runtime (poll(2)); null */
};

/* Process set-up: creates the two thread-specific keys, reads
 * TQS_LISTEN_QUEUE_LENGTH and prepares the library's mutex. The host calls
 * it once, before other calls; a second call does nothing. */
TQ_API void TQRPCInit(void) TQ_NOEXCEPT;

/* Returns existing unchanged when it is non-null; null when a hook is
 * missing or memory runs out. hostValues may be null (all zero). */
TQ_API RPCState *slrpc_init(RPCState *existing, TqAllocHook allocHook,
                            TqFreeHook freeHook, void *hookData,
                            TqPrintHook printHook, void *userData,
                            void *host1, void *host2, void *host3,
                            void *host4, void *host5) TQ_NOEXCEPT;
/* As slrpc_init, with a TLI table of min(limit, rpc_fd_setsize) slots. */
TQ_API RPCState *slrpc_init_override(RPCState *existing, int descriptorLimit,
                                     TqAllocHook allocHook, TqFreeHook freeHook,
                                     void *hookData, TqPrintHook printHook,
                                     void *userData, void *host1, void *host2,
                                     void *host3, void *host4, void *host5) TQ_NOEXCEPT;
/* Closes every TLI descriptor, releases all the state owns and the state
 * block itself (through its release hook); a state bound to the calling
 * thread is unbound first. Null is ignored. Returns 1. */
TQ_API int slrpc_quit(RPCState *state) TQ_NOEXCEPT;
/* Make sure the calling thread has a state, with hooks over malloc/free.
 * Return 0, or -1 when no state could be made. */
TQ_API int InitializeRpcAndWinsock(void) TQ_NOEXCEPT;
TQ_API int InitializeRpcAndWinsockOverride(int descriptorLimit) TQ_NOEXCEPT;

/* Thread binding. */
TQ_API RPCState *SetRPCStatePtr(RPCState *state) TQ_NOEXCEPT;
TQ_API RPCState *GetRPCStatePtr(void) TQ_NOEXCEPT;
TQ_API RPCGlobals *SetRPCGlobalsPtr(RPCGlobals *block) TQ_NOEXCEPT;
/* Made (zero-filled) on first use; null only when that allocation fails. */
TQ_API RPCGlobals *GetRPCGlobalsPtr(void) TQ_NOEXCEPT;

/* Identity. A group count above 16 is stored as 16. */
TQ_API void slrpc_set_user(RPCState *state, int pid, int euid, int egid,
                           int groupCount, const int *groups) TQ_NOEXCEPT;
TQ_API int slgetpid(RPCState *state) TQ_NOEXCEPT;
TQ_API int slgeteuid(RPCState *state) TQ_NOEXCEPT;
TQ_API int slgetegid(RPCState *state) TQ_NOEXCEPT;
/* Copies min(limit, group count) groups, sign-extended, into out. */
TQ_API int slgetgroups(RPCState *state, int limit, int64_t *out) TQ_NOEXCEPT;
TQ_API uint64_t *slsvc_fdset(RPCState *state) TQ_NOEXCEPT;
TQ_API struct rpc_createerr *slrpc_createerr(RPCState *state) TQ_NOEXCEPT;

/* Memory. alloc/free go through the state's hooks; calloc and strdup use the
 * C allocator. */
TQ_API void *slrpc_mem_alloc(RPCState *state, size_t size) TQ_NOEXCEPT;
TQ_API void slrpc_mem_free(RPCState *state, void *block) TQ_NOEXCEPT;
TQ_API void *slrpc_mem_calloc(RPCState *state, size_t count, size_t size) TQ_NOEXCEPT;
TQ_API char *slrpc_strdup(RPCState *state, const char *text) TQ_NOEXCEPT;

/* Logging: "%m" in the format becomes the text of errno; the message is cut
 * to 255 characters and handed to the syslog hook, if any. */
TQ_API void slrpc_set_syslog(RPCState *state, TqSyslogHook hook) TQ_NOEXCEPT;
TQ_API int slrpc_syslog(RPCState *state, int priority, const char *format, ...) TQ_NOEXCEPT
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
TQ_API void slrpc_vsyslog(RPCState *state, int priority, const char *format,
                          va_list arguments) TQ_NOEXCEPT;

/* Version text of the runtime (35 characters); empty when size is too small. */
TQ_API char *rpc_version(char *buffer, size_t size) TQ_NOEXCEPT;
/* Fills only the node name (second 65-character field) of info. */
TQ_API int _uname(void *info) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
