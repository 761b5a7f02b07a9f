// The workflow-internal entry calls: private requests without a control
// block, no hooks, the caller's status entries kept. A field-value copy
// that fails ends the call: going on would create or change an entry
// without the values asked for and report success.
#include <cstring>

#include "api/frame.h"
#include "tq/release.h"

using namespace tq;
using namespace tq::api;

extern "C" {

TQ_API unsigned int TQIWfCreateEntry(const char *schema, const TQFieldValueList *values,
                                     char *entryId, unsigned int option,
                                     TQStatusList *status) noexcept {
    Call<CallId::WfCreateEntry> call(nullptr, status);
    if (!call.start()) return call.result();
    call.req.schema = const_cast<char *>(schema);
    if (!call.copy<CopyTQFieldValueList, FreeTQFieldValueList>(&call.req.values, values))
        return call.result();
    call.req.option = option;
    if (!call.run()) return call.result();
    if (entryId != nullptr) {
        std::memcpy(entryId, call.rep.entryId, sizeof(TqEntryIdType));
        entryId[sizeof(TqEntryIdType) - 1] = '\0';
    }
    return call.finish();
}

TQ_API unsigned int TQIWfSetCurrEntry(const TQFieldValueList *values, unsigned int option,
                                      TQStatusList *status) noexcept {
    Call<CallId::WfSetCurrEntry> call(nullptr, status);
    if (!call.start()) return call.result();
    if (!call.copy<CopyTQFieldValueList, FreeTQFieldValueList>(&call.req.values, values))
        return call.result();
    call.req.option = option;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIWfSetEntry(const char *schema, const TQEntryIdList *entryIds,
                                  const TQFieldValueList *values, unsigned int option,
                                  TQStatusList *status) noexcept {
    Call<CallId::WfSetEntry> call(nullptr, status);
    if (!call.start()) return call.result();
    call.req.schema = const_cast<char *>(schema);
    if (!call.copy<CopyTQFieldValueList, FreeTQFieldValueList>(&call.req.values, values))
        return call.result();
    if (!call.copy<CopyTQEntryIdList, FreeTQEntryIdList>(&call.req.entryId, entryIds))
        return call.result();
    call.req.option = option;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIWfGetEntry(const char *schema, const TQEntryIdList *entryIds,
                                  const TQInternalIdList *fieldIds, TQFieldValueList *values,
                                  TQStatusList *status) noexcept {
    Call<CallId::WfGetEntry> call(nullptr, status);
    if (!call.start()) return call.result();
    call.req.schema = const_cast<char *>(schema);
    if (!call.copy<CopyTQEntryIdList, FreeTQEntryIdList>(&call.req.entryId, entryIds) ||
        !call.copy<CopyTQInternalIdList, FreeTQInternalIdList>(&call.req.fieldIds, fieldIds))
        return call.result();
    call.req.option = values != nullptr;
    if (!call.run()) return call.result();
    if (values != nullptr) move_out(values, &call.rep.values);
    return call.finish();
}

TQ_API unsigned int TQIWfDeleteEntry(const char *schema, const TQEntryIdList *entryIds,
                                     unsigned int option, TQStatusList *status) noexcept {
    Call<CallId::WfDeleteEntry> call(nullptr, status);
    if (!call.start()) return call.result();
    call.req.schema = const_cast<char *>(schema);
    if (!call.copy<CopyTQEntryIdList, FreeTQEntryIdList>(&call.req.entryId, entryIds))
        return call.result();
    call.req.option = option;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIWfGetListEntryWithFields(const char *schema,
                                                const TQQualifierStruct *qualifier,
                                                const TQEntryListFieldList *listFields,
                                                const TQSortList *sortList,
                                                unsigned int firstEntry, unsigned int maxEntries,
                                                TqBoolean localeFlag,
                                                TQEntryListFieldValueList *entries,
                                                unsigned int *matchCount,
                                                TQStatusList *status) noexcept {
    Call<CallId::WfGetListEntryWithFields> call(nullptr, status);
    if (!call.start()) return call.result();
    TqIWfGetListEntryWithFields12In &req = call.req;
    req.schema = const_cast<char *>(schema);
    // The qualifier is shared, not duplicated: its nested parts stay the
    // caller's and are not released.
    if (qualifier != nullptr) req.qualifier = *qualifier;
    if (!call.copy<CopyTQEntryListFieldList, FreeTQEntryListFieldList>(&req.listFields,
                                                                       listFields) ||
        !call.copy<CopyTQSortList, FreeTQSortList>(&req.sortList, sortList))
        return call.result();
    req.firstEntry = firstEntry;
    req.maxEntries = maxEntries;
    req.localeFlag = localeFlag;
    req.countWanted = (entries != nullptr ? 1u : 0u) | (matchCount != nullptr ? 2u : 0u);
    if (!call.run()) return call.result();
    if (entries != nullptr) move_out(entries, &call.rep.entries);
    if (matchCount != nullptr) *matchCount = call.rep.matchCount;
    return call.finish();
}

TQ_API unsigned int TQIWfSetFilterPhasing(unsigned int phasing, TQStatusList *status) noexcept {
    Call<CallId::WfSetFilterPhasing> call(nullptr, status);
    if (!call.start()) return call.result();
    call.req.phasing = phasing;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIWfFilterAPI(const char *service, const TQValueList *values,
                                   TQValueList *outValues, TQStatusList *status) noexcept {
    Call<CallId::WfFilterAPI> call(nullptr, status);
    if (!call.start()) return call.result();
    call.req.name = const_cast<char *>(service);
    if (!call.copy<CopyTQValueList, FreeTQValueList>(&call.req.values, values))
        return call.result();
    if (!call.run()) return call.result();
    if (outValues != nullptr) move_out(outValues, &call.rep.values);
    return call.finish();
}

}  // extern "C"
