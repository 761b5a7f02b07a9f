// The in-process calls on escalations: read, change, create and read
// several.
#include <initializer_list>

#include "api/workflow_objects.h"

using namespace tq;
using namespace tq::api;

namespace {

// Output mask bits of the read call.
constexpr unsigned kGetQuery = 1;
constexpr unsigned kGetActions = 2;
constexpr unsigned kGetElseActions = 4;
constexpr unsigned kGetHelpText = 8;
constexpr unsigned kGetChangeDiary = 16;
constexpr unsigned kGetProperties = 32;
constexpr unsigned kGetOwner = 64;
constexpr unsigned kGetLastChangedBy = 128;

// Change mask bits of the change call.
constexpr unsigned kSetNewName = 1;
constexpr unsigned kSetTime = 2;
constexpr unsigned kSetSchemas = 4;
constexpr unsigned kSetEnable = 8;
constexpr unsigned kSetQuery = 16;
constexpr unsigned kSetActions = 32;
constexpr unsigned kSetElseActions = 64;
constexpr unsigned kSetHelpText = 128;
constexpr unsigned kSetOwner = 256;
constexpr unsigned kSetChangeDiary = 512;
constexpr unsigned kSetProperties = 1024;

// The firing time sent when none is given: every 300 seconds.
constexpr unsigned kTimeInterval = 1;
constexpr int kDefaultInterval = 300;

unsigned check_values(TQStatusList *status, const TQWorkflowConnectStruct *schemas,
                      const unsigned *enable) {
    int number = 0;
    if (schemas != nullptr && schemas->type != kConnectionSchemaList)
        number = kMsgBadConnectionKind;
    else if (enable != nullptr && *enable > 1) number = kMsgBadEnable;
    return number == 0 ? 0 : TQAddErrorMessage(status, status::kError, number, nullptr);
}

bool renames(const char *name, const char *newName) {
    return newName != nullptr && newName[0] != '\0' &&
           (name == nullptr || std::strcmp(name, newName) != 0);
}

TqEscalationTmStruct time_or_default(const TqEscalationTmStruct *time) {
    if (time != nullptr) return *time;
    TqEscalationTmStruct every{};
    every.kind = kTimeInterval;
    every.u.interval = kDefaultInterval;
    return every;
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetEscalation(TQIControlStruct *control, const char *name,
                                     TqEscalationTmStruct *time, TQWorkflowConnectStruct *schemas,
                                     unsigned int *enable, TQQualifierStruct *query,
                                     TQFilterActionList *actions, TQFilterActionList *elseActions,
                                     char **helpText, TqTimestamp *changedTime, char *owner,
                                     char *lastChangedBy, char **changeDiary,
                                     TQPropList *properties, TQStatusList *status) noexcept {
    Call<CallId::GetEscalation> call(control, status);
    if (time != nullptr) *time = {};
    if (schemas != nullptr) *schemas = {};
    if (query != nullptr) *query = {};
    if (actions != nullptr) *actions = {};
    if (elseActions != nullptr) *elseActions = {};
    if (properties != nullptr) *properties = {};
    if (helpText != nullptr) *helpText = nullptr;
    if (changeDiary != nullptr) *changeDiary = nullptr;
    if (!call.start()) return call.result();
    for (char *buffer : {owner, lastChangedBy})
        if (buffer != nullptr) buffer[0] = '\0';
    call.req.name = text_ref(name);
    call.req.mask = (query ? kGetQuery : 0) | (actions ? kGetActions : 0) |
                    (elseActions ? kGetElseActions : 0) | (helpText ? kGetHelpText : 0) |
                    (changeDiary ? kGetChangeDiary : 0) | (properties ? kGetProperties : 0) |
                    (owner ? kGetOwner : 0) | (lastChangedBy ? kGetLastChangedBy : 0);
    if (!call.run()) return call.result();
    TqGetEscalation14Out &rep = call.rep;
    if (time != nullptr) *time = rep.time;
    take_connection(schemas, &rep.workflow, status);
    if (enable != nullptr) *enable = rep.enable;
    move_list(query, &rep.query);
    move_list(actions, &rep.actions);
    move_list(elseActions, &rep.elseActions);
    if (helpText != nullptr)
        *helpText = take_counted_text(rep.helpText.length, rep.helpText.bytes);
    if (changedTime != nullptr) *changedTime = rep.changeTime;
    put_inline_name(owner, rep.owner);
    put_inline_name(lastChangedBy, rep.lastChangedBy);
    if (changeDiary != nullptr)
        *changeDiary = take_counted_text(rep.changeDiary.length, rep.changeDiary.bytes);
    move_list(properties, &rep.props);
    return call.finish();
}

TQ_API unsigned int TQISetEscalation(TQIControlStruct *control, const char *name,
                                     const char *newName, const TqEscalationTmStruct *time,
                                     const TQWorkflowConnectStruct *schemas,
                                     const unsigned int *enable, const TQQualifierStruct *query,
                                     const TQFilterActionList *actions,
                                     const TQFilterActionList *elseActions, const char *helpText,
                                     const char *owner, const char *changeDiary,
                                     const TQPropList *properties, TQStatusList *status) noexcept {
    Call<CallId::SetEscalation> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    const bool rename = renames(name, newName);
    if (!rename && time == nullptr && (schemas == nullptr || schemas->type == 0) &&
        enable == nullptr && query == nullptr && actions == nullptr && elseActions == nullptr &&
        helpText == nullptr && owner == nullptr && changeDiary == nullptr && properties == nullptr)
        return TQAddErrorMessage(status, status::kWarning, kMsgNothingToChange, nullptr);
    if (const unsigned refused = check_values(status, schemas, enable)) return refused;
    if (!call.start()) return call.result();
    TqSetEscalation15In &req = call.req;
    unsigned mask = 0;
    req.name = text_ref(name);
    req.newName = text_or_empty(rename ? newName : nullptr);
    if (rename) mask |= kSetNewName;
    req.time = time_or_default(time);
    if (time != nullptr) mask |= kSetTime;
    if (schemas != nullptr) {
        // A failed copy or conversion ends the call with its result; the
        // frame releases what was copied.
        if (const unsigned failed = put_connection(call, &req.workflow, schemas)) return failed;
        mask |= kSetSchemas;
    }
    req.enable = 1;
    if (enable != nullptr) {
        req.enable = *enable;
        mask |= kSetEnable;
    }
    if (query != nullptr) {
        req.query = *query;  // shared with the caller
        mask |= kSetQuery;
    }
    if (!call.copy<CopyTQFilterActionList, FreeTQFilterActionList>(&req.actions, actions) ||
        !call.copy<CopyTQFilterActionList, FreeTQFilterActionList>(&req.elseActions, elseActions) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.props, properties))
        return call.result();
    if (actions != nullptr) mask |= kSetActions;
    if (elseActions != nullptr) mask |= kSetElseActions;
    if (properties != nullptr) mask |= kSetProperties;
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeDiary = text_or_empty(changeDiary);
    req.extraText1 = text_or_empty(nullptr);
    req.extraText2 = text_or_empty(nullptr);
    mask |= (helpText ? kSetHelpText : 0) | (owner ? kSetOwner : 0) |
            (changeDiary ? kSetChangeDiary : 0);
    req.changeMask = mask;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQICreateEscalation(TQIControlStruct *control, const char *name,
                                        const TqEscalationTmStruct *time,
                                        const TQWorkflowConnectStruct *schemas,
                                        unsigned int enable, const TQQualifierStruct *query,
                                        const TQFilterActionList *actions,
                                        const TQFilterActionList *elseActions,
                                        const char *helpText, const char *owner,
                                        const char *changeDiary, const TQPropList *properties,
                                        TQStatusList *status) noexcept {
    Call<CallId::CreateEscalation> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    if (const unsigned refused = check_values(status, schemas, &enable)) return refused;
    if (!call.start()) return call.result();
    TqCreateEscalation15In &req = call.req;
    req.name = text_ref(name);
    req.time = time_or_default(time);
    if (schemas != nullptr) {
        if (const unsigned failed = put_connection(call, &req.workflow, schemas)) return failed;
    }
    req.enable = enable;
    if (query != nullptr) req.query = *query;  // shared with the caller
    if (!call.copy<CopyTQFilterActionList, FreeTQFilterActionList>(&req.actions, actions) ||
        !call.copy<CopyTQFilterActionList, FreeTQFilterActionList>(&req.elseActions, elseActions) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.props, properties))
        return call.result();
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeDiary = text_or_empty(changeDiary);
    req.extraText1 = text_or_empty(nullptr);
    req.extraText2 = text_or_empty(nullptr);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIGetMultipleEscalations(
    TQIControlStruct *control, TqTimestamp changedSince, const TQNameList *names,
    TQBooleanList *exists, TQNameList *escalationNames, TqEscalationTmList *times,
    TQWorkflowConnectList *schemaLists, TQUnsignedIntList *enables, TQQualifierList *queries,
    TQFilterActionListList *actionLists, TQFilterActionListList *elseActionLists,
    TQTextStringList *helpTexts, TQTimestampList *changedTimes, TQAccessNameList *owners,
    TQAccessNameList *lastChangedBy, TQTextStringList *changeDiaries,
    TQPropListList *propertyLists, TQStatusList *status) noexcept {
    auto clear = [](auto *list) {
        if (list != nullptr) *list = {};
    };
    clear(exists), clear(escalationNames), clear(times), clear(schemaLists), clear(enables);
    clear(queries), clear(actionLists), clear(elseActionLists), clear(helpTexts);
    clear(changedTimes), clear(owners), clear(lastChangedBy), clear(changeDiaries);
    clear(propertyLists);
    Call<CallId::GetMultipleEscalations> call(control, status);
    if (!call.start()) return call.result();
    const TQNameList *given = names != nullptr && names->count != 0 ? names : nullptr;
    if (!call.copy<CopyTQNameList, FreeTQNameList>(&call.req.names, given)) return call.result();
    call.req.changedSince = changedSince;
    // Bit i asks for the i-th list, in the reply's order.
    const void *const outputs[] = {exists,       escalationNames, times,      schemaLists,
                             enables,      queries,         actionLists, elseActionLists,
                             helpTexts,    changedTimes,    owners,      lastChangedBy,
                             changeDiaries, propertyLists};
    call.req.mask = wanted_mask(outputs);
    if (!call.run()) return call.result();
    TqGetMultipleEscalations15Out &rep = call.rep;
    move_list(exists, &rep.exists);
    move_list(escalationNames, &rep.names);
    move_list(times, &rep.times);
    take_connections(schemaLists, &rep.workflows, status);
    move_list(enables, &rep.enables);
    move_list(queries, &rep.queries);
    move_list(actionLists, &rep.actionLists);
    move_list(elseActionLists, &rep.elseActionLists);
    take_texts(helpTexts, &rep.helpTexts, status);
    move_list(changedTimes, &rep.changeTimes);
    move_as(owners, &rep.owners);
    move_as(lastChangedBy, &rep.lastChangedBy);
    take_texts(changeDiaries, &rep.changeDiaries, status);
    move_list(propertyLists, &rep.props);
    return call.finish();
}

}  // extern "C"
