// The rows of the user, application-state, workflow-internal, schema and
// field calls: each call run once with its minimal arguments through the
// fake host, for its word, call number, hooks, control block, write-back,
// definition-change check and exact failure text.
#include "tqi_fake_host.h"
#include "tqi_private_words.h"

using fake::Ev;
using fake::Event;

namespace {

enum class Kind { kHooked, kZeroControl, kPrivate };

struct Row {
    const char *failText;
    unsigned word;
    int number;  // -1: none
    Kind kind;
    bool checked;
    std::function<unsigned(TQIControlStruct *, TQStatusList *)> run;
};

std::vector<Row> rows() {
    static TqInternalId fieldId = 536870913;
    static TQCompoundSchema compound{};
    static TQBooleanList exists{};
    static TQInternalIdList ids{};
    static TQNameList names{};
    static TQUserInfoList users{};
    using C = TQIControlStruct *;
    using S = TQStatusList *;
    return {
        {"TQIGetListGroup", 959, 33, Kind::kHooked, false,
         [](C c, S s) { return TQIGetListGroup(c, "u", "p", nullptr, s); }},
        {"TQIGetListUser", 960, 46, Kind::kHooked, false,
         [](C c, S s) { return TQIGetListUser(c, 0, 0, &users, s); }},
        {"TQIVerifyUser", 961, 32, Kind::kHooked, false,
         [](C c, S s) { return TQIVerifyUser(c, nullptr, nullptr, nullptr, s); }},
        {"TQIGetListRole", 1038, 126, Kind::kHooked, false,
         [](C c, S s) { return TQIGetListRole(c, "a", "u", "p", nullptr, s); }},
        {"TQIGetListApplicationState", 1039, 127, Kind::kHooked, false,
         [](C c, S s) { return TQIGetListApplicationState(c, nullptr, s); }},
        {"TQIGetApplicationState", 1040, 128, Kind::kHooked, false,
         [](C c, S s) { return TQIGetApplicationState(c, "a", nullptr, s); }},
        {"TQISetApplicationState", 1041, 129, Kind::kHooked, true,
         [](C c, S s) { return TQISetApplicationState(c, "a", "b", s); }},
        {"TQIGetApplicationMessages", 1042, 132, Kind::kHooked, false,
         [](C c, S s) { return TQIGetApplicationMessages(c, "a", nullptr, s); }},
        {"TQIWfCreateEntry", 1077, -1, Kind::kPrivate, false,
         [](C, S s) { return TQIWfCreateEntry("F", nullptr, nullptr, 0, s); }},
        {"TQIWfSetCurrEntry", 1075, -1, Kind::kPrivate, false,
         [](C, S s) { return TQIWfSetCurrEntry(nullptr, 0, s); }},
        {"TQIWfSetEntry", 1076, -1, Kind::kPrivate, false,
         [](C, S s) { return TQIWfSetEntry("F", nullptr, nullptr, 0, s); }},
        {"TQIWfGetEntry", 1083, -1, Kind::kPrivate, false,
         [](C, S s) { return TQIWfGetEntry("F", nullptr, nullptr, nullptr, s); }},
        {"TQIWfDeleteEntry", 1084, -1, Kind::kPrivate, false,
         [](C, S s) { return TQIWfDeleteEntry("F", nullptr, 0, s); }},
        {"TQIWfGetListEntryWithFields", 1078, -1, Kind::kPrivate, false,
         [](C, S s) {
             return TQIWfGetListEntryWithFields("F", nullptr, nullptr, nullptr, 0, 0, 0, nullptr,
                                                nullptr, s);
         }},
        {"TQIWfSetFilterPhasing", 1092, -1, Kind::kPrivate, false,
         [](C, S s) { return TQIWfSetFilterPhasing(1, s); }},
        {"TQIWfFilterAPI", 1093, -1, Kind::kPrivate, false,
         [](C, S s) { return TQIWfFilterAPI("svc", nullptr, nullptr, s); }},
        {"TQIGetField", 931, 12, Kind::kHooked, false,
         [](C c, S s) {
             return TQIGetField(c, "F", 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, s);
         }},
        {"TQIWfGetField", 1088, -1, Kind::kZeroControl, false,
         [](C, S s) {
             return TQIWfGetField("F", 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, s);
         }},
        {"TQISetField", 932, 13, Kind::kHooked, true,
         [](C c, S s) {
             return TQISetField(c, "F", 1, "n", nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, s);
         }},
        {"TQICreateField", 933, 14, Kind::kHooked, true,
         [](C c, S s) {
             return TQICreateField(c, "F", &fieldId, 0, "n", nullptr, 4, 1, 1, 0, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
         }},
        {"TQIDeleteField", 934, 43, Kind::kHooked, true,
         [](C c, S s) { return TQIDeleteField(c, "F", 1, 0, s); }},
        {"TQIGetListField", 935, 15, Kind::kHooked, false,
         [](C c, S s) { return TQIGetListField(c, "F", 0, 0, nullptr, &ids, s); }},
        {"TQIWfGetListField", 1090, -1, Kind::kZeroControl, false,
         [](C, S s) { return TQIWfGetListField("F", 0, 0, &ids, s); }},
        {"TQIGetListFieldName", 936, 60, Kind::kHooked, false,
         [](C c, S s) { return TQIGetListFieldName(c, "F", &names, s); }},
        {"TQIGetMultipleFields", 937, 79, Kind::kHooked, false,
         [](C c, S s) {
             return TQIGetMultipleFields(c, "F", nullptr, &exists, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, s);
         }},
        {"TQIGetSchema", 926, 7, Kind::kHooked, false,
         [](C c, S s) {
             return TQIGetSchema(c, "F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, s);
         }},
        {"TQIWfGetSchema", 1089, -1, Kind::kZeroControl, false,
         [](C, S s) {
             return TQIWfGetSchema("F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, s);
         }},
        {"TQISetSchema", 927, 8, Kind::kHooked, true,
         [](C c, S s) {
             return TQISetSchema(c, "F", "G", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, s);
         }},
        {"TQICreateSchema", 928, 9, Kind::kHooked, true,
         [](C c, S s) {
             return TQICreateSchema(c, "F", &compound, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, s);
         }},
        {"TQIDeleteSchema", 929, 10, Kind::kHooked, true,
         [](C c, S s) { return TQIDeleteSchema(c, "F", 0, s); }},
        {"TQIGetListSchema", 930, 11, Kind::kHooked, false,
         [](C c, S s) { return TQIGetListSchema(c, 0, 0, nullptr, nullptr, nullptr, &names, s); }},
        {"TQIWfGetListSchema", 1091, -1, Kind::kZeroControl, false,
         [](C, S s) { return TQIWfGetListSchema(0, 0, nullptr, nullptr, nullptr, &names, s); }},
        {"TQIGetMulitpleSchemas", 1014, 86, Kind::kHooked, false,
         [](C c, S s) {
             return TQIGetMultipleSchemas(c, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, s);
         }},
    };
}

std::vector<Event> trace(const Row &r) {
    if (r.kind != Kind::kHooked) return {{Ev::kProc, static_cast<int>(r.word)}};
    std::vector<Event> t = fake::hooked_trace(r.word, r.number);
    if (r.checked) t.insert(t.begin() + 1, {Ev::kAllowed, r.number});
    return t;
}

TEST(TqiCallRows, WordNumberHooksWriteBackAndFailureText) {
    for (const Row &r : rows()) {
        for (int ran : {1, 0}) {
            SCOPED_TRACE(std::string(r.failText) + (ran ? " ran" : " failed"));
            fake::Fixture f;
            fake::wire_private_words(f);
            f.install_resolved();
            bool controlZero = false;
            f.host.handlers[r.word] = [&](void *q, void *p) {
                if (r.kind != Kind::kPrivate) {
                    static const TqControlStruct12 zero{};
                    controlZero = std::memcmp(q, &zero, sizeof zero) == 0;
                    static_cast<TqControlStruct12 *>(p)->cacheId = 5;
                    static_cast<TqControlStruct12 *>(p)->operationTime = 6;
                }
                return ran;
            };
            TQIControlStruct control = fake::sample_control();
            TQStatusList status{};
            const unsigned result = r.run(&control, &status);
            EXPECT_EQ(f.host.take(), trace(r));
            if (r.kind != Kind::kPrivate) {
                EXPECT_EQ(controlZero, r.kind == Kind::kZeroControl);
            }
            const bool writesBack = ran && r.kind == Kind::kHooked;
            EXPECT_EQ(control.cacheId, writesBack ? 5 : 11);
            EXPECT_EQ(control.operationTime, writesBack ? 6 : 22);
            if (ran) {
                EXPECT_EQ(result, 0u);
                EXPECT_EQ(status.count, 0u);
            } else {
                EXPECT_EQ(result, 2u);
                ASSERT_EQ(status.count, 1u);
                EXPECT_EQ(status.items[0].messageNum, 9905);
                EXPECT_STREQ(status.items[0].appendedText, r.failText);
            }
            FreeTQStatusList(&status, 0);
        }
    }
}

TEST(TqiCallRows, CheckedRowsRefusedWithTheirTextAndNoHostCall) {
    for (const Row &r : rows()) {
        if (!r.checked) continue;
        SCOPED_TRACE(r.failText);
        fake::Fixture f;
        fake::wire_private_words(f);
        f.install_resolved();
        f.host.allowed = 0;
        f.host.handlers[r.word] = [](void *, void *) { return 1; };
        TQIControlStruct control = fake::sample_control();
        TQStatusList status{};
        EXPECT_EQ(r.run(&control, &status), 2u);
        EXPECT_EQ(f.host.take(),
                  (std::vector<Event>{{Ev::kControl, 1, 2, 17}, {Ev::kAllowed, r.number}}));
        ASSERT_EQ(status.count, 1u);
        EXPECT_EQ(std::string(status.items[0].appendedText),
                  std::string(r.failText) + " - Cache Changing call from a Non-Admin thread");
        EXPECT_EQ(control.cacheId, 11);
        FreeTQStatusList(&status, 0);
    }
}

TEST(TqiCallRows, NoStatusListGivesFourAndCallsNothing) {
    for (const Row &r : rows()) {
        SCOPED_TRACE(r.failText);
        fake::Fixture f;
        fake::wire_private_words(f);
        f.install_resolved();
        TQIControlStruct control = fake::sample_control();
        EXPECT_EQ(r.run(&control, nullptr), 4u);
        EXPECT_TRUE(f.host.take().empty());
    }
}

}  // namespace
