// The in-process calls on filters: read, change, create, delete, list and
// read several.
#include <initializer_list>

#include "api/workflow_objects.h"

using namespace tq;
using namespace tq::api;

namespace {

// Output mask bits of the read call.
constexpr unsigned kGetQualifier = 1;
constexpr unsigned kGetActions = 2;
constexpr unsigned kGetElseActions = 4;
constexpr unsigned kGetHelpText = 8;
constexpr unsigned kGetChangeText = 16;
constexpr unsigned kGetProperties = 32;
constexpr unsigned kGetOwner = 64;
constexpr unsigned kGetLastChangedBy = 128;

// Change mask bits of the change call.
constexpr unsigned kSetNewName = 1;
constexpr unsigned kSetOrder = 2;
constexpr unsigned kSetSchemas = 4;
constexpr unsigned kSetOperationMask = 8;
constexpr unsigned kSetEnable = 16;
constexpr unsigned kSetQualifier = 32;
constexpr unsigned kSetActions = 64;
constexpr unsigned kSetElseActions = 128;
constexpr unsigned kSetHelpText = 256;
constexpr unsigned kSetOwner = 512;
constexpr unsigned kSetChangeText = 1024;
constexpr unsigned kSetProperties = 2048;
constexpr unsigned kSetErrorOptions = 4096;
constexpr unsigned kSetErrorHandler = 8192;

// The range checks both the change and the create call make.
unsigned check_values(TQStatusList *status, const unsigned *order,
                      const TQWorkflowConnectStruct *schemas, const unsigned *operationMask,
                      const unsigned *enable) {
    int number = 0;
    if (order != nullptr && *order > kMaxOrder) number = kMsgOrderTooLarge;
    else if (schemas != nullptr && schemas->type != kConnectionSchemaList)
        number = kMsgBadConnectionKind;
    else if (operationMask != nullptr && *operationMask > kMaxOperationMask)
        number = kMsgBadOperationMask;
    else if (enable != nullptr && *enable > 1) number = kMsgBadEnable;
    return number == 0 ? 0 : TQAddErrorMessage(status, status::kError, number, nullptr);
}

bool renames(const char *name, const char *newName) {
    return newName != nullptr && newName[0] != '\0' &&
           (name == nullptr || std::strcmp(name, newName) != 0);
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetFilter(TQIControlStruct *control, const char *name, unsigned int *order,
                                 TQWorkflowConnectStruct *schemas, unsigned int *operationMask,
                                 unsigned int *enable, TQQualifierStruct *qualifier,
                                 TQFilterActionList *actions, TQFilterActionList *elseActions,
                                 char **helpText, TqTimestamp *changedTime, char *owner,
                                 char *lastChangedBy, char **changeText, TQPropList *properties,
                                 unsigned int *errorOptions, char *errorHandler,
                                 TQStatusList *status) noexcept {
    Call<CallId::GetFilter> call(control, status);
    if (schemas != nullptr) *schemas = {};
    if (qualifier != nullptr) *qualifier = {};
    if (actions != nullptr) *actions = {};
    if (elseActions != nullptr) *elseActions = {};
    if (properties != nullptr) *properties = {};
    if (helpText != nullptr) *helpText = nullptr;
    if (changeText != nullptr) *changeText = nullptr;
    if (!call.start()) return call.result();
    for (char *buffer : {owner, lastChangedBy, errorHandler})
        if (buffer != nullptr) buffer[0] = '\0';
    call.req.name = text_ref(name);
    call.req.mask = (qualifier ? kGetQualifier : 0) | (actions ? kGetActions : 0) |
                    (elseActions ? kGetElseActions : 0) | (helpText ? kGetHelpText : 0) |
                    (changeText ? kGetChangeText : 0) | (properties ? kGetProperties : 0) |
                    (owner ? kGetOwner : 0) | (lastChangedBy ? kGetLastChangedBy : 0);
    if (!call.run()) return call.result();
    TqGetFilter14Out &rep = call.rep;
    if (order != nullptr) *order = rep.order;
    take_connection(schemas, &rep.schemas, status);
    if (operationMask != nullptr) *operationMask = rep.operationMask;
    if (enable != nullptr) *enable = rep.enable;
    move_list(qualifier, &rep.qualifier);
    move_list(actions, &rep.actions);
    move_list(elseActions, &rep.elseActions);
    if (helpText != nullptr) *helpText = take_counted_text(rep.helpTextLength, rep.helpText);
    if (changedTime != nullptr) *changedTime = rep.changedTime;
    put_inline_name(owner, rep.owner);
    put_inline_name(lastChangedBy, rep.lastChangedBy);
    if (changeText != nullptr)
        *changeText = take_counted_text(rep.changeTextLength, rep.changeText);
    move_list(properties, &rep.properties);
    if (errorOptions != nullptr) *errorOptions = rep.errorOptions;
    put_inline_name(errorHandler, rep.errorHandler);
    return call.finish();
}

TQ_API unsigned int TQISetFilter(TQIControlStruct *control, const char *name, const char *newName,
                                 const unsigned int *order, const TQWorkflowConnectStruct *schemas,
                                 const unsigned int *operationMask, const unsigned int *enable,
                                 const TQQualifierStruct *qualifier,
                                 const TQFilterActionList *actions,
                                 const TQFilterActionList *elseActions, const char *helpText,
                                 const char *owner, const char *changeText,
                                 const TQPropList *properties, const unsigned int *errorOptions,
                                 const char *errorHandler, TQStatusList *status) noexcept {
    Call<CallId::SetFilter> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    const bool rename = renames(name, newName);
    // A change of the handler alone is a change too.
    if (!rename && order == nullptr && (schemas == nullptr || schemas->type == 0) &&
        operationMask == nullptr && enable == nullptr && qualifier == nullptr &&
        actions == nullptr && elseActions == nullptr && helpText == nullptr && owner == nullptr &&
        changeText == nullptr && properties == nullptr && errorOptions == nullptr &&
        errorHandler == nullptr)
        return TQAddErrorMessage(status, status::kWarning, kMsgNothingToChange, nullptr);
    if (const unsigned refused = check_values(status, order, schemas, operationMask, enable))
        return refused;
    if (!call.start()) return call.result();
    TqSetFilter15In &req = call.req;
    unsigned mask = 0;
    req.name = text_ref(name);
    req.newName = text_or_empty(rename ? newName : nullptr);
    if (rename) mask |= kSetNewName;
    if (order != nullptr) {
        req.order = *order;
        mask |= kSetOrder;
    }
    if (schemas != nullptr) {
        // A failed copy or conversion ends the call with its result; the
        // frame releases what was copied.
        if (const unsigned failed = put_connection(call, &req.schemas, schemas)) return failed;
        mask |= kSetSchemas;
    }
    if (operationMask != nullptr) {
        req.operationMask = *operationMask;
        mask |= kSetOperationMask;
    }
    req.enable = 1;
    if (enable != nullptr) {
        req.enable = *enable;
        mask |= kSetEnable;
    }
    if (qualifier != nullptr) {
        req.qualifier = *qualifier;  // shared with the caller
        mask |= kSetQualifier;
    }
    if (!call.copy<CopyTQFilterActionList, FreeTQFilterActionList>(&req.actions, actions) ||
        !call.copy<CopyTQFilterActionList, FreeTQFilterActionList>(&req.elseActions, elseActions) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.properties, properties))
        return call.result();
    if (actions != nullptr) mask |= kSetActions;
    if (elseActions != nullptr) mask |= kSetElseActions;
    if (properties != nullptr) mask |= kSetProperties;
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeText = text_or_empty(changeText);
    req.errorHandler = text_or_empty(errorHandler);
    mask |= (helpText ? kSetHelpText : 0) | (owner ? kSetOwner : 0) |
            (changeText ? kSetChangeText : 0) | (errorHandler ? kSetErrorHandler : 0);
    if (errorOptions != nullptr) {
        req.errorOptions = *errorOptions;
        mask |= kSetErrorOptions;
    }
    req.changeMask = mask;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQICreateFilter(TQIControlStruct *control, const char *name,
                                    unsigned int order, const TQWorkflowConnectStruct *schemas,
                                    unsigned int operationMask, unsigned int enable,
                                    const TQQualifierStruct *qualifier,
                                    const TQFilterActionList *actions,
                                    const TQFilterActionList *elseActions, const char *helpText,
                                    const char *owner, const char *changeText,
                                    const TQPropList *properties, unsigned int errorOptions,
                                    const char *errorHandler, TQStatusList *status) noexcept {
    Call<CallId::CreateFilter> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    if (const unsigned refused = check_values(status, &order, nullptr, &operationMask, &enable))
        return refused;
    if (!call.start()) return call.result();
    TqCreateFilter15In &req = call.req;
    req.name = text_ref(name);
    req.order = order;
    if (schemas != nullptr) {
        // A failed copy or conversion ends the call with its result; the
        // frame releases what was copied.
        if (const unsigned failed = put_connection(call, &req.schemas, schemas)) return failed;
    }
    req.operationMask = operationMask;
    req.enable = enable;
    if (qualifier != nullptr) req.qualifier = *qualifier;  // shared with the caller
    const TQFilterActionList *elseGiven =
        elseActions != nullptr && elseActions->count != 0 ? elseActions : nullptr;
    const TQPropList *propsGiven =
        properties != nullptr && properties->count != 0 ? properties : nullptr;
    if (!call.copy<CopyTQFilterActionList, FreeTQFilterActionList>(&req.actions, actions) ||
        !call.copy<CopyTQFilterActionList, FreeTQFilterActionList>(&req.elseActions, elseGiven) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.properties, propsGiven))
        return call.result();
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeText = text_or_empty(changeText);
    req.errorOptions = errorOptions;
    req.errorHandler = text_or_empty(errorHandler);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIDeleteFilter(TQIControlStruct *control, const char *name,
                                    unsigned int option, TQStatusList *status) noexcept {
    Call<CallId::DeleteFilter> call(control, status);
    if (!call.start()) return call.result();
    call.req.name = text_ref(name);
    call.req.deleteOption = option;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIGetListFilter(TQIControlStruct *control, const char *schema,
                                     TqTimestamp changedSince, const TQPropList *properties,
                                     TQNameList *names, TQStatusList *status) noexcept {
    if (names != nullptr) *names = {};
    Call<CallId::GetListFilter> call(control, status);
    if (!call.start()) return call.result();
    if (names == nullptr) return refuse_missing(status, "TQIGetListFilter");
    call.req.schema = text_or_empty(schema);
    call.req.changedSince = changedSince;
    if (!call.copy<CopyTQPropList, FreeTQPropList>(&call.req.properties, properties))
        return call.result();
    if (!call.run()) return call.result();
    const unsigned converted = convert8TslToTQNameList(&call.rep.names);
    add_conversion_entry(status, converted);
    if (converted == 0) move_as(names, &call.rep.names);
    return call.finish();
}

TQ_API unsigned int TQIGetMultipleFilters(
    TQIControlStruct *control, TqTimestamp changedSince, const TQNameList *names,
    TQBooleanList *exists, TQNameList *filterNames, TQUnsignedIntList *orders,
    TQWorkflowConnectList *schemaLists, TQUnsignedIntList *operationMasks,
    TQUnsignedIntList *enables, TQQualifierList *qualifiers, TQFilterActionListList *actionLists,
    TQFilterActionListList *elseActionLists, TQTextStringList *helpTexts,
    TQTimestampList *changedTimes, TQAccessNameList *owners, TQAccessNameList *lastChangedBy,
    TQTextStringList *changeTexts, TQPropListList *propertyLists, TQUnsignedIntList *errorOptions,
    TQNameList *errorHandlers, TQStatusList *status) noexcept {
    auto clear = [](auto *list) {
        if (list != nullptr) *list = {};
    };
    clear(exists), clear(filterNames), clear(orders), clear(schemaLists), clear(operationMasks);
    clear(enables), clear(qualifiers), clear(actionLists), clear(elseActionLists);
    clear(helpTexts), clear(changedTimes), clear(owners), clear(lastChangedBy);
    clear(changeTexts), clear(propertyLists), clear(errorOptions), clear(errorHandlers);
    Call<CallId::GetMultipleFilters> call(control, status);
    if (!call.start()) return call.result();
    const TQNameList *given = names != nullptr && names->count != 0 ? names : nullptr;
    if (!call.copy<CopyTQNameList, FreeTQNameList>(&call.req.names, given)) return call.result();
    call.req.changedSince = changedSince;
    const void *const outputs[] = {exists,      filterNames,  orders,          schemaLists,
                             operationMasks, enables,   qualifiers,      actionLists,
                             elseActionLists, helpTexts, changedTimes,   owners,
                             lastChangedBy, changeTexts, propertyLists};
    call.req.mask = wanted_mask(outputs);
    if (!call.run()) return call.result();
    TqGetMultipleFilters15Out &rep = call.rep;
    move_list(exists, &rep.exists);
    move_list(filterNames, &rep.names);
    move_list(orders, &rep.orders);
    take_connections(schemaLists, &rep.schemaLists, status);
    move_list(operationMasks, &rep.operationMasks);
    move_list(enables, &rep.enables);
    move_list(qualifiers, &rep.qualifiers);
    move_list(actionLists, &rep.actionLists);
    move_list(elseActionLists, &rep.elseActionLists);
    take_texts(helpTexts, &rep.helpTexts, status);
    move_list(changedTimes, &rep.changedTimes);
    move_as(owners, &rep.owners);
    move_as(lastChangedBy, &rep.lastChangedBy);
    take_texts(changeTexts, &rep.changeTexts, status);
    move_list(propertyLists, &rep.propertyLists);
    return call.finish();
}

}  // extern "C"
