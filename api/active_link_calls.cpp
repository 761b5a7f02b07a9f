// The in-process calls on active links: read, change, create, delete, list
// and read several.
#include <initializer_list>

#include "api/workflow_objects.h"

using namespace tq;
using namespace tq::api;

namespace {

// Output mask bits of the read call.
constexpr unsigned kGetIds = 1;
// The read bits double from 1 to 256, so any selection adds up without overlap: query and help
// text give 2 + 16 = 18. Order, connection, bit mask, field ids, enable, change time, option word
// and trailing name have no bit; the read call hands them out whenever their pointer is given.
constexpr unsigned kGetQuery = 2;
constexpr unsigned kGetActions = 4;
constexpr unsigned kGetElseActions = 8;
constexpr unsigned kGetHelpText = 16;
constexpr unsigned kGetChangeDiary = 32;
constexpr unsigned kGetProps = 64;
constexpr unsigned kGetOwner = 128;
constexpr unsigned kGetLastChangedBy = 256;

// Change mask bits of the change call.
constexpr unsigned kSetNewName = 1;
// Unlike the read mask, this one covers plain numbers too: the request record holds a value in
// each member whether or not the caller gave one, so the bit alone says which are meant. An order
// with an enable gives 2 + 128 = 130.
constexpr unsigned kSetOrder = 2;
constexpr unsigned kSetWorkflow = 4;
constexpr unsigned kSetIds = 8;
constexpr unsigned kSetBitMask = 16;
constexpr unsigned kSetFieldId = 32;
constexpr unsigned kSetFieldId2 = 64;
constexpr unsigned kSetEnable = 128;
constexpr unsigned kSetQuery = 256;
constexpr unsigned kSetActions = 512;
constexpr unsigned kSetElseActions = 1024;
constexpr unsigned kSetHelpText = 2048;
constexpr unsigned kSetOwner = 4096;
constexpr unsigned kSetChangeDiary = 8192;
constexpr unsigned kSetProps = 0x4000;
constexpr unsigned kSetOptionWord = 0x8000;
constexpr unsigned kSetTrailingName = 0x10000;

// The range checks of the change and the create call. An empty id list is
// only a warning, checked between the connection and the execute mask: the
// calls add it once the frame has reset the status list, and a refusal
// after that point reports it beside its error.
unsigned check_values(TQStatusList *status, const unsigned *order,
                      const TQWorkflowConnectStruct *workflow, bool emptyIds,
                      const unsigned *bitMask, const unsigned *enable) {
    // Zero stands for no refusal. The chain below stops at the first check that fails, so at most
    // one error is reported.
    int number = 0;
    bool warned = false;
    // A null pointer means the argument was not given and skips its check. The change call relies
    // on that; the create call passes the addresses of its own parameters, so its numbers are not
    // skipped as missing.
    if (order != nullptr && *order > kMaxOrder) number = kMsgOrderTooLarge;
    else if (workflow != nullptr && workflow->type != kConnectionSchemaList)
        number = kMsgBadConnectionKind;
    else {
        // Reached only when order and connection have passed. With an empty id list, an enable of
        // 2 reports the warning and then the error, while an order that is too large reports its
        // error alone.
        warned = emptyIds;
        if (bitMask != nullptr && *bitMask > kMaxExecuteMask) number = kMsgExecuteMaskTooLarge;
        else if (enable != nullptr && *enable > 1) number = kMsgBadEnable;
    }
    if (number == 0) return 0;
    if (warned) TQAddErrorMessage(status, status::kWarning, kMsgEmptyIdList, nullptr);
    return TQAddErrorMessage(status, status::kError, number, nullptr);
}

// The connection into the request: a failed copy ends the call with its
// result, a failed conversion adds its entry (the call returns what that
// gives).
template <class C>
bool fill_workflow(C &call, TqWorkflowConnectStruct8 *target,
                   const TQWorkflowConnectStruct *workflow, unsigned &result) {
    // The request's record is written through the public type, then converted in place. The
    // conversion therefore works on the copy and the caller's const structure keeps its own text.
    auto *connection = reinterpret_cast<TQWorkflowConnectStruct *>(target);
    const unsigned copied = CopyTQWorkflowConnectStruct(connection, workflow);
    // The copy is not yet registered with the call at this point, so what it did allocate is freed
    // here, and the target is zeroed to leave no stale pointers in the request.
    if (copied != 0) {
        FreeTQWorkflowConnectStruct(connection, 0);
        std::memset(static_cast<void *>(target), 0, sizeof *target);
        result = copied;
        return false;
    }
    // Registered before the conversion, so the failure branch below can return without freeing the
    // target itself.
    call.keep_copy(target, &release_connection8);
    if (const unsigned converted = convert8TslFromTQWorkflowConnectStruct(connection)) {
        result = TQAddErrorMessage(call.status(), status::kError, static_cast<int>(converted),
                                   nullptr);
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

// Works in four steps: empty the caller's outputs, start the frame, fill the request and run it,
// then hand the reply's members out one by one. Each output pointer may be null, which means the
// caller does not want that value.
TQ_API unsigned int TQIGetActiveLink(
    TQIControlStruct *control, const char *name, unsigned int *order,
    TQWorkflowConnectStruct *workflow, TQInternalIdList *ids, unsigned int *bitMask,
    TqInternalId *fieldId, TqInternalId *fieldId2, unsigned int *enable, TQQualifierStruct *query,
    TQActiveLinkActionList *actions, TQActiveLinkActionList *elseActions, char **helpText,
    TqTimestamp *changeTime, char *owner, char *lastChangedBy, char **changeDiary,
    TQPropList *props, unsigned int *optionWord, char *trailingName,
    TQStatusList *status) noexcept {
    Call<CallId::GetActiveLink> call(control, status);
    // The structures and text pointers are emptied before start, so a call that fails early leaves
    // nothing in them that a caller might free by mistake. The plain numbers are written only
    // after a successful run.
    if (workflow != nullptr) *workflow = {};
    if (ids != nullptr) *ids = {};
    if (query != nullptr) *query = {};
    if (actions != nullptr) *actions = {};
    if (elseActions != nullptr) *elseActions = {};
    if (props != nullptr) *props = {};
    if (helpText != nullptr) *helpText = nullptr;
    if (changeDiary != nullptr) *changeDiary = nullptr;
    if (!call.start()) return call.result();
    for (char *buffer : {owner, lastChangedBy, trailingName})
        if (buffer != nullptr) buffer[0] = '\0';
    call.req.name = text_ref(name);
    // The mask is derived from which pointers are given: asking for ids, actions and owner gives 1
    // + 4 + 128 = 133.
    call.req.mask = (ids ? kGetIds : 0) | (query ? kGetQuery : 0) | (actions ? kGetActions : 0) |
                    (elseActions ? kGetElseActions : 0) | (helpText ? kGetHelpText : 0) |
                    (changeDiary ? kGetChangeDiary : 0) | (props ? kGetProps : 0) |
                    (owner ? kGetOwner : 0) | (lastChangedBy ? kGetLastChangedBy : 0);
    if (!call.run()) return call.result();
    TqGetActiveLink15Out &rep = call.rep;
    if (order != nullptr) *order = rep.order;
    take_connection(workflow, &rep.workflow, status);
    move_list(ids, &rep.ids);  // the second id list; the first is released
    if (bitMask != nullptr) *bitMask = rep.bitMask;
    if (fieldId != nullptr) *fieldId = rep.fieldId;
    if (fieldId2 != nullptr) *fieldId2 = rep.fieldId2;
    if (enable != nullptr) *enable = rep.enable;
    move_list(query, &rep.query);
    move_list(actions, &rep.actions);
    move_list(elseActions, &rep.elseActions);
    if (helpText != nullptr) *helpText = take_counted_text(rep.helpText.length, rep.helpText.bytes);
    if (changeTime != nullptr) *changeTime = rep.changeTime;
    put_inline_name(owner, rep.owner);
    put_inline_name(lastChangedBy, rep.lastChangedBy);
    if (changeDiary != nullptr)
        *changeDiary = take_counted_text(rep.changeDiary.length, rep.changeDiary.bytes);
    move_list(props, &rep.props);
    if (optionWord != nullptr) *optionWord = rep.optionWord;
    put_inline_name(trailingName, rep.trailingName);
    return call.finish();
}

// Null means leave unchanged for the optional arguments, and each given one sets its bit in the
// change mask. Values are checked before the frame starts, so a refused change never reaches the
// host procedure.
TQ_API unsigned int TQISetActiveLink(
    TQIControlStruct *control, const char *name, const char *newName, const unsigned int *order,
    const TQWorkflowConnectStruct *workflow, const TQInternalIdList *ids,
    const unsigned int *bitMask, const TqInternalId *fieldId, const TqInternalId *fieldId2,
    const unsigned int *enable, const TQQualifierStruct *query,
    const TQActiveLinkActionList *actions, const TQActiveLinkActionList *elseActions,
    const char *helpText, const char *owner, const char *changeDiary, const TQPropList *props,
    const unsigned int *optionWord, const char *trailingName, TQStatusList *status) noexcept {
    Call<CallId::SetActiveLink> call(control, status);
    // This must come before the reset on the next line, which writes through the pointer.
    if (status == nullptr) return 4;
    *status = statusInit;
    // An empty new name, or one equal to the present name, is no rename: a name and new name of
    // "A" give false. The null test on name keeps strcmp from being handed a null pointer.
    const bool rename = newName != nullptr && newName[0] != '\0' &&
                        (name == nullptr || std::strcmp(name, newName) != 0);
    // A connection of type 0 does not count as a change, nor does a new name that is no rename. An
    // id list with no entries does count, since only a null pointer means it was not given.
    if (!rename && order == nullptr && (workflow == nullptr || workflow->type == 0) &&
        ids == nullptr && bitMask == nullptr && fieldId == nullptr && fieldId2 == nullptr &&
        enable == nullptr && query == nullptr && actions == nullptr && elseActions == nullptr &&
        helpText == nullptr && owner == nullptr && changeDiary == nullptr && props == nullptr &&
        optionWord == nullptr && trailingName == nullptr)
        return TQAddErrorMessage(status, status::kWarning, kMsgNothingToChange, nullptr);
    const bool emptyIds = ids != nullptr && ids->count == 0;
    if (const unsigned refused = check_values(status, order, workflow, emptyIds, bitMask, enable))
        return refused;
    if (!call.start()) return call.result();
    // Added here rather than in check_values, because start resets the status list and would drop
    // it.
    if (emptyIds) TQAddErrorMessage(status, status::kWarning, kMsgEmptyIdList, nullptr);
    TqSetActiveLink15In &req = call.req;
    unsigned mask = 0;
    unsigned result = 0;
    req.name = text_ref(name);
    req.newName = text_or_empty(rename ? newName : nullptr);
    if (rename) mask |= kSetNewName;
    if (order != nullptr) req.order = *order, mask |= kSetOrder;
    if (workflow != nullptr) {
        if (!fill_workflow(call, &req.workflow, workflow, result)) return result;
        mask |= kSetWorkflow;
    }
    if (!call.copy<CopyTQInternalIdList, FreeTQInternalIdList>(&req.ids, ids))
        return call.result();
    // The copy above runs for a null list as well, so the bit has to come from the pointer. An
    // empty list still sets it, which tells an emptied list apart from one that was not given.
    if (ids != nullptr) mask |= kSetIds;
    if (bitMask != nullptr) req.bitMask = *bitMask, mask |= kSetBitMask;
    if (fieldId != nullptr) req.fieldId = *fieldId, mask |= kSetFieldId;
    if (fieldId2 != nullptr) req.fieldId2 = *fieldId2, mask |= kSetFieldId2;
    // The member holds 1 even when no enable is given; without its bit in the mask that value is
    // not marked as a change.
    req.enable = 1;
    if (enable != nullptr) req.enable = *enable, mask |= kSetEnable;
    // The query and the action lists are shared with the caller.
    if (query != nullptr) req.query = *query, mask |= kSetQuery;
    // Only the outer structure is assigned, so the request points at the caller's own action
    // items. They have to stay valid until run returns and must not be freed along with the
    // request.
    if (actions != nullptr) req.actions = *actions, mask |= kSetActions;
    if (elseActions != nullptr) req.elseActions = *elseActions, mask |= kSetElseActions;
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeDiary = text_or_empty(changeDiary);
    mask |= (helpText ? kSetHelpText : 0) | (owner ? kSetOwner : 0) |
            (changeDiary ? kSetChangeDiary : 0);
    if (!call.copy<CopyTQPropList, FreeTQPropList>(&req.props, props)) return call.result();
    if (props != nullptr) mask |= kSetProps;
    if (optionWord != nullptr) req.optionWord = *optionWord, mask |= kSetOptionWord;
    req.trailingName = text_or_empty(trailingName);
    if (trailingName != nullptr) mask |= kSetTrailingName;
    // Stored once all arguments are in. A rename with a new owner and nothing else ends as 1 +
    // 4096 = 4097.
    req.changeMask = mask;
    if (!call.run()) return call.result();
    return call.finish();
}

// Takes order, bit mask, enable and option word by value, so there is no change mask: what the
// caller leaves out is sent as an empty text, a zero or an untouched member.
TQ_API unsigned int TQICreateActiveLink(
    TQIControlStruct *control, const char *name, unsigned int order,
    const TQWorkflowConnectStruct *workflow, const TQInternalIdList *ids, unsigned int bitMask,
    const TqInternalId *fieldId, const TqInternalId *fieldId2, unsigned int enable,
    const TQQualifierStruct *query, const TQActiveLinkActionList *actions,
    const TQActiveLinkActionList *elseActions, const char *helpText, const char *owner,
    const char *changeDiary, const TQPropList *props, unsigned int optionWord,
    const char *trailingName, TQStatusList *status) noexcept {
    Call<CallId::CreateActiveLink> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    if (actions == nullptr) return refuse_missing(status, "TQICreateActiveLink");
    // A missing id list counts as empty here, whereas the change call reads a null list as no
    // change and gives no warning for it.
    const bool emptyIds = ids == nullptr || ids->count == 0;
    if (const unsigned refused =
            check_values(status, &order, workflow, emptyIds, &bitMask, &enable))
        return refused;
    if (!call.start()) return call.result();
    if (emptyIds) TQAddErrorMessage(status, status::kWarning, kMsgEmptyIdList, nullptr);
    TqCreateActiveLink15In &req = call.req;
    unsigned result = 0;
    req.name = text_ref(name);
    req.order = order;
    if (workflow != nullptr && !fill_workflow(call, &req.workflow, workflow, result))
        return result;
    if (!call.copy<CopyTQInternalIdList, FreeTQInternalIdList>(&req.ids, ids))
        return call.result();
    req.bitMask = bitMask;
    req.fieldId = fieldId ? *fieldId : 0;
    req.fieldId2 = fieldId2 ? *fieldId2 : 0;
    req.enable = enable;
    if (query != nullptr) req.query = *query;
    // Dereferenced without a test because a null action list was refused at the top. As in the
    // change call, the items stay the caller's.
    req.actions = *actions;
    if (elseActions != nullptr) req.elseActions = *elseActions;
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeDiary = text_or_empty(changeDiary);
    // An empty property list is passed on as if none were given. The change call does not do this,
    // since there an empty list is itself a change.
    const TQPropList *propsGiven = props != nullptr && props->count != 0 ? props : nullptr;
    if (!call.copy<CopyTQPropList, FreeTQPropList>(&req.props, propsGiven)) return call.result();
    req.optionWord = optionWord;
    req.trailingName = text_or_empty(trailingName);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIDeleteActiveLink(TQIControlStruct *control, const char *name, int option,
                                        TQStatusList *status) noexcept {
    Call<CallId::DeleteActiveLink> call(control, status);
    if (!call.start()) return call.result();
    call.req.name = text_ref(name);
    // The conversion is modulo the unsigned range, so a negative option arrives as a large number
    // rather than being rejected here.
    call.req.deleteOption = static_cast<unsigned>(option);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIGetListActiveLink(TQIControlStruct *control, const char *schema,
                                         TqTimestamp changedSince, const TQPropList *props,
                                         TQNameList *names, TQStatusList *status) noexcept {
    // Emptied ahead of the frame, so any failure leaves an empty list. The null case is refused
    // only after start, once the status list has been reset.
    if (names != nullptr) *names = {};
    Call<CallId::GetListActiveLink> call(control, status);
    if (!call.start()) return call.result();
    if (names == nullptr) return refuse_missing(status, "TQIGetListActiveLink");
    call.req.schema = text_or_empty(schema);
    call.req.changedSince = changedSince;
    if (!call.copy<CopyTQPropList, FreeTQPropList>(&call.req.properties, props))
        return call.result();
    if (!call.run()) return call.result();
    // The names are converted while they still belong to the reply and then moved. A failed
    // conversion adds its entry but does not stop the list from being handed out.
    add_conversion_entry(status, convert8TslToTQNameList(&call.rep.names));
    move_as(names, &call.rep.names);
    return call.finish();
}

TQ_API unsigned int TQIGetMultipleActiveLinks(
    TQIControlStruct *control, TqTimestamp changedSince, const TQNameList *names,
    TQBooleanList *exists, TQNameList *linkNames, TQUnsignedIntList *orders,
    TQWorkflowConnectList *workflows, TQInternalIdListList *idLists, TQUnsignedIntList *bitMasks,
    TQInternalIdList *fieldIds, TQInternalIdList *fieldIds2, TQUnsignedIntList *enables,
    TQQualifierList *queries, TQActiveLinkActionListList *actionLists,
    TQActiveLinkActionListList *elseActionLists, TQTextStringList *helpTexts,
    TQTimestampList *changeTimes, TQAccessNameList *owners, TQAccessNameList *lastChangedBy,
    TQTextStringList *changeDiaries, TQPropListList *props, TQUnsignedIntList *optionWords,
    TQNameList *trailingNames, TQStatusList *status) noexcept {
    // Generic because the output lists have different types; a null list is passed over.
    auto clear = [](auto *list) {
        if (list != nullptr) *list = {};
    };
    clear(exists), clear(linkNames), clear(orders), clear(workflows), clear(idLists);
    clear(bitMasks), clear(fieldIds), clear(fieldIds2), clear(enables), clear(queries);
    clear(actionLists), clear(elseActionLists), clear(helpTexts), clear(changeTimes);
    clear(owners), clear(lastChangedBy), clear(changeDiaries), clear(props);
    clear(optionWords), clear(trailingNames);
    Call<CallId::GetMultipleActiveLinks> call(control, status);
    if (!call.start()) return call.result();
    // An empty name list is treated like a missing one, so the copy gets null for both.
    const TQNameList *given = names != nullptr && names->count != 0 ? names : nullptr;
    if (!call.copy<CopyTQNameList, FreeTQNameList>(&call.req.names, given)) return call.result();
    call.req.changedSince = changedSince;
    // The array holds bare pointers without their types, so position is all that tells wanted_mask
    // which output is which. Reordering or inserting an entry changes what the mask asks for.
    const void *const outputs[] = {exists,      linkNames,       orders,    workflows,    idLists,
                             bitMasks,    fieldIds,        fieldIds2, enables,      queries,
                             actionLists, elseActionLists, helpTexts, changeTimes,  owners,
                             lastChangedBy, changeDiaries, props};
    // Built from positions, not from the kGet bits above, which belong to the single read.
    call.req.mask = wanted_mask(outputs);
    if (!call.run()) return call.result();
    TqGetMultipleActiveLinks15Out &rep = call.rep;
    move_list(exists, &rep.exists);
    move_list(linkNames, &rep.names);
    move_list(orders, &rep.orders);
    take_connections(workflows, &rep.workflows, status);
    move_list(idLists, &rep.ids);  // the second list of lists; the first is released
    move_list(bitMasks, &rep.bitMasks);
    move_list(fieldIds, &rep.fieldIds);
    move_list(fieldIds2, &rep.fieldIds2);
    move_list(enables, &rep.enables);
    move_list(queries, &rep.queries);
    move_list(actionLists, &rep.actionLists);
    move_list(elseActionLists, &rep.elseActionLists);
    take_texts(helpTexts, &rep.helpTexts, status);
    move_list(changeTimes, &rep.changeTimes);
    move_as(owners, &rep.owners);
    move_as(lastChangedBy, &rep.lastChangedBy);
    take_texts(changeDiaries, &rep.changeDiaries, status);
    move_list(props, &rep.props);
    return call.finish();
}

}  // extern "C"
