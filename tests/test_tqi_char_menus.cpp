// The in-process calls on character menus over a fake host: the rows
// (words, call numbers, checks, failure texts), the requests the host
// sees, what the caller gets back, the change mask, texts from the host
// without terminators, outputs left null while the host fills everything,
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

// Bytes without a terminator, as a host might count them.
char *unterminated(const char *text, unsigned *length) {
    *length = static_cast<unsigned>(std::strlen(text));
    // The block holds exactly the counted bytes: "help" gives a length of 4 and a block of 4, so a
    // reader that expects a terminator runs off the end of the allocation, where a memory checker
    // can see it. The caller owns the block. The handlers put it in a reply and so hand it to the
    // library under test.
    char *bytes = static_cast<char *>(std::malloc(*length));
    std::memcpy(bytes, text, *length);
    return bytes;
}

// A host-owned menu of one item with a value text.
TQCharMenuStruct owned_menu(const char *label, const char *value) {
    // Zeroing first leaves all that is not set below at null or zero. The type and the union
    // member must agree: type 1 goes with u.items, and code that copies or frees the menu has to
    // pick the member by that type. The label is copied with no length check, so it must fit the
    // item's name array.
    TQCharMenuStruct m{};
    m.menuType = 1;
    m.u.items = {1, owned_array<TqCharMenuItemStruct15>(1)};
    std::strcpy(m.u.items.items[0].name, label);
    m.u.items.items[0].item.kind = 1;
    // The text is a separate heap block, so whoever takes over the menu must release two blocks,
    // the item array and this value.
    m.u.items.items[0].item.u.value = fake::owned(value);
    return m;
}

// Valid caller-side input shared by the tests. The structures point into the object itself: menu
// at itemList, the item at value, props at propItems, names at nameItems. A copied Args would
// still point at the first one's arrays, so it is passed by reference. Apart from the status list
// nothing here is heap memory, and the menu, names and properties must not go to the Free
// functions.
struct Args {
    char value[4] = "red";
    TqCharMenuItemStruct15 itemList[1] = {};
    TQCharMenuStruct menu{};
    TqPropStruct propItems[1] = {};
    TQPropList props{1, propItems};
    TqNameType8 nameItems[2] = {"Menu A", "Menu B"};
    TQNameList names{2, nameItems};
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    Args() {
        menu.menuType = 1;
        menu.u.items = {1, itemList};
        std::strcpy(itemList[0].name, "Red");
        itemList[0].item.kind = 1;
        itemList[0].item.u.value = value;
        propItems[0].prop = 3;
        propItems[0].value.dataType = TQ_DATA_TYPE_INTEGER;
        propItems[0].value.u.intVal = 9;
    }
    // Tests that free the status list themselves have it freed once more here, so freeing a list
    // that was already released has to be harmless.
    ~Args() { FreeTQStatusList(&status, 0); }
};

// The fixture member is declared before the arguments, so the arguments are destroyed first, with
// the host still in place. GoogleTest builds a new object for each test, so handlers and logged
// events do not carry over from one test to the next.
struct CharMenuCalls : ::testing::Test {
    fake::Fixture f;
    Args a;
    void SetUp() override { f.install_resolved(); }
};

// One call with its expected word and number. The check flag is true for the calls that set or
// create and false for those that get. The function takes the arguments as a parameter, so the
// rows capture nothing and can be built without a fixture.
struct Row {
    const char *call;
    unsigned word;
    int number;
    bool check;
    std::function<unsigned(Args &)> invoke;
};

