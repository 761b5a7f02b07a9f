/*
 * The in-process server API: the TQI* calls.
 *
 * Code inside the server process calls the server's own service procedures
 * through these functions. The host hands over its service table once
 * (TQIInitialization); every call then fills the request message of the
 * newest layout of its call (the structure a decoded remote request would
 * be), calls the host procedure of that call with the request and a zeroed
 * reply, and hands the reply's results and status entries to the caller.
 * Nothing is encoded or sent.
 *
 * Every call that builds a control block takes the caller's control record
 * (TQIControlStruct) first and a status list last. Unless a call says
 * otherwise it returns 4 when no status list is given, starts from an
 * emptied status list, and returns the message type of the first entry of
 * the status list afterwards (0 when it is empty). A host procedure that
 * reports failure (returns 0) adds error 9905 with the call's name; a
 * definition-changing call refused by the host's check adds 9905 with
 * "<call> - Cache Changing call from a Non-Admin thread". After a successful
 * call the record's first two members hold the reply's integer and
 * timestamp, and the results are the caller's: lists are moved into the
 * out-parameters and released with the FreeTQ* routines, texts with free().
 *
 * Things the host and the caller must keep in mind:
 * - Requests point into the caller's memory (names, control texts, the
 *   property list, shared lists of entry-id lists): the host procedure may
 *   read them during the call only; it must not free, keep or alias them
 *   (and must not put them into its reply, which the library releases).
 * - Replies are released by the library with the release routines of the
 *   reply's members: every block the host puts into a reply must come from
 *   malloc and belong to that reply alone.
 * - The status reset of a call zeroes the caller's list without releasing
 *   it: pass an empty list (or one whose entries someone else owns).
 * - TQIExecuteProcess has no definition-change check and hands the host a
 *   command line; the host must authorise the caller before running it.
 * - Each calling thread gets an RPC state on its first call; it lives until
 *   the host releases it with slrpc_quit.
 */
#ifndef TQ_TQI_H
#define TQ_TQI_H

#include <stdint.h>
#include <stdio.h>

#include "tq/export.h"
#include "tq/xdr.h"
#include "tq/status.h"
#include "tq/gen/base.h"
#include "tq/gen/control.h"
#include "tq/gen/value.h"
#include "tq/gen/entry.h"
#include "tq/gen/qualifier.h"
#include "tq/gen/user.h"
#include "tq/gen/field_limit.h"
#include "tq/gen/field_mapping.h"
#include "tq/gen/schema.h"
#include "tq/entry.h"
#include "tq/release.h"
/* Filters, active links and external candidates. */
#include "tq/entry.h"
#include "tq/gen/active_link_action.h"
#include "tq/gen/filter_action.h"
#include "tq/gen/field_limit.h"
#include "tq/gen/field_mapping.h"
#include "tq/gen/schema.h"
#include "tq/gen/msg_overlay.h"
#include "tq/gen/user.h"
#include "tq/gen/msg_admin.h"
/* Character menus and escalations. */
#include "tq/gen/char_menu.h"
#include "tq/gen/msg_escalation.h"
#include "tq/gen/container.h"

TQ_BEGIN_DECLS

/* ---- The host service table ---------------------------------------------- */

/* The table is 1118 eight-byte words (8944 bytes). Word 0 holds the host's
 * interface version in its first four bytes (an unsigned 32-bit number; it
 * must be above 16); the words below hold function addresses, the others
 * are not read (they may be 0). */
#define TQI_SERVICE_TABLE_WORDS 1118
#define TQI_INTERFACE_VERSION 17
#define TQI_HIGHEST_REFUSED_VERSION 16

typedef struct TQIServiceTable {
    uint64_t words[TQI_SERVICE_TABLE_WORDS];
} TQIServiceTable;

/* The two shapes of a host procedure: (request, reply, 0) and (request,
 * reply). Non-zero when the procedure ran, 0 when it failed. */
typedef int (*TQIHostProcedure)(void *request, void *reply, long zero);
typedef int (*TQIHostProcedure2)(void *request, void *reply);

/* Hooks: callBegin(1, call number), callEnd(1), controlHook(record of three
 * 8-byte slots holding 1, 2 and 17 in their first four bytes),
 * cacheChangeAllowed(call number) -> 0 refuses a definition-changing call. */
typedef void (*TQICallBeginHook)(int one, int callNumber);
typedef void (*TQICallEndHook)(int one);
typedef void (*TQIControlHook)(void *record);
typedef int (*TQICacheChangeAllowedHook)(int callNumber);

/* The host's XDR routines (words 1096 to 1100). */
typedef int (*TQIXdrOpaqueRoutine)(XDR *xdrs, char *data, unsigned int count);
typedef int (*TQIXdrStringRoutine)(XDR *xdrs, char **text, unsigned int maximum);
typedef int (*TQIXdrGuardRoutine)(XDR *xdrs, char *data);
typedef int (*TQIXdrBytesRoutine)(XDR *xdrs, char **data, unsigned int *length,
                                  unsigned int maximum);

/* Word numbers: hooks and host XDR routines. */
#define TQI_WORD_VERSION 0
#define TQI_WORD_CALL_BEGIN 914
#define TQI_WORD_CALL_END 915
#define TQI_WORD_CONTROL_HOOK 1068
#define TQI_WORD_CACHE_CHANGE_ALLOWED 1074
#define TQI_WORD_XDR_OPAQUE 1096
#define TQI_WORD_XDR_STRING 1097
#define TQI_WORD_XDR_GUARD_OFF 1098
#define TQI_WORD_XDR_GUARD_ON 1099
#define TQI_WORD_XDR_BYTES 1100

/* Word numbers and call numbers of the host procedures of the entry calls
 * and the server-information call. */
#define TQI_WORD_GET_ENTRY 916
#define TQI_WORD_GET_ENTRY_BLOB 917
#define TQI_WORD_GET_MULTIPLE_ENTRIES 918
#define TQI_WORD_SET_ENTRY 919
#define TQI_WORD_CREATE_ENTRY 920
#define TQI_WORD_DELETE_ENTRY 921
#define TQI_WORD_MERGE_ENTRY 922
#define TQI_WORD_GET_LIST_ENTRY 923
#define TQI_WORD_SERVICE_ENTRY 925
#define TQI_WORD_GET_SERVER_INFO 965
#define TQI_WORD_EXECUTE_PROCESS 975
#define TQI_WORD_GET_LIST_ENTRY_WITH_FIELDS 991
#define TQI_WORD_DELETE_ESCALATION 951

#define TQI_CALL_GET_ENTRY 1
#define TQI_CALL_SET_ENTRY 2
#define TQI_CALL_CREATE_ENTRY 3
#define TQI_CALL_DELETE_ENTRY 4
#define TQI_CALL_GET_LIST_ENTRY 5
#define TQI_CALL_SERVICE_ENTRY 5
#define TQI_CALL_GET_SERVER_INFO 36
#define TQI_CALL_MERGE_ENTRY 37
#define TQI_CALL_EXECUTE_PROCESS 61
#define TQI_CALL_GET_MULTIPLE_ENTRIES 67
#define TQI_CALL_GET_LIST_ENTRY_WITH_FIELDS 73
#define TQI_CALL_GET_ENTRY_BLOB 80
#define TQI_CALL_DELETE_ESCALATION 51

/* The server-information item that names the server's code set. */
#define TQI_SERVER_INFO_CODE_SET 55

/* ---- The caller's control record ----------------------------------------- */

/* The byte list of the control record: kind, count and bytes, each in an
 * 8-byte slot. */
typedef struct TQIByteListSlots {
    unsigned int type;
    unsigned int reserved1;
    unsigned int count;
    unsigned int reserved2;
    unsigned char *bytes;
} TQIByteListSlots;

/* 336 bytes. The texts are referenced by the control block built for each
 * call (not copied): they must stay valid during the call. The six inline
 * texts are NUL-terminated; an empty one gives a null string. */
typedef struct TQIControlStruct {
    int cacheId;                /* written back after each successful call */
    TqTimestamp operationTime;  /* written back after each successful call */
    char *user;
    char *password;
    TQIByteListSlots dataList;  /* bytes referenced only when count is not 0 */
    char *secondName;
    char localeText1[65];
    char localeText2[16];
    char localeText3[65];
    char localeText4[33];
    char localeText5[33];
    char localeText6[16];
    unsigned int counter1;
    unsigned int counter2;
    unsigned int counter3;
    unsigned int counter4;
    TQPropList props;           /* shared with the control block, not copied */
    TqTimestamp stamp;
    unsigned int counter5;
    unsigned int counter6;
    unsigned int counter7;
} TQIControlStruct;

/* ---- Process-wide values --------------------------------------------------- */

/* The library's copy of the host's table (valid once TQIInitialization
 * accepted a table). */
TQ_API extern TQIServiceTable tqapiSvcCalls;
/* An empty status list, never written. */
TQ_API extern const TQStatusList statusInit;
/* The server's code set (a code-set id), -1 until resolved. Read and write
 * it with atomic operations only (__atomic_load_n / __atomic_store_n). */
TQ_API extern int serverCodeSet;

/* ---- Set-up ------------------------------------------------------------------ */

/* Checks the table's interface version first. Above 16: copies the 8944
 * bytes, makes sure the calling thread has an RPC state and returns 0 (the
 * status list is not touched). Otherwise keeps nothing (an earlier accepted
 * table stays in place), adds error 9756 "Version 17 of the TQIAPI interface
 * is not supported by the server" and returns what the addition returns. A
 * null table is refused the same way. Call it before other threads call in.
 * Until a table is accepted, every TQI call adds that entry and calls
 * nothing. */
TQ_API unsigned int TQIInitialization(const TQIServiceTable *table, TQStatusList *status) TQ_NOEXCEPT;
/* Does nothing; returns 0. */
TQ_API unsigned int TQITermination(void *ignored) TQ_NOEXCEPT;
/* Gives the calling thread an RPC state (allocating with malloc) when it
 * has none. */
TQ_API void SetFreeAllocFuncPtr(void) TQ_NOEXCEPT;
/* The allocation hooks of those states: malloc(size) (null for size 0) and
 * free(pointer). */
TQ_API void *my_alloc(size_t size, void *ignored) TQ_NOEXCEPT;
TQ_API void my_free(void *pointer, void *ignored) TQ_NOEXCEPT;
/* Asks the host (server-information item 55) for the server's code set and
 * stores it in serverCodeSet; leaves -1 when the host call fails. */
TQ_API void InitServerCodeSet(void) TQ_NOEXCEPT;
/* Zeroes block and fills it from control (scalars copied, texts and the
 * property list referenced); resolves the server code set while it is
 * unresolved; calls the host's control hook. Returns 0. */
TQ_API int BuildTqControlStruct12(TqControlStruct12 *block, const TQIControlStruct *control) TQ_NOEXCEPT;

/* ---- Text-string lists ------------------------------------------------------ */

/* Releases each text and the item array; with a non-zero low byte of
 * freeStruct also the record, else leaves it empty. Null is ignored. */
