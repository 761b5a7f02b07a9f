// The in-process field calls over the fake host: request masks and members
// from the arguments, what is handed back (names bounded and terminated,
// counted texts terminated within their count), the argument checks in
// their order, the definition-change check, copy failures.
#include "tqi_fake_host.h"
// After the C library's headers: it replaces their allocation functions.
#include "status_alloc_probe.h"
#include "tqi_copy_failures.h"

using fake::Ev;
using fake::Event;

using fake::appended;

namespace {

// Comparing the whole vector checks the number of entries and their message numbers in one
// expectation; an empty list gives an empty vector.
std::vector<int> numbers(const TQStatusList &s) {
    std::vector<int> v;
    for (unsigned i = 0; i < s.count; ++i) v.push_back(s.items[i].messageNum);
    return v;
}

// Allocates exactly n bytes with no terminator after them, so a reader that treats the result as a
// C string runs past the block. The reply that receives the pointer owns it.
char *owned_bytes(const char *bytes, size_t n) {
    auto *p = static_cast<char *>(std::malloc(n));
    std::memcpy(p, bytes, n);
    return p;
}

// A reply that fills every member the single-field read has.
void fill_field_reply(TqGetField16Out *rep, bool named) {
    // Differs from the 11 that the sample control block starts with, so a test can see whether the
    // reply's control block was copied back to the caller.
    rep->control.cacheId = 5;
    // Without a name the member is left alone, which drives the path where the caller gets the id
    // as text instead.
    if (named) std::memset(rep->fieldName, 'F', sizeof rep->fieldName);  // unterminated
    rep->mapping.mappingType = 1;
    rep->dataType = 4;
    rep->option1 = 1;
    rep->option2 = 2;
    rep->option3 = 3;
    rep->defaultValue.dataType = TQ_DATA_TYPE_CHAR;
    rep->defaultValue.u.charVal = fake::owned("default");
    // This list keeps groupId 0 and the next one gets 77, so the value handed back tells which of
    // the two lists the call used.
    rep->permissions = {1, static_cast<TqPermissionStruct *>(std::calloc(1, sizeof(TqPermissionStruct)))};
    rep->permissions2 = {1, static_cast<TqPermissionStruct *>(std::calloc(1, sizeof(TqPermissionStruct)))};
    rep->permissions2.items[0].groupId = 77;
    rep->limits.dataType = TQ_DATA_TYPE_INTEGER;
    rep->limits.u.intLimits.low = -5;
    rep->displayList.count = 0;
    // Counted texts: the help text without a terminator in its count.
    rep->helpText = owned_bytes("help", 4);
    rep->helpTextLength = 4;
    rep->changeText = fake::owned("change");
    // Here the count includes the terminator, six letters and one NUL, unlike the help text above.
    // The two texts together cover both forms a counted text can take.
    rep->changeTextLength = 7;
    rep->changedTime = 99;
    std::strcpy(rep->owner, "Owner");
    // Filled to its last byte, so the call has to cut the name and add the terminator by itself.
    std::memset(rep->lastChangedBy, 'L', sizeof rep->lastChangedBy);
    rep->properties = {1, static_cast<TqPropStruct *>(std::calloc(1, sizeof(TqPropStruct)))};
    rep->properties.items[0].prop = 12;
    // An entry of type 0 on a reply that succeeds: it must reach the caller's status list without
    // changing the result from 0.
    fake::set_status(&rep->status, {{0, 70}});
}

// Receives the outs of a single-field read and releases them at the end of its scope, so an ASSERT
// that leaves the test early does not lose them. The help and change texts, the time, the two
// access names and the properties are members of the base.
struct FieldOuts : fake::ChangeInfoOuts {
    char name[256];
    TQFieldMappingStruct mapping{};
    unsigned type = 0, o1 = 0, o2 = 0, o3 = 0;
    TQValueStruct value{};
    TQPermissionList perms{};
    TQFieldLimitStruct limits{};
    TQDisplayInstanceList display{};
    // Filled with non-zero bytes and no terminator, so a name that reads back correctly proves
    // that the call wrote its own terminator.
    FieldOuts() { std::memset(name, 'x', sizeof name); }
    ~FieldOuts() {
        FreeTQFieldMappingStruct(&mapping, 0);
        FreeTQValueStruct(&value, 0);
        FreeTQPermissionList(&perms, 0);
        FreeTQFieldLimitStruct(&limits, 0);
        FreeTQDisplayInstanceList(&display, 0);
        FreeTQPropList(&props, 0);
    }
};

// Four runs: the call with a control block and the one without, each with a name in the reply and
// without one. Each run gets its own host, handler and outs, so nothing carries over from one
// combination to the next.
TEST(TqiFieldCalls, GetFieldMaskAndHandBack) {
    for (bool wf : {false, true}) {
        for (bool named : {true, false}) {
            SCOPED_TRACE(std::string(wf ? "wf" : "control") + (named ? " named" : " unnamed"));
            fake::Fixture f;
            f.install_resolved();
            const unsigned word = wf ? TQI_WORD_WF_GET_FIELD : TQI_WORD_GET_FIELD;
            unsigned mask = 0;
            TqInternalId id = 0;
            bool zeroControl = false;
            f.host.handlers[word] = [&](void *q, void *p) {
                auto *r = static_cast<TqGetField12In *>(q);
                mask = r->returnMask;
                id = r->fieldId;
                static const TqControlStruct12 zero{};
                // The comparison covers the bytes of the whole block, so it holds just when the
                // request's control part was left entirely zero. That is what the wf call must
                // send, as it takes no control argument.
                zeroControl = std::memcmp(&r->control, &zero, sizeof zero) == 0;
                fill_field_reply(static_cast<TqGetField16Out *>(p), named);
                return 1;
            };
            TQIControlStruct control = fake::sample_control();
            TQStatusList status{};
            FieldOuts o;
            // The id 4000000000 is above 2147483647, so handling it as a signed 32-bit number
            // would turn it into -294967296 and show up in the request or in the name made from
            // it. The wf form has no properties out.
            const unsigned r =
                wf ? TQIWfGetField("Form", 4000000000u, o.name, &o.mapping, &o.type, &o.o1, &o.o2,
                                   &o.o3, &o.value, &o.perms, &o.limits, &o.display, &o.help,
                                   &o.time, o.owner, o.changer, &o.change, &status)
                   : TQIGetField(&control, "Form", 4000000000u, o.name, &o.mapping, &o.type, &o.o1,
                                 &o.o2, &o.o3, &o.value, &o.perms, &o.limits, &o.display, &o.help,
                                 &o.time, o.owner, o.changer, &o.change, &o.props, &status);
            EXPECT_EQ(r, 0u);
            // 511 is nine set bits, 2 to the 9th minus 1. Both forms expect the same value
            // although just one passes a properties out, so asking for properties adds no bit
            // here.
            EXPECT_EQ(mask, 511u);
            EXPECT_EQ(id, 4000000000u);
            EXPECT_EQ(zeroControl, wf);
            if (wf) {
                // The wf call goes straight to the host procedure: no control check and no begin
                // or end event around it. The local control block is never passed to it, so its
                // cacheId keeps 11.
                EXPECT_EQ(f.host.take(), (std::vector<Event>{{Ev::kProc, static_cast<int>(word)}}));
                EXPECT_EQ(control.cacheId, 11);
            } else {
                // The other form runs inside the hooks, and the cacheId of 5 from the reply
                // replaces the caller's 11.
                EXPECT_EQ(f.host.take(), fake::hooked_trace(word, TQI_CALL_GET_FIELD));
                EXPECT_EQ(control.cacheId, 5);
                ASSERT_EQ(o.props.count, 1u);
                EXPECT_EQ(o.props.items[0].prop, 12u);
            }
            // An unterminated name is cut at 254 bytes; an empty one is the id
            // in decimal (the whole 32-bit id).
            EXPECT_EQ(std::string(o.name), named ? std::string(254, 'F') : "4000000000");
            EXPECT_EQ(std::string(o.owner), "Owner");
            EXPECT_EQ(std::string(o.changer), std::string(254, 'L'));
            EXPECT_EQ(o.mapping.mappingType, 1u);
            EXPECT_EQ(o.type, 4u);
            EXPECT_EQ(o.o1 + o.o2 + o.o3, 6u);
            EXPECT_STREQ(o.value.u.charVal, "default");
            ASSERT_EQ(o.perms.count, 1u);
            EXPECT_EQ(o.perms.items[0].groupId, 77u);  // the second permission list
            EXPECT_EQ(o.limits.u.intLimits.low, -5);
            EXPECT_STREQ(o.help, "help");  // terminated within its count
            EXPECT_STREQ(o.change, "change");
            EXPECT_EQ(o.time, 99);
            // The host's own entry is handed on although the call returned 0, so a caller has to
            // free the list after a success as well.
            ASSERT_EQ(status.count, 1u);
            EXPECT_EQ(status.items[0].messageNum, 70);
            FreeTQStatusList(&status, 0);
        }
    }
}

// Every out null while the host fills everything: mask 0, nothing leaks.
TEST(TqiFieldCalls, GetFieldWithoutOutsReleasesTheReply) {
    fake::Fixture f;
    f.install_resolved();
    // Starts at a value the call cannot be expected to send, so the 0 checked below must come from
    // the request and not from a handler that never ran.
    unsigned mask = 99;
    f.host.handlers[TQI_WORD_GET_FIELD] = [&](void *q, void *p) {
        mask = static_cast<TqGetField12In *>(q)->returnMask;
        // The host fills the reply regardless of the mask. With no out to take the members over,
        // the call itself has to release them all, including both permission lists and the counted
        // texts.
        fill_field_reply(static_cast<TqGetField16Out *>(p), true);
        return 1;
    };
    TQStatusList status{};
    EXPECT_EQ(TQIGetField(nullptr, "Form", 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, &status),
              0u);
    EXPECT_EQ(mask, 0u);
    FreeTQStatusList(&status, 0);
}

// A full set of valid arguments for a change. The lists and the default value point at arrays
// inside the object itself, so pass it by reference: a copy would still point into the first
// object. Nothing here is on the heap, so the free functions must not be applied to its lists.
struct SetArgs {
    TQFieldMappingStruct mapping{};
    unsigned option = 1, mode = 2, third = 3;
    // Exactly seven letters and the terminator.
    char text[8] = "default";
    TQValueStruct value{};
    TqPermissionStruct permItems[1] = {{3, 1}};
    TQPermissionList perms{1, permItems};
    TQFieldLimitStruct limits{};
    TQDisplayInstanceList display{};
    TqPropStruct propItems[1] = {};
    TQPropList props{1, propItems};
    SetArgs() {
        mapping.mappingType = 2;
        value.dataType = TQ_DATA_TYPE_CHAR;
        value.u.charVal = text;
        limits.dataType = TQ_DATA_TYPE_INTEGER;
        propItems[0].prop = 5;
        propItems[0].value.dataType = TQ_DATA_TYPE_INTEGER;
    }
};

// Runs a table of calls that either reach the host with a given change mask or are refused with a
// given entry. Each row starts from the valid arguments and spoils at most one of them, so the
// expected entry has a single cause.
TEST(TqiFieldCalls, SetFieldMaskChecksAndRefusal) {
    struct SetCase {
        const char *what;
        std::function<unsigned(SetArgs &, TQIControlStruct *, TQStatusList *)> run;
        // Left at 0 in refused rows, where it is not compared.
        unsigned mask;          // expected mask when the host is called
        // 0 means that the call must succeed; it selects which half of the checks runs.
        int refusal;            // else the entry number (type 2; 54 type 1)
    };
    // One character over the limit: the create test below accepts a character default of 255 and
    // refuses 256 with the same number, 180.
    const std::string longText(256, 'c');
    const std::vector<SetCase> table = {
        {"everything",
         [](SetArgs &a, TQIControlStruct *c, TQStatusList *s) {
             // All fourteen low bits are expected, 2 to the 14th minus 1 = 16383. The later rows
             // show two of them alone: the default value is 8, bit 3, and the properties are 8192,
             // bit 13.
             return TQISetField(c, "Form", 8, "New", &a.mapping, &a.option, &a.mode, &a.third,
                                &a.value, &a.perms, &a.limits, &a.display, "h", "o", "c", 1,
                                &a.props, s);
         },
         16383, 0},
        {"properties alone are a change",
         [](SetArgs &a, TQIControlStruct *c, TQStatusList *s) {
             return TQISetField(c, "Form", 8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &a.props, s);
         },
         8192, 0},
        {"a text value without text is sent as none",
         [](SetArgs &a, TQIControlStruct *c, TQStatusList *s) {
             // The pointer to the value is still given, so bit 3 is set, but the request must
             // carry data type 0 rather than a character type with a null text.
             a.value.u.charVal = nullptr;
             return TQISetField(c, "Form", 8, nullptr, nullptr, nullptr, nullptr, nullptr, &a.value,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, s);
         },
         8, 0},
        {"nothing to change",
         [](SetArgs &, TQIControlStruct *c, TQStatusList *s) {
             // The 1 near the end is a plain argument and not a change in itself: with all the
             // pointers null the mask has nothing to report, and the call ends with entry 54.
             return TQISetField(c, "Form", 8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, s);
         },
         0, 54},
        {"option 0",
         [](SetArgs &a, TQIControlStruct *c, TQStatusList *s) {
             // The mode is given and valid, so 118 can come from the option alone. This row and
             // the next probe both ends: 0 is below the accepted values and 5 above them.
             a.option = 0;
             return TQISetField(c, "Form", 8, nullptr, nullptr, &a.option, &a.mode, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, s);
         },
         0, 118},
        {"option 5",
         [](SetArgs &a, TQIControlStruct *c, TQStatusList *s) {
             a.option = 5;
             return TQISetField(c, "Form", 8, nullptr, nullptr, &a.option, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, s);
         },
         0, 118},
        {"create mode 3",
         [](SetArgs &a, TQIControlStruct *c, TQStatusList *s) {
             // The option stays at its valid 1, so the call gets past that check and stops at the
             // mode.
             a.mode = 3;
             return TQISetField(c, "Form", 8, nullptr, nullptr, &a.option, &a.mode, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, s);
         },
         0, 119},
        {"character default of 256",
         [longText](SetArgs &a, TQIControlStruct *c, TQStatusList *s) {
             // The lambda holds its own copy of the text, so the pointer is good as long as the
             // table is. The cast is needed because the member is not const.
             a.value.u.charVal = const_cast<char *>(longText.c_str());
             return TQISetField(c, "Form", 8, nullptr, nullptr, nullptr, nullptr, nullptr, &a.value,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, s);
         },
         0, 180},
    };
    for (const SetCase &sc : table) {
        SCOPED_TRACE(sc.what);
        fake::Fixture f;
        f.install_resolved();
        // A member-by-member copy of the request: its pointers may be compared after the call, but
        // what they point at belongs to the request. That is why the handler itself reads the
        // texts and the default value into locals.
        TqSetField16In seen{};
        std::string name, help;
        bool valueCopied = false;
        f.host.handlers[TQI_WORD_SET_FIELD] = [&](void *q, void *) {
            auto *r = static_cast<TqSetField16In *>(q);
            seen = *r;
            // A null pointer is recorded as "(null)", so the later check for an empty string also
            // proves that the request carried a real empty text.
            name = r->fieldName ? r->fieldName : "(null)";
            help = r->helpText ? r->helpText : "(null)";
            valueCopied = r->defaultValue.dataType == TQ_DATA_TYPE_CHAR &&
                          r->defaultValue.u.charVal != nullptr &&
                          std::string(r->defaultValue.u.charVal) == "default";
            return 1;
        };
        // Built anew for each row, since several rows overwrite a member and would otherwise spoil
        // the arguments of the rows after them.
        SetArgs a;
        TQIControlStruct control = fake::sample_control();
        TQStatusList status{};
        const unsigned r = sc.run(a, &control, &status);
        const auto events = f.host.take();
        if (sc.refusal == 0) {
            EXPECT_EQ(r, 0u);
            std::vector<Event> want = fake::hooked_trace(TQI_WORD_SET_FIELD, TQI_CALL_SET_FIELD);
            // The definition-change check sits between the control check and the begin event. The
            // plain trace lacks it, so it goes in at index 1, giving control, allowed, begin,
            // procedure, end.
            want.insert(want.begin() + 1, {Ev::kAllowed, TQI_CALL_SET_FIELD});
            EXPECT_EQ(events, want);
            EXPECT_EQ(seen.changeMask, sc.mask);
            EXPECT_EQ(seen.fieldId, 8u);
            if (sc.mask == 16383) {
                EXPECT_EQ(name, "New");
                EXPECT_EQ(help, "h");
                EXPECT_TRUE(valueCopied);
                EXPECT_EQ(seen.option1 + seen.option2 + seen.option3, 6u);
                EXPECT_EQ(seen.mapping.mappingType, 2u);
                // Different addresses show that the request works on copies of the caller's lists.
                // The addresses are compared and never followed, as the copies may be gone by now.
                EXPECT_NE(seen.permissions.items, a.perms.items);
                EXPECT_NE(seen.properties.items, a.props.items);
            } else {
                EXPECT_EQ(name, "");  // absent texts sent empty
                EXPECT_EQ(help, "");
            }
            if (sc.mask == 8) {
                // The mask still announces a default value, while type 0 says that it is none.
                EXPECT_EQ(seen.defaultValue.dataType, 0u);
            }
        } else {
            // Checked after the control block; the host procedure is not called.
            EXPECT_EQ(events, (std::vector<Event>{{Ev::kControl, 1, 2, 17}}));
            ASSERT_EQ(status.count, 1u);
            EXPECT_EQ(status.items[0].messageNum, sc.refusal);
            // The result follows the type of the entry: having nothing to change is type 1 and
            // returns 1, while a bad argument is type 2 and returns 2.
            EXPECT_EQ(status.items[0].messageType, sc.refusal == 54 ? 1u : 2u);
            EXPECT_EQ(r, sc.refusal == 54 ? 1u : 2u);
        }
        FreeTQStatusList(&status, 0);
    }
}

// Each row gives the arguments that vary and the entry they must lead to, with 0 for success. The
// id is both input and output: the host's new id replaces it after a success, and a refusal must
// leave it as it was.
TEST(TqiFieldCalls, CreateFieldChecksInOrderAndIdBack) {
    struct CreateCase {
        unsigned dataType, option, mode;
        // When false, a null pointer is passed for the id. By itself that leads to 178.
        bool idGiven;
        int valueType;  // -1: no default value
        size_t textLength;
        int refusal;
    };
    // The rows for 118 and 119 also lack the id, so they prove that option and mode are checked
    // before it. Data types 1 and 44 give 110, and 11 gives 111. A default whose type does not
    // suit the field gives 166, as with a type 4 value for a type 2 field, and 256 characters give
    // 180 for types 4 and 43.
    const std::vector<CreateCase> table = {
        {2, 1, 1, true, 1, 0, 0},     // integer field, default of type 1 passes
        {4, 4, 2, true, 4, 255, 0},   // a character default of 255 fits
        {4, 1, 1, true, -1, 0, 0},
        {4, 0, 1, false, -1, 0, 118},  // the option first
        {4, 1, 3, false, -1, 0, 119},
        {4, 1, 1, false, -1, 0, 178},
        {1, 1, 1, true, -1, 0, 110},
        {44, 1, 1, true, -1, 0, 110},
        {11, 1, 1, true, 2, 0, 111},
        {33, 1, 1, true, 0, 0, 0},
        {4, 1, 1, true, 4, 256, 180},
        {43, 1, 1, true, 43, 256, 180},
        {2, 1, 1, true, 4, 3, 166},
    };
    for (const CreateCase &cc : table) {
        SCOPED_TRACE(std::to_string(cc.dataType) + "/" + std::to_string(cc.refusal));
        fake::Fixture f;
        f.install_resolved();
        TqCreateField16In seen{};
        f.host.handlers[TQI_WORD_CREATE_FIELD] = [&](void *q, void *p) {
            seen = *static_cast<TqCreateField16In *>(q);
            // Not the id that was sent, so the caller's variable shows whether it was overwritten.
            static_cast<TqCreateField12Out *>(p)->fieldId = 536870999;
            return 1;
        };
        // Must outlive the call, since the default value below points into it and does not own it.
        std::string text(cc.textLength, 't');
        TQValueStruct value{};
        if (cc.valueType >= 0) {
            value.dataType = static_cast<unsigned>(cc.valueType);
            // Types 4 and 43 use the text member here; for the other types the zeroed value goes
            // in as it is.
            if (cc.valueType == 4 || cc.valueType == 43) value.u.charVal = text.data();
        }
        TqInternalId id = 536870913;
        TQStatusList status{};
        TQIControlStruct control = fake::sample_control();
        const unsigned r = TQICreateField(&control, "Form", cc.idGiven ? &id : nullptr, 1, "Name",
                                          nullptr, cc.dataType, cc.option, cc.mode, 7,
                                          cc.valueType >= 0 ? &value : nullptr, nullptr, nullptr,
                                          nullptr, "help", nullptr, nullptr, nullptr, &status);
        bool hostCalled = false;
        // Unlike the set test this does not compare the whole trace. It just finds out whether the
        // host procedure ran at all.
        for (const auto &e : f.host.take()) hostCalled |= e.kind == Ev::kProc;
        if (cc.refusal == 0) {
            EXPECT_EQ(r, 0u);
            EXPECT_TRUE(hostCalled);
            EXPECT_EQ(id, 536870999u);
            // The request carried the caller's id, 536870913, and the variable holds the host's
            // 536870999 only after the return.
            EXPECT_EQ(seen.fieldId, 536870913u);
            EXPECT_EQ(seen.idFlag, 1);
            EXPECT_EQ(seen.dataType, cc.dataType);
            EXPECT_EQ(seen.option1, cc.option);
            EXPECT_EQ(seen.option2, cc.mode);
            EXPECT_EQ(seen.option3, 7u);
            // No mapping was passed, so the request must hold type 0 rather than leftover bytes.
            EXPECT_EQ(seen.mapping.mappingType, 0u);
            EXPECT_STREQ(seen.helpText, "help");
        } else {
            EXPECT_EQ(r, 2u);
            EXPECT_FALSE(hostCalled);
            ASSERT_EQ(status.count, 1u);
            EXPECT_EQ(status.items[0].messageNum, cc.refusal);
            // A refused call must not touch the caller's id.
            EXPECT_EQ(id, 536870913u);
        }
        FreeTQStatusList(&status, 0);
    }
}

// Six runs: set, create and delete, each with the host forbidding and allowing the change. Both
// outcomes return 2 with one entry 9905, so the appended text and the trace of host calls are what
// tell the refusal from the failed procedure.
TEST(TqiFieldCalls, DefinitionChangeCheckAndFailureTexts) {
    struct Row {
        const char *name;
        unsigned word;
        int number;
        std::function<unsigned(TQStatusList *)> run;
    };
    // Static, so that the lambdas of the table can use them without a capture.
    static TqInternalId id = 9;
    static unsigned option = 1;
    const std::vector<Row> rows = {
        {"TQISetField", TQI_WORD_SET_FIELD, 13,
         [](TQStatusList *s) {
             return TQISetField(nullptr, "F", 1, "n", nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, s);
         }},
        {"TQICreateField", TQI_WORD_CREATE_FIELD, 14,
         [](TQStatusList *s) {
             return TQICreateField(nullptr, "F", &id, 0, "n", nullptr, 4, option, 1, 0, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s);
         }},
        {"TQIDeleteField", TQI_WORD_DELETE_FIELD, 43,
         [](TQStatusList *s) { return TQIDeleteField(nullptr, "F", 1, 2, s); }},
    };
    for (const Row &row : rows) {
        for (int allowed : {0, 1}) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(allowed));
            fake::Fixture f;
            f.install_resolved();
            // The answer that the fake host gives to the definition-change check.
            f.host.allowed = allowed;
            f.host.handlers[row.word] = [&row](void *, void *p) {
                // Host entries that a hooked call does not merge on failure.
                TqStatusList6 *replyStatus =
                    row.word == TQI_WORD_CREATE_FIELD
                        ? &static_cast<TqCreateField12Out *>(p)->status
                        : &static_cast<TqStatusOnly12Out *>(p)->status;
                fake::set_status(replyStatus, {{1, 60}});
                return 0;
            };
            TQStatusList status{};
            EXPECT_EQ(row.run(&status), 2u);
            // One entry, and not the host's 60: after a failed procedure the caller gets 9905 with
            // the name of the call alone.
            ASSERT_EQ(status.count, 1u);
            EXPECT_EQ(status.items[0].messageNum, 9905);
            EXPECT_EQ(appended(status, 0),
                      allowed ? std::string(row.name)
                              : std::string(row.name) +
                                    " - Cache Changing call from a Non-Admin thread");
            bool hostCalled = false;
            for (const auto &e : f.host.take()) hostCalled |= e.kind == Ev::kProc;
            // A forbidden change must stop before the host procedure; an allowed one reaches it
            // and fails there.
            EXPECT_EQ(hostCalled, allowed == 1);
            FreeTQStatusList(&status, 0);
        }
    }
}

