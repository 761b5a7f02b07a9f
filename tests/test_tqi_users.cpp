// The in-process user, group, role and application-state calls over the
// fake host: the requests the host sees, what the caller gets back, the
// bound of the names copied into 255-byte members, the argument checks and
// the host's failure.
#include "tqi_fake_host.h"

using fake::Ev;
using fake::Event;

using fake::appended;

namespace {

// What the handlers saw of a request.
struct Seen {
    std::string a, b, password;
    bool aTerminated = false, bTerminated = false;
    unsigned listType = 0;
    int changedSince = 0;
};

std::string inline_name(const char *member, bool &terminated) {
    const void *end = std::memchr(member, '\0', 255);
    terminated = end != nullptr;
    return std::string(member, terminated ? static_cast<const char *>(end) - member : 255);
}

// Fills the reply's control block and one host note.
template <class Reply>
void answer(Reply *rep) {
    rep->control.cacheId = 5;
    rep->control.operationTime = 6;
    fake::set_status(&rep->status, {{0, 77}});
}

// The reply lists the host hands back, every block owned by the reply.
TqGroupInfoList15 host_groups() {
    TqGroupInfoList15 l{1, static_cast<TqGroupInfoStruct15 *>(std::calloc(1, sizeof(TqGroupInfoStruct15)))};
    l.items[0].groupId = 3;
    l.items[0].groupNames.count = 1;
    l.items[0].groupNames.items =
        static_cast<TqAccessNameType15 *>(std::calloc(1, sizeof(TqAccessNameType15)));
    std::strcpy(l.items[0].groupNames.items[0], "Admins");
    return l;
}
TqUserInfoList12 host_users() {
    TqUserInfoList12 l{2, static_cast<TqUserInfoStruct12 *>(std::calloc(2, sizeof(TqUserInfoStruct12)))};
    std::strcpy(l.items[0].userName, "Demo");
    l.items[0].text = fake::owned("first");
    std::strcpy(l.items[1].userName, "Other");
    l.items[1].text = fake::owned("second");
    return l;
}
TqRoleInfoList15 host_roles() {
    TqRoleInfoList15 l{1, static_cast<TqRoleInfoStruct15 *>(std::calloc(1, sizeof(TqRoleInfoStruct15)))};
    l.items[0].roleId = -10 & 0x7fffffff;
    std::strcpy(l.items[0].roleName, "Manager");
    return l;
}
TqNameList8 host_states() {
    TqNameList8 l{2, static_cast<TqNameType8 *>(std::calloc(2, sizeof(TqNameType8)))};
    std::strcpy(l.items[0], "Test");
    std::strcpy(l.items[1], "Production");
    return l;
}
TqEntryIdList host_messages() {
    TqEntryIdList l{1, static_cast<TqEntryIdType *>(std::calloc(1, sizeof(TqEntryIdType)))};
    std::strcpy(l.items[0], "000000000000009");
    return l;
}

// One call of the family: its word and number, the handler that reads its
// request and fills its reply, and a run with every out given (or none).
struct Case {
    const char *name;
    unsigned word;
    int number;
    bool checked;  // definition-change check
    std::function<void(void *request, void *reply, Seen &seen)> host;
    std::function<unsigned(TQIControlStruct *, TQStatusList *, bool outs, Seen &got)> run;
    Seen want;      // the request expected, and the results handed back
};

std::vector<Case> cases() {
    std::vector<Case> v;
    {
        Seen want;
        want.a = "Demo";
        want.password = "secret";
        want.b = "Admins";
        v.push_back({"TQIGetListGroup", TQI_WORD_GET_LIST_GROUP, TQI_CALL_GET_LIST_GROUP, false,
                     [](void *q, void *p, Seen &s) {
                         auto *r = static_cast<TqGetListGroup12In *>(q);
                         s.a = inline_name(r->user, s.aTerminated);
                         s.password = r->password ? r->password : "";
                         auto *rep = static_cast<TqGetListGroup15Out *>(p);
                         answer(rep);
                         rep->groups = host_groups();
                     },
                     [](TQIControlStruct *c, TQStatusList *st, bool outs, Seen &got) {
                         TQGroupInfoList groups{9, nullptr};
                         unsigned r = TQIGetListGroup(c, "Demo", "secret", outs ? &groups : nullptr, st);
                         if (groups.count == 1) got.b = groups.items[0].groupNames.items[0];
                         FreeTQGroupInfoList(&groups, 0);
                         return r;
                     },
                     want});
    }
    {
        Seen want;
        want.listType = 2;
        want.changedSince = 1234;
        want.b = "Demo,Other";
        v.push_back({"TQIGetListUser", TQI_WORD_GET_LIST_USER, TQI_CALL_GET_LIST_USER, false,
                     [](void *q, void *p, Seen &s) {
                         auto *r = static_cast<TqGetListUser12In *>(q);
                         s.listType = r->listType;
                         s.changedSince = r->changedSince;
                         auto *rep = static_cast<TqGetListUser12Out *>(p);
                         answer(rep);
                         rep->users = host_users();
                     },
                     [](TQIControlStruct *c, TQStatusList *st, bool, Seen &got) {
                         // The users out is required: always given.
                         TQUserInfoList users{9, nullptr};
                         unsigned r = TQIGetListUser(c, 2, 1234, &users, st);
                         if (users.count == 2)
                             got.b = std::string(users.items[0].userName) + "," + users.items[1].userName;
                         FreeTQUserInfoList(&users, 0);
                         return r;
                     },
                     want});
    }
    {
        Seen want;
        want.b = "1,0,1";
        v.push_back({"TQIVerifyUser", TQI_WORD_VERIFY_USER, TQI_CALL_VERIFY_USER, false,
                     [](void *, void *p, Seen &) {
                         auto *rep = static_cast<TqVerifyUser12Out *>(p);
                         answer(rep);
                         rep->firstFlag = 1;
                         rep->secondFlag = 0;
                         rep->thirdFlag = 1;
                     },
                     [](TQIControlStruct *c, TQStatusList *st, bool outs, Seen &got) {
                         TqBoolean f[3] = {7, 7, 7};
                         unsigned r = outs ? TQIVerifyUser(c, &f[0], &f[1], &f[2], st)
                                           : TQIVerifyUser(c, nullptr, nullptr, nullptr, st);
                         if (outs)
                             got.b = std::to_string(f[0]) + "," + std::to_string(f[1]) + "," +
                                     std::to_string(f[2]);
                         return r;
                     },
                     want});
    }
    {
        Seen want;
        want.a = "Helpdesk";
        want.b = "Manager";
        want.password = "pw";
        v.push_back({"TQIGetListRole", TQI_WORD_GET_LIST_ROLE, TQI_CALL_GET_LIST_ROLE, false,
                     [](void *q, void *p, Seen &s) {
                         auto *r = static_cast<TqGetListRole12In *>(q);
                         s.a = inline_name(r->application, s.aTerminated);
                         bool t = false;
                         s.password = r->password ? r->password : "";
                         // The user member: empty for a null user.
                         s.b = inline_name(r->user, t);
                         auto *rep = static_cast<TqGetListRole15Out *>(p);
                         answer(rep);
                         rep->roles = host_roles();
                     },
                     [](TQIControlStruct *c, TQStatusList *st, bool outs, Seen &got) {
                         TQRoleInfoList roles{9, nullptr};
                         unsigned r = TQIGetListRole(c, "Helpdesk", nullptr, "pw", outs ? &roles : nullptr, st);
                         if (roles.count == 1) got.b = roles.items[0].roleName;
                         FreeTQRoleInfoList(&roles, 0);
                         return r;
                     },
                     want});
    }
    {
        Seen want;
        want.b = "Test,Production";
        v.push_back({"TQIGetListApplicationState", TQI_WORD_GET_LIST_APPLICATION_STATE,
                     TQI_CALL_GET_LIST_APPLICATION_STATE, false,
                     [](void *, void *p, Seen &) {
                         auto *rep = static_cast<TqGetListApplicationState12Out *>(p);
                         answer(rep);
                         rep->states = host_states();
                     },
                     [](TQIControlStruct *c, TQStatusList *st, bool outs, Seen &got) {
                         TQNameList states{9, nullptr};
                         unsigned r = TQIGetListApplicationState(c, outs ? &states : nullptr, st);
                         if (states.count == 2)
                             got.b = std::string(states.items[0]) + "," + states.items[1];
                         FreeTQNameList(&states, 0);
                         return r;
                     },
                     want});
    }
    {
        Seen want;
        want.a = "Helpdesk";
        want.b = "Production";
        v.push_back({"TQIGetApplicationState", TQI_WORD_GET_APPLICATION_STATE,
                     TQI_CALL_GET_APPLICATION_STATE, false,
                     [](void *q, void *p, Seen &s) {
                         auto *r = static_cast<TqGetApplicationState12In *>(q);
                         s.a = inline_name(r->application, s.aTerminated);
                         auto *rep = static_cast<TqGetApplicationState12Out *>(p);
                         answer(rep);
                         std::strcpy(rep->state, "Production");
                     },
                     [](TQIControlStruct *c, TQStatusList *st, bool outs, Seen &got) {
                         char state[255];
                         std::memset(state, 'x', sizeof state);
                         unsigned r = TQIGetApplicationState(c, "Helpdesk", outs ? state : nullptr, st);
                         if (outs && state[0] != 'x') got.b = state;
                         return r;
                     },
                     want});
    }
    {
        Seen want;
        want.a = "Helpdesk";
        want.b = "Test";
        v.push_back({"TQISetApplicationState", TQI_WORD_SET_APPLICATION_STATE,
                     TQI_CALL_SET_APPLICATION_STATE, true,
                     [](void *q, void *p, Seen &s) {
                         auto *r = static_cast<TqSetApplicationState12In *>(q);
                         s.a = inline_name(r->application, s.aTerminated);
                         s.b = inline_name(r->state, s.bTerminated);
                         answer(static_cast<TqStatusOnly12Out *>(p));
                     },
                     [](TQIControlStruct *c, TQStatusList *st, bool, Seen &) {
                         return TQISetApplicationState(c, "Helpdesk", "Test", st);
                     },
                     want});
    }
    {
        Seen want;
        want.a = "";
        want.b = "000000000000009";
        v.push_back({"TQIGetApplicationMessages", TQI_WORD_GET_APPLICATION_MESSAGES,
                     TQI_CALL_GET_APPLICATION_MESSAGES, false,
                     [](void *q, void *p, Seen &s) {
                         auto *r = static_cast<TqGetApplicationMessages12In *>(q);
                         s.a = inline_name(r->application, s.aTerminated);
                         auto *rep = static_cast<TqGetApplicationMessages12Out *>(p);
                         answer(rep);
                         rep->entryIds = host_messages();
                     },
                     [](TQIControlStruct *c, TQStatusList *st, bool outs, Seen &got) {
                         TQEntryIdList ids{9, nullptr};
                         unsigned r = TQIGetApplicationMessages(c, nullptr, outs ? &ids : nullptr, st);
                         if (ids.count == 1) got.b = ids.items[0];
                         FreeTQEntryIdList(&ids, 0);
                         return r;
                     },
                     want});
    }
    return v;
}

std::vector<Event> trace_of(const Case &c) {
    std::vector<Event> t = fake::hooked_trace(c.word, c.number);
    if (c.checked) t.insert(t.begin() + 1, {Ev::kAllowed, c.number});
    return t;
}

TEST(TqiUserCalls, RequestsResultsAndWriteBack) {
    for (const Case &c : cases()) {
        for (bool outs : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (outs ? " outs" : " no outs"));
            fake::Fixture f;
            f.install_resolved();
            Seen seen;
            f.host.handlers[c.word] = [&](void *q, void *p) {
                c.host(q, p, seen);
                return 1;
            };
            TQIControlStruct control = fake::sample_control();
            TQStatusList status{};
            Seen got;
            EXPECT_EQ(c.run(&control, &status, outs, got), 0u);
            EXPECT_EQ(f.host.take(), trace_of(c));
            EXPECT_EQ(f.host.lastZero, 0);
            EXPECT_EQ(f.host.lastControl.cacheId, 11);
            EXPECT_EQ(control.cacheId, 5);
            EXPECT_EQ(control.operationTime, 6);
            ASSERT_EQ(status.count, 1u);
            EXPECT_EQ(status.items[0].messageNum, 77);
            // The request's names, terminated in their members.
            if (!c.want.a.empty() || std::string(c.name) == "TQIGetApplicationMessages") {
                EXPECT_EQ(seen.a, c.want.a);
                EXPECT_TRUE(seen.aTerminated);
            }
            if (std::string(c.name) == "TQISetApplicationState") {
                EXPECT_EQ(seen.b, c.want.b);
                EXPECT_TRUE(seen.bTerminated);
            } else if (std::string(c.name) == "TQIGetListRole") {
                EXPECT_EQ(seen.b, "");  // a null user is the empty name
            }
            EXPECT_EQ(seen.password, c.want.password);
            EXPECT_EQ(seen.listType, c.want.listType);
            EXPECT_EQ(seen.changedSince, c.want.changedSince);
            // Results in the outs given; the reply's blocks released
            // otherwise (ASan).
            if (std::string(c.name) == "TQISetApplicationState") EXPECT_EQ(got.b, "");
            else if (outs || std::string(c.name) == "TQIGetListUser") EXPECT_EQ(got.b, c.want.b);
            else EXPECT_EQ(got.b, "");
            FreeTQStatusList(&status, 0);
        }
    }
}

