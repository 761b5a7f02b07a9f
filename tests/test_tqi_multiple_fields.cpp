// The in-process calls that create or change several fields in one
// request, over a fake host: the rows (words, call numbers, the
// definition-change check, failure texts), the request's lists referencing
// the caller's, the texts sent as counted texts, what is handed back, and
// a failed allocation of the text array.
#include "tqi_fake_host.h"
// After the C library's headers: it replaces their allocation functions.
#include "status_alloc_probe.h"
#include "tqi_copy_failures.h"

using fake::Ev;
using fake::Event;
using fake::appended;
using fake::host_called;

namespace {

struct Args {
    TqInternalId idItems[2] = {536870913, 536870914};
    TQInternalIdList ids{2, idItems};
    TqNameType8 nameItems[2] = {"First", "Second"};
    TQNameList names{2, nameItems};
    unsigned numberItems[2] = {4, 2};
    TQUnsignedIntList numbers{2, numberItems};
    char help0[5] = "help";
    char *helpItems[2] = {help0, nullptr};
    TQTextStringList helps{2, helpItems};
    TqAccessNameType ownerItems[2] = {"me", "you"};
    TQAccessNameList owners{2, ownerItems};
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    ~Args() { FreeTQStatusList(&status, 0); }
};

struct MultipleFieldCalls : ::testing::Test {
    fake::Fixture f;
    Args a;
    void SetUp() override { f.install_resolved(); }
};

unsigned create(Args &a, TQStatusList *s, TQInternalIdList *created = nullptr) {
    return TQICreateMultipleFields(&a.control, "Form", &a.ids, nullptr, &a.names, nullptr,
                                   &a.numbers, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, &a.helps, &a.owners, nullptr, nullptr,
                                   created, s);
}
unsigned set(Args &a, TQStatusList *s, TQStatusListList *fieldStatus = nullptr) {
    return TQISetMultipleFields(&a.control, "Form", &a.ids, &a.names, &a.numbers, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &a.helps, &a.owners, nullptr, &a.numbers, nullptr, fieldStatus,
                                s);
}

TEST_F(MultipleFieldCalls, RowsHooksCheckAndFailureTexts) {
    struct {
        const char *call;
        unsigned word;
        int number;
        unsigned (*invoke)(Args &, TQStatusList *);
    } rows[] = {
        {"TQICreateMultipleFields", 1046, 151,
         [](Args &a, TQStatusList *s) { return create(a, s); }},
        {"TQISetMultipleFields", 1047, 152,
         [](Args &a, TQStatusList *s) { return set(a, s); }},
    };
    EXPECT_EQ(TQI_WORD_CREATE_MULTIPLE_FIELDS, 1046);
    EXPECT_EQ(TQI_CALL_SET_MULTIPLE_FIELDS, 152);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.call);
        f.host.handlers[row.word] = [](void *, void *) { return 1; };
        f.host.take();
        EXPECT_EQ(row.invoke(a, &a.status), 0u);
        std::vector<Event> expected = fake::hooked_trace(row.word, row.number);
        expected.insert(expected.begin() + 1, {Ev::kAllowed, row.number});
        EXPECT_EQ(fake::trace_text(f.host.take()), fake::trace_text(expected));
        FreeTQStatusList(&a.status, 0);

        f.host.handlers[row.word] = [](void *, void *) { return 0; };
        EXPECT_EQ(row.invoke(a, &a.status), 2u);
        ASSERT_EQ(a.status.count, 1u);
        EXPECT_EQ(a.status.items[0].messageNum, 9905);
        EXPECT_EQ(appended(a.status, 0), row.call);
        FreeTQStatusList(&a.status, 0);

        f.host.allowed = 0;
        f.host.take();
        EXPECT_EQ(row.invoke(a, &a.status), 2u);
        EXPECT_FALSE(host_called(f.host.take()));
        ASSERT_EQ(a.status.count, 1u);
        EXPECT_EQ(appended(a.status, 0),
                  std::string(row.call) + " - Cache Changing call from a Non-Admin thread");
        FreeTQStatusList(&a.status, 0);
        f.host.allowed = 1;

