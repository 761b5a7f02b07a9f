// Escalation, active-link, view and overlay messages: encodings against
// bytes computed in Python for the members that move between layouts,
// change kind or follow the status list; the escalation time's kinds in
// every mode; name, owner and locale bounds by layout; fixed names read
// within their arrays; counted texts handed on terminated; deep qualifiers;
// and the layout each call and direction uses for every peer version.
// Truncated and hostile input of every layout is tested with the other
// messages (test_messages.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "codec_check.h"
#include "message_codecs.h"
#include "message_fixture.h"
#include "message_layouts.h"

namespace {

using namespace msgfix;

// Memory forms fixed by the layouts.
static_assert(sizeof(TqEscalationTmStruct) == 20, "the member follows the kind directly");
// The kind takes bytes 0 to 3 and the union the other 16, so the four numbers of a day time fill
// the union and an interval uses just its start.
static_assert(offsetof(TqEscalationTmStruct, u) == 4);
static_assert(std::is_same_v<TqOverlaidStruct, TqOverlaidStruct17>);
// Reply texts are counted structs and request texts are plain pointers, so the builders below use
// counted() for Out types and text() for In types.
static_assert(std::is_same_v<decltype(TqGetActiveLink15Out::helpText), TqTextString>);
static_assert(std::is_same_v<decltype(TqSetActiveLink15In::helpText), char *>);
// An owner of 255 bytes holds 254 characters and a terminator, while one of 31 bytes may be filled
// to its last byte and then has no terminator. The bounds of 254 and 31 tested below follow from
// this.
static_assert(sizeof(TqGetActiveLink15Out::owner) == 255 && sizeof(TqGetActiveLink11Out::owner) == 31);
static_assert(sizeof(TqGetVUI17Out::viewName) == 255 && sizeof(TqGetVUI17Out::locale) == 65);
// The locale array of a reply grows from 16 to 65 bytes between these layouts, while the bounds
// test still expects a request locale of more than 16 characters to be refused in layout 17.
static_assert(sizeof(TqGetVUI11Out::locale) == 16);
static_assert(std::is_same_v<decltype(TqGetEscalation6Out::schema), TqNameType>);
static_assert(std::is_same_v<decltype(TqSetEscalation6In::schema), char *>);
// Layouts 2 and 3 share one list type in both directions, so their cases can all point at
// kDisplay. The first layout carries a single display of another type instead, which alDisplay()
// builds.
static_assert(std::is_same_v<decltype(TqGetActiveLink3Out::displays), TqDisplayList>);
static_assert(std::is_same_v<decltype(TqGetActiveLink2Out::displays), TqDisplayList>);
static_assert(std::is_same_v<decltype(TqSetActiveLink2In::displays), TqDisplayList>);
static_assert(std::is_same_v<decltype(TqCreateActiveLink2In::displays), TqDisplayList>);
static_assert(std::is_same_v<decltype(TqCreateActiveLinkIn::display), TqActiveLinkDisplayStruct>);

// The name of a case is also its key in the Python output, so renaming a case means renaming its
// expected bytes as well.
const Bytes &golden(const std::string &name) { return golden_case("workflow_messages.py", name); }

// The length leaves out the terminator: counted("help") has length 4.
TqTextString counted(const char *s) { return {static_cast<unsigned>(std::strlen(s)), text(s)}; }

// Kind 1 goes with the interval. Several tests rely on the values here: one reads 300 back, and
// another looks for the kind byte 1 at a computed place in a message.
TqEscalationTmStruct every300() {
    TqEscalationTmStruct t{};
    t.kind = 1;
    t.u.interval = 300;
    return t;
}
TqEscalationTmStruct day() {
    TqEscalationTmStruct t{};
    t.kind = 2;
    // The negative second number shows whether the sign survives, as it travels as FF FF FF FE.
    // The last number, 4, is read back later to prove that the whole member was decoded.
    t.u.day = {1, -2, 3, 4};
    return t;
}

// The two lists differ in length as well as content, so layout 15, which carries both, cannot swap
// or merge them unnoticed.
TqInternalId kIds[] = {5}, kAdded[] = {1, 2};
TqActiveLinkDisplayStruct alDisplay() {
    TqActiveLinkDisplayStruct d{};
    d.number1 = 1;
    put(d.name, "Label");
    // Each number has its own value, so two members encoded in the wrong order change the bytes.
    d.signedNumber1 = -1, d.signedNumber2 = 2, d.number2 = 3;
    return d;
}
// It is filled by cases(), and the builders store its address, so it has to be set before a
// message that points at it is encoded.
TqDisplayStruct kDisplay;
// Lengths 1 and 2 need three and two bytes of padding, so the list also covers the padding between
// its elements.
TqTextString kSchemas[] = {{1, text("A")}, {2, text("Bb")}};
TqTextStringList kSchemaList = {2, kSchemas};
TqPropStruct kProp;

// The common members of active-link replies and requests of one generation.
template <class M> void al_common(M &m) {
    // The list borrows a static array. That is fine for encoding, since encoded() frees just the
    // outer block, but such a message must not be passed to free mode.
    m.ids = {1, kIds};
    m.bitMask = 0x10;
    // The value is 0x20000001, whose first and last bytes differ, so a wrong byte order would
    // show.
    m.fieldId = 536870913;
}

// A case of a type without a control block.
template <class M, class F> Case plain(const char *name, int (*codec)(XDR *, M *), F build) {
    // The message type is deduced from the codec, so the size, the cast in the builder and the
    // codec always agree even though the case stores them untyped. The builder expects a zeroed
    // block and sets just the members that matter.
    return {name, reinterpret_cast<xdrproc_t>(codec), sizeof(M), [build](void *p) { build(*static_cast<M *>(p)); }};
}

// 254 characters are the longest text that a 255-byte array can hold with its terminator.
const std::string kB254(254, 'b');
// These are arrays of rows because the list members point at whole rows. Static storage leaves the
// bytes behind each text zero.
char names15[3][255], owners255[1][255], lcb255[1][255], trail255[1][255], alName[1][255];
TqEscalationTmStruct kTimes[3];
// The list of three uses all the entries, while the replies for one object take a count of 1 and
// so see just the first.
TqBoolean kExists[] = {1, 1, 0};
unsigned kOrder[] = {10}, kMask[] = {0x10}, kOne[] = {1}, kThree[] = {3};
TqInternalId kField1[] = {536870913}, kField2[] = {7};
TqTimestamp kWhen[] = {1700000000};
TqInternalIdList kIdLists[] = {{1, kIds}};
// One zeroed element stands for an object that has nothing of this kind. A list of no elements
// would encode other bytes, as its count would be 0 instead of 1.
TqWorkflowConnectStruct8 kNoWorkflow[1];
TqQualifierStruct8 kNoQuery[1];
TqActiveLinkActionList14 kNoActions[1];
TqActiveLinkActionList8 kNoFirstActions[1];
char owners31[1][31], lcb31[1][31];
// kEmpty is a counted text with no block at all: length 0 with a null pointer, which must encode
// as an empty text.
TqTextString kHelp[] = {{1, text("h")}}, kEmpty[] = {{0, nullptr}};
TqPropList kNoProps[1];

// The builders point into the static objects above, so those are filled first. A second call
// writes the same values again, so the cases kept by case_named() stay valid when another test
// calls this.
std::vector<Case> cases() {
    kDisplay = {};
    put(kDisplay.name1, "Label");
    // The numbers run from 1 to 7 with one of them negative, so a swapped pair or a lost sign
    // changes the bytes.
    kDisplay.number1 = 1, kDisplay.number2 = 2, kDisplay.number3 = 3, kDisplay.number4 = 4, kDisplay.number5 = 5;
    kDisplay.signedNumber1 = -6, kDisplay.signedNumber2 = 7;
    kProp.prop = 7;
    kProp.value.dataType = 2;
    kProp.value.u.intVal = 5;
    put(names15[0], "E1"), put(names15[1], "E2"), put(names15[2], "E3");
    put(owners255[0], "Admin"), put(lcb255[0], "Bob"), put(trail255[0], "Trail"), put(alName[0], "AL");
    put(owners31[0], "Admin"), put(lcb31[0], "Bob");
    // The three kinds stand in order at index 0, 1 and 2. The decoding test reads index 1 as an
    // interval and index 2 as a day.
    kTimes[0] = {}, kTimes[1] = every300(), kTimes[2] = day();
    return {
        plain("escalation_time0", xdr_TqEscalationTmStruct, [](auto &m) { m.kind = 0; }),
        plain("escalation_time1", xdr_TqEscalationTmStruct, [](auto &m) { m = every300(); }),
        plain("escalation_time2", xdr_TqEscalationTmStruct, [](auto &m) { m = day(); }),
        plain("escalation_times3", xdr_TqEscalationTmList, [](auto &m) { m = {3, kTimes}; }),
        make("get_escalation3", xdr_TqGetEscalation3Out, [](auto &m) {
            m.time = day();
            put(m.schema, "Tickets");
            m.enable = 1;
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
            m.changeDiary = counted("diary");
            m.status = two_entries();
        }),
        make("get_escalation6", xdr_TqGetEscalation6Out, [](auto &m) {
            m.time = every300();
            put(m.schema, "Tickets");
            m.enable = 1;
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
            m.status = two_entries();
        }),
        make("get_escalation14", xdr_TqGetEscalation14Out, [](auto &m) {
            m.time = day();
            // Type 1 selects the schemaList member of the union. Its two names, A and Bb, are read
            // back by the test of terminated texts.
            m.workflow.type = 1;
            m.workflow.u.schemaList = &kSchemaList;
            m.helpText = counted("h");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
            m.changeDiary = counted("diary");
            m.status = two_entries();
        }),
        make("get_multiple_escalations15", xdr_TqGetMultipleEscalations15Out, [](auto &m) {
            // The three counts must agree. A later test takes this case and sets the count of
            // times to 2, which must fail, and then to 0, which must pass.
            m.exists = {3, kExists};
            m.names = {3, names15};
            m.times = {3, kTimes};
        }),
        make("set_escalation15_null", xdr_TqSetEscalation15In, [](auto &m) {
            // The new name and the other texts stay null on purpose, to show what null becomes
            // after decoding. The test of unknown kinds also computes the place of the time from
            // this name of two characters and the empty new name, so a change here moves that
            // place.
            m.name = text("E1");
            m.changeMask = 2;
            m.time = every300();
            m.enable = 1;
        }),
        make("set_escalation6", xdr_TqSetEscalation6In, [](auto &m) {
            m.name = text("E1"), m.changeMask = 1, m.newName = text("E2");
            m.schema = text("Tickets");
            m.enable = 1;
            m.helpText = text("help"), m.owner = text("Admin"), m.changeDiary = text("diary");
        }),
        make("create_escalation3", xdr_TqCreateEscalation3In, [](auto &m) {
            m.name = text("E1");
            m.time = day();
            m.schema = text("Tickets");
            m.owner = text("Admin");
        }),
        make("get_active_link1", xdr_TqGetActiveLinkOut, [](auto &m) {
            put(m.schema, "Tickets");
            al_common(m);
            // The first layout has one display as a direct member, so there is no count in front
            // of it.
            m.display = alDisplay();
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            // The same two entries are set as in the later layouts, but the status list of this
            // one does not carry the appended text, so it decodes as null.
            m.status = two_entries();
        }),
        make("get_active_link2", xdr_TqGetActiveLink2Out, [](auto &m) {
            m.order = 10;
            put(m.schema, "Tickets");
            al_common(m);
            m.displays = {1, &kDisplay};
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
            m.status = two_entries();
        }),
        make("get_active_link3", xdr_TqGetActiveLink3Out, [](auto &m) {
            m.order = 10;
            put(m.schema, "Tickets");
            al_common(m);
            m.displays = {1, &kDisplay};
            m.enable = 1;
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
            m.status = two_entries();
        }),
        make("get_active_link6", xdr_TqGetActiveLink6Out, [](auto &m) {
            m.order = 10;
            put(m.schema, "Tickets");
            al_common(m);
            // The second field id differs from the one set by al_common(), so the two cannot trade
            // places unnoticed.
            m.fieldId2 = 7, m.enable = 1;
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
            m.status = two_entries();
        }),
        make("get_active_link14", xdr_TqGetActiveLink14Out, [](auto &m) {
            m.order = 10;
            al_common(m);
            m.fieldId2 = 7, m.enable = 1;
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
            m.status = two_entries();
            m.optionWord = 3;
            put(m.trailingName, "Trail");
        }),
        make("get_active_link15", xdr_TqGetActiveLink15Out, [](auto &m) {
            m.order = 10;
            // Two ids here and one id in the list set by al_common() let the decoding test tell
            // the two lists apart by their counts.
            m.addedIds = {2, kAdded};
            al_common(m);
            m.fieldId2 = 7, m.enable = 1;
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            // This fills the array up to its terminator, so the longest name that fits is encoded,
            // decoded and compared in full. The trailing name stays unset and must come back as an
            // empty text.
            put(m.owner, "Admin"), put(m.lastChangedBy, kB254.c_str());
            m.status = two_entries();
            m.optionWord = 3;
        }),
        make("get_multiple_active_links", xdr_TqGetMultipleActiveLinksOut, [](auto &m) {
            // This reply describes one object, so each list below has exactly one element, even
            // where that element is empty.
            m.exists = {1, kExists};
            m.names = {1, alName};
            m.orders = {1, kOrder};
            m.workflows = {1, kNoWorkflow};
            m.ids = {1, kIdLists};
            m.bitMasks = {1, kMask};
            m.fieldIds = {1, kField1}, m.fieldIds2 = {1, kField2};
            m.enables = {1, kOne};
            m.queries = {1, kNoQuery};
            // Both members borrow the same empty element, since encoding leaves the message as it
            // is.
            m.actionLists = {1, kNoFirstActions}, m.elseActionLists = {1, kNoFirstActions};
            m.helpTexts = {1, kHelp};
            m.changeTimes = {1, kWhen};
            m.owners = {1, owners31}, m.lastChangedBy = {1, lcb31};
            m.changeDiaries = {1, kEmpty};
            m.props = {1, kNoProps};
        }),
        make("get_multiple_active_links14", xdr_TqGetMultipleActiveLinks14Out, [](auto &m) {
            m.exists = {1, kExists};
            m.names = {1, alName};
            m.orders = {1, kOrder};
            m.workflows = {1, kNoWorkflow};
            m.ids = {1, kIdLists};
            m.bitMasks = {1, kMask};
            m.fieldIds = {1, kField1}, m.fieldIds2 = {1, kField2};
            m.enables = {1, kOne};
            m.queries = {1, kNoQuery};
            m.actionLists = {1, kNoActions}, m.elseActionLists = {1, kNoActions};
            m.helpTexts = {1, kHelp};
            m.changeTimes = {1, kWhen};
            // The owner rows are 255 bytes wide here and 31 in the case before. A row of the wrong
            // width does not compile, because a pointer to a row carries its width in its type.
            m.owners = {1, owners255}, m.lastChangedBy = {1, lcb255};
            m.changeDiaries = {1, kEmpty};
            m.props = {1, kNoProps};
            m.optionWords = {1, kThree};
            m.trailingNames = {1, trail255};
        }),
        make("set_active_link1", xdr_TqSetActiveLinkIn, [](auto &m) {
            m.name = text("AL"), m.changeMask = 1, m.newName = text("AL2");
            m.schema = text("Tickets");
            al_common(m);
            m.display = alDisplay();
            m.helpText = text("help");
        }),
        make("set_active_link2", xdr_TqSetActiveLink2In, [](auto &m) {
            m.name = text("AL"), m.changeMask = 2;
            m.order = 10;
            m.schema = text("Tickets");
            al_common(m);
            m.displays = {1, &kDisplay};
            m.helpText = text("help"), m.owner = text("Admin"), m.changeDiary = text("diary");
        }),
        make("create_active_link2", xdr_TqCreateActiveLink2In, [](auto &m) {
            m.name = text("AL");
            m.order = 10;
            m.schema = text("Tickets");
            // No display is set, so the count stays 0 from the zeroed block and the case covers an
            // empty display list.
            al_common(m);
        }),
        make("set_active_link6", xdr_TqSetActiveLink6In, [](auto &m) {
            m.name = text("AL"), m.changeMask = 2;
            m.order = 10;
            m.schema = text("Tickets");
            al_common(m);
            m.fieldId2 = 7, m.enable = 1;
            m.helpText = text("help"), m.owner = text("Admin");
        }),
        make("create_active_link15", xdr_TqCreateActiveLink15In, [](auto &m) {
            m.name = text("AL");
            m.order = 10;
            al_common(m);
            m.fieldId2 = 7, m.enable = 1;
            m.helpText = text("help"), m.owner = text("Admin");
            m.optionWord = 3;
            m.trailingName = text("Trail");
        }),
        make("get_vui6", xdr_TqGetVUI6Out, [](auto &m) {
            put(m.viewName, "Default");
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
        }),
        make("get_vui8", xdr_TqGetVUI8Out, [](auto &m) {
            put(m.viewName, "Default");
            put(m.locale, "fr_FR");
            m.viewType = 3;
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
        }),
        make("get_vui17", xdr_TqGetVUI17Out, [](auto &m) {
            put(m.viewName, "Default");
            put(m.locale, "fr_FR");
            m.viewType = 3;
            m.helpText = counted("help");
            m.changeTime = 1700000000;
            put(m.owner, "Admin"), put(m.lastChangedBy, "Bob");
            // A single property of type 2 with the integer 5 shows that the list is encoded with
            // its values and not just with its count.
            m.objectProps = {1, &kProp};
        }),
        make("get_multiple_vuis15", xdr_TqGetMultipleVUIs15Out, [](auto &) {}),
        make("get_multiple_vuis17", xdr_TqGetMultipleVUIs17Out, [](auto &) {}),
        make("set_vui6", xdr_TqSetVUI6In, [](auto &m) {
            m.schema = text("Tickets"), m.viewId = 9, m.newName = text("New"), m.changeMask = 1;
        }),
        make("set_vui12", xdr_TqSetVUI12In, [](auto &m) {
            m.schema = text("Tickets"), m.viewId = 9, m.newName = text("New");
            m.locale = text("de_DE"), m.viewType = 3, m.changeMask = 0x20;
            m.owner = text("Admin");
        }),
        make("create_vui_out4", xdr_TqCreateVUI4Out, [](auto &m) {
            m.viewId = 9;
            m.status = two_entries();
        }),
        make("create_overlay_from_object17", xdr_TqCreateOverlayFromObject17In, [](auto &m) {
            // The first object has a null second name and the second object a real one, so one
            // message covers both forms of the member.
            m.object1 = {text("Form"), 1, nullptr, 0};
            m.object2 = {text("Form"), 2, text("Other"), 42};
        }),
        make("create_overlay17_out", xdr_TqCreateOverlay17Out, [](auto &m) {
            m.name = text("Form__o");
            m.id = 77;
            m.status = two_entries();
        }),
    };
}

// An unknown name reports a failure and then returns the first case, so the caller still gets a
// valid reference, though later checks in that test may fail as a result.
const Case &case_named(const char *name) {
    // The list is built once and kept, because callers hold references into it after this function
    // has returned.
    static const std::vector<Case> all = cases();
    for (const Case &c : all)
        if (std::strcmp(c.name, name) == 0) return c;
    ADD_FAILURE() << name;
    return all.front();
}

// Builds the message of a case, lets the caller alter it, encodes it and frees the outer block.
// Whatever the members point at is not released here, so a change may store pointers to static or
// local data that live until this call returns.
Bytes encoded(const Case &c, const std::function<void(void *)> &change, bool &ok) {
    // Zeroed memory matters: the builders leave many members unset and count on them being null or
    // 0.
    void *m = std::calloc(1, c.size);
    c.build(m);
    // The change runs after the builder, so it can override a member already set. Passing nullptr
    // gives an empty function, which is skipped.
    if (change) change(m);
    Bytes wire = encode_with(c.codec, m, ok);
    std::free(m);
    return wire;
}

TEST(WorkflowMessages, EncodeAsPythonAndDecodeBack) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        Bytes wire = encoded(c, nullptr, ok);
        ASSERT_TRUE(ok);
        // Comparing as hex text makes a mismatch readable in the test output.
        EXPECT_EQ(hex(wire), hex(golden(c.name)));

