// The in-process calls on containers: read, change, create, list and read
// several.
#include <initializer_list>

#include "api/workflow_objects.h"

using namespace tq;
using namespace tq::api;

namespace {

// Change mask bits of the change call.
constexpr unsigned kSetNewName = 1;
constexpr unsigned kSetPermissions = 2;
constexpr unsigned kSetSubadminGroups = 4;
constexpr unsigned kSetOwnerObjects = 8;
constexpr unsigned kSetLabel = 16;
constexpr unsigned kSetDescription = 32;
constexpr unsigned kSetType = 64;
constexpr unsigned kSetReferences = 128;
constexpr unsigned kSetHelpText = 256;
constexpr unsigned kSetOwner = 512;
constexpr unsigned kSetChangeDiary = 1024;
constexpr unsigned kSetProperties = 2048;

bool renames(const char *name, const char *newName) {
    return newName != nullptr && newName[0] != '\0' &&
           (name == nullptr || std::strcmp(name, newName) != 0);
}

// The lists the change and create requests share, deep-copied; false ends
// the call with the copy's result.
template <class Call, class Request>
bool copy_parts(Call &call, Request &req, const TQPermissionList *permissions,
                const TQInternalIdList *subadminGroups, const TQContainerOwnerObjList *ownerObjects,
                const TQReferenceList *references, const TQPropList *properties) {
    return call.template copy<CopyTQPermissionList, FreeTQPermissionList>(&req.permissions,
                                                                          permissions) &&
           call.template copy<CopyTQInternalIdList, FreeTQInternalIdList>(&req.subadminGroups,
                                                                          subadminGroups) &&
           call.template copy<CopyTQContainerOwnerObjList, FreeTQContainerOwnerObjList>(
               &req.ownerObjects, ownerObjects) &&
           call.template copy<CopyTQReferenceList, FreeTQReferenceList>(&req.references,
                                                                        references) &&
           call.template copy<CopyTQPropList, FreeTQPropList>(&req.properties, properties);
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetContainer(
    TQIControlStruct *control, const char *name, unsigned int getOption,
    const TQReferenceTypeList *referenceTypes, TQPermissionList *permissions,
    TQPermissionList *secondPermissions, TQInternalIdList *subadminGroups,
    TQContainerOwnerObjList *ownerObjects, char **label, char **description, unsigned int *type,
    TQReferenceList *references, char **helpText, TqTimestamp *changedTime, char *owner,
    char *lastChangedBy, char **changeDiary, TQPropList *properties,
    TQStatusList *status) noexcept {
    auto clear = [](auto *out) {
        if (out != nullptr) *out = {};
    };
    clear(permissions), clear(secondPermissions), clear(subadminGroups), clear(ownerObjects);
    clear(references), clear(properties);
    for (char **text : {label, description, helpText, changeDiary})
        if (text != nullptr) *text = nullptr;
    Call<CallId::GetContainer> call(control, status);
    if (!call.start()) return call.result();
    for (char *buffer : {owner, lastChangedBy})
        if (buffer != nullptr) buffer[0] = '\0';
    call.req.name = text_ref(name);
    call.req.getOption = getOption;
    if (!call.copy<CopyTQReferenceTypeList, FreeTQReferenceTypeList>(&call.req.referenceTypes,
                                                                     referenceTypes))
        return call.result();
    if (!call.run()) return call.result();
    TqGetContainer15Out &rep = call.rep;
    move_list(permissions, &rep.permissions);
    move_list(secondPermissions, &rep.secondPermissions);
    move_list(subadminGroups, &rep.subadminGroups);
    move_list(ownerObjects, &rep.ownerObjects);
    if (label != nullptr) *label = take_counted_text(rep.labelLength, rep.label);
    if (description != nullptr)
        *description = take_counted_text(rep.descriptionLength, rep.description);
    if (type != nullptr) *type = rep.type;
    move_list(references, &rep.references);
    if (helpText != nullptr) *helpText = take_counted_text(rep.helpTextLength, rep.helpText);
    if (changedTime != nullptr) *changedTime = rep.changed;
    put_inline_name(owner, rep.owner);
    put_inline_name(lastChangedBy, rep.lastChangedBy);
    if (changeDiary != nullptr)
        *changeDiary = take_counted_text(rep.changeDiaryLength, rep.changeDiary);
    move_list(properties, &rep.properties);
    return call.finish();
}

TQ_API unsigned int TQISetContainer(
    TQIControlStruct *control, const char *name, const char *newName,
    const TQPermissionList *permissions, const TQInternalIdList *subadminGroups,
    const TQContainerOwnerObjList *ownerObjects, const char *label, const char *description,
    const unsigned int *type, const TQReferenceList *references, TqBoolean removeFlag,
    const char *helpText, const char *owner, const char *changeDiary,
    const TQPropList *properties, TQStatusList *status) noexcept {
    Call<CallId::SetContainer> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    const bool rename = renames(name, newName);
    if (!rename && permissions == nullptr && subadminGroups == nullptr &&
        ownerObjects == nullptr && label == nullptr && description == nullptr &&
        type == nullptr && references == nullptr && helpText == nullptr && owner == nullptr &&
        changeDiary == nullptr && properties == nullptr)
        return TQAddErrorMessage(status, status::kWarning, kMsgNothingToChange, nullptr);
    if (!call.start()) return call.result();
    TqSetContainer15In &req = call.req;
    req.name = text_ref(name);
    req.newName = text_or_empty(rename ? newName : nullptr);
    // A failed copy ends the call with its result; the frame releases what
    // was copied.
    if (!copy_parts(call, req, permissions, subadminGroups, ownerObjects, references, properties))
        return call.result();
    req.label = text_or_empty(label);
    req.description = text_or_empty(description);
    if (type != nullptr) req.type = *type;
    req.removeFlag = removeFlag;
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeDiary = text_or_empty(changeDiary);
    req.extraText1 = text_or_empty(nullptr);
    req.extraText2 = text_or_empty(nullptr);
    req.changeMask = (rename ? kSetNewName : 0) | (permissions ? kSetPermissions : 0) |
                     (subadminGroups ? kSetSubadminGroups : 0) |
                     (ownerObjects ? kSetOwnerObjects : 0) | (label ? kSetLabel : 0) |
                     (description ? kSetDescription : 0) | (type ? kSetType : 0) |
                     (references ? kSetReferences : 0) | (helpText ? kSetHelpText : 0) |
                     (owner ? kSetOwner : 0) | (changeDiary ? kSetChangeDiary : 0) |
                     (properties ? kSetProperties : 0);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQICreateContainer(
    TQIControlStruct *control, const char *name, unsigned int createOption,
    const TQPermissionList *permissions, const TQInternalIdList *subadminGroups,
    const TQContainerOwnerObjList *ownerObjects, const char *label, const char *description,
    unsigned int type, const TQReferenceList *references, TqBoolean removeFlag,
    const char *helpText, const char *owner, const char *changeDiary,
    const TQPropList *properties, TQStatusList *status) noexcept {
    Call<CallId::CreateContainer> call(control, status);
    if (!call.start()) return call.result();
    TqCreateContainer15In &req = call.req;
    req.name = text_ref(name);
    req.createOption = createOption;
    if (!copy_parts(call, req, permissions, subadminGroups, ownerObjects, references, properties))
        return call.result();
    req.label = text_or_empty(label);
    req.description = text_or_empty(description);
    req.type = type;
    req.removeFlag = removeFlag;
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeDiary = text_or_empty(changeDiary);
    req.extraText1 = text_or_empty(nullptr);
    req.extraText2 = text_or_empty(nullptr);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIGetListContainer(TQIControlStruct *control, TqTimestamp changedSince,
                                        const TQContainerTypeList *types,
                                        unsigned int ownerOption,
                                        const TQContainerOwnerObjList *ownerObjects,
                                        const TQPropList *properties, unsigned int listOption,
                                        TQContainerInfoList *containers,
                                        TQStatusList *status) noexcept {
    if (containers != nullptr) *containers = {};
    Call<CallId::GetListContainer> call(control, status);
    if (!call.start()) return call.result();
    if (containers == nullptr) return refuse_missing(status, "TQIGetListContainer");
    TqGetListContainer17In &req = call.req;
    req.changedSince = changedSince;
    req.ownerOption = ownerOption;
    req.listOption = listOption;
    if (!call.copy<CopyTQContainerTypeList, FreeTQContainerTypeList>(&req.types, types) ||
        !call.copy<CopyTQContainerOwnerObjList, FreeTQContainerOwnerObjList>(&req.ownerObjects,
                                                                             ownerObjects) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.properties, properties))
        return call.result();
    if (!call.run()) return call.result();
    move_list(containers, &call.rep.containers);
    return call.finish();
}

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
    TQPropListList *propertyLists, TQStatusList *status) noexcept {
    auto clear = [](auto *list) {
        if (list != nullptr) *list = {};
    };
    clear(exists), clear(containerNames), clear(permissions), clear(secondPermissions);
    clear(subadminGroups), clear(ownerObjectLists), clear(labels), clear(descriptions);
    clear(containerTypes), clear(references), clear(helpTexts), clear(changedTimes);
    clear(owners), clear(lastChangedBy), clear(changeDiaries), clear(propertyLists);
    Call<CallId::GetMultipleContainers> call(control, status);
    if (!call.start()) return call.result();
    TqGetMultipleContainers15In &req = call.req;
    const TQNameList *given = names != nullptr && names->count != 0 ? names : nullptr;
    req.getOption = getOption;
    req.changedSince = changedSince;
    req.ownerOption = ownerOption;
    if (!call.copy<CopyTQNameList, FreeTQNameList>(&req.names, given) ||
        !call.copy<CopyTQContainerTypeList, FreeTQContainerTypeList>(&req.types, types) ||
        !call.copy<CopyTQContainerOwnerObjList, FreeTQContainerOwnerObjList>(&req.ownerObjects,
                                                                             ownerObjects) ||
        !call.copy<CopyTQReferenceTypeList, FreeTQReferenceTypeList>(&req.referenceTypes,
                                                                     referenceTypes))
        return call.result();
    if (!call.run()) return call.result();
    TqGetMultipleContainers15Out &rep = call.rep;
    move_list(exists, &rep.exists);
    move_list(containerNames, &rep.names);
    move_list(permissions, &rep.permissions);
    move_list(secondPermissions, &rep.secondPermissions);
    move_list(subadminGroups, &rep.subadminGroups);
    move_list(ownerObjectLists, &rep.ownerObjects);
    take_texts(labels, &rep.labels, status);
    take_texts(descriptions, &rep.descriptions, status);
    move_list(containerTypes, &rep.types);
    move_list(references, &rep.references);
    take_texts(helpTexts, &rep.helpTexts, status);
    move_list(changedTimes, &rep.changedTimes);
    move_as(owners, &rep.owners);
    move_as(lastChangedBy, &rep.lastChangedBy);
    take_texts(changeDiaries, &rep.changeDiaries, status);
    move_list(propertyLists, &rep.propertyLists);
    return call.finish();
}

}  // extern "C"
