// The in-process schema calls over the fake host: masks from the outs and
// change arguments, archive settings converted both ways, the names list,
// the checks, copy failures.
#include "tqi_fake_host.h"
// After the C library's headers: it replaces their allocation functions.
#include "status_alloc_probe.h"
#include "tqi_copy_failures.h"

using fake::Ev;
using fake::Event;

using fake::appended;

namespace {

std::vector<int> numbers(const TQStatusList &s) {
    std::vector<int> v;
    for (unsigned i = 0; i < s.count; ++i) v.push_back(s.items[i].messageNum);
    return v;
}

bool host_called(fake::Host &h) {
    bool called = false;
    for (const auto &e : h.take()) called |= e.kind == Ev::kProc;
    return called;
}

// A reply archive of text kind 8 with both flags (number 3).
void fill_archive(TqArchiveInfoStruct *a, char *path) {
    a->number1 = 1;
    a->archiveType = 3;
    a->target.archiveType = 8;
    a->target.u.path = path;
    a->day = {1, 2, 3, 4};
    std::strcpy(a->schema, "Archive");
}

struct Outs : fake::ChangeInfoOuts {
    TQCompoundSchema compound{};
    TQSchemaInheritanceList inheritance{};
    TQPermissionList perms{};
    TQInternalIdList ids{};
    TQEntryListFieldList fields{};
    TQSortList sort{};
    TQIndexList indexes{};
    TQArchiveInfoStruct archive{};
    TQAuditInfoStruct audit{};
    char extra[256];
    Outs() { std::memset(extra, 'x', sizeof extra); }
    ~Outs() {
        FreeTQCompoundSchema(&compound, 0);
        FreeTQPermissionList(&perms, 0);
        FreeTQArchiveInfoStruct(&archive, 0);
    }
};

TEST(TqiSchemaCalls, GetSchemaMaskAndHandBack) {
    for (bool wf : {false, true}) {
        SCOPED_TRACE(wf ? "wf" : "control");
        fake::Fixture f;
        f.install_resolved();
        const unsigned word = wf ? TQI_WORD_WF_GET_SCHEMA : TQI_WORD_GET_SCHEMA;
        unsigned mask = 99;
        char *hostPath = nullptr;
        std::string name;
        f.host.handlers[word] = [&](void *q, void *p) {
            mask = static_cast<TqNameMask12In *>(q)->mask;
            name = static_cast<TqNameMask12In *>(q)->name;
            auto *rep = static_cast<TqGetSchema15Out *>(p);
            rep->control.cacheId = 5;
            rep->compound.schemaType = 1;
            rep->permissions2 = {1, static_cast<TqPermissionStruct *>(std::calloc(1, sizeof(TqPermissionStruct)))};
            rep->permissions2.items[0].groupId = 3;
            rep->permissions = {1, static_cast<TqPermissionStruct *>(std::calloc(1, sizeof(TqPermissionStruct)))};
            hostPath = fake::owned("/archive/path");
            fill_archive(&rep->archive, hostPath);
            std::memset(rep->extraName, 'N', sizeof rep->extraName);
            std::strcpy(rep->owner, "Owner");
            rep->helpText = static_cast<char *>(std::malloc(3));
            std::memcpy(rep->helpText, "abc", 3);
            rep->helpTextLength = 3;
            rep->changedTime = 77;
            return 1;
        };
        TQIControlStruct control = fake::sample_control();
        TQStatusList status{};
        Outs o;
        const unsigned r =
            wf ? TQIWfGetSchema("Form", &o.compound, &o.inheritance, &o.perms, &o.ids, &o.fields,
                                &o.sort, &o.indexes, &o.archive, &o.audit, o.extra, &o.help,
                                &o.time, o.owner, o.changer, &o.change, &o.props, &status)
               : TQIGetSchema(&control, "Form", &o.compound, &o.inheritance, &o.perms, &o.ids,
                              &o.fields, &o.sort, &o.indexes, &o.archive, &o.audit, o.extra,
                              &o.help, &o.time, o.owner, o.changer, &o.change, &o.props, &status);
        EXPECT_EQ(r, 0u);
        EXPECT_EQ(mask, 8191u);
        EXPECT_EQ(name, "Form");
        EXPECT_EQ(control.cacheId, wf ? 11 : 5);
        if (wf) EXPECT_EQ(f.host.take(), (std::vector<Event>{{Ev::kProc, static_cast<int>(word)}}));
        else EXPECT_EQ(f.host.take(), fake::hooked_trace(word, TQI_CALL_GET_SCHEMA));
        EXPECT_EQ(o.compound.schemaType, 1u);
        ASSERT_EQ(o.perms.count, 1u);
        EXPECT_EQ(o.perms.items[0].groupId, 3u);  // the second permission list
        // Archive: kind 8 and both flags; the text moved, not copied.
        EXPECT_EQ(o.archive.archiveType, 8u | 0x20u | 0x40u);
        EXPECT_EQ(o.archive.target.path, hostPath);
        EXPECT_EQ(o.archive.day.number4, 4u);
        EXPECT_STREQ(o.archive.schema, "Archive");
        EXPECT_EQ(std::string(o.extra), std::string(254, 'N'));
        EXPECT_STREQ(o.owner, "Owner");
        EXPECT_STREQ(o.changer, "");
        EXPECT_STREQ(o.help, "abc");
        EXPECT_EQ(o.change, nullptr);
        EXPECT_EQ(o.time, 77);
        FreeTQStatusList(&status, 0);
    }
}

TEST(TqiSchemaCalls, GetSchemaWithOnlyTheTimeAsksForNothing) {
    fake::Fixture f;
    f.install_resolved();
    unsigned mask = 99;
    f.host.handlers[TQI_WORD_GET_SCHEMA] = [&](void *q, void *p) {
        mask = static_cast<TqNameMask12In *>(q)->mask;
        fill_archive(&static_cast<TqGetSchema15Out *>(p)->archive, fake::owned("/p"));
        return 1;
    };
    TqTimestamp time = 0;
    TQStatusList status{};
    EXPECT_EQ(TQIGetSchema(nullptr, "Form", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, &time, nullptr, nullptr,
                           nullptr, nullptr, &status),
              0u);
    EXPECT_EQ(mask, 0u);
}

struct SetArgs {
    TQCompoundSchema compound{};
    TqPermissionStruct permItems[1] = {{3, 1}};
    TQPermissionList perms{1, permItems};
    TqInternalId idItems[1] = {7};
    TQInternalIdList ids{1, idItems};
    TqEntryListFieldStruct fieldItems[1] = {{8, 20, "; "}};
    TQEntryListFieldList fields{1, fieldItems};
    TqSortStruct sortItems[1] = {{3, 1}};
    TQSortList sort{1, sortItems};
    TQIndexList indexes{};
    char path[8] = "/a/path";
    TQArchiveInfoStruct archive{};
    TQAuditInfoStruct audit{};
    TqPropStruct propItems[1] = {};
    TQPropList props{1, propItems};
    SetArgs() {
        compound.schemaType = 1;
        archive.number1 = 1;
        archive.archiveType = 4 | 0x20 | 0x40;
        archive.target.path = path;
        std::strcpy(archive.schema, "Arch");
        audit.number1 = 9;
        propItems[0].value.dataType = TQ_DATA_TYPE_INTEGER;
    }
};

TEST(TqiSchemaCalls, SetSchemaMaskArchiveAndNothingToChange) {
    fake::Fixture f;
    f.install_resolved();
    TqSetSchema15In seen{};
    std::string newName, path;
    const char *pathPointer = nullptr;
    f.host.handlers[TQI_WORD_SET_SCHEMA] = [&](void *q, void *) {
        seen = *static_cast<TqSetSchema15In *>(q);
        newName = seen.newName;
        pathPointer = seen.archive.target.u.path;
        path = pathPointer ? pathPointer : "";
        return 1;
    };
    SetArgs a;
    TQStatusList status{};
    TQIControlStruct control = fake::sample_control();
    int ignored = 0;
    EXPECT_EQ(TQISetSchema(&control, "Form", "Renamed", &a.compound, &ignored, &a.perms, &a.ids,
                           &a.fields, &a.sort, &a.indexes, &a.archive, &a.audit, "extra", "help",
                           "owner", "change", &a.props, &ignored, &status),
              0u);
    std::vector<Event> want = fake::hooked_trace(TQI_WORD_SET_SCHEMA, TQI_CALL_SET_SCHEMA);
    want.insert(want.begin() + 1, {Ev::kAllowed, TQI_CALL_SET_SCHEMA});
    EXPECT_EQ(f.host.take(), want);
    EXPECT_EQ(seen.option, 16383u);
    EXPECT_EQ(newName, "Renamed");
    EXPECT_EQ(seen.compound.schemaType, 1u);
    EXPECT_NE(seen.permissions.items, a.permItems);
    // The archive in the request's form: kind 4, flags as 3, text duplicated.
    EXPECT_EQ(seen.archive.target.archiveType, 4u);
    EXPECT_EQ(seen.archive.archiveType, 3u);
    EXPECT_EQ(path, "/a/path");
    EXPECT_NE(pathPointer, a.path);
    EXPECT_STREQ(seen.archive.schema, "Arch");
    EXPECT_EQ(seen.audit.number1, 9u);
    EXPECT_EQ(seen.trailer, 0u);
    // The same name and only the ignored arguments: nothing to change.
    EXPECT_EQ(TQISetSchema(&control, "Form", "Form", nullptr, &ignored, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &ignored, &status),
              1u);
    EXPECT_EQ(numbers(status), std::vector<int>{54});
    EXPECT_FALSE(host_called(f.host));
    FreeTQStatusList(&status, 0);
    // Properties alone are a change.
    EXPECT_EQ(TQISetSchema(&control, "Form", "", nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &a.props, nullptr, &status),
              0u);
    EXPECT_EQ(seen.option, 1024u);
    EXPECT_EQ(newName, "");
}

TEST(TqiSchemaCalls, CreateNeedsACompoundAndDefinitionChecks) {
    fake::Fixture f;
    f.install_resolved();
    f.host.handlers[TQI_WORD_CREATE_SCHEMA] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_DELETE_SCHEMA] = [](void *q, void *) {
        auto *r = static_cast<TqDeleteObject15In *>(q);
        return r->deleteOption == 2 && std::string(r->name) == "Form" && !r->extraText1;
    };
    TQStatusList status{};
    EXPECT_EQ(TQICreateSchema(nullptr, "Form", nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, &status),
              2u);
    EXPECT_EQ(appended(status, 0), "TQICreateSchema - no compound schema");
    EXPECT_FALSE(host_called(f.host));
    FreeTQStatusList(&status, 0);
    SetArgs a;
    EXPECT_EQ(TQICreateSchema(nullptr, "Form", &a.compound, nullptr, &a.perms, nullptr, nullptr,
                              nullptr, nullptr, &a.archive, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, &status),
              0u);
    EXPECT_EQ(TQIDeleteSchema(nullptr, "Form", 2, &status), 0u);
    f.host.allowed = 0;
    for (const char *name : {"TQISetSchema", "TQICreateSchema", "TQIDeleteSchema"}) {
        SCOPED_TRACE(name);
        f.host.take();
        const std::string n = name;
        unsigned r = n == "TQISetSchema"
                         ? TQISetSchema(nullptr, "F", nullptr, &a.compound, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        &status)
                     : n == "TQICreateSchema"
                         ? TQICreateSchema(nullptr, "F", &a.compound, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, &status)
                         : TQIDeleteSchema(nullptr, "F", 0, &status);
        EXPECT_EQ(r, 2u);
        EXPECT_EQ(appended(status, 0), n + " - Cache Changing call from a Non-Admin thread");
        EXPECT_FALSE(host_called(f.host));
        FreeTQStatusList(&status, 0);
    }
}

