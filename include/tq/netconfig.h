/*
 * Transport selection and addresses of the RPC runtime: the built-in
 * network configuration (three transports: "tcp", "udp", "loopback"),
 * network types, the NETPATH walk, the network directory (host name to the
 * IPv4 address of its rpcbind service) and universal addresses.
 *
 * Entries are static: handing one out copies nothing and freeing one does
 * nothing. Every operation takes the calling thread's RPCState first.
 */
#ifndef TQ_NETCONFIG_H
#define TQ_NETCONFIG_H

#include <stdint.h>

#include "tq/clnt.h"
#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/tli.h"

TQ_BEGIN_DECLS

/* A network configuration entry. */
struct netconfig {
    char *nc_netid;             /* "tcp", "udp", "loopback" */
    unsigned int nc_semantics;  /* NC_TPI_* */
    unsigned int nc_flag;       /* NC_VISIBLE */
    char *nc_protofmly;         /* "inet", "loopback" */
    char *nc_proto;             /* "tcp", "udp" */
    char *nc_device;            /* TLI device: "@tcp", "@udp" */
};

#define NC_TPI_CLTS 1           /* connectionless */
#define NC_TPI_COTS 2           /* connection */
#define NC_TPI_COTS_ORD 3       /* connection with orderly release */

#define NC_NOFLAG 0
#define NC_VISIBLE 1

/* Network types (nettype names are matched without regard to case). */
#define _RPC_NONE 0
#define _RPC_NETPATH 1          /* "netpath", or a null or empty name */
#define _RPC_VISIBLE 2          /* "visible" */
#define _RPC_CIRCUIT_V 3        /* "circuit_v" */
#define _RPC_DATAGRAM_V 4       /* "datagram_v" */
#define _RPC_CIRCUIT_N 5        /* "circuit_n" */
#define _RPC_DATAGRAM_N 6       /* "datagram_n" */
#define _RPC_TCP 7              /* "tcp" */
#define _RPC_UDP 8              /* "udp" */

/* Names of the table and of the NETPATH variable. */
TQ_API const char *slNETPATH(void) TQ_NOEXCEPT;      /* "NETPATH" */
TQ_API const char *slNC_INET(void) TQ_NOEXCEPT;      /* "inet" */
TQ_API const char *slNC_TCP(void) TQ_NOEXCEPT;       /* "tcp" */
TQ_API const char *slNC_UDP(void) TQ_NOEXCEPT;       /* "udp" */
TQ_API const char *slNC_LOOPBACK(void) TQ_NOEXCEPT;  /* "loopback" */
TQ_API const char *slNC_DEV_TCP(void) TQ_NOEXCEPT;   /* "@tcp" */
TQ_API const char *slNC_DEV_UDP(void) TQ_NOEXCEPT;   /* "@udp" */

/* The table walk: a new handle (null when memory runs out), the next entry
 * (null after the last), the release of the handle (0). */
TQ_API void *slsetnetconfig(RPCState *state) TQ_NOEXCEPT;
TQ_API struct netconfig *slgetnetconfig(RPCState *state, void *handle) TQ_NOEXCEPT;
TQ_API int slendnetconfig(RPCState *state, void *handle) TQ_NOEXCEPT;
/* The entry with that network id, or null. */
TQ_API struct netconfig *slgetnetconfigent(RPCState *state, const char *netid) TQ_NOEXCEPT;
/* Does nothing: entries are static. */
TQ_API void slfreenetconfigent(RPCState *state, struct netconfig *entry) TQ_NOEXCEPT;
/* Always -1: there is no configuration file to report on. */
TQ_API int netconfig_stat(const char *device, void *status) TQ_NOEXCEPT;

/* The NETPATH walk. With NETPATH set, its value is read as network ids
 * separated by colons (a backslash takes the next character literally);
 * ids the table lacks are skipped, and a set but empty NETPATH yields
 * nothing. Without NETPATH: the visible entries in table order.
 * slsetnetpath: a handle, or null when memory runs out.
 * slgetnetpath: the next entry, or null at the end; an invalid handle sets
 * errno EINVAL and gives null. slendnetpath: releases the handle; 0, or -1
 * with errno EINVAL for an invalid handle. */
