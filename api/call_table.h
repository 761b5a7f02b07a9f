// The in-process calls as one table: one row per call gives its host word,
// call number, frame class, whether it asks the host's definition-change
// check, whether it sets up the thread's RPC state, the shape of the host
// procedure, the request and reply records, how the reply is released and
// the appended text of its failure entry. The frame (api/frame.h) runs
// every call from its row; the call's own code fills the request and hands
// the reply's results out.
#ifndef TQ_API_CALL_TABLE_H
#define TQ_API_CALL_TABLE_H

#include <cstddef>

#include "tq/gen/msg_admin.h"
#include "tq/gen/msg_entry.h"
#include "tq/gen/msg_entry_point.h"
#include "tq/gen/msg_multi_schema.h"
#include "tq/gen/msg_server_info.h"
#include "tq/gen/user.h"
#include "tq/gen/msg_generic.h"
// User, group, role, application-state and workflow-internal calls.
#include "tq/gen/msg_app_state.h"
#include "tq/gen/msg_internal.h"
#include "tq/gen/msg_list.h"
#include "tq/gen/msg_user_admin.h"
#include "tq/rpcstate.h"
// Schema and field calls.
#include "tq/gen/msg_field.h"
#include "tq/gen/msg_schema.h"
#include "tq/tqi.h"
// Filters, active links and external candidates.
#include "tq/gen/msg_active_link.h"
#include "tq/gen/msg_filter.h"
#include "tq/gen/msg_notification.h"
// Calls that need only their row and argument filling.
#include "tq/gen/msg_internal.h"
#include "tq/gen/msg_multiple_fields.h"
#include "tq/gen/msg_view.h"
#include "tq/gen/msg_char_menu.h"
#include "tq/gen/msg_overlay.h"
#include "tq/gen/msg_export.h"
#include "tq/gen/msg_admin.h"
// Character menus and escalations.
#include "tq/gen/msg_escalation.h"
#include "tq/gen/msg_container.h"
// Client-managed transactions.
#include "tq/gen/msg_debugger.h"

