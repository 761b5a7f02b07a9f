// The in-process calls on filters, active links and external candidates
// over a fake host: the rows (words, call numbers, checks, failure texts),
// the requests the host sees, what the caller gets back, the argument
// checks, texts from the host without terminators, outputs left null while
// the host fills everything, and allocation failures during the copies.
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

// A host-owned workflow connection (text-string form) naming these schemas.
TqWorkflowConnectStruct8 owned_connection(std::initializer_list<std::string> schemas) {
    TqWorkflowConnectStruct8 c{};
    // Type 1 goes together with the schemaList member: the handlers below check type for 1 before
    // they follow that pointer. The list header is a separate owned allocation from the texts it
    // holds, so whoever releases the connection has to release both levels.
    c.type = 1;
    c.u.schemaList = owned_array<TqTextStringList>(1);
    *c.u.schemaList = owned_texts(schemas);
    return c;
}

// Bytes without a terminator, as a host might count them.
char *unterminated(const char *text, unsigned *length) {
    *length = static_cast<unsigned>(std::strlen(text));
    // The block is exactly as long as the text, so "help" gets 4 bytes and no room for a
    // terminator. Code that treats it as a C string reads past the allocation, where the sanitizer
    // build can notice it. The receiver learns the size through the out parameter.
    char *bytes = static_cast<char *>(std::malloc(*length));
    std::memcpy(bytes, text, *length);
    return bytes;
}

// The caller's arguments shared by the cases.
struct Args {
    // The lists below point into this object's own arrays, and connect points at schemaList. An
    // Args therefore has to stay where it was built: a copy would still refer to the first
    // object's storage.
    TqNameType8 schemaNames[2] = {"Form A", "Form B"};
    TqNameList8 schemaList{2, schemaNames};
    TQWorkflowConnectStruct connect{};
    TqPropStruct propItems[1] = {};
    TQPropList props{1, propItems};
    TqInternalId idItems[2] = {5, 6};
    TQInternalIdList ids{2, idItems};
    // An empty list that is present, as opposed to a null list pointer. The active-link cases use
    // it to provoke warning 71.
    TQInternalIdList noIds{0, nullptr};
    TQIControlStruct control = fake::sample_control();
    // Reused from call to call within a test. Tests free it between calls and the destructor frees
    // it again, so they rely on FreeTQStatusList leaving a list that can be filled or freed once
    // more.
    TQStatusList status{};
    Args() {
        connect.type = 1;
        connect.u.schemaList = &schemaList;
        // One integer property is enough to make the property copy allocate its item array, while
        // the value itself brings no further memory to release.
        propItems[0].prop = 3;
        propItems[0].value.dataType = TQ_DATA_TYPE_INTEGER;
        propItems[0].value.u.intVal = 9;
    }
    ~Args() { FreeTQStatusList(&status, 0); }
};

// GoogleTest builds a new fixture for each test, so handlers and arguments changed by one test do
// not reach the next. Members are destroyed in reverse order: the status list in a is released
// before the fake host in f goes away.
struct WorkflowCalls : ::testing::Test {
    fake::Fixture f;
    Args a;
    void SetUp() override { f.install_resolved(); }
    void succeed(unsigned word) {
        // A handler's return value of 1 tells the library that the host procedure worked, and 0
        // that it failed. The reply stays untouched here, so this suits calls whose outputs are
        // not looked at.
        f.host.handlers[word] = [](void *, void *) { return 1; };
    }
};

// ---- The rows ------------------------------------------------------------------

struct Row {
    // The name of the call as the shared row check is told it. It is kept apart from failText
    // because the two differ in some rows, for example for TQIGetListExtSchemaCandidates.
    const char *call;
    unsigned word;
    int number;
    // True in the rows that set, create or delete something and false in the rows that read. A new
    // row has to follow the checks of its call, not the spelling of its name.
    bool check;
    // The text expected on the entry added when the host procedure fails. It need not name the
    // call that was made: the schema candidates call reports TQIGetMultipleExtFieldCandidates,
    // which the candidates test below confirms separately.
    const char *failText;
    // Takes the arguments as a parameter, so the table can be built without a fixture and its
    // lambdas need no captures.
    std::function<unsigned(Args &)> invoke;
};

std::vector<Row> rows() {
    // Static storage lets the captureless lambdas use the list and keeps its address valid after
    // rows() has returned. The list calls need it because they refuse a null name list before they
    // reach the host.
    static TQNameList names{};
    return {
        {"TQIGetFilter", TQI_WORD_GET_FILTER, 21, false, "TQIGetFilter",
         [](Args &a) {
             // Null outputs are accepted: the call still goes to the host, with a mask of 0.
             return TQIGetFilter(&a.control, "f", nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, &a.status);
         }},
        {"TQISetFilter", TQI_WORD_SET_FILTER, 22, true, "TQISetFilter",
         [](Args &a) {
             // Something has to change, or the call ends with entry 54 and the host procedure is
             // not reached. An order of 3 is within the accepted range, so the row exercises the
             // hooks and not the argument checks.
             const unsigned order = 3;
             return TQISetFilter(&a.control, "f", nullptr, &order, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &a.status);
         }},
        {"TQICreateFilter", TQI_WORD_CREATE_FILTER, 23, true, "TQICreateFilter",
         [](Args &a) {
             // Order, operation mask and enable flag are all 1, inside the ranges that
             // CreateFilterRangesAndEmptiedMembers probes, and the connection has kind 1. Values
             // out of range would end the call before its hooks could be observed.
             return TQICreateFilter(&a.control, "f", 1, &a.connect, 1, 1, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                    &a.status);
         }},
        {"TQIDeleteFilter", TQI_WORD_DELETE_FILTER, 24, true, "TQIDeleteFilter",
         [](Args &a) { return TQIDeleteFilter(&a.control, "f", 0, &a.status); }},
        {"TQIGetListFilter", TQI_WORD_GET_LIST_FILTER, 25, false, "TQIGetListFilter",
         [](Args &a) {
             return TQIGetListFilter(&a.control, nullptr, 0, nullptr, &names, &a.status);
         }},
        {"TQIGetMultipleFilters", TQI_WORD_GET_MULTIPLE_FILTERS, 83, false,
         "TQIGetMultipleFilters",
         [](Args &a) {
             return TQIGetMultipleFilters(&a.control, 0, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, &a.status);
         }},
        {"TQIGetListExtSchemaCandidates", TQI_WORD_GET_LIST_EXT_SCHEMA_CANDIDATES, 106, false,
         "TQIGetMultipleExtFieldCandidates",
         [](Args &a) { return TQIGetListExtSchemaCandidates(&a.control, 2, nullptr, &a.status); }},
        {"TQIGetMultipleExtFieldCandidates", TQI_WORD_GET_MULTIPLE_EXT_FIELD_CANDIDATES, 107,
         false, "TQIGetMultipleExtFieldCandidates",
         [](Args &a) {
             // The schema may be null too. The host then sees a schema whose type is 0.
             return TQIGetMultipleExtFieldCandidates(&a.control, nullptr, nullptr, nullptr,
                                                     nullptr, &a.status);
         }},
        {"TQIGetActiveLink", TQI_WORD_GET_ACTIVE_LINK, 38, false, "TQIGetActiveLink",
         [](Args &a) {
             return TQIGetActiveLink(&a.control, "l", nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &a.status);
         }},
        {"TQISetActiveLink", TQI_WORD_SET_ACTIVE_LINK, 39, true, "TQISetActiveLink",
         [](Args &a) {
             // As for filters, a set without a change would stop at entry 54, so the row passes an
             // order number.
             const unsigned order = 3;
             return TQISetActiveLink(&a.control, "l", nullptr, &order, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &a.status);
         }},
        {"TQICreateActiveLink", TQI_WORD_CREATE_ACTIVE_LINK, 40, true, "TQICreateActiveLink",
         [](Args &a) {
             // The action list is a required argument, yet an empty one will do. Passing null
             // instead would be refused with entry 9905.
             static TQActiveLinkActionList actions{};
             // The id list is deliberately not empty: a null or empty one adds warning 71 to the
             // status list, which would disturb a row that expects a plain success.
             return TQICreateActiveLink(&a.control, "l", 1, &a.connect, &a.ids, 1, nullptr,
                                        nullptr, 1, nullptr, &actions, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, 0, nullptr, &a.status);
         }},
        {"TQIDeleteActivelink", TQI_WORD_DELETE_ACTIVE_LINK, 41, true, "TQIDeleteActivelink", [](Args &a) { return TQIDeleteActiveLink(&a.control, "l", 0, &a.status); }},
        {"TQIGetListActiveLink", TQI_WORD_GET_LIST_ACTIVE_LINK, 42, false, "TQIGetListActiveLink",
         [](Args &a) {
             return TQIGetListActiveLink(&a.control, nullptr, 0, nullptr, &names, &a.status);
         }},
        {"TQIGetMultipleActiveLinks", TQI_WORD_GET_MULTIPLE_ACTIVE_LINKS, 82, false,
         "TQIGetMultipleActivelinks",
         [](Args &a) {
             return TQIGetMultipleActiveLinks(
                 &a.control, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, &a.status);
         }},
    };
}

