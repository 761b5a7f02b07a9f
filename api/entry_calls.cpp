// The in-process entry calls: each fills its request, runs the frame and
// hands the reply's results out.
#include <cstdlib>
#include <cstring>

#include "api/frame.h"
#include "model/status_numbers.h"
#include "tq/compress.h"
#include "tq/release.h"

using namespace tq;
using namespace tq::api;

namespace {

char *name_ref(const char *name) { return const_cast<char *>(name); }

// A 16-byte entry id handed to the caller, always terminated.
void put_entry_id(char *target, const TqEntryIdType source) {
    std::memcpy(target, source, sizeof(TqEntryIdType));
    target[sizeof(TqEntryIdType) - 1] = '\0';
}

uint32_t be32(const unsigned char *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

constexpr size_t kBlobHeaderSize = 8;

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetEntry(TQIControlStruct *control, const char *schema,
                                const TQEntryIdList *entryIds, const TQInternalIdList *fieldIds,
                                TQFieldValueList *values, TQStatusList *status) noexcept {
    Call<CallId::GetEntry> call(control, status);
    if (!call.start()) return call.result();
    call.req.schema = name_ref(schema);
    if (!call.copy<CopyTQEntryIdList, FreeTQEntryIdList>(&call.req.entryId, entryIds) ||
        !call.copy<CopyTQInternalIdList, FreeTQInternalIdList>(&call.req.fieldIds, fieldIds))
        return call.result();
    call.req.valuesWanted = values != nullptr;
    if (!call.run()) return call.result();
    if (values != nullptr) move_out(values, &call.rep.values);
    return call.finish();
}

TQ_API unsigned int TQISetEntry(TQIControlStruct *control, const char *schema,
                                const TQEntryIdList *entryIds, const TQFieldValueList *values,
                                unsigned int entryTime, unsigned int option,
                                TQStatusList *status) noexcept {
    if (status == nullptr) return 4;
    if (values == nullptr || values->count == 0) {
        *status = statusInit;
        return 0;
    }
    Call<CallId::SetEntry> call(control, status);
    if (!call.start()) return call.result();
    call.req.schema = name_ref(schema);
    if (!call.copy<CopyTQEntryIdList, FreeTQEntryIdList>(&call.req.entryId, entryIds))
        return call.result();
    if (!call.copy<CopyTQFieldValueList, FreeTQFieldValueList>(&call.req.values, values))
        return call.result();
    call.req.entryTime = static_cast<TqTimestamp>(entryTime);
    call.req.setOption = option;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQICreateEntry(TQIControlStruct *control, const char *schema,
                                   const TQFieldValueList *values, char *entryId,
                                   TQStatusList *status) noexcept {
    if (entryId != nullptr) entryId[0] = '\0';
    Call<CallId::CreateEntry> call(control, status);
    if (!call.start()) return call.result();
    call.req.schema = name_ref(schema);
    if (!call.copy<CopyTQFieldValueList, FreeTQFieldValueList>(&call.req.values, values))
        return call.result();
    if (!call.run()) return call.result();
    if (entryId != nullptr) put_entry_id(entryId, call.rep.entryId);
    return call.finish();
}

TQ_API unsigned int TQIMergeEntry(TQIControlStruct *control, const char *schema,
                                  const TQFieldValueList *values, unsigned int mergeType,
                                  char *entryId, TQStatusList *status) noexcept {
    if (entryId != nullptr) entryId[0] = '\0';
    Call<CallId::MergeEntry> call(control, status);
    if (!call.start()) return call.result();
    call.req.schema = name_ref(schema);
    if (!call.copy<CopyTQFieldValueList, FreeTQFieldValueList>(&call.req.values, values))
        return call.result();
    call.req.mergeOption = mergeType;
    if (!call.run()) return call.result();
    if (entryId != nullptr) put_entry_id(entryId, call.rep.entryId);
    return call.finish();
}

TQ_API unsigned int TQIDeleteEntry(TQIControlStruct *control, const char *schema,
                                   const TQEntryIdList *entryIds, unsigned int option,
                                   TQStatusList *status) noexcept {
    Call<CallId::DeleteEntry> call(control, status);
    if (!call.start()) return call.result();
    call.req.schema = name_ref(schema);
    if (!call.copy<CopyTQEntryIdList, FreeTQEntryIdList>(&call.req.entryId, entryIds))
        return call.result();
    call.req.deleteOption = option;
    if (!call.run()) return call.result();
    return call.finish();
}

}  // extern "C"

namespace {

// The request of both entry-list calls. The qualifier's copy failing is
// reported as the call's failure; the other copies end the call with their
// result.
template <CallId Id>
bool fill_list_request(Call<Id> &call, const char *schema, const TQQualifierStruct *qualifier,
                       const TQEntryListFieldList *listFields, const TQSortList *sortList,
                       unsigned firstEntry, unsigned maxEntries, TqBoolean localeFlag,
                       const unsigned *matchCount) {
    TqGetListEntry12In &req = call.req;
    req.schema = name_ref(schema);
    if (!call.template copy<CopyTQQualifierStruct, FreeTQQualifierStruct>(&req.qualifier,
                                                                          qualifier))
        return call.fail(status::kMsgHostFailure, "TQIGetListEntry");
    if (!call.template copy<CopyTQEntryListFieldList, FreeTQEntryListFieldList>(&req.listFields,
                                                                                listFields) ||
        !call.template copy<CopyTQSortList, FreeTQSortList>(&req.sortList, sortList))
        return false;
    req.firstEntry = firstEntry;
    req.maxEntries = maxEntries;
    req.localeFlag = localeFlag;
    req.countWanted = matchCount != nullptr;
    return true;
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetListEntry(TQIControlStruct *control, const char *schema,
                                    const TQQualifierStruct *qualifier,
                                    const TQEntryListFieldList *listFields,
                                    const TQSortList *sortList, unsigned int firstEntry,
                                    unsigned int maxEntries, TqBoolean localeFlag,
                                    TQEntryListList *entries, unsigned int *matchCount,
                                    TQStatusList *status) noexcept {
    if (entries != nullptr) entries->count = 0;
    Call<CallId::GetListEntry> call(control, status);
    if (!call.start()) return call.result();
    if (!fill_list_request(call, schema, qualifier, listFields, sortList, firstEntry, maxEntries,
                           localeFlag, matchCount))
        return call.result();
    if (!call.run()) return call.result();
    if (entries != nullptr)
        move_out(entries, &call.rep.entries);
    if (matchCount != nullptr) *matchCount = call.rep.matchCount;
    return call.finish();
}

TQ_API unsigned int TQIGetListEntryWithFields(TQIControlStruct *control, const char *schema,
                                              const TQQualifierStruct *qualifier,
                                              const TQEntryListFieldList *listFields,
                                              const TQSortList *sortList, unsigned int firstEntry,
                                              unsigned int maxEntries, TqBoolean localeFlag,
                                              TQEntryListFieldValueList *entries,
                                              unsigned int *matchCount,
                                              TQStatusList *status) noexcept {
    if (entries != nullptr) entries->count = 0;
    Call<CallId::GetListEntryWithFields> call(control, status);
    if (!call.start()) return call.result();
    if (!fill_list_request(call, schema, qualifier, listFields, sortList, firstEntry, maxEntries,
                           localeFlag, matchCount))
        return call.result();
    if (!call.run()) return call.result();
    if (entries != nullptr && call.rep.entries != nullptr) {
        move_out(entries, call.rep.entries);
        std::free(call.rep.entries);
        call.rep.entries = nullptr;
    }
    if (matchCount != nullptr) *matchCount = call.rep.matchCount;
    return call.finish();
}

TQ_API unsigned int TQIGetMultipleEntries(TQIControlStruct *control, const char *schema,
                                          const TQEntryIdListList *entryIdLists,
                                          const TQInternalIdList *fieldIds, TQBooleanList *exists,
                                          TQFieldValueListList *valueLists,
                                          TQStatusList *status) noexcept {
    Call<CallId::GetMultipleEntries> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    if (exists != nullptr) *exists = TQBooleanList{};
    if (valueLists != nullptr) *valueLists = TQFieldValueListList{};
    if (exists == nullptr)
        return TQAddErrorMessage(status, status::kError, status::kMsgNoExistenceList, nullptr);
    if (!call.start()) return call.result();
    call.req.schema = name_ref(schema);
    // The list of entry-id lists is the caller's, shared for the call.
    if (entryIdLists != nullptr) call.req.entryIds = *entryIdLists;
    if (!call.copy<CopyTQInternalIdList, FreeTQInternalIdList>(&call.req.fieldIds, fieldIds))
        return call.result();
    call.req.valuesWanted = valueLists != nullptr;
    if (!call.run()) return call.result();
    move_out(exists, &call.rep.exists);
    if (valueLists != nullptr) move_out(valueLists, &call.rep.valueLists);
    return call.finish();
}

TQ_API unsigned int TQIServiceEntry(TQIControlStruct *control, const char *schema,
                                    const TQEntryIdList *entryIds,
                                    const TQFieldValueList *inputValues,
                                    const TQInternalIdList *fieldIds,
                                    TQFieldValueList *outputValues,
                                    TQStatusList *status) noexcept {
    Call<CallId::ServiceEntry> call(control, status);
    if (!call.start()) return call.result();
    call.req.schema = name_ref(schema);
    call.req.serviceOption = outputValues != nullptr;
    if (!call.copy<CopyTQEntryIdList, FreeTQEntryIdList>(&call.req.entryId, entryIds) ||
        !call.copy<CopyTQInternalIdList, FreeTQInternalIdList>(&call.req.wantedFields, fieldIds))
        return call.result();
    if (!call.copy<CopyTQFieldValueList, FreeTQFieldValueList>(&call.req.inputValues, inputValues))
        return call.result();
    if (!call.run()) return call.result();
    if (outputValues != nullptr) move_out(outputValues, &call.rep.outputValues);
    return call.finish();
}

TQ_API unsigned int TQIExecuteProcess(TQIControlStruct *control, const char *command,
                                      int *returnStatus, char **output,
                                      TQStatusList *status) noexcept {
    Call<CallId::ExecuteProcess> call(control, status);
    if (!call.start()) return call.result();
    if (command == nullptr)
        return TQAddErrorMessage(status, status::kError, status::kMsgNoCommand, nullptr);
    call.req.command = name_ref(command);
    call.req.waitOption = returnStatus != nullptr || output != nullptr;
    if (!call.run()) return call.result();
    TqExecuteProcess12Out &rep = call.rep;
    if (output != nullptr) {
        // The output block becomes a terminated text.
        if (rep.output != nullptr && rep.outputLength != 0 &&
            std::memchr(rep.output, '\0', rep.outputLength) == nullptr) {
            auto *text = static_cast<char *>(std::realloc(rep.output, size_t{rep.outputLength} + 1));
            if (text == nullptr)
                return TQAddErrorMessage(status, status::kError, status::kMsgNoMemory, nullptr);
            text[rep.outputLength] = '\0';
            rep.output = text;
        }
        *output = rep.output;
        rep.output = nullptr;
        rep.outputLength = 0;
    }
    if (returnStatus != nullptr) *returnStatus = rep.result;
    return call.finish();
}

TQ_API unsigned int TQIGetEntryBLOB(TQIControlStruct *control, const char *schema,
                                    const TQEntryIdList *entryIds, unsigned int fieldId,
                                    TQLocStruct *locator, TQStatusList *status) noexcept {
    Call<CallId::GetEntryBLOB> call(control, status);
    if (!call.start()) return call.result();
    if (locator == nullptr || locator->locType != TQ_LOC_BUFFER)
        return TQAddErrorMessage(status, status::kError, status::kMsgLocatorNotBuffer,
                                 "Must be TQ_LOC_BUFFER");
    call.req.schema = name_ref(schema);
    if (!call.copy<CopyTQEntryIdList, FreeTQEntryIdList>(&call.req.entryId, entryIds))
        return call.result();
    call.req.fieldId = fieldId;
    if (!call.run()) return call.result();
    TqGetEntryBLOB12Out &rep = call.rep;
    if (rep.length == 0 || rep.bytes == nullptr)
        return TQAddErrorMessage(status, status::kError, status::kMsgHostFailure,
                                 "TQIGetEntryBLOB -- output buffer NULL");
    // A header of two big-endian words (compressed flag, length), then the
    // payload, which must fit the length the header states.
    const auto *bytes = reinterpret_cast<const unsigned char *>(rep.bytes);
    const uint64_t payloadSize = uint64_t{rep.length} - kBlobHeaderSize;
    if (rep.length < kBlobHeaderSize || payloadSize > be32(bytes + 4)) {
        locator->u.buf = TQBufStruct{};
        return TQAddErrorMessage(status, status::kError, status::kMsgDecompressFailed,
                                 "TQIGetEntryBlob");
    }
    const bool compressed = be32(bytes) != 0;
    const uint64_t stated = be32(bytes + 4);
    auto *buffer = static_cast<char *>(std::calloc(stated + 1, 1));
    if (buffer == nullptr) {
        TQAddErrorMessage(status, status::kError, status::kMsgNoMemory, nullptr);
        return status::kError;
    }
    std::memcpy(buffer, bytes + kBlobHeaderSize, payloadSize);
    std::free(rep.bytes);
    rep.bytes = nullptr;
    rep.length = 0;
    uint64_t size = payloadSize;
    if (compressed) {
        unsigned char *plain = nullptr;
        uint32_t plainSize = 0;
        if (TQDecompressMemToMem(reinterpret_cast<unsigned char *>(buffer),
                                 static_cast<uint32_t>(payloadSize), &plain, &plainSize) != 0) {
            std::free(buffer);
            std::free(plain);
            locator->u.buf = TQBufStruct{};
            return TQAddErrorMessage(status, status::kError, status::kMsgDecompressFailed,
                                     "TQIGetEntryBlob");
        }
        // Data not in the compressed form is stored data: it stays as it is.
        if (plain != nullptr) {
            std::free(buffer);
            buffer = reinterpret_cast<char *>(plain);
            size = plainSize;
        }
    }
    locator->u.buf.length = static_cast<unsigned>(size);
    locator->u.buf.buffer = buffer;
    return call.finish();
}

}  // extern "C"

namespace {

constexpr const char *kMultiSchemaCall = "TQIGetListEntryWithMultiSchemaFields";

// A copy of the multi-schema call; a failure releases the copies made so
// far and adds an error numbered by the copy's result.
template <auto Copier, auto Releaser, class T>
bool copy_query_part(Call<CallId::GetListEntryWithMultiSchemaFields> &call, T *target,
                     const T *source) {
    if (call.copy<Copier, Releaser>(target, source)) return true;
    return call.fail(static_cast<int>(call.result()), kMultiSchemaCall);
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetListEntryWithMultiSchemaFields(
    TQIControlStruct *control, const TQMultiSchemaFuncQueryFromList *sources,
    const TQMultiSchemaFieldFuncList *fields, const TQMultiSchemaQualifierStruct *qualifier,
    const TQMultiSchemaSortList *sortList, unsigned int firstEntry, unsigned int maxEntries,
    TqBoolean localeFlag, const TQMultiSchemaFieldIdList *secondFields,
    const TQMultiSchemaFuncQualifierStruct *secondQualifier,
    TQMultiSchemaFieldFuncValueListList *rows, unsigned int *matchCount,
    TQStatusList *status) noexcept {
    if (rows != nullptr) rows->count = 0;
    Call<CallId::GetListEntryWithMultiSchemaFields> call(control, status);
    if (!call.start()) return call.result();
    TqGetListEntryWithMultiSchemaFields17In &req = call.req;
    // A qualifier not given stays empty (operation 0) in the request.
    if (!copy_query_part<CopyTQMultiSchemaFuncQueryFromList, FreeTQMultiSchemaFuncQueryFromList>(
            call, &req.sources, sources) ||
        !copy_query_part<CopyTQMultiSchemaFieldFuncList, FreeTQMultiSchemaFieldFuncList>(
            call, &req.fields, fields) ||
        !copy_query_part<CopyTQMultiSchemaSortList, FreeTQMultiSchemaSortList>(call, &req.sortList,
                                                                               sortList) ||
        !copy_query_part<CopyTQMultiSchemaQualifierStruct, FreeTQMultiSchemaQualifierStruct>(
            call, &req.qualifier, qualifier) ||
        !copy_query_part<CopyTQMultiSchemaFieldIdList, FreeTQMultiSchemaFieldIdList>(
            call, &req.secondFields, secondFields) ||
        !copy_query_part<CopyTQMultiSchemaFuncQualifierStruct, FreeTQMultiSchemaFuncQualifierStruct>(
            call, &req.secondQualifier, secondQualifier))
        return call.result();
    req.firstEntry = firstEntry;
    req.maxEntries = maxEntries;
    req.localeFlag = localeFlag;
    req.countWanted = matchCount != nullptr;
    if (!call.run()) return call.result();
    if (rows != nullptr && call.rep.rows != nullptr) {
        move_out(rows, call.rep.rows);
        std::free(call.rep.rows);
        call.rep.rows = nullptr;
    }
    if (matchCount != nullptr) *matchCount = call.rep.matchCount;
    return call.finish();
}

TQ_API int SameTQEntryIdList(const TQEntryIdList *first, const TQEntryIdList *second) noexcept {
    if (first == nullptr || second == nullptr || first->count != second->count) return 0;
    for (unsigned i = 0; i < first->count; ++i) {
        if (first->items == nullptr || second->items == nullptr) return first->items == second->items;
        if (std::strncmp(first->items[i], second->items[i], sizeof(TqEntryIdType)) != 0) return 0;
    }
    return 1;
}

}  // extern "C"