TQ_API void FreeTqTextStringList(TqTextStringList *list, unsigned int freeStruct) TQ_NOEXCEPT;
/* Moves the texts of a host-returned list into target (source ends empty).
 * Returns 0, or 300 when memory runs out (source released, target empty). */
TQ_API unsigned int TqTSLToTQTSL(TQTextStringList *target, TqTextStringList *source) TQ_NOEXCEPT;

/* ---- The host's XDR routines --------------------------------------------------- */

/* Each forwards to the host routine of its word with its arguments
 * unchanged; 0 when no table is accepted or the word is empty. */
TQ_API int TQI_svr_xdr_opaque(XDR *xdrs, char *data, unsigned int count) TQ_NOEXCEPT;
TQ_API int TQI_svr_xdr_string(XDR *xdrs, char **text, unsigned int maximum) TQ_NOEXCEPT;
TQ_API int TQI_svr_xdr_TqsGuardOpaqueOff(XDR *xdrs, char *data) TQ_NOEXCEPT;
TQ_API int TQI_svr_xdr_TqsGuardOpaqueOn(XDR *xdrs, char *data) TQ_NOEXCEPT;
TQ_API int TQI_svr_xdr_bytes(XDR *xdrs, char **data, unsigned int *length,
                             unsigned int maximum) TQ_NOEXCEPT;

/* ---- Entry calls --------------------------------------------------------------- */

/* Reads one entry. Keeps what the status list held and merges the reply's
 * entries into it, also when the host fails. entryIds and fieldIds are
 * copied when given; values (optional) receives the field values. */
TQ_API unsigned int TQIGetEntry(TQIControlStruct *control, const char *schema,
                                const TQEntryIdList *entryIds, const TQInternalIdList *fieldIds,
                                TQFieldValueList *values, TQStatusList *status) TQ_NOEXCEPT;
/* Changes an entry. No field values (or none in the list): returns 0 with
 * an emptied status list and calls nothing. */
TQ_API unsigned int TQISetEntry(TQIControlStruct *control, const char *schema,
                                const TQEntryIdList *entryIds, const TQFieldValueList *values,
                                unsigned int entryTime, unsigned int option,
                                TQStatusList *status) TQ_NOEXCEPT;
/* Creates an entry; entryId (16 bytes, optional) is set to the empty text
 * first and receives the new entry's id, terminated. */