        // The decoder gets the bytes from Python, not those just encoded, so a mistake made alike
        // in both directions cannot hide.
        Decoding back(c, golden(c.name));
        ASSERT_TRUE(back.ok);
        // Encoding the decoded block again shows that no member was lost on the way. It says
        // little about how the members look in memory, which the next test checks.
        EXPECT_EQ(hex(encode_with(c.codec, back.block, ok)), hex(golden(c.name)));
        EXPECT_TRUE(ok);
    }
}

TEST(WorkflowMessages, DecodedFormsOfMovedAndChangedMembers) {
    {
        // Two id lists in layout 15, both kept; counted owners into arrays.
        Decoding m(case_named("get_active_link15"), golden("get_active_link15"));
        // Stopping here matters, because the members read below may be null or unset after a
        // failed decoding.
        ASSERT_TRUE(m.ok);
        auto &r = m.as<TqGetActiveLink15Out>();
        ASSERT_EQ(r.addedIds.count, 2u);
        ASSERT_EQ(r.ids.count, 1u);
        EXPECT_EQ(r.ids.items[0], 5u);
        EXPECT_EQ(std::string(r.lastChangedBy), kB254);
        EXPECT_STREQ(r.trailingName, "");
        EXPECT_EQ(r.optionWord, 3u);
        ASSERT_EQ(r.status.count, 2u);
        EXPECT_STREQ(r.status.items[0].appendedText, "TQIGetEntry");
    }
    {
        // A decoded time of kind 0 leaves the member as it was.
        Case time = case_named("escalation_time0");
        void *block = std::calloc(1, time.size);
        // The value 99 is a marker. Kind 0 has no member on the wire, so the decoder must not
        // touch the union, and a zeroed block could not show that.
        static_cast<TqEscalationTmStruct *>(block)->u.interval = 99;
        // The block is prepared by the test and so is passed in directly, where Decoding takes
        // just a case and the bytes.
        Decoded d = decode_with(time.codec, golden("escalation_time0"), block);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(static_cast<TqEscalationTmStruct *>(block)->u.interval, 99);
        // A time holds no pointers, so freeing the block releases everything.
        std::free(block);
        Decoding times(case_named("escalation_times3"), golden("escalation_times3"));
        ASSERT_TRUE(times.ok);
        auto &list = times.as<TqEscalationTmList>();
        ASSERT_EQ(list.count, 3u);
        EXPECT_EQ(list.items[1].u.interval, 300);
        EXPECT_EQ(list.items[2].u.day.number4, 4u);
    }
    {
        // Null request texts arrive as allocated empty texts.
        Decoding m(case_named("set_escalation15_null"), golden("set_escalation15_null"));
        ASSERT_TRUE(m.ok);
        auto &r = m.as<TqSetEscalation15In>();
        // These are the texts that the builder left null. A receiver can thus compare them without
        // a null check, but it cannot tell a null text from an empty one.
        for (const char *s : {r.newName, r.helpText, r.owner, r.changeDiary, r.extraText1, r.extraText2}) {
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s, "");
        }
    }
    {
        Decoding m(case_named("get_active_link1"), golden("get_active_link1"));
        ASSERT_TRUE(m.ok);
        auto &r = m.as<TqGetActiveLinkOut>();
        EXPECT_STREQ(r.display.name, "Label");
        EXPECT_EQ(r.display.signedNumber1, -1);
        EXPECT_EQ(r.display.number2, 3u);
        EXPECT_EQ(r.status.items[0].appendedText, nullptr);    // not in the older list
    }
}

