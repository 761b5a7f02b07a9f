// The in-process calls on views over a fake host: the rows (words, call
// numbers, checks, failure texts), the requests the host sees, the change
// mask, what the caller gets back (names and locales bounded, counted
// texts terminated), outputs left null while the host fills everything,
// and allocation failures during the copies.
#include "tqi_fake_host.h"
// After the C library's headers: it replaces their allocation functions.
#include "status_alloc_probe.h"
#include "tqi_copy_failures.h"

using fake::Ev;
using fake::Event;
using fake::appended;
using fake::host_called;
using fake::owned_array;

namespace {

// Copies the text into a heap block of exactly its own length, without a terminator: "help" gives
// length 4 and 4 bytes. Code that treats the block as a C string reads past its end, which a
// sanitizer build can report. Whoever takes the block must free it.
char *unterminated(const char *text, unsigned *length) {
    *length = static_cast<unsigned>(std::strlen(text));
    char *bytes = static_cast<char *>(std::malloc(*length));
    std::memcpy(bytes, text, *length);
    return bytes;
}

// Inputs shared by the tests. Each array stands before the list that points into it, and those
// pointers refer to this very object, so a copied Args would still point at the arrays of its
// source.
struct Args {
    TqPropStruct propItems[1] = {};
    TQPropList props{1, propItems};
    TqInternalId idItems[2] = {5, 6};
    TQInternalIdList ids{2, idItems};
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    Args() {
        propItems[0].prop = 3;
        propItems[0].value.dataType = TQ_DATA_TYPE_INTEGER;
        propItems[0].value.u.intVal = 9;
    }
    // The status list is a member and not a heap block, so only what it points to may be freed
    // here. This also covers tests that end with entries still in it.
    ~Args() { FreeTQStatusList(&status, 0); }
};

// GoogleTest builds a new object for each test, so handlers, recorded events and arguments do not
// carry over from one test to the next.
struct ViewCalls : ::testing::Test {
    fake::Fixture f;
    Args a;
    void SetUp() override { f.install_resolved(); }
};

// One call with the word, call number and check flag expected of it. The status list is a separate
// parameter of invoke, so the same call can also be made with a null list.
struct Row {
    const char *call;
    unsigned word;
    int number;
    bool check;
    std::function<unsigned(Args &, TQStatusList *)> invoke;
};

// The numbers are written as literals and not taken from the header's constants, so a constant
// changed by mistake shows up as a failed row.
std::vector<Row> rows() {
    return {
        {"TQIGetVUI", 981, 62, false,
         [](Args &a, TQStatusList *s) {
             return TQIGetVUI(&a.control, "Form", 5, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, s);
         }},
        {"TQISetVUI", 982, 63, true,
         [](Args &a, TQStatusList *s) {
             // The new name "v" gives the call something to change. With every optional argument
             // null it would be refused before reaching the host, and the row could not see its
             // word.
             return TQISetVUI(&a.control, "Form", 5, "v", nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, s);
         }},
        {"TQICreateVUI", 983, 64, true,
         [](Args &a, TQStatusList *s) {
             return TQICreateVUI(&a.control, "Form", 0, "v", nullptr, 0, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, s);
         }},
        {"TQIGetMultipleVUIs", 1012, 88, false,
         [](Args &a, TQStatusList *s) {
             return TQIGetMultipleVUIs(&a.control, "Form", nullptr, 0, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, s);
         }},
    };
}

// Walks the table twice per row: once through the shared hook and check expectations, once with a
// null status list.
TEST_F(ViewCalls, EveryRowHooksChecksAndFailureTexts) {
    EXPECT_EQ(TQI_WORD_GET_MULTIPLE_VUIS, 1012);
    EXPECT_EQ(TQI_CALL_GET_MULTIPLE_VUIS, 88);
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.call);
        fake::expect_hooked_row(f.host, a.control, a.status, row.call, row.word, row.number,
                                row.check, row.call, [&](TQStatusList *s) { return row.invoke(a, s); });
        // Empties the event record, so that the emptiness checked below speaks only of the call
        // with the null list.
        f.host.take();
        // Without a status list the call gives 4 and stops at once: the host records nothing, not
        // even a hook.
        EXPECT_EQ(row.invoke(a, nullptr), 4u);
        EXPECT_TRUE(f.host.take().empty());
    }
}