TEST_F(WorkflowCalls, EveryRowHooksChecksAndFailureTexts) {
    for (const Row &row : rows()) {
        // All rows share one host and one set of arguments. The trace names the row, since the
        // assertions fail inside a shared helper. The callback ignores the status list it is
        // handed because the rows already use a.status, the same list that the helper is given.
        SCOPED_TRACE(row.call);
        // Success: the hooks around the row's word, control values written
        // back.
        fake::expect_hooked_row(f.host, a.control, a.status, row.call, row.word, row.number,
                                row.check, row.failText, [&](TQStatusList *) { return row.invoke(a); },
                                [&] { EXPECT_EQ(f.host.lastZero, 0); });
    }
}

TEST_F(WorkflowCalls, NullStatusListReturnsFourAndCallsNothing) {
    // The other arguments are good enough to get these calls past their checks, so the null status
    // list is what stops them. Without an order the set call would have had nothing to change
    // anyway.
    const unsigned order = 3;
    TQNameList names{};
    EXPECT_EQ(TQIGetFilter(&a.control, "f", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr),
              4u);
    EXPECT_EQ(TQISetFilter(&a.control, "f", nullptr, &order, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr),
              4u);
    EXPECT_EQ(TQIGetListActiveLink(&a.control, nullptr, 0, nullptr, &names, nullptr), 4u);
    EXPECT_EQ(TQIGetListExtSchemaCandidates(&a.control, 0, nullptr, nullptr), 4u);
    EXPECT_EQ(TQIDeleteActiveLink(&a.control, "l", 0, nullptr), 4u);
    // The recorded events are compared with nothing at all instead of being asked through
    // host_called, so a hook that ran without a host call would also fail the test.
    EXPECT_TRUE(f.host.take().empty());
}

// ---- Filters ------------------------------------------------------------------------

// A reply with every member filled; the counted texts are not terminated
// and the inline names fill all 255 bytes.
int fill_filter(void *request, void *reply) {
    // The handler sees untyped pointers, so the cast has to match the reply type that belongs to
    // the word it is installed for. A wrong pairing would compile and write over unrelated memory.
    auto *rep = static_cast<TqGetFilter14Out *>(reply);
    rep->order = 7;
    rep->schemas = owned_connection({"Form A", "Form B"});
    rep->operationMask = 3;
    rep->enable = 1;
    rep->qualifier.operation = 0;
    rep->actions = {1, owned_array<TqFilterActionStruct14>(1)};
    rep->elseActions = {1, owned_array<TqFilterActionStruct14>(1)};
    // The length is written through the out parameter and the bytes are returned, so pointer and
    // count in the reply agree. The counted text is what forces the library to make a terminated
    // copy for the caller.
    rep->helpText = unterminated("help", &rep->helpTextLength);
    rep->changedTime = 1234;
    // Fills the field to its last byte and leaves no terminator. The caller's buffer has 255 bytes
    // as well, so one character must give way: the test expects 254 letters and a terminator.
    std::memset(rep->owner, 'o', sizeof rep->owner);
    std::strcpy(rep->lastChangedBy, "changer");
    rep->changeText = unterminated("diary", &rep->changeTextLength);
    rep->properties = {1, owned_array<TqPropStruct>(1)};
    rep->errorOptions = 4;
    std::strcpy(rep->errorHandler, "handler");
    // One entry of type 1 with number 66. It makes the whole call return 1, although the host
    // procedure succeeded.
    fake::set_status(&rep->status, {{1, 66}});
    (void)request;
    // This 1 is the handler's success. The 1 that the caller gets back comes from the type of the
    // entry set above; without that entry the call would return 0.
    return 1;
}

TEST_F(WorkflowCalls, GetFilterHandsEverythingOutTerminated) {
    // Starts with all bits set, so that a handler that did not run cannot pass for a correct mask.
    // The test with no outputs depends on this, as it expects 0.
    unsigned mask = ~0u;
    f.host.handlers[TQI_WORD_GET_FILTER] = [&](void *request, void *reply) {
        mask = static_cast<TqNameMask12In *>(request)->mask;
        EXPECT_STREQ(static_cast<TqNameMask12In *>(request)->name, "filter");
        return fill_filter(request, reply);
    };
    // The start values differ from the values the host sends, 9 against 1 for enable, so an output
    // that was left alone shows up as a failure.
    unsigned order = 0, operationMask = 0, enable = 9, errorOptions = 0;
    TQWorkflowConnectStruct schemas{};
    TQQualifierStruct qualifier{};
    TQFilterActionList actions{}, elseActions{};
    char *helpText = nullptr, *changeText = nullptr;
    TqTimestamp changed = 0;
    char owner[255], lastChangedBy[255], handler[255];
    TQPropList props{};
    EXPECT_EQ(TQIGetFilter(&a.control, "filter", &order, &schemas, &operationMask, &enable,
                           &qualifier, &actions, &elseActions, &helpText, &changed, owner,
                           lastChangedBy, &changeText, &props, &errorOptions, handler, &a.status),
              1u);
    // Fifteen outputs are requested but 255 has eight bits, so some of the outputs have no bit of
    // their own in the request and are still handed out from the reply.
    EXPECT_EQ(mask, 255u);
    EXPECT_EQ(order, 7u);
    // Stops the test before the union is read: schemaList is meaningful for type 1, and following
    // it for another type would use some other member's bytes as a pointer.
    ASSERT_EQ(schemas.type, 1u);
    ASSERT_EQ(schemas.u.schemaList->count, 2u);
    EXPECT_STREQ(schemas.u.schemaList->items[1], "Form B");
    EXPECT_EQ(operationMask, 3u);
    EXPECT_EQ(enable, 1u);
    EXPECT_EQ(actions.count, 1u);
    EXPECT_EQ(elseActions.count, 1u);
    EXPECT_STREQ(helpText, "help");
    EXPECT_STREQ(changeText, "diary");
    EXPECT_EQ(changed, 1234);
    EXPECT_EQ(std::string(owner), std::string(254, 'o'));
    EXPECT_STREQ(lastChangedBy, "changer");
    EXPECT_EQ(props.count, 1u);
    EXPECT_EQ(errorOptions, 4u);
    EXPECT_STREQ(handler, "handler");
    ASSERT_EQ(a.status.count, 1u);
    EXPECT_EQ(a.status.items[0].messageNum, 66);
    // The outputs now belong to the caller. Lists go back through their own Free functions, which
    // also release what the items hold, while the two texts are plain blocks for free. Owner,
    // changer and handler were copied into the caller's arrays and need nothing.
    FreeTQWorkflowConnectStruct(&schemas, 0);
    FreeTQFilterActionList(&actions, 0);
    FreeTQFilterActionList(&elseActions, 0);
    FreeTQPropList(&props, 0);
    std::free(helpText);
    std::free(changeText);
}