TqTextStringList host_names(std::initializer_list<std::string> names) {
    TqTextStringList l{static_cast<unsigned>(names.size()),
                       static_cast<TqTextString *>(std::calloc(names.size(), sizeof(TqTextString)))};
    unsigned i = 0;
    for (const std::string &n : names) {
        l.items[i].bytes = fake::owned(n.c_str());
        l.items[i].length = static_cast<unsigned>(n.size() + 1);
        ++i;
    }
    return l;
}

TEST(TqiSchemaCalls, ListSchemaNamesConvertedOrRefused) {
    for (bool wf : {false, true}) {
        SCOPED_TRACE(wf);
        fake::Fixture f;
        f.install_resolved();
        const unsigned word = wf ? TQI_WORD_WF_GET_LIST_SCHEMA : TQI_WORD_GET_LIST_SCHEMA;
        TqGetListSchema17In seen{};
        std::string name;
        bool tooLong = false;
        f.host.handlers[word] = [&](void *q, void *p) {
            seen = *static_cast<TqGetListSchema17In *>(q);
            name = seen.name;
            static_cast<TqGetListOfNames12Out *>(p)->names =
                tooLong ? host_names({"A", std::string(255, 'L')}) : host_names({"A", "Bee"});
            return 1;
        };
        auto run = [&](TQNameList *out, TQStatusList *s) {
            TqInternalId idItems[1] = {7};
            TQInternalIdList ids{1, idItems};
            return wf ? TQIWfGetListSchema(10, 2, nullptr, &ids, nullptr, out, s)
                      : TQIGetListSchema(nullptr, 10, 2, nullptr, &ids, nullptr, out, s);
        };
        TQStatusList status{};
        EXPECT_EQ(run(nullptr, &status), 2u);
        EXPECT_EQ(numbers(status), std::vector<int>{105});
        FreeTQStatusList(&status, 0);
        EXPECT_FALSE(host_called(f.host));
        TQNameList names{};
        EXPECT_EQ(run(&names, &status), 0u);
        EXPECT_EQ(seen.changedSince, 10);
        EXPECT_EQ(seen.schemaType, 2u);
        EXPECT_EQ(name, "");
        EXPECT_EQ(seen.idList.count, 1u);
        ASSERT_EQ(names.count, 2u);
        EXPECT_STREQ(names.items[1], "Bee");
        FreeTQNameList(&names, 0);
        // A name of 255 characters has no room in a slot: the conversion's
        // code, an empty list.
        tooLong = true;
        EXPECT_EQ(run(&names, &status), 2u);
        EXPECT_EQ(numbers(status), std::vector<int>{103});
        EXPECT_EQ(names.count, 0u);
        FreeTQStatusList(&status, 0);
    }
}