// Each row passes the least that still reaches the host. The get calls leave their outputs null.
// The set call needs a new name that differs from the old one, "n" against "m", because a call
// with nothing to change is refused first. The create call needs a menu, since without one it ends
// with 2.
std::vector<Row> rows() {
    return {
        {"TQIGetCharMenu", TQI_WORD_GET_CHAR_MENU, TQI_CALL_GET_CHAR_MENU, false,
         [](Args &a) {
             return TQIGetCharMenu(&a.control, "m", nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, &a.status);
         }},
        {"TQISetCharMenu", TQI_WORD_SET_CHAR_MENU, TQI_CALL_SET_CHAR_MENU, true,
         [](Args &a) {
             return TQISetCharMenu(&a.control, "m", "n", nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, &a.status);
         }},
        {"TQICreateCharMenu", TQI_WORD_CREATE_CHAR_MENU, TQI_CALL_CREATE_CHAR_MENU, true,
         [](Args &a) {
             return TQICreateCharMenu(&a.control, "m", 0, &a.menu, nullptr, nullptr, nullptr,
                                      nullptr, &a.status);
         }},
        {"TQIGetMultipleCharMenus", TQI_WORD_GET_MULTIPLE_CHAR_MENUS,
         TQI_CALL_GET_MULTIPLE_CHAR_MENUS, false,
         [](Args &a) {
             return TQIGetMultipleCharMenus(&a.control, 0, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, &a.status);
         }},
    };
}

TEST_F(CharMenuCalls, EveryRowHooksChecksAndFailureTexts) {
    // The rows take their values from the header's constants, so the plain numbers here are what
    // notices a changed constant. Both arrays follow the order of rows(): the third row, the
    // create call, must have word 940 and number 18. A new row needs an entry in both, or the
    // index runs past their end.
    const unsigned words[] = {938, 939, 940, 1013};
    const int numbers[] = {16, 17, 18, 87};
    unsigned i = 0;
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(row.word, words[i]);
        EXPECT_EQ(row.number, numbers[i]);
        ++i;
        // The lambda can ignore the list it is handed because the row writes to a.status, the same
        // list that is passed to the helper here. The last lambda adds a check of the host's
        // lastZero for these calls.
        fake::expect_hooked_row(f.host, a.control, a.status, row.call, row.word, row.number,
                                row.check, row.call, [&](TQStatusList *) { return row.invoke(a); },
                                [&] { EXPECT_EQ(f.host.lastZero, 0); });
    }
}

// A reply with every member filled; the counted texts are not terminated
// and the owner fills all 255 bytes.
int fill_menu(void *, void *reply) {
    // All pointers stored below are heap blocks that pass to the library with the reply. It must
    // either hand them to the caller or release them, and the two kinds of call in the test below
    // cover both ways.
    auto *rep = static_cast<TqGetCharMenu15Out *>(reply);
    rep->menuOption = 2;
    rep->menu = owned_menu("Blue", "blue");
    // The helper fills in the matching length as well, 4 here and 5 for "diary". That count is the
    // sole sign of where the text ends.
    rep->helpText = unterminated("help", &rep->helpTextLength);
    rep->changedTime = 1234;
    // No byte is left for a zero, so copying the field as a C string would run on into the next
    // member.
    std::memset(rep->owner, 'o', sizeof rep->owner);
    std::strcpy(rep->lastChangedBy, "changer");
    rep->changeText = unterminated("diary", &rep->changeTextLength);
    rep->properties = {1, owned_array<TqPropStruct>(1)};
    // This status decides the result: the get call returns 1 and passes message 66 on, although
    // the handler itself reports success.
    fake::set_status(&rep->status, {{1, 66}});
    return 1;
}