TQ_API void *slsetnetpath(RPCState *state) TQ_NOEXCEPT;
TQ_API struct netconfig *slgetnetpath(RPCState *state, void *handle) TQ_NOEXCEPT;
TQ_API int slendnetpath(RPCState *state, void *handle) TQ_NOEXCEPT;

/* Nettype searches: a search handle for a nettype name (null for an unknown
 * name or when memory runs out), its next fitting entry (null at the end or
 * for a null handle), and its release. */
TQ_API void *__rpc_setconf(RPCState *state, const char *nettype) TQ_NOEXCEPT;
TQ_API struct netconfig *__rpc_getconf(RPCState *state, void *handle) TQ_NOEXCEPT;
TQ_API void __rpc_endconf(RPCState *state, void *handle) TQ_NOEXCEPT;
/* The "inet" entry for "udp" or "tcp" (network ids cached in the state on
 * first use); null for any other name. */
TQ_API struct netconfig *__rpc_getconfip(RPCState *state, const char *name) TQ_NOEXCEPT;
/* The descriptor-table size (rpc_fd_setsize). */
TQ_API int __rpc_dtbsize(RPCState *state) TQ_NOEXCEPT;
/* Always null: descriptors carry no entry. */
TQ_API struct netconfig *__rpcgettp(RPCState *state, int fd) TQ_NOEXCEPT;
/* Calls procedure 0 with no arguments and results, 25 s; a non-null marker
 * (all bits set) on success, null on any failure. */
TQ_API void *rpc_nullproc(CLIENT *client) TQ_NOEXCEPT;

/* --- Network directory ----------------------------------------------------- */

struct nd_hostserv {
    char *h_host;               /* host name, dotted address or HOST_BROADCAST */
    char *h_serv;               /* must be "rpcbind" */
};

/* One block: the list, its netbuf and the address it points to. */
struct nd_addrlist {
    int n_cnt;
    struct netbuf *n_addrs;
};

/* The broadcast host: its address is 255.255.255.255. */
#define HOST_BROADCAST "\3"

/* Netdir errors (kept in the state for slnetdir_sperror). */
#define ND_OK 0
#define ND_NOHOST 1             /* "No such hostname" */
#define ND_NOSERV 2             /* "No such service" */
#define ND_NOCTRL 6             /* "Unknown option" */

/* Kinds of slnetdir_free. */
#define ND_HOSTSERV 0
#define ND_HOSTSERVLIST 1
#define ND_ADDR 2
#define ND_ADDRLIST 3

/* Options of slnetdir_options. */
#define ND_SET_BROADCAST 1

/* Translates a host and the service "rpcbind" into a list of one IPv4
 * socket address at port 111 (entry is not consulted). A dotted address is
 * read with inet_aton; other names are looked up. Returns 0 and a new list
 * through out (release with slnetdir_free), or the netdir error, which is
 * also kept in the state. */
TQ_API int slnetdir_getbyname(RPCState *state, const struct netconfig *entry,
                              const struct nd_hostserv *hostserv, struct nd_addrlist **out) TQ_NOEXCEPT;
/* Releases a block made here (an address list, or an address from
 * sluaddr2taddr), whatever the kind: each is a single C-allocator block. */
TQ_API void slnetdir_free(RPCState *state, void *block, int kind) TQ_NOEXCEPT;
/* ND_SET_BROADCAST gives 0; any other option sets and returns ND_NOCTRL. */
TQ_API int slnetdir_options(RPCState *state, const struct netconfig *entry, int option,
                            int fd, void *argument) TQ_NOEXCEPT;
/* Text of the state's last netdir error. */
TQ_API const char *slnetdir_sperror(RPCState *state) TQ_NOEXCEPT;

/* An IPv4 socket address as a universal address "a.b.c.d.p1.p2" (a new
 * text from the C allocator), or null when the buffer holds fewer than 16
 * bytes. */
TQ_API char *sltaddr2uaddr(RPCState *state, const struct netconfig *entry,
                           const struct netbuf *address) TQ_NOEXCEPT;
/* A universal address as a new netbuf (capacity and length 16, one block
 * with its IPv4 socket address; release with slnetdir_free), or null when
 * the text is not exactly six dot-separated numbers. The low eight bits of
 * each number are used. */
TQ_API struct netbuf *sluaddr2taddr(RPCState *state, const struct netconfig *entry,
                                    const char *uaddr) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
