/* The walks of the typed value, written by hand (model/value_codec.cpp) and
 * called by the generated walks of the types that hold values. Its free walk
 * sees inline whether the value owns memory at all: most values (numbers,
 * times) own none. */
#ifndef TQ_MODEL_VALUE_WALKS_H
#define TQ_MODEL_VALUE_WALKS_H

#include "model/wire_walk.h"
#include "tq/gen/value.h"

#ifdef __cplusplus
extern "C" {
#endif

TQ_HIDDEN int tq_enc_TqValueStruct(tq_wire *__restrict w, TqValueStruct *objp) TQ_WALK_NOEXCEPT;
TQ_HIDDEN int tq_dec_TqValueStruct(tq_wire *__restrict w, TqValueStruct *objp) TQ_WALK_NOEXCEPT;
/* Releases a value of any data type. */
TQ_HIDDEN int tq_free_TqValueStruct_owned(XDR *xdrs, TqValueStruct *objp) TQ_WALK_NOEXCEPT;

/* The data types whose value is held in place and owns no memory. */
#define TQ_VALUE_PLAIN_TYPES                                                        \
    ((1ull << TQ_DATA_TYPE_NONE) | (1ull << TQ_DATA_TYPE_NONE_30) |                 \
     (1ull << TQ_DATA_TYPE_NONE_31) | (1ull << TQ_DATA_TYPE_NONE_32) |              \
     (1ull << TQ_DATA_TYPE_UNSIGNED_1) | (1ull << TQ_DATA_TYPE_ENUM) |              \
     (1ull << TQ_DATA_TYPE_ENUM_8) | (1ull << TQ_DATA_TYPE_UNSIGNED_40) |           \
     (1ull << TQ_DATA_TYPE_INTEGER) | (1ull << TQ_DATA_TYPE_DATE) |                 \
     (1ull << TQ_DATA_TYPE_INTEGER_14) | (1ull << TQ_DATA_TYPE_REAL) |              \
     (1ull << TQ_DATA_TYPE_TIME))

static inline int tq_free_TqValueStruct(XDR *xdrs, TqValueStruct *objp)
{
    if (objp->dataType < 64 && (TQ_VALUE_PLAIN_TYPES >> objp->dataType & 1))
        return 1;
    return tq_free_TqValueStruct_owned(xdrs, objp);
}

#ifdef __cplusplus
}
#endif

#endif