TEST_F(WorkflowCalls, GetFilterWithNoOutputsSendsMaskZeroAndReleasesTheReply) {
    unsigned mask = ~0u;
    f.host.handlers[TQI_WORD_GET_FILTER] = [&](void *request, void *reply) {
        mask = static_cast<TqNameMask12In *>(request)->mask;
        return fill_filter(request, reply);
    };
    // The handler fills the reply completely although the mask asked for nothing. Since no output
    // takes the members over, the call itself has to release them. The entry of type 1 still
    // reaches the caller, hence the result 1.
    EXPECT_EQ(TQIGetFilter(&a.control, "filter", nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, &a.status),
              1u);
    EXPECT_EQ(mask, 0u);  // the sanitizer build finds any reply member left behind
}

TEST_F(WorkflowCalls, GetFilterNameTooLongForASlotAddsTheConversionEntry) {
    f.host.handlers[TQI_WORD_GET_FILTER] = [](void *, void *reply) {
        // The host's connection holds counted-free text strings, whose length is open, while the
        // caller's form stores names in fixed slots. A name of 300 characters exists in the first
        // form but does not fit the second.
        static_cast<TqGetFilter14Out *>(reply)->schemas =
            owned_connection({std::string(300, 'x')});
        return 1;
    };
    TQWorkflowConnectStruct schemas{};
    // The host procedure succeeded, so the error arises afterwards, while the reply is converted.
    // It is reported as entry 103 and raises the result to 2.
    EXPECT_EQ(TQIGetFilter(&a.control, "f", nullptr, &schemas, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &a.status),
              2u);
    ASSERT_EQ(a.status.count, 1u);
    EXPECT_EQ(a.status.items[0].messageNum, 103);
    // Freed after the failure as well: the output has to be left in a state that its Free function
    // accepts, whether or not anything was handed out.
    FreeTQWorkflowConnectStruct(&schemas, 0);
}

struct SetCase {
    const char *what;
    const char *newName;
    // Pointers separate "not given" from a given value of 0. An enable of 0 is a real change and
    // sets bit 16, while a null pointer sets no bit.
    const unsigned *order;
    bool connect;
    // Written into the shared connection for each case, but without effect where connect is false,
    // because the call then receives a null pointer.
    unsigned connectKind;
    const unsigned *operationMask;
    const unsigned *enable;
    const unsigned *errorOptions;
    const char *errorHandler;
    int number;      // expected entry, 0: the host is called
    unsigned mask;   // change mask the host sees
};

TEST_F(WorkflowCalls, SetFilterChecksAndChangeMask) {
    // The table stores addresses, so each limit needs a named object that outlives the
    // initializer.
    static const unsigned k0 = 0, k1 = 1, k2 = 2, k127 = 127, k128 = 128, k1000 = 1000,
                          k1001 = 1001;
    // Limits come in pairs: order 1000 passes and 1001 gives 169, mask 127 passes and 128 gives
    // 115. A kind-0 connection alone counts as no change and gives 54, but next to an order it is
    // refused with 8923, so the search for a change comes before the check of the connection. Each
    // accepted case sets a single bit of the change mask.
    const SetCase cases[] = {
        {"nothing", nullptr, nullptr, false, 1, nullptr, nullptr, nullptr, nullptr, 54, 0},
        {"same name", "filter", nullptr, false, 1, nullptr, nullptr, nullptr, nullptr, 54, 0},
        {"empty name", "", nullptr, false, 1, nullptr, nullptr, nullptr, nullptr, 54, 0},
        {"kind-0 connection only", nullptr, nullptr, true, 0, nullptr, nullptr, nullptr, nullptr,
         54, 0},
        {"handler options only", nullptr, nullptr, false, 1, nullptr, nullptr, &k1, nullptr, 0,
         4096},
        {"handler name only", nullptr, nullptr, false, 1, nullptr, nullptr, nullptr, "h", 0, 8192},
        {"rename", "other", nullptr, false, 1, nullptr, nullptr, nullptr, nullptr, 0, 1},
        {"order 1000", nullptr, &k1000, false, 1, nullptr, nullptr, nullptr, nullptr, 0, 2},
        {"order 1001", nullptr, &k1001, false, 1, nullptr, nullptr, nullptr, nullptr, 169, 0},
        {"connection", nullptr, nullptr, true, 1, nullptr, nullptr, nullptr, nullptr, 0, 4},
        {"kind-0 connection and order", nullptr, &k0, true, 0, nullptr, nullptr, nullptr, nullptr,
         8923, 0},
        {"mask 127", nullptr, nullptr, false, 1, &k127, nullptr, nullptr, nullptr, 0, 8},
        {"mask 128", nullptr, nullptr, false, 1, &k128, nullptr, nullptr, nullptr, 115, 0},
        {"enable 0", nullptr, nullptr, false, 1, nullptr, &k0, nullptr, nullptr, 0, 16},
        {"enable 2", nullptr, nullptr, false, 1, nullptr, &k2, nullptr, nullptr, 251, 0},
    };
    for (const SetCase &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned seenMask = ~0u, seenEnable = 9;
        std::vector<std::string> seenSchemas;
        // Installed anew in each round because it captures that round's locals by reference. A
        // handler kept from an earlier round would write to variables that no longer exist.
        f.host.handlers[TQI_WORD_SET_FILTER] = [&](void *request, void *) {
            auto *req = static_cast<TqSetFilter15In *>(request);
            seenMask = req->changeMask;
            seenEnable = req->enable;
            // Texts that the caller left out still arrive as non-null pointers, so the host can
            // read them without a test. Whether they count as changes is told by the change mask
            // alone.
            EXPECT_NE(req->helpText, nullptr);
            EXPECT_NE(req->newName, nullptr);
            if (req->schemas.type == 1)
                for (unsigned i = 0; i < req->schemas.u.schemaList->count; ++i)
                    seenSchemas.emplace_back(req->schemas.u.schemaList->items[i].bytes);
            return 1;
        };
        a.connect.type = c.connectKind;
        // Throws away events recorded so far. Without this, a host call from the previous case
        // would make a refused one look as if it had reached the host.
        f.host.take();
        // The current name is "filter", which is why the case that passes "filter" as the new name
        // expects 54: renaming to the same name is no change.
        const unsigned r = TQISetFilter(&a.control, "filter", c.newName, c.order,
                                        c.connect ? &a.connect : nullptr, c.operationMask,
                                        c.enable, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, c.errorOptions, c.errorHandler,
                                        &a.status);
        const std::vector<Event> events = f.host.take();
        if (c.number != 0) {
            EXPECT_FALSE(host_called(events));
            // A failed ASSERT leaves the test body at once, which protects the index below from an
            // empty list. The destructor of Args still releases the status list then.
            ASSERT_EQ(a.status.count, 1u);
            EXPECT_EQ(a.status.items[0].messageNum, c.number);
            // Entry 54 is a warning and yields 1, although the host is not called. The other
            // refusals are errors and yield 2. The result thus does not tell whether the host was
            // reached.
            EXPECT_EQ(r, c.number == 54 ? 1u : 2u);
            EXPECT_EQ(appended(a.status, 0), "");
        } else {
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(seenMask, c.mask);
            // An enable flag that was not given is sent as 1. The host must go by bit 16 of the
            // change mask, not by the value: with a new order alone it sees enable 1 and mask 2.
            EXPECT_EQ(seenEnable, c.enable ? *c.enable : 1u);
            if (c.connect) {
                EXPECT_EQ(seenSchemas, (std::vector<std::string>{"Form A", "Form B"}));
            }
        }
        // Empties the list so that the count checked in the next round belongs to that round's
        // call.
        FreeTQStatusList(&a.status, 0);
    }
}