TEST(TqiSchemaCalls, GetMultipleSchemasMaskListsAndArchives) {
    fake::Fixture f;
    f.install_resolved();
    TqGetMultipleSchemas15In seen{};
    unsigned idCount = 0;
    char *hostPath = nullptr;
    f.host.handlers[TQI_WORD_GET_MULTIPLE_SCHEMAS] = [&](void *q, void *p) {
        seen = *static_cast<TqGetMultipleSchemas15In *>(q);
        idCount = seen.idList ? seen.idList->count : 99;
        auto *rep = static_cast<TqGetMultipleSchemas15Out *>(p);
        rep->archives = {2, static_cast<TqArchiveInfoStruct *>(std::calloc(2, sizeof(TqArchiveInfoStruct)))};
        hostPath = fake::owned("/x");
        fill_archive(&rep->archives.items[0], hostPath);
        rep->archives.items[1].target.archiveType = 1;
        std::strcpy(rep->archives.items[1].target.u.schema, "Inline");
        rep->helpTexts = host_names({"h1"});
        rep->changeTexts = host_names({"c1", "c2"});
        rep->owners = {1, static_cast<TqAccessNameType15 *>(std::calloc(1, sizeof(TqAccessNameType15)))};
        std::strcpy(rep->owners.items[0], "Owner");
        return 1;
    };
    TqNameType8 nameItems[1] = {"Form"};
    TQNameList names{1, nameItems};
    unsigned typeItems[1] = {1};
    TQUnsignedIntList types{1, typeItems};
    TqInternalId idItems[2] = {1, 2};
    TQInternalIdList ids{2, idItems};
    TQStatusList status{};
    // No outs: mask 0, the whole reply released.
    EXPECT_EQ(TQIGetMultipleSchemas(nullptr, 5, &types, &names, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, &status),
              0u);
    EXPECT_EQ(seen.mask, 0u);
    EXPECT_EQ(idCount, 99u);  // no id list: a null pointer
    EXPECT_EQ(seen.changedSince, 5);
    TQBooleanList exists{};
    TQNameList schemaNames{}, extraNames{};
    TQCompoundSchemaList compounds{};
    TQSchemaInheritanceListList inheritances{};
    TQPermissionListList perms{};
    TQInternalIdListList idLists{};
    TQEntryListFieldListList fields{};
    TQSortListList sorts{};
    TQIndexListList indexes{};
    TQArchiveInfoList archives{};
    TQAuditInfoList audits{};
    TQTextStringList help{0, nullptr}, change{0, nullptr};
    TQTimestampList times{};
    TQAccessNameList owners{}, changers{};
    TQPropListList props{};
    EXPECT_EQ(TQIGetMultipleSchemas(nullptr, 5, &types, &names, &ids, &exists, &schemaNames,
                                    &compounds, &inheritances, &perms, &idLists, &fields, &sorts,
                                    &indexes, &archives, &audits, &extraNames, &help, &times,
                                    &owners, &changers, &change, &props, &status),
              0u);
    EXPECT_EQ(seen.mask, 131071u);
    EXPECT_EQ(idCount, 2u);
    ASSERT_EQ(archives.count, 2u);
    EXPECT_EQ(archives.items[0].archiveType, 8u | 0x20u | 0x40u);
    EXPECT_EQ(archives.items[0].target.path, hostPath);
    EXPECT_EQ(archives.items[1].archiveType, 1u);
    EXPECT_STREQ(archives.items[1].target.schema, "Inline");
    ASSERT_EQ(help.count, 1u);
    EXPECT_STREQ(help.items[0], "h1");
    ASSERT_EQ(change.count, 2u);
    EXPECT_STREQ(change.items[1], "c2");
    ASSERT_EQ(owners.count, 1u);
    EXPECT_STREQ(owners.items[0], "Owner");
    FreeTQArchiveInfoList(&archives, 0);
    FreeTQTextStringList(&help, 0);
    FreeTQTextStringList(&change, 0);
    FreeTQAccessNameList(&owners, 0);
    FreeTQStatusList(&status, 0);
}

