// The in-process calls on field definitions and field lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/check_numbers.h"
#include "api/frame.h"
#include "api/reply_texts.h"
#include "model/status_numbers.h"
#include "tq/mbstring.h"
#include "tq/release.h"

using namespace tq;
using namespace tq::api;

namespace {

constexpr size_t kNameSize = kReplyNameSize;
static_assert(sizeof(TqAccessNameType15) == sizeof(TqAccessNameType));

// Character, diary and display values carry a text; one without it is
// sent as no value.
bool text_value_without_text(const TQValueStruct &v) noexcept {
    return (v.dataType == TQ_DATA_TYPE_CHAR || v.dataType == TQ_DATA_TYPE_DIARY ||
            v.dataType == TQ_DATA_TYPE_DISPLAY) &&
           v.u.charVal == nullptr;
}

bool longer_than_member(const TQValueStruct &v) noexcept {
    return v.u.charVal != nullptr && strnlen(v.u.charVal, 256) > 255;
}

// The request and hand-back of both single-field reads.
template <CallId Id>
void fill_get_field(Call<Id> &call, const char *schema, TqInternalId fieldId, bool mapping,
                    bool value, bool permissions, bool limits, bool display, bool helpText,
                    bool changeText, bool owner, bool lastChangedBy) noexcept {
    call.req.schema = const_cast<char *>(schema);
    call.req.fieldId = fieldId;
    call.req.returnMask = (mapping ? 1u : 0u) | (value ? 2u : 0u) | (permissions ? 4u : 0u) |
                          (limits ? 8u : 0u) | (display ? 16u : 0u) | (helpText ? 32u : 0u) |
                          (changeText ? 64u : 0u) | (owner ? 128u : 0u) |
                          (lastChangedBy ? 256u : 0u);
}

struct FieldOuts {
    char *fieldName;
    TQFieldMappingStruct *mapping;
    unsigned int *dataType, *option1, *option2, *option3;
    TQValueStruct *defaultValue;
    TQPermissionList *permissions;
    TQFieldLimitStruct *limits;
    TQDisplayInstanceList *displayList;
    char **helpText;
    TqTimestamp *changedTime;
    char *owner, *lastChangedBy;
    char **changeText;
    TQPropList *properties;
};

template <CallId Id>
unsigned get_field(Call<Id> &call, const char *schema, TqInternalId fieldId,
                   const FieldOuts &o) noexcept {
    if (!call.start()) return call.result();
    fill_get_field(call, schema, fieldId, o.mapping, o.defaultValue, o.permissions, o.limits,
                   o.displayList, o.helpText, o.changeText, o.owner, o.lastChangedBy);
    if (!call.run()) return call.result();
    TqGetField16Out &rep = call.rep;
    if (o.fieldName != nullptr) {
        if (rep.fieldName[0] != '\0') put_name(o.fieldName, rep.fieldName);
        else std::snprintf(o.fieldName, kNameSize, "%u", fieldId);
    }
    if (o.mapping != nullptr) move_out(o.mapping, &rep.mapping);
    if (o.dataType != nullptr) *o.dataType = rep.dataType;
    if (o.option1 != nullptr) *o.option1 = rep.option1;
    if (o.option2 != nullptr) *o.option2 = rep.option2;
    if (o.option3 != nullptr) *o.option3 = rep.option3;
    if (o.defaultValue != nullptr) move_out(o.defaultValue, &rep.defaultValue);
    if (o.permissions != nullptr) move_out(o.permissions, &rep.permissions2);
    if (o.limits != nullptr) move_out(o.limits, &rep.limits);
    if (o.displayList != nullptr) move_out(o.displayList, &rep.displayList);
    return finish_with_change_info(call, o, rep);
}

template <CallId Id>
unsigned get_list_field(Call<Id> &call, const char *schema, unsigned fieldTypeMask,
                        TqTimestamp changedSince, const TQPropList *properties,
                        TQInternalIdList *ids) noexcept {
    if (!call.start()) return call.result();
    if (ids == nullptr) return add_entry(call.status(), kMsgNoListOut);
    call.req.schema = const_cast<char *>(schema);
    call.req.fieldTypeMask = fieldTypeMask;
    call.req.changedSince = changedSince;
    // Shared with the caller for the call, not duplicated.
    if (properties != nullptr) call.req.properties = *properties;
    if (!call.run()) return call.result();
    move_out(ids, &call.rep.ids);
    return call.finish();
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetField(TQIControlStruct *control, const char *schema,
                                TqInternalId fieldId, char *fieldName,
                                TQFieldMappingStruct *mapping, unsigned int *dataType,
                                unsigned int *option1, unsigned int *option2,
                                unsigned int *option3, TQValueStruct *defaultValue,
                                TQPermissionList *permissions, TQFieldLimitStruct *limits,
                                TQDisplayInstanceList *displayList, char **helpText,
                                TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                                char **changeText, TQPropList *properties,
                                TQStatusList *status) noexcept {
    Call<CallId::GetField> call(control, status);
    return get_field(call, schema, fieldId,
                     {fieldName, mapping, dataType, option1, option2, option3, defaultValue,
                      permissions, limits, displayList, helpText, changedTime, owner,
                      lastChangedBy, changeText, properties});
}

TQ_API unsigned int TQIWfGetField(const char *schema, TqInternalId fieldId, char *fieldName,
                                  TQFieldMappingStruct *mapping, unsigned int *dataType,
                                  unsigned int *option1, unsigned int *option2,
                                  unsigned int *option3, TQValueStruct *defaultValue,
                                  TQPermissionList *permissions, TQFieldLimitStruct *limits,
                                  TQDisplayInstanceList *displayList, char **helpText,
                                  TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                                  char **changeText, TQStatusList *status) noexcept {
    Call<CallId::WfGetField> call(nullptr, status);
    return get_field(call, schema, fieldId,
                     {fieldName, mapping, dataType, option1, option2, option3, defaultValue,
                      permissions, limits, displayList, helpText, changedTime, owner,
                      lastChangedBy, changeText, nullptr});
}

TQ_API unsigned int TQISetField(TQIControlStruct *control, const char *schema,
                                TqInternalId fieldId, const char *fieldName,
                                const TQFieldMappingStruct *mapping, const unsigned int *option,
                                const unsigned int *createMode, const unsigned int *option3,
                                const TQValueStruct *defaultValue,
                                const TQPermissionList *permissions,
                                const TQFieldLimitStruct *limits,
                                const TQDisplayInstanceList *displayList, const char *helpText,
                                const char *owner, const char *changeText, unsigned int flags,
                                const TQPropList *properties, TQStatusList *status) noexcept {
    Call<CallId::SetField> call(control, status);
    if (!call.start()) return call.result();
    // A change of the property list alone is a change.
    if (fieldName == nullptr && mapping == nullptr && option == nullptr && createMode == nullptr &&
        option3 == nullptr && defaultValue == nullptr && permissions == nullptr &&
        limits == nullptr && displayList == nullptr && helpText == nullptr && owner == nullptr &&
        changeText == nullptr && properties == nullptr)
        return TQAddErrorMessage(status, status::kWarning, kMsgNothingToChange, nullptr);
    if (option != nullptr && (*option == 0 || *option > 4))
        return add_entry(status, kMsgBadFieldOption);
    if (createMode != nullptr && *createMode != 1 && *createMode != 2)
        return add_entry(status, kMsgBadCreateMode);
    if (defaultValue != nullptr && defaultValue->dataType == TQ_DATA_TYPE_CHAR &&
        longer_than_member(*defaultValue))
        return add_entry(status, kMsgTooLong);
    TqSetField16In &req = call.req;
    unsigned mask = 0;
    req.schema = const_cast<char *>(schema);
    req.fieldId = fieldId;
    req.fieldName = text_or_empty(fieldName);
    if (fieldName != nullptr) mask |= 1;
    if (option != nullptr) {
        req.option1 = *option;
        mask |= 2;
    }
    if (createMode != nullptr) {
        req.option2 = *createMode;
        mask |= 4;
    }
    if (defaultValue != nullptr) {
        mask |= 8;
        if (!text_value_without_text(*defaultValue) &&
            !call.copy<CopyTQValueStruct, FreeTQValueStruct>(&req.defaultValue, defaultValue))
            return call.result();
    }
    if (permissions != nullptr) mask |= 16;
    if (limits != nullptr) mask |= 32;
    if (displayList != nullptr) mask |= 64;
    if (!call.copy<CopyTQPermissionList, FreeTQPermissionList>(&req.permissions, permissions) ||
        !call.copy<CopyTQFieldLimitStruct, FreeTQFieldLimitStruct>(&req.limits, limits) ||
        !call.copy<CopyTQDisplayInstanceList, FreeTQDisplayInstanceList>(&req.displayList,
                                                                          displayList))
        return call.result();
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeText = text_or_empty(changeText);
    if (helpText != nullptr) mask |= 128;
    if (owner != nullptr) mask |= 256;
    if (changeText != nullptr) mask |= 512;
    if (mapping != nullptr) {
        req.mapping = *mapping;  // shared by value
        mask |= 1024;
    }
    if (option3 != nullptr) {
        req.option3 = *option3;
        mask |= 2048;
    }
    if (flags & 1) mask |= 4096;
    if (properties != nullptr) {
        mask |= 8192;
        if (!call.copy<CopyTQPropList, FreeTQPropList>(&req.properties, properties))
            return call.result();
    }
    req.changeMask = mask;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQICreateField(TQIControlStruct *control, const char *schema,
                                   TqInternalId *fieldId, TqBoolean idFlag, const char *fieldName,
                                   const TQFieldMappingStruct *mapping, unsigned int dataType,
                                   unsigned int option, unsigned int createMode,
                                   unsigned int option3, const TQValueStruct *defaultValue,
                                   const TQPermissionList *permissions,
                                   const TQFieldLimitStruct *limits,
                                   const TQDisplayInstanceList *displayList, const char *helpText,
                                   const char *owner, const char *changeText,
                                   const TQPropList *properties, TQStatusList *status) noexcept {
    Call<CallId::CreateField> call(control, status);
    if (!call.start()) return call.result();
    if (option == 0 || option > 4) return add_entry(status, kMsgBadFieldOption);
    if (createMode != 1 && createMode != 2) return add_entry(status, kMsgBadCreateMode);
    if (fieldId == nullptr) return add_entry(status, kMsgNoFieldId);
    if (dataType < TQ_DATA_TYPE_INTEGER || dataType > TQ_DATA_TYPE_DISPLAY)
        return add_entry(status, kMsgBadDataType);
    if (defaultValue != nullptr) {
        const unsigned valueType = defaultValue->dataType;
        const bool takesNoDefault = dataType == TQ_DATA_TYPE_ATTACH ||
                                    dataType == TQ_DATA_TYPE_TABLE ||
                                    dataType == TQ_DATA_TYPE_COLUMN || dataType == TQ_DATA_TYPE_VIEW;
        if (takesNoDefault && valueType != TQ_DATA_TYPE_NONE)
            return add_entry(status, kMsgDefaultNotAllowed);
        if ((valueType == TQ_DATA_TYPE_CHAR || valueType == TQ_DATA_TYPE_DISPLAY) &&
            longer_than_member(*defaultValue))
            return add_entry(status, kMsgTooLong);
        if (valueType != TQ_DATA_TYPE_NONE && valueType != TQ_DATA_TYPE_UNSIGNED_1 &&
            valueType != dataType)
            return add_entry(status, kMsgDefaultWrongType);
    }
    TqCreateField16In &req = call.req;
    req.schema = const_cast<char *>(schema);
    req.fieldId = *fieldId;
    req.idFlag = idFlag;
    req.fieldName = const_cast<char *>(fieldName);
    if (mapping != nullptr) req.mapping = *mapping;  // shared by value; else type 0
    req.dataType = dataType;
    req.option1 = option;
    req.option2 = createMode;
    req.option3 = option3;
    if (defaultValue != nullptr && !text_value_without_text(*defaultValue) &&
        !call.copy<CopyTQValueStruct, FreeTQValueStruct>(&req.defaultValue, defaultValue))
        return call.result();
    if (!call.copy<CopyTQPermissionList, FreeTQPermissionList>(&req.permissions, permissions) ||
        !call.copy<CopyTQFieldLimitStruct, FreeTQFieldLimitStruct>(&req.limits, limits) ||
        !call.copy<CopyTQDisplayInstanceList, FreeTQDisplayInstanceList>(&req.displayList,
                                                                          displayList) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.properties, properties))
        return call.result();
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeText = text_or_empty(changeText);
    if (!call.run()) return call.result();
    *fieldId = call.rep.fieldId;
    return call.finish();
}

TQ_API unsigned int TQIDeleteField(TQIControlStruct *control, const char *schema,
                                   TqInternalId fieldId, unsigned int option,
                                   TQStatusList *status) noexcept {
    Call<CallId::DeleteField> call(control, status);
    if (!call.start()) return call.result();
    call.req.schema = const_cast<char *>(schema);
    call.req.fieldId = fieldId;
    call.req.deleteOption = option;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIGetListField(TQIControlStruct *control, const char *schema,
                                    unsigned int fieldTypeMask, TqTimestamp changedSince,
                                    const TQPropList *properties, TQInternalIdList *ids,
                                    TQStatusList *status) noexcept {
    Call<CallId::GetListField> call(control, status);
    return get_list_field(call, schema, fieldTypeMask, changedSince, properties, ids);
}

TQ_API unsigned int TQIWfGetListField(const char *schema, unsigned int fieldTypeMask,
                                      TqTimestamp changedSince, TQInternalIdList *ids,
                                      TQStatusList *status) noexcept {
    Call<CallId::WfGetListField> call(nullptr, status);
    return get_list_field(call, schema, fieldTypeMask, changedSince, nullptr, ids);
}

TQ_API unsigned int TQIGetListFieldName(TQIControlStruct *control, const char *schema,
                                        TQNameList *names, TQStatusList *status) noexcept {
    Call<CallId::GetListFieldName> call(control, status);
    if (!call.start()) return call.result();
    if (names == nullptr) return add_entry(status, kMsgNoListOut);
    call.req.schema = const_cast<char *>(schema);
    if (!call.run()) return call.result();
    move_out(names, &call.rep.fieldNames);
    return call.finish();
}

TQ_API unsigned int TQIGetMultipleFields(
    TQIControlStruct *control, const char *schema, const TQInternalIdList *fieldIds,
    TQBooleanList *exists, TQInternalIdList *ids, TQNameList *names,
    TQFieldMappingList *mappings, TQUnsignedIntList *dataTypes, TQUnsignedIntList *options1,
    TQUnsignedIntList *options2, TQUnsignedIntList *options3, TQValueList *defaultValues,
    TQPermissionListList *permissions, TQFieldLimitList *limits,
    TQDisplayInstanceListList *displayLists, TQTextStringList *helpTexts,
    TQTimestampList *changedTimes, TQAccessNameList *owners, TQAccessNameList *lastChangedBy,
    TQTextStringList *changeTexts, TQPropListList *propertyLists, TQStatusList *status) noexcept {
    Call<CallId::GetMultipleFields> call(control, status);
    if (!call.start()) return call.result();
    if (exists == nullptr) return add_entry(status, status::kMsgNoExistenceList);
    TqGetMultipleFields12In &req = call.req;
    req.schema = const_cast<char *>(schema);
    if (!call.copy<CopyTQInternalIdList, FreeTQInternalIdList>(&req.fieldIds, fieldIds))
        return call.result();
    const void *const wanted[] = {ids,         names,        mappings,  dataTypes, options1,
                                  options2,    defaultValues, permissions, limits, displayLists,
                                  helpTexts,   changedTimes, owners,    lastChangedBy,
                                  changeTexts, options3,     nullptr,   propertyLists};
    req.returnMask |= wanted_mask(wanted);
    req.changedSince = 0;
    if (!call.run()) return call.result();
    TqGetMultipleFields16Out &rep = call.rep;
    move_out(exists, &rep.exists);
    if (ids != nullptr) move_out(ids, &rep.fieldIds);
    if (names != nullptr) move_out(names, &rep.fieldNames);
    if (mappings != nullptr) move_out(mappings, &rep.mappings);
    if (dataTypes != nullptr) move_out(dataTypes, &rep.dataTypes);
    if (options1 != nullptr) move_out(options1, &rep.options1);
    if (options2 != nullptr) move_out(options2, &rep.options2);
    if (options3 != nullptr) move_out(options3, &rep.options3);
    if (defaultValues != nullptr) move_out(defaultValues, &rep.defaultValues);
    if (permissions != nullptr) move_out(permissions, &rep.permissions2);
    if (limits != nullptr) move_out(limits, &rep.limits);
    if (displayLists != nullptr) move_out(displayLists, &rep.displayLists);
    if (helpTexts != nullptr) take_text_list(helpTexts, &rep.helpTexts, status);
    if (changedTimes != nullptr) move_out(changedTimes, &rep.changedTimes);
    // The names of both lists are 255-byte arrays in either form.
    auto take_names = [](TQAccessNameList *target, TqAccessNameList15 *source) {
        target->count = source->count;
        target->items = reinterpret_cast<TqAccessNameType *>(source->items);
        *source = TqAccessNameList15{};
    };
    if (owners != nullptr) take_names(owners, &rep.owners);
    if (lastChangedBy != nullptr) take_names(lastChangedBy, &rep.lastChangedBy);
    if (changeTexts != nullptr) take_text_list(changeTexts, &rep.changeTexts, status);
    if (propertyLists != nullptr) move_out(propertyLists, &rep.propertyLists);
    return call.finish();
}

}  // extern "C"