TEST_F(CharMenuCalls, GetHandsEverythingOutTerminated) {
    // All ones is no mask the test expects, so a handler that never ran cannot pass for a mask of
    // 0.
    unsigned mask = ~0u;
    f.host.handlers[TQI_WORD_GET_CHAR_MENU] = [&](void *request, void *reply) {
        auto *req = static_cast<TqGetCharMenu12In *>(request);
        mask = req->returnMask;
        EXPECT_STREQ(req->name, "colours");
        return fill_menu(request, reply);
    };
    unsigned option = 0;
    TQCharMenuStruct menu{};
    char *helpText = nullptr, *changeText = nullptr;
    TqTimestamp changed = 0;
    char owner[255], lastChangedBy[255];
    TQPropList props{};
    EXPECT_EQ(TQIGetCharMenu(&a.control, "colours", &option, &menu, &helpText, &changed, owner,
                             lastChangedBy, &changeText, &props, &a.status),
              1u);
    // 63 is 1+2+4+8+16+32, the six lowest bits, though eight outputs are given. The mask therefore
    // does not have one bit for each output.
    EXPECT_EQ(mask, 63u);
    EXPECT_EQ(option, 2u);
    ASSERT_EQ(menu.menuType, 1u);
    ASSERT_EQ(menu.u.items.count, 1u);
    EXPECT_STREQ(menu.u.items.items[0].name, "Blue");
    EXPECT_STREQ(menu.u.items.items[0].item.u.value, "blue");
    EXPECT_STREQ(helpText, "help");
    EXPECT_STREQ(changeText, "diary");
    EXPECT_EQ(changed, 1234);
    // The 255 bytes of the reply come back as 254 letters and a terminator in the last place of
    // the caller's buffer. Building the string relies on that terminator, as the buffer was not
    // initialised.
    EXPECT_EQ(std::string(owner), std::string(254, 'o'));
    EXPECT_STREQ(lastChangedBy, "changer");
    EXPECT_EQ(props.count, 1u);
    ASSERT_EQ(a.status.count, 1u);
    EXPECT_EQ(a.status.items[0].messageNum, 66);
    // Everything handed out now belongs to the caller. Menus and properties have their own Free
    // functions because they hold nested blocks, while the two texts are single blocks for
    // std::free.
    FreeTQCharMenuStruct(&menu, 0);
    FreeTQPropList(&props, 0);
    std::free(helpText);
    std::free(changeText);
    FreeTQStatusList(&a.status, 0);

    // Each output alone sets its bit; none given: mask 0, the whole reply
    // released (the sanitizer build finds any member left behind).
    EXPECT_EQ(TQIGetCharMenu(&a.control, "colours", nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, &a.status),
              1u);
    EXPECT_EQ(mask, 0u);
    FreeTQStatusList(&a.status, 0);
    EXPECT_EQ(TQIGetCharMenu(&a.control, "colours", nullptr, nullptr, nullptr, nullptr, owner,
                             nullptr, nullptr, nullptr, &a.status),
              1u);
    EXPECT_EQ(mask, 16u);
}

