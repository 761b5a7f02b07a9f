/*
 * The two ONC RPC binding protocols (RFC 1833): rpcbind (program 100000,
 * versions 3 and 4) and portmap (version 2) -- their records with the XDR
 * codecs, and the clients that register programs with the local binder,
 * find a remote program's address, list registrations, make indirect calls,
 * ask the binder's time and convert addresses through it.
 *
 * Every client operation takes the calling thread's RPCState first and
 * leaves the reason of a failure in slrpc_createerr(state): 12 out of
 * memory, 13 no host name, 14 binder failure (with the binder client's
 * error record), 15 not registered, 16 caller's buffer too small, 17 no
 * usable network configuration, 19 no address given, 22 address translation
 * failed. Registration operations report only 1 or 0. The local binder is
 * reached at 127.0.0.1 over the "loopback" transport (datagrams).
 *
 * Lists decoded here are linked lists of blocks from the C allocator; the
 * caller owns them and releases them by running the list codec in free mode
 * (slxdr_free(state, (xdrproc_t)xdr_rpcblist_ptr, &list)).
 */
#ifndef TQ_RPCB_H
#define TQ_RPCB_H

#include <netinet/in.h>
#include <stdint.h>
#include <sys/time.h>
#include <time.h>

#include "tq/clnt.h"
#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/tli.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

struct netconfig; /* tq/netconfig.h */

#define RPCBPROG 100000u
#define RPCBVERS 3u
#define RPCBVERS4 4u
#define PMAPPROG 100000u
#define PMAPVERS 2u
#define PMAPPORT 111

/* rpcbind procedures (versions 3 and 4; GETADDRLIST only in 4). */
#define RPCBPROC_SET 1u
#define RPCBPROC_UNSET 2u
#define RPCBPROC_GETADDR 3u
#define RPCBPROC_DUMP 4u
#define RPCBPROC_CALLIT 5u
#define RPCBPROC_GETTIME 6u
#define RPCBPROC_UADDR2TADDR 7u
#define RPCBPROC_TADDR2UADDR 8u
#define RPCBPROC_GETADDRLIST 11u

/* portmap procedures (version 2). */
#define PMAPPROC_NULL 0u
#define PMAPPROC_SET 1u
#define PMAPPROC_UNSET 2u
#define PMAPPROC_GETPORT 3u
#define PMAPPROC_DUMP 4u
#define PMAPPROC_CALLIT 5u

/* --- rpcbind records --------------------------------------------------------- */

/* A registration: program, version, network id, universal address, owner. */
struct rpcb {
    uint32_t r_prog;
    uint32_t r_vers;
    char *r_netid;
    char *r_addr;
    char *r_owner;
};
typedef struct rpcb RPCB;

/* Registration list: each element holds its record, then the next one. */
typedef struct rpcblist {
    struct rpcb rpcb_map;
    struct rpcblist *rpcb_next;
} rpcblist;
typedef rpcblist *rpcblist_ptr;
typedef rpcblist RPCBLIST;

/* An address entry of GETADDRLIST. */
struct rpcb_entry {
    char *r_maddr;              /* universal address */
    char *r_nc_netid;
    unsigned int r_nc_semantics;
    char *r_nc_protofmly;
    char *r_nc_proto;
};

typedef struct rpcb_entry_list {
    struct rpcb_entry rpcb_entry_map;
    struct rpcb_entry_list *rpcb_entry_next;
} rpcb_entry_list;
typedef rpcb_entry_list *rpcb_entry_list_ptr;

/* Arguments of CALLIT: arglen is written by the codec (the bytes the
 * arguments took). */
struct rpcb_rmtcallargs {
    uint32_t prog;
    uint32_t vers;
    uint32_t proc;
    uint32_t arglen;
    void *args_ptr;
    xdrproc_t xdr_args;
};

/* Results of CALLIT: the server's universal address, the results' length,
 * then the results decoded by xdr_results into results_ptr. */
struct rpcb_rmtcallres {
    char *addr;
    uint32_t resultslen;
    void *results_ptr;
    xdrproc_t xdr_results;
};