TEST(TqiUserCalls, HostFailureAddsTheCallsTextAndWritesNothingBack) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        fake::Fixture f;
        f.install_resolved();
        Seen seen;
        f.host.handlers[c.word] = [&](void *q, void *p) {
            c.host(q, p, seen);
            return 0;
        };
        TQIControlStruct control = fake::sample_control();
        TQStatusList status{};
        Seen got;
        EXPECT_EQ(c.run(&control, &status, true, got), 2u);
        // The host's entries are not merged; outs stay empty.
        ASSERT_EQ(status.count, 1u);
        EXPECT_EQ(status.items[0].messageType, 2u);
        EXPECT_EQ(status.items[0].messageNum, 9905);
        EXPECT_EQ(appended(status, 0), c.name);
        EXPECT_EQ(control.cacheId, 11);
        EXPECT_EQ(control.operationTime, 22);
        if (std::string(c.name) == "TQIVerifyUser") EXPECT_EQ(got.b, "0,0,0");
        else EXPECT_EQ(got.b, "");
        FreeTQStatusList(&status, 0);
    }
}

TEST(TqiUserCalls, NoStatusListGivesFourAndCallsNothing) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        fake::Fixture f;
        f.install_resolved();
        TQIControlStruct control = fake::sample_control();
        Seen got;
        EXPECT_EQ(c.run(&control, nullptr, true, got), 4u);
        EXPECT_TRUE(f.host.take().empty());
    }
}

