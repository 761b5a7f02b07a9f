/*
 * The interface record of a field's definition: the results of the newest
 * get-field reply (layout 16) without its control block, status list and
 * second permission list, with the help and change texts held as owned
 * zero-terminated texts. Its release routine
 * releases exactly the owned members: the two texts, the default value,
 * the permission list, the field limit, the display-instance list and the
 * property list. The record has no codec; its wire forms are the field
 * messages of tq/gen/msg_field.h.
 */
#ifndef TQ_FIELD_H
#define TQ_FIELD_H

#include "tq/gen/entry.h"
#include "tq/gen/field_limit.h"
#include "tq/gen/field_mapping.h"
#include "tq/gen/user.h"
#include "tq/gen/value.h"

TQ_BEGIN_DECLS

typedef struct TQFieldInfoStruct {
    TqNameType15 fieldName;             /* 255 bytes, zero-terminated */
    TQFieldMappingStruct mapping;
    unsigned int dataType;
    unsigned int option1;
    unsigned int option2;
    unsigned int option3;
    TQValueStruct defaultValue;         /* owned */
    TQPermissionList permissions;       /* owned */
    TQFieldLimitStruct limits;          /* owned */
    TQDisplayInstanceList displayList;  /* owned */
    char *helpText;                     /* owned */
    TqTimestamp changedTime;
    TqAccessNameType15 owner;
    TqAccessNameType15 lastChangedBy;
    char *changeText;                   /* owned */
    TQPropList properties;              /* owned */
} TQFieldInfoStruct;

typedef struct TQFieldInfoList {
    unsigned int count;
    TQFieldInfoStruct *items;
} TQFieldInfoList;

TQ_END_DECLS

#endif