// Every member filled: names and locale fill their arrays without a
// terminator, the counted texts are not terminated.
int fill_view(void *, void *reply) {
    auto *rep = static_cast<TqGetVUI17Out *>(reply);
    // The whole array is filled, with no zero byte left in it. A plain string copy would run on
    // into the next members, so the call has to bound its copy by the size of the array.
    std::memset(rep->viewName, 'v', sizeof rep->viewName);
    std::memset(rep->locale, 'l', sizeof rep->locale);
    rep->viewType = 3;
    // The arrays in the reply are heap blocks whose ownership passes to the call, which must
    // either hand them to the caller or release them.
    rep->viewProps = {1, owned_array<TqPropStruct>(1)};
    rep->helpText.bytes = unterminated("help", &rep->helpText.length);
    rep->changeTime = 1234;
    std::memset(rep->owner, 'o', sizeof rep->owner);
    // The one name here that is shorter than its array and terminated, so the ordinary case is
    // covered beside the full arrays.
    std::strcpy(rep->lastChangedBy, "changer");
    rep->changeDiary.bytes = unterminated("diary", &rep->changeDiary.length);
    rep->objectProps = {2, owned_array<TqPropStruct>(2)};
    // A single entry of type 1, a warning. It is the reason the calls using this reply return 1
    // and not 0.
    fake::set_status(&rep->status, {{1, 66}});
    // 1 tells the caller that the host procedure ran; a handler returning 0 stands for a failed
    // host call.
    return 1;
}

TEST_F(ViewCalls, GetHandsEverythingOutBoundedAndTerminated) {
    // Starts with all bits set, a value neither call below should send, so a handler that never
    // ran cannot pass for a mask of 0 or 63.
    unsigned mask = ~0u;
    // The handler stays installed for both calls of this test and writes the mask of the latest
    // request into the local variable.
    f.host.handlers[TQI_WORD_GET_VUI] = [&](void *request, void *reply) {
        auto *req = static_cast<TqGetVUI12In *>(request);
        mask = req->mask;
        EXPECT_STREQ(req->schema, "Form");
        EXPECT_EQ(req->viewId, 536870913u);
        return fill_view(request, reply);
    };
    // Each buffer has room for the longest text plus its terminator: 254 + 1 for the names and 64
    // + 1 for the locale.
    char name[255], locale[65], owner[255], changer[255];
    unsigned type = 0;
    TQPropList viewProps{}, objectProps{};
    char *help = nullptr, *diary = nullptr;
    TqTimestamp changed = 0;
    EXPECT_EQ(TQIGetVUI(&a.control, "Form", 536870913u, name, locale, &type, &viewProps, &help,
                        &changed, owner, changer, &diary, &objectProps, &a.status),
              1u);
    // Ten outputs are asked for but 63 has only six bits, so the bits do not match the outputs one
    // to one. This test covers just the two ends, everything and nothing.
    EXPECT_EQ(mask, 63u);
    // The host sent nothing but 'v', so the string can end only where the call put a terminator,
    // after 254 characters.
    EXPECT_EQ(std::string(name), std::string(254, 'v'));
    EXPECT_EQ(std::string(locale), std::string(64, 'l'));
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(viewProps.count, 1u);
    // The host's block holds four bytes and no terminator. Comparing as a C string works only
    // because the caller gets a terminated text.
    EXPECT_STREQ(help, "help");
    EXPECT_EQ(changed, 1234);
    EXPECT_EQ(std::string(owner), std::string(254, 'o'));
    EXPECT_STREQ(changer, "changer");
    EXPECT_STREQ(diary, "diary");
    EXPECT_EQ(objectProps.count, 2u);
    ASSERT_EQ(a.status.count, 1u);
    EXPECT_EQ(a.status.items[0].messageNum, 66);
    // What was handed out now belongs to the caller: property lists go back through their own free
    // function, the two texts through plain free.
    FreeTQPropList(&viewProps, 0);
    FreeTQPropList(&objectProps, 0);
    std::free(help);
    std::free(diary);
    FreeTQStatusList(&a.status, 0);

    // No outputs: mask 0, the whole reply released (sanitizer build).
    EXPECT_EQ(TQIGetVUI(&a.control, "Form", 536870913u, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &a.status),
              1u);
    // The variable held 63 after the first call, so a 0 here also proves that the handler ran a
    // second time.
    EXPECT_EQ(mask, 0u);
}