// First the three list calls without their out, then the same calls done properly. The handlers
// are installed before either part, so error 105 cannot be due to a host that has no answer.
TEST(TqiFieldCalls, ListCallsNeedTheirOut) {
    fake::Fixture f;
    f.install_resolved();
    TqGetListField17In seen{};
    bool zeroControl = false;
    // One handler body serves both words. It writes to locals declared outside the loop, so these
    // show the latest call, whichever of the two it was.
    for (unsigned word : {TQI_WORD_GET_LIST_FIELD, TQI_WORD_WF_GET_LIST_FIELD}) {
        f.host.handlers[word] = [&](void *q, void *p) {
            seen = *static_cast<TqGetListField17In *>(q);
            static const TqControlStruct12 zero{};
            zeroControl = std::memcmp(&seen.control, &zero, sizeof zero) == 0;
            auto *rep = static_cast<TqGetListField12Out *>(p);
            // The array passes from the reply to the caller's list, which the test then frees with
            // FreeTQInternalIdList.
            rep->ids = {1, static_cast<TqInternalId *>(std::calloc(1, sizeof(TqInternalId)))};
            rep->ids.items[0] = 536870913;
            return 1;
        };
    }
    f.host.handlers[TQI_WORD_GET_LIST_FIELD_NAME] = [&](void *q, void *p) {
        auto *rep = static_cast<TqGetListFieldName15Out *>(p);
        rep->fieldNames = {1, static_cast<TqNameType15 *>(std::calloc(1, sizeof(TqNameType15)))};
        std::strcpy(rep->fieldNames.items[0], "Status");
        // The names call has no properties argument, so the request must hold an empty list. A
        // count other than 0 makes the fake host fail, and the call below would then not return 0.
        return static_cast<TqGetListFieldName17In *>(q)->properties.count == 0;
    };
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    EXPECT_EQ(TQIGetListField(&control, "F", 3, 100, nullptr, nullptr, &status), 2u);
    EXPECT_EQ(numbers(status), std::vector<int>{105});
    FreeTQStatusList(&status, 0);
    EXPECT_EQ(TQIWfGetListField("F", 3, 100, nullptr, &status), 2u);
    EXPECT_EQ(numbers(status), std::vector<int>{105});
    FreeTQStatusList(&status, 0);
    EXPECT_EQ(TQIGetListFieldName(&control, "F", nullptr, &status), 2u);
    EXPECT_EQ(numbers(status), std::vector<int>{105});
    FreeTQStatusList(&status, 0);
    // Forgets what the three refused calls recorded, so that the exact trace further down starts
    // at the first good call.
    f.host.take();

    TqPropStruct propItems[1] = {};
    TQPropList props{1, propItems};
    TQInternalIdList ids{};
    EXPECT_EQ(TQIGetListField(&control, "F", 3, 100, &props, &ids, &status), 0u);
    EXPECT_EQ(seen.fieldTypeMask, 3u);
    EXPECT_EQ(seen.changedSince, 100);
    // The same address: this call lends the caller's array to the request, where TQISetField
    // copies it. The array must therefore stay in place until the call returns.
    EXPECT_EQ(seen.properties.items, propItems);  // shared
    EXPECT_FALSE(zeroControl);
    ASSERT_EQ(ids.count, 1u);
    FreeTQInternalIdList(&ids, 0);
    EXPECT_EQ(TQIWfGetListField("F", 3, 100, &ids, &status), 0u);
    // The same flag was false after the call with a control block; the wf handler run has
    // overwritten it.
    EXPECT_TRUE(zeroControl);
    EXPECT_EQ(ids.count, 1u);
    FreeTQInternalIdList(&ids, 0);
    // Four events for the call with a control block and a single one for the wf call. The names
    // call comes after this take and so is not part of the trace.
    EXPECT_EQ(f.host.take(),
              (std::vector<Event>{{Ev::kControl, 1, 2, 17}, {Ev::kBegin, 1, 15},
                                  {Ev::kProc, TQI_WORD_GET_LIST_FIELD}, {Ev::kEnd, 1},
                                  {Ev::kProc, TQI_WORD_WF_GET_LIST_FIELD}}));
    TQNameList names{};
    EXPECT_EQ(TQIGetListFieldName(&control, "F", &names, &status), 0u);
    ASSERT_EQ(names.count, 1u);
    EXPECT_STREQ(names.items[0], "Status");
    FreeTQNameList(&names, 0);
}