// A counted text decodes into a block one byte longer than its length, the
// byte after the text zero, so that it can be handed on as a text pointer.
TEST(WorkflowMessages, CountedTextsArriveTerminated) {
    Decoding m(case_named("get_escalation14"), golden("get_escalation14"));
    ASSERT_TRUE(m.ok);
    auto &r = m.as<TqGetEscalation14Out>();
    // Length 5 is no multiple of 4, so padding follows the text on the wire, but the length must
    // not count it.
    ASSERT_EQ(r.changeDiary.length, 5u);
    EXPECT_STREQ(r.changeDiary.bytes, "diary");
    ASSERT_EQ(r.helpText.length, 1u);
    EXPECT_STREQ(r.helpText.bytes, "h");
    TqTextStringList &schemas = *r.workflow.u.schemaList;
    ASSERT_EQ(schemas.count, 2u);
    EXPECT_STREQ(schemas.items[1].bytes, "Bb");

    // The generated walk and the primitive (which the walk calls on other
    // stream kinds) alike; the wire keeps the length.
    for (bool primitive : {false, true}) {
        SCOPED_TRACE(primitive ? "primitive" : "walk");
        // The byte after the text is 0x7F where an encoder would write 0. A decoder that took the
        // wire's padding for the terminator would yield four characters here, so the zero has to
        // be written by the decoder itself.
        Bytes wire = {0, 0, 0, 3, 'a', 'b', 'c', 0x7F};
        XDR x;
        slxdrmem_create(nullptr, &x, reinterpret_cast<char *>(wire.data()), static_cast<unsigned>(wire.size()),
                        XDR_DECODE);
        // The pointer starts null, so the decoder has to allocate the block.
        TqTextString t{};
        // The primitive takes a maximum length, and ~0u is the largest value, so no bound gets in
        // the way of the comparison.
        ASSERT_TRUE(primitive ? tq_xdr_bytes(&x, &t.bytes, &t.length, ~0u) : xdr_TqTextString(&x, &t));
        EXPECT_EQ(t.length, 3u);
        EXPECT_STREQ(t.bytes, "abc");
        bool ok = false;
        // Length 3, the three letters and one byte of padding: the added terminator is not
        // counted, and the padding is 0 again instead of the 0x7F that came in.
        EXPECT_EQ(hex(encode_with(reinterpret_cast<xdrproc_t>(xdr_TqTextString), &t, ok)), "0000000361626300");
        // The decoded block belongs to the test, as no Decoding object is there to release it.
        std::free(t.bytes);
    }
}

