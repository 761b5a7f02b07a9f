// The in-process calls on containers over a fake host: the rows (words,
// call numbers, checks, failure texts), the requests the host sees, the
// change mask, what the caller gets back (counted texts terminated, names
// bounded), the required list output, outputs left null while the host
// fills everything, and allocation failures during the copies.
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

// Makes a counted text for a reply: "label" becomes 5 bytes in a block of 5, with the length
// stored through the second argument. As nothing follows the last letter, code that looks for a
// terminator reads outside the block. The block goes to the library with the reply.
char *unterminated(const char *text, unsigned *length) {
    *length = static_cast<unsigned>(std::strlen(text));
    char *bytes = static_cast<char *>(std::malloc(*length));
    std::memcpy(bytes, text, *length);
    return bytes;
}

// A list of one text whose count includes the terminator, so "label" is stored with 6, not the 5
// that unterminated() gives. The array and the text are two heap blocks, and the receiver of the
// list has to release both.
TqTextStringList owned_texts(const char *text) {
    TqTextStringList list{1, owned_array<TqTextString>(1)};
    list.items[0] = {static_cast<unsigned>(std::strlen(text) + 1), fake::owned(text)};
    return list;
}

// One valid value for each input list of the container calls. The lists point at arrays within the
// same object, so it must stay where it was built and is passed by reference. None of these arrays
// is on the heap; just the status list is ever freed.
struct Args {
    TqPermissionStruct permissionItems[1] = {{3, 1}};
    TQPermissionList permissions{1, permissionItems};
    TqInternalId groupItems[2] = {5, 6};
    TQInternalIdList groups{2, groupItems};
    TqContainerOwnerObj8 ownerItems[1] = {};
    TQContainerOwnerObjList owners{1, ownerItems};
    // Six bytes hold the five letters and the terminator. The reference below points here, so a
    // test can compare addresses to tell whether the text was copied along with its list.
    char label[6] = "label";
    TqReferenceStruct8 referenceItems[1] = {};
    TQReferenceList references{1, referenceItems};
    int typeItems[1] = {2};
    TQContainerTypeList types{1, typeItems};
    TqPropStruct propItems[1] = {};
    TQPropList props{1, propItems};
    TqNameType8 nameItems[1] = {"Box"};
    TQNameList names{1, nameItems};
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    Args() {
        ownerItems[0].type = 1;
        std::strcpy(ownerItems[0].ownerName, "Form");
        referenceItems[0].label = label;
        referenceItems[0].type = 2;
        propItems[0].prop = 3;
        propItems[0].value.dataType = TQ_DATA_TYPE_INTEGER;
        propItems[0].value.u.intVal = 9;
    }
    // Releases what the last call of a test left behind. Some tests have freed the list by then,
    // so a second free of an emptied list must do nothing.
    ~Args() { FreeTQStatusList(&status, 0); }
};

// Members are destroyed in reverse order, so the arguments go before the fixture. Each test has
// its own pair, and handlers that refer to a test's locals do not reach the next test.
struct ContainerCalls : ::testing::Test {
    fake::Fixture f;
    Args a;
    void SetUp() override { f.install_resolved(); }
};

// The status list is a separate parameter, not taken from the arguments, so that the same row can
// also be run with no list at all.
struct Row {
    const char *call;
    unsigned word;
    int number;
    bool check;
    std::function<unsigned(Args &, TQStatusList *)> invoke;
};

