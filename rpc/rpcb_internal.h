// Shared by the binder codecs and clients: the list codec, the indirect-call
// pieces, and the binder clients every lookup starts from.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <cstdlib>

#include "rpc/xdr_internal.h"
#include "tq/clnt.h"
#include "tq/netconfig.h"
#include "tq/xdr.h"

namespace tq::rpcb {

// An unbounded text.
bool code_string(XDR *xdrs, char **text);
// count native 32-bit words side by side (inline when the stream offers a
// buffer); nothing in free mode.
bool code_words(XDR *xdrs, uint32_t *words, uint32_t count);
// Program, version and procedure (three words from header on), then the
// length of the arguments and the arguments by codec. Encoding writes a
// placeholder length and puts the real one in its place afterwards.
bool code_callargs(XDR *xdrs, uint32_t *header, uint32_t *arglen, void *argsPtr,
                   xdrproc_t codec);
// The results' length (bounded by the bytes left when decoding), then the
// results by codec.
bool code_callres(XDR *xdrs, uint32_t *resultslen, void *resultsPtr, xdrproc_t codec);

// A linked list: for each element a presence flag 1 and its record, then a
// flag 0. Walks the list without recursion, so that a long list costs no
// stack; decoding allocates an element only when the bytes left can hold
// leastWire more; free mode takes each next pointer before it releases the
// element, and leaves the head null.
template <class Node, auto Map, auto Next, class Codec>
bool code_list(XDR *xdrs, Node **head, Codec codec, uint64_t leastWire) {
    if (xdrs->mode == XDR_FREE) {
        Node *node = *head;
        while (node) {
            Node *next = node->*Next;
            codec(xdrs, &(node->*Map));
            std::free(node);
            node = next;
        }
        *head = nullptr;
        return true;
    }
    if (xdrs->mode != XDR_ENCODE && xdrs->mode != XDR_DECODE) return false;
    Node **link = head;
    for (;;) {
        int more = *link != nullptr;
        if (!tq_xdr_bool(xdrs, &more)) return false;
        if (!more) {
            if (xdrs->mode == XDR_DECODE) *link = nullptr;
            return true;
        }
        if (*link == nullptr) {
            if (!xdr_wire_can_hold(xdrs, leastWire)) return false;
            *link = static_cast<Node *>(std::calloc(1, sizeof(Node)));
            if (*link == nullptr) {
                xdr_log_oom(xdrs, "binder list");
                return false;
            }
        }
        if (!codec(xdrs, &((*link)->*Map))) return false;
        link = &((*link)->*Next);
    }
}

// Total time of every binder exchange but the indirect calls.
inline constexpr timeval kBinderTimeout{60, 0};

// Semantics 2 and 3 are both connection-oriented (a binder may report either
// for the same transport).
inline bool is_connection(unsigned int semantics) { return semantics == 2 || semantics == 3; }

// A binder client (program 100000, version 4) for host over the entry: the
// host's rpcbind address from the network directory, then a client there.
// Failure: null, with creation status 22 for a lookup that failed, else the
// creation error of the client. With uaddrOut the binder's universal address
// is handed back too (an owned text, or null).
CLIENT *binder_client(RPCState *state, const char *host, const netconfig *nconf,
                      char **uaddrOut);
// The local binder's client (127.0.0.1 over the "loopback" transport), or
// null with the creation error set.
CLIENT *local_binder(RPCState *state);

// A binder answers an indirect call from a socket of its own, not from the
// port the call went to: the datagram client then takes replies from any
// sender (its transaction ids are unpredictable).
void accept_any_sender(RPCState *state, CLIENT *client);

// Registers slrpcb_cleanup with slrpc_quit (once).
void ensure_cleanup();

}  // namespace tq::rpcb

struct sockaddr_in;

namespace tq::rpcb {

// Sets the creation status and its two detail words.
void set_create_error(RPCState *state, int status, int word1 = 0, int word2 = 0);
// Sets the creation status with the client's error record as the detail.
void set_create_error_from(RPCState *state, int status, CLIENT *client);

// Destroys the client of slrpc_call's cache and releases the cache.
void release_call_cache(RPCState *state);

}  // namespace tq::rpcb

namespace tq::soc {

// "Any socket": the shortcut opens a descriptor itself.
inline constexpr int kAnySock = -1;

// Socket-style client shortcuts over an IPv4 socket address: a datagram
// client with the given retry wait, or a connection client. When the
// address has port 0 the portmapper at the address is asked for the port
// first. *fd is a TLI descriptor, or kAnySock to open one here (which the
// client then closes, and which is stored through fd). Null on failure,
// the reason in the creation error.
CLIENT *udp_bufcreate(RPCState *state, sockaddr_in *address, uint32_t program, uint32_t version,
                      timeval wait, int *fd, unsigned int sendSize, unsigned int recvSize);
CLIENT *tcp_create(RPCState *state, sockaddr_in *address, uint32_t program, uint32_t version,
                   int *fd, unsigned int sendSize, unsigned int recvSize);

// Size of a datagram of the socket-style interface.
inline constexpr unsigned int kUdpMsgSize = 8800;

}  // namespace tq::soc
