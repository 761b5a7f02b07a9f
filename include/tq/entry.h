/*
 * Interface records of the entry and qualifier family whose memory form is
 * no wire layout's: the workflow connection (its schemas a list of 255-byte
 * names, while the wire sends 31-byte names or counted texts) and the
 * archive settings (the target selected by the archive type's bits, with no
 * discriminant of its own). Their wire layouts and codecs are in
 * tq/gen/qualifier.h and tq/gen/entry.h; these records have no codec.
 */
#ifndef TQ_ENTRY_H
#define TQ_ENTRY_H

#include "tq/gen/entry.h"
#include "tq/gen/qualifier.h"
#include "tq/gen/release_copy.h"

TQ_BEGIN_DECLS

/* type 1: schemaList points to an owned block holding a list of 255-byte
 * schema names (the interface name list); type 0: nothing. */
typedef struct TQWorkflowConnectStruct {
    unsigned int type;
    union {
        TqNameList8 *schemaList;
    } u __attribute__((aligned(8)));
} TQWorkflowConnectStruct;

typedef struct TQWorkflowConnectList {
    unsigned int count;
    TQWorkflowConnectStruct *items;
} TQWorkflowConnectList;

/* The members of TqArchiveInfoStruct, the archive type (second member)
 * standing in for the target's discriminant: with bit value 1 set the
 * target is target.schema, held in place; otherwise with bit value 4 or 8
 * set it is target.path, an owned text; otherwise there is none. */
typedef struct TQArchiveInfoStruct {
    unsigned int number1;
    unsigned int archiveType;
    union {
        TqNameType8 schema;
        char *path;
    } target;
    TqDayStruct day;
    TQQualifierStruct qualifier;
    TqNameType8 schema;
} TQArchiveInfoStruct;

typedef struct TQArchiveInfoList {
    unsigned int count;
    TQArchiveInfoStruct *items;
} TQArchiveInfoList;

/* Release and copy of these records (the conventions of
 * tq/gen/release_copy.h). A workflow connection of type 1 owns its name-list
 * block; kept after a release: type 0. An archive record owns its
 * qualifier and, when the archive type has bit value 1 clear and bit value
 * 4 or 8 set, the text target.path (with bit value 1 set the target is the
 * inline name); kept after a release: all zero. */
TQ_API void FreeTQWorkflowConnectStruct(TQWorkflowConnectStruct *p, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQWorkflowConnectList(TQWorkflowConnectList *p, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API unsigned int CopyTQWorkflowConnectStruct(TQWorkflowConnectStruct *destination,
                                                const TQWorkflowConnectStruct *source) TQ_NOEXCEPT;
TQ_API void FreeTQArchiveInfoStruct(TQArchiveInfoStruct *p, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQArchiveInfoList(TQArchiveInfoList *p, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API unsigned int CopyTQArchiveInfoStruct(TQArchiveInfoStruct *destination,
                                            const TQArchiveInfoStruct *source) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
