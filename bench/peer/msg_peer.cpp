// The same message cases through rpcgen's codecs of the generated wire
// description over libtirpc (never linked with libtq).
#include <rpc/rpc.h>

#include "tq_wire.h"

#define MSG_MEM(x, buf, size, mode) xdrmem_create(x, buf, static_cast<u_int>(size), mode)
#define MSG_USED(x) xdr_getpos(x)
#define MSG_FREE(codec, object) xdr_free(reinterpret_cast<xdrproc_t>(codec), reinterpret_cast<char *>(object))
#define LEN(T, list) (list).T##_len
#define VAL(T, list) (list).T##_val
#define VALUE_U(value) (value).TqValueStruct_u
#define UNION_U(T, value) (value).T##_u
#define SET_BYTES(record, member, s) \
    ((record).member.member##_len = static_cast<u_int>((s).size()), (record).member.member##_val = msgbench::dup(s))
#define SET_NAME15(array, s) ((array) = msgbench::dup(s))

#include "../msg_cases.h"

MSG_BENCH_MAIN()
