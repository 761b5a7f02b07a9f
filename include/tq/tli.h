/*
 * Transport Layer Interface over IPv4 BSD sockets, and poll over TLI
 * descriptors.
 *
 * A TLI descriptor is the index of a slot in the calling thread's RPCState
 * table, not a socket. Every operation takes the state first; failures
 * return -1 (null for slt_alloc) with *slt_errno(state) set: TBADF for a
 * descriptor that is not open, TSYSERR when a system call failed (errno
 * then holds its cause), TBUFOVFLW when a caller's netbuf cannot hold an
 * address (nothing is then consumed or connected).
 */
#ifndef TQ_TLI_H
#define TQ_TLI_H

#include <poll.h>
#include <stdint.h>
#include <sys/time.h>

#include "tq/export.h"
#include "tq/fwd.h"

TQ_BEGIN_DECLS

/* TLI error codes (t_errno). */
#define TBADF 4
#define TOUTSTATE 6
#define TSYSERR 8
#define TLOOK 9
#define TBUFOVFLW 11

/* Flag of slt_rcvudata: the datagram was larger than the buffer and was
 * cut to it. */
#define T_MORE 0x001

/* Events of slt_look. */
#define T_LISTEN 1
#define T_DISCONNECT 16
#define T_ORDREL 128

/* Endpoint states of slt_getstate. */
#define T_UNBND 1
#define T_IDLE 2
#define T_OUTCON 3
#define T_DATAXFER 5

/* Service types. */
#define T_COTS 1
#define T_COTS_ORD 2
#define T_CLTS 3

#define T_INFINITE (-1)
#define T_INVALID (-2)

/* Structure types of slt_alloc and its field bit. */
#define T_BIND 1
#define T_CALL 2
#define T_UNITDATA 5
#define T_ADDR 0x01

/* Datagram data-unit size of the table. */
#define TQ_TLI_DGRAM_SIZE 10240

struct netbuf {
    unsigned int maxlen;        /* capacity of buf */
    unsigned int len;           /* bytes used */
    char *buf;
};

struct t_bind {
    struct netbuf addr;
    unsigned int qlen;
};

struct t_call {
    struct netbuf addr;
    struct netbuf opt;
    struct netbuf udata;
    int sequence;
};

struct t_unitdata {
    struct netbuf addr;
    struct netbuf opt;
    struct netbuf udata;
};

/* Transport information of an endpoint. */
struct t_info {
    int64_t addr;               /* address size */
    int64_t options;            /* options size */
    int64_t tsdu;               /* data-unit size */
    int64_t etsdu;              /* expedited data-unit size */
    int64_t connect;            /* connect-data size */
    int64_t discon;             /* disconnect-data size */
    int64_t servtype;           /* T_COTS, T_COTS_ORD or T_CLTS */
};

/* Table life cycle (slrpc_init and slrpc_quit call these). Return 0, or
 * ENOMEM when memory runs out. */
TQ_API int tli_init(RPCState *state) TQ_NOEXCEPT;
TQ_API int tli_init_override(RPCState *state, int count) TQ_NOEXCEPT;
TQ_API void tli_uninit(RPCState *state) TQ_NOEXCEPT;

/* Endpoints: device "@tcp" or "@udp". Returns the descriptor. */
TQ_API int slt_open(RPCState *state, const char *device, int flags,
                    struct t_info *info) TQ_NOEXCEPT;
TQ_API int slt_bind(RPCState *state, int fd, const struct t_bind *request,
                    struct t_bind *result) TQ_NOEXCEPT;
TQ_API int slt_bindspecific(RPCState *state, int fd,
                            const struct t_bind *request,
                            struct t_bind *result, unsigned short port) TQ_NOEXCEPT;
/* Accepts one connection ahead and reports it (newest first). */
TQ_API int slt_listen(RPCState *state, int fd, struct t_call *call) TQ_NOEXCEPT;
/* Moves the first accepted connection into target (opened, not bound). */
TQ_API int slt_accept(RPCState *state, int fd, int target, struct t_call *call) TQ_NOEXCEPT;
TQ_API int slt_connect(RPCState *state, int fd, const struct t_call *sendCall,
                       struct t_call *receiveCall) TQ_NOEXCEPT;