TEST_F(WorkflowCalls, CreateFilterRangesAndEmptiedMembers) {
    bool seen = false;
    f.host.handlers[TQI_WORD_CREATE_FILTER] = [&](void *request, void *) {
        auto *req = static_cast<TqCreateFilter15In *>(request);
        seen = true;
        // The accepted call uses the upper bounds themselves, 1000 and 127, and the refused ones
        // below go one past them, so an off-by-one in either direction is noticed.
        EXPECT_EQ(req->order, 1000u);
        EXPECT_EQ(req->operationMask, 127u);
        EXPECT_EQ(req->schemas.type, 1u);
        // A null list argument reaches the host as a list with count 0, and a null text as an
        // empty string. The member extraText1 is the exception and stays null, so the host side
        // cannot treat all texts alike.
        EXPECT_EQ(req->elseActions.count, 0u);
        EXPECT_EQ(req->properties.count, 1u);
        EXPECT_STREQ(req->helpText, "");
        EXPECT_STREQ(req->errorHandler, "");
        EXPECT_EQ(req->extraText1, nullptr);
        return 1;
    };
    EXPECT_EQ(TQICreateFilter(&a.control, "f", 1000, &a.connect, 127, 0, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, &a.props, 0, nullptr, &a.status),
              0u);
    // The expectations on the request sit inside the handler and would be skipped silently if it
    // did not run. This makes sure that it did.
    EXPECT_TRUE(seen);
    struct {
        unsigned order, mask, enable;
        int number;
    } refused[] = {{1001, 1, 1, 169}, {1, 128, 1, 115}, {1, 1, 2, 251}};
    // Each row spoils one value and keeps the others at 1, so the entry number can be traced to a
    // single check: order 1001 gives 169, mask 128 gives 115, enable 2 gives 251.
    for (auto c : refused) {
        f.host.take();
        EXPECT_EQ(TQICreateFilter(&a.control, "f", c.order, &a.connect, c.mask, c.enable, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                  &a.status),
                  2u);
        EXPECT_FALSE(host_called(f.host.take()));
        ASSERT_EQ(a.status.count, 1u);
        EXPECT_EQ(a.status.items[0].messageNum, c.number);
        FreeTQStatusList(&a.status, 0);
    }
}

// A connection that is copied but cannot be turned into its text-string
// form ends Set and Create with an error entry carrying the conversion's
// code (as the active-link calls do), never with the bare code; a failed
// copy still ends with its own result and adds nothing.
TEST_F(WorkflowCalls, FilterConnectionConversionFailureAddsItsEntry) {
    // Gives the set call a plain change beside the connection. Both calls pass their argument
    // checks, so what stops them is an allocation that fails.
    const unsigned order = 1;
    std::function<unsigned()> calls[] = {
        [&] {
            return TQISetFilter(&a.control, "f", nullptr, &order, &a.connect, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, &a.status);
        },
        [&] {
            return TQICreateFilter(&a.control, "f", 1, &a.connect, 1, 1, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                   &a.status);
        },
    };
    bool called = false;
    for (unsigned w : {TQI_WORD_SET_FILTER, TQI_WORD_CREATE_FILTER})
        f.host.handlers[w] = [&](void *, void *) {
            called = true;
            return 1;
        };
    for (auto &call : calls) {
        unsigned conversionFailures = 0;
        // Raises n until the call gets through with no failure, so each allocation made on the way
        // has been the failing one once. The 32 bounds the loop.
        for (long n = 0; n < 32; ++n) {
            called = false;
            unsigned r;
            bool fired;
            {
                // The probe lives in a scope of its own, and fired is read inside it. The
                // assertions allocate memory too, so they must run after the probe is gone.
                alloc_probe::FailAfter fail(n);
                r = call();
                fired = fail.fired();
            }
            // No allocation failed any more, which means that n has passed the last one. The call
            // must now succeed, and larger values of n would only repeat this.
            if (!fired) {
                EXPECT_EQ(r, 0u);
                FreeTQStatusList(&a.status, 0);
                break;
            }
            EXPECT_FALSE(called) << n;
            // The number of entries tells the two failures apart. With none, a copy of the
            // caller's arguments failed and the bare result 300 comes back. With one, the copy was
            // made but its conversion failed: entry 154 of type 2, and 2 as the result.
            if (a.status.count == 0) {
                EXPECT_EQ(r, 300u) << n;
            } else {
                EXPECT_EQ(a.status.count, 1u) << n;
                EXPECT_EQ(a.status.items[0].messageType, 2u);
                EXPECT_EQ(a.status.items[0].messageNum, 154);
                EXPECT_EQ(appended(a.status, 0), "");
                EXPECT_EQ(r, 2u);
                ++conversionFailures;
            }
            FreeTQStatusList(&a.status, 0);
        }
        // Makes sure that some n really hit the conversion. Otherwise the loop could pass on copy
        // failures alone and the entry would go untested.
        EXPECT_GT(conversionFailures, 0u);
    }
}