// Runs one case per argument to tie it to its own bit, then one with all of them: 1 + 2 + 4 + 8 +
// 16 + 32 + 64 + 128 = 255.
TEST_F(ViewCalls, SetChangeMaskAndNothingToChange) {
    static const unsigned k4 = 4;
    struct Case {
        const char *what;
        // Null in these pointers means the argument is not given. The flags below choose between a
        // fixed sample value and null for the other arguments.
        const char *newName, *locale;
        const unsigned *type;
        bool viewProps, objectProps, help, owner, diary;
        unsigned mask;  // 0: refused with warning 54
    } cases[] = {
        {"nothing", nullptr, nullptr, nullptr, false, false, false, false, false, 0},
        {"empty name", "", nullptr, nullptr, false, false, false, false, false, 0},
        {"name", "Wide", nullptr, nullptr, false, false, false, false, false, 1},
        {"locale", nullptr, "de_DE", nullptr, false, false, false, false, false, 2},
        {"type", nullptr, nullptr, &k4, false, false, false, false, false, 4},
        {"view properties only", nullptr, nullptr, nullptr, true, false, false, false, false, 8},
        {"object properties only", nullptr, nullptr, nullptr, false, true, false, false, false,
         16},
        {"help", nullptr, nullptr, nullptr, false, false, true, false, false, 32},
        {"owner", nullptr, nullptr, nullptr, false, false, false, true, false, 64},
        {"diary", nullptr, nullptr, nullptr, false, false, false, false, true, 128},
        {"all", "Wide", "de_DE", &k4, true, true, true, true, true, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned seenMask = ~0u;
        // The handler collects short words for what is wrong with the request, so one comparison
        // after the call reports every mismatch of the case together.
        std::string faults;
        // Installed anew for each case because it refers to this turn's locals, which are gone
        // when the turn ends.
        f.host.handlers[TQI_WORD_SET_VUI] = [&](void *request, void *) {
            auto *req = static_cast<TqSetVUI17In *>(request);
            seenMask = req->changeMask;
            if (std::string(req->schema) != "Form" || req->viewId != 7) faults += "target ";
            // Texts the caller left out must still arrive as non-null pointers; the change mask
            // alone tells the host which of them count.
            if (req->newName == nullptr || req->locale == nullptr || req->helpText == nullptr ||
                req->owner == nullptr || req->changeDiary == nullptr)
                faults += "null text ";
            if (c.newName && std::string(req->newName) != c.newName) faults += "name ";
            if (c.locale && std::string(req->locale) != c.locale) faults += "locale ";
            // A type that is not given travels as 0 with its bit clear, so the host can tell it
            // from a real change to type 0.
            if (req->viewType != (c.type ? *c.type : 0u)) faults += "type ";
            // Equal pointers would mean that the request borrowed the caller's array; it has to
            // carry a copy of its own.
            if (c.viewProps && (req->viewProps.count != 1 || req->viewProps.items == a.propItems))
                faults += "view props ";
            if (!c.viewProps && req->viewProps.count != 0) faults += "view props sent ";
            if (c.objectProps &&
                (req->objectProps.count != 1 || req->objectProps.items == a.propItems))
                faults += "object props ";
            return 1;
        };
        f.host.take();
        const unsigned r = TQISetVUI(&a.control, "Form", 7, c.newName, c.locale, c.type,
                                     c.viewProps ? &a.props : nullptr,
                                     c.objectProps ? &a.props : nullptr, c.help ? "h" : nullptr,
                                     c.owner ? "o" : nullptr, c.diary ? "d" : nullptr,
                                     &a.status);
        const bool called = host_called(f.host.take());
        // Nothing to change is settled locally: one warning, result 1, no host call. An empty new
        // name counts as no name, so it lands here as well.
        if (c.mask == 0) {
            EXPECT_FALSE(called);
            EXPECT_EQ(r, 1u);
            ASSERT_EQ(a.status.count, 1u);
            EXPECT_EQ(a.status.items[0].messageNum, 54);
        } else {
            // The handler adds no status entries, so a successful change returns 0.
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(seenMask, c.mask);
            EXPECT_EQ(faults, "");
        }
        FreeTQStatusList(&a.status, 0);
    }
}

TEST_F(ViewCalls, CreateSendsItsMembersAndHandsBackTheId) {
    std::string faults;
    f.host.handlers[TQI_WORD_CREATE_VUI] = [&](void *request, void *reply) {
        auto *req = static_cast<TqCreateVUI17In *>(request);
        if (std::string(req->schema) != "Form" || req->viewId != 9) faults += "target ";
        // The locale was passed as null and arrives as an empty string.
        if (std::string(req->viewName) != "Wide" || std::string(req->locale) != "" ||
            req->viewType != 2)
            faults += "members ";
        // The property list that was given arrives with its one entry, the null one as an empty
        // list.
        if (req->viewProps.count != 1 || req->objectProps.count != 0) faults += "props ";
        if (std::string(req->helpText) != "" || std::string(req->owner) != "me") faults += "texts ";
        // Differs from the 9 that was requested, so the caller's 12 can only have come from the
        // reply.
        static_cast<TqCreateVUI12Out *>(reply)->viewId = 12;
        return 1;
    };
    TqInternalId created = 99;
    EXPECT_EQ(TQICreateVUI(&a.control, "Form", 9, "Wide", nullptr, 2, &a.props, nullptr, nullptr,
                           "me", nullptr, &created, &a.status),
              0u);
    EXPECT_EQ(faults, "");
    EXPECT_EQ(created, 12u);
    f.host.handlers[TQI_WORD_CREATE_VUI] = [](void *, void *) { return 0; };
    // Set back to a value the call would not produce, so the 0 checked below shows that a failed
    // call resets the output.
    created = 99;
    EXPECT_EQ(TQICreateVUI(&a.control, "Form", 9, "Wide", nullptr, 2, nullptr, nullptr, nullptr,
                           nullptr, nullptr, &created, &a.status),
              2u);
    EXPECT_EQ(created, 0u);
}

// Fills all twelve lists of the reply with one element each, all on the heap, so a list that is
// neither handed out nor released shows up as a leak.
int fill_multiple(void *, void *reply) {
    auto *rep = static_cast<TqGetMultipleVUIs17Out *>(reply);
    rep->exists = {1, owned_array<TqBoolean>(1)};
    rep->viewIds = {1, owned_array<TqInternalId>(1)};
    rep->viewIds.items[0] = 5;
    rep->viewNames = {1, owned_array<TqNameType15>(1)};
    std::strcpy(rep->viewNames.items[0], "Wide");
    rep->locales = {1, owned_array<TqLocaleType12>(1)};
    std::strcpy(rep->locales.items[0], "de_DE");
    rep->viewTypes = {1, owned_array<unsigned>(1)};
    rep->viewProps = {1, owned_array<TqPropList>(1)};
    // A list inside a list: releasing the outer array alone would lose this inner one.
    rep->viewProps.items[0] = {1, owned_array<TqPropStruct>(1)};
    rep->helpTexts = {1, owned_array<TqTextString>(1)};
    // The length counts the terminator here, 4 + 1 for "help", unlike the counted texts of the
    // single get above.
    rep->helpTexts.items[0] = {5, fake::owned("help")};
    rep->changeTimes = {1, owned_array<TqTimestamp>(1)};
    rep->owners = {1, owned_array<TqAccessNameType15>(1)};
    rep->lastChangedBy = {1, owned_array<TqAccessNameType15>(1)};
    rep->changeDiaries = {1, owned_array<TqTextString>(1)};
    rep->changeDiaries.items[0] = {6, fake::owned("diary")};
    rep->objectProps = {1, owned_array<TqPropList>(1)};
    return 1;
}

TEST_F(ViewCalls, GetMultipleMasksMovesAndReleases) {
    unsigned mask = ~0u;
    std::string faults;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_VUIS] = [&](void *request, void *reply) {
        auto *req = static_cast<TqGetMultipleVUIs12In *>(request);
        mask = req->mask;
        if (std::string(req->schema) != "Form" || req->changedSince != 500) faults += "target ";
        // Both calls below share this handler. No ids is right for the second one; otherwise the
        // request must hold its own copy of the two ids, 5 and 6.
        if (req->viewIds.count != 0 &&
            (req->viewIds.count != 2 || req->viewIds.items == a.idItems ||
             req->viewIds.items[1] != 6))
            faults += "ids ";
        return fill_multiple(request, reply);
    };
    TQBooleanList exists{};
    TQInternalIdList ids{};
    TQNameList names{};
    TqLocaleList12 locales{};
    TQUnsignedIntList types{};
    TQPropListList viewProps{}, objectProps{};
    TQTextStringList helps{}, diaries{};
    TQTimestampList times{};
    TQAccessNameList owners{}, changers{};
    EXPECT_EQ(TQIGetMultipleVUIs(&a.control, "Form", &a.ids, 500, &exists, &ids, &names,
                                 &locales, &types, &viewProps, &helps, &times, &owners, &changers,
                                 &diaries, &objectProps, &a.status),
              0u);
    EXPECT_EQ(faults, "");
    // Twelve outputs, twelve bits: 4096 - 1. Here every output has a bit, unlike in the single
    // get.
    EXPECT_EQ(mask, 4095u);
    // Stops the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(ids.count, 1u);
    EXPECT_EQ(ids.items[0], 5u);
    ASSERT_EQ(names.count, 1u);
    EXPECT_STREQ(names.items[0], "Wide");
    ASSERT_EQ(locales.count, 1u);
    EXPECT_STREQ(locales.items[0], "de_DE");
    ASSERT_EQ(helps.count, 1u);
    EXPECT_STREQ(helps.items[0], "help");
    ASSERT_EQ(diaries.count, 1u);
    EXPECT_STREQ(diaries.items[0], "diary");
    EXPECT_EQ(viewProps.count, 1u);
    EXPECT_EQ(objectProps.count, 1u);
    FreeTQBooleanList(&exists, 0);
    FreeTQInternalIdList(&ids, 0);
    FreeTQNameList(&names, 0);
    // The locales are one flat block of fixed-size arrays, so a single free releases them all.
    std::free(locales.items);
    FreeTQUnsignedIntList(&types, 0);
    FreeTQPropListList(&viewProps, 0);
    FreeTQPropListList(&objectProps, 0);
    FreeTQTextStringList(&helps, 0);
    FreeTQTextStringList(&diaries, 0);
    FreeTQTimestampList(&times, 0);
    FreeTQAccessNameList(&owners, 0);
    FreeTQAccessNameList(&changers, 0);

    // No ids: an empty list sent; no outputs: every reply list released.
    EXPECT_EQ(TQIGetMultipleVUIs(&a.control, "Form", nullptr, 500, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &a.status),
              0u);
    // The mask was 4095 before, so this 0 comes from the second request.
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(faults, "");
}

