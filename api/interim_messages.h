// Request and reply records of the server-information, service-entry,
// process-execution, entry-list-with-fields and large-object calls, as the
// host procedures receive them. These calls have no other users inside the
// library yet; the records match the message descriptions member by member
// and give way to the generated ones when those are part of the build.
#ifndef TQ_API_INTERIM_MESSAGES_H
#define TQ_API_INTERIM_MESSAGES_H

#include "tq/gen/control.h"
#include "tq/gen/entry.h"
#include "tq/gen/status.h"
#include "tq/gen/value.h"

extern "C" {

typedef struct TqServerInfoRequestList {
    unsigned int count;
    unsigned int *items;
} TqServerInfoRequestList;

typedef struct TqServerInfoStruct {
    unsigned int code;
    TqValueStruct value;
} TqServerInfoStruct;

typedef struct TqServerInfoList {
    unsigned int count;
    TqServerInfoStruct *items;
} TqServerInfoList;

typedef struct TqGetServerInfo12In {
    TqControlStruct12 control;
    TqServerInfoRequestList items;
} TqGetServerInfo12In;

typedef struct TqGetServerInfo12Out {
    TqControlStruct12 control;
    TqServerInfoList items;
    TqStatusList6 status;
} TqGetServerInfo12Out;

typedef struct TqServiceEntry12In {
    TqControlStruct12 control;
    char *schema;
    TqEntryIdList entryId;
    TqFieldValueList inputValues;
    TqInternalIdList wantedFields;
    unsigned int serviceOption;
} TqServiceEntry12In;

typedef struct TqServiceEntry12Out {
    TqControlStruct12 control;
    TqFieldValueList outputValues;
    TqStatusList6 status;
} TqServiceEntry12Out;

typedef struct TqExecuteProcess12In {
    TqControlStruct12 control;
    char *command;
    unsigned int waitOption;
} TqExecuteProcess12In;

typedef struct TqExecuteProcess12Out {
    TqControlStruct12 control;
    int result;
    unsigned int outputLength;
    char *output;
    TqStatusList6 status;
} TqExecuteProcess12Out;

typedef struct TqGetListEntryWithFields12Out {
    TqControlStruct12 control;
    TqEntryListFieldValueList6 *entries;
    unsigned int matchCount;
    TqStatusList6 status;
} TqGetListEntryWithFields12Out;

typedef struct TqGetEntryBLOB12Out {
    TqControlStruct12 control;
    unsigned int length;
    char *bytes;
    TqStatusList6 status;
} TqGetEntryBLOB12Out;

}  // extern "C"

#endif
