// Message codec throughput of libtq (the peer side is peer/msg_peer.cpp).
#include "tq/gen/all.h"

#define MSG_MEM(x, buf, size, mode) slxdrmem_create(nullptr, x, buf, static_cast<unsigned>(size), mode)
#define MSG_USED(x) static_cast<unsigned>((x)->position - (x)->base)
#define MSG_FREE(codec, object) slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(codec), object)
#define LEN(T, list) (list).count
#define VAL(T, list) (list).items
#define VALUE_U(value) (value).u
#define UNION_U(T, value) (value).u
#define SET_BYTES(record, member, s) \
    ((record).member##Length = static_cast<unsigned>((s).size()), (record).member = msgbench::dup(s))
#define SET_NAME15(array, s) std::snprintf(array, sizeof(array), "%s", s)

#include "msg_cases.h"

MSG_BENCH_MAIN()
