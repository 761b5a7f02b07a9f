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
#include "tq/tqi.h"

namespace tq::api {

// Frame classes. Hooked classes run callBegin and callEnd around the host
// procedure with the call number; the internal ones call the procedure
// alone.
enum class CallClass : unsigned char {
    kHooked,             // H: every step
    kHookedMerge,        // M: as H; a failure merges the reply's entries first
    kHookedKeep,         // K: as M, keeping the caller's entries
    kInternal,           // I: no hooks; a failure merges first
    kInternalKeep,       // J: as I, keeping the caller's entries
    kInternalPrivate,    // P: as J with a request of the call's own, no control block
    kInternalZeroControl,// W: as I with a zero control block; failure does not merge
};

inline constexpr int kNoCallNumber = -1;

enum class HostArgs : unsigned char { kThree, kTwo };

struct CallRow {
    const char *name;          // the call's name, as the refusal text names it
    unsigned word;             // host table word of the procedure
    int number;                // call number for the hooks, or kNoCallNumber
    CallClass cls;
    bool definitionCheck;      // asks cacheChangeAllowed first
    bool threadSetup;          // makes sure the thread has an RPC state
    HostArgs args;
    const char *failText;      // appended text of entry 9905 on failure
};

// Reply releases: through the reply's codec in free mode, or member by
// member for the replies held in memory only (api/frame.cpp).
void ReleaseServerInfoReply(TqGetServerInfo12Out *reply) noexcept;
void ReleaseServiceEntryReply(TqServiceEntry12Out *reply) noexcept;
void ReleaseExecuteProcessReply(TqExecuteProcess12Out *reply) noexcept;
void ReleaseListWithFieldsReply(TqGetListEntryWithFields12Out *reply) noexcept;
void ReleaseBlobReply(TqGetEntryBLOB12Out *reply) noexcept;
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
    X(GetListEntryWithMultiSchemaFields, "TQIGetListEntryWithMultiSchemaFields", 1054, 171,    \
      kHookedMerge, false, true, kThree, TqGetListEntryWithMultiSchemaFields17In,                \
      TqGetListEntryWithMultiSchemaFields17Out, ReleaseMultiSchemaListReply,                     \
      "TQIGetListEntryWithMultiSchemaFields")                                                    \
    X(DeleteEscalation, "TQIDeleteEscalation", 951, 51, kHooked, true, true, kThree,             \
      TqDeleteObject15In, TqStatusOnly12Out, xdr_TqStatusOnly12Out, "TQIDeleteEscalation")

enum class CallId : unsigned {
#define TQ_API_CALL_ID(id, ...) id,
    TQ_API_CALLS(TQ_API_CALL_ID)
#undef TQ_API_CALL_ID
};

inline constexpr CallRow kCallRows[] = {
#define TQ_API_CALL_ROW(id, name, word, number, cls, check, setup, args, req, rep, rel, fail) \
    {name, word, number, CallClass::cls, check, setup, HostArgs::args, fail},
    TQ_API_CALLS(TQ_API_CALL_ROW)
#undef TQ_API_CALL_ROW
};

// The request and reply records of a call and the release of its reply.
template <CallId>
struct CallTypes;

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

template <class Reply>
inline void ReleaseReply(int (*codec)(XDR *, Reply *) noexcept, Reply *reply) noexcept {
    static_assert(offsetof(Reply, control) == 0);
    ReleaseReplyByCodec(reinterpret_cast<xdrproc_t>(codec), reply, sizeof(Reply));
}
template <class Reply>
inline void ReleaseReply(void (*release)(Reply *) noexcept, Reply *reply) noexcept {
    release(reply);
}

TQ_API_CALLS(TQ_API_CALL_TYPES)
#undef TQ_API_CALL_TYPES

inline constexpr const CallRow &row_of(CallId id) { return kCallRows[static_cast<unsigned>(id)]; }

}  // namespace tq::api

#endif