TEST(TqiUserCalls, SetApplicationStateRefusedByTheCheck) {
    fake::Fixture f;
    f.install_resolved();
    f.host.allowed = 0;
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    EXPECT_EQ(TQISetApplicationState(&control, "Helpdesk", "Test", &status), 2u);
    ASSERT_EQ(status.count, 1u);
    EXPECT_EQ(status.items[0].messageNum, 9905);
    EXPECT_EQ(appended(status, 0),
              "TQISetApplicationState - Cache Changing call from a Non-Admin thread");
    EXPECT_EQ(f.host.take(), (std::vector<Event>{{Ev::kControl, 1, 2, 17},
                                                 {Ev::kAllowed, TQI_CALL_SET_APPLICATION_STATE}}));
    EXPECT_EQ(control.cacheId, 11);
    FreeTQStatusList(&status, 0);
}

// Every name that goes into a 255-byte member, at and past its bound.
struct NameCase {
    const char *what;
    unsigned word;
    std::function<unsigned(const char *name, TQStatusList *)> run;
    std::function<std::string(void *request, bool &terminated)> member;
};

std::vector<NameCase> name_cases() {
    TQIControlStruct *c = nullptr;  // a null record gives a zero control block
    return {
        {"user name", TQI_WORD_GET_LIST_GROUP,
         [c](const char *n, TQStatusList *s) { return TQIGetListGroup(c, n, "pw", nullptr, s); },
         [](void *q, bool &t) { return inline_name(static_cast<TqGetListGroup12In *>(q)->user, t); }},
        {"application name", TQI_WORD_GET_LIST_ROLE,
         [c](const char *n, TQStatusList *s) { return TQIGetListRole(c, n, "u", "pw", nullptr, s); },
         [](void *q, bool &t) {
             return inline_name(static_cast<TqGetListRole12In *>(q)->application, t);
         }},
        {"user name", TQI_WORD_GET_LIST_ROLE,
         [c](const char *n, TQStatusList *s) { return TQIGetListRole(c, "a", n, "pw", nullptr, s); },
         [](void *q, bool &t) { return inline_name(static_cast<TqGetListRole12In *>(q)->user, t); }},
        {"application name", TQI_WORD_GET_APPLICATION_STATE,
         [c](const char *n, TQStatusList *s) { return TQIGetApplicationState(c, n, nullptr, s); },
         [](void *q, bool &t) {
             return inline_name(static_cast<TqGetApplicationState12In *>(q)->application, t);
         }},
        {"application name", TQI_WORD_SET_APPLICATION_STATE,
         [c](const char *n, TQStatusList *s) { return TQISetApplicationState(c, n, "s", s); },
         [](void *q, bool &t) {
             return inline_name(static_cast<TqSetApplicationState12In *>(q)->application, t);
         }},
        {"state name", TQI_WORD_SET_APPLICATION_STATE,
         [c](const char *n, TQStatusList *s) { return TQISetApplicationState(c, "a", n, s); },
         [](void *q, bool &t) {
             return inline_name(static_cast<TqSetApplicationState12In *>(q)->state, t);
         }},
        {"application name", TQI_WORD_GET_APPLICATION_MESSAGES,
         [c](const char *n, TQStatusList *s) { return TQIGetApplicationMessages(c, n, nullptr, s); },
         [](void *q, bool &t) {
             return inline_name(static_cast<TqGetApplicationMessages12In *>(q)->application, t);
         }},
    };
}

