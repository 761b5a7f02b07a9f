// In-process calls that need nothing beyond their row and the filling of
// their request from their arguments: deletions of menus, views,
// containers and several fields, the SQL list, the server's properties,
// the qualifier loaded from its text, keywords, the SQL flush, the trace
// log and the queued and timed internal calls.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "api/workflow_objects.h"
#include "tq/compress.h"

using namespace tq;
using namespace tq::api;

namespace {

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

// The reply's names handed to the caller.
unsigned take_names(TqGetListOfNames12Out &reply, TQNameList *names, TQStatusList *status) {
    const unsigned converted = convert8TslToTQNameList(&reply.names);
    add_conversion_entry(status, converted);
    move_as(names, &reply.names);
    return converted;
}

// The new overlay's name and id handed to the caller: the name into a
// buffer of 255 bytes, cut at its bound and terminated.
void take_overlay(TqCreateOverlay17Out &reply, char *name, TqInternalId *id) {
    if (name != nullptr && reply.name != nullptr) {
        const size_t length = strnlen(reply.name, TQ_NAME_BOUND);
        std::memcpy(name, reply.name, length);
        name[length] = '\0';
    }
    if (id != nullptr) *id = reply.id;
}

// The caller's items hold name lists in their names headers (the interface
// form); the copy keeps that form, ready for the conversion to text-string
// lists. Returns 0 or 300 (the target then empty).
unsigned copy_items(TQStructItemList *target, const TQStructItemList *source) {
    auto *copies = static_cast<TQStructItemStruct *>(
        std::calloc(source->count, sizeof(TQStructItemStruct)));
    if (copies == nullptr) return TQ_MSG_NO_MEMORY;
    for (unsigned i = 0; i < source->count; ++i) {
        const TQStructItemStruct &from = source->items[i];
        copies[i].objectType = from.objectType;
        std::memcpy(copies[i].name, from.name, sizeof copies[i].name);
        copies[i].name[sizeof copies[i].name - 1] = '\0';
        auto *names = reinterpret_cast<TQNameList *>(&copies[i].names);
        const auto *fromNames = reinterpret_cast<const TQNameList *>(&from.names);
        if (fromNames->count != 0 && CopyTQNameList(names, fromNames) != 0) {
            for (unsigned j = 0; j <= i; ++j)
                FreeTQNameList(reinterpret_cast<TQNameList *>(&copies[j].names), 0);
            std::free(copies);
            return TQ_MSG_NO_MEMORY;
        }
    }
    target->count = source->count;
    target->items = copies;
    return 0;
}

// The lock key the request carried is a secret: wiped after the call.
void wipe_lock(void *lock) noexcept {
    volatile unsigned char *bytes = static_cast<volatile unsigned char *>(lock);
    for (size_t i = 0; i < sizeof(TqWorkflowLockStruct12); ++i) bytes[i] = 0;
}

uint32_t be32(const unsigned char *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

constexpr size_t kExportHeaderSize = 8;

// The export reply's bytes: a header of two big-endian words (compressed
// flag, length of the text), then the text, compressed or not. Returns the
// text, terminated (the caller's), or null when the bytes do not hold what
// the header says or cannot be decompressed.
char *export_text(const unsigned char *bytes, unsigned length, bool &noMemory) {
    noMemory = false;
    if (length < kExportHeaderSize) return nullptr;
    const uint32_t stated = be32(bytes + 4);
    const uint32_t payload = length - static_cast<uint32_t>(kExportHeaderSize);
    if (be32(bytes) == 0) {
        if (payload > stated) return nullptr;
        auto *text = static_cast<char *>(std::malloc(size_t{payload} + 1));
        if (text == nullptr) {
            noMemory = true;
            return nullptr;
        }
        std::memcpy(text, bytes + kExportHeaderSize, payload);
        text[payload] = '\0';
        return text;
    }
    unsigned char *plain = nullptr;
    uint32_t plainSize = 0;
    if (TQDecompressMemToMem(bytes + kExportHeaderSize, payload, &plain, &plainSize) != 0) {
        std::free(plain);
        return nullptr;
    }
    if (plain == nullptr) {
        // Data not in the compressed form is stored data: taken as it is.
        if (payload > stated) return nullptr;
        auto *text = static_cast<char *>(std::malloc(size_t{payload} + 1));
        if (text == nullptr) {
            noMemory = true;
            return nullptr;
        }
        std::memcpy(text, bytes + kExportHeaderSize, payload);
        text[payload] = '\0';
        return text;
    }
    auto *text = static_cast<char *>(std::realloc(plain, size_t{plainSize} + 1));
    if (text == nullptr) {
        std::free(plain);
        noMemory = true;
        return nullptr;
    }
    text[plainSize] = '\0';
    return text;
}

void release_items8(void *items) noexcept {
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqStructItemList8), items);
}