// A copy of wire with the first counted text of n repeats of c replaced by
// one of m repeats (lengths and padding rewritten).
Bytes with_text(const Bytes &wire, size_t n, char c, size_t m) {
    // The pattern is the length, high byte first, followed by the repeats. For 31 repeats of 'x'
    // it begins 00 00 00 1F, so a longer run of the same letter with another length does not
    // match.
    Bytes pattern = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    pattern.insert(pattern.end(), n, uint8_t(c));
    auto at = std::search(wire.begin(), wire.end(), pattern.begin(), pattern.end());
    if (at == wire.end()) {
        // The failure is recorded and the bytes are returned unchanged, which the caller will then
        // decode as a valid message.
        ADD_FAILURE() << "no text of " << n;
        return wire;
    }
    Bytes out(wire.begin(), at);
    for (int b = 3; b >= 0; --b) out.push_back(uint8_t(m >> (8 * b)));
    out.insert(out.end(), m, uint8_t(c));
    // The outer remainder turns 4 into 0 when m is a multiple of 4. For m = 32 nothing is added,
    // for 255 one byte and for 17 three bytes.
    out.insert(out.end(), (4 - m % 4) % 4, 0);
    // The old text is skipped with its length and its padding. With n = 31 that is 4 + 32 bytes,
    // so the rest of the message continues at its proper place.
    out.insert(out.end(), at + 4 + static_cast<std::ptrdiff_t>((n + 3) / 4 * 4), wire.end());
    return out;
}

