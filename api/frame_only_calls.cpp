// In-process calls that need nothing beyond their row and the filling of
// their request from their arguments: deletions of menus, views,
// containers and several fields, the SQL list, the server's properties,
// the qualifier loaded from its text, keywords, the SQL flush, the trace
// log and the queued and timed internal calls.
#include <cstdlib>

#include "api/frame.h"
#include "tq/rpcstate.h"

using namespace tq;
using namespace tq::api;

namespace {

char *text_ref(const char *text) { return const_cast<char *>(text); }
char *text_or_empty(const char *text) { return const_cast<char *>(text ? text : ""); }

template <class Reply>
void release_by_codec(int (*codec)(XDR *, Reply *) noexcept, Reply *reply) {
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(codec), reply);
}

// A call whose request is filled by fill and whose reply gives nothing
// beyond its status and control values.
template <CallId Id, class Fill>
unsigned status_only(TQIControlStruct *control, TQStatusList *status, Fill fill) {
    Call<Id> call(control, status);
    if (!call.start()) return call.result();
    if (!fill(call)) return call.result();
    if (!call.run()) return call.result();
    return call.finish();
}

}  // namespace

namespace tq::api {

void ReleaseFlushSQLReply(TqIFlushSQL12Out *reply) noexcept {
    FreeTQStatusList(&reply->status, 0);
}
void ReleaseKeywordValueReply(TqIConvertKeyWordToValue12Out *reply) noexcept {
    release_by_codec(xdr_TqIConvertKeyWordToValue12Out, reply);
}
void ReleaseKeywordCheckReply(TqICheckStringForKeyword12Out *reply) noexcept {
    FreeTQStatusList(&reply->status, 0);
}
void ReleaseLoadQualifierReply(TqILoadTQQualifierStruct12Out *reply) noexcept {
    release_by_codec(xdr_TqILoadTQQualifierStruct12Out, reply);
}

}  // namespace tq::api

