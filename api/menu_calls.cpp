// The in-process calls on character menus: read, change, create and read
// several.
#include <initializer_list>

#include "api/workflow_objects.h"

using namespace tq;
using namespace tq::api;

namespace {

// Output mask bits of the read call.
constexpr unsigned kGetMenu = 1;
constexpr unsigned kGetHelpText = 2;
constexpr unsigned kGetChangeText = 4;
constexpr unsigned kGetProperties = 8;
constexpr unsigned kGetOwner = 16;
constexpr unsigned kGetLastChangedBy = 32;

// Change mask bits of the change call.
constexpr unsigned kSetNewName = 1;
constexpr unsigned kSetMenuOption = 2;
constexpr unsigned kSetMenu = 4;
constexpr unsigned kSetHelpText = 8;
constexpr unsigned kSetOwner = 16;
constexpr unsigned kSetChangeText = 32;
constexpr unsigned kSetProperties = 64;

bool renames(const char *name, const char *newName) {
    return newName != nullptr && newName[0] != '\0' &&
           (name == nullptr || std::strcmp(name, newName) != 0);
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetCharMenu(TQIControlStruct *control, const char *name,
                                   unsigned int *menuOption, TQCharMenuStruct *menu,
                                   char **helpText, TqTimestamp *changedTime, char *owner,
                                   char *lastChangedBy, char **changeText,
                                   TQPropList *properties, TQStatusList *status) noexcept {
    Call<CallId::GetCharMenu> call(control, status);
    if (menu != nullptr) *menu = {};
    if (properties != nullptr) *properties = {};
    if (helpText != nullptr) *helpText = nullptr;
    if (changeText != nullptr) *changeText = nullptr;
    if (!call.start()) return call.result();
    for (char *buffer : {owner, lastChangedBy})
        if (buffer != nullptr) buffer[0] = '\0';
    call.req.name = text_ref(name);
    call.req.returnMask = (menu ? kGetMenu : 0) | (helpText ? kGetHelpText : 0) |
                          (changeText ? kGetChangeText : 0) | (properties ? kGetProperties : 0) |
                          (owner ? kGetOwner : 0) | (lastChangedBy ? kGetLastChangedBy : 0);
    if (!call.run()) return call.result();
    TqGetCharMenu15Out &rep = call.rep;
    if (menuOption != nullptr) *menuOption = rep.menuOption;
    move_list(menu, &rep.menu);
    if (helpText != nullptr) *helpText = take_counted_text(rep.helpTextLength, rep.helpText);
    if (changedTime != nullptr) *changedTime = rep.changedTime;
    put_inline_name(owner, rep.owner);
    put_inline_name(lastChangedBy, rep.lastChangedBy);
    if (changeText != nullptr)
        *changeText = take_counted_text(rep.changeTextLength, rep.changeText);
    move_list(properties, &rep.properties);
    return call.finish();
}

TQ_API unsigned int TQISetCharMenu(TQIControlStruct *control, const char *name,
                                   const char *newName, const unsigned int *menuOption,
                                   const TQCharMenuStruct *menu, const char *helpText,
                                   const char *owner, const char *changeText,
                                   const TQPropList *properties, TQStatusList *status) noexcept {
    Call<CallId::SetCharMenu> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    const bool rename = renames(name, newName);
    if (!rename && menuOption == nullptr && menu == nullptr && helpText == nullptr &&
        owner == nullptr && changeText == nullptr && properties == nullptr)
        return TQAddErrorMessage(status, status::kWarning, kMsgNothingToChange, nullptr);
    if (!call.start()) return call.result();
    TqSetCharMenu15In &req = call.req;
    unsigned mask = 0;
    req.name = text_ref(name);
    req.newName = text_or_empty(rename ? newName : nullptr);
    if (rename) mask |= kSetNewName;
    if (menuOption != nullptr) {
        req.menuOption = *menuOption;
        mask |= kSetMenuOption;
    }
    // A failed copy ends the call with its result; the frame releases what
    // was copied.
    if (!call.copy<CopyTQCharMenuStruct, FreeTQCharMenuStruct>(&req.menu, menu) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.properties, properties))
        return call.result();
    if (menu != nullptr) mask |= kSetMenu;
    if (properties != nullptr) mask |= kSetProperties;
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeText = text_or_empty(changeText);
    req.extraText1 = text_or_empty(nullptr);
    req.extraText2 = text_or_empty(nullptr);
    mask |= (helpText ? kSetHelpText : 0) | (owner ? kSetOwner : 0) |
            (changeText ? kSetChangeText : 0);
    req.changeMask = mask;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQICreateCharMenu(TQIControlStruct *control, const char *name,
                                      unsigned int menuOption, const TQCharMenuStruct *menu,
                                      const char *helpText, const char *owner,
                                      const char *changeText, const TQPropList *properties,
                                      TQStatusList *status) noexcept {
    Call<CallId::CreateCharMenu> call(control, status);
    if (status == nullptr) return 4;
    *status = statusInit;
    if (menu == nullptr) return refuse_missing(status, "TQICreateCharMenu");
    if (!call.start()) return call.result();
    TqCreateCharMenu15In &req = call.req;
    req.name = text_ref(name);
    req.menuOption = menuOption;
    if (!call.copy<CopyTQCharMenuStruct, FreeTQCharMenuStruct>(&req.menu, menu) ||
        !call.copy<CopyTQPropList, FreeTQPropList>(&req.properties, properties))
        return call.result();
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeText = text_or_empty(changeText);
    req.extraText1 = text_or_empty(nullptr);
    req.extraText2 = text_or_empty(nullptr);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIGetMultipleCharMenus(
    TQIControlStruct *control, TqTimestamp changedSince, const TQNameList *names,
    TQBooleanList *exists, TQNameList *menuNames, TQUnsignedIntList *menuOptions,
    TQCharMenuStructList *menus, TQTextStringList *helpTexts, TQTimestampList *changedTimes,
    TQAccessNameList *owners, TQAccessNameList *lastChangedBy, TQTextStringList *changeTexts,
    TQPropListList *propertyLists, TQStatusList *status) noexcept {
    auto clear = [](auto *list) {
        if (list != nullptr) *list = {};
    };
    clear(exists), clear(menuNames), clear(menuOptions), clear(menus), clear(helpTexts);
    clear(changedTimes), clear(owners), clear(lastChangedBy), clear(changeTexts);
    clear(propertyLists);
    Call<CallId::GetMultipleCharMenus> call(control, status);
    if (!call.start()) return call.result();
    const TQNameList *given = names != nullptr && names->count != 0 ? names : nullptr;
    if (!call.copy<CopyTQNameList, FreeTQNameList>(&call.req.names, given)) return call.result();
    call.req.changedSince = changedSince;
    // Bit i asks for the i-th list, in the reply's order.
    const void *const outputs[] = {exists,       menuNames, menuOptions,   menus,       helpTexts,
                             changedTimes, owners,    lastChangedBy, changeTexts, propertyLists};
    call.req.mask = wanted_mask(outputs);
    if (!call.run()) return call.result();
    TqGetMultipleCharMenus15Out &rep = call.rep;
    move_list(exists, &rep.exists);
    move_list(menuNames, &rep.names);
    move_list(menuOptions, &rep.menuOptions);
    move_list(menus, &rep.menus);
    take_texts(helpTexts, &rep.helpTexts, status);
    move_list(changedTimes, &rep.changedTimes);
    move_as(owners, &rep.owners);
    move_as(lastChangedBy, &rep.lastChangedBy);
    take_texts(changeTexts, &rep.changeTexts, status);
    move_list(propertyLists, &rep.propertyLists);
    return call.finish();
}

}  // extern "C"
