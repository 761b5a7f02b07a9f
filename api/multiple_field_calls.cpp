// The in-process calls that create or change several fields of one schema
// in one request.
#include <cstdlib>

#include "api/workflow_objects.h"

using namespace tq;
using namespace tq::api;

namespace {

void release_text_array(void *list) noexcept {
    auto *texts = static_cast<TqTextStringList *>(list);
    std::free(texts->items);  // the texts themselves are the caller's
    *texts = {};
}

// The caller's texts as the request's counted texts, referenced (a null
// text is sent as the empty text); only the array is the call's. Returns
// false when it cannot be allocated.
bool put_texts(Frame &frame, TqTextStringList *target, const TQTextStringList *source) {
    *target = {};
    if (source == nullptr || source->count == 0) return true;
    auto *items = static_cast<TqTextString *>(std::calloc(source->count, sizeof(TqTextString)));
    if (items == nullptr) return false;
    for (unsigned i = 0; i < source->count; ++i) {
        const char *text = source->items[i] != nullptr ? source->items[i] : "";
        items[i].length = static_cast<unsigned>(std::strlen(text) + 1);
        items[i].bytes = const_cast<char *>(text);
    }
    *target = {source->count, items};
    frame.keep_copy(target, &release_text_array);
    return true;
}

// The owners as the request's name list of the same layout (shared).
void put_owners(TqAccessNameList15 *target, const TQAccessNameList *source) {
    static_assert(sizeof(TqAccessNameList15) == sizeof(TQAccessNameList) &&
                  sizeof(TqAccessNameType15) == sizeof(TqAccessNameType));
    if (source != nullptr) std::memcpy(static_cast<void *>(target), source, sizeof *target);
}

template <class List>
void share(List *target, const List *source) {
    if (source != nullptr) *target = *source;
}

unsigned refuse_texts(TQStatusList *status) {
    return TQAddErrorMessage(status, status::kError, status::kMsgNoMemory, nullptr);
}

}  // namespace

extern "C" {

TQ_API unsigned int TQICreateMultipleFields(
    TQIControlStruct *control, const char *schema, const TQInternalIdList *fieldIds,
    const TQBooleanList *flags, const TQNameList *names, const TQFieldMappingList *mappings,
    const TQUnsignedIntList *numbers1, const TQUnsignedIntList *numbers2,
    const TQUnsignedIntList *numbers3, const TQUnsignedIntList *numbers4,
    const TQValueList *defaultValues, const TQPermissionListList *permissions,
    const TQFieldLimitList *limits, const TQDisplayInstanceListList *displays,
    const TQTextStringList *helpTexts, const TQAccessNameList *owners,
    const TQTextStringList *changeTexts, const TQPropListList *propertyLists,
    TQInternalIdList *createdIds, TQStatusList *status) noexcept {
    if (createdIds != nullptr) *createdIds = {};
    Call<CallId::CreateMultipleFields> call(control, status);
    if (!call.start()) return call.result();
    TqCreateMultipleFields16In &req = call.req;
    req.schema = text_or_empty(schema);
    // The lists are the caller's, read by the host and never released here.
    share(&req.fieldIds, fieldIds);
    share(&req.flags, flags);
    share(&req.names, names);
    share(&req.mappings, mappings);
    share(&req.numbers1, numbers1);
    share(&req.numbers2, numbers2);
    share(&req.numbers3, numbers3);
    share(&req.numbers4, numbers4);
    share(&req.defaultValues, defaultValues);
    share(&req.permissions, permissions);
    share(&req.limits, limits);
    share(&req.displays, displays);
    put_owners(&req.owners, owners);
    share(&req.propertyLists, propertyLists);
    if (!put_texts(call, &req.texts1, helpTexts) || !put_texts(call, &req.texts2, changeTexts))
        return refuse_texts(status);
    if (!call.run()) return call.result();
    move_list(createdIds, &call.rep.fieldIds);
    return call.finish();
}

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
    TQStatusList *status) noexcept {
    if (fieldStatus != nullptr) *fieldStatus = {};
    Call<CallId::SetMultipleFields> call(control, status);
    if (!call.start()) return call.result();
    TqSetMultipleFields16In &req = call.req;
    req.schema = text_or_empty(schema);
    share(&req.fieldIds, fieldIds);
    share(&req.names, names);
    share(&req.numbers1, numbers1);
    share(&req.mappings, mappings);
    share(&req.numbers2, numbers2);
    share(&req.numbers3, numbers3);
    share(&req.numbers4, numbers4);
    share(&req.defaultValues, defaultValues);
    share(&req.permissions, permissions);
    share(&req.limits, limits);
    share(&req.displays, displays);
    put_owners(&req.owners, owners);
    share(&req.numbers5, numbers5);
    share(&req.propertyLists, propertyLists);
    if (!put_texts(call, &req.texts1, helpTexts) || !put_texts(call, &req.texts2, changeTexts))
        return refuse_texts(status);
    if (!call.run()) return call.result();
    move_list(fieldStatus, &call.rep.fieldStatus);
    return call.finish();
}

}  // extern "C"