// A text member set to `length` repeats of 'x'.
struct Bound {
    const char *what;
    Case c;
    // The longest text that must still be accepted; one character more must be refused in both
    // directions.
    size_t limit;
    std::function<void(void *, const char *)> set;
};
template <class M, class F> Bound bound(const char *what, int (*codec)(XDR *, M *), size_t limit, F set) {
    // The builder sets nothing beyond what make() does, so the text under test is the one member
    // that varies. The setter takes its message type from the codec, and the cast back from the
    // untyped block relies on that.
    return {what, make(what, codec, [](M &) {}), limit, [set](void *p, const char *s) { set(*static_cast<M *>(p), s); }};
}
template <size_t N> void put_text(char (&array)[N], const char *s) { put(array, s); }

// Names, owners and locales at their bound and one beyond, by layout. A
// request name is refused beyond 254 characters, which every reply form can
// hand back (the 255-byte arrays with their terminator, the counted names
// of layout 15); owners take 31 characters up to layout 11, the locale 16
// in every layout.
TEST(WorkflowMessages, NamesOwnersAndLocalesAtTheirBounds) {
    const std::vector<Bound> bounds = {
        bound("active link name, layout 7", xdr_TqSetActiveLink7In, 31, [](auto &m, const char *s) { m.name = text(s); }),
        bound("active link new name, layout 8", xdr_TqSetActiveLink8In, 254,
              [](auto &m, const char *s) { m.newName = text(s); }),
        bound("active link schema, layout 6", xdr_TqCreateActiveLink6In, 31,
              [](auto &m, const char *s) { m.schema = text(s); }),
        bound("active link owner, layout 11", xdr_TqCreateActiveLink11In, 31,
              [](auto &m, const char *s) { m.owner = text(s); }),
        bound("active link owner, layout 12", xdr_TqSetActiveLink12In, 254,
              [](auto &m, const char *s) { m.owner = text(s); }),
        bound("active link trailing name, layout 14", xdr_TqSetActiveLink14In, 254,
              [](auto &m, const char *s) { m.trailingName = text(s); }),
        bound("escalation name, layout 3", xdr_TqCreateEscalation3In, 31, [](auto &m, const char *s) { m.name = text(s); }),
        bound("escalation name, layout 15", xdr_TqSetEscalation15In, 254, [](auto &m, const char *s) { m.name = text(s); }),
        bound("escalation owner, layout 11", xdr_TqSetEscalation11In, 31, [](auto &m, const char *s) { m.owner = text(s); }),
        bound("escalation owner, layout 12", xdr_TqCreateEscalation12In, 254,
              [](auto &m, const char *s) { m.owner = text(s); }),
        bound("view schema, layout 6", xdr_TqDeleteVUI6In, 31, [](auto &m, const char *s) { m.schema = text(s); }),
        bound("view schema, layout 8", xdr_TqGetVUI8In, 254, [](auto &m, const char *s) { m.schema = text(s); }),
        bound("view name, layout 17", xdr_TqCreateVUI17In, 254, [](auto &m, const char *s) { m.viewName = text(s); }),
        bound("view locale, layout 8", xdr_TqSetVUI8In, 16, [](auto &m, const char *s) { m.locale = text(s); }),
        bound("view locale, layout 17", xdr_TqCreateVUI17In, 16, [](auto &m, const char *s) { m.locale = text(s); }),
        bound("view owner, layout 11", xdr_TqSetVUI11In, 31, [](auto &m, const char *s) { m.owner = text(s); }),
        bound("overlay object name", xdr_TqCreateOverlay17In, 254,
              [](auto &m, const char *s) { m.object.objectName = text(s); }),
        bound("overlay second name", xdr_TqCreateOverlayFromObject17In, 254,
              [](auto &m, const char *s) { m.object2.secondName = text(s); }),
        bound("overlay reply name", xdr_TqCreateOverlay17Out, 255, [](auto &m, const char *s) { m.name = text(s); }),
        // counted names of replies: 254 characters and the terminator
        bound("active link reply owner, layout 15", xdr_TqGetActiveLink15Out, 254,
              [](auto &m, const char *s) { put_text(m.owner, s); }),
        bound("active link reply trailing name, layout 15", xdr_TqGetActiveLink15Out, 254,
              [](auto &m, const char *s) { put_text(m.trailingName, s); }),
    };
    for (const Bound &b : bounds) {
        SCOPED_TRACE(b.what);
        // For a limit of 31 these have 31 and 32 characters. Both live through the whole pass, so
        // the setters may keep pointers to them while the message is encoded.
        const std::string at(b.limit, 'x'), beyond(b.limit + 1, 'x');
        bool ok = false;
        Bytes wire = encoded(b.c, [&](void *m) { b.set(m, at.c_str()); }, ok);
        ASSERT_TRUE(ok);
        Decoding back(b.c, wire);
        EXPECT_TRUE(back.ok);
        // Just the result flag counts here, so the bytes are dropped.
        encoded(b.c, [&](void *m) { b.set(m, beyond.c_str()); }, ok);
        EXPECT_FALSE(ok);
        // The encoder will not produce a text beyond the bound, so the message is made by
        // stretching the accepted one. This checks the decoder's own bound, which a peer's message
        // meets without having passed this encoder.
        Decoding refused(b.c, with_text(wire, b.limit, 'x', b.limit + 1));
        EXPECT_FALSE(refused.ok);
    }
}