TQTextStringList no_texts() { return {0, nullptr}; }

// Three calls over one handler: without the existence out, with that out alone, and with every out
// given.
TEST(TqiFieldCalls, GetMultipleFieldsMaskAndLists) {
    fake::Fixture f;
    f.install_resolved();
    unsigned mask = 0;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_FIELDS] = [&](void *q, void *p) {
        auto *r = static_cast<TqGetMultipleFields12In *>(q);
        mask = r->returnMask;
        auto *rep = static_cast<TqGetMultipleFields16Out *>(p);
        rep->exists = {1, static_cast<TqBoolean *>(std::calloc(1, 1))};
        rep->exists.items[0] = 1;
        rep->helpTexts = {1, static_cast<TqTextString *>(std::calloc(1, sizeof(TqTextString)))};
        rep->helpTexts.items[0].bytes = fake::owned("help");
        // Counts the terminator, four letters and one NUL; the change text below does the same
        // with 2 for its single letter.
        rep->helpTexts.items[0].length = 5;
        rep->owners = {1, static_cast<TqAccessNameType15 *>(std::calloc(1, sizeof(TqAccessNameType15)))};
        std::strcpy(rep->owners.items[0], "Owner");
        rep->permissions = {1, static_cast<TqPermissionList *>(std::calloc(1, sizeof(TqPermissionList)))};
        // Two elements here against one in the first permission list, so the count handed back
        // tells which of them was used.
        rep->permissions2 = {2, static_cast<TqPermissionList *>(std::calloc(2, sizeof(TqPermissionList)))};
        rep->changeTexts = {1, static_cast<TqTextString *>(std::calloc(1, sizeof(TqTextString)))};
        rep->changeTexts.items[0].bytes = fake::owned("c");
        rep->changeTexts.items[0].length = 2;
        return 1;
    };
    TqInternalId idItems[1] = {536870913};
    TQInternalIdList fieldIds{1, idItems};
    TQStatusList status{};
    // No existence out: 292, nothing called.
    EXPECT_EQ(TQIGetMultipleFields(nullptr, "F", &fieldIds, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &status),
              2u);
    // The existence flags are the one out that is required, hence a number of their own instead of
    // the 105 of the list calls.
    EXPECT_EQ(numbers(status), std::vector<int>{292});
    FreeTQStatusList(&status, 0);
    // Only the existence flags: mask 0, the rest of the reply released.
    TQBooleanList exists{};
    EXPECT_EQ(TQIGetMultipleFields(nullptr, "F", &fieldIds, &exists, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &status),
              0u);
    // The existence flags have no bit in the mask: they come back although the request asked for
    // nothing else.
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(exists.count, 1u);
    // Released before the same variable is passed in again, or the first array would be lost when
    // the call fills the list.
    FreeTQBooleanList(&exists, 0);
    // Every out.
    TQInternalIdList ids{};
    TQNameList names{};
    TQFieldMappingList mappings{};
    // Four lists of the same type, passed one by one as four neighbouring outs.
    TQUnsignedIntList u[4] = {};
    TQValueList values{};
    TQPermissionListList perms{};
    TQFieldLimitList limits{};
    TQDisplayInstanceListList displays{};
    TQTextStringList help = no_texts(), change = no_texts();
    TQTimestampList times{};
    TQAccessNameList owners{}, changers{};
    TQPropListList props{};
    EXPECT_EQ(TQIGetMultipleFields(nullptr, "F", &fieldIds, &exists, &ids, &names, &mappings, &u[0],
                                   &u[1], &u[2], &u[3], &values, &perms, &limits, &displays, &help,
                                   &times, &owners, &changers, &change, &props, &status),
              0u);
    // Bits 0 to 15 and bit 17, which is 0x2FFFF or 196607. Bit 16 is already clear in that
    // constant, and the second term spells out that it must not be requested. The seventeen set
    // bits match the seventeen outs given besides the existence flags.
    EXPECT_EQ(mask, 0x2FFFFu & ~0x10000u);
    ASSERT_EQ(help.count, 1u);
    EXPECT_STREQ(help.items[0], "help");
    ASSERT_EQ(change.count, 1u);
    EXPECT_STREQ(change.items[0], "c");
    ASSERT_EQ(owners.count, 1u);
    EXPECT_STREQ(owners.items[0], "Owner");
    EXPECT_EQ(perms.count, 2u);  // the second permission lists
    // Frees the lists that the fake host filled; it left the others empty, so they hold nothing to
    // release.
    FreeTQBooleanList(&exists, 0);
    FreeTQTextStringList(&help, 0);
    FreeTQTextStringList(&change, 0);
    FreeTQAccessNameList(&owners, 0);
    FreeTQPermissionListList(&perms, 0);
    FreeTQStatusList(&status, 0);
}

