/* The walks of the typed value, called by the generated walks of the types
 * that hold values. The common data types (numbers, times, texts) are coded
 * inline here; the rest is written by hand in model/value_codec.cpp. The free
 * walk sees inline whether the value owns memory at all: most values own
 * none. */
#ifndef TQ_MODEL_VALUE_WALKS_H
#define TQ_MODEL_VALUE_WALKS_H

#include "model/wire_walk.h"
#include "tq/gen/value.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Values of the other data types (held by pointer, the wire-only attachment
 * types, unknown types: refused), after their type; hand-written. */
TQ_HIDDEN int tq_enc_TqValueStruct_rest(tq_wire *__restrict w, TqValueStruct *objp) TQ_WALK_NOEXCEPT;
TQ_HIDDEN int tq_dec_TqValueStruct_rest(tq_wire *__restrict w, TqValueStruct *objp) TQ_WALK_NOEXCEPT;
/* Releases a value of any data type. */
TQ_HIDDEN int tq_free_TqValueStruct_owned(XDR *xdrs, TqValueStruct *objp) TQ_WALK_NOEXCEPT;

/* The data types by the form of their value: nothing after the type, one
 * 32-bit number (unsigned, signed and times share one place in the union), a
 * counted text. */
#define TQ_VALUE_BIT(t) (1ull << (t))
#define TQ_VALUE_NONE_TYPES                                                         \
    (TQ_VALUE_BIT(TQ_DATA_TYPE_NONE) | TQ_VALUE_BIT(TQ_DATA_TYPE_NONE_30) |         \
     TQ_VALUE_BIT(TQ_DATA_TYPE_NONE_31) | TQ_VALUE_BIT(TQ_DATA_TYPE_NONE_32))
#define TQ_VALUE_WORD_TYPES                                                         \
    (TQ_VALUE_BIT(TQ_DATA_TYPE_UNSIGNED_1) | TQ_VALUE_BIT(TQ_DATA_TYPE_ENUM) |      \
     TQ_VALUE_BIT(TQ_DATA_TYPE_ENUM_8) | TQ_VALUE_BIT(TQ_DATA_TYPE_UNSIGNED_40) |   \
     TQ_VALUE_BIT(TQ_DATA_TYPE_INTEGER) | TQ_VALUE_BIT(TQ_DATA_TYPE_DATE) |         \
     TQ_VALUE_BIT(TQ_DATA_TYPE_INTEGER_14) | TQ_VALUE_BIT(TQ_DATA_TYPE_TIME))
#define TQ_VALUE_TEXT_TYPES                                                         \
    (TQ_VALUE_BIT(TQ_DATA_TYPE_CHAR) | TQ_VALUE_BIT(TQ_DATA_TYPE_DIARY) |           \
     TQ_VALUE_BIT(TQ_DATA_TYPE_DECIMAL) | TQ_VALUE_BIT(TQ_DATA_TYPE_VIEW) |         \
     TQ_VALUE_BIT(TQ_DATA_TYPE_DISPLAY))
/* Held in place, owning no memory. */
#define TQ_VALUE_PLAIN_TYPES                                                        \
    (TQ_VALUE_NONE_TYPES | TQ_VALUE_WORD_TYPES | TQ_VALUE_BIT(TQ_DATA_TYPE_REAL))

static inline int tq_value_is(unsigned int dataType, unsigned long long types)
{
    return dataType < 64 && (types >> dataType & 1);
}

/* The data type, then the value for it. */
static inline int tq_enc_TqValueStruct(tq_wire *__restrict w, TqValueStruct *objp)
{
    unsigned int t = objp->dataType;
    if (!tq_enc_u_int(w, &objp->dataType))
        return 0;
    if (tq_value_is(t, TQ_VALUE_WORD_TYPES))
        return tq_enc_u_int(w, &objp->u.unsignedVal);
    if (tq_value_is(t, TQ_VALUE_TEXT_TYPES))
        return tq_enc_string(w, &objp->u.charVal, ~0u);
    if (t == TQ_DATA_TYPE_REAL)
        return tq_enc_double(w, &objp->u.realVal);
    if (tq_value_is(t, TQ_VALUE_NONE_TYPES))
        return 1;
    return tq_enc_TqValueStruct_rest(w, objp);
}

static inline int tq_dec_TqValueStruct(tq_wire *__restrict w, TqValueStruct *objp)
{
    unsigned int t;
    if (!tq_dec_u_int(w, &objp->dataType))
        return 0;
    t = objp->dataType;
    if (tq_value_is(t, TQ_VALUE_WORD_TYPES))
        return tq_dec_u_int(w, &objp->u.unsignedVal);
    if (tq_value_is(t, TQ_VALUE_TEXT_TYPES))
        return tq_dec_string(w, &objp->u.charVal, ~0u);
    if (t == TQ_DATA_TYPE_REAL)
        return tq_dec_double(w, &objp->u.realVal);
    if (tq_value_is(t, TQ_VALUE_NONE_TYPES))
        return 1;
    return tq_dec_TqValueStruct_rest(w, objp);
}

static inline int tq_free_TqValueStruct(XDR *xdrs, TqValueStruct *objp)
{
    if (tq_value_is(objp->dataType, TQ_VALUE_PLAIN_TYPES))
        return 1;
    return tq_free_TqValueStruct_owned(xdrs, objp);
}

#ifdef __cplusplus
}
#endif

#endif