std::vector<Row> rows() {
    // Static so that the lambda below can use it without a capture and it still exists after
    // rows() has returned. The list call needs some output here, because a null one is refused
    // before the host is reached.
    static TQContainerInfoList infos{};
    return {
        {"TQIGetContainer", 993, 74, false,
         [](Args &a, TQStatusList *s) {
             return TQIGetContainer(&a.control, "Box", 0, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, s);
         }},
        {"TQISetContainer", 994, 75, true,
         [](Args &a, TQStatusList *s) {
             // "Crate" differs from "Box", which is the one change in this call. With the same
             // name, or none, it would be refused and never get to the host.
             return TQISetContainer(&a.control, "Box", "Crate", nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                    nullptr, nullptr, s);
         }},
        {"TQICreateContainer", 995, 76, true,
         [](Args &a, TQStatusList *s) {
             return TQICreateContainer(&a.control, "Box", 0, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                       s);
         }},
        {"TQIGetListContainer", 997, 78, false,
         [](Args &a, TQStatusList *s) {
             return TQIGetListContainer(&a.control, 0, nullptr, 0, nullptr, nullptr, 0, &infos,
                                        s);
         }},
        {"TQIGetMultipleContainers", 1015, 85, false,
         [](Args &a, TQStatusList *s) {
             return TQIGetMultipleContainers(&a.control, 0, nullptr, 0, nullptr, 0, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, s);
         }},
    };
}

TEST_F(ContainerCalls, EveryRowHooksChecksAndFailureTexts) {
    // The rows hold plain numbers, while the handlers in the other tests are stored under the
    // constants. These two lines tie a sample of the constants to the numbers in the table.
    EXPECT_EQ(TQI_WORD_GET_MULTIPLE_CONTAINERS, 1015);
    EXPECT_EQ(TQI_CALL_GET_LIST_CONTAINER, 78);
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.call);
        // The lambda passes on whatever list the helper gives it, so the helper decides which list
        // the call reports into.
        fake::expect_hooked_row(f.host, a.control, a.status, row.call, row.word, row.number,
                                row.check, row.call, [&](TQStatusList *s) { return row.invoke(a, s); });
        // Drops the events of the hooked run. The call without a status list must then return 4
        // and log nothing, not even an attempt to reach the host.
        f.host.take();
        EXPECT_EQ(row.invoke(a, nullptr), 4u);
        EXPECT_TRUE(f.host.take().empty());
    }
}

// Fills a reply in which most members own heap memory. It passes to the library, which must hand
// each block to the caller or release it. The test below uses it once with the outputs given and
// once with them null.
int fill_container(void *, void *reply) {
    auto *rep = static_cast<TqGetContainer15Out *>(reply);
    rep->permissions = {1, owned_array<TqPermissionStruct>(1)};
    // Two entries against one in the first list: both lists have the same type, and the different
    // counts reveal it if they are swapped.
    rep->secondPermissions = {2, owned_array<TqPermissionStruct>(2)};
    rep->subadminGroups = {1, owned_array<TqInternalId>(1)};
    rep->ownerObjects = {1, owned_array<TqContainerOwnerObj8>(1)};
    std::strcpy(rep->ownerObjects.items[0].ownerName, "Form");
    // The four texts made this way have lengths 5, 11, 4 and 5 and no terminator. Each must be
    // copied into a longer block or given its zero in some other way before the caller sees it.
    rep->label = unterminated("label", &rep->labelLength);
    rep->description = unterminated("description", &rep->descriptionLength);
    rep->type = 4;
    rep->references = {1, owned_array<TqReferenceStruct8>(1)};
    // A text nested in a list element, this time with its terminator. Releasing the array alone
    // would leak it.
    rep->references.items[0].label = fake::owned("ref");
    rep->helpText = unterminated("help", &rep->helpTextLength);
    rep->changed = 1234;
    // The field is filled to its last byte, so its end cannot be found by looking for a zero.
    std::memset(rep->owner, 'o', sizeof rep->owner);
    std::strcpy(rep->lastChangedBy, "changer");
    rep->changeDiary = unterminated("diary", &rep->changeDiaryLength);
    rep->properties = {1, owned_array<TqPropStruct>(1)};
    // This entry is why the get calls below return 1, and its message is passed on in the status
    // list.
    fake::set_status(&rep->status, {{1, 66}});
    return 1;
}

