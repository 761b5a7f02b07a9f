/* Forward declarations shared by the public headers. */
#ifndef TQ_FWD_H
#define TQ_FWD_H

typedef struct RPCState RPCState;
typedef struct RPCGlobals RPCGlobals;
typedef struct XDR XDR;

#endif