/* --- portmap records ---------------------------------------------------------- */

/* A mapping: program, version, protocol (6 TCP, 17 UDP), port. */
struct pmap {
    uint32_t pm_prog;
    uint32_t pm_vers;
    uint32_t pm_prot;
    uint32_t pm_port;
};

struct pmaplist {
    struct pmap pml_map;
    struct pmaplist *pml_next;
};

struct rmtcallargs {
    uint32_t prog;
    uint32_t vers;
    uint32_t proc;
    uint32_t arglen;            /* written by the codec */
    void *args_ptr;
    xdrproc_t xdr_args;
};

struct rmtcallres {
    uint32_t port;              /* the server's port */
    uint32_t resultslen;
    void *results_ptr;
    xdrproc_t xdr_results;
};

/* --- Codecs (1 on success, 0 on failure; decoding allocates with malloc) ------ */

TQ_API int xdr_rpcb(XDR *xdrs, struct rpcb *record) TQ_NOEXCEPT;
/* The lists are coded element by element without recursion; decoding never
 * allocates an element the remaining bytes cannot hold. Free mode releases
 * every element and sets the head to null. */
TQ_API int xdr_rpcblist_ptr(XDR *xdrs, rpcblist_ptr *list) TQ_NOEXCEPT;
TQ_API int xdr_rpcblist(XDR *xdrs, rpcblist **list) TQ_NOEXCEPT;
TQ_API int xdr_rpcb_entry(XDR *xdrs, struct rpcb_entry *entry) TQ_NOEXCEPT;
TQ_API int xdr_rpcb_entry_list_ptr(XDR *xdrs, rpcb_entry_list_ptr *list) TQ_NOEXCEPT;
/* Encoding needs a stream with positions (the memory stream): a placeholder
 * length is written, the arguments encoded, then the real length put in
 * its place. */
TQ_API int xdr_rpcb_rmtcallargs(XDR *xdrs, struct rpcb_rmtcallargs *args) TQ_NOEXCEPT;
/* Fails when the results' length exceeds the bytes that are left. */
TQ_API int xdr_rpcb_rmtcallres(XDR *xdrs, struct rpcb_rmtcallres *results) TQ_NOEXCEPT;
/* Capacity, then counted bytes bounded by it. Decoding into a buffer of the
 * caller's is also bounded by the buffer's capacity; a buffer allocated
 * here gets a capacity equal to the bytes decoded. */
TQ_API int xdr_netbuf(XDR *xdrs, struct netbuf *address) TQ_NOEXCEPT;

TQ_API int tq_xdr_pmap(XDR *xdrs, struct pmap *mapping) TQ_NOEXCEPT;
TQ_API int xdr_pmaplist_ptr(XDR *xdrs, struct pmaplist **list) TQ_NOEXCEPT;
TQ_API int tq_xdr_pmaplist(XDR *xdrs, struct pmaplist **list) TQ_NOEXCEPT;
TQ_API int xdr_rmtcallargs(XDR *xdrs, struct rmtcallargs *args) TQ_NOEXCEPT;
TQ_API int xdr_rmtcallres(XDR *xdrs, struct rmtcallres *results) TQ_NOEXCEPT;

/* --- rpcbind clients ---------------------------------------------------------- */

/* Registers program and version at address (a transport address of the
 * entry's transport) with the local binder: rpcbind SET, or portmap SET
 * when the binder answers with a version mismatch. The owner is the state's
 * effective user id. 1 when registered, else 0. */
TQ_API int slrpcb_set(RPCState *state, uint32_t program, uint32_t version,
                      const struct netconfig *nconf, const struct netbuf *address) TQ_NOEXCEPT;
/* Unregisters program and version over the entry's transport, or over
 * every transport when nconf is null. 1 when unregistered, else 0. */
TQ_API int slrpcb_unset(RPCState *state, uint32_t program, uint32_t version,
                        const struct netconfig *nconf) TQ_NOEXCEPT;
/* The address of program and version over the entry's transport on host:
 * portmap GETPORT (inet transports), then GETADDRLIST (connection
 * transports), then GETADDR versions 4 and 3. A new netbuf (release with
 * slnetdir_free), or null. With clientOut, a datagram binder client that
 * may be reused is handed to the caller through it (else null). */