// Fixed names and locales travel whole, unterminated ones too; the codecs
// never read them as texts beyond their arrays.
TEST(WorkflowMessages, FixedNamesAreReadWithinTheirArrays) {
    Case reply = make("get_vui11", xdr_TqGetVUI11Out, [](auto &m) {
        // Each array is filled to its last byte, so a codec that looked for a terminator would run
        // on into the next member.
        std::memset(m.viewName, 'v', sizeof m.viewName);
        std::memset(m.locale, 'l', sizeof m.locale);
        std::memset(m.owner, 'o', sizeof m.owner);
    });
    bool ok = false;
    Bytes wire = encoded(reply, nullptr, ok);
    ASSERT_TRUE(ok);
    const size_t at = 184;      // after the control block of layout 11
    // The ranges below reach at + 272: 255 bytes of name, one of padding and 16 of locale. Without
    // this check a short message would be read past its end.
    ASSERT_GT(wire.size(), at + 272);
    EXPECT_EQ(std::string(wire.begin() + at, wire.begin() + at + 255), std::string(255, 'v'));
    // A fixed array has no length in front, but it is still padded to a multiple of 4, so 255
    // bytes take 256 on the wire and the locale begins at offset 256.
    EXPECT_EQ(wire[at + 255], 0);
    EXPECT_EQ(std::string(wire.begin() + at + 256, wire.begin() + at + 272), std::string(16, 'l'));
    Decoding back(reply, wire);
    ASSERT_TRUE(back.ok);
    // The arrays have no terminator, so they are compared by size and not as texts.
    EXPECT_EQ(std::memcmp(back.as<TqGetVUI11Out>().locale, std::string(16, 'l').data(), 16), 0);
    EXPECT_EQ(std::memcmp(back.as<TqGetVUI11Out>().owner, std::string(31, 'o').data(), 31), 0);
    // A 255-byte array sent as a counted name must hold its terminator.
    Case counted15 = make("get_multiple_vuis15", xdr_TqGetMultipleVUIs15Out, [](auto &m) {
        // The list keeps a pointer to this array after the builder has returned, so it cannot be
        // an ordinary local.
        static char full[1][255];
        std::memset(full[0], 'n', 255);
        m.viewNames = {1, full};
    });
    encoded(counted15, nullptr, ok);
    EXPECT_FALSE(ok);
}