TQ_API int slt_look(RPCState *state, int fd) TQ_NOEXCEPT;
TQ_API int slt_rcv(RPCState *state, int fd, char *buffer, unsigned int size,
                   int *flags) TQ_NOEXCEPT;
TQ_API int slt_snd(RPCState *state, int fd, const char *buffer,
                   unsigned int length, int flags) TQ_NOEXCEPT;
TQ_API int slt_rcvudata(RPCState *state, int fd, struct t_unitdata *data,
                        int *flags) TQ_NOEXCEPT;
TQ_API int slt_sndudata(RPCState *state, int fd, const struct t_unitdata *data) TQ_NOEXCEPT;
TQ_API int slt_close(RPCState *state, int fd) TQ_NOEXCEPT;
TQ_API int slt_unbind(RPCState *state, int fd) TQ_NOEXCEPT;
TQ_API int slt_getstate(RPCState *state, int fd) TQ_NOEXCEPT;
TQ_API int slt_sync(RPCState *state, int fd) TQ_NOEXCEPT;
TQ_API int slt_getinfo(RPCState *state, int fd, struct t_info *info) TQ_NOEXCEPT;
TQ_API int slt_getname(RPCState *state, int fd, struct netbuf *address) TQ_NOEXCEPT;
/* The socket behind a descriptor, or -1. */
TQ_API int slt_getsock(RPCState *state, int fd) TQ_NOEXCEPT;
/* A zero-filled record of structure type T_BIND, T_CALL or T_UNITDATA; with
 * T_ADDR in fields the address gets a 16-byte buffer. Release with slt_free. */
TQ_API void *slt_alloc(RPCState *state, int fd, int structureType, int fields) TQ_NOEXCEPT;
TQ_API int slt_free(RPCState *state, void *record, int structureType) TQ_NOEXCEPT;
TQ_API int *slt_errno(RPCState *state) TQ_NOEXCEPT;
TQ_API int slt_nerr(RPCState *state) TQ_NOEXCEPT;
TQ_API const char *const *slt_errlist(RPCState *state) TQ_NOEXCEPT;
TQ_API int slt_stat(RPCState *state, int fd, void *status) TQ_NOEXCEPT;
TQ_API int slt_rcvdis(RPCState *state, int fd, void *discon) TQ_NOEXCEPT;
TQ_API int slt_rcvrel(RPCState *state, int fd) TQ_NOEXCEPT;
TQ_API int slt_rcvuderr(RPCState *state, int fd, void *uderr) TQ_NOEXCEPT;
TQ_API int slt_snddis(RPCState *state, int fd, const struct t_call *call) TQ_NOEXCEPT;
TQ_API int slt_sndrel(RPCState *state, int fd) TQ_NOEXCEPT;
TQ_API int slt_optmgmt(RPCState *state, int fd, const void *request,
                       void *result) TQ_NOEXCEPT;
/* Lazy listen of a bound connection endpoint that is neither connected nor
 * listening (backlog TQS_LISTEN_QUEUE_LENGTH, else the first bind's queue
 * length, else 128). Returns 0, or -1 for a descriptor that is not open
 * (t_errno untouched). */
TQ_API int slt_checklisten(RPCState *state, int fd) TQ_NOEXCEPT;
/* Below 100 gives 4000, else size rounded up to a multiple of 4. */
TQ_API int fix_buf_size(int size) TQ_NOEXCEPT;

/* poll over TLI descriptors (fd is a TLI descriptor): only readability is
 * reported, as 0x43, an invalid socket as 0x08; descriptors without socket
 * are passed over. Timeout in ms, -1 without limit; cut to 1 ms when a
 * connection served by a host thread was left out (in the server loop).
 * Returns the count of descriptors with events, 0 on time-out (events then
 * untouched), -1 on failure. Starts the lazy listen of each descriptor. */
TQ_API int slpoll(RPCState *state, struct pollfd *fds, int count, int timeout) TQ_NOEXCEPT;
/* Appends {d, 0xC3, 0} to out for every bit d set in set below
 * min(limit, 16384); returns how many. */
TQ_API int __rpc_select_to_poll(int limit, const uint64_t *set,
                                struct pollfd *out) TQ_NOEXCEPT;
/* Seconds x 1000 + microseconds / 1000, saturated to the int range. */
TQ_API int __rpc_timeval_to_msec(const struct timeval *tv) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