TQ_API unsigned int TQICreateEntry(TQIControlStruct *control, const char *schema,
                                   const TQFieldValueList *values, char *entryId,
                                   TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIDeleteEntry(TQIControlStruct *control, const char *schema,
                                   const TQEntryIdList *entryIds, unsigned int option,
                                   TQStatusList *status) TQ_NOEXCEPT;
/* As TQICreateEntry, with the host's merge type. */
TQ_API unsigned int TQIMergeEntry(TQIControlStruct *control, const char *schema,
                                  const TQFieldValueList *values, unsigned int mergeType,
                                  char *entryId, TQStatusList *status) TQ_NOEXCEPT;
/* Lists entries. entries is required (its count is set to 0 first and it
 * receives the list); matchCount (optional) receives the number of
 * matches, and asks the host for it. */
TQ_API unsigned int TQIGetListEntry(TQIControlStruct *control, const char *schema,
                                    const TQQualifierStruct *qualifier,
                                    const TQEntryListFieldList *listFields,
                                    const TQSortList *sortList, unsigned int firstEntry,
                                    unsigned int maxEntries, TqBoolean localeFlag,
                                    TQEntryListList *entries, unsigned int *matchCount,
                                    TQStatusList *status) TQ_NOEXCEPT;
/* As TQIGetListEntry, the entries with the values of their fields
 * (entries optional). */
TQ_API unsigned int TQIGetListEntryWithFields(TQIControlStruct *control, const char *schema,
                                              const TQQualifierStruct *qualifier,
                                              const TQEntryListFieldList *listFields,
                                              const TQSortList *sortList, unsigned int firstEntry,
                                              unsigned int maxEntries, TqBoolean localeFlag,
                                              TQEntryListFieldValueList *entries,
                                              unsigned int *matchCount,
                                              TQStatusList *status) TQ_NOEXCEPT;
/* Reads several entries. The list of entry-id lists is shared with the
 * request, not copied. exists is required (without it: error 292);
 * valueLists (optional) receives one field-value list per entry. */
TQ_API unsigned int TQIGetMultipleEntries(TQIControlStruct *control, const char *schema,
                                          const TQEntryIdListList *entryIdLists,
                                          const TQInternalIdList *fieldIds, TQBooleanList *exists,
                                          TQFieldValueListList *valueLists,
                                          TQStatusList *status) TQ_NOEXCEPT;
/* Services an entry: input values in, the wanted fields out. The reply's
 * entries are merged also when the host fails. */
TQ_API unsigned int TQIServiceEntry(TQIControlStruct *control, const char *schema,
                                    const TQEntryIdList *entryIds,
                                    const TQFieldValueList *inputValues,
                                    const TQInternalIdList *fieldIds,
                                    TQFieldValueList *outputValues,
                                    TQStatusList *status) TQ_NOEXCEPT;
/* Runs a process on the server (see the note above). returnStatus and
 * output are optional; output receives a terminated text the caller frees.
 * No command: error 117. */
TQ_API unsigned int TQIExecuteProcess(TQIControlStruct *control, const char *command,
                                      int *returnStatus, char **output,
                                      TQStatusList *status) TQ_NOEXCEPT;
/* Reads a large object into locator, whose type must be TQ_LOC_BUFFER
 * (else error 8700): on success u.buf holds a malloc'd buffer the caller
 * frees (terminated one byte past the size) and its size. The reply's
 * entries are merged also when the host fails. */
TQ_API unsigned int TQIGetEntryBLOB(TQIControlStruct *control, const char *schema,
                                    const TQEntryIdList *entryIds, unsigned int fieldId,
                                    TQLocStruct *locator, TQStatusList *status) TQ_NOEXCEPT;

/* ---- User, group, role and application-state calls ---------------------------- */

/* Hooked calls (every step of the frame). Names copied into the requests'
 * 255-byte members (user, application and state names) must fit with their
 * terminator: a name of 255 bytes or more is refused with error 180 (the
 * appended text names the argument) before any hook or host procedure runs,
 * never cut. A null name is sent as the empty one. Passwords are referenced;
 * the host must authorise the caller before it answers for another user and
 * must never trace a password. List outs are optional unless said: when
 * given their count is set to 0 first and they receive the reply's list
 * (the caller releases it with its FreeTQ* routine). */
#define TQI_WORD_GET_LIST_GROUP 959
#define TQI_WORD_GET_LIST_USER 960
#define TQI_WORD_VERIFY_USER 961
#define TQI_WORD_GET_LIST_ROLE 1038
#define TQI_WORD_GET_LIST_APPLICATION_STATE 1039
#define TQI_WORD_GET_APPLICATION_STATE 1040
#define TQI_WORD_SET_APPLICATION_STATE 1041
#define TQI_WORD_GET_APPLICATION_MESSAGES 1042
#define TQI_CALL_VERIFY_USER 32
#define TQI_CALL_GET_LIST_GROUP 33
#define TQI_CALL_GET_LIST_USER 46
#define TQI_CALL_GET_LIST_ROLE 126
#define TQI_CALL_GET_LIST_APPLICATION_STATE 127
#define TQI_CALL_GET_APPLICATION_STATE 128
#define TQI_CALL_SET_APPLICATION_STATE 129
#define TQI_CALL_GET_APPLICATION_MESSAGES 132

/* The groups of a user: user name into the request's 255-byte user name,
 * password referenced; groups receives the reply's group list. */
TQ_API unsigned int TQIGetListGroup(TQIControlStruct *control, const char *user,
                                    const char *password, TQGroupInfoList *groups,
                                    TQStatusList *status) TQ_NOEXCEPT;
/* Lists users: list kind (0 to 2) and changed-since time copied into the
 * request. users is required (without it error 105); a kind above 2 gives
 * error 235; neither check calls the host or a hook. */
TQ_API unsigned int TQIGetListUser(TQIControlStruct *control, unsigned int listType,
                                   TqTimestamp changedSince, TQUserInfoList *users,
                                   TQStatusList *status) TQ_NOEXCEPT;
/* Verifies the identity in the control record (the request is the control
 * block alone). Each flag output given is cleared first and receives the
 * reply's flag of its place. */
TQ_API unsigned int TQIVerifyUser(TQIControlStruct *control, TqBoolean *firstFlag,
                                  TqBoolean *secondFlag, TqBoolean *thirdFlag,
                                  TQStatusList *status) TQ_NOEXCEPT;
/* The roles of a user in an application: both names into their 255-byte
 * members, password referenced; roles receives the reply's role list. */
TQ_API unsigned int TQIGetListRole(TQIControlStruct *control, const char *application,
                                   const char *user, const char *password, TQRoleInfoList *roles,
                                   TQStatusList *status) TQ_NOEXCEPT;
/* The application state names; states receives the reply's name list. */
TQ_API unsigned int TQIGetListApplicationState(TQIControlStruct *control, TQNameList *states,
                                               TQStatusList *status) TQ_NOEXCEPT;
/* The current state of an application: state (255 bytes, optional)
 * receives at most 254 bytes of the reply's state name, never half a
 * character, and a terminator in byte 254 (the reply's array need not be
 * terminated). */
TQ_API unsigned int TQIGetApplicationState(TQIControlStruct *control, const char *application,
                                           char *state, TQStatusList *status) TQ_NOEXCEPT;
/* Sets the state of an application. A definition-changing call: a refusal
 * of the host's check adds 9905 "TQISetApplicationState - Cache Changing
 * call from a Non-Admin thread". A host failure adds 9905
 * "TQISetApplicationState" and writes nothing back. */
TQ_API unsigned int TQISetApplicationState(TQIControlStruct *control, const char *application,
                                           const char *state, TQStatusList *status) TQ_NOEXCEPT;
/* The messages of an application: messages receives the reply's list of
 * entry ids. */
TQ_API unsigned int TQIGetApplicationMessages(TQIControlStruct *control, const char *application,
                                              TQEntryIdList *messages,
                                              TQStatusList *status) TQ_NOEXCEPT;

/* ---- Workflow-internal entry calls --------------------------------------------- */

/* Calls for code the server's workflow runs while it processes a request.
 * They take no control record and carry no identity: they read, create,
 * change and delete entries without a user (the host must only offer them
 * to its own workflow). No hook runs; each hands a request record of its
 * own to the host procedure of its word. The caller's status list is not
 * emptied: the host's entries are merged into what it holds, on failure
 * too (before 9905 with the call's name). Names are referenced; a null list
 * leaves the request's list empty. Returns 4 without a status list, the
 * result of a failing checked copy (300 when memory runs out: nothing is
 * added and the host is not called), else the type of the first entry. */
#define TQI_WORD_WF_SET_CURR_ENTRY 1075
#define TQI_WORD_WF_SET_ENTRY 1076
#define TQI_WORD_WF_CREATE_ENTRY 1077
#define TQI_WORD_WF_GET_LIST_ENTRY_WITH_FIELDS 1078
#define TQI_WORD_WF_GET_ENTRY 1083
#define TQI_WORD_WF_DELETE_ENTRY 1084
#define TQI_WORD_WF_SET_FILTER_PHASING 1092
#define TQI_WORD_WF_FILTER_API 1093

/* Creates an entry: schema referenced, values copied (checked: a failed
 * copy ends the call with its result), option copied. entryId (16 bytes, optional) receives the
 * new id, terminated; a failure leaves it untouched. */
TQ_API unsigned int TQIWfCreateEntry(const char *schema, const TQFieldValueList *values,
                                     char *entryId, unsigned int option,
                                     TQStatusList *status) TQ_NOEXCEPT;
/* Sets the values of the entry the workflow works on (values copied as in
 * TQIWfCreateEntry; option copied). */
TQ_API unsigned int TQIWfSetCurrEntry(const TQFieldValueList *values, unsigned int option,
                                      TQStatusList *status) TQ_NOEXCEPT;
/* Changes an entry: values copied (as in TQIWfCreateEntry), then the entry
 * ids (checked copy); option copied. */
TQ_API unsigned int TQIWfSetEntry(const char *schema, const TQEntryIdList *entryIds,
                                  const TQFieldValueList *values, unsigned int option,
                                  TQStatusList *status) TQ_NOEXCEPT;
/* Reads an entry: entry ids and wanted field ids copied (checked); the
 * request asks for values (1) when values is given, which receives them. */
TQ_API unsigned int TQIWfGetEntry(const char *schema, const TQEntryIdList *entryIds,
                                  const TQInternalIdList *fieldIds, TQFieldValueList *values,
                                  TQStatusList *status) TQ_NOEXCEPT;
/* Deletes an entry: entry ids copied (checked), option copied. */
TQ_API unsigned int TQIWfDeleteEntry(const char *schema, const TQEntryIdList *entryIds,
                                     unsigned int option, TQStatusList *status) TQ_NOEXCEPT;
/* Lists entries with their fields. The qualifier record is shared by value
 * (its nested parts stay the caller's); list fields and sort list copied
 * (checked); first, maximum and the boolean copied; the request's mask has
 * 1 when entries is given and 2 when matchCount is given. entries receives
 * the rows (without it they are released); matchCount the number of
 * matches. */
TQ_API unsigned int TQIWfGetListEntryWithFields(const char *schema,
                                                const TQQualifierStruct *qualifier,
                                                const TQEntryListFieldList *listFields,
                                                const TQSortList *sortList,
                                                unsigned int firstEntry, unsigned int maxEntries,
                                                TqBoolean localeFlag,
                                                TQEntryListFieldValueList *entries,
                                                unsigned int *matchCount,
                                                TQStatusList *status) TQ_NOEXCEPT;
/* Sets the filter phasing value. */
TQ_API unsigned int TQIWfSetFilterPhasing(unsigned int phasing, TQStatusList *status) TQ_NOEXCEPT;
/* Calls a filter service: name referenced, values copied (checked);
 * outValues (optional) receives the reply's values. */
TQ_API unsigned int TQIWfFilterAPI(const char *service, const TQValueList *values,
                                   TQValueList *outValues, TQStatusList *status) TQ_NOEXCEPT;

/* ---- Field calls --------------------------------------------------------------- */

/* TQIGetField to TQIGetMultipleFields are hooked calls; TQIWfGetField and
 * TQIWfGetListField are the workflow forms: no control record (the
 * request's control block stays zero, nothing is written back), no hook,
 * no identity (the host offers them to its own workflow only). Names and
 * texts are referenced: in-process they have no bound, although the wire
 * bounds them. Set, create and delete ask the host's definition-change
 * check first ("<call> - Cache Changing call from a Non-Admin thread").
 * Deep copies that fail end the call with 300 before the host is called.
 * Names handed back (field name, owner, last changer: 255-byte buffers)
 * hold at most 254 bytes and a terminator. */
#define TQI_WORD_GET_FIELD 931
#define TQI_WORD_SET_FIELD 932
#define TQI_WORD_CREATE_FIELD 933
#define TQI_WORD_DELETE_FIELD 934
#define TQI_WORD_GET_LIST_FIELD 935
#define TQI_WORD_GET_LIST_FIELD_NAME 936
#define TQI_WORD_GET_MULTIPLE_FIELDS 937
#define TQI_WORD_WF_GET_FIELD 1088 /* called with the request and the reply only */
#define TQI_WORD_WF_GET_LIST_FIELD 1090
#define TQI_CALL_GET_FIELD 12
#define TQI_CALL_SET_FIELD 13
#define TQI_CALL_CREATE_FIELD 14
#define TQI_CALL_GET_LIST_FIELD 15
#define TQI_CALL_DELETE_FIELD 43
#define TQI_CALL_GET_LIST_FIELD_NAME 60
#define TQI_CALL_GET_MULTIPLE_FIELDS 79

/* Reads a field. Every out is optional; the request's mask asks for 1
 * mapping, 2 default value, 4 permissions, 8 limits, 16 display list, 32
 * help text, 64 change text, 128 owner, 256 last changer by the outs given.
 * fieldName receives the reply's name, or the field id in decimal when the
 * reply's is empty; mapping, default value, permissions, limits, display
 * list and properties are moved to the caller (FreeTQ* routines); the two
 * texts are moved, terminated within the reply's count (free()); the rest
 * copied. */
TQ_API unsigned int TQIGetField(TQIControlStruct *control, const char *schema,
                                TqInternalId fieldId, char *fieldName,
                                TQFieldMappingStruct *mapping, unsigned int *dataType,
                                unsigned int *option1, unsigned int *option2,
                                unsigned int *option3, TQValueStruct *defaultValue,
                                TQPermissionList *permissions, TQFieldLimitStruct *limits,
                                TQDisplayInstanceList *displayList, char **helpText,
                                TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                                char **changeText, TQPropList *properties,
                                TQStatusList *status) TQ_NOEXCEPT;
/* As TQIGetField without control record and property list. */
TQ_API unsigned int TQIWfGetField(const char *schema, TqInternalId fieldId, char *fieldName,
                                  TQFieldMappingStruct *mapping, unsigned int *dataType,
                                  unsigned int *option1, unsigned int *option2,
                                  unsigned int *option3, TQValueStruct *defaultValue,
                                  TQPermissionList *permissions, TQFieldLimitStruct *limits,
                                  TQDisplayInstanceList *displayList, char **helpText,
                                  TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                                  char **changeText, TQStatusList *status) TQ_NOEXCEPT;
/* Changes a field: each argument given sets its bit of the request's mask
 * (1 name, 2 option, 4 create mode, 8 default value, 16 permissions, 32
 * limits, 64 display list, 128 help text, 256 owner, 512 change text, 1024
 * mapping, 2048 third value, 4096 bit 0 of flags, 8192 properties); absent
 * texts are sent empty. The default value, permissions, limits, display list
 * and properties are deep-copied (a character, diary or display value
 * without text is sent as no value); the mapping is shared by value.
 * Checks, in order: nothing to change (no argument but flags): warning 54;
 * option 0 or above 4: 118; create mode not 1 or 2: 119; a character
 * default longer than 255: 180. */
TQ_API unsigned int TQISetField(TQIControlStruct *control, const char *schema,
                                TqInternalId fieldId, const char *fieldName,
                                const TQFieldMappingStruct *mapping, const unsigned int *option,
                                const unsigned int *createMode, const unsigned int *option3,
                                const TQValueStruct *defaultValue,
                                const TQPermissionList *permissions,
                                const TQFieldLimitStruct *limits,
                                const TQDisplayInstanceList *displayList, const char *helpText,
                                const char *owner, const char *changeText, unsigned int flags,
                                const TQPropList *properties, TQStatusList *status) TQ_NOEXCEPT;
/* Creates a field: *fieldId (required, else 178) is sent and receives the
 * new field's id. Copies as for TQISetField (a null mapping sends type 0,
 * absent texts are sent empty).
 * Checks, in order: option (118), create mode (119), field id (178), data
 * type 2 to 43 (110), a default of non-zero type for data type 11, 33, 34
 * or 42 (111), a character or display default longer than 255 (180), a
 * default type neither 0, 1 nor the data type (166). */
TQ_API unsigned int TQICreateField(TQIControlStruct *control, const char *schema,
                                   TqInternalId *fieldId, TqBoolean idFlag, const char *fieldName,
                                   const TQFieldMappingStruct *mapping, unsigned int dataType,
                                   unsigned int option, unsigned int createMode,
                                   unsigned int option3, const TQValueStruct *defaultValue,
                                   const TQPermissionList *permissions,
                                   const TQFieldLimitStruct *limits,
                                   const TQDisplayInstanceList *displayList, const char *helpText,
                                   const char *owner, const char *changeText,
                                   const TQPropList *properties, TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIDeleteField(TQIControlStruct *control, const char *schema,
                                   TqInternalId fieldId, unsigned int option,
                                   TQStatusList *status) TQ_NOEXCEPT;
/* The ids of a schema's fields: ids is required (else 105); the property
 * list is shared with the request. */
TQ_API unsigned int TQIGetListField(TQIControlStruct *control, const char *schema,
                                    unsigned int fieldTypeMask, TqTimestamp changedSince,
                                    const TQPropList *properties, TQInternalIdList *ids,
                                    TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIWfGetListField(const char *schema, unsigned int fieldTypeMask,
                                      TqTimestamp changedSince, TQInternalIdList *ids,
                                      TQStatusList *status) TQ_NOEXCEPT;
/* The names of a schema's fields: names is required (else 105). */
TQ_API unsigned int TQIGetListFieldName(TQIControlStruct *control, const char *schema,
                                        TQNameList *names, TQStatusList *status) TQ_NOEXCEPT;
/* Reads several fields (the field ids deep-copied). exists is required
 * (else 292); every other out is optional and sets its bit of the request's
 * mask (1 ids, 2 names, 4 mappings, 8, 16 and 32 data types, first and
 * second options, 64 default values, 128 permissions, 256 limits, 512
 * display lists, 1024 help texts, 2048 times, 4096 owners, 8192 last
 * changers, 16384 change texts, 32768 third options, 131072 properties).
 * Lists are moved to the caller; the text lists become lists of text
 * pointers (no memory: the texts are released, the list left empty and
 * error 300 added). */
TQ_API unsigned int TQIGetMultipleFields(
    TQIControlStruct *control, const char *schema, const TQInternalIdList *fieldIds,
    TQBooleanList *exists, TQInternalIdList *ids, TQNameList *names,
    TQFieldMappingList *mappings, TQUnsignedIntList *dataTypes, TQUnsignedIntList *options1,
    TQUnsignedIntList *options2, TQUnsignedIntList *options3, TQValueList *defaultValues,
    TQPermissionListList *permissions, TQFieldLimitList *limits,
    TQDisplayInstanceListList *displayLists, TQTextStringList *helpTexts,
    TQTimestampList *changedTimes, TQAccessNameList *owners, TQAccessNameList *lastChangedBy,
    TQTextStringList *changeTexts, TQPropListList *propertyLists,
    TQStatusList *status) TQ_NOEXCEPT;

/* ---- Schema calls -------------------------------------------------------------- */

/* TQIGetSchema to TQIGetMultipleSchemas are hooked calls; TQIWfGetSchema
 * and TQIWfGetListSchema are the workflow forms (zero control block, no
 * hook, no identity, nothing written back). Names and texts are referenced
 * (no bound in-process). Set, create and delete ask the host's
 * definition-change check first. Deep copies that fail (also the duplicate
 * of an archive text) end the call with their result (300) before the host
 * is called, nothing added.
 *
 * Archive settings: the caller's TQArchiveInfoStruct has its target bits
 * (1 a schema named inline, 4 or 8 a text) and two flags 0x20 and 0x40 in
 * one archive type; the request and reply carry the target bits as the
 * target's kind and the flags as a number (1 for 0x20, plus 2 for 0x40).
 * Each call converts between the two; a text target is duplicated into the
 * request and moved out of the reply. */
#define TQI_WORD_GET_SCHEMA 926
#define TQI_WORD_SET_SCHEMA 927
#define TQI_WORD_CREATE_SCHEMA 928
#define TQI_WORD_DELETE_SCHEMA 929
#define TQI_WORD_GET_LIST_SCHEMA 930
#define TQI_WORD_GET_MULTIPLE_SCHEMAS 1014
#define TQI_WORD_WF_GET_SCHEMA 1089
#define TQI_WORD_WF_GET_LIST_SCHEMA 1091
#define TQI_CALL_GET_SCHEMA 7
#define TQI_CALL_SET_SCHEMA 8
#define TQI_CALL_CREATE_SCHEMA 9
#define TQI_CALL_DELETE_SCHEMA 10
#define TQI_CALL_GET_LIST_SCHEMA 11
#define TQI_CALL_GET_MULTIPLE_SCHEMAS 86

/* Reads a schema. Every out is optional; those given are emptied first.
 * The request's mask asks for 1 compound schema, 2 permissions, 4 id list,
 * 8 list fields, 16 sort list, 32 indexes, 64 help text, 128 change text,
 * 256 properties, 512 archive, 1024 audit, 2048 owner, 4096 last changer
 * by the outs given. Lists, compound schema and audit settings are moved to
 * the caller (the second permission list of the reply); the archive is
 * converted; the names (255-byte buffers) get at most 254 bytes and a
 * terminator; the two texts are moved, terminated within their count. */
TQ_API unsigned int TQIGetSchema(TQIControlStruct *control, const char *name,
                                 TQCompoundSchema *compound, TQSchemaInheritanceList *inheritance,
                                 TQPermissionList *permissions, TQInternalIdList *idList,
                                 TQEntryListFieldList *listFields, TQSortList *sortList,
                                 TQIndexList *indexes, TQArchiveInfoStruct *archive,
                                 TQAuditInfoStruct *audit, char *extraName, char **helpText,
                                 TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                                 char **changeText, TQPropList *properties,
                                 TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIWfGetSchema(const char *name, TQCompoundSchema *compound,
                                   TQSchemaInheritanceList *inheritance,
                                   TQPermissionList *permissions, TQInternalIdList *idList,
                                   TQEntryListFieldList *listFields, TQSortList *sortList,
                                   TQIndexList *indexes, TQArchiveInfoStruct *archive,
                                   TQAuditInfoStruct *audit, char *extraName, char **helpText,
                                   TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                                   char **changeText, TQPropList *properties,
                                   TQStatusList *status) TQ_NOEXCEPT;
/* Changes a schema. Mask bits: 1 new name (given, not empty and not the
 * name; else sent empty), 2 compound schema (shared by value), 4
 * permissions, 8 id list, 16 list fields, 32 sort list, 64 indexes, 1024
 * properties (deep copies), 128 help text, 256 owner, 512 change text,
 * 2048 extra name (referenced, empty when absent), 4096 archive
 * (converted), 8192 audit (shared by value). ignored1 and ignored2 are not
 * read. Nothing to change: warning 54, no host call. */
TQ_API unsigned int TQISetSchema(TQIControlStruct *control, const char *name, const char *newName,
                                 const TQCompoundSchema *compound, const void *ignored1,
                                 const TQPermissionList *permissions,
                                 const TQInternalIdList *idList,
                                 const TQEntryListFieldList *listFields,
                                 const TQSortList *sortList, const TQIndexList *indexes,
                                 const TQArchiveInfoStruct *archive,
                                 const TQAuditInfoStruct *audit, const char *extraName,
                                 const char *helpText, const char *owner, const char *changeText,
                                 const TQPropList *properties, const void *ignored2,
                                 TQStatusList *status) TQ_NOEXCEPT;
/* Creates a schema; the compound schema is required (without it 9905
 * "TQICreateSchema - no compound schema", no host call). Copies as for
 * TQISetSchema (absent texts sent empty), without a mask. */
TQ_API unsigned int TQICreateSchema(TQIControlStruct *control, const char *name,
                                    const TQCompoundSchema *compound, const void *ignored,
                                    const TQPermissionList *permissions,
                                    const TQInternalIdList *idList,
                                    const TQEntryListFieldList *listFields,
                                    const TQSortList *sortList, const TQIndexList *indexes,
                                    const TQArchiveInfoStruct *archive,
                                    const TQAuditInfoStruct *audit, const char *extraName,
                                    const char *helpText, const char *owner,
                                    const char *changeText, const TQPropList *properties,
                                    TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIDeleteSchema(TQIControlStruct *control, const char *name,
                                    unsigned int option, TQStatusList *status) TQ_NOEXCEPT;
/* Lists schema names: names is required (else 105); name sent empty when
 * absent; id list and properties deep-copied. A name of the reply too long
 * for a 255-byte slot empties the list and adds its conversion code (type
 * 2); the list is still handed back. */
TQ_API unsigned int TQIGetListSchema(TQIControlStruct *control, TqTimestamp changedSince,
                                     unsigned int schemaType, const char *name,
                                     const TQInternalIdList *idList, const TQPropList *properties,
                                     TQNameList *names, TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIWfGetListSchema(TqTimestamp changedSince, unsigned int schemaType,
                                       const char *name, const TQInternalIdList *idList,
                                       const TQPropList *properties, TQNameList *names,
                                       TQStatusList *status) TQ_NOEXCEPT;
/* Reads several schemas: names and schema types deep-copied, the id list
 * (optional) deep-copied into a list of the request's own. Every out is
 * optional and sets its mask bit (1 existence, 2 names, 4 compounds, 8
 * permissions, 16 id lists, 32 list fields, 64 sort lists, 128 indexes, 256
 * extra names, 512 help texts, 1024 times, 2048 owners, 4096 last changers,
 * 8192 change texts, 16384 properties, 32768 archives, 65536 audits; the
 * inheritance lists have none). Lists are moved; archives converted into a
 * new array; text lists become lists of text pointers (no memory: empty
 * list and error 300). */
TQ_API unsigned int TQIGetMultipleSchemas(
    TQIControlStruct *control, TqTimestamp changedSince, const TQUnsignedIntList *schemaTypes,
    const TQNameList *names, const TQInternalIdList *idList, TQBooleanList *exists,
    TQNameList *schemaNames, TQCompoundSchemaList *compounds,
    TQSchemaInheritanceListList *inheritances, TQPermissionListList *permissions,
    TQInternalIdListList *idLists, TQEntryListFieldListList *listFields,
    TQSortListList *sortLists, TQIndexListList *indexLists, TQArchiveInfoList *archives,
    TQAuditInfoList *audits, TQNameList *extraNames, TQTextStringList *helpTexts,
    TQTimestampList *changedTimes, TQAccessNameList *owners, TQAccessNameList *lastChangedBys,
    TQTextStringList *changeTexts, TQPropListList *propertyLists,
    TQStatusList *status) TQ_NOEXCEPT;

/* ---- Multi-schema query ------------------------------------------------------- */

#define TQI_WORD_GET_LIST_ENTRY_WITH_MULTI_SCHEMA_FIELDS 1054
#define TQI_CALL_GET_LIST_ENTRY_WITH_MULTI_SCHEMA_FIELDS 171

/* Lists the rows of a query over several sources (forms, nested and
 * recursive queries). The sources, fields, sort list, qualifier, second
 * field list and second qualifier are copied for the host (a null
 * qualifier as an empty one). rows (optional) receives the rows, which the
 * caller releases with FreeTQMultiSchemaFieldFuncValueListList; its count
 * is 0 until then. matchCount (optional) receives the number of matches.
 * A copy that fails adds an error whose number is the copy's result; a
 * host failure merges the host's entries, then adds 9905. */
TQ_API unsigned int TQIGetListEntryWithMultiSchemaFields(
    TQIControlStruct *control, const TQMultiSchemaFuncQueryFromList *sources,
    const TQMultiSchemaFieldFuncList *fields, const TQMultiSchemaQualifierStruct *qualifier,
    const TQMultiSchemaSortList *sortList, unsigned int firstEntry, unsigned int maxEntries,
    TqBoolean localeFlag, const TQMultiSchemaFieldIdList *secondFields,
    const TQMultiSchemaFuncQualifierStruct *secondQualifier,
    TQMultiSchemaFieldFuncValueListList *rows, unsigned int *matchCount,
    TQStatusList *status) TQ_NOEXCEPT;

/* ---- Definition calls ---------------------------------------------------------- */

/* Deletes an escalation. A definition-changing call: the host's
 * cacheChangeAllowed check runs first, and a refusal adds 9905
 * "TQIDeleteEscalation - Cache Changing call from a Non-Admin thread". */
TQ_API unsigned int TQIDeleteEscalation(TQIControlStruct *control, const char *name,
                                        unsigned int option, TQStatusList *status) TQ_NOEXCEPT;

/* ---- Filter calls --------------------------------------------------------------- */

/* Word numbers and call numbers of the filter, active-link and candidate
 * calls. */
#define TQI_WORD_GET_FILTER 943
#define TQI_WORD_SET_FILTER 944
#define TQI_WORD_CREATE_FILTER 945
#define TQI_WORD_DELETE_FILTER 946
#define TQI_WORD_GET_LIST_FILTER 947
#define TQI_WORD_GET_MULTIPLE_FILTERS 1017
#define TQI_WORD_GET_LIST_EXT_SCHEMA_CANDIDATES 1018
#define TQI_WORD_GET_MULTIPLE_EXT_FIELD_CANDIDATES 1019
#define TQI_WORD_GET_ACTIVE_LINK 953
#define TQI_WORD_SET_ACTIVE_LINK 954
#define TQI_WORD_GET_MULTIPLE_ACTIVE_LINKS 955
#define TQI_WORD_CREATE_ACTIVE_LINK 956
#define TQI_WORD_DELETE_ACTIVE_LINK 957
#define TQI_WORD_GET_LIST_ACTIVE_LINK 958
#define TQI_CALL_GET_FILTER 21
#define TQI_CALL_SET_FILTER 22
#define TQI_CALL_CREATE_FILTER 23
#define TQI_CALL_DELETE_FILTER 24
#define TQI_CALL_GET_LIST_FILTER 25
#define TQI_CALL_GET_MULTIPLE_FILTERS 83
#define TQI_CALL_GET_LIST_EXT_SCHEMA_CANDIDATES 106
#define TQI_CALL_GET_MULTIPLE_EXT_FIELD_CANDIDATES 107
#define TQI_CALL_GET_ACTIVE_LINK 38
#define TQI_CALL_SET_ACTIVE_LINK 39
#define TQI_CALL_CREATE_ACTIVE_LINK 40
#define TQI_CALL_DELETE_ACTIVE_LINK 41
#define TQI_CALL_GET_LIST_ACTIVE_LINK 42
#define TQI_CALL_GET_MULTIPLE_ACTIVE_LINKS 82

/* Texts passed to the filter and active-link calls (names, help and change
 * texts, handler names) are referenced by the request, not copied, and have
 * no bound in-process although the wire bounds them: the host must bound
 * them itself. Workflow connections travel to the host as text-string
 * lists; a name that does not fit a 255-byte slot on the way back adds
 * error 103 (memory: 154), and the connection is handed over empty.
 * Texts handed back are terminated: inline names are copied into the
 * caller's 255-byte buffers with their bound, counted texts are handed out
 * as malloc'd terminated texts. Reply members no output takes are
 * released. */

/* Reads a filter. Every output is optional; the list, text and structure
 * outputs are emptied first (before the status check), the three name
 * buffers (255 bytes each) after it. The host is asked (mask) only for the
 * qualifier, action lists, help and change texts, properties, owner and
 * last changer whose outputs are given. */
TQ_API unsigned int TQIGetFilter(TQIControlStruct *control, const char *name, unsigned int *order,
                                 TQWorkflowConnectStruct *schemas, unsigned int *operationMask,
                                 unsigned int *enable, TQQualifierStruct *qualifier,
                                 TQFilterActionList *actions, TQFilterActionList *elseActions,
                                 char **helpText, TqTimestamp *changedTime, char *owner,
                                 char *lastChangedBy, char **changeText, TQPropList *properties,
                                 unsigned int *errorOptions, char *errorHandler,
                                 TQStatusList *status) TQ_NOEXCEPT;
/* Changes a filter: every argument after name is optional (null:
 * unchanged) and sets its bit of the change mask. Nothing to change
 * (including the handler options and name): warning 54, no host call.
 * Order above 1000: 169; a connection of a kind other than 1: 8923;
 * operation mask above 127: 115; enable neither 0 nor 1: 251 (no host
 * call). The qualifier is shared with the request; action lists,
 * properties and the connection are copied (a failed copy returns its
 * result, 300, and calls nothing; a connection that cannot be turned into
 * its text-string form adds an error with the conversion's number, 154,
 * and calls nothing). */
TQ_API unsigned int TQISetFilter(TQIControlStruct *control, const char *name, const char *newName,
                                 const unsigned int *order, const TQWorkflowConnectStruct *schemas,
                                 const unsigned int *operationMask, const unsigned int *enable,
                                 const TQQualifierStruct *qualifier,
                                 const TQFilterActionList *actions,
                                 const TQFilterActionList *elseActions, const char *helpText,
                                 const char *owner, const char *changeText,
                                 const TQPropList *properties, const unsigned int *errorOptions,
                                 const char *errorHandler, TQStatusList *status) TQ_NOEXCEPT;
/* Creates a filter, with the range checks of TQISetFilter on order,
 * operation mask and enable. Null lists and texts are sent empty. */
TQ_API unsigned int TQICreateFilter(TQIControlStruct *control, const char *name,
                                    unsigned int order, const TQWorkflowConnectStruct *schemas,
                                    unsigned int operationMask, unsigned int enable,
                                    const TQQualifierStruct *qualifier,
                                    const TQFilterActionList *actions,
                                    const TQFilterActionList *elseActions, const char *helpText,
                                    const char *owner, const char *changeText,
                                    const TQPropList *properties, unsigned int errorOptions,
                                    const char *errorHandler, TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIDeleteFilter(TQIControlStruct *control, const char *name,
                                    unsigned int option, TQStatusList *status) TQ_NOEXCEPT;
/* Lists the filters of schema (null: all) changed since changedSince.
 * names is required (count 0 first; null: error 9905 "TQIGetListFilter -
 * required argument missing", no host call). */
TQ_API unsigned int TQIGetListFilter(TQIControlStruct *control, const char *schema,
                                     TqTimestamp changedSince, const TQPropList *properties,
                                     TQNameList *names, TQStatusList *status) TQ_NOEXCEPT;
/* Reads the filters of names (null or empty: all). Every output is
 * optional and emptied first; one mask bit per output, in order, from
 * exists (1) to propertyLists (0x4000). errorOptions and errorHandlers
 * are only emptied: the host is not asked for them. */
TQ_API unsigned int TQIGetMultipleFilters(
    TQIControlStruct *control, TqTimestamp changedSince, const TQNameList *names,
    TQBooleanList *exists, TQNameList *filterNames, TQUnsignedIntList *orders,
    TQWorkflowConnectList *schemaLists, TQUnsignedIntList *operationMasks,
    TQUnsignedIntList *enables, TQQualifierList *qualifiers, TQFilterActionListList *actionLists,
    TQFilterActionListList *elseActionLists, TQTextStringList *helpTexts,
    TQTimestampList *changedTimes, TQAccessNameList *owners, TQAccessNameList *lastChangedBy,
    TQTextStringList *changeTexts, TQPropListList *propertyLists, TQUnsignedIntList *errorOptions,
    TQNameList *errorHandlers, TQStatusList *status) TQ_NOEXCEPT;

/* ---- External candidate calls ----------------------------------------------------- */

/* Both merge the host's entries also when it fails; the failure text of
 * both is "TQIGetMultipleExtFieldCandidates". The outputs are optional and
 * emptied first. */
TQ_API unsigned int TQIGetListExtSchemaCandidates(TQIControlStruct *control,
                                                  unsigned int schemaType,
                                                  TQCompoundSchemaList *candidates,
                                                  TQStatusList *status) TQ_NOEXCEPT;
/* schema (null: a schema of kind 0) is shared with the request, not
 * copied; it stays the caller's. */
TQ_API unsigned int TQIGetMultipleExtFieldCandidates(TQIControlStruct *control,
                                                     const TQCompoundSchema *schema,
                                                     TQFieldMappingList *mappings,
                                                     TQFieldLimitList *limits,
                                                     TQUnsignedIntList *dataTypes,
                                                     TQStatusList *status) TQ_NOEXCEPT;

/* ---- Active link calls ------------------------------------------------------------- */

/* Reads an active link; as TQIGetFilter. Mask bits: ids 1, query 2,
 * actions 4, elseActions 8, helpText 16, changeDiary 32, props 64, owner
 * 128, lastChangedBy 256. */
TQ_API unsigned int TQIGetActiveLink(
    TQIControlStruct *control, const char *name, unsigned int *order,
    TQWorkflowConnectStruct *workflow, TQInternalIdList *ids, unsigned int *bitMask,
    TqInternalId *fieldId, TqInternalId *fieldId2, unsigned int *enable, TQQualifierStruct *query,
    TQActiveLinkActionList *actions, TQActiveLinkActionList *elseActions, char **helpText,
    TqTimestamp *changeTime, char *owner, char *lastChangedBy, char **changeDiary,
    TQPropList *props, unsigned int *optionWord, char *trailingName,
    TQStatusList *status) TQ_NOEXCEPT;
/* Changes an active link; as TQISetFilter (a change of the handler alone is
 * a change). Execute mask above 0x1FFFFF: 187; an empty id list: warning
 * 71, the call goes on (refused by the execute-mask or enable check, the
 * call reports the warning beside the error). The query and action lists are shared with the
 * request; ids, props and the connection are copied. */
TQ_API unsigned int TQISetActiveLink(
    TQIControlStruct *control, const char *name, const char *newName, const unsigned int *order,
    const TQWorkflowConnectStruct *workflow, const TQInternalIdList *ids,
    const unsigned int *bitMask, const TqInternalId *fieldId, const TqInternalId *fieldId2,
    const unsigned int *enable, const TQQualifierStruct *query,
    const TQActiveLinkActionList *actions, const TQActiveLinkActionList *elseActions,
    const char *helpText, const char *owner, const char *changeDiary, const TQPropList *props,
    const unsigned int *optionWord, const char *trailingName, TQStatusList *status) TQ_NOEXCEPT;
/* Creates an active link with the checks of TQISetActiveLink (a null or
 * empty id list: warning 71). actions is required (null: error 9905
 * "TQICreateActiveLink - required argument missing", no host call). */
TQ_API unsigned int TQICreateActiveLink(
    TQIControlStruct *control, const char *name, unsigned int order,
    const TQWorkflowConnectStruct *workflow, const TQInternalIdList *ids, unsigned int bitMask,
    const TqInternalId *fieldId, const TqInternalId *fieldId2, unsigned int enable,
    const TQQualifierStruct *query, const TQActiveLinkActionList *actions,
    const TQActiveLinkActionList *elseActions, const char *helpText, const char *owner,
    const char *changeDiary, const TQPropList *props, unsigned int optionWord,
    const char *trailingName, TQStatusList *status) TQ_NOEXCEPT;
/* Failure texts: "TQIDeleteActivelink". */
TQ_API unsigned int TQIDeleteActiveLink(TQIControlStruct *control, const char *name, int option,
                                        TQStatusList *status) TQ_NOEXCEPT;
/* As TQIGetListFilter. */
TQ_API unsigned int TQIGetListActiveLink(TQIControlStruct *control, const char *schema,
                                         TqTimestamp changedSince, const TQPropList *props,
                                         TQNameList *names, TQStatusList *status) TQ_NOEXCEPT;
/* As TQIGetMultipleFilters; mask bits 1 (exists) to 0x20000 (props);
 * optionWords and trailingNames are only emptied. Failure text:
 * "TQIGetMultipleActivelinks". */
TQ_API unsigned int TQIGetMultipleActiveLinks(
    TQIControlStruct *control, TqTimestamp changedSince, const TQNameList *names,
    TQBooleanList *exists, TQNameList *linkNames, TQUnsignedIntList *orders,
    TQWorkflowConnectList *workflows, TQInternalIdListList *idLists, TQUnsignedIntList *bitMasks,
    TQInternalIdList *fieldIds, TQInternalIdList *fieldIds2, TQUnsignedIntList *enables,
    TQQualifierList *queries, TQActiveLinkActionListList *actionLists,
    TQActiveLinkActionListList *elseActionLists, TQTextStringList *helpTexts,
    TQTimestampList *changeTimes, TQAccessNameList *owners, TQAccessNameList *lastChangedBy,
    TQTextStringList *changeDiaries, TQPropListList *props, TQUnsignedIntList *optionWords,
    TQNameList *trailingNames, TQStatusList *status) TQ_NOEXCEPT;

/* ---- Calls that need only their row and argument filling --------------------------- */

#define TQI_WORD_DELETE_CHAR_MENU 941
#define TQI_WORD_DELETE_MULTIPLE_FIELDS 973
#define TQI_WORD_GET_LIST_SQL 974
#define TQI_WORD_DELETE_VUI 984
#define TQI_WORD_DELETE_CONTAINER 996
#define TQI_WORD_GET_SERVER_PROPS 1069
#define TQI_WORD_LOAD_QUALIFIER_STRUCT 1073
#define TQI_WORD_CONVERT_KEYWORD_TO_VALUE 1079
#define TQI_WORD_CHECK_STRING_FOR_KEYWORD 1080
#define TQI_WORD_FLUSH_SQL 1081
#define TQI_WORD_WRITE_TRACE_LOG 1082
#define TQI_WORD_QUEUE_INTERNAL_CALL 1085
#define TQI_WORD_ADD_TIMED_CALL 1086
#define TQI_WORD_REMOVE_TIMED_CALL 1087
#define TQI_CALL_DELETE_CHAR_MENU 19
#define TQI_CALL_DELETE_MULTIPLE_FIELDS 56
#define TQI_CALL_GET_LIST_SQL 59
#define TQI_CALL_DELETE_VUI 65
#define TQI_CALL_DELETE_CONTAINER 77

/* Definition-changing deletions (the host's cacheChangeAllowed check runs
 * first): the name (or schema) is referenced, the option (view id) passed
 * unchanged; the field ids of TQIDeleteMultipleFields are copied (null:
 * an empty list; a failed copy returns 300 and calls nothing). */
TQ_API unsigned int TQIDeleteCharMenu(TQIControlStruct *control, const char *name,
                                      unsigned int option, TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIDeleteContainer(TQIControlStruct *control, const char *name,
                                       unsigned int option, TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIDeleteVUI(TQIControlStruct *control, const char *schema,
                                 TqInternalId viewId, TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIDeleteMultipleFields(TQIControlStruct *control, const char *schema,
                                            const TQInternalIdList *fieldIds, unsigned int option,
                                            TQStatusList *status) TQ_NOEXCEPT;
/* Runs an SQL statement on the server's database (sqlCommand referenced,
 * null: the empty text) and lists at most maxEntries rows. rows (optional,
 * emptied first) receives the rows; matchCount (optional) asks the host for
 * the number of matches and receives it. The statement is the caller's:
 * the host must authorise the caller and must not run text taken from
 * untrusted input. */
TQ_API unsigned int TQIGetListSQL(TQIControlStruct *control, const char *sqlCommand,
                                  unsigned int maxEntries, TQValueListList *rows,
                                  unsigned int *matchCount, TQStatusList *status) TQ_NOEXCEPT;
/* The server's properties named by propertyIds (copied; null: all the host
 * gives). properties (optional, emptied first) receives them. No hooks;
 * the reply's entries are merged also when the host fails. */
TQ_API unsigned int TQIGetServerProps(TQIControlStruct *control,
                                      const TQUnsignedIntList *propertyIds, TQPropList *properties,
                                      TQStatusList *status) TQ_NOEXCEPT;
/* Asks the host to parse qualifierText for schema (name2: the host's second
 * name); qualifier (optional, emptied first) receives the parsed
 * qualifier. Keeps what the status list held. The reply has no control
 * block: the record's first members are not written back. */
TQ_API unsigned int TQITQLoadQualifierStruct(TQIControlStruct *control, const char *schema,
                                             const char *name2, const char *qualifierText,
                                             TQQualifierStruct *qualifier,
                                             TQStatusList *status) TQ_NOEXCEPT;
/* Keyword calls and the SQL flush: no control block, so no identity (the
 * host must restrict who may call them). They keep what the status list
 * held. value (optional, emptied first) receives the keyword's value; the
 * value passed to TQICheckStringForKeyword is shared with the request. */
TQ_API unsigned int TQIConvertKeyWordToValue(unsigned int keyword, TQValueStruct *value,
                                             TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQICheckStringForKeyword(const char *text, const TQValueStruct *value,
                                             const char *secondText,
                                             TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQITqFlushSQL(unsigned int number, TQStatusList *status) TQ_NOEXCEPT;
/* Writes to the host's trace log: the numbers, flags and text (null: the
 * empty text) go into the request as given; entries (optional) is shared
 * with the request, not copied. The host procedure takes request and reply
 * only; keeps what the status list held. */
TQ_API unsigned int TQIWriteTraceLog(TQIControlStruct *control, int number1, int number2,
                                     TqBoolean flag1, const TQStatusList *entries,
                                     TqBoolean flag2, const char *text, unsigned int number3,
                                     TQStatusList *status) TQ_NOEXCEPT;
/* Internal calls (no hooks; the reply's entries are merged also when the
 * host fails; the host procedure takes request and reply only): queue an
 * internal call of the three numbers; add a timed call of the three texts
 * (null: the empty text) at when, handle (optional, 0 first) receiving its
 * handle; remove the timed call of a handle. */
TQ_API unsigned int TQIQueueInternalCall(TQIControlStruct *control, int number1, int number2,
                                         int number3, TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIAddTimedCall(TQIControlStruct *control, const char *text1,
                                    const char *text2, const char *text3, TqTimestamp when,
                                    int *handle, TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQIRemovedTimedCall(TQIControlStruct *control, int handle,
                                        TQStatusList *status) TQ_NOEXCEPT;

#define TQI_WORD_GET_LIST_CHAR_MENU 942
#define TQI_WORD_GET_LIST_ESCALATION 952
#define TQI_WORD_END_CLIENT_MANAGED_TRANSACTION 1095
#define TQI_WORD_CREATE_OVERLAY 1116
#define TQI_WORD_CREATE_OVERLAY_FROM_OBJECT 1117
#define TQI_CALL_GET_LIST_CHAR_MENU 20
#define TQI_CALL_GET_LIST_ESCALATION 52
#define TQI_CALL_CREATE_OVERLAY 197
#define TQI_CALL_CREATE_OVERLAY_FROM_OBJECT 198

/* Reads the server information items named by requests (copied); info
 * (optional, emptied first) receives the items. */
TQ_API unsigned int TQIGetServerInfo(TQIControlStruct *control,
                                     const TQServerInfoRequestList *requests,
                                     TQServerInfoList *info, TQStatusList *status) TQ_NOEXCEPT;
/* Lists the character menus changed since changedSince that the schemas
 * and active links of the two name lists (copied; null: none) use, with
 * the properties (copied). names is required (emptied first; null: error
 * 9905 "TQIGetListCharMenu - required argument missing", no host call); a
 * name too long for a slot adds error 103 and leaves it empty. */
TQ_API unsigned int TQIGetListCharMenu(TQIControlStruct *control, TqTimestamp changedSince,
                                       const TQNameList *schemas, const TQNameList *activeLinks,
                                       const TQPropList *properties, TQNameList *names,
                                       TQStatusList *status) TQ_NOEXCEPT;
/* Lists the escalations of schema (null: all); as TQIGetListFilter. */
TQ_API unsigned int TQIGetListEscalation(TQIControlStruct *control, const char *schema,
                                         TqTimestamp changedSince, const TQPropList *properties,
                                         TQNameList *names, TQStatusList *status) TQ_NOEXCEPT;
/* Ends the client-managed transaction with the host's endAction. No hooks;
 * keeps what the status list held and merges the host's entries also when
 * it fails. */
TQ_API unsigned int TQIEndClientManagedTransaction(TQIControlStruct *control,
                                                   unsigned int endAction,
                                                   TQStatusList *status) TQ_NOEXCEPT;
/* Create an overlay of object (or of the pair of objects), both required
 * (null: error 9905 "<call> - required argument missing", no host call).
 * Definition-changing: the host's check runs first. The objects' names and
 * the text (null: the empty text) are referenced. name (255 bytes,
 * optional) is emptied first and receives the overlay's name, cut at 254
 * bytes and terminated; id (optional, 0 first) its id. */
TQ_API unsigned int TQICreateOverlay(TQIControlStruct *control, const TqOverlaidStruct *object,
                                     const char *text, char *name, TqInternalId *id,
                                     TQStatusList *status) TQ_NOEXCEPT;
TQ_API unsigned int TQICreateOverlayFromObject(TQIControlStruct *control,
                                               const TqOverlaidStruct *object,
                                               const TqOverlaidStruct *secondObject,
                                               const char *text, char *name, TqInternalId *id,
                                               TQStatusList *status) TQ_NOEXCEPT;

#define TQI_WORD_IMPORT 963
#define TQI_CALL_IMPORT 35

/* Imports definitions from importText (required, null: error 9905
 * "TQIImport - required argument missing"; referenced and sent with its
 * terminator counted in): only the objects of items (copied; null: all)
 * with the host's option. Definition-changing: the host's check runs
 * first. A failed copy returns 300, a name too long for the wire 103;
 * neither calls the host. The two further texts of the request are
 * empty. */
TQ_API unsigned int TQIImport(TQIControlStruct *control, const TQStructItemList *items,
                              const char *importText, unsigned int option,
                              TQStatusList *status) TQ_NOEXCEPT;

#define TQI_WORD_EXPORT 962
#define TQI_CALL_EXPORT 34

/* Exports the definitions of items (copied; null: all the host gives)
 * under displayName (null: the empty text) with the host's option. lock
 * (optional) is copied into the request and wiped after the call.
 * exportText is required (null: error 9905 "TQIExport - required argument
 * missing", no host call); it is set to null first and receives the
 * export, decompressed when the host sent it compressed, terminated, for
 * the caller to free. A reply without bytes: 9905 "TQIExport -- output
 * buffer NULL"; bytes that do not hold what their header says or do not
 * decompress: error 160 "TQIExport". */
TQ_API unsigned int TQIExport(TQIControlStruct *control, const TQStructItemList *items,
                              const char *displayName, unsigned int option,
                              const TqWorkflowLockStruct12 *lock, char **exportText,
                              TQStatusList *status) TQ_NOEXCEPT;

/* 1 when both lists are given, have the same count and the same ids in the
 * same order (compared as texts of at most 16 bytes); else 0. */
TQ_API int SameTQEntryIdList(const TQEntryIdList *first, const TQEntryIdList *second) TQ_NOEXCEPT;

/* Character menus and escalations: read, change, create and read several.
 * Texts passed (names, help and change texts, owners) are referenced by the
 * request, not copied, and have no bound in-process although the wire
 * bounds them: the host must bound them itself. Texts handed back are
 * terminated: owner and last changer are copied into the caller's 255-byte
 * buffers cut at 254 bytes, counted texts are handed out as malloc'd
 * terminated texts. Reply members no output takes are released. The change
 * and create calls are definition-changing: the host's check runs first
 * (refused: "<call> - Cache Changing call from a Non-Admin thread"). A
 * failed copy returns 300 and calls no host procedure. */
#define TQI_WORD_GET_CHAR_MENU 938
#define TQI_WORD_SET_CHAR_MENU 939
#define TQI_WORD_CREATE_CHAR_MENU 940
#define TQI_WORD_GET_MULTIPLE_CHAR_MENUS 1013
#define TQI_WORD_GET_ESCALATION 948
#define TQI_WORD_SET_ESCALATION 949
#define TQI_WORD_CREATE_ESCALATION 950
#define TQI_WORD_GET_MULTIPLE_ESCALATIONS 1016
#define TQI_CALL_GET_CHAR_MENU 16
#define TQI_CALL_SET_CHAR_MENU 17
#define TQI_CALL_CREATE_CHAR_MENU 18
#define TQI_CALL_GET_MULTIPLE_CHAR_MENUS 87
#define TQI_CALL_GET_ESCALATION 48
#define TQI_CALL_SET_ESCALATION 49
#define TQI_CALL_CREATE_ESCALATION 50
#define TQI_CALL_GET_MULTIPLE_ESCALATIONS 84

/* Reads the character menu name (-> request name). Every output is
 * optional; menu, properties and the two text outputs are emptied first
 * (before the status check), the two name buffers after it. The request's
 * wanted-member word asks only for what is given: 1 menu, 2 help text,
 * 4 change text, 8 properties, 16 owner, 32 last changer. menuOption <-
 * the reply's menu option, changedTime <- its change time. */
TQ_API unsigned int TQIGetCharMenu(TQIControlStruct *control, const char *name,
                                   unsigned int *menuOption, TQCharMenuStruct *menu,
                                   char **helpText, TqTimestamp *changedTime, char *owner,
                                   char *lastChangedBy, char **changeText,
                                   TQPropList *properties, TQStatusList *status) TQ_NOEXCEPT;
/* Changes the character menu name: every argument after name is optional
 * (null: unchanged) and sets its bit of the change mask: 1 newName (only
 * when not empty and different from name), 2 menuOption, 4 menu (copied),
 * 8 helpText, 16 owner, 32 changeText, 64 properties (copied). Members
 * not given are sent empty or zero; the request's two added texts are
 * empty. Nothing given: warning 54, no host call. */
TQ_API unsigned int TQISetCharMenu(TQIControlStruct *control, const char *name,
                                   const char *newName, const unsigned int *menuOption,
                                   const TQCharMenuStruct *menu, const char *helpText,
                                   const char *owner, const char *changeText,
                                   const TQPropList *properties, TQStatusList *status) TQ_NOEXCEPT;
/* Creates the character menu name with menuOption and menu (required,
 * copied; null: error 9905 "TQICreateCharMenu - required argument
 * missing", no host call); help text, owner and change text (null: empty)
 * and properties (copied; null: none). */
TQ_API unsigned int TQICreateCharMenu(TQIControlStruct *control, const char *name,
                                      unsigned int menuOption, const TQCharMenuStruct *menu,
                                      const char *helpText, const char *owner,
                                      const char *changeText, const TQPropList *properties,
                                      TQStatusList *status) TQ_NOEXCEPT;
/* Reads the character menus of names (copied; null or empty: all) changed
 * since changedSince. Every output list is optional and emptied first; bit
 * i of the request's wanted-member word asks for the i-th output list in
 * the order of the arguments (1 exists ... 512 property lists). A help or
 * change text that cannot be converted adds its entry (103, 154). */
TQ_API unsigned int TQIGetMultipleCharMenus(
    TQIControlStruct *control, TqTimestamp changedSince, const TQNameList *names,
    TQBooleanList *exists, TQNameList *menuNames, TQUnsignedIntList *menuOptions,
    TQCharMenuStructList *menus, TQTextStringList *helpTexts, TQTimestampList *changedTimes,
    TQAccessNameList *owners, TQAccessNameList *lastChangedBy, TQTextStringList *changeTexts,
    TQPropListList *propertyLists, TQStatusList *status) TQ_NOEXCEPT;

/* Reads the escalation name; as TQIGetFilter. Wanted-member word: 1 query,
 * 2 actions, 4 else actions, 8 help text, 16 change diary, 32 properties,
 * 64 owner, 128 last changer. The workflow connection is handed back as a
 * connection of name lists (a name too long for a slot: error 103, the
 * connection left empty). */
TQ_API unsigned int TQIGetEscalation(TQIControlStruct *control, const char *name,
                                     TqEscalationTmStruct *time, TQWorkflowConnectStruct *schemas,
                                     unsigned int *enable, TQQualifierStruct *query,
                                     TQFilterActionList *actions, TQFilterActionList *elseActions,
                                     char **helpText, TqTimestamp *changedTime, char *owner,
                                     char *lastChangedBy, char **changeDiary,
                                     TQPropList *properties, TQStatusList *status) TQ_NOEXCEPT;
/* Changes the escalation name: every argument after name is optional
 * (null: unchanged) and sets its change-mask bit: 1 newName (only when not
 * empty and different from name), 2 time, 4 schemas (copied, sent as
 * text-string lists), 8 enable, 16 query (referenced), 32 actions, 64 else
 * actions, 128 helpText, 256 owner, 512 changeDiary, 1024 properties (the
 * lists copied). Not given: enable 1, time every 300 seconds, the rest
 * empty. Nothing given: warning 54; an enable flag above 1: error 251; a
 * connection of a kind other than 1: error 8923; none calls the host. */
TQ_API unsigned int TQISetEscalation(TQIControlStruct *control, const char *name,
                                     const char *newName, const TqEscalationTmStruct *time,
                                     const TQWorkflowConnectStruct *schemas,
                                     const unsigned int *enable, const TQQualifierStruct *query,
                                     const TQFilterActionList *actions,
                                     const TQFilterActionList *elseActions, const char *helpText,
                                     const char *owner, const char *changeDiary,
                                     const TQPropList *properties,
                                     TQStatusList *status) TQ_NOEXCEPT;
/* Creates the escalation name; the members as TQISetEscalation's (time
 * null: every 300 seconds; schemas null: none; enable above 1: error 251;
 * a connection of a kind other than 1: error 8923). */
TQ_API unsigned int TQICreateEscalation(TQIControlStruct *control, const char *name,
                                        const TqEscalationTmStruct *time,
                                        const TQWorkflowConnectStruct *schemas,
                                        unsigned int enable, const TQQualifierStruct *query,
                                        const TQFilterActionList *actions,
                                        const TQFilterActionList *elseActions,
                                        const char *helpText, const char *owner,
                                        const char *changeDiary, const TQPropList *properties,
                                        TQStatusList *status) TQ_NOEXCEPT;
/* Reads the escalations of names (copied; null or empty: all) changed
 * since changedSince; as TQIGetMultipleFilters. Bit i of the wanted-member
 * word asks for the i-th output list in the order of the arguments
 * (1 exists ... 8192 property lists). */
TQ_API unsigned int TQIGetMultipleEscalations(
    TQIControlStruct *control, TqTimestamp changedSince, const TQNameList *names,
    TQBooleanList *exists, TQNameList *escalationNames, TqEscalationTmList *times,
    TQWorkflowConnectList *schemaLists, TQUnsignedIntList *enables, TQQualifierList *queries,
    TQFilterActionListList *actionLists, TQFilterActionListList *elseActionLists,
    TQTextStringList *helpTexts, TQTimestampList *changedTimes, TQAccessNameList *owners,
    TQAccessNameList *lastChangedBy, TQTextStringList *changeDiaries,
    TQPropListList *propertyLists, TQStatusList *status) TQ_NOEXCEPT;

/* Views of a schema, named within it by a view id. Texts passed are
 * referenced, unbounded in-process (the wire bounds the locale to 16
 * characters and names to 255: the host must bound them itself). Names and
 * locales handed back are copied into the caller's buffers (view name,
 * owner and last changer 255 bytes, locale 65) cut one byte short and
 * terminated; counted texts are handed out as malloc'd terminated texts.
 * The change and create calls are definition-changing. */
#define TQI_WORD_GET_VUI 981
#define TQI_WORD_SET_VUI 982
#define TQI_WORD_CREATE_VUI 983
#define TQI_WORD_GET_MULTIPLE_VUIS 1012
#define TQI_CALL_GET_VUI 62
#define TQI_CALL_SET_VUI 63
#define TQI_CALL_CREATE_VUI 64
#define TQI_CALL_GET_MULTIPLE_VUIS 88

/* Reads view viewId of schema (-> request schema, viewId). Every output is
 * optional; the property lists and texts are emptied first, the four
 * buffers after the status check. Wanted-member word: 1 view properties,
 * 2 help text, 4 change diary, 8 object properties, 16 owner, 32 last
 * changer. */
TQ_API unsigned int TQIGetVUI(TQIControlStruct *control, const char *schema, TqInternalId viewId,
                              char *viewName, char *locale, unsigned int *viewType,
                              TQPropList *viewProperties, char **helpText,
                              TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                              char **changeDiary, TQPropList *objectProperties,
                              TQStatusList *status) TQ_NOEXCEPT;
/* Changes view viewId of schema: every argument after viewId is optional
 * (null: unchanged) and sets its change-mask bit: 1 newName (when not
 * empty), 2 locale, 4 viewType, 8 viewProperties, 16 objectProperties (the
 * lists copied), 32 helpText, 64 owner, 128 changeDiary. Members not given
 * are sent empty or zero. Nothing given: warning 54, no host call. */
TQ_API unsigned int TQISetVUI(TQIControlStruct *control, const char *schema, TqInternalId viewId,
                              const char *newName, const char *locale,
                              const unsigned int *viewType, const TQPropList *viewProperties,
                              const TQPropList *objectProperties, const char *helpText,
                              const char *owner, const char *changeDiary,
                              TQStatusList *status) TQ_NOEXCEPT;
/* Creates a view of schema with the id wanted (viewId; 0: the host
 * chooses), its name, locale and type, the two property lists (copied;
 * null: none) and the texts (null: empty). createdId (optional, 0 first)
 * receives the id of the view created. */
TQ_API unsigned int TQICreateVUI(TQIControlStruct *control, const char *schema,
                                 TqInternalId viewId, const char *viewName, const char *locale,
                                 unsigned int viewType, const TQPropList *viewProperties,
                                 const TQPropList *objectProperties, const char *helpText,
                                 const char *owner, const char *changeDiary,
                                 TqInternalId *createdId, TQStatusList *status) TQ_NOEXCEPT;
/* Reads the views viewIds (copied; null or empty: all) of schema changed
 * since changedSince. Every output list is optional and emptied first; bit
 * i of the wanted-member word asks for the i-th output list in the order
 * of the arguments (1 exists ... 2048 object properties). */
TQ_API unsigned int TQIGetMultipleVUIs(
    TQIControlStruct *control, const char *schema, const TQInternalIdList *viewIds,
    TqTimestamp changedSince, TQBooleanList *exists, TQInternalIdList *ids,
    TQNameList *viewNames, TqLocaleList12 *locales, TQUnsignedIntList *viewTypes,
    TQPropListList *viewProperties, TQTextStringList *helpTexts, TQTimestampList *changedTimes,
    TQAccessNameList *owners, TQAccessNameList *lastChangedBy, TQTextStringList *changeDiaries,
    TQPropListList *objectProperties, TQStatusList *status) TQ_NOEXCEPT;

/* Containers. Texts passed are referenced, unbounded in-process (the
 * host must bound them); lists passed are deep-copied (null: none); the
 * host's option words travel unchanged. Texts handed back are terminated:
 * owner and last changer are copied into 255-byte buffers cut at 254
 * bytes, counted texts handed out as malloc'd terminated texts. The change
 * and create calls are definition-changing. A failed copy returns 300 and
 * calls no host procedure. */
#define TQI_WORD_GET_CONTAINER 993
#define TQI_WORD_SET_CONTAINER 994
#define TQI_WORD_CREATE_CONTAINER 995
#define TQI_WORD_GET_LIST_CONTAINER 997
#define TQI_WORD_GET_MULTIPLE_CONTAINERS 1015
#define TQI_CALL_GET_CONTAINER 74
#define TQI_CALL_SET_CONTAINER 75
#define TQI_CALL_CREATE_CONTAINER 76
#define TQI_CALL_GET_LIST_CONTAINER 78
#define TQI_CALL_GET_MULTIPLE_CONTAINERS 85

/* Reads container name with the host's getOption, the references of
 * referenceTypes (copied; null: all the host gives). Every output is
 * optional; lists and texts are emptied first (before the status check),
 * the two name buffers after it. permissions and secondPermissions <- the
 * reply's two permission lists. The request has no wanted-member word: the
 * reply's members no output takes are released. */
TQ_API unsigned int TQIGetContainer(
    TQIControlStruct *control, const char *name, unsigned int getOption,
    const TQReferenceTypeList *referenceTypes, TQPermissionList *permissions,
    TQPermissionList *secondPermissions, TQInternalIdList *subadminGroups,
    TQContainerOwnerObjList *ownerObjects, char **label, char **description, unsigned int *type,
    TQReferenceList *references, char **helpText, TqTimestamp *changedTime, char *owner,
    char *lastChangedBy, char **changeDiary, TQPropList *properties,
    TQStatusList *status) TQ_NOEXCEPT;
/* Changes container name: every argument after name but removeFlag is
 * optional (null: unchanged) and sets its change-mask bit: 1 newName (when
 * not empty and different from name), 2 permissions, 4 subadminGroups,
 * 8 ownerObjects, 16 label, 32 description, 64 type, 128 references,
 * 256 helpText, 512 owner, 1024 changeDiary, 2048 properties. removeFlag
 * has no bit and is always sent. Members not given are sent empty or zero;
 * the two added texts of the request are empty. Nothing given: warning 54,
 * no host call. */
TQ_API unsigned int TQISetContainer(
    TQIControlStruct *control, const char *name, const char *newName,
    const TQPermissionList *permissions, const TQInternalIdList *subadminGroups,
    const TQContainerOwnerObjList *ownerObjects, const char *label, const char *description,
    const unsigned int *type, const TQReferenceList *references, TqBoolean removeFlag,
    const char *helpText, const char *owner, const char *changeDiary,
    const TQPropList *properties, TQStatusList *status) TQ_NOEXCEPT;
/* Creates container name with the host's createOption; members as
 * TQISetContainer's (texts null: empty). */
TQ_API unsigned int TQICreateContainer(
    TQIControlStruct *control, const char *name, unsigned int createOption,
    const TQPermissionList *permissions, const TQInternalIdList *subadminGroups,
    const TQContainerOwnerObjList *ownerObjects, const char *label, const char *description,
    unsigned int type, const TQReferenceList *references, TqBoolean removeFlag,
    const char *helpText, const char *owner, const char *changeDiary,
    const TQPropList *properties, TQStatusList *status) TQ_NOEXCEPT;
/* Lists the containers of types changed since changedSince, owned as the
 * host's ownerOption and ownerObjects say, with the properties and the
 * host's listOption (lists copied; null: none). containers is required
 * (emptied first; null: error 9905 "TQIGetListContainer - required argument
 * missing", no host call). */
TQ_API unsigned int TQIGetListContainer(TQIControlStruct *control, TqTimestamp changedSince,
                                        const TQContainerTypeList *types,
                                        unsigned int ownerOption,
                                        const TQContainerOwnerObjList *ownerObjects,
                                        const TQPropList *properties, unsigned int listOption,
                                        TQContainerInfoList *containers,
                                        TQStatusList *status) TQ_NOEXCEPT;
/* Reads the containers of names (copied; null or empty: all) selected as
 * for TQIGetListContainer, with the host's getOption and the references of
 * referenceTypes. Every output list is optional and emptied first; the
 * request has no wanted-member word, the lists no output takes are
 * released. A text that cannot be converted adds its entry (103, 154). */
TQ_API unsigned int TQIGetMultipleContainers(
    TQIControlStruct *control, TqTimestamp changedSince, const TQNameList *names,
    unsigned int getOption, const TQContainerTypeList *types, unsigned int ownerOption,
    const TQContainerOwnerObjList *ownerObjects, const TQReferenceTypeList *referenceTypes,
    TQBooleanList *exists, TQNameList *containerNames, TQPermissionListList *permissions,
    TQPermissionListList *secondPermissions, TQInternalIdListList *subadminGroups,
    TQContainerOwnerObjListList *ownerObjectLists, TQTextStringList *labels,
    TQTextStringList *descriptions, TQUnsignedIntList *containerTypes,
    TQReferenceListList *references, TQTextStringList *helpTexts, TQTimestampList *changedTimes,
    TQAccessNameList *owners, TQAccessNameList *lastChangedBy, TQTextStringList *changeDiaries,
    TQPropListList *propertyLists, TQStatusList *status) TQ_NOEXCEPT;

/* Several fields of one schema created or changed in one request. Each
 * list argument is optional (null: an empty list) and holds one element per
 * field in the order of fieldIds; the lists are referenced by the request,
 * not copied (the host reads them and must check that their counts agree),
 * and the numbers lists travel unchanged as the host's numbers1 to
 * numbers5. helpTexts and changeTexts are sent as counted texts that
 * reference the caller's texts (a null text: the empty text); when their
 * array cannot be allocated the call adds error 300 and calls no host
 * procedure. Definition-changing: the host's check runs first. */
#define TQI_WORD_CREATE_MULTIPLE_FIELDS 1046
#define TQI_WORD_SET_MULTIPLE_FIELDS 1047
#define TQI_CALL_CREATE_MULTIPLE_FIELDS 151
#define TQI_CALL_SET_MULTIPLE_FIELDS 152

/* Creates the fields; flags, names, mappings, numbers1-4, default values,
 * permissions, limits, displays, help texts, owners, change texts and
 * property lists -> the request's lists of the same names. createdIds
 * (optional, emptied first) receives the ids given to the fields. */
TQ_API unsigned int TQICreateMultipleFields(
    TQIControlStruct *control, const char *schema, const TQInternalIdList *fieldIds,
    const TQBooleanList *flags, const TQNameList *names, const TQFieldMappingList *mappings,
    const TQUnsignedIntList *numbers1, const TQUnsignedIntList *numbers2,
    const TQUnsignedIntList *numbers3, const TQUnsignedIntList *numbers4,
    const TQValueList *defaultValues, const TQPermissionListList *permissions,
    const TQFieldLimitList *limits, const TQDisplayInstanceListList *displays,
    const TQTextStringList *helpTexts, const TQAccessNameList *owners,
    const TQTextStringList *changeTexts, const TQPropListList *propertyLists,
    TQInternalIdList *createdIds, TQStatusList *status) TQ_NOEXCEPT;
/* Changes the fields fieldIds; the lists as TQICreateMultipleFields' (no
 * flags; numbers5 the host's fifth list). fieldStatus (optional, emptied
 * first) receives one status list per field. */
TQ_API unsigned int TQISetMultipleFields(
    TQIControlStruct *control, const char *schema, const TQInternalIdList *fieldIds,
    const TQNameList *names, const TQUnsignedIntList *numbers1,
    const TQFieldMappingList *mappings, const TQUnsignedIntList *numbers2,
    const TQUnsignedIntList *numbers3, const TQUnsignedIntList *numbers4,
    const TQValueList *defaultValues, const TQPermissionListList *permissions,
    const TQFieldLimitList *limits, const TQDisplayInstanceListList *displays,
    const TQTextStringList *helpTexts, const TQAccessNameList *owners,
    const TQTextStringList *changeTexts, const TQUnsignedIntList *numbers5,
    const TQPropListList *propertyLists, TQStatusListList *fieldStatus,
    TQStatusList *status) TQ_NOEXCEPT;

/* Export into and import from a stream the caller opened (the library
 * opens no file for them). Not a frame call of their own: they run
 * TQIExport and TQIImport (same words, call numbers, checks and failure
 * texts). */
/* Exports as TQIExport and writes the export text, without its
 * terminator, to stream (required: null gives error 9905
 * "TQIExportToFile - required argument missing", no host call) and flushes
 * it. Nothing is written when the export fails; a short write or failed
 * flush adds error 9905 "TQIExportToFile - stream not written". */
TQ_API unsigned int TQIExportToFile(TQIControlStruct *control, const TQStructItemList *items,
                                    const char *displayName, unsigned int option,
                                    const TqWorkflowLockStruct12 *lock, FILE *stream,
                                    TQStatusList *status) TQ_NOEXCEPT;
/* Reads stream (required, as above) to its end and imports the text read
 * as TQIImport. A read error adds 9905 "TQIImportFromFile - stream not
 * read", a NUL byte in the stream 9905 "TQIImportFromFile - NUL byte in the
 * stream" (the text would end early), a text too large to hold 300; none
 * calls the host. */
TQ_API unsigned int TQIImportFromFile(TQIControlStruct *control, const TQStructItemList *items,
                                      FILE *stream, unsigned int option,
                                      TQStatusList *status) TQ_NOEXCEPT;

/* ---- The server's code set and client-managed transactions ---- */

#define TQI_WORD_BEGIN_CLIENT_MANAGED_TRANSACTION 1094
/* Size of a buffer that holds every code-set name TQIGetServerCharSet writes. */
#define TQI_SERVER_CHAR_SET_SIZE 33

/* Writes into name (size bytes, terminated) the name of the server's code
 * set as serverCodeSet holds it (mbGetCodeSetString: "UTF-8" for 65 ...),
 * cut to size - 1 bytes; an empty name while the server's code set is not
 * known (serverCodeSet -1, the server-information call not yet answered).
 * Not a frame call: it calls no host procedure and builds no control block.
 * Returns 0, or 1 (nothing written) for a null name or a size of 0. */
TQ_API unsigned int TQIGetServerCharSet(char *name, size_t size) TQ_NOEXCEPT;

/* Starts a client-managed transaction: the request is the control block
 * alone. The reply's handle bytes are handed over to the caller in
 * *handle (the caller releases them with free; null when the host gave
 * none) and their count in *handleLength; both are required (null: error
 * 9905 "TQIBeginClientManagedTransaction - required argument missing", no
 * host call) and are set to null and 0 first. No hooks; keeps what the
 * status list held, merges the host's entries also when it fails (then no
 * handle is handed out). The reply's entries are in the older form (type,
 * number, text, no appended text); they are the same records in memory and
 * merge as they are. */
TQ_API unsigned int TQIBeginClientManagedTransaction(TQIControlStruct *control, char **handle,
                                                     unsigned int *handleLength,
                                                     TQStatusList *status) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