extern "C" {

TQ_API unsigned int TQIDeleteCharMenu(TQIControlStruct *control, const char *name,
                                      unsigned int option, TQStatusList *status) noexcept {
    return status_only<CallId::DeleteCharMenu>(control, status, [&](auto &call) {
        call.req.name = text_ref(name);
        call.req.deleteOption = option;
        return true;
    });
}

TQ_API unsigned int TQIDeleteContainer(TQIControlStruct *control, const char *name,
                                       unsigned int option, TQStatusList *status) noexcept {
    return status_only<CallId::DeleteContainer>(control, status, [&](auto &call) {
        call.req.name = text_ref(name);
        call.req.deleteOption = option;
        return true;
    });
}

TQ_API unsigned int TQIDeleteVUI(TQIControlStruct *control, const char *schema,
                                 TqInternalId viewId, TQStatusList *status) noexcept {
    return status_only<CallId::DeleteVUI>(control, status, [&](auto &call) {
        call.req.schema = text_ref(schema);
        call.req.viewId = viewId;
        return true;
    });
}

TQ_API unsigned int TQIDeleteMultipleFields(TQIControlStruct *control, const char *schema,
                                            const TQInternalIdList *fieldIds, unsigned int option,
                                            TQStatusList *status) noexcept {
    return status_only<CallId::DeleteMultipleFields>(control, status, [&](auto &call) {
        call.req.schema = text_ref(schema);
        call.req.deleteOption = option;
        return call.template copy<CopyTQInternalIdList, FreeTQInternalIdList>(&call.req.fieldIds,
                                                                              fieldIds);
    });
}

TQ_API unsigned int TQIGetListSQL(TQIControlStruct *control, const char *sqlCommand,
                                  unsigned int maxEntries, TQValueListList *rows,
                                  unsigned int *matchCount, TQStatusList *status) noexcept {
    if (rows != nullptr) *rows = {};
    Call<CallId::GetListSQL> call(control, status);
    if (!call.start()) return call.result();
    call.req.sqlCommand = text_or_empty(sqlCommand);
    call.req.maxEntries = maxEntries;
    call.req.countWanted = matchCount != nullptr;
    if (!call.run()) return call.result();
    if (rows != nullptr) {
        *rows = call.rep.rows;
        call.rep.rows = {};
    }
    if (matchCount != nullptr) *matchCount = call.rep.matchCount;
    return call.finish();
}

TQ_API unsigned int TQIGetServerProps(TQIControlStruct *control,
                                      const TQUnsignedIntList *propertyIds, TQPropList *properties,
                                      TQStatusList *status) noexcept {
    if (properties != nullptr) *properties = {};
    Call<CallId::GetServerProps> call(control, status);
    if (!call.start()) return call.result();
    if (!call.copy<CopyTQUnsignedIntList, FreeTQUnsignedIntList>(&call.req.propertyIds,
                                                                 propertyIds))
        return call.result();
    if (!call.run()) return call.result();
    if (properties != nullptr) {
        *properties = call.rep.properties;
        call.rep.properties = {};
    }
    return call.finish();
}

TQ_API unsigned int TQITQLoadQualifierStruct(TQIControlStruct *control, const char *schema,
                                             const char *name2, const char *qualifierText,
                                             TQQualifierStruct *qualifier,
                                             TQStatusList *status) noexcept {
    if (qualifier != nullptr) *qualifier = {};
    Call<CallId::LoadQualifierStruct> call(control, status);
    if (!call.start()) return call.result();
    call.req.schema = text_or_empty(schema);
    call.req.name2 = text_or_empty(name2);
    call.req.qualifierText = text_or_empty(qualifierText);
    if (!call.run()) return call.result();
    if (qualifier != nullptr) {
        *qualifier = call.rep.qualifier;
        call.rep.qualifier = {};
    }
    // The reply has no control block: nothing is written back.
    return call.finish();
}

TQ_API unsigned int TQIConvertKeyWordToValue(unsigned int keyword, TQValueStruct *value,
                                             TQStatusList *status) noexcept {
    if (value != nullptr) *value = {};
    Call<CallId::ConvertKeyWordToValue> call(nullptr, status);
    if (!call.start()) return call.result();
    call.req.keyword = keyword;
    if (!call.run()) return call.result();
    if (value != nullptr) {
        *value = call.rep.value;
        call.rep.value = {};
    }
    return call.finish();
}

TQ_API unsigned int TQICheckStringForKeyword(const char *text, const TQValueStruct *value,
                                             const char *secondText,
                                             TQStatusList *status) noexcept {
    Call<CallId::CheckStringForKeyword> call(nullptr, status);
    if (!call.start()) return call.result();
    call.req.text1 = text_or_empty(text);
    if (value != nullptr) call.req.value = *value;  // shared with the caller
    call.req.text2 = text_or_empty(secondText);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQITqFlushSQL(unsigned int number, TQStatusList *status) noexcept {
    Call<CallId::FlushSQL> call(nullptr, status);
    if (!call.start()) return call.result();
    call.req.number = number;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIWriteTraceLog(TQIControlStruct *control, int number1, int number2,
                                     TqBoolean flag1, const TQStatusList *entries,
                                     TqBoolean flag2, const char *text, unsigned int number3,
                                     TQStatusList *status) noexcept {
    return status_only<CallId::WriteTraceLog>(control, status, [&](auto &call) {
        call.req.number1 = number1;
        call.req.number2 = number2;
        call.req.flag1 = flag1;
        if (entries != nullptr) call.req.status = *entries;  // shared with the caller
        call.req.flag2 = flag2;
        call.req.text = text_or_empty(text);
        call.req.number3 = number3;
        return true;
    });
}

TQ_API unsigned int TQIQueueInternalCall(TQIControlStruct *control, int number1, int number2,
                                         int number3, TQStatusList *status) noexcept {
    return status_only<CallId::QueueInternalCall>(control, status, [&](auto &call) {
        call.req.number1 = number1;
        call.req.number2 = number2;
        call.req.number3 = number3;
        return true;
    });
}

TQ_API unsigned int TQIAddTimedCall(TQIControlStruct *control, const char *text1,
                                    const char *text2, const char *text3, TqTimestamp when,
                                    int *handle, TQStatusList *status) noexcept {
    if (handle != nullptr) *handle = 0;
    Call<CallId::AddTimedCall> call(control, status);
    if (!call.start()) return call.result();
    call.req.text1 = text_or_empty(text1);
    call.req.text2 = text_or_empty(text2);
    call.req.text3 = text_or_empty(text3);
    call.req.when = when;
    if (!call.run()) return call.result();
    if (handle != nullptr) *handle = call.rep.handle;
    return call.finish();
}

TQ_API unsigned int TQIRemovedTimedCall(TQIControlStruct *control, int handle,
                                        TQStatusList *status) noexcept {
    return status_only<CallId::RemovedTimedCall>(control, status, [&](auto &call) {
        call.req.handle = handle;
        return true;
    });
}

}  // extern "C"