// An escalation time of an unknown kind is refused by encoding and decoding;
// free mode finds nothing of its own under it and releases the members
// after it.
TEST(WorkflowMessages, UnknownEscalationTimesInEveryMode) {
    TqEscalationTmStruct t{};
    t.kind = 3;
    // Starting from true proves that the encoding call itself reports the failure.
    bool ok = true;
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqEscalationTmStruct), &t, ok);
    EXPECT_FALSE(ok);
    // Free mode has to succeed even for a kind that coding refuses. If it failed here, the release
    // of a whole message would stop at the time and leak what follows.
    EXPECT_TRUE(slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_TqEscalationTmStruct), &t));
    // 3 is the first value after the known kinds 0 to 2, and 0xFFFFFFFF is the value that would
    // pass a signed check for "at most 2" as -1.
    for (uint32_t kind : {3u, 0xFFFFFFFFu}) {
        Bytes wire = {uint8_t(kind >> 24), uint8_t(kind >> 16), uint8_t(kind >> 8), uint8_t(kind)};
        Decoding d(case_named("escalation_time0"), wire);
        EXPECT_FALSE(d.ok);
    }

    TqSetEscalation15In m{};
    // The texts and the action are allocated one by one, because free mode releases them. The
    // static data used by the cases would not do here.
    m.name = strdup("E1");
    m.time.kind = 3;
    m.helpText = strdup("help");
    m.owner = strdup("Admin");
    m.changeDiary = strdup("diary");
    m.actions.count = 1;
    m.actions.items = static_cast<TqFilterActionStruct14 *>(std::calloc(1, sizeof(TqFilterActionStruct14)));
    m.actions.items[0].tag = 1;
    // This member is set last so that its release shows that the walk went on past the time and
    // the actions to the extra texts.
    m.extraText2 = strdup("last");
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqSetEscalation15In), &m, ok);
    EXPECT_FALSE(ok);
    // The failed encoding has released nothing, so the message is still whole and is released
    // once, here.
    EXPECT_TRUE(slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_TqSetEscalation15In), &m));
    // Free mode also resets the pointers it released, which these checks use to see that it got
    // that far.
    EXPECT_EQ(m.helpText, nullptr);
    EXPECT_EQ(m.actions.items, nullptr);
    EXPECT_EQ(m.extraText2, nullptr);

    // In a message: the name before it is decoded (and released), the rest
    // never read.
    Bytes wire = golden("set_escalation15_null");
    TqControlStruct12 control{};
    set_control(control);
    // The size of the control block is taken from its own encoding, so the place computed below
    // follows if that block changes.
    Bytes head = encode_with(reinterpret_cast<xdrproc_t>(xdr_TqControlStruct12), &control, ok);
    // After the control block come 8 bytes for the name (length 4, two letters, two of padding), 4
    // for the mask and 4 for the zero length of the new name.
    const size_t kindAt = head.size() + 8 + 4 + 4;     // control, name "E1", mask, empty new name
    // The kind is sent high byte first, so its value sits in the fourth byte. Finding the expected
    // 1 there proves the computed place before the byte is overwritten.
    ASSERT_EQ(wire[kindAt + 3], 1);
    wire[kindAt + 3] = 3;
    Decoding d(case_named("set_escalation15_null"), wire);
    EXPECT_FALSE(d.ok);
    // The members decoded before the failure stay in the block, so whoever decodes a message must
    // release it even when decoding fails.
    EXPECT_STREQ(d.as<TqSetEscalation15In>().name, "E1");
}

// The lists of a multiple-object reply hold one element per object, or none.
TEST(WorkflowMessages, MultipleRepliesRefuseListsOfDisagreeingLength) {
    const Case &c = case_named("get_multiple_escalations15");
    bool ok = false;
    // The lists exists and names still hold 3 elements, so 2 times cannot be matched to the
    // objects.
    encoded(c, [](void *m) { static_cast<TqGetMultipleEscalations15Out *>(m)->times.count = 2; }, ok);
    EXPECT_FALSE(ok);
    // An empty list is the one other length allowed: it means that the times are left out for all
    // three objects.
    encoded(c, [](void *m) { static_cast<TqGetMultipleEscalations15Out *>(m)->times = {0, nullptr}; }, ok);
    EXPECT_TRUE(ok);
}

// Queries nested past the decoding limit are refused, and what was decoded
// is released.
TEST(WorkflowMessages, DeepQueriesAreRefusedAndReleased) {
    const xdrproc_t codec = reinterpret_cast<xdrproc_t>(xdr_TqCreateEscalation15In);
    // These bytes come from Python alone and have no entry in cases(). A depth of 100 must decode
    // and one of 20000 must fail, so the limit may move between the two without breaking this
    // test.
    expect_decoded_within(codec, sizeof(TqCreateEscalation15In), golden("deep_escalation100"), true);
    expect_decoded_within(codec, sizeof(TqCreateEscalation15In), golden("deep_escalation20000"), false);
}