TEST_F(CharMenuCalls, NoStatusListEmptiesOutputsAndCallsNothing) {
    TQCharMenuStruct menu = owned_menu("x", "y");
    // A plain copy that shares the heap blocks with menu. The call must clear menu without freeing
    // what it held, since outputs may hold anything on entry. This copy then remains the one way
    // to reach the blocks, and the last line of the test releases them once.
    TQCharMenuStruct keep = menu;
    // Static storage, not heap: the call has to overwrite the pointer with null and must not try
    // to free it.
    static char sentinel[] = "left";
    char *helpText = sentinel;
    // Empties the event log of what the setup left there, so the check at the end sees just these
    // four calls.
    f.host.take();
    // A result of 4 stands apart from the 1 and 2 seen elsewhere, which come with an entry in the
    // status list. With no list there is nowhere to put one, so the number alone has to tell the
    // caller.
    EXPECT_EQ(TQIGetCharMenu(&a.control, "m", nullptr, &menu, &helpText, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
              4u);
    EXPECT_EQ(menu.menuType, 0u);
    EXPECT_EQ(helpText, nullptr);
    EXPECT_EQ(TQISetCharMenu(&a.control, "m", "n", nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
              4u);
    EXPECT_EQ(TQICreateCharMenu(&a.control, "m", 0, &a.menu, nullptr, nullptr, nullptr, nullptr,
                                nullptr),
              4u);
    EXPECT_EQ(TQIGetMultipleCharMenus(&a.control, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr),
              4u);
    // The whole log must be empty, which is stricter than finding no host call in it.
    EXPECT_TRUE(f.host.take().empty());
    FreeTQCharMenuStruct(&keep, 0);
}

TEST_F(CharMenuCalls, SetChangeMaskAndNothingToChange) {
    static const unsigned k5 = 5;
    // A null pointer or false means "leave as it is". Single inputs show that each has a bit of
    // its own, and the last case shows that they add up: 1+2+4+8+16+32+64 = 127. A new name that
    // is empty or equal to the current one does not count as a change, so alone it leaves the mask
    // at 0.
    struct Case {
        const char *what;
        const char *newName;
        const unsigned *option;
        bool menu, help, owner, change, props;
        unsigned mask;  // 0: refused with warning 54
    } cases[] = {
        {"nothing", nullptr, nullptr, false, false, false, false, false, 0},
        {"same name", "colours", nullptr, false, false, false, false, false, 0},
        {"empty name", "", nullptr, false, false, false, false, false, 0},
        {"rename", "shades", nullptr, false, false, false, false, false, 1},
        {"option", nullptr, &k5, false, false, false, false, false, 2},
        {"menu", nullptr, nullptr, true, false, false, false, false, 4},
        {"help", nullptr, nullptr, false, true, false, false, false, 8},
        {"owner", nullptr, nullptr, false, false, true, false, false, 16},
        {"change text", nullptr, nullptr, false, false, false, true, false, 32},
        {"properties only", nullptr, nullptr, false, false, false, false, true, 64},
        {"all", "shades", &k5, true, true, true, true, true, 127},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned seenMask = ~0u;
        std::string faults;
        // Set anew in each round because it refers to that round's seenMask and faults. Mismatches
        // are gathered as words, so one run can report several of them together with the case
        // name.
        f.host.handlers[TQI_WORD_SET_CHAR_MENU] = [&](void *request, void *) {
            auto *req = static_cast<TqSetCharMenu15In *>(request);
            seenMask = req->changeMask;
            if (std::string(req->name) != "colours") faults += "name ";
            // Texts the caller left null must reach the host as empty strings, the two extra texts
            // included, for which the caller has no argument.
            if (req->newName == nullptr || req->helpText == nullptr || req->owner == nullptr ||
                req->changeText == nullptr || req->extraText1 == nullptr ||
                req->extraText2 == nullptr)
                faults += "null text ";
            // Each value is tested both ways: sent when its bit is set, blank when it is not. In
            // the "menu" case the mask is 4, so the new name must be "", the option 0 and the menu
            // filled.
            if ((seenMask & 1) && std::string(req->newName) != "shades") faults += "new name ";
            if (!(seenMask & 1) && req->newName[0] != '\0') faults += "new name sent ";
            if (req->menuOption != ((seenMask & 2) ? 5u : 0u)) faults += "option ";
            if (seenMask & 4) {
                // A deep copy of the caller's menu.
                if (req->menu.menuType != 1 || req->menu.u.items.count != 1 ||
                    req->menu.u.items.items == a.itemList ||
                    req->menu.u.items.items[0].item.u.value == a.value ||
                    std::string(req->menu.u.items.items[0].item.u.value) != "red")
                    faults += "menu ";
            } else if (req->menu.menuType != 0) {
                faults += "menu sent ";
            }
            if ((seenMask & 8) && std::string(req->helpText) != "h") faults += "help ";
            if ((seenMask & 64) &&
                (req->properties.count != 1 || req->properties.items == a.propItems))
                faults += "props ";
            // This 1 is not what the caller gets. With the reply left untouched the set call
            // returns 0, as checked below.
            return 1;
        };
        f.host.take();
        const unsigned r = TQISetCharMenu(&a.control, "colours", c.newName, c.option,
                                          c.menu ? &a.menu : nullptr, c.help ? "h" : nullptr,
                                          c.owner ? "o" : nullptr, c.change ? "c" : nullptr,
                                          c.props ? &a.props : nullptr, &a.status);
        const bool called = host_called(f.host.take());
        // In a refused case the handler does not run and seenMask keeps its starting value, so
        // only the result and the warning are checked.
        if (c.mask == 0) {
            EXPECT_FALSE(called);
            EXPECT_EQ(r, 1u);
            ASSERT_EQ(a.status.count, 1u);
            EXPECT_EQ(a.status.items[0].messageNum, 54);
        } else {
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(seenMask, c.mask);
            EXPECT_EQ(faults, "");
        }
        FreeTQStatusList(&a.status, 0);
    }
}

TEST_F(CharMenuCalls, CreateSendsItsMembersAndRequiresAMenu) {
    std::string faults;
    f.host.handlers[TQI_WORD_CREATE_CHAR_MENU] = [&](void *request, void *) {
        auto *req = static_cast<TqCreateCharMenu15In *>(request);
        if (std::string(req->name) != "colours") faults += "name ";
        if (req->menuOption != 3) faults += "option ";
        if (req->menu.u.items.count != 1 || req->menu.u.items.items == a.itemList ||
            std::string(req->menu.u.items.items[0].name) != "Red")
            faults += "menu ";
        // Only the help text is passed. The others are null in the call and have to arrive as
        // empty strings.
        if (std::string(req->helpText) != "help" || std::string(req->owner) != "" ||
            std::string(req->changeText) != "" || std::string(req->extraText1) != "")
            faults += "texts ";
        if (req->properties.count != 0) faults += "props ";
        return 1;
    };
    EXPECT_EQ(TQICreateCharMenu(&a.control, "colours", 3, &a.menu, "help", nullptr, nullptr,
                                nullptr, &a.status),
              0u);
    EXPECT_EQ(faults, "");
    // Without this the host call of the successful create would still be in the log and the check
    // after the refused one would fail.
    f.host.take();
    EXPECT_EQ(TQICreateCharMenu(&a.control, "colours", 3, nullptr, "help", nullptr, nullptr,
                                nullptr, &a.status),
              2u);
    EXPECT_FALSE(host_called(f.host.take()));
    ASSERT_EQ(a.status.count, 1u);
    EXPECT_EQ(a.status.items[0].messageNum, 9905);
    EXPECT_EQ(appended(a.status, 0), "TQICreateCharMenu - required argument missing");
}

// Every reply list filled, one element each.
int fill_multiple(void *, void *reply) {
    auto *rep = static_cast<TqGetMultipleCharMenus15Out *>(reply);
    // Each list is an array of its own, so a list that is lost or freed twice shows up separately.
    rep->exists = {1, owned_array<TqBoolean>(1)};
    rep->exists.items[0] = 1;
    rep->names = {1, owned_array<TqNameType15>(1)};
    std::strcpy(rep->names.items[0], "Menu A");
    rep->menuOptions = {1, owned_array<unsigned>(1)};
    rep->menuOptions.items[0] = 4;
    rep->menus = {1, owned_array<TQCharMenuStruct>(1)};
    rep->menus.items[0] = owned_menu("Green", "green");
    rep->helpTexts = {1, owned_array<TqTextString>(1)};
    // Here the count includes the terminator, 4+1 for "help" and 5+1 for "diary", unlike the
    // single get, where the texts come without one.
    rep->helpTexts.items[0] = {5, fake::owned("help")};
    rep->changedTimes = {1, owned_array<TqTimestamp>(1)};
    rep->changedTimes.items[0] = 99;
    rep->owners = {1, owned_array<TqAccessNameType15>(1)};
    std::strcpy(rep->owners.items[0], "owner");
    rep->lastChangedBy = {1, owned_array<TqAccessNameType15>(1)};
    rep->changeTexts = {1, owned_array<TqTextString>(1)};
    rep->changeTexts.items[0] = {6, fake::owned("diary")};
    rep->propertyLists = {1, owned_array<TqPropList>(1)};
    rep->propertyLists.items[0] = {1, owned_array<TqPropStruct>(1)};
    return 1;
}

TEST_F(CharMenuCalls, GetMultipleMasksMovesAndReleases) {
    unsigned mask = ~0u;
    std::string faults;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_CHAR_MENUS] = [&](void *request, void *reply) {
        auto *req = static_cast<TqNameListAndTime15In *>(request);
        mask = req->mask;
        if (req->changedSince != 500) faults += "time ";
        // The same handler also serves the call without names, so an empty list is accepted.
        // Otherwise both names must arrive in order and in an array other than the caller's.
        if (req->names.count != 0 &&
            (req->names.count != 2 || req->names.items == a.nameItems ||
             std::string(req->names.items[1]) != "Menu B"))
            faults += "names ";
        return fill_multiple(request, reply);
    };
    TQBooleanList exists{};
    TQNameList names{};
    TQUnsignedIntList options{};
    TQCharMenuStructList menus{};
    TQTextStringList helps{}, changes{};
    TQTimestampList times{};
    TQAccessNameList owners{}, changers{};
    TQPropListList props{};
    EXPECT_EQ(TQIGetMultipleCharMenus(&a.control, 500, &a.names, &exists, &names, &options,
                                      &menus, &helps, &times, &owners, &changers, &changes,
                                      &props, &a.status),
              0u);
    EXPECT_EQ(faults, "");
    // Ten lists are asked for and the ten lowest bits are set, 1 up to 512, which add up to 1023.
    EXPECT_EQ(mask, 1023u);
    EXPECT_EQ(exists.count, 1u);
    ASSERT_EQ(names.count, 1u);
    EXPECT_STREQ(names.items[0], "Menu A");
    ASSERT_EQ(options.count, 1u);
    EXPECT_EQ(options.items[0], 4u);
    ASSERT_EQ(menus.count, 1u);
    EXPECT_STREQ(menus.items[0].u.items.items[0].item.u.value, "green");
    ASSERT_EQ(helps.count, 1u);
    EXPECT_STREQ(helps.items[0], "help");
    ASSERT_EQ(changes.count, 1u);
    EXPECT_STREQ(changes.items[0], "diary");
    EXPECT_EQ(times.count, 1u);
    ASSERT_EQ(owners.count, 1u);
    EXPECT_STREQ(owners.items[0], "owner");
    EXPECT_EQ(changers.count, 1u);
    EXPECT_EQ(props.count, 1u);
    FreeTQBooleanList(&exists, 0);
    FreeTQNameList(&names, 0);
    FreeTQUnsignedIntList(&options, 0);
    FreeTQCharMenuStructList(&menus, 0);
    FreeTQTextStringList(&helps, 0);
    FreeTQTextStringList(&changes, 0);
    FreeTQTimestampList(&times, 0);
    FreeTQAccessNameList(&owners, 0);
    FreeTQAccessNameList(&changers, 0);
    FreeTQPropListList(&props, 0);

    // Only the menus asked for; no names: an empty list sent; every other
    // list of the reply released.
    EXPECT_EQ(TQIGetMultipleCharMenus(&a.control, 500, nullptr, nullptr, nullptr, nullptr, &menus,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      &a.status),
              0u);
    // Menus are the fourth output, and 8 is the fourth bit.
    EXPECT_EQ(mask, 8u);
    EXPECT_EQ(menus.count, 1u);
    FreeTQCharMenuStructList(&menus, 0);
    EXPECT_EQ(TQIGetMultipleCharMenus(&a.control, 500, &a.names, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, &a.status),
              0u);
    EXPECT_EQ(mask, 0u);
}

TEST_F(CharMenuCalls, EveryFailedCopyEndsTheCallWithoutAHostCall) {
    // Each call gets input that must be copied to the heap: nested menus and properties for the
    // first two, the name list for the third. Without such input there would be little for a
    // failing allocation to hit.
    std::function<unsigned()> calls[] = {
        [&] {
            return TQISetCharMenu(&a.control, "m", nullptr, nullptr, &a.menu, nullptr, nullptr,
                                  nullptr, &a.props, &a.status);
        },
        [&] {
            return TQICreateCharMenu(&a.control, "m", 0, &a.menu, nullptr, nullptr, nullptr,
                                     &a.props, &a.status);
        },
        [&] {
            return TQIGetMultipleCharMenus(&a.control, 0, &a.names, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, &a.status);
        },
    };
    for (unsigned w : {TQI_WORD_SET_CHAR_MENU, TQI_WORD_CREATE_CHAR_MENU,
                       TQI_WORD_GET_MULTIPLE_CHAR_MENUS})
        f.host.handlers[w] = [](void *, void *) { return 1; };
    // The runs share one set of arguments, so a failed copy must release its own blocks only and
    // leave the caller's menu, names and properties intact for the next run.
    for (auto &call : calls)
        fake::failing_allocation_sweep(f.host, a.status, 64, {300u, 2u, 3u},
                                       call);
}

}  // namespace