TEST(TqiUserCalls, NamesFitTheirMemberOrAreRefusedUncut) {
    for (const NameCase &n : name_cases()) {
        for (size_t length : {0u, 254u, 255u, 300u}) {
            SCOPED_TRACE(std::string(n.what) + " " + std::to_string(n.word) + " " +
                         std::to_string(length));
            fake::Fixture f;
            f.install_resolved();
            std::string seen;
            bool terminated = false;
            f.host.handlers[n.word] = [&](void *q, void *) {
                seen = n.member(q, terminated);
                return 1;
            };
            const std::string name(length, 'n');
            TQStatusList status{};
            const unsigned r = n.run(name.c_str(), &status);
            if (length < 255) {
                EXPECT_EQ(r, 0u);
                EXPECT_EQ(seen, name);
                EXPECT_TRUE(terminated);
                EXPECT_EQ(status.count, 0u);
            } else {
                // Refused before any hook or host procedure.
                EXPECT_EQ(r, 2u);
                EXPECT_TRUE(f.host.take().empty());
                ASSERT_EQ(status.count, 1u);
                EXPECT_EQ(status.items[0].messageType, 2u);
                EXPECT_EQ(status.items[0].messageNum, 180);
                EXPECT_EQ(appended(status, 0), n.what);
            }
            FreeTQStatusList(&status, 0);
        }
    }
}

