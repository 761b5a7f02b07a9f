// The in-process calls on the views of a schema: read, change, create and
// read several.
#include <initializer_list>

#include "api/workflow_objects.h"

using namespace tq;
using namespace tq::api;

namespace {

// Output mask bits of the read call.
constexpr unsigned kGetViewProperties = 1;
constexpr unsigned kGetHelpText = 2;
constexpr unsigned kGetChangeDiary = 4;
constexpr unsigned kGetObjectProperties = 8;
constexpr unsigned kGetOwner = 16;
constexpr unsigned kGetLastChangedBy = 32;

// Change mask bits of the change call.
constexpr unsigned kSetName = 1;
constexpr unsigned kSetLocale = 2;
constexpr unsigned kSetViewType = 4;
constexpr unsigned kSetViewProperties = 8;
constexpr unsigned kSetObjectProperties = 16;
constexpr unsigned kSetHelpText = 32;
constexpr unsigned kSetOwner = 64;
constexpr unsigned kSetChangeDiary = 128;

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetVUI(TQIControlStruct *control, const char *schema, TqInternalId viewId,
                              char *viewName, char *locale, unsigned int *viewType,
                              TQPropList *viewProperties, char **helpText,
                              TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                              char **changeDiary, TQPropList *objectProperties,
                              TQStatusList *status) noexcept {
    Call<CallId::GetVUI> call(control, status);
    if (viewProperties != nullptr) *viewProperties = {};
    if (objectProperties != nullptr) *objectProperties = {};
    if (helpText != nullptr) *helpText = nullptr;
    if (changeDiary != nullptr) *changeDiary = nullptr;
    if (!call.start()) return call.result();
    for (char *buffer : {viewName, locale, owner, lastChangedBy})
        if (buffer != nullptr) buffer[0] = '\0';
    call.req.schema = text_ref(schema);
    call.req.viewId = viewId;
    call.req.mask = (viewProperties ? kGetViewProperties : 0) | (helpText ? kGetHelpText : 0) |
                    (changeDiary ? kGetChangeDiary : 0) |
                    (objectProperties ? kGetObjectProperties : 0) | (owner ? kGetOwner : 0) |
                    (lastChangedBy ? kGetLastChangedBy : 0);
    if (!call.run()) return call.result();
    TqGetVUI17Out &rep = call.rep;
    put_inline_name(viewName, rep.viewName);
    put_inline_name(locale, rep.locale);
    if (viewType != nullptr) *viewType = rep.viewType;
    move_list(viewProperties, &rep.viewProps);
    if (helpText != nullptr)
        *helpText = take_counted_text(rep.helpText.length, rep.helpText.bytes);
    if (changedTime != nullptr) *changedTime = rep.changeTime;
    put_inline_name(owner, rep.owner);
    put_inline_name(lastChangedBy, rep.lastChangedBy);
    if (changeDiary != nullptr)
        *changeDiary = take_counted_text(rep.changeDiary.length, rep.changeDiary.bytes);
    move_list(objectProperties, &rep.objectProps);
    return call.finish();
}

TQ_API unsigned int TQISetVUI(TQIControlStruct *control, const char *schema, TqInternalId viewId,
                              const char *newName, const char *locale,
                              const unsigned int *viewType, const TQPropList *viewProperties,
                              const TQPropList *objectProperties, const char *helpText,
                              const char *owner, const char *changeDiary,
                              TQStatusList *status) noexcept {
    Call<CallId::SetVUI> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    const bool rename = newName != nullptr && newName[0] != '\0';
    if (!rename && locale == nullptr && viewType == nullptr && viewProperties == nullptr &&
        objectProperties == nullptr && helpText == nullptr && owner == nullptr &&
        changeDiary == nullptr)
        return TQAddErrorMessage(status, status::kWarning, kMsgNothingToChange, nullptr);
    if (!call.start()) return call.result();
    TqSetVUI17In &req = call.req;
    req.schema = text_ref(schema);
    req.viewId = viewId;
    // A failed copy ends the call with its result; the frame releases what
    // was copied.
    if (!call.copy<CopyTQPropList, FreeTQPropList>(&req.viewProps, viewProperties) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.objectProps, objectProperties))
        return call.result();
    req.newName = text_or_empty(rename ? newName : nullptr);
    req.locale = text_or_empty(locale);
    if (viewType != nullptr) req.viewType = *viewType;
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeDiary = text_or_empty(changeDiary);
    req.changeMask = (rename ? kSetName : 0) | (locale ? kSetLocale : 0) |
                     (viewType ? kSetViewType : 0) | (viewProperties ? kSetViewProperties : 0) |
                     (objectProperties ? kSetObjectProperties : 0) |
                     (helpText ? kSetHelpText : 0) | (owner ? kSetOwner : 0) |
                     (changeDiary ? kSetChangeDiary : 0);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQICreateVUI(TQIControlStruct *control, const char *schema,
                                 TqInternalId viewId, const char *viewName, const char *locale,
                                 unsigned int viewType, const TQPropList *viewProperties,
                                 const TQPropList *objectProperties, const char *helpText,
                                 const char *owner, const char *changeDiary,
                                 TqInternalId *createdId, TQStatusList *status) noexcept {
    if (createdId != nullptr) *createdId = 0;
    Call<CallId::CreateVUI> call(control, status);
    if (!call.start()) return call.result();
    TqCreateVUI17In &req = call.req;
    req.schema = text_ref(schema);
    req.viewId = viewId;
    if (!call.copy<CopyTQPropList, FreeTQPropList>(&req.viewProps, viewProperties) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.objectProps, objectProperties))
        return call.result();
    req.viewName = text_or_empty(viewName);
    req.locale = text_or_empty(locale);
    req.viewType = viewType;
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeDiary = text_or_empty(changeDiary);
    if (!call.run()) return call.result();
    if (createdId != nullptr) *createdId = call.rep.viewId;
    return call.finish();
}