TEST_F(ContainerCalls, GetHandsEverythingOutTerminated) {
    std::string faults;
    f.host.handlers[TQI_WORD_GET_CONTAINER] = [&](void *request, void *reply) {
        auto *req = static_cast<TqGetContainer12In *>(request);
        if (std::string(req->name) != "Box" || req->getOption != 7) faults += "request ";
        // This first call passes null for the reference types, which has to arrive as an empty
        // list.
        if (req->referenceTypes.count != 0) faults += "types ";
        return fill_container(request, reply);
    };
    TQPermissionList permissions{}, second{};
    TQInternalIdList groups{};
    TQContainerOwnerObjList owners{};
    char *label = nullptr, *description = nullptr, *help = nullptr, *diary = nullptr;
    unsigned type = 0;
    TQReferenceList references{};
    TqTimestamp changed = 0;
    char owner[255], changer[255];
    TQPropList props{};
    // All outputs are given here, so nothing in the reply may be dropped. The result 1 comes from
    // the status in the reply and does not stop the outputs from being filled.
    EXPECT_EQ(TQIGetContainer(&a.control, "Box", 7, nullptr, &permissions, &second, &groups,
                              &owners, &label, &description, &type, &references, &help, &changed,
                              owner, changer, &diary, &props, &a.status),
              1u);
    EXPECT_EQ(faults, "");
    EXPECT_EQ(permissions.count, 1u);
    EXPECT_EQ(second.count, 2u);
    EXPECT_EQ(groups.count, 1u);
    ASSERT_EQ(owners.count, 1u);
    EXPECT_STREQ(owners.items[0].ownerName, "Form");
    EXPECT_STREQ(label, "label");
    EXPECT_STREQ(description, "description");
    EXPECT_EQ(type, 4u);
    ASSERT_EQ(references.count, 1u);
    EXPECT_STREQ(references.items[0].label, "ref");
    EXPECT_STREQ(help, "help");
    EXPECT_EQ(changed, 1234);
    // One letter of the owner gives way to the terminator: the caller's 255 bytes hold 254 letters
    // and a zero.
    EXPECT_EQ(std::string(owner), std::string(254, 'o'));
    EXPECT_STREQ(changer, "changer");
    EXPECT_STREQ(diary, "diary");
    EXPECT_EQ(props.count, 1u);
    FreeTQPermissionList(&permissions, 0);
    FreeTQPermissionList(&second, 0);
    FreeTQInternalIdList(&groups, 0);
    FreeTQContainerOwnerObjList(&owners, 0);
    FreeTQReferenceList(&references, 0);
    FreeTQPropList(&props, 0);
    // The texts are single blocks that the caller frees directly. The lists above go through their
    // own functions, which also release nested parts such as the reference label.
    for (char *text : {label, description, help, diary}) std::free(text);
    FreeTQStatusList(&a.status, 0);

    // The reference types copied; no outputs: the whole reply released
    // (sanitizer build).
    int typeItems[2] = {3, 4};
    TQReferenceTypeList referenceTypes{2, typeItems};
    // Replaces the first handler, which would report a fault for the types sent now. Both write to
    // the same string, still empty at this point.
    f.host.handlers[TQI_WORD_GET_CONTAINER] = [&](void *request, void *reply) {
        auto *req = static_cast<TqGetContainer12In *>(request);
        // The count, the second element and a different address together show a full copy of the
        // caller's array, in its order.
        if (req->referenceTypes.count != 2 || req->referenceTypes.items == typeItems ||
            req->referenceTypes.items[1] != 4)
            faults += "types ";
        return fill_container(request, reply);
    };
    // The status of this call is not freed here; the destructor of the arguments does that.
    EXPECT_EQ(TQIGetContainer(&a.control, "Box", 0, &referenceTypes, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, &a.status),
              1u);
    EXPECT_EQ(faults, "");
}