TEST(TqiUserCalls, GetListUserChecksComeFirst) {
    fake::Fixture f;
    f.install_resolved();
    f.host.handlers[TQI_WORD_GET_LIST_USER] = [](void *, void *) { return 1; };
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    EXPECT_EQ(TQIGetListUser(&control, 0, 0, nullptr, &status), 2u);
    ASSERT_EQ(status.count, 1u);
    EXPECT_EQ(status.items[0].messageNum, 105);
    FreeTQStatusList(&status, 0);
    TQUserInfoList users{5, nullptr};
    EXPECT_EQ(TQIGetListUser(&control, 3, 0, &users, &status), 2u);
    EXPECT_EQ(users.count, 0u);
    ASSERT_EQ(status.count, 1u);
    EXPECT_EQ(status.items[0].messageNum, 235);
    FreeTQStatusList(&status, 0);
    EXPECT_TRUE(f.host.take().empty());
    EXPECT_EQ(TQIGetListUser(&control, 2, 0, &users, &status), 0u);
    EXPECT_EQ(f.host.take(), fake::hooked_trace(TQI_WORD_GET_LIST_USER, TQI_CALL_GET_LIST_USER));
    FreeTQStatusList(&status, 0);
}

TEST(TqiUserCalls, StateNameHandedBackBoundedAndWhole) {
    struct StateCase {
        int codeSet;
        std::string reply;  // the reply's 255-byte array (padded with NUL)
        std::string want;
    };
    const std::string a253(253, 'a');
    const std::vector<StateCase> table = {
        {65, std::string(255, 's'), std::string(254, 's')},  // unterminated reply
        {65, "Production", "Production"},
        {65, a253 + "\xC3\xA9", a253},                       // UTF-8 character over byte 254
        {5, a253 + "\x93\xFA", a253},                        // Shift_JIS character split at 254
        {5, std::string(252, 'a') + "\x93\xFA", std::string(252, 'a') + "\x93\xFA"},
    };
    for (const StateCase &sc : table) {
        SCOPED_TRACE(sc.codeSet);
        const int previous = InitMbutilExt(sc.codeSet);
        fake::Fixture f;
        f.install_resolved();
        f.host.handlers[TQI_WORD_GET_APPLICATION_STATE] = [&](void *, void *p) {
            auto *rep = static_cast<TqGetApplicationState12Out *>(p);
            std::memcpy(rep->state, sc.reply.data(), std::min<size_t>(sc.reply.size(), 255));
            return 1;
        };
        char state[256];
        std::memset(state, 'x', sizeof state);
        TQStatusList status{};
        EXPECT_EQ(TQIGetApplicationState(nullptr, "app", state, &status), 0u);
        EXPECT_EQ(std::string(state), sc.want);
        EXPECT_EQ(state[254], '\0');
        EXPECT_EQ(state[255], 'x');
        InitMbutilExt(previous);
    }
}

}  // namespace