        EXPECT_EQ(row.invoke(a, nullptr), 4u);
    }
}

TEST_F(MultipleFieldCalls, RequestListsAndWhatIsHandedBack) {
    std::string faults;
    auto texts_ok = [](const TqTextStringList &t) {
        return t.count == 2 && std::string(t.items[0].bytes) == "help" &&
               t.items[0].length == 5 && std::string(t.items[1].bytes).empty() &&
               t.items[1].length == 1;
    };
    f.host.handlers[TQI_WORD_CREATE_MULTIPLE_FIELDS] = [&](void *request, void *reply) {
        auto *req = static_cast<TqCreateMultipleFields16In *>(request);
        if (std::string(req->schema) != "Form") faults += "schema ";
        if (req->fieldIds.count != 2 || req->fieldIds.items[1] != 536870914) faults += "ids ";
        if (req->names.count != 2 || std::string(req->names.items[1]) != "Second")
            faults += "names ";
        if (req->numbers1.count != 2 || req->numbers1.items[0] != 4) faults += "numbers ";
        if (req->flags.count != 0 || req->mappings.count != 0 || req->propertyLists.count != 0)
            faults += "empty lists ";
        if (!texts_ok(req->texts1) || req->texts2.count != 0) faults += "texts ";
        if (req->owners.count != 2 || std::string(req->owners.items[1]) != "you")
            faults += "owners ";
        auto *rep = static_cast<TqCreateMultipleFields13Out *>(reply);
        rep->fieldIds = {1, static_cast<TqInternalId *>(std::calloc(1, sizeof(TqInternalId)))};
        rep->fieldIds.items[0] = 536870920;
        return 1;
    };
    TQInternalIdList created{};
    EXPECT_EQ(create(a, &a.status, &created), 0u);
    EXPECT_EQ(faults, "");
    ASSERT_EQ(created.count, 1u);
    EXPECT_EQ(created.items[0], 536870920u);
    FreeTQInternalIdList(&created, 0);
    // No output: the reply's ids released (sanitizer build).
    EXPECT_EQ(create(a, &a.status), 0u);

    f.host.handlers[TQI_WORD_SET_MULTIPLE_FIELDS] = [&](void *request, void *reply) {
        auto *req = static_cast<TqSetMultipleFields16In *>(request);
        if (!texts_ok(req->texts1)) faults += "texts ";
        if (req->numbers5.count != 2 || req->numbers5.items[1] != 2) faults += "numbers5 ";
        auto *rep = static_cast<TqSetMultipleFields13Out *>(reply);
        rep->fieldStatus = {2,
                            static_cast<TqStatusList6 *>(std::calloc(2, sizeof(TqStatusList6)))};
        fake::set_status(&rep->fieldStatus.items[1], {{2, 8}});
        return 1;
    };
    TQStatusListList fieldStatus{};
    EXPECT_EQ(set(a, &a.status, &fieldStatus), 0u);
    EXPECT_EQ(faults, "");
    ASSERT_EQ(fieldStatus.count, 2u);
    ASSERT_EQ(fieldStatus.items[1].count, 1u);
    EXPECT_EQ(fieldStatus.items[1].items[0].messageNum, 8);
    FreeTQStatusListList(&fieldStatus, 0);
    EXPECT_EQ(set(a, &a.status), 0u);
}

TEST_F(MultipleFieldCalls, FailedTextArrayEndsTheCallWithoutAHostCall) {
    for (unsigned w : {TQI_WORD_CREATE_MULTIPLE_FIELDS, TQI_WORD_SET_MULTIPLE_FIELDS})
        f.host.handlers[w] = [](void *, void *) { return 1; };
    for (auto call : {+[](Args &a) { return create(a, &a.status); },
                      +[](Args &a) { return set(a, &a.status); }})
        fake::failing_allocation_sweep(f.host, a.status, 32, {300u, 2u, 3u},
                                       [&] { return call(a); });
}

}  // namespace