namespace tq::api {

// Frame classes. Hooked classes run callBegin and callEnd around the host
// procedure with the call number; the internal ones call the procedure
// alone.
enum class CallClass : unsigned char {
    // The class of most rows, and the one class whose rows set definitionCheck. Rows of this and
    // the two other hooked classes carry a real call number, because callBegin and callEnd are
    // given it. Unlike the merging classes, a failure here does not put the reply's own entries
    // first.
    kHooked,             // H: every step
    // Used by the entry BLOB read, the service entry, the multi-schema list and the two external
    // candidate calls. Choose it where the host's own entries in the reply should still reach the
    // caller when the procedure fails; under kHooked that merge is not the first step of the
    // failure path.
    kHookedMerge,        // M: as H; a failure merges the reply's entries first
    // GetEntry is the one row of this class. Since the caller's entries are kept, the status list
    // after the call may hold entries that were there before it, so finding an entry in the list
    // does not by itself mean that this read produced it.
    kHookedKeep,         // K: as M, keeping the caller's entries
    // Used by GetServerProps and by the rows that queue a call or add and remove a timed one. With
    // no hooks there is nothing to hand a number to, so these rows carry kNoCallNumber.
    kInternal,           // I: no hooks; a failure merges first
    // Used by LoadQualifierStruct, WriteTraceLog and the begin and end of a client-managed
    // transaction. The difference from kInternal lies in the status list: entries the caller
    // collected earlier survive the call, so moving a row between the two classes changes what its
    // callers see.
    kInternalKeep,       // J: as I, keeping the caller's entries
    // Used by the workflow-internal entry calls and by FlushSQL, ConvertKeyWordToValue and
    // CheckStringForKeyword. Their replies have no control block at the front, so a row of this
    // class cannot name a bare codec as its release: it either wraps the codec in FreeMode or
    // names a Release function.
    kInternalPrivate,    // P: as J with a request of the call's own, no control block
    // Used by WfGetField, WfGetListField, WfGetSchema and WfGetListSchema. Each shares request,
    // reply and codec with the hooked call of the same name without Wf and differs in word, number
    // and class: GetSchema is word 926 with number 7, WfGetSchema is word 1089 with no number. A
    // change to one of the shared records therefore touches both calls.
    kInternalZeroControl,// W: as I with a zero control block; failure does not merge
};

// Lies outside the positive numbers of the hooked rows, so it cannot be taken for a real call.
// Rows of the internal classes carry it and hooked rows do not; a row moved to a hooked class
// needs a number of its own, or the hooks would be told -1.
inline constexpr int kNoCallNumber = -1;

// Says how many arguments the host procedure is called with. The class does not imply it:
// WfGetField takes two and WfGetListField three, though both are kInternalZeroControl. The value
// has to match the real procedure, since calling through a function type of the wrong shape is
// undefined behaviour that the compiler cannot notice.
enum class HostArgs : unsigned char { kThree, kTwo };

// Filled by position from TQ_API_CALL_ROW, so the order of the members here and of the values
// there must stay the same. The two flags share a type, as do the two texts, so exchanging either
// pair would still compile and only show when a call runs. The record types and the release are
// left out because they are types and functions that differ from row to row; CallTypes carries
// those.
struct CallRow {
    // Spelled out in each row rather than built from the id, because the two do not match
    // throughout: LoadQualifierStruct is named TQITQLoadQualifierStruct and FlushSQL is named
    // TQITqFlushSQL. Code that needs the name should take it from the row and not join a prefix to
    // the id.
    const char *name;          // the call's name, as the refusal text names it
    // Unrelated to the row's position: GetEntry is row 0 with word 916, and GetServerInfo is row 9
    // with word 965. A wrong word would select another procedure and run it on this row's records,
    // and nothing at compile time ties the word to the record types beside it.
    unsigned word;             // host table word of the procedure
    // Not a unique key: GetListEntry and ServiceEntry both carry 5, although their words are 923
    // and 925. To tell calls apart, use the CallId or the word.
    int number;                // call number for the hooks, or kNoCallNumber
    // Decides the hooks, the control block and what happens to status entries on failure. It has
    // to agree with the release column as well, because a kInternalPrivate reply has no control
    // block for a bare codec release to start from.
    CallClass cls;
    // Set for the rows that create, change or delete definitions, and for Import and
    // SetApplicationState. Rows that write entries, such as SetEntry and MergeEntry, leave it
    // false, as do the reading rows. A new call that alters a definition needs it true, or it
    // would run without asking the host first.
    bool definitionCheck;      // asks cacheChangeAllowed first
    // True in most rows. The exceptions are WfCreateEntry, WfSetEntry, WfFilterAPI,
    // GetServerProps, the two overlay creations and the calls that create or set multiple fields.
    // It is separate from the class: CreateOverlay and CreateSchema are both kHooked with the
    // definition check, yet only CreateSchema asks for the setup.
    bool threadSetup;          // makes sure the thread has an RPC state
    // Kept in the row because the row itself holds no procedure type, just a word number. The
    // frame has to learn from this value which function type to call through.
    HostArgs args;
    // Held apart from name because the two texts are not equal in every row. It goes to callers
    // inside a status entry, so changing it changes visible output even though no code in the
    // table depends on it.
    const char *failText;      // appended text of entry 9905 on failure
};

// Reply releases: through the reply's codec in free mode, or member by
// member for the replies held in memory only (api/frame.cpp).
void ReleaseServerInfoReply(TqGetServerInfo12Out *reply) noexcept;
// Belongs to a kHookedMerge row, so on failure the reply's entries are still wanted before the
// reply is given up. The release has to come after that merge, or the merge would read freed
// entries.
void ReleaseServiceEntryReply(TqServiceEntry12Out *reply) noexcept;
// Picked through the release column like the others: the row names the function, and the
// ReleaseReply overload for plain functions calls it with the typed reply.
void ReleaseExecuteProcessReply(TqExecuteProcess12Out *reply) noexcept;
// The call shares its request record with GetListEntry, but not its reply or release: GetListEntry
// goes through its codec, this one through a function of its own. A change to the request
// therefore affects both calls, a change to this reply just one.
void ReleaseListWithFieldsReply(TqGetListEntryWithFields12Out *reply) noexcept;
// The noexcept on these declarations is part of the function type. The ReleaseReply overloads
// accept only noexcept functions, so dropping it here would stop the row from compiling.
void ReleaseBlobReply(TqGetEntryBLOB12Out *reply) noexcept;
// Replies without a control block (api/frame_only_calls.cpp).
void ReleaseFlushSQLReply(TqIFlushSQL12Out *reply) noexcept;
// Used by a kInternalPrivate row. The workflow-internal rows of that class wrap a codec in
// FreeMode instead; both ways avoid the codec overload, which insists on a control block at offset
// 0.
void ReleaseKeywordValueReply(TqIConvertKeyWordToValue12Out *reply) noexcept;
// Takes the reply of CheckStringForKeyword and no other. The parameter type must equal the row's
// reply column, because ReleaseReply deduces the reply type from both the function and the
// pointer.
void ReleaseKeywordCheckReply(TqICheckStringForKeyword12Out *reply) noexcept;
// Its row is kInternalKeep, unlike the two keyword rows above it, so the release column and not
// the class decides that a function of its own runs.
void ReleaseLoadQualifierReply(TqILoadTQQualifierStruct12Out *reply) noexcept;
// Its row is kHookedMerge with call number 171. As with the service entry, releasing the reply
// belongs after the merge of its entries on failure.
void ReleaseMultiSchemaListReply(TqGetListEntryWithMultiSchemaFields17Out *reply) noexcept;

// X(id, name, word, number, class, check, setup, args, request, reply, release, failText)
//   release: a codec (released in free mode) or a Release* function above.
#define TQ_API_CALLS(X)                                                                          \
    X(GetEntry, "TQIGetEntry", 916, 1, kHookedKeep, false, true, kThree, TqGetEntry12In,         \
      TqGetEntry12Out, xdr_TqGetEntry12Out, "TQIGetEntry")                                       \
    X(GetEntryBLOB, "TQIGetEntryBLOB", 917, 80, kHookedMerge, false, true, kThree,               \
      TqGetEntryBLOB12In, TqGetEntryBLOB12Out, ReleaseBlobReply, "TQIGetEntryBLOB")              \
    X(GetMultipleEntries, "TQIGetMultipleEntries", 918, 67, kHooked, false, true, kThree,        \
      TqGetMultipleEntries12In, TqGetMultipleEntries12Out, xdr_TqGetMultipleEntries12Out,        \
      "TQIGetMultipleEntries")                                                                   \
    X(SetEntry, "TQISetEntry", 919, 2, kHooked, false, true, kThree, TqSetEntry12In,             \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQISetEntry")                                   \
    X(CreateEntry, "TQICreateEntry", 920, 3, kHooked, false, true, kThree, TqCreateEntry12In,    \
      TqCreateEntry12Out, xdr_TqCreateEntry12Out, "TQICreateEntry")                              \
    X(DeleteEntry, "TQIDeleteEntry", 921, 4, kHooked, false, true, kThree, TqDeleteEntry12In,    \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteEntry")                                \
    X(MergeEntry, "TQIMergeEntry", 922, 37, kHooked, false, true, kThree, TqMergeEntry12In,      \
      TqCreateEntry12Out, xdr_TqCreateEntry12Out, "TQIMergeEntry")                               \
    X(GetListEntry, "TQIGetListEntry", 923, 5, kHooked, false, true, kThree, TqGetListEntry12In, \
      TqGetListEntry12Out, xdr_TqGetListEntry12Out, "TQIGetListEntry")                           \
    X(ServiceEntry, "TQIServiceEntry", 925, 5, kHookedMerge, false, true, kThree,                \
      TqServiceEntry12In, TqServiceEntry12Out, ReleaseServiceEntryReply, "TQIServiceEntry")      \
    X(GetServerInfo, "TQIGetServerInfo", 965, 36, kHooked, false, true, kThree,                  \
      TqGetServerInfo12In, TqGetServerInfo12Out, ReleaseServerInfoReply, "TQIGetServerInfo")     \
    X(ExecuteProcess, "TQIExecuteProcess", 975, 61, kHooked, false, true, kThree,                \
      TqExecuteProcess12In, TqExecuteProcess12Out, ReleaseExecuteProcessReply,                   \
      "TQIExecuteProcess")                                                                       \
    X(GetListEntryWithFields, "TQIGetListEntryWithFields", 991, 73, kHooked, false, true,        \
      kThree, TqGetListEntry12In, TqGetListEntryWithFields12Out, ReleaseListWithFieldsReply,     \
      "TQIGetListEntryEithFields")                                                              \
    /* Users, groups, roles and application states */                                          \
    X(GetListGroup, "TQIGetListGroup", 959, 33, kHooked, false, true, kThree, TqGetListGroup12In, \
      TqGetListGroup15Out, xdr_TqGetListGroup15Out, "TQIGetListGroup")                           \
    X(GetListUser, "TQIGetListUser", 960, 46, kHooked, false, true, kThree, TqGetListUser12In,    \
      TqGetListUser12Out, xdr_TqGetListUser12Out, "TQIGetListUser")                              \
    X(VerifyUser, "TQIVerifyUser", 961, 32, kHooked, false, true, kThree, TqVerifyUser12In,      \
      TqVerifyUser12Out, xdr_TqVerifyUser12Out, "TQIVerifyUser")                                 \
    X(GetListRole, "TQIGetListRole", 1038, 126, kHooked, false, true, kThree, TqGetListRole12In, \
      TqGetListRole15Out, xdr_TqGetListRole15Out, "TQIGetListRole")                              \
    X(GetListApplicationState, "TQIGetListApplicationState", 1039, 127, kHooked, false, true,    \
      kThree, TqGetListApplicationState12In, TqGetListApplicationState12Out,                     \
      xdr_TqGetListApplicationState12Out, "TQIGetListApplicationState")                          \
    X(GetApplicationState, "TQIGetApplicationState", 1040, 128, kHooked, false, true, kThree,    \
      TqGetApplicationState12In, TqGetApplicationState12Out, xdr_TqGetApplicationState12Out,     \
      "TQIGetApplicationState")                                                                  \
    X(SetApplicationState, "TQISetApplicationState", 1041, 129, kHooked, true, true, kThree,     \
      TqSetApplicationState12In, TqStatusOnly12Out, xdr_TqStatusOnly12Out,                       \
      "TQISetApplicationState")                                                                  \
    X(GetApplicationMessages, "TQIGetApplicationMessages", 1042, 132, kHooked, false, true,      \
      kThree, TqGetApplicationMessages12In, TqGetApplicationMessages12Out,                       \
      xdr_TqGetApplicationMessages12Out, "TQIGetApplicationMessages")                            \
    /* Workflow-internal entry calls */                                                          \
    X(WfCreateEntry, "TQIWfCreateEntry", 1077, kNoCallNumber, kInternalPrivate, false, false,    \
      kThree, TqIWfCreateEntry13In, TqIWfCreateEntry12Out, FreeMode{xdr_TqIWfCreateEntry12Out},  \
      "TQIWfCreateEntry")                                                                        \
    X(WfSetCurrEntry, "TQIWfSetCurrEntry", 1075, kNoCallNumber, kInternalPrivate, false, true,   \
      kThree, TqIWfSetCurrEntry13In, TqIWfSetCurrEntry12Out,                                     \
      FreeMode{xdr_TqIWfSetCurrEntry12Out}, "TQIWfSetCurrEntry")                                 \
    X(WfSetEntry, "TQIWfSetEntry", 1076, kNoCallNumber, kInternalPrivate, false, false, kThree,  \
      TqIWfSetEntry13In, TqIWfSetEntry12Out, FreeMode{xdr_TqIWfSetEntry12Out}, "TQIWfSetEntry")  \
    X(WfGetEntry, "TQIWfGetEntry", 1083, kNoCallNumber, kInternalPrivate, false, true, kThree,   \
      TqIWfGetEntry12In, TqIWfGetEntry12Out, FreeMode{xdr_TqIWfGetEntry12Out}, "TQIWfGetEntry")  \
    X(WfDeleteEntry, "TQIWfDeleteEntry", 1084, kNoCallNumber, kInternalPrivate, false, true,     \
      kThree, TqIWfDeleteEntry12In, TqIWfDeleteEntry12Out, FreeMode{xdr_TqIWfDeleteEntry12Out},  \
      "TQIWfDeleteEntry")                                                                        \
    X(WfGetListEntryWithFields, "TQIWfGetListEntryWithFields", 1078, kNoCallNumber,              \
      kInternalPrivate, false, true, kThree, TqIWfGetListEntryWithFields12In,                    \
      TqIWfGetListEntryWithFields12Out, FreeMode{xdr_TqIWfGetListEntryWithFields12Out},          \
      "TQIWfGetListEntryWithFields")                                                             \
    X(WfSetFilterPhasing, "TQIWfSetFilterPhasing", 1092, kNoCallNumber, kInternalPrivate, false, \
      true, kThree, TqIWfSetFilterPhasing14In, TqIWfSetFilterPhasing14Out,                       \
      FreeMode{xdr_TqIWfSetFilterPhasing14Out}, "TQIWfSetFilterPhasing")                         \
    X(WfFilterAPI, "TQIWfFilterAPI", 1093, kNoCallNumber, kInternalPrivate, false, false,        \
      kThree, TqIWfFilterAPI14In, TqIWfFilterAPI14Out, FreeMode{xdr_TqIWfFilterAPI14Out},        \
      "TQIWfFilterAPI")                                                                          \
    /* Field calls */                                                                            \
    X(GetField, "TQIGetField", 931, 12, kHooked, false, true, kThree, TqGetField12In,            \
      TqGetField16Out, xdr_TqGetField16Out, "TQIGetField")                                       \
    X(WfGetField, "TQIWfGetField", 1088, kNoCallNumber, kInternalZeroControl, false, true, kTwo, \
      TqGetField12In, TqGetField16Out, xdr_TqGetField16Out, "TQIWfGetField")                     \
    X(SetField, "TQISetField", 932, 13, kHooked, true, true, kThree, TqSetField16In,             \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQISetField")                                   \
    X(CreateField, "TQICreateField", 933, 14, kHooked, true, true, kThree, TqCreateField16In,    \
      TqCreateField12Out, xdr_TqCreateField12Out, "TQICreateField")                              \
    X(DeleteField, "TQIDeleteField", 934, 43, kHooked, true, true, kThree, TqDeleteField12In,    \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteField")                                \
    X(GetListField, "TQIGetListField", 935, 15, kHooked, false, true, kThree,                    \
      TqGetListField17In, TqGetListField12Out, xdr_TqGetListField12Out, "TQIGetListField")       \
    X(WfGetListField, "TQIWfGetListField", 1090, kNoCallNumber, kInternalZeroControl, false,     \
      true, kThree, TqGetListField17In, TqGetListField12Out, xdr_TqGetListField12Out,            \
      "TQIWfGetListField")                                                                       \
    X(GetListFieldName, "TQIGetListFieldName", 936, 60, kHooked, false, true, kThree,            \
      TqGetListFieldName17In, TqGetListFieldName15Out, xdr_TqGetListFieldName15Out,              \
      "TQIGetListFieldName")                                                                     \
    X(GetMultipleFields, "TQIGetMultipleFields", 937, 79, kHooked, false, true, kThree,          \
      TqGetMultipleFields12In, TqGetMultipleFields16Out, xdr_TqGetMultipleFields16Out,           \
      "TQIGetMultipleFields")                                                                    \
    /* Schema calls */                                                                           \
    X(GetSchema, "TQIGetSchema", 926, 7, kHooked, false, true, kThree, TqNameMask12In,           \
      TqGetSchema15Out, xdr_TqGetSchema15Out, "TQIGetSchema")                                    \
    X(WfGetSchema, "TQIWfGetSchema", 1089, kNoCallNumber, kInternalZeroControl, false, true,     \
      kThree, TqNameMask12In, TqGetSchema15Out, xdr_TqGetSchema15Out, "TQIWfGetSchema")          \
    X(SetSchema, "TQISetSchema", 927, 8, kHooked, true, true, kThree, TqSetSchema15In,           \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQISetSchema")                                  \
    X(CreateSchema, "TQICreateSchema", 928, 9, kHooked, true, true, kThree, TqCreateSchema15In,  \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQICreateSchema")                               \
    X(DeleteSchema, "TQIDeleteSchema", 929, 10, kHooked, true, true, kThree, TqDeleteObject15In, \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteSchema")                               \
    X(GetListSchema, "TQIGetListSchema", 930, 11, kHooked, false, true, kThree,                  \
      TqGetListSchema17In, TqGetListOfNames12Out, xdr_TqGetListOfNames12Out, "TQIGetListSchema") \
    X(WfGetListSchema, "TQIWfGetListSchema", 1091, kNoCallNumber, kInternalZeroControl, false,   \
      true, kThree, TqGetListSchema17In, TqGetListOfNames12Out, xdr_TqGetListOfNames12Out,       \
      "TQIWfGetListSchema")                                                                      \
    X(GetMultipleSchemas, "TQIGetMultipleSchemas", 1014, 86, kHooked, false, true, kThree,       \
      TqGetMultipleSchemas15In, TqGetMultipleSchemas15Out, xdr_TqGetMultipleSchemas15Out,        \
      "TQIGetMulitpleSchemas")                                                                   \
    X(GetListEntryWithMultiSchemaFields, "TQIGetListEntryWithMultiSchemaFields", 1054, 171,    \
      kHookedMerge, false, true, kThree, TqGetListEntryWithMultiSchemaFields17In,                \
      TqGetListEntryWithMultiSchemaFields17Out, ReleaseMultiSchemaListReply,                     \
      "TQIGetListEntryWithMultiSchemaFields")                                                    \
    X(DeleteEscalation, "TQIDeleteEscalation", 951, 51, kHooked, true, true, kThree,             \
      TqDeleteObject15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteEscalation")    \
    TQ_API_WORKFLOW_CALLS(X)

// Filters, external candidates and active links.
#define TQ_API_WORKFLOW_CALLS(X)                                                                 \
    X(GetFilter, "TQIGetFilter", 943, 21, kHooked, false, true, kThree, TqNameMask12In,          \
      TqGetFilter14Out, xdr_TqGetFilter14Out, "TQIGetFilter")                                    \
    X(SetFilter, "TQISetFilter", 944, 22, kHooked, true, true, kThree, TqSetFilter15In,          \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQISetFilter")                                  \
    X(CreateFilter, "TQICreateFilter", 945, 23, kHooked, true, true, kThree, TqCreateFilter15In, \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQICreateFilter")                               \
    X(DeleteFilter, "TQIDeleteFilter", 946, 24, kHooked, true, true, kThree, TqDeleteObject15In, \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteFilter")                               \
    X(GetListFilter, "TQIGetListFilter", 947, 25, kHooked, false, true, kThree,                  \
      TqGetListByNameAndProps17In, TqGetListOfNames12Out, xdr_TqGetListOfNames12Out,             \
      "TQIGetListFilter")                                                                        \
    X(GetMultipleFilters, "TQIGetMultipleFilters", 1017, 83, kHooked, false, true, kThree,       \
      TqNameListAndTime15In, TqGetMultipleFilters15Out, xdr_TqGetMultipleFilters15Out,           \
      "TQIGetMultipleFilters")                                                                   \
    X(GetListExtSchemaCandidates, "TQIGetListExtSchemaCandidates", 1018, 106, kHookedMerge,      \
      false, true, kThree, TqGetListExtSchemaCandidates12In, TqGetListExtSchemaCandidates12Out,  \
      xdr_TqGetListExtSchemaCandidates12Out, "TQIGetMultipleExtFieldCandidates")                 \
    X(GetMultipleExtFieldCandidates, "TQIGetMultipleExtFieldCandidates", 1019, 107,              \
      kHookedMerge, false, true, kThree, TqGetMultipleExtFieldCandidates12In,                    \
      TqGetMultipleExtFieldCandidates15Out, xdr_TqGetMultipleExtFieldCandidates15Out,            \
      "TQIGetMultipleExtFieldCandidates")                                                        \
    X(GetActiveLink, "TQIGetActiveLink", 953, 38, kHooked, false, true, kThree, TqNameMask12In,  \
      TqGetActiveLink15Out, xdr_TqGetActiveLink15Out, "TQIGetActiveLink")                        \
    X(SetActiveLink, "TQISetActiveLink", 954, 39, kHooked, true, true, kThree,                   \
      TqSetActiveLink15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQISetActiveLink")         \
    X(GetMultipleActiveLinks, "TQIGetMultipleActiveLinks", 955, 82, kHooked, false, true,        \
      kThree, TqNameListAndTime15In, TqGetMultipleActiveLinks15Out,                              \
      xdr_TqGetMultipleActiveLinks15Out, "TQIGetMultipleActivelinks")                            \
    X(CreateActiveLink, "TQICreateActiveLink", 956, 40, kHooked, true, true, kThree,             \
      TqCreateActiveLink15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQICreateActiveLink")   \
    X(DeleteActiveLink, "TQIDeleteActivelink", 957, 41, kHooked, true, true, kThree,             \
      TqDeleteObject15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteActivelink")       \
    X(GetListActiveLink, "TQIGetListActiveLink", 958, 42, kHooked, false, true, kThree,          \
      TqGetListByNameAndProps17In, TqGetListOfNames12Out, xdr_TqGetListOfNames12Out,             \
      "TQIGetListActiveLink")                                                                    \
    TQ_API_FRAME_ONLY_CALLS(X)

// Calls that need only their row and argument filling.
#define TQ_API_FRAME_ONLY_CALLS(X)                                                               \
    X(DeleteCharMenu, "TQIDeleteCharMenu", 941, 19, kHooked, true, true, kThree,                 \
      TqDeleteObject15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteCharMenu")         \
    X(DeleteMultipleFields, "TQIDeleteMultipleFields", 973, 56, kHooked, true, true, kThree,     \
      TqDeleteMultipleFields12In, TqStatusOnly12Out, xdr_TqStatusOnly12Out,                      \
      "TQIDeleteMultipleFields")                                                                 \
    X(GetListSQL, "TQIGetListSQL", 974, 59, kHooked, false, true, kThree, TqGetListSQL12In,      \
      TqGetListSQL12Out, xdr_TqGetListSQL12Out, "TQIGetListSQL")                                 \
    X(DeleteVUI, "TQIDeleteVUI", 984, 65, kHooked, true, true, kThree, TqDeleteVUI12In,          \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteVUI")                                  \
    X(DeleteContainer, "TQIDeleteContainer", 996, 77, kHooked, true, true, kThree,               \
      TqDeleteObject15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteContainer")        \
    X(GetServerProps, "TQIGetServerProps", 1069, kNoCallNumber, kInternal, false, false, kThree, \
      TqIGetServerProps13In, TqIGetServerProps13Out, xdr_TqIGetServerProps13Out,                 \
      "TQIGetServerProps")                                                                       \
    X(LoadQualifierStruct, "TQITQLoadQualifierStruct", 1073, kNoCallNumber, kInternalKeep,       \
      false, true, kThree, TqILoadTQQualifierStruct12In, TqILoadTQQualifierStruct12Out,          \
      ReleaseLoadQualifierReply, "TQITQLoadQualifierStruct")                                     \
    X(ConvertKeyWordToValue, "TQIConvertKeyWordToValue", 1079, kNoCallNumber, kInternalPrivate,  \
      false, true, kThree, TqIConvertKeyWordToValue12In, TqIConvertKeyWordToValue12Out,          \
      ReleaseKeywordValueReply, "TQIConvertKeyWordToValue")                                      \
    X(CheckStringForKeyword, "TQICheckStringForKeyword", 1080, kNoCallNumber, kInternalPrivate,  \
      false, true, kThree, TqICheckStringForKeyword12In, TqICheckStringForKeyword12Out,          \
      ReleaseKeywordCheckReply, "TQICheckStringForKeyword")                                      \
    X(FlushSQL, "TQITqFlushSQL", 1081, kNoCallNumber, kInternalPrivate, false, true, kThree,     \
      TqDummyIn, TqIFlushSQL12Out, ReleaseFlushSQLReply, "TQITqFlushSQL")                        \
    X(WriteTraceLog, "TQIWriteTraceLog", 1082, kNoCallNumber, kInternalKeep, false, true, kTwo,  \
      TqIWriteTraceLog12In, TqIWriteTraceLog12Out, xdr_TqIWriteTraceLog12Out, "TQIWriteTraceLog") \
    X(QueueInternalCall, "TQIQueueInternalCall", 1085, kNoCallNumber, kInternal, false, true,    \
      kTwo, TqIQueueInternalCall12In, TqIQueueInternalCall12Out, xdr_TqIQueueInternalCall12Out,  \
      "TQIQueueInternalCall")                                                                    \
    X(AddTimedCall, "TQIAddTimedCall", 1086, kNoCallNumber, kInternal, false, true, kTwo,        \
      TqIAddTimedCall12In, TqIAddTimedCall12Out, xdr_TqIAddTimedCall12Out, "TQIAddTimedCall")    \
    X(RemovedTimedCall, "TQIRemovedTimedCall", 1087, kNoCallNumber, kInternal, false, true,      \
      kTwo, TqIRemoveTimedCall12In, TqIRemoveTimedCall12Out, xdr_TqIRemoveTimedCall12Out,        \
      "TQIRemovedTimedCall")                                                                     \
    X(GetListCharMenu, "TQIGetListCharMenu", 942, 20, kHooked, false, true, kThree,              \
      TqGetListCharMenu17In, TqGetListOfNames12Out, xdr_TqGetListOfNames12Out,                   \
      "TQIGetListCharMenu")                                                                      \
    X(GetListEscalation, "TQIGetListEscalation", 952, 52, kHooked, false, true, kThree,          \
      TqGetListByNameAndProps17In, TqGetListOfNames12Out, xdr_TqGetListOfNames12Out,             \
      "TQIGetListEscalation")                                                                    \
    X(EndClientManagedTransaction, "TQIEndClientManagedTransaction", 1095, kNoCallNumber,        \
      kInternalKeep, false, true, kThree, TqEndTransaction14In, TqStatusOnly12Out,               \
      xdr_TqStatusOnly12Out, "TQIEndClientManagedTransaction")                                   \
    X(CreateOverlay, "TQICreateOverlay", 1116, 197, kHooked, true, false, kThree,                \
      TqCreateOverlay17In, TqCreateOverlay17Out, xdr_TqCreateOverlay17Out, "TQICreateOverlay")   \
    X(CreateOverlayFromObject, "TQICreateOverlayFromObject", 1117, 198, kHooked, true, false,    \
      kThree, TqCreateOverlayFromObject17In, TqCreateOverlay17Out, xdr_TqCreateOverlay17Out,     \
      "TQICreateOverlayFromObject")                                                              \
    X(Import, "TQIImport", 963, 35, kHooked, true, true, kThree, TqImport15In, TqStatusOnly12Out, \
      xdr_TqStatusOnly12Out, "TQIImport")                                                        \
    X(Export, "TQIExport", 962, 34, kHooked, false, true, kThree, TqExport15In,                  \
      TqStatusBuffer12Out, xdr_TqStatusBuffer12Out, "TQIExport")                                 \
    TQ_API_DEFINITION_OBJECT_CALLS(X)

// Character menus, escalations, views and containers: read, change,
// create, list and read several.
#define TQ_API_DEFINITION_OBJECT_CALLS(X)                                                        \
    X(GetCharMenu, "TQIGetCharMenu", 938, 16, kHooked, false, true, kThree, TqGetCharMenu12In,   \
      TqGetCharMenu15Out, xdr_TqGetCharMenu15Out, "TQIGetCharMenu")                              \
    X(SetCharMenu, "TQISetCharMenu", 939, 17, kHooked, true, true, kThree, TqSetCharMenu15In,    \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQISetCharMenu")                                \
    X(CreateCharMenu, "TQICreateCharMenu", 940, 18, kHooked, true, true, kThree,                 \
      TqCreateCharMenu15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQICreateCharMenu")       \
    X(GetMultipleCharMenus, "TQIGetMultipleCharMenus", 1013, 87, kHooked, false, true, kThree,   \
      TqNameListAndTime15In, TqGetMultipleCharMenus15Out, xdr_TqGetMultipleCharMenus15Out,       \
      "TQIGetMultipleCharMenus")                                                                 \
    X(GetEscalation, "TQIGetEscalation", 948, 48, kHooked, false, true, kThree, TqNameMask12In,  \
      TqGetEscalation14Out, xdr_TqGetEscalation14Out, "TQIGetEscalation")                        \
    X(SetEscalation, "TQISetEscalation", 949, 49, kHooked, true, true, kThree,                   \
      TqSetEscalation15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQISetEscalation")         \
    X(CreateEscalation, "TQICreateEscalation", 950, 50, kHooked, true, true, kThree,             \
      TqCreateEscalation15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQICreateEscalation")   \
    X(GetMultipleEscalations, "TQIGetMultipleEscalations", 1016, 84, kHooked, false, true,       \
      kThree, TqNameListAndTime15In, TqGetMultipleEscalations15Out,                              \
      xdr_TqGetMultipleEscalations15Out, "TQIGetMultipleEscalations")                            \
    X(GetVUI, "TQIGetVUI", 981, 62, kHooked, false, true, kThree, TqGetVUI12In, TqGetVUI17Out,   \
      xdr_TqGetVUI17Out, "TQIGetVUI")                                                            \
    X(SetVUI, "TQISetVUI", 982, 63, kHooked, true, true, kThree, TqSetVUI17In,                   \
      TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQISetVUI")                                     \
    X(CreateVUI, "TQICreateVUI", 983, 64, kHooked, true, true, kThree, TqCreateVUI17In,          \
      TqCreateVUI12Out, xdr_TqCreateVUI12Out, "TQICreateVUI")                                    \
    X(GetMultipleVUIs, "TQIGetMultipleVUIs", 1012, 88, kHooked, false, true, kThree,             \
      TqGetMultipleVUIs12In, TqGetMultipleVUIs17Out, xdr_TqGetMultipleVUIs17Out,                 \
      "TQIGetMultipleVUIs")                                                                      \
    X(GetContainer, "TQIGetContainer", 993, 74, kHooked, false, true, kThree,                    \
      TqGetContainer12In, TqGetContainer15Out, xdr_TqGetContainer15Out, "TQIGetContainer")       \
    X(SetContainer, "TQISetContainer", 994, 75, kHooked, true, true, kThree,                     \
      TqSetContainer15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQISetContainer")           \
    X(CreateContainer, "TQICreateContainer", 995, 76, kHooked, true, true, kThree,               \
      TqCreateContainer15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQICreateContainer")     \
    X(GetListContainer, "TQIGetListContainer", 997, 78, kHooked, false, true, kThree,            \
      TqGetListContainer17In, TqGetListContainer12Out, xdr_TqGetListContainer12Out,              \
      "TQIGetListContainer")                                                                     \
    X(GetMultipleContainers, "TQIGetMultipleContainers", 1015, 85, kHooked, false, true,         \
      kThree, TqGetMultipleContainers15In, TqGetMultipleContainers15Out,                         \
      xdr_TqGetMultipleContainers15Out, "TQIGetMultipleContainers")                              \
    X(CreateMultipleFields, "TQICreateMultipleFields", 1046, 151, kHooked, true, false, kThree,  \
      TqCreateMultipleFields16In, TqCreateMultipleFields13Out,                                   \
      xdr_TqCreateMultipleFields13Out, "TQICreateMultipleFields")                                \
    X(SetMultipleFields, "TQISetMultipleFields", 1047, 152, kHooked, true, false, kThree,       \
      TqSetMultipleFields16In, TqSetMultipleFields13Out, xdr_TqSetMultipleFields13Out,           \
      "TQISetMultipleFields")                                                                    \
    TQ_API_TRANSACTION_CALLS(X)

// The client-managed transaction's start: a control-block-only request; the
// reply's handle is handed to the caller.
#define TQ_API_TRANSACTION_CALLS(X)                                                              \
    X(BeginClientManagedTransaction, "TQIBeginClientManagedTransaction", 1094, kNoCallNumber,    \
      kInternalKeep, false, true, kThree, TqControlOnly14In, TqBeginTransaction14Out,            \
      xdr_TqBeginTransaction14Out, "TQIBeginClientManagedTransaction")

// Enumerators take the values 0, 1, 2 and so on in row order, and kCallRows is filled from the
// same list, so an id is also the index of its row. SetEntry is the fourth row, so its id is 3 and
// row_of gives kCallRows[3], with word 919 and number 2. Inserting a row shifts the ids after it,
// so the numeric value of an id should not be stored or passed outside the program.
enum class CallId : unsigned {
// Keeps the id and swallows the other eleven arguments. None of them is expanded here, so the
// enumeration does not depend on the record types or codecs named in the rows.
#define TQ_API_CALL_ID(id, ...) id,
    // One use reaches every row, because the five lists are chained: each ends by passing X to the
    // next, and TQ_API_TRANSACTION_CALLS ends the chain. A call added to any of them appears in
    // the enumeration, the row table and the type records together. A list that lost its last line
    // would cut off all the lists behind it, in all three places alike.
    TQ_API_CALLS(TQ_API_CALL_ID)
#undef TQ_API_CALL_ID
};

// Class and shape are written in the rows as bare enumerators and get their enum name here, so
// kHooked becomes CallClass::kHooked. For DeleteActiveLink the result is word 957, number 41,
// class kHooked, definition check and thread setup both true, three arguments. The request, reply
// and release arguments are dropped at this point. Being constexpr, the table exists before any
// dynamic initialisation runs, so calls made from static constructors can read it.
inline constexpr CallRow kCallRows[] = {
#define TQ_API_CALL_ROW(id, name, word, number, cls, check, setup, args, req, rep, rel, fail) \
    {name, word, number, CallClass::cls, check, setup, HostArgs::args, fail},
    TQ_API_CALLS(TQ_API_CALL_ROW)
#undef TQ_API_CALL_ROW
};

// The request and reply records of a call and the release of its reply.
template <CallId>
struct CallTypes;

// Makes one specialisation per id and not per reply type, because many calls share a reply:
// SetActiveLink and DeleteActiveLink both answer with TqStatusOnly12Out. The general template is
// declared without a body, so using an id that has no row fails to compile. The release argument
// goes into a plain overloaded call, which lets a row give a codec, a function or a FreeMode value
// in the same column. That column must hold no comma outside parentheses, since the preprocessor
// would split it into two arguments; braces do not protect it.
#define TQ_API_CALL_TYPES(id, name, word, number, cls, check, setup, args, req, rep, rel, fail) \
    template <>                                                                              \
    struct CallTypes<CallId::id> {                                                           \
        using Request = req;                                                                 \
        using Reply = rep;                                                                   \
        static void release(Reply *reply) noexcept { ReleaseReply(rel, reply); }             \
    };

// A reply released by its codec in free mode; size bytes from its control
// block, which opens it.
void ReleaseReplyByCodec(xdrproc_t codec, void *reply, size_t size) noexcept;

// Chosen when a row names a bare codec. The reply type is deduced from the codec and from the
// pointer, and the two must agree, so a row that pairs a reply with the codec of another record
// does not compile. This check is lost after the cast in the body, which makes this overload the
// last place where such a mix-up is caught.
template <class Reply>
inline void ReleaseReply(int (*codec)(XDR *, Reply *) noexcept, Reply *reply) noexcept {
    // ReleaseReplyByCodec receives an untyped pointer and a size and takes the control block to be
    // at the start. A reply whose control member lies further in would have the wrong bytes read
    // as its control block, so such a row is stopped at compile time and needs one of the other
    // two release forms.
    static_assert(offsetof(Reply, control) == 0);
    // The size has to be taken here, where the type is still known: behind the void pointer it
    // could not be recovered. Passing it along lets one ordinary function serve the replies of all
    // codec rows instead of one instance per type.
    ReleaseReplyByCodec(reinterpret_cast<xdrproc_t>(codec), reply, sizeof(Reply));
}
// Chosen when a row names one of the Release functions. It cannot be confused with the codec
// overload, since a codec takes two parameters and returns int, while these take the reply alone
// and return nothing.
template <class Reply>
inline void ReleaseReply(void (*release)(Reply *) noexcept, Reply *reply) noexcept {
    // No control block is required on this path; what the reply looks like is left to the named
    // function.
    release(reply);
}

// Replies without a control block (workflow-internal and private-request
// calls), released whole by their codec in free mode.
template <class Reply>
struct FreeMode {
    // The codec's type fixes Reply, so a row can write FreeMode{xdr_TqIWfSetEntry12Out} without
    // repeating the record's name. The wrapper has no behaviour of its own: it is a distinct type
    // that steers overload resolution away from the codec overload, whose offset check a reply
    // without a control block could not meet.
    int (*codec)(XDR *, Reply *) noexcept;
};
// Reply is again deduced from both arguments, so a wrapped codec must fit the row's reply column
// just as a bare one must. The wrapper is passed by value, which costs no more than passing the
// function pointer it holds.
template <class Reply>
inline void ReleaseReply(FreeMode<Reply> release, Reply *reply) noexcept {
    // Takes the RPC state from GetRPCStatePtr at the time of the release instead of having it
    // passed in. No size is handed over, in contrast to the control block path: the codec alone
    // decides what is walked and freed.
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(release.codec), reply);
}

// Has to stand below the three ReleaseReply overloads and FreeMode. The specialisations are
// ordinary classes, not templates, so the names in their release functions are looked up right
// here, and an overload declared further down would not be found. The macro itself may be defined
// earlier, since its text is only read when it is expanded.
TQ_API_CALLS(TQ_API_CALL_TYPES)
#undef TQ_API_CALL_TYPES

inline constexpr const CallRow &row_of(CallId id) { return kCallRows[static_cast<unsigned>(id)]; }

}  // namespace tq::api

#endif