// The caller's items (none when the list is null or empty) copied into the
// request, their name lists in the text-string form they travel in; the
// copy is released after the host call. Returns 0, or the failing copy's
// or conversion's result.
unsigned put_items(Frame &frame, TQStructItemList *target, const TQStructItemList *items) {
    if (items == nullptr || items->count == 0 || items->items == nullptr) return 0;
    if (const unsigned copied = copy_items(target, items)) return copied;
    const unsigned converted = convert8TslFromTQStructItemList(target);
    frame.keep_copy(target, &release_items8);
    return converted;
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
    move_list(rows, &call.rep.rows);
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
    move_list(properties, &call.rep.properties);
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
    move_list(qualifier, &call.rep.qualifier);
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
    move_list(value, &call.rep.value);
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

TQ_API unsigned int TQIGetServerInfo(TQIControlStruct *control,
                                     const TQServerInfoRequestList *requests,
                                     TQServerInfoList *info, TQStatusList *status) noexcept {
    if (info != nullptr) *info = {};
    Call<CallId::GetServerInfo> call(control, status);
    if (!call.start()) return call.result();
    if (!call.copy<CopyTQServerInfoRequestList, FreeTQServerInfoRequestList>(&call.req.items,
                                                                             requests))
        return call.result();
    if (!call.run()) return call.result();
    move_list(info, &call.rep.items);
    return call.finish();
}

TQ_API unsigned int TQIGetListCharMenu(TQIControlStruct *control, TqTimestamp changedSince,
                                       const TQNameList *schemas, const TQNameList *activeLinks,
                                       const TQPropList *properties, TQNameList *names,
                                       TQStatusList *status) noexcept {
    if (names != nullptr) *names = {};
    Call<CallId::GetListCharMenu> call(control, status);
    if (!call.start()) return call.result();
    if (names == nullptr)
        return refuse_missing(status, "TQIGetListCharMenu");
    call.req.changedSince = changedSince;
    if (!call.copy<CopyTQNameList, FreeTQNameList>(&call.req.nameList1, schemas) ||
        !call.copy<CopyTQNameList, FreeTQNameList>(&call.req.nameList2, activeLinks) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&call.req.properties, properties))
        return call.result();
    if (!call.run()) return call.result();
    take_names(call.rep, names, status);
    return call.finish();
}

TQ_API unsigned int TQIGetListEscalation(TQIControlStruct *control, const char *schema,
                                         TqTimestamp changedSince, const TQPropList *properties,
                                         TQNameList *names, TQStatusList *status) noexcept {
    if (names != nullptr) *names = {};
    Call<CallId::GetListEscalation> call(control, status);
    if (!call.start()) return call.result();
    if (names == nullptr)
        return refuse_missing(status, "TQIGetListEscalation");
    call.req.schema = text_or_empty(schema);
    call.req.changedSince = changedSince;
    if (!call.copy<CopyTQPropList, FreeTQPropList>(&call.req.properties, properties))
        return call.result();
    if (!call.run()) return call.result();
    take_names(call.rep, names, status);
    return call.finish();
}