TQ_API unsigned int TQIGetMultipleVUIs(
    TQIControlStruct *control, const char *schema, const TQInternalIdList *viewIds,
    TqTimestamp changedSince, TQBooleanList *exists, TQInternalIdList *ids,
    TQNameList *viewNames, TqLocaleList12 *locales, TQUnsignedIntList *viewTypes,
    TQPropListList *viewProperties, TQTextStringList *helpTexts, TQTimestampList *changedTimes,
    TQAccessNameList *owners, TQAccessNameList *lastChangedBy, TQTextStringList *changeDiaries,
    TQPropListList *objectProperties, TQStatusList *status) noexcept {
    auto clear = [](auto *list) {
        if (list != nullptr) *list = {};
    };
    clear(exists), clear(ids), clear(viewNames), clear(locales), clear(viewTypes);
    clear(viewProperties), clear(helpTexts), clear(changedTimes), clear(owners);
    clear(lastChangedBy), clear(changeDiaries), clear(objectProperties);
    Call<CallId::GetMultipleVUIs> call(control, status);
    if (!call.start()) return call.result();
    call.req.schema = text_ref(schema);
    const TQInternalIdList *given = viewIds != nullptr && viewIds->count != 0 ? viewIds : nullptr;
    if (!call.copy<CopyTQInternalIdList, FreeTQInternalIdList>(&call.req.viewIds, given))
        return call.result();
    call.req.changedSince = changedSince;
    // Bit i asks for the i-th list, in the reply's order.
    const void *const outputs[] = {exists,       ids,    viewNames,     locales,
                             viewTypes,    viewProperties, helpTexts, changedTimes,
                             owners,       lastChangedBy,  changeDiaries, objectProperties};
    call.req.mask = wanted_mask(outputs);
    if (!call.run()) return call.result();
    TqGetMultipleVUIs17Out &rep = call.rep;
    move_list(exists, &rep.exists);
    move_list(ids, &rep.viewIds);
    move_list(viewNames, &rep.viewNames);
    move_list(locales, &rep.locales);
    move_list(viewTypes, &rep.viewTypes);
    move_list(viewProperties, &rep.viewProps);
    take_texts(helpTexts, &rep.helpTexts, status);
    move_list(changedTimes, &rep.changeTimes);
    move_as(owners, &rep.owners);
    move_as(lastChangedBy, &rep.lastChangedBy);
    take_texts(changeDiaries, &rep.changeDiaries, status);
    move_list(objectProperties, &rep.objectProps);
    return call.finish();
}

}  // extern "C"
