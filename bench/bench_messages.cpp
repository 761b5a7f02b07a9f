// Message codec throughput of libtq (the peer side is peer/msg_peer.cpp).
#include "msg_tq_side.h"

#include "msg_cases.h"

MSG_BENCH_MAIN()
