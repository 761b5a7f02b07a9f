// The in-process calls on escalations over a fake host: the rows (words,
// call numbers, checks, failure texts), the requests the host sees, the
// change mask and its defaults (enable 1, every 300 seconds), the range
// checks, what the caller gets back, texts from the host without
// terminators, outputs left null while the host fills everything, and
// allocation failures during the copies.
#include "tqi_fake_host.h"
// After the C library's headers: it replaces their allocation functions.
#include "status_alloc_probe.h"
#include "tqi_copy_failures.h"

using fake::Ev;
using fake::Event;
using fake::appended;
using fake::host_called;
using fake::owned_array;
using fake::owned_texts;

namespace {

TqWorkflowConnectStruct8 owned_connection(std::initializer_list<std::string> schemas) {
    TqWorkflowConnectStruct8 c{};
    c.type = 1;
    c.u.schemaList = owned_array<TqTextStringList>(1);
    *c.u.schemaList = owned_texts(schemas);
    return c;
}

char *unterminated(const char *text, unsigned *length) {
    *length = static_cast<unsigned>(std::strlen(text));
    char *bytes = static_cast<char *>(std::malloc(*length));
    std::memcpy(bytes, text, *length);
    return bytes;
}

struct Args {
    TqNameType8 schemaNames[2] = {"Form A", "Form B"};
    TqNameList8 schemaList{2, schemaNames};
    TQWorkflowConnectStruct connect{};
    TqPropStruct propItems[1] = {};
    TQPropList props{1, propItems};
    TqFilterActionStruct14 actionItems[1] = {};
    TQFilterActionList actions{1, actionItems};
    TQQualifierStruct query{};
    TqEscalationTmStruct daily{};
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    Args() {
        connect.type = 1;
        connect.u.schemaList = &schemaList;
        propItems[0].prop = 3;
        propItems[0].value.dataType = TQ_DATA_TYPE_INTEGER;
        propItems[0].value.u.intVal = 9;
        query.operation = 5;
        query.u.fieldId = 99;
        daily.kind = 2;
        daily.u.day = {1, 2, 3, 4};
    }
    ~Args() { FreeTQStatusList(&status, 0); }
};

struct EscalationCalls : ::testing::Test {
    fake::Fixture f;
    Args a;
    void SetUp() override { f.install_resolved(); }
};

struct Row {
    const char *call;
    unsigned word;
    int number;
    bool check;
    std::function<unsigned(Args &, TQStatusList *)> invoke;
};

std::vector<Row> rows() {
    return {
        {"TQIGetEscalation", 948, 48, false,
         [](Args &a, TQStatusList *s) {
             return TQIGetEscalation(&a.control, "e", nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, s);
         }},
        {"TQISetEscalation", 949, 49, true,
         [](Args &a, TQStatusList *s) {
             return TQISetEscalation(&a.control, "e", "f", nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
         }},
        {"TQICreateEscalation", 950, 50, true,
         [](Args &a, TQStatusList *s) {
             return TQICreateEscalation(&a.control, "e", nullptr, &a.connect, 1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
         }},
        {"TQIGetMultipleEscalations", 1016, 84, false,
         [](Args &a, TQStatusList *s) {
             return TQIGetMultipleEscalations(&a.control, 0, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, s);
         }},
    };
}

TEST_F(EscalationCalls, EveryRowHooksChecksAndFailureTexts) {
    EXPECT_EQ(TQI_WORD_GET_ESCALATION, 948);
    EXPECT_EQ(TQI_CALL_GET_MULTIPLE_ESCALATIONS, 84);
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.call);
        fake::expect_hooked_row(f.host, a.control, a.status, row.call, row.word, row.number,
                                row.check, row.call, [&](TQStatusList *s) { return row.invoke(a, s); });
        f.host.take();
        EXPECT_EQ(row.invoke(a, nullptr), 4u);
        EXPECT_TRUE(f.host.take().empty());
    }
}

int fill_escalation(void *, void *reply) {
    auto *rep = static_cast<TqGetEscalation14Out *>(reply);
    rep->time.kind = 2;
    rep->time.u.day = {5, 6, 7, 8};
    rep->workflow = owned_connection({"Form A", "Form B"});
    rep->enable = 1;
    rep->actions = {1, owned_array<TqFilterActionStruct14>(1)};
    rep->elseActions = {1, owned_array<TqFilterActionStruct14>(1)};
    rep->helpText.bytes = unterminated("help", &rep->helpText.length);
    rep->changeTime = 1234;
    std::memset(rep->owner, 'o', sizeof rep->owner);
    std::strcpy(rep->lastChangedBy, "changer");
    rep->changeDiary.bytes = unterminated("diary", &rep->changeDiary.length);
    rep->props = {1, owned_array<TqPropStruct>(1)};
    fake::set_status(&rep->status, {{1, 66}});
    return 1;
}

TEST_F(EscalationCalls, GetHandsEverythingOutTerminated) {
    unsigned mask = ~0u;
    f.host.handlers[TQI_WORD_GET_ESCALATION] = [&](void *request, void *reply) {
        mask = static_cast<TqNameMask12In *>(request)->mask;
        EXPECT_STREQ(static_cast<TqNameMask12In *>(request)->name, "nightly");
        return fill_escalation(request, reply);
    };
    TqEscalationTmStruct time{};
    TQWorkflowConnectStruct schemas{};
    unsigned enable = 9;
    TQQualifierStruct query{};
    TQFilterActionList actions{}, elseActions{};
    char *helpText = nullptr, *diary = nullptr;
    TqTimestamp changed = 0;
    char owner[255], lastChangedBy[255];
    TQPropList props{};
    EXPECT_EQ(TQIGetEscalation(&a.control, "nightly", &time, &schemas, &enable, &query, &actions,
                               &elseActions, &helpText, &changed, owner, lastChangedBy, &diary,
                               &props, &a.status),
              1u);
    EXPECT_EQ(mask, 255u);
    EXPECT_EQ(time.kind, 2u);
    EXPECT_EQ(time.u.day.number4, 8u);
    ASSERT_EQ(schemas.type, 1u);
    ASSERT_EQ(schemas.u.schemaList->count, 2u);
    EXPECT_STREQ(schemas.u.schemaList->items[1], "Form B");
    EXPECT_EQ(enable, 1u);
    EXPECT_EQ(actions.count, 1u);
    EXPECT_EQ(elseActions.count, 1u);
    EXPECT_STREQ(helpText, "help");
    EXPECT_STREQ(diary, "diary");
    EXPECT_EQ(changed, 1234);
    EXPECT_EQ(std::string(owner), std::string(254, 'o'));
    EXPECT_STREQ(lastChangedBy, "changer");
    EXPECT_EQ(props.count, 1u);
    ASSERT_EQ(a.status.count, 1u);
    EXPECT_EQ(a.status.items[0].messageNum, 66);
    FreeTQWorkflowConnectStruct(&schemas, 0);
    FreeTQFilterActionList(&actions, 0);
    FreeTQFilterActionList(&elseActions, 0);
    FreeTQPropList(&props, 0);
    std::free(helpText);
    std::free(diary);
    FreeTQStatusList(&a.status, 0);

    // No outputs: mask 0, the whole reply released (checked by the
    // sanitizer build).
    EXPECT_EQ(TQIGetEscalation(&a.control, "nightly", nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &a.status),
              1u);
    EXPECT_EQ(mask, 0u);
    FreeTQStatusList(&a.status, 0);

    // A schema name too long for a slot: 103, the connection left empty.
    f.host.handlers[TQI_WORD_GET_ESCALATION] = [](void *, void *reply) {
        static_cast<TqGetEscalation14Out *>(reply)->workflow =
            owned_connection({std::string(300, 'x')});
        return 1;
    };
    EXPECT_EQ(TQIGetEscalation(&a.control, "e", nullptr, &schemas, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &a.status),
              2u);
    ASSERT_EQ(a.status.count, 1u);
    EXPECT_EQ(a.status.items[0].messageNum, 103);
    FreeTQWorkflowConnectStruct(&schemas, 0);
}

TEST_F(EscalationCalls, SetChecksChangeMaskAndDefaults) {
    static const unsigned k0 = 0, k1 = 1, k2 = 2;
    struct Case {
        const char *what;
        const char *newName;
        bool time, connect;
        unsigned connectKind;
        const unsigned *enable;
        bool query, actions, elseActions, help, owner, diary, props;
        int number;     // expected entry, 0: the host is called
        unsigned mask;  // change mask the host sees
    } cases[] = {
        {"nothing", nullptr, false, false, 1, nullptr, false, false, false, false, false, false,
         false, 54, 0},
        {"same name", "nightly", false, false, 1, nullptr, false, false, false, false, false,
         false, false, 54, 0},
        {"kind-0 connection only", nullptr, false, true, 0, nullptr, false, false, false, false,
         false, false, false, 54, 0},
        {"rename", "weekly", false, false, 1, nullptr, false, false, false, false, false, false,
         false, 0, 1},
        {"time", nullptr, true, false, 1, nullptr, false, false, false, false, false, false,
         false, 0, 2},
        {"connection", nullptr, false, true, 1, nullptr, false, false, false, false, false,
         false, false, 0, 4},
        {"kind-0 connection and enable", nullptr, false, true, 0, &k1, false, false, false,
         false, false, false, false, 8923, 0},
        {"enable 0", nullptr, false, false, 1, &k0, false, false, false, false, false, false,
         false, 0, 8},
        {"enable 2", nullptr, false, false, 1, &k2, false, false, false, false, false, false,
         false, 251, 0},
        {"query", nullptr, false, false, 1, nullptr, true, false, false, false, false, false,
         false, 0, 16},
        {"actions", nullptr, false, false, 1, nullptr, false, true, false, false, false, false,
         false, 0, 32},
        {"else actions", nullptr, false, false, 1, nullptr, false, false, true, false, false,
         false, false, 0, 64},
        {"help", nullptr, false, false, 1, nullptr, false, false, false, true, false, false,
         false, 0, 128},
        {"owner", nullptr, false, false, 1, nullptr, false, false, false, false, true, false,
         false, 0, 256},
        {"diary", nullptr, false, false, 1, nullptr, false, false, false, false, false, true,
         false, 0, 512},
        {"properties only", nullptr, false, false, 1, nullptr, false, false, false, false, false,
         false, true, 0, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned seenMask = ~0u;
        std::string faults;
        f.host.handlers[TQI_WORD_SET_ESCALATION] = [&](void *request, void *) {
            auto *req = static_cast<TqSetEscalation15In *>(request);
            seenMask = req->changeMask;
            if (std::string(req->name) != "nightly") faults += "name ";
            if (req->newName == nullptr || req->helpText == nullptr || req->owner == nullptr ||
                req->changeDiary == nullptr || req->extraText1 == nullptr ||
                req->extraText2 == nullptr)
                faults += "null text ";
            if (req->enable != (c.enable ? *c.enable : 1u)) faults += "enable ";
            if (c.time) {
                if (req->time.kind != 2 || req->time.u.day.number3 != 3) faults += "time ";
            } else if (req->time.kind != 1 || req->time.u.interval != 300) {
                faults += "default time ";
            }
            if (c.connect && (req->workflow.type != 1 || req->workflow.u.schemaList->count != 2 ||
                              std::string(req->workflow.u.schemaList->items[1].bytes) != "Form B"))
                faults += "connection ";
            if (c.query && (req->query.operation != 5 || req->query.u.fieldId != 99))
                faults += "query ";
            if (c.actions && (req->actions.count != 1 || req->actions.items == a.actionItems))
                faults += "actions ";
            if (!c.actions && req->actions.count != 0) faults += "actions sent ";
            if (c.props && (req->props.count != 1 || req->props.items == a.propItems))
                faults += "props ";
            return 1;
        };
        a.connect.type = c.connectKind;
        f.host.take();
        const unsigned r = TQISetEscalation(
            &a.control, "nightly", c.newName, c.time ? &a.daily : nullptr,
            c.connect ? &a.connect : nullptr, c.enable, c.query ? &a.query : nullptr,
            c.actions ? &a.actions : nullptr, c.elseActions ? &a.actions : nullptr,
            c.help ? "h" : nullptr, c.owner ? "o" : nullptr, c.diary ? "d" : nullptr,
            c.props ? &a.props : nullptr, &a.status);
        const bool called = host_called(f.host.take());
        if (c.number != 0) {
            EXPECT_FALSE(called);
            ASSERT_EQ(a.status.count, 1u);
            EXPECT_EQ(a.status.items[0].messageNum, c.number);
            EXPECT_EQ(r, c.number == 54 ? 1u : 2u);
        } else {
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(seenMask, c.mask);
            EXPECT_EQ(faults, "");
        }
        FreeTQStatusList(&a.status, 0);
    }
}

TEST_F(EscalationCalls, CreateSendsItsMembersAndChecksRanges) {
    std::string faults;
    f.host.handlers[TQI_WORD_CREATE_ESCALATION] = [&](void *request, void *) {
        auto *req = static_cast<TqCreateEscalation15In *>(request);
        if (std::string(req->name) != "nightly") faults += "name ";
        if (req->time.kind != 1 || req->time.u.interval != 300) faults += "time ";
        if (req->workflow.type != 1) faults += "connection ";
        if (req->enable != 0) faults += "enable ";
        if (req->query.operation != 5) faults += "query ";
        if (req->actions.count != 1 || req->elseActions.count != 0) faults += "actions ";
        if (std::string(req->helpText) != "help" || std::string(req->owner) != "" ||
            std::string(req->changeDiary) != "" || std::string(req->extraText2) != "")
            faults += "texts ";
        if (req->props.count != 1) faults += "props ";
        return 1;
    };
    EXPECT_EQ(TQICreateEscalation(&a.control, "nightly", nullptr, &a.connect, 0, &a.query,
                                  &a.actions, nullptr, "help", nullptr, nullptr, &a.props,
                                  &a.status),
              0u);
    EXPECT_EQ(faults, "");
    struct {
        unsigned kind, enable;
        int number;
    } refused[] = {{1, 2, 251}, {0, 1, 8923}, {2, 1, 8923}};
    for (auto c : refused) {
        a.connect.type = c.kind;
        f.host.take();
        EXPECT_EQ(TQICreateEscalation(&a.control, "e", nullptr, &a.connect, c.enable, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      &a.status),
                  2u);
        EXPECT_FALSE(host_called(f.host.take()));
        ASSERT_EQ(a.status.count, 1u);
        EXPECT_EQ(a.status.items[0].messageNum, c.number);
        FreeTQStatusList(&a.status, 0);
    }
}

int fill_multiple(void *, void *reply) {
    auto *rep = static_cast<TqGetMultipleEscalations15Out *>(reply);
    rep->exists = {1, owned_array<TqBoolean>(1)};
    rep->names = {1, owned_array<TqNameType15>(1)};
    std::strcpy(rep->names.items[0], "nightly");
    rep->times = {1, owned_array<TqEscalationTmStruct>(1)};
    rep->times.items[0].kind = 1;
    rep->times.items[0].u.interval = 60;
    rep->workflows = {1, owned_array<TqWorkflowConnectStruct8>(1)};
    rep->workflows.items[0] = owned_connection({"Form A"});
    rep->enables = {1, owned_array<unsigned>(1)};
    rep->queries = {1, owned_array<TqQualifierStruct8>(1)};
    rep->actionLists = {1, owned_array<TqFilterActionList14>(1)};
    rep->actionLists.items[0] = {1, owned_array<TqFilterActionStruct14>(1)};
    rep->elseActionLists = {1, owned_array<TqFilterActionList14>(1)};
    rep->helpTexts = owned_texts({"help"});
    rep->changeTimes = {1, owned_array<TqTimestamp>(1)};
    rep->owners = {1, owned_array<TqAccessNameType15>(1)};
    std::strcpy(rep->owners.items[0], "owner");
    rep->lastChangedBy = {1, owned_array<TqAccessNameType15>(1)};
    rep->changeDiaries = owned_texts({"diary"});
    rep->props = {1, owned_array<TqPropList>(1)};
    rep->props.items[0] = {1, owned_array<TqPropStruct>(1)};
    return 1;
}

TEST_F(EscalationCalls, GetMultipleMasksMovesAndReleases) {
    unsigned mask = ~0u;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_ESCALATIONS] = [&](void *request, void *reply) {
        auto *req = static_cast<TqNameListAndTime15In *>(request);
        mask = req->mask;
        EXPECT_EQ(req->changedSince, 500);
        return fill_multiple(request, reply);
    };
    TQBooleanList exists{};
    TQNameList names{};
    TqEscalationTmList times{};
    TQWorkflowConnectList connections{};
    TQUnsignedIntList enables{};
    TQQualifierList queries{};
    TQFilterActionListList actions{}, elseActions{};
    TQTextStringList helps{}, diaries{};
    TQTimestampList changed{};
    TQAccessNameList owners{}, changers{};
    TQPropListList props{};
    TQNameList asked{a.schemaList};
    EXPECT_EQ(TQIGetMultipleEscalations(&a.control, 500, &asked, &exists, &names, &times,
                                        &connections, &enables, &queries, &actions, &elseActions,
                                        &helps, &changed, &owners, &changers, &diaries, &props,
                                        &a.status),
              0u);
    EXPECT_EQ(mask, 16383u);
    ASSERT_EQ(names.count, 1u);
    EXPECT_STREQ(names.items[0], "nightly");
    ASSERT_EQ(times.count, 1u);
    EXPECT_EQ(times.items[0].u.interval, 60);
    ASSERT_EQ(connections.count, 1u);
    ASSERT_EQ(connections.items[0].type, 1u);
    EXPECT_STREQ(connections.items[0].u.schemaList->items[0], "Form A");
    EXPECT_EQ(actions.count, 1u);
    ASSERT_EQ(helps.count, 1u);
    EXPECT_STREQ(helps.items[0], "help");
    ASSERT_EQ(diaries.count, 1u);
    EXPECT_STREQ(diaries.items[0], "diary");
    ASSERT_EQ(owners.count, 1u);
    EXPECT_STREQ(owners.items[0], "owner");
    EXPECT_EQ(props.count, 1u);
    FreeTQBooleanList(&exists, 0);
    FreeTQNameList(&names, 0);
    std::free(times.items);
    FreeTQWorkflowConnectList(&connections, 0);
    FreeTQUnsignedIntList(&enables, 0);
    FreeTQQualifierList(&queries, 0);
    FreeTQFilterActionListList(&actions, 0);
    FreeTQFilterActionListList(&elseActions, 0);
    FreeTQTextStringList(&helps, 0);
    FreeTQTextStringList(&diaries, 0);
    FreeTQTimestampList(&changed, 0);
    FreeTQAccessNameList(&owners, 0);
    FreeTQAccessNameList(&changers, 0);
    FreeTQPropListList(&props, 0);

    // Only the times; then nothing: every other list released.
    EXPECT_EQ(TQIGetMultipleEscalations(&a.control, 500, nullptr, nullptr, nullptr, &times,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, &a.status),
              0u);
    EXPECT_EQ(mask, 4u);
    EXPECT_EQ(times.count, 1u);
    std::free(times.items);
    EXPECT_EQ(TQIGetMultipleEscalations(&a.control, 500, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, &a.status),
              0u);
    EXPECT_EQ(mask, 0u);
}

TEST_F(EscalationCalls, EveryFailedCopyEndsTheCallWithoutAHostCall) {
    const unsigned enable = 1;
    std::function<unsigned()> calls[] = {
        [&] {
            return TQISetEscalation(&a.control, "e", nullptr, nullptr, &a.connect, &enable,
                                    nullptr, &a.actions, &a.actions, nullptr, nullptr, nullptr,
                                    &a.props, &a.status);
        },
        [&] {
            return TQICreateEscalation(&a.control, "e", nullptr, &a.connect, 1, nullptr,
                                       &a.actions, &a.actions, nullptr, nullptr, nullptr,
                                       &a.props, &a.status);
        },
        [&] {
            TQNameList names{a.schemaList};
            return TQIGetMultipleEscalations(&a.control, 0, &names, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr,
                                             &a.status);
        },
    };
    for (unsigned w : {TQI_WORD_SET_ESCALATION, TQI_WORD_CREATE_ESCALATION,
                       TQI_WORD_GET_MULTIPLE_ESCALATIONS})
        f.host.handlers[w] = [](void *, void *) { return 1; };
    for (auto &call : calls)
        fake::failing_allocation_sweep(f.host, a.status, 64, {300u, 154u, 2u, 3u},
                                       call);
}

}  // namespace