TEST_F(WorkflowCalls, GetListFilterAndActiveLinkNames) {
    using ListCall = unsigned (*)(TQIControlStruct *, const char *, TqTimestamp,
                                  const TQPropList *, TQNameList *, TQStatusList *) noexcept;
    // The two list calls share a signature, a request type and a reply type, so one body can test
    // both through a function pointer. The name is needed for the text of the missing-argument
    // entry.
    struct {
        const char *call;
        unsigned word;
        ListCall fn;
    } calls[] = {{"TQIGetListFilter", TQI_WORD_GET_LIST_FILTER, TQIGetListFilter},
                 {"TQIGetListActiveLink", TQI_WORD_GET_LIST_ACTIVE_LINK, TQIGetListActiveLink}};
    for (auto &c : calls) {
        SCOPED_TRACE(c.call);
        std::string longName = std::string(300, 'n');
        // The handler reads this flag when it runs, so a single installation serves both replies:
        // first two short names, then a short one followed by one of 300 characters.
        bool tooLong = false;
        f.host.handlers[c.word] = [&](void *request, void *reply) {
            auto *req = static_cast<TqGetListByNameAndProps17In *>(request);
            // A schema that was not given arrives as an empty string, not as null.
            EXPECT_STREQ(req->schema, "");
            EXPECT_EQ(req->changedSince, 55);
            EXPECT_EQ(req->properties.count, 1u);
            EXPECT_NE(req->properties.items, a.props.items);  // a copy
            auto *rep = static_cast<TqGetListOfNames12Out *>(reply);
            rep->names = tooLong ? owned_texts({"a", longName}) : owned_texts({"one", "two"});
            return 1;
        };
        // A count of 5 with no items is on purpose: the call must overwrite the list without
        // reading it. If it trusted the old content, it would follow a null pointer.
        TQNameList names{5, nullptr};
        EXPECT_EQ(c.fn(&a.control, nullptr, 55, &a.props, &names, &a.status), 0u);
        ASSERT_EQ(names.count, 2u);
        EXPECT_STREQ(names.items[1], "two");
        FreeTQNameList(&names, 0);
        tooLong = true;
        // The first name, "a", would fit, but the list comes back empty: one name that is too long
        // discards the whole result, so the caller does not get a partial list.
        EXPECT_EQ(c.fn(&a.control, nullptr, 55, &a.props, &names, &a.status), 2u);
        EXPECT_EQ(a.status.items[0].messageNum, 103);
        EXPECT_EQ(names.count, 0u);
        FreeTQNameList(&names, 0);
        FreeTQStatusList(&a.status, 0);
        // The name list is required.
        f.host.take();
        // Unlike most outputs, the name list may not be null. The refusal comes before the host
        // call, and its text begins with the name of the call.
        EXPECT_EQ(c.fn(&a.control, nullptr, 55, nullptr, nullptr, &a.status), 2u);
        EXPECT_FALSE(host_called(f.host.take()));
        EXPECT_EQ(appended(a.status, 0), std::string(c.call) + " - required argument missing");
        FreeTQStatusList(&a.status, 0);
    }
}

TEST_F(WorkflowCalls, GetMultipleFiltersMasksAndMoves) {
    // The start value 9 matters for requested, where 0 is expected: it proves that the handler ran
    // and that a null name list was sent as an empty one.
    unsigned mask = 0, requested = 9;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_FILTERS] = [&](void *request, void *reply) {
        auto *req = static_cast<TqNameListAndTime15In *>(request);
        mask = req->mask;
        requested = req->names.count;
        auto *rep = static_cast<TqGetMultipleFilters15Out *>(reply);
        rep->exists = {1, owned_array<TqBoolean>(1)};
        rep->exists.items[0] = 1;
        rep->schemaLists = {1, owned_array<TqWorkflowConnectStruct8>(1)};
        rep->schemaLists.items[0] = owned_connection({"Form A"});
        rep->helpTexts = owned_texts({"help"});
        rep->owners = {1, owned_array<TqAccessNameType15>(1)};
        std::strcpy(rep->owners.items[0], "owner");
        rep->changeTexts = owned_texts({"diary"});
        rep->errorOptions = {1, owned_array<unsigned>(1)};
        rep->errorHandlers = {1, owned_array<TqNameType15>(1)};
        rep->orders = {1, owned_array<unsigned>(1)};  // not asked for: released
        return 1;
    };
    TQBooleanList exists{};
    TQWorkflowConnectList schemaLists{};
    TQTextStringList helpTexts{};
    TQAccessNameList owners{};
    // Outputs start with a false count of 7, so that the 0 expected below shows that the call
    // reset them.
    TQUnsignedIntList errorOptions{7, nullptr};
    TQNameList errorHandlers{7, nullptr};
    EXPECT_EQ(TQIGetMultipleFilters(&a.control, 0, nullptr, &exists, nullptr, nullptr,
                                    &schemaLists, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    &helpTexts, nullptr, &owners, nullptr, nullptr, nullptr,
                                    &errorOptions, &errorHandlers, &a.status),
              0u);
    // A bit's position is the position of the output among the output arguments, counted from 0:
    // exists is 0, schemaLists 3, helpTexts 9 and owners 11, which gives 1, 8, 0x200 and 0x800.
    EXPECT_EQ(mask, 1u | 8u | 0x200u | 0x800u);
    EXPECT_EQ(requested, 0u);
    ASSERT_EQ(exists.count, 1u);
    ASSERT_EQ(schemaLists.count, 1u);
    EXPECT_STREQ(schemaLists.items[0].u.schemaList->items[0], "Form A");
    ASSERT_EQ(helpTexts.count, 1u);
    EXPECT_STREQ(helpTexts.items[0], "help");
    EXPECT_STREQ(owners.items[0], "owner");
    // These two outputs have no bit in the mask. They come back empty although the reply carries
    // an item for each, and the call releases those items itself.
    EXPECT_EQ(errorOptions.count, 0u);
    EXPECT_EQ(errorHandlers.count, 0u);
    // The lists that were handed out are the caller's to free. The two that came back empty hold
    // nothing.
    FreeTQBooleanList(&exists, 0);
    FreeTQWorkflowConnectList(&schemaLists, 0);
    FreeTQTextStringList(&helpTexts, 0);
    FreeTQAccessNameList(&owners, 0);
}

