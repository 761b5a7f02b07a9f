// The in-process calls on users, groups, roles and application states.
#include <cstring>
#include <initializer_list>

#include "api/check_numbers.h"
#include "api/frame.h"
#include "model/status_numbers.h"
#include "tq/mbstring.h"

using namespace tq;
using namespace tq::api;

namespace {

constexpr size_t kNameSize = sizeof(TqNameType8);  // 255 bytes, terminator included
static_assert(sizeof(TqAccessNameType) == kNameSize);

struct NamedArg {
    const char *name;
    const char *what;  // appended text of the refusal
};

// Status guard and reset, then every name checked against its 255-byte
// member (a null name is the empty one). false: the call ends with result,
// before any hook or host procedure runs.
bool names_fit(TQStatusList *status, unsigned &result,
               std::initializer_list<NamedArg> names) noexcept {
    if (status == nullptr) {
        result = 4;
        return false;
    }
    *status = statusInit;
    for (const NamedArg &arg : names) {
        if (arg.name != nullptr && strnlen(arg.name, kNameSize) == kNameSize) {
            result = TQAddErrorMessage(status, status::kError, kMsgTooLong, arg.what);
            return false;
        }
    }
    return true;
}

// Copies a name that fits (names_fit) whole, terminator included.
void put_name(char *member, const char *name) noexcept {
    if (name != nullptr) std::memcpy(member, name, std::strlen(name) + 1);
}

template <class List>
void zero_count(List *list) noexcept {
    if (list != nullptr) list->count = 0;
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetListGroup(TQIControlStruct *control, const char *user,
                                    const char *password, TQGroupInfoList *groups,
                                    TQStatusList *status) noexcept {
    zero_count(groups);
    unsigned result = 0;
    if (!names_fit(status, result, {{user, "user name"}})) return result;
    Call<CallId::GetListGroup> call(control, status);
    if (!call.start()) return call.result();
    put_name(call.req.user, user);
    call.req.password = const_cast<char *>(password);
    if (!call.run()) return call.result();
    if (groups != nullptr) move_out(groups, &call.rep.groups);
    return call.finish();
}

TQ_API unsigned int TQIGetListUser(TQIControlStruct *control, unsigned int listType,
                                   TqTimestamp changedSince, TQUserInfoList *users,
                                   TQStatusList *status) noexcept {
    zero_count(users);
    if (status == nullptr) return 4;
    *status = statusInit;
    if (users == nullptr)
        return TQAddErrorMessage(status, status::kError, kMsgNoListOut, nullptr);
    if (listType > 2)
        return TQAddErrorMessage(status, status::kError, kMsgBadListType, nullptr);
    Call<CallId::GetListUser> call(control, status);
    if (!call.start()) return call.result();
    call.req.listType = listType;
    call.req.changedSince = changedSince;
    if (!call.run()) return call.result();
    move_out(users, &call.rep.users);
    return call.finish();
}

TQ_API unsigned int TQIVerifyUser(TQIControlStruct *control, TqBoolean *firstFlag,
                                  TqBoolean *secondFlag, TqBoolean *thirdFlag,
                                  TQStatusList *status) noexcept {
    TqBoolean *flags[] = {firstFlag, secondFlag, thirdFlag};
    for (TqBoolean *flag : flags)
        if (flag != nullptr) *flag = 0;
    Call<CallId::VerifyUser> call(control, status);
    if (!call.start()) return call.result();
    if (!call.run()) return call.result();
    const TqBoolean values[] = {call.rep.firstFlag, call.rep.secondFlag, call.rep.thirdFlag};
    for (unsigned i = 0; i < 3; ++i)
        if (flags[i] != nullptr) *flags[i] = values[i];
    return call.finish();
}

TQ_API unsigned int TQIGetListRole(TQIControlStruct *control, const char *application,
                                   const char *user, const char *password, TQRoleInfoList *roles,
                                   TQStatusList *status) noexcept {
    zero_count(roles);
    unsigned result = 0;
    if (!names_fit(status, result, {{application, "application name"}, {user, "user name"}}))
        return result;
    Call<CallId::GetListRole> call(control, status);
    if (!call.start()) return call.result();
    put_name(call.req.application, application);
    put_name(call.req.user, user);
    call.req.password = const_cast<char *>(password);
    if (!call.run()) return call.result();
    if (roles != nullptr) move_out(roles, &call.rep.roles);
    return call.finish();
}

TQ_API unsigned int TQIGetListApplicationState(TQIControlStruct *control, TQNameList *states,
                                               TQStatusList *status) noexcept {
    zero_count(states);
    Call<CallId::GetListApplicationState> call(control, status);
    if (!call.start()) return call.result();
    if (!call.run()) return call.result();
    if (states != nullptr) move_out(states, &call.rep.states);
    return call.finish();
}

TQ_API unsigned int TQIGetApplicationState(TQIControlStruct *control, const char *application,
                                           char *state, TQStatusList *status) noexcept {
    unsigned result = 0;
    if (!names_fit(status, result, {{application, "application name"}})) return result;
    Call<CallId::GetApplicationState> call(control, status);
    if (!call.start()) return call.result();
    put_name(call.req.application, application);
    if (!call.run()) return call.result();
    if (state != nullptr) {
        // The reply's array need not hold a terminator: at most 254 bytes,
        // never half a character, then the terminator.
        mbstrncpy(state, call.rep.state, kNameSize - 1);
        state[kNameSize - 1] = '\0';
    }
    return call.finish();
}

TQ_API unsigned int TQISetApplicationState(TQIControlStruct *control, const char *application,
                                           const char *state, TQStatusList *status) noexcept {
    unsigned result = 0;
    if (!names_fit(status, result, {{application, "application name"}, {state, "state name"}}))
        return result;
    Call<CallId::SetApplicationState> call(control, status);
    if (!call.start()) return call.result();
    put_name(call.req.application, application);
    put_name(call.req.state, state);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIGetApplicationMessages(TQIControlStruct *control, const char *application,
                                              TQEntryIdList *messages,
                                              TQStatusList *status) noexcept {
    zero_count(messages);
    unsigned result = 0;
    if (!names_fit(status, result, {{application, "application name"}})) return result;
    Call<CallId::GetApplicationMessages> call(control, status);
    if (!call.start()) return call.result();
    put_name(call.req.application, application);
    if (!call.run()) return call.result();
    if (messages != nullptr) move_out(messages, &call.rep.entryIds);
    return call.finish();
}

}  // extern "C"