TQ_API struct netbuf *__rpcb_findaddr(RPCState *state, uint32_t program, uint32_t version,
                                      const struct netconfig *nconf, const char *host,
                                      CLIENT **clientOut) TQ_NOEXCEPT;
/* As __rpcb_findaddr, copying the address into the caller's netbuf (its
 * maxlen is the capacity). 1 or 0. */
TQ_API int slrpcb_getaddr(RPCState *state, uint32_t program, uint32_t version,
                          const struct netconfig *nconf, struct netbuf *address,
                          const char *host) TQ_NOEXCEPT;
/* Every registration of host's binder (DUMP), or null. */
TQ_API rpcblist *slrpcb_getmaps(RPCState *state, const struct netconfig *nconf,
                                const char *host) TQ_NOEXCEPT;
/* An indirect call through host's binder (CALLIT, versions 4 then 3) with
 * the caller's time-out. With addressOut, the server's address is copied
 * into it (its maxlen is the capacity). Returns the call's status. */
TQ_API enum clnt_stat slrpcb_rmtcall(RPCState *state, const struct netconfig *nconf,
                                     const char *host, uint32_t program, uint32_t version,
                                     uint32_t procedure, xdrproc_t xargs, void *args,
                                     xdrproc_t xres, void *results, struct timeval timeout,
                                     struct netbuf *addressOut) TQ_NOEXCEPT;
/* The binder's time on host (an unsigned count of seconds since 1970), or
 * the local time for a null or empty host. 1 or 0. */
TQ_API int slrpcb_gettime(RPCState *state, const char *host, time_t *timeOut) TQ_NOEXCEPT;
/* Address conversions by the local binder: a new text / a new netbuf from
 * the C allocator (release with free / slnetdir_free), or null. */
TQ_API char *slrpcb_taddr2uaddr(RPCState *state, const struct netconfig *nconf,
                                const struct netbuf *address) TQ_NOEXCEPT;
TQ_API struct netbuf *slrpcb_uaddr2taddr(RPCState *state, const struct netconfig *nconf,
                                         const char *uaddr) TQ_NOEXCEPT;
/* Releases the state's AUTH_NONE handle, call cache, poll buffers, error
 * text, cached network ids, loopback entry and host name (slrpc_quit calls
 * it). */
TQ_API void slrpcb_cleanup(RPCState *state) TQ_NOEXCEPT;

/* --- portmap clients ------------------------------------------------------------ */

/* Registers program and version at port for protocol 6 (TCP) or 17 (UDP)
 * through slrpcb_set. 1 or 0. */
TQ_API int slpmap_set(RPCState *state, uint32_t program, uint32_t version, int protocol,
                      unsigned short port) TQ_NOEXCEPT;
/* Unregisters program and version for UDP and for TCP; 1 when either was. */
TQ_API int slpmap_unset(RPCState *state, uint32_t program, uint32_t version) TQ_NOEXCEPT;
/* The port of program and version for the protocol at the portmapper of
 * address (its port is set to 111 for the exchange and to 0 afterwards),
 * or 0. */
TQ_API unsigned short slpmap_getport(RPCState *state, struct sockaddr_in *address,
                                     uint32_t program, uint32_t version, uint32_t protocol) TQ_NOEXCEPT;
/* Every mapping of the portmapper at address (port as for slpmap_getport),
 * or null. */
TQ_API struct pmaplist *slpmap_getmaps(RPCState *state, struct sockaddr_in *address) TQ_NOEXCEPT;
/* An indirect call through the portmapper at address (its port is restored
 * afterwards); the server's port goes to portOut. Returns the call's
 * status. */
TQ_API enum clnt_stat slpmap_rmtcall(RPCState *state, struct sockaddr_in *address,
                                     uint32_t program, uint32_t version, uint32_t procedure,
                                     xdrproc_t xargs, void *args, xdrproc_t xres,
                                     void *results, struct timeval timeout,
                                     unsigned long *portOut) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
