// XDR memory-stream throughput of libtq (the peer side is peer/xdr_peer.cpp).
#include "xdr_tq.h"

#include "xdr_cases.h"

XDR_BENCH_MAIN()