TQ_API unsigned int TQIEndClientManagedTransaction(TQIControlStruct *control,
                                                   unsigned int endAction,
                                                   TQStatusList *status) noexcept {
    return status_only<CallId::EndClientManagedTransaction>(control, status, [&](auto &call) {
        call.req.endAction = endAction;
        return true;
    });
}

TQ_API unsigned int TQICreateOverlay(TQIControlStruct *control, const TqOverlaidStruct *object,
                                     const char *text, char *name, TqInternalId *id,
                                     TQStatusList *status) noexcept {
    if (name != nullptr) name[0] = '\0';
    if (id != nullptr) *id = 0;
    Call<CallId::CreateOverlay> call(control, status);
    if (!call.start()) return call.result();
    if (object == nullptr)
        return refuse_missing(status, "TQICreateOverlay");
    call.req.object = *object;  // its texts are the caller's
    call.req.text = text_or_empty(text);
    if (!call.run()) return call.result();
    take_overlay(call.rep, name, id);
    return call.finish();
}

TQ_API unsigned int TQICreateOverlayFromObject(TQIControlStruct *control,
                                               const TqOverlaidStruct *object,
                                               const TqOverlaidStruct *secondObject,
                                               const char *text, char *name, TqInternalId *id,
                                               TQStatusList *status) noexcept {
    if (name != nullptr) name[0] = '\0';
    if (id != nullptr) *id = 0;
    Call<CallId::CreateOverlayFromObject> call(control, status);
    if (!call.start()) return call.result();
    if (object == nullptr || secondObject == nullptr)
        return refuse_missing(status, "TQICreateOverlayFromObject");
    call.req.object1 = *object;  // their texts are the caller's
    call.req.object2 = *secondObject;
    call.req.text = text_or_empty(text);
    if (!call.run()) return call.result();
    take_overlay(call.rep, name, id);
    return call.finish();
}

TQ_API unsigned int TQIImport(TQIControlStruct *control, const TQStructItemList *items,
                              const char *importText, unsigned int option,
                              TQStatusList *status) noexcept {
    Call<CallId::Import> call(control, status);
    if (!call.start()) return call.result();
    if (importText == nullptr) return refuse_missing(status, "TQIImport");
    TqImport15In &req = call.req;
    if (const unsigned put = put_items(call, &req.items, items)) return put;
    // The text is sent with its terminator counted in.
    req.text = text_ref(importText);
    req.textLength = static_cast<unsigned>(std::strlen(importText) + 1);
    req.importOption = option;
    req.text1 = text_or_empty(nullptr);
    req.text2 = text_or_empty(nullptr);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIExport(TQIControlStruct *control, const TQStructItemList *items,
                              const char *displayName, unsigned int option,
                              const TqWorkflowLockStruct12 *lock, char **exportText,
                              TQStatusList *status) noexcept {
    if (exportText != nullptr) *exportText = nullptr;
    Call<CallId::Export> call(control, status);
    if (!call.start()) return call.result();
    if (exportText == nullptr) return refuse_missing(status, "TQIExport");
    TqExport15In &req = call.req;
    if (const unsigned put = put_items(call, &req.items, items)) return put;
    req.name = text_or_empty(displayName);
    req.exportOption = option;
    if (lock != nullptr) {
        req.lock = *lock;
        call.keep_copy(&req.lock, &wipe_lock);
    }
    if (!call.run()) return call.result();
    TqStatusBuffer12Out &rep = call.rep;
    if (rep.bufferLength == 0 || rep.buffer == nullptr)
        return TQAddErrorMessage(status, status::kError, status::kMsgHostFailure,
                                 "TQIExport -- output buffer NULL");
    bool noMemory = false;
    char *text = export_text(reinterpret_cast<const unsigned char *>(rep.buffer),
                             rep.bufferLength, noMemory);
    if (text == nullptr)
        return TQAddErrorMessage(status, status::kError,
                                 noMemory ? status::kMsgNoMemory : status::kMsgDecompressFailed,
                                 noMemory ? nullptr : "TQIExport");
    *exportText = text;
    return call.finish();
}

}  // extern "C"
