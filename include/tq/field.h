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
#include "tq/gen/release_copy.h"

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

/* Releases the owned members (the two texts null afterwards); with
 * freeStruct non-zero also the block. With zero the other members keep
 * their values; everything released is null or empty, so a second release
 * does nothing. A null record is ignored. */
TQ_API void FreeTQFieldInfoStruct(TQFieldInfoStruct *p, TqBoolean freeStruct) TQ_NOEXCEPT;
/* Releases each record's owned members, then the array; with freeStruct
 * non-zero also the list block, otherwise the list is left empty. */
TQ_API void FreeTQFieldInfoList(TQFieldInfoList *p, TqBoolean freeStruct) TQ_NOEXCEPT;
/* Copies the record, then in this order its default value, permission
 * list, field limit, display-instance list, help and change texts and
 * property list. Returns 0 or TQ_MSG_NO_MEMORY (destination then all zero,
 * owning nothing); a null source empties the destination, a null
 * destination does nothing. */
TQ_API unsigned int CopyTQFieldInfoStruct(TQFieldInfoStruct *destination,
                                          const TQFieldInfoStruct *source) TQ_NOEXCEPT;
/* Copies an array of exactly count records; on a failure the records
 * copied so far are released and the destination is left empty. */
TQ_API unsigned int CopyTQFieldInfoList(TQFieldInfoList *destination,
                                        const TQFieldInfoList *source) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