TEST_F(ContainerCalls, SetChangeMaskAndNothingToChange) {
    static const unsigned k3 = 3;
    // A null pointer or false leaves the property alone. After the two refused cases each one
    // turns on a single input, and the expected masks double from 1 for the new name to 2048 for
    // the properties, in the order of the arguments. The remove flag has no column because it has
    // no bit.
    struct Case {
        const char *what;
        const char *newName;
        bool permissions, groups, owners;
        const char *label, *description;
        const unsigned *type;
        bool references;
        const char *help, *owner, *diary;
        bool props;
        unsigned mask;  // 0: refused with warning 54
    } cases[] = {
        {"nothing", nullptr, false, false, false, nullptr, nullptr, nullptr, false, nullptr,
         nullptr, nullptr, false, 0},
        {"same name", "Box", false, false, false, nullptr, nullptr, nullptr, false, nullptr,
         nullptr, nullptr, false, 0},
        {"rename", "Crate", false, false, false, nullptr, nullptr, nullptr, false, nullptr,
         nullptr, nullptr, false, 1},
        {"permissions", nullptr, true, false, false, nullptr, nullptr, nullptr, false, nullptr,
         nullptr, nullptr, false, 2},
        {"groups", nullptr, false, true, false, nullptr, nullptr, nullptr, false, nullptr,
         nullptr, nullptr, false, 4},
        {"owner objects", nullptr, false, false, true, nullptr, nullptr, nullptr, false, nullptr,
         nullptr, nullptr, false, 8},
        {"label", nullptr, false, false, false, "L", nullptr, nullptr, false, nullptr, nullptr,
         nullptr, false, 16},
        {"description", nullptr, false, false, false, nullptr, "D", nullptr, false, nullptr,
         nullptr, nullptr, false, 32},
        {"type", nullptr, false, false, false, nullptr, nullptr, &k3, false, nullptr, nullptr,
         nullptr, false, 64},
        {"references", nullptr, false, false, false, nullptr, nullptr, nullptr, true, nullptr,
         nullptr, nullptr, false, 128},
        {"help", nullptr, false, false, false, nullptr, nullptr, nullptr, false, "h", nullptr,
         nullptr, false, 256},
        {"owner", nullptr, false, false, false, nullptr, nullptr, nullptr, false, nullptr, "o",
         nullptr, false, 512},
        {"diary", nullptr, false, false, false, nullptr, nullptr, nullptr, false, nullptr,
         nullptr, "d", false, 1024},
        {"properties only", nullptr, false, false, false, nullptr, nullptr, nullptr, false,
         nullptr, nullptr, nullptr, true, 2048},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned seenMask = ~0u;
        std::string faults;
        // Installed again for each case, as it refers to seenMask and faults of that round, which
        // are gone when the round ends.
        f.host.handlers[TQI_WORD_SET_CONTAINER] = [&](void *request, void *) {
            auto *req = static_cast<TqSetContainer15In *>(request);
            seenMask = req->changeMask;
            if (std::string(req->name) != "Box") faults += "name ";
            // The flag is passed as 1 in all cases and must reach the host, yet it does not count
            // as a change: "nothing" passes it too and is still refused with 54.
            if (req->removeFlag != 1) faults += "flag ";
            // The host may read any text without testing for null, so texts the caller did not
            // give have to arrive as empty strings. The extra texts have no argument in the call
            // at all.
            if (req->newName == nullptr || req->label == nullptr || req->description == nullptr ||
                req->helpText == nullptr || req->owner == nullptr || req->changeDiary == nullptr ||
                req->extraText1 == nullptr || req->extraText2 == nullptr)
                faults += "null text ";
            // The type is sent by value: 3 when the caller gives one, otherwise 0. Only the mask
            // tells the host whether a 0 is meant.
            if (req->type != (c.type ? *c.type : 0u)) faults += "type ";
            if (c.permissions &&
                (req->permissions.count != 1 || req->permissions.items == a.permissionItems))
                faults += "permissions ";
            if (c.owners && (req->ownerObjects.count != 1 ||
                             std::string(req->ownerObjects.items[0].ownerName) != "Form"))
                faults += "owners ";
            // The label's address is compared as well as its text. A copy of just the reference
            // array would pass on the count but still point into the caller's memory.
            if (c.references &&
                (req->references.count != 1 || req->references.items[0].label == a.label ||
                 std::string(req->references.items[0].label) != "label"))
                faults += "references ";
            if (!c.references && req->references.count != 0) faults += "references sent ";
            // Reports success with an empty reply, which the caller sees as a result of 0.
            return 1;
        };
        // Clears the log so that host_called() answers for this case alone and not for an earlier
        // one.
        f.host.take();
        const unsigned r = TQISetContainer(
            &a.control, "Box", c.newName, c.permissions ? &a.permissions : nullptr,
            c.groups ? &a.groups : nullptr, c.owners ? &a.owners : nullptr, c.label,
            c.description, c.type, c.references ? &a.references : nullptr, 1, c.help, c.owner,
            c.diary, c.props ? &a.props : nullptr, &a.status);
        const bool called = host_called(f.host.take());
        // A refusal returns 1 with a single warning and never runs the handler, so the mask it
        // would have recorded is not compared.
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

TEST_F(ContainerCalls, CreateAndListSendTheirMembers) {
    std::string faults;
    f.host.handlers[TQI_WORD_CREATE_CONTAINER] = [&](void *request, void *) {
        auto *req = static_cast<TqCreateContainer15In *>(request);
        // The option, type and flag have different values, 2, 5 and 0, so numbers that end up in
        // each other's place are noticed.
        if (std::string(req->name) != "Box" || req->createOption != 2 || req->type != 5 ||
            req->removeFlag != 0)
            faults += "words ";
        // All five lists are passed. The groups have two entries where the others have one, which
        // tells them from a neighbour.
        if (req->permissions.count != 1 || req->subadminGroups.count != 2 ||
            req->ownerObjects.count != 1 || req->references.count != 1 ||
            req->properties.count != 1)
            faults += "lists ";
        // Two texts are given, "L" and "me"; the description and help text are null in the call
        // and must arrive as "".
        if (std::string(req->label) != "L" || std::string(req->description) != "" ||
            std::string(req->helpText) != "" || std::string(req->owner) != "me")
            faults += "texts ";
        return 1;
    };
    EXPECT_EQ(TQICreateContainer(&a.control, "Box", 2, &a.permissions, &a.groups, &a.owners, "L",
                                 nullptr, 5, &a.references, 0, nullptr, "me", nullptr, &a.props,
                                 &a.status),
              0u);
    EXPECT_EQ(faults, "");

    f.host.handlers[TQI_WORD_GET_LIST_CONTAINER] = [&](void *request, void *reply) {
        auto *req = static_cast<TqGetListContainer17In *>(request);
        // 500, 3 and 4 are passed in different positions, with lists between them, and must each
        // land in the right member.
        if (req->changedSince != 500 || req->ownerOption != 3 || req->listOption != 4)
            faults += "words ";
        if (req->types.count != 1 || req->types.items == a.typeItems ||
            req->types.items[0] != 2 || req->ownerObjects.count != 1 ||
            req->properties.count != 1)
            faults += "lists ";
        auto *rep = static_cast<TqGetListContainer12Out *>(reply);
        // The owner objects are a second array inside the element, so the outer one must exist
        // before they can be attached. The caller receives both levels and one Free call below
        // releases them.
        rep->containers = {1, owned_array<TqContainerInfoStruct8>(1)};
        std::strcpy(rep->containers.items[0].name, "Box");
        rep->containers.items[0].ownerObjects = {1, owned_array<TqContainerOwnerObj8>(1)};
        return 1;
    };
    TQContainerInfoList infos{};
    EXPECT_EQ(TQIGetListContainer(&a.control, 500, &a.types, 3, &a.owners, &a.props, 4, &infos,
                                  &a.status),
              0u);
    EXPECT_EQ(faults, "");
    ASSERT_EQ(infos.count, 1u);
    EXPECT_STREQ(infos.items[0].name, "Box");
    EXPECT_EQ(infos.items[0].ownerObjects.count, 1u);
    FreeTQContainerInfoList(&infos, 0);

    // The list output is required.
    f.host.take();
    // A null output is reported as an error with result 2, unlike the get calls, where null just
    // means "not wanted". The check comes before the host call, so the handler still installed
    // above must not run.
    EXPECT_EQ(TQIGetListContainer(&a.control, 500, nullptr, 0, nullptr, nullptr, 0, nullptr,
                                  &a.status),
              2u);
    EXPECT_FALSE(host_called(f.host.take()));
    ASSERT_EQ(a.status.count, 1u);
    EXPECT_EQ(appended(a.status, 0), "TQIGetListContainer - required argument missing");
}

// Fills all lists of the reply, whatever the request asked for. The library must therefore decide
// by the caller's outputs what to move, and release the rest itself.
int fill_multiple(void *, void *reply) {
    auto *rep = static_cast<TqGetMultipleContainers15Out *>(reply);
    rep->exists = {1, owned_array<TqBoolean>(1)};
    rep->names = {1, owned_array<TqNameType15>(1)};
    std::strcpy(rep->names.items[0], "Box");
    rep->permissions = {1, owned_array<TqPermissionList>(1)};
    rep->permissions.items[0] = {1, owned_array<TqPermissionStruct>(1)};
    rep->secondPermissions = {1, owned_array<TqPermissionList>(1)};
    rep->subadminGroups = {1, owned_array<TqInternalIdList>(1)};
    rep->subadminGroups.items[0] = {1, owned_array<TqInternalId>(1)};
    rep->ownerObjects = {1, owned_array<TqContainerOwnerObjList8>(1)};
    rep->ownerObjects.items[0] = {1, owned_array<TqContainerOwnerObj8>(1)};
    // Each text here has its own content, so a list handed out under the wrong output shows in the
    // comparison. The counts include the terminator: 6 for "label" and 12 for "description".
    rep->labels = owned_texts("label");
    rep->descriptions = owned_texts("description");
    rep->types = {1, owned_array<unsigned>(1)};
    // Three levels of memory: the outer array, the inner list's array and the label text. A
    // release that stops early leaks the levels below it.
    rep->references = {1, owned_array<TqReferenceList8>(1)};
    rep->references.items[0] = {1, owned_array<TqReferenceStruct8>(1)};
    rep->references.items[0].items[0].label = fake::owned("ref");
    rep->helpTexts = owned_texts("help");
    rep->changedTimes = {1, owned_array<TqTimestamp>(1)};
    rep->owners = {1, owned_array<TqAccessNameType15>(1)};
    rep->lastChangedBy = {1, owned_array<TqAccessNameType15>(1)};
    rep->changeDiaries = owned_texts("diary");
    rep->propertyLists = {1, owned_array<TqPropList>(1)};
    rep->propertyLists.items[0] = {1, owned_array<TqPropStruct>(1)};
    return 1;
}

TEST_F(ContainerCalls, GetMultipleMovesWhatIsAskedAndReleasesTheRest) {
    std::string faults;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_CONTAINERS] = [&](void *request, void *reply) {
        auto *req = static_cast<TqGetMultipleContainers15In *>(request);
        // As in the list test, the values 500, 1 and 2 differ, so an exchange of the two options
        // is seen.
        if (req->changedSince != 500 || req->getOption != 1 || req->ownerOption != 2)
            faults += "words ";
        // The reference types are null in the call and have to arrive as an empty list, while the
        // three lists that were passed arrive with one entry each.
        if (req->names.count != 1 || req->names.items == a.nameItems || req->types.count != 1 ||
            req->ownerObjects.count != 1 || req->referenceTypes.count != 0)
            faults += "lists ";
        return fill_multiple(request, reply);
    };
    TQNameList names{};
    TQTextStringList labels{}, descriptions{}, diaries{};
    TQReferenceListList references{};
    TQContainerOwnerObjListList ownerLists{};
    // Six outputs are asked for and the others are null. The help texts are among the unwanted
    // ones although they lie between wanted text lists, so a shift by one position would hand out
    // "help" in place of another text.
    EXPECT_EQ(TQIGetMultipleContainers(&a.control, 500, &a.names, 1, &a.types, 2, &a.owners,
                                       nullptr, nullptr, &names, nullptr, nullptr, nullptr,
                                       &ownerLists, &labels, &descriptions, nullptr, &references,
                                       nullptr, nullptr, nullptr, nullptr, &diaries, nullptr,
                                       &a.status),
              0u);
    EXPECT_EQ(faults, "");
    ASSERT_EQ(names.count, 1u);
    EXPECT_STREQ(names.items[0], "Box");
    ASSERT_EQ(labels.count, 1u);
    EXPECT_STREQ(labels.items[0], "label");
    ASSERT_EQ(descriptions.count, 1u);
    EXPECT_STREQ(descriptions.items[0], "description");
    ASSERT_EQ(diaries.count, 1u);
    EXPECT_STREQ(diaries.items[0], "diary");
    ASSERT_EQ(references.count, 1u);
    // The label is reached through two lists, so this read also shows that the nested blocks were
    // not released along with the unwanted ones.
    EXPECT_STREQ(references.items[0].items[0].label, "ref");
    EXPECT_EQ(ownerLists.count, 1u);
    FreeTQNameList(&names, 0);
    FreeTQTextStringList(&labels, 0);
    FreeTQTextStringList(&descriptions, 0);
    FreeTQTextStringList(&diaries, 0);
    FreeTQReferenceListList(&references, 0);
    FreeTQContainerOwnerObjListList(&ownerLists, 0);
}

TEST_F(ContainerCalls, EveryFailedCopyEndsTheCallWithoutAHostCall) {
    // Each call passes every list it can take that has to be copied, apart from the reference
    // types, which stay null in the last one. This gives the sweep many places to fail, including
    // failures after several lists have already been copied.
    std::function<unsigned()> calls[] = {
        [&] {
            return TQISetContainer(&a.control, "Box", nullptr, &a.permissions, &a.groups,
                                   &a.owners, nullptr, nullptr, nullptr, &a.references, 0,
                                   nullptr, nullptr, nullptr, &a.props, &a.status);
        },
        [&] {
            return TQICreateContainer(&a.control, "Box", 0, &a.permissions, &a.groups, &a.owners,
                                      nullptr, nullptr, 0, &a.references, 0, nullptr, nullptr,
                                      nullptr, &a.props, &a.status);
        },
        [&] {
            // The output exists because the call insists on one. It is not freed here: the handler
            // set below returns an empty reply, so no blocks ever reach it.
            TQContainerInfoList infos{};
            return TQIGetListContainer(&a.control, 0, &a.types, 0, &a.owners, &a.props, 0,
                                       &infos, &a.status);
        },
        [&] {
            return TQIGetMultipleContainers(&a.control, 0, &a.names, 0, &a.types, 0, &a.owners,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr,
                                            &a.status);
        },
    };
    // Handlers that succeed and fill nothing let a call finish once its copies work, with no reply
    // memory to account for.
    for (unsigned w : {TQI_WORD_SET_CONTAINER, TQI_WORD_CREATE_CONTAINER,
                       TQI_WORD_GET_LIST_CONTAINER, TQI_WORD_GET_MULTIPLE_CONTAINERS})
        f.host.handlers[w] = [](void *, void *) { return 1; };
    // All runs use the same arguments. Cleaning up after a failed copy may touch only the copies
    // already made, or the next run would start from damaged lists.
    for (auto &call : calls)
        fake::failing_allocation_sweep(f.host, a.status, 64, {300u, 2u, 3u},
                                       call);
}

}  // namespace