TEST_F(ViewCalls, EveryFailedCopyEndsTheCallWithoutAHostCall) {
    std::function<unsigned()> calls[] = {
        [&] {
            // The same list is given twice, so there are two separate copies that can fail. The
            // properties alone also set bits 8 and 16, which keeps the call from being refused for
            // having nothing to change.
            return TQISetVUI(&a.control, "Form", 1, nullptr, nullptr, nullptr, &a.props, &a.props,
                             nullptr, nullptr, nullptr, &a.status);
        },
        [&] {
            return TQICreateVUI(&a.control, "Form", 1, "v", nullptr, 0, &a.props, &a.props,
                                nullptr, nullptr, nullptr, nullptr, &a.status);
        },
        [&] {
            return TQIGetMultipleVUIs(&a.control, "Form", &a.ids, 0, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, &a.status);
        },
    };
    // The handlers answer with success and leave the reply alone, so an attempt in which no
    // allocation fails can go through to the end.
    for (unsigned w : {TQI_WORD_SET_VUI, TQI_WORD_CREATE_VUI, TQI_WORD_GET_MULTIPLE_VUIS})
        f.host.handlers[w] = [](void *, void *) { return 1; };
    for (auto &call : calls)
        fake::failing_allocation_sweep(f.host, a.status, 64, {300u, 2u, 3u},
                                       call);
}

}  // namespace