// Each allocation of the copying calls failing in turn: 300 before the
// host is called, nothing added, nothing left behind (ASan).
TEST(TqiSchemaCalls, AllocationFailureAtEachCopy) {
    fake::Fixture f;
    f.install_resolved();
    for (unsigned w : {TQI_WORD_SET_SCHEMA, TQI_WORD_CREATE_SCHEMA, TQI_WORD_GET_LIST_SCHEMA,
                       TQI_WORD_GET_MULTIPLE_SCHEMAS})
        f.host.handlers[w] = [](void *, void *) { return 1; };
    SetArgs a;
    TqNameType8 nameItems[1] = {"Form"};
    TQNameList names{1, nameItems};
    unsigned typeItems[1] = {1};
    TQUnsignedIntList types{1, typeItems};
    const std::vector<std::pair<const char *, std::function<unsigned(TQStatusList *)>>> calls = {
        {"SetSchema", [&](TQStatusList *s) {
             return TQISetSchema(nullptr, "F", "G", &a.compound, nullptr, &a.perms, &a.ids,
                                 &a.fields, &a.sort, &a.indexes, &a.archive, &a.audit, "e", "h",
                                 "o", "c", &a.props, nullptr, s);
         }},
        {"CreateSchema", [&](TQStatusList *s) {
             return TQICreateSchema(nullptr, "F", &a.compound, nullptr, &a.perms, &a.ids,
                                    &a.fields, &a.sort, &a.indexes, &a.archive, &a.audit, "e",
                                    "h", "o", "c", &a.props, s);
         }},
        {"GetListSchema", [&](TQStatusList *s) {
             TQNameList out{};
             return TQIGetListSchema(nullptr, 0, 0, "n", &a.ids, &a.props, &out, s);
         }},
        {"GetMultipleSchemas", [&](TQStatusList *s) {
             return TQIGetMultipleSchemas(nullptr, 0, &types, &names, &a.ids, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, s);
         }},
    };
    for (const auto &[name, call] : calls) {
        EXPECT_GE(fake::copy_failure_sweep(f.host, name, 60, call), 2u) << name;
    }
}

}  // namespace