// Every reply list filled while no output is given: the mask is 0 and the
// whole reply is released (the sanitizer build finds a leak).
TEST_F(WorkflowCalls, GetMultipleWithNoOutputsReleasesEveryReplyList) {
    // Both start with all bits set, because the expected 0 would otherwise also be found if a
    // handler had not run.
    unsigned masks[2] = {~0u, ~0u};
    f.host.handlers[TQI_WORD_GET_MULTIPLE_FILTERS] = [&](void *request, void *reply) {
        masks[0] = static_cast<TqNameListAndTime15In *>(request)->mask;
        auto *rep = static_cast<TqGetMultipleFilters15Out *>(reply);
        rep->exists = {1, owned_array<TqBoolean>(1)};
        rep->names = {1, owned_array<TqNameType8>(1)};
        rep->orders = {1, owned_array<unsigned>(1)};
        rep->schemaLists = {1, owned_array<TqWorkflowConnectStruct8>(1)};
        rep->schemaLists.items[0] = owned_connection({"Form A"});
        rep->qualifiers = {1, owned_array<TqQualifierStruct8>(1)};
        rep->actionLists = {1, owned_array<TqFilterActionList14>(1)};
        rep->helpTexts = owned_texts({"help"});
        rep->changedTimes = {1, owned_array<TqTimestamp>(1)};
        rep->owners = {1, owned_array<TqAccessNameType15>(1)};
        rep->changeTexts = owned_texts({"diary"});
        rep->propertyLists = {1, owned_array<TqPropList>(1)};
        rep->errorOptions = {1, owned_array<unsigned>(1)};
        rep->errorHandlers = {1, owned_array<TqNameType15>(1)};
        return 1;
    };
    f.host.handlers[TQI_WORD_GET_MULTIPLE_ACTIVE_LINKS] = [&](void *request, void *reply) {
        masks[1] = static_cast<TqNameListAndTime15In *>(request)->mask;
        auto *rep = static_cast<TqGetMultipleActiveLinks15Out *>(reply);
        rep->workflows = {1, owned_array<TqWorkflowConnectStruct8>(1)};
        rep->workflows.items[0] = owned_connection({"Form B"});
        // Both id lists are filled although at most one is handed to a caller, so releasing the
        // reply has to cover the one that has no output as well.
        rep->addedIds = {1, owned_array<TqInternalIdList>(1)};
        rep->ids = {1, owned_array<TqInternalIdList>(1)};
        rep->fieldIds = {1, owned_array<TqInternalId>(1)};
        rep->queries = {1, owned_array<TqQualifierStruct8>(1)};
        rep->elseActionLists = {1, owned_array<TqActiveLinkActionList14>(1)};
        rep->changeDiaries = owned_texts({"diary"});
        rep->lastChangedBy = {1, owned_array<TqAccessNameType15>(1)};
        rep->props = {1, owned_array<TqPropList>(1)};
        rep->optionWords = {1, owned_array<unsigned>(1)};
        rep->trailingNames = {1, owned_array<TqNameType15>(1)};
        return 1;
    };
    // A name list is passed this time, so the copy made for the request has to be released along
    // with the reply.
    TqNameType8 wanted[1] = {"f"};
    TQNameList names{1, wanted};
    EXPECT_EQ(TQIGetMultipleFilters(&a.control, 0, &names, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    &a.status),
              0u);
    EXPECT_EQ(TQIGetMultipleActiveLinks(&a.control, 0, &names, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, &a.status),
              0u);
    EXPECT_EQ(masks[0], 0u);
    EXPECT_EQ(masks[1], 0u);
}

// ---- External candidates ------------------------------------------------------------

TEST_F(WorkflowCalls, CandidatesMergeOnFailureAndHandOutWhatIsAsked) {
    // Returns 0, so the host procedure counts as failed, yet it has filled a status list. The call
    // must keep those entries and add its own.
    f.host.handlers[TQI_WORD_GET_LIST_EXT_SCHEMA_CANDIDATES] = [](void *request, void *reply) {
        EXPECT_EQ(static_cast<TqGetListExtSchemaCandidates12In *>(request)->schemaType, 4u);
        fake::set_status(&static_cast<TqGetListExtSchemaCandidates12Out *>(reply)->status,
                         {{1, 40}, {2, 41}});
        return 0;
    };
    TQCompoundSchemaList candidates{3, nullptr};
    EXPECT_EQ(TQIGetListExtSchemaCandidates(&a.control, 4, &candidates, &a.status), 2u);
    EXPECT_EQ(candidates.count, 0u);
    // Two entries from the host and one added by the call. The host listed 40, of type 1, before
    // 41, of type 2; the merged list puts the errors first, so 40 moves to the end.
    ASSERT_EQ(a.status.count, 3u);
    // Ordered by type, the added entry first among the errors.
    EXPECT_EQ(a.status.items[0].messageNum, 9905);
    EXPECT_EQ(appended(a.status, 0), "TQIGetMultipleExtFieldCandidates");
    EXPECT_EQ(a.status.items[1].messageNum, 41);
    EXPECT_EQ(a.status.items[2].messageNum, 40);
    FreeTQStatusList(&a.status, 0);

    TQCompoundSchema schema{};
    schema.schemaType = 1;
    // Kept to compare with after the calls: the schema is an input, and the request must not
    // change the caller's own struct.
    const TQCompoundSchema before = schema;
    unsigned seenType = 9;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_EXT_FIELD_CANDIDATES] = [&](void *request,
                                                                      void *reply) {
        seenType = static_cast<TqGetMultipleExtFieldCandidates12In *>(request)->schema.schemaType;
        auto *rep = static_cast<TqGetMultipleExtFieldCandidates15Out *>(reply);
        rep->dataTypes = {2, owned_array<unsigned>(2)};
        rep->dataTypes.items[1] = 6;
        // An empty list in the reply is a valid answer and must not be taken for a failure.
        rep->limits = {0, nullptr};
        return 1;
    };
    TQUnsignedIntList dataTypes{};
    TQFieldMappingList mappings{4, nullptr};
    EXPECT_EQ(TQIGetMultipleExtFieldCandidates(&a.control, nullptr, nullptr, nullptr, &dataTypes,
                                               &a.status),
              0u);
    // The schema pointer was null, and the host sees a schema of type 0 instead of a missing one.
    // The start value 9 rules out that the handler was skipped.
    EXPECT_EQ(seenType, 0u);
    ASSERT_EQ(dataTypes.count, 2u);
    EXPECT_EQ(dataTypes.items[1], 6u);
    FreeTQUnsignedIntList(&dataTypes, 0);
    // Only the mappings asked for: the other reply lists are released.
    EXPECT_EQ(TQIGetMultipleExtFieldCandidates(&a.control, &schema, &mappings, nullptr, nullptr,
                                               &a.status),
              0u);
    EXPECT_EQ(seenType, 1u);
    // The reply held no mappings, so the false count of 4 has to be replaced by 0.
    EXPECT_EQ(mappings.count, 0u);
    EXPECT_EQ(std::memcmp(&schema, &before, sizeof schema), 0);
}

// ---- Active links ---------------------------------------------------------------------

