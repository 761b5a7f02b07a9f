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

#include "tq/export.h"
#include "tq/xdr.h"
#include "tq/status.h"
#include "tq/gen/base.h"
#include "tq/gen/control.h"
#include "tq/gen/value.h"
#include "tq/gen/entry.h"
#include "tq/gen/qualifier.h"
#include "tq/release.h"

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

/* 1 when both lists are given, have the same count and the same ids in the
 * same order (compared as texts of at most 16 bytes); else 0. */
TQ_API int SameTQEntryIdList(const TQEntryIdList *first, const TQEntryIdList *second) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