// The layout each call and direction uses for peers of versions 1 to 17:
// "." none, "F" the call's first layout (named without a number), a number
// that layout; `family` names the call whose messages they are (a generic
// message, or a reply of two calls).
struct Selection {
    const char *call, *direction, *family;
    // Exactly 17 words, one for each version from 1 up, parted by single spaces. An additional
    // space would count as another word.
    const char *versions;
};
// The rows serve twice: they give the layouts expected for each version, and they name the
// directions that a call may have at all. A direction newly added to the layout table for one of
// these calls needs a row here.
const Selection kSelections[] = {
    {"TqGetActiveLink", "Out", nullptr, "F 2 3 4 4 6 7 8 8 10 11 12 13 14 15 15 15"},
    {"TqGetMultipleActiveLinks", "Out", nullptr, ". . . . . F F F F 10 11 12 13 14 15 15 15"},
    {"TqSetActiveLink", "In", nullptr, "F 2 3 4 4 6 7 8 8 10 11 12 13 14 15 15 15"},
    {"TqCreateActiveLink", "In", nullptr, "F 2 3 4 4 6 7 8 8 10 11 12 13 14 15 15 15"},
    {"TqGetActiveLink", "In", "TqNameMask", "F 2 2 2 2 6 6 8 8 8 11 12 12 12 12 12 12"},
    {"TqGetMultipleActiveLinks", "In", "TqNameListAndTime", ". . . . . F F F F F 11 12 12 12 15 15 15"},
    {"TqSetActiveLink", "Out", "TqStatusOnly", "F 2 2 2 2 6 6 6 6 6 11 12 12 12 12 12 12"},
    {"TqCreateActiveLink", "Out", "TqStatusOnly", "F 2 2 2 2 6 6 6 6 6 11 12 12 12 12 12 12"},
    {"TqGetEscalation", "Out", nullptr, ". . 3 4 4 6 7 8 9 10 11 12 12 14 14 14 14"},
    {"TqGetMultipleEscalations", "Out", nullptr, ". . . . . F F F 9 10 11 12 12 14 15 15 15"},
    {"TqSetEscalation", "In", nullptr, ". . 3 4 4 6 7 8 9 10 11 12 12 14 15 15 15"},
    {"TqCreateEscalation", "In", nullptr, ". . 3 4 4 6 7 8 9 10 11 12 12 14 15 15 15"},
    {"TqGetEscalation", "In", "TqNameMask", ". . 2 2 2 6 6 8 8 8 11 12 12 12 12 12 12"},
    {"TqGetMultipleEscalations", "In", "TqNameListAndTime", ". . . . . F F F F F 11 12 12 12 15 15 15"},
    {"TqSetEscalation", "Out", "TqStatusOnly", ". . 2 2 2 6 6 6 6 6 11 12 12 12 12 12 12"},
    {"TqCreateEscalation", "Out", "TqStatusOnly", ". . 2 2 2 6 6 6 6 6 11 12 12 12 12 12 12"},
    {"TqGetVUI", "In", nullptr, ". . . 4 4 6 6 8 8 8 11 12 12 12 12 12 12"},
    {"TqGetVUI", "Out", nullptr, ". . . 4 4 6 6 8 8 8 11 12 12 12 12 12 17"},
    {"TqGetMultipleVUIs", "In", nullptr, ". . . . . F F F F F 11 12 12 12 12 12 12"},
    {"TqGetMultipleVUIs", "Out", nullptr, ". . . . . F F F F F 11 12 12 12 15 15 17"},
    {"TqSetVUI", "In", nullptr, ". . . 4 4 6 6 8 8 8 11 12 12 12 12 12 17"},
    {"TqCreateVUI", "In", nullptr, ". . . 4 4 6 6 8 8 8 11 12 12 12 12 12 17"},
    {"TqCreateVUI", "Out", nullptr, ". . . 4 4 6 6 6 6 6 11 12 12 12 12 12 12"},
    {"TqDeleteVUI", "In", nullptr, ". . . 4 4 6 6 8 8 8 11 12 12 12 12 12 12"},
    {"TqSetVUI", "Out", "TqStatusOnly", ". . . 2 2 6 6 6 6 6 11 12 12 12 12 12 12"},
    {"TqDeleteVUI", "Out", "TqStatusOnly", ". . . 2 2 6 6 6 6 6 11 12 12 12 12 12 12"},
    {"TqCreateOverlay", "In", nullptr, ". . . . . . . . . . . . . . . . 17"},
    {"TqCreateOverlayFromObject", "In", nullptr, ". . . . . . . . . . . . . . . . 17"},
    {"TqCreateOverlay", "Out", nullptr, ". . . . . . . . . . . . . . . . 17"},
    {"TqCreateOverlayFromObject", "Out", "TqCreateOverlay", ". . . . . . . . . . . . . . . . 17"},
};

// The layout the generated table selects, "" for none.
std::string selected(const char *call, const char *direction, int version) {
    // The whole table is searched even after a match, so that two entries whose version ranges
    // overlap are reported. Both ends of a range belong to it, and an entry with a null call ends
    // the table.
    std::string found;
    for (const tq_message_layout *l = tq_message_layouts; l->call != nullptr; ++l)
        if (std::strcmp(l->call, call) == 0 && std::strcmp(l->direction, direction) == 0 && l->low <= version &&
            version <= l->high) {
            EXPECT_EQ(found, "") << call << " " << direction << " " << version << ": two layouts";
            found = l->name;
        }
    return found;
}

TEST(WorkflowMessages, LayoutSelectionByPeerVersion) {
    for (const Selection &s : kSelections) {
        SCOPED_TRACE(std::string(s.call) + " " + s.direction);
        std::vector<std::string> want;
        // The last word has no space after it, so end is null there and p moves to the terminator,
        // which ends the loop.
        for (const char *p = s.versions; *p != '\0';) {
            const char *end = std::strchr(p, ' ');
            std::string word(p, end ? end : p + std::strlen(p));
            p = end ? end + 1 : p + std::strlen(p);
            const std::string family = s.family ? s.family : s.call;
            // For TqGetActiveLink, direction In, the word 2 gives TqNameMask2In and F gives
            // TqNameMaskIn. For direction Out there is no family, so the word 4 gives
            // TqGetActiveLink4Out.
            want.push_back(word == "." ? "" : family + (word == "F" ? "" : word) + s.direction);
        }
        // The loop below indexes the words by version, so a row with too few must stop the test
        // first.
        ASSERT_EQ(want.size(), 17u);
        for (int v = 1; v <= 17; ++v) {
            std::string got = selected(s.call, s.direction, v);
            EXPECT_EQ(got, want[v - 1]) << "peer version " << v;
            // A version without a layout needs no codec, and an empty name would not be found in
            // the codec table.
            if (got.empty()) continue;
            bool coded = false;
            // Selecting a name is not enough: it must also be in the codec table, or the selected
            // layout could not be encoded or decoded.
            for (size_t i = 0; i < tq_message_codec_count; ++i) coded = coded || got == tq_message_codecs[i].name;
            EXPECT_TRUE(coded) << got;
        }
    }
    // No other direction of these calls has layouts.
    for (const tq_message_layout *l = tq_message_layouts; l->call != nullptr; ++l) {
        // This goes the other way, from the table to the rows, and finds entries that the loop
        // above never asks for. Calls that have no row at all are passed over.
        std::string call = l->call;
        bool ours = false;
        for (const Selection &s : kSelections) ours = ours || call == s.call;
        if (!ours) continue;
        bool listed = false;
        for (const Selection &s : kSelections)
            listed = listed || (call == s.call && std::strcmp(l->direction, s.direction) == 0);
        EXPECT_TRUE(listed) << call << " " << l->direction;
    }
}

}  // namespace