TEST_F(WorkflowCalls, SetActiveLinkChecksAndChangeMask) {
    // 0x1FFFFF has its lowest 21 bits set and is the largest mask accepted. 0x200000 is the next
    // value and the first one refused.
    static const unsigned k1 = 1, kMax = 0x1FFFFF, kOver = 0x200000;
    static const TqInternalId id = 4;
    struct Case {
        const char *what;
        const unsigned *bitMask;
        const TqInternalId *fieldId;
        const unsigned *optionWord;
        const char *trailingName;
        bool emptyIds;
        int number;
        unsigned mask;
        // Counted apart from number, since a warning can stand on the list while the call goes on.
        unsigned entries;
    } cases[] = {
        {"nothing", nullptr, nullptr, nullptr, nullptr, false, 54, 0, 1},
        {"handler number only", nullptr, nullptr, &k1, nullptr, false, 0, 0x8000, 0},
        {"handler name only", nullptr, nullptr, nullptr, "h", false, 0, 0x10000, 0},
        {"execute mask at its bound", &kMax, nullptr, nullptr, nullptr, false, 0, 16, 0},
        {"execute mask over it", &kOver, nullptr, nullptr, nullptr, false, 187, 0, 1},
        {"field id", nullptr, &id, nullptr, nullptr, false, 0, 32, 0},
        {"empty id list: warning, host called", nullptr, nullptr, nullptr, nullptr, true, 71, 8,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned seen = ~0u;
        f.host.handlers[TQI_WORD_SET_ACTIVE_LINK] = [&](void *request, void *) {
            auto *req = static_cast<TqSetActiveLink15In *>(request);
            seen = req->changeMask;
            // As with filters, a flag that was not given is sent as 1, and the change mask has no
            // bit for it.
            EXPECT_EQ(req->enable, 1u);
            EXPECT_EQ(req->extraText1, nullptr);
            return 1;
        };
        f.host.take();
        // The new name equals the current one, so no case here gets a rename bit. If it counted as
        // a change, the first case would reach the host instead of ending with 54.
        const unsigned r = TQISetActiveLink(
            &a.control, "link", "link", nullptr, nullptr, c.emptyIds ? &a.noIds : nullptr,
            c.bitMask, c.fieldId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, c.optionWord, c.trailingName, &a.status);
        // Read once into a variable, because take() also empties the record and a second call
        // would find no events.
        const bool called = host_called(f.host.take());
        EXPECT_EQ(a.status.count, c.entries);
        if (c.number != 0) {
            EXPECT_EQ(a.status.items[0].messageNum, c.number);
        }
        // Entry 71 is the one warning in this table that does not stop the call: the host still
        // receives the empty id list with bit 8 set, and the caller gets 1. Entry 54 is a warning
        // too but ends the call.
        if (c.number == 0 || c.number == 71) {
            EXPECT_TRUE(called);
            EXPECT_EQ(seen, c.mask);
            EXPECT_EQ(r, c.number == 71 ? 1u : 0u);
        } else {
            EXPECT_FALSE(called);
        }
        FreeTQStatusList(&a.status, 0);
    }
}

TEST_F(WorkflowCalls, CreateActiveLinkRequestAndRequiredActions) {
    // An empty list satisfies the check for required actions. What the check looks for is the
    // pointer, as the last refused case shows by passing null.
    TQActiveLinkActionList actions{0, nullptr};
    const TqInternalId field = 8;
    bool seen = false;
    f.host.handlers[TQI_WORD_CREATE_ACTIVE_LINK] = [&](void *request, void *) {
        auto *req = static_cast<TqCreateActiveLink15In *>(request);
        seen = true;
        EXPECT_EQ(req->order, 1000u);
        EXPECT_EQ(req->bitMask, 0x1FFFFFu);
        // The field id that was given arrives as its value, and the one left null arrives as 0.
        EXPECT_EQ(req->fieldId, 8u);
        EXPECT_EQ(req->fieldId2, 0u);
        EXPECT_EQ(req->workflow.type, 1u);
        EXPECT_EQ(req->workflow.u.schemaList->count, 2u);
        EXPECT_EQ(req->ids.count, 2u);
        // The request has to carry a copy of the ids, not the caller's own array.
        EXPECT_NE(req->ids.items, a.idItems);
        EXPECT_STREQ(req->changeDiary, "");
        return 1;
    };
    EXPECT_EQ(TQICreateActiveLink(&a.control, "l", 1000, &a.connect, &a.ids, 0x1FFFFF, &field,
                                  nullptr, 1, nullptr, &actions, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, 0, nullptr, &a.status),
              0u);
    EXPECT_TRUE(seen);
    struct {
        const char *what;
        unsigned order, bitMask;
        unsigned kind;
        bool actions;
        int number;
    } refused[] = {{"order", 1001, 1, 1, true, 169},
                   {"execute mask", 1, 0x200000, 1, true, 187},
                   {"kind-0 connection", 1, 1, 0, true, 8923},
                   {"no actions", 1, 1, 1, false, 9905}};
    for (auto c : refused) {
        SCOPED_TRACE(c.what);
        // Set in every round, because the kind-0 case changes the shared connection and the case
        // after it needs kind 1 again to reach the check for missing actions.
        a.connect.type = c.kind;
        f.host.take();
        EXPECT_EQ(TQICreateActiveLink(&a.control, "l", c.order, &a.connect, &a.ids, c.bitMask,
                                      nullptr, nullptr, 1, nullptr, c.actions ? &actions : nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                      &a.status),
                  2u);
        EXPECT_FALSE(host_called(f.host.take()));
        // One argument is wrong per case, so the first entry names the check that stopped the
        // call. The missing action list is reported as 9905.
        EXPECT_EQ(a.status.items[0].messageNum, c.number);
        FreeTQStatusList(&a.status, 0);
    }
}

// The empty-id-list warning is checked after the order number and the
// connection and before the execute mask and the on/off flag: a refusal by
// one of the later checks reports the warning beside its error, one by an
// earlier check does not.
TEST_F(WorkflowCalls, EmptyIdListWarningStandsBesideLaterRefusals) {
    static const unsigned k2 = 2, k1001 = 1001, kOver = 0x200000;
    static TQActiveLinkActionList actions{0, nullptr};
    struct Case {
        const char *what;
        bool create;
        // A null id list and an empty one lead to the same warning on Create, so the table tries
        // both.
        bool nullIds;  // Create: a null id list; otherwise an empty one
        unsigned order, bitMask, enable, kind;
        unsigned count;
        // Cases with one expected entry leave the second number at 0. It is not compared, since
        // the loop runs to the count that has just been checked.
        int numbers[2];  // gravest first
    } cases[] = {
        {"set: execute mask", false, false, 1, kOver, 1, 1, 2, {187, 71}},
        {"set: on/off flag", false, false, 1, 1, k2, 1, 2, {251, 71}},
        {"set: order first", false, false, k1001, kOver, 1, 1, 1, {169}},
        {"set: connection first", false, false, 1, kOver, 1, 0, 1, {8923}},
        {"create: execute mask, null ids", true, true, 1, kOver, 1, 1, 2, {187, 71}},
        {"create: on/off flag, empty ids", true, false, 1, 1, k2, 1, 2, {251, 71}},
        {"create: order first", true, true, k1001, 1, 1, 1, 1, {169}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        a.connect.type = c.kind;
        const TQInternalIdList *ids = c.nullIds ? nullptr : &a.noIds;
        f.host.take();
        // Set receives the addresses of the case's numbers and so has all of them given, while
        // Create takes them by value. Apart from the id list both calls are checked against the
        // same columns.
        const unsigned r =
            c.create ? TQICreateActiveLink(&a.control, "l", c.order, &a.connect, ids, c.bitMask,
                                           nullptr, nullptr, c.enable, nullptr, &actions, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                           &a.status)
                     : TQISetActiveLink(&a.control, "l", nullptr, &c.order, &a.connect, ids,
                                        &c.bitMask, nullptr, nullptr, &c.enable, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, &a.status);
        // The gravest entry decides the result: with error 187 beside warning 71 the call returns
        // 2, not 1.
        EXPECT_EQ(r, 2u);
        EXPECT_FALSE(host_called(f.host.take()));
        // The first refusal ends the checks. The set case with order 1001 also carries a mask that
        // is too large, yet it expects 169 alone.
        ASSERT_EQ(a.status.count, c.count);
        for (unsigned i = 0; i < a.status.count; ++i) {
            EXPECT_EQ(a.status.items[i].messageNum, c.numbers[i]);
            EXPECT_EQ(a.status.items[i].messageType, c.numbers[i] == 71 ? 1u : 2u);
        }
        FreeTQStatusList(&a.status, 0);
    }
}

TEST_F(WorkflowCalls, GetActiveLinkTakesTheSecondIdListAndTerminatesTexts) {
    unsigned mask = ~0u;
    auto fill = [&](void *request, void *reply) {
        // Captured by reference, so the second call of this test overwrites the value of the first
        // and can be checked for 0.
        mask = static_cast<TqNameMask12In *>(request)->mask;
        auto *rep = static_cast<TqGetActiveLink15Out *>(reply);
        rep->workflow = owned_connection({"Form A"});
        rep->addedIds = {1, owned_array<TqInternalId>(1)};
        // The two id lists carry different values, 1 here and 2 below, so the result shows which
        // one was handed out. This one has no output and must be released by the call.
        rep->addedIds.items[0] = 1;
        rep->ids = {1, owned_array<TqInternalId>(1)};
        rep->ids.items[0] = 2;
        rep->helpText.bytes = unterminated("help", &rep->helpText.length);
        rep->changeDiary.bytes = unterminated("diary", &rep->changeDiary.length);
        // No terminator in the whole field. As with the filter's owner, the caller's 255 bytes
        // receive 254 letters and a terminator.
        std::memset(rep->trailingName, 't', sizeof rep->trailingName);
        rep->props = {1, owned_array<TqPropStruct>(1)};
        rep->actions = {1, owned_array<TqActiveLinkActionStruct14>(1)};
        rep->optionWord = 3;
        return 1;
    };
    f.host.handlers[TQI_WORD_GET_ACTIVE_LINK] = fill;
    TQInternalIdList ids{};
    char *helpText = nullptr, *diary = nullptr;
    char trailing[255];
    unsigned optionWord = 0;
    EXPECT_EQ(TQIGetActiveLink(&a.control, "l", nullptr, nullptr, &ids, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, &helpText, nullptr, nullptr,
                               nullptr, &diary, nullptr, &optionWord, trailing, &a.status),
              0u);
    // Five outputs are requested but three bits are set, so the mask does not cover all of them.
    // The option word and the trailing name still arrive in the caller's variables.
    EXPECT_EQ(mask, 1u | 16u | 32u);
    ASSERT_EQ(ids.count, 1u);
    EXPECT_EQ(ids.items[0], 2u);
    EXPECT_STREQ(helpText, "help");
    EXPECT_STREQ(diary, "diary");
    EXPECT_EQ(std::string(trailing), std::string(254, 't'));
    EXPECT_EQ(optionWord, 3u);
    FreeTQInternalIdList(&ids, 0);
    std::free(helpText);
    std::free(diary);
    // Every output null: mask 0, the whole reply released.
    EXPECT_EQ(TQIGetActiveLink(&a.control, "l", nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &a.status),
              0u);
    EXPECT_EQ(mask, 0u);
}

TEST_F(WorkflowCalls, GetMultipleActiveLinksSecondIdListsAndEmptyNameList) {
    unsigned mask = 0, requested = 9;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_ACTIVE_LINKS] = [&](void *request, void *reply) {
        auto *req = static_cast<TqNameListAndTime15In *>(request);
        mask = req->mask;
        requested = req->names.count;
        EXPECT_EQ(req->changedSince, 12);
        auto *rep = static_cast<TqGetMultipleActiveLinks15Out *>(reply);
        rep->addedIds = {1, owned_array<TqInternalIdList>(1)};
        rep->ids = {1, owned_array<TqInternalIdList>(1)};
        // The ids are nested: an outer list with one inner list, each with its own allocation.
        // Both levels pass to the caller and are released by FreeTQInternalIdListList.
        rep->ids.items[0] = {1, owned_array<TqInternalId>(1)};
        rep->ids.items[0].items[0] = 42;
        rep->optionWords = {1, owned_array<unsigned>(1)};
        rep->trailingNames = {1, owned_array<TqNameType15>(1)};
        return 1;
    };
    TQInternalIdListList idLists{};
    TQPropListList props{};
    // Another false start value. The option words have no bit in the mask and come back empty,
    // although the reply contains one.
    TQUnsignedIntList optionWords{3, nullptr};
    EXPECT_EQ(TQIGetMultipleActiveLinks(&a.control, 12, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, &idLists, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, &props, &optionWords, nullptr,
                                        &a.status),
              0u);
    // The positions count from 0 among the outputs again: the id lists are number 4, giving 16,
    // and the property lists number 17, giving 0x20000.
    EXPECT_EQ(mask, 16u | 0x20000u);
    EXPECT_EQ(requested, 0u);
    ASSERT_EQ(idLists.count, 1u);
    EXPECT_EQ(idLists.items[0].items[0], 42u);
    EXPECT_EQ(optionWords.count, 0u);
    FreeTQInternalIdListList(&idLists, 0);
}

// ---- Allocation failures ------------------------------------------------------------------

// Each allocation of a call's copies fails in turn: the call ends with the
// copy's result and calls no host procedure.
TEST_F(WorkflowCalls, EveryFailedCopyEndsTheCallWithoutAHostCall) {
    const unsigned order = 1;
    // The item is attached on the following lines and lives on the stack, so the list must not be
    // released with its Free function. The library has to copy it.
    TQFilterActionList filterActions{1, nullptr};
    TqFilterActionStruct14 filterItem{};
    filterActions.items = &filterItem;
    std::function<unsigned()> calls[] = {
        [&] {
            return TQISetFilter(&a.control, "f", nullptr, &order, &a.connect, nullptr, nullptr,
                                nullptr, &filterActions, nullptr, nullptr, nullptr, nullptr,
                                &a.props, nullptr, nullptr, &a.status);
        },
        [&] {
            return TQICreateFilter(&a.control, "f", 1, &a.connect, 1, 1, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, &a.props, 0, nullptr,
                                   &a.status);
        },
        [&] {
            return TQISetActiveLink(&a.control, "l", nullptr, &order, &a.connect, &a.ids,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, &a.props, nullptr, nullptr,
                                    &a.status);
        },
        [&] {
            // Built inside the lambda from the shared list header, so it refers to the same two
            // names and costs no allocation of its own that the sweep would count.
            TQNameList names{a.schemaList};
            return TQIGetMultipleFilters(&a.control, 0, &names, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, &a.status);
        },
    };
    // The handlers report success, so the call that is no longer hit by a failure can run to its
    // end. Each word used by the calls above needs one.
    for (unsigned w : {TQI_WORD_SET_FILTER, TQI_WORD_CREATE_FILTER, TQI_WORD_SET_ACTIVE_LINK,
                       TQI_WORD_GET_MULTIPLE_FILTERS})
        succeed(w);
    // Runs the sweep over each call in turn. The connection test above shows two of the accepted
    // results in detail: 300 for a failed copy that adds no entry, and 2 for a failure that is
    // reported through an entry.
    for (auto &call : calls)
        fake::failing_allocation_sweep(f.host, a.status, 64, {300u, 154u, 2u, 3u},
                                       call);
}

}  // namespace