// Each allocation of the copying calls failing in turn: a failing copy
// ends the call with 300 before the host is called; nothing leaks.
TEST(TqiFieldCalls, AllocationFailureAtEachCopy) {
    fake::Fixture f;
    f.install_resolved();
    // Each handler reports success and leaves the reply empty, so an error can only arise on the
    // way to the host, while the arguments are copied.
    for (unsigned w : {TQI_WORD_SET_FIELD, TQI_WORD_CREATE_FIELD, TQI_WORD_GET_MULTIPLE_FIELDS})
        f.host.handlers[w] = [](void *, void *) { return 1; };
    // Shared by all the runs of the sweep, which works because the calls copy these arguments and
    // do not change them.
    SetArgs a;
    TqInternalId idItems[2] = {1, 2};
    TQInternalIdList fieldIds{2, idItems};
    TqInternalId id = 5;
    const std::vector<std::pair<const char *, std::function<unsigned(TQStatusList *)>>> calls = {
        {"SetField", [&](TQStatusList *s) {
             return TQISetField(nullptr, "F", 8, "New", &a.mapping, &a.option, &a.mode, &a.third,
                                &a.value, &a.perms, &a.limits, &a.display, "h", "o", "c", 1,
                                &a.props, s);
         }},
        {"CreateField", [&](TQStatusList *s) {
             // No texts are passed besides the names, so the copies under test are those of the
             // default value and the lists. The default is a character value on a field of data
             // type 4, which gets past the type check.
             return TQICreateField(nullptr, "F", &id, 0, "n", nullptr, 4, 1, 1, 0, &a.value,
                                   &a.perms, &a.limits, &a.display, nullptr, nullptr, nullptr,
                                   &a.props, s);
         }},
        {"GetMultipleFields", [&](TQStatusList *s) {
             // A new list for each run. The host's empty reply puts nothing in it, so there is
             // nothing to free.
             TQBooleanList exists{};
             return TQIGetMultipleFields(nullptr, "F", &fieldIds, &exists, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, s);
         }},
    };
    for (const auto &[name, call] : calls) {
        // A sweep in which no copy failed would prove nothing, so each call must account for at
        // least one.
        EXPECT_GE(fake::copy_failure_sweep(f.host, name, 40, call), 1u) << name;
    }
}

}  // namespace
