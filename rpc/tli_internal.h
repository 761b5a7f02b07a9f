// The TLI descriptor table kept in an RPCState, shared by the TLI layer and
// the poll emulation.
#pragma once

#include <netinet/in.h>
#include <stdint.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include "tq/rpcstate.h"
#include "tq/tli.h"

namespace tq::tli {

// A connection accepted ahead by slt_listen, waiting for slt_accept.
struct AcceptedConnection {
    AcceptedConnection *next;
    int sock;
    socklen_t addrLen;
    sockaddr_in peer;
};

struct Slot {
    int32_t inUse;
    int32_t listening;          // listen() done, or installed by slt_accept
    int32_t active;             // connected or datagram traffic seen
    int32_t sock;               // -1 while unbound
    t_info info;
    AcceptedConnection *queue;  // newest first, owned
    const char *device;         // one of the library's device name constants
};

struct Table {
    int32_t tErrno;
    int32_t dgramSize;
    int32_t count;
    Slot *slots;
};

// The socket behind descriptor fd of the state's table, or -1 when the
// descriptor is not open or has no socket. Leaves t_errno alone.
int socket_of(RPCState *state, int fd);

// Sends the pieces in order on descriptor fd's connection, waiting as the
// socket requires, with gathered sends; the total sent, or -1 with t_errno
// (and errno) set.
int send_gathered(RPCState *state, int fd, const iovec *pieces, int count);

}  // namespace tq::tli
