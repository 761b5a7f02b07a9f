// User, group and task records and the schema, field, character-menu,
// filter and task messages against bytes computed in Python: every case
// decodes completely and encodes back to its bytes (or is refused where it
// must be), key cases are built member by member, and the memory forms that
// change between layouts (moved members, signedness, booleans, lists of one
// element per object) are checked by name.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <type_traits>

#include "codec_check.h"
#include "message_fixture.h"
#include "tq/field.h"

namespace {

using namespace msgfix;

// Memory forms fixed by the layouts.
static_assert(std::is_same_v<decltype(TqCreateTask15In::taskOption), int>);
static_assert(std::is_same_v<decltype(TqCreateTask16In::taskOption), unsigned int>);
static_assert(std::is_same_v<decltype(TqGetListTask15In::listOption2), int>);
static_assert(std::is_same_v<decltype(TqGetListTask16In::listOption2), unsigned int>);
static_assert(std::is_same_v<decltype(TqGetListCheckpoint16In::listOption), unsigned int>);
static_assert(std::is_same_v<decltype(TqDeleteSchemaIn::deleteOption), int>);
static_assert(std::is_same_v<decltype(TqDeleteSchema2In::deleteOption), TqBoolean>);
static_assert(std::is_same_v<decltype(TqDeleteSchema4In::deleteOption), unsigned int>);
static_assert(std::is_same_v<decltype(TqDeleteField2In::deleteOption), TqBoolean>);
static_assert(std::is_same_v<decltype(TqCreateFieldIn::idFlag), int>);
static_assert(std::is_same_v<decltype(TqCreateField2In::idFlag), TqBoolean>);
static_assert(offsetof(TqSetFieldIn, changeMask) < offsetof(TqSetFieldIn, fieldName));
static_assert(offsetof(TqSetField4In, fieldName) < offsetof(TqSetField4In, changeMask));
static_assert(std::is_same_v<decltype(TqGetSchema3Out::permissions), TqInternalIdList>);
static_assert(std::is_same_v<decltype(TqGetSchema4Out::permissions), TqPermissionList>);
static_assert(std::is_same_v<decltype(TqGetTask15Out::task), TqTaskStruct>);     // held in place
static_assert(std::is_same_v<decltype(TqGetField15Out::limits), TqFieldLimitStruct15>);
static_assert(std::is_same_v<decltype(TqSetField16In::limits), TqFieldLimitStruct15>);   // layout 14 held as 15
static_assert(sizeof(TqPermissionStruct) == 8);
static_assert(sizeof(TqViewSchema12::tableName) == 2048 && sizeof(TqViewSchema8::tableName) == 256);
// The field definition record: the newest reply's members, texts as owned texts.
static_assert(std::is_same_v<decltype(TQFieldInfoStruct::limits), decltype(TqGetField16Out::limits)>);
static_assert(std::is_same_v<decltype(TQFieldInfoStruct::mapping), decltype(TqGetField16Out::mapping)>);
static_assert(std::is_same_v<decltype(TQFieldInfoStruct::displayList), TQDisplayInstanceList>);
static_assert(std::is_same_v<decltype(TQFieldInfoStruct::helpText), char *>);
static_assert(sizeof(TQFieldInfoStruct::owner) == 255);
static_assert(std::is_same_v<TQTask, TqTaskStruct> && std::is_same_v<TQCompoundSchema, TqCompoundSchema12>);

const char kScript[] = "definition_messages.py";


// Cases that must not decode: refused tags, lists of disagreeing length and
// texts over their bounds.
const std::set<std::string> kRefused = {
    "TqFullTextInfoStruct:refused",
    "TqCompoundSchema:type6",
    "TqFieldMappingStruct:vendor_refused",
    "TqFieldMappingStruct8:inheritance_refused",
    "TqGetMultipleSchemasOut:disagree",
    "TqSetSchema8In:name256",
    "TqGetListFieldName15Out:name255",
    "TqDeleteField6In:name32",
    "TqDeleteField8In:name256",
    "TqDeleteTask15In:name256",
};

TEST(DefinitionMessages, EveryCaseDecodesAndEncodesBackOrIsRefused) {
    EXPECT_GT(golden_cases(kScript).size(), 120u);
    expect_cases_decode_or_refused(kScript, kRefused);
}

template <class M> M *decoded(const char *name, Decoding *&holder) {
    const TqFillType *t = fill_type(type_of(name));
    Case c{name, t->codec, t->size, [](void *) {}};
    holder = new Decoding(c, golden_case(kScript, name));
    EXPECT_TRUE(holder->ok) << name;
    return &holder->as<M>();
}

// Builds a message with the fixed control block of its layout.
template <class M, class F> void expect_built(const char *name, int (*codec)(XDR *, M *), F build) {
    expect_built_case(kScript, name, codec, build);
}
template <class M, class F> void expect_record(const char *name, int (*codec)(XDR *, M *), F build) {
    SCOPED_TRACE(name);
    M m{};
    build(m);
    bool ok = false;
    EXPECT_EQ(hex(encode_with(reinterpret_cast<xdrproc_t>(codec), &m, ok)), hex(golden_case(kScript, name)));
    EXPECT_TRUE(ok);
}

TqPermissionStruct kPerms[] = {{5, 1}, {6, 2}};
TqInternalId kGroups[] = {5, 6}, kNine[] = {9};
char kHelp[] = "Help";

template <class M> void schema_reply_tail(M &m) {
    m.helpTextLength = 4, m.helpText = kHelp;
    m.changedTime = 1700000000;
    put(m.owner, "Owner"), put(m.lastChangedBy, "Changer");
    m.status = two_entries();
}

TEST(DefinitionMessages, BuiltMemberByMember) {
    // The schema reply's permissions: a plain id list before the id list in
    // layout 3, a permission list from 4.
    expect_built("TqGetSchema3Out", xdr_TqGetSchema3Out, [](auto &m) {
        m.permissions = {2, kGroups};
        m.idList = {1, kNine};
        schema_reply_tail(m);
    });
    expect_built("TqGetSchema4Out", xdr_TqGetSchema4Out, [](auto &m) {
        m.compound.schemaType = 4;
        m.permissions = {2, kPerms};
        m.idList = {1, kNine};
        schema_reply_tail(m);
    });
    expect_built("TqGetSchemaOut", xdr_TqGetSchemaOut, [](auto &m) {
        m.helpTextLength = 4, m.helpText = kHelp;
        m.changedTime = 1700000000;
        m.status = two_entries();
    });
    // The delete option: XDR boolean, boolean byte, word.
    expect_built("TqDeleteSchemaIn", xdr_TqDeleteSchemaIn, [](auto &m) {
        m.name = text("Form");
        m.deleteOption = 1;
    });
    expect_built("TqDeleteSchema2In:byte5", xdr_TqDeleteSchema2In, [](auto &m) {
        m.name = text("Form");
        m.deleteOption = 5;
    });
    expect_built("TqDeleteSchema4In:ones", xdr_TqDeleteSchema4In, [](auto &m) {
        m.name = text("Form");
        m.deleteOption = 0xFFFFFFFFu;
    });
    expect_built("TqGetMultipleSchemasIn:no_ids", xdr_TqGetMultipleSchemasIn, [](auto &m) {
        static char form[1][255];
        put(form[0], "Form");
        m.names = {1, form};
        m.mask = 3, m.changedSince = 5;
        m.idList = nullptr;
    });
    // The first SetField layout sends the change mask before the name; 4 after it.
    expect_built("TqSetFieldIn", xdr_TqSetFieldIn, [](auto &m) {
        m.schema = text("Form"), m.fieldId = 7, m.changeMask = 0x21, m.fieldName = text("Name");
        m.option1 = 1, m.option2 = 2;
    });
    expect_built("TqSetField4In", xdr_TqSetField4In, [](auto &m) {
        m.schema = text("Form"), m.fieldId = 7, m.changeMask = 0x21, m.fieldName = text("Name");
        m.option1 = 1, m.option2 = 2, m.owner = text("Owner");
    });
    // idFlag: a 4-byte XDR boolean from a 32-bit member, then from one byte.
    expect_built("TqCreateFieldIn", xdr_TqCreateFieldIn, [](auto &m) {
        m.schema = text("Form"), m.fieldId = 7, m.idFlag = 1, m.fieldName = text("Name");
        m.dataType = 4, m.option1 = 1, m.option2 = 2;
    });
    expect_built("TqCreateField2In", xdr_TqCreateField2In, [](auto &m) {
        m.schema = text("Form"), m.fieldId = 7, m.idFlag = 1;
        m.dataType = 4, m.option1 = 1, m.option2 = 2, m.owner = text("Owner");
    });
    // A character limit of layout 14 in a layout-16 request: 255-byte menu name.
    expect_built("TqSetField16In", xdr_TqSetField16In, [](auto &m) {
        m.schema = text("Form"), m.fieldId = 7, m.fieldName = text("Name"), m.changeMask = 0x21;
        m.option1 = 1, m.option2 = 2, m.option3 = 3;
        m.limits.dataType = 4;
        TQCharLimitsStruct &c = m.limits.u.charLimits;
        c.number1 = 1, c.number2 = 2, c.number3 = 3;
        put(c.name, "Menu");
        c.number4 = 4, c.number5 = 5, c.number6 = 6;
        m.owner = text("Owner");
    });
    // Error options and handler after the status list.
    expect_built("TqGetFilter13Out", xdr_TqGetFilter13Out, [](auto &m) {
        static TqTextString form{4, text("Form")};
        static TqTextStringList schemas{1, &form};
        m.order = 5;
        m.schemas.type = 1, m.schemas.u.schemaList = &schemas;
        m.operationMask = 3, m.enable = 1;
        schema_reply_tail(m);
        m.errorOptions = 4;
        put(m.errorHandler, "Handler");
    });
    expect_built("TqSetFilter15In:null_extras", xdr_TqSetFilter15In, [](auto &m) {
        m.name = text("Filter"), m.changeMask = 1, m.order = 5, m.operationMask = 3, m.enable = 1;
        m.owner = text("Owner"), m.errorOptions = 2, m.errorHandler = text("Handler");
        m.extraText1 = m.extraText2 = nullptr;
    });
    expect_built("TqSetCharMenu15In:null_extras", xdr_TqSetCharMenu15In, [](auto &m) {
        m.name = text("Menu"), m.changeMask = 3, m.menuOption = 1, m.owner = text("Owner");
    });
    // Tasks: the same bytes from a signed and an unsigned option word.
    static TqVercntlObjectStruct obj{};
    put(obj.name, "Obj");
    obj.number1 = 2;
    expect_built("TqCreateTask15In:ones", xdr_TqCreateTask15In, [](auto &m) {
        m.taskName = text("Task"), m.objects = {1, &obj}, m.taskOption = -1;
    });
    expect_built("TqCreateTask16In:ones", xdr_TqCreateTask16In, [](auto &m) {
        m.taskName = text("Task"), m.objects = {1, &obj}, m.taskOption = 0xFFFFFFFFu;
    });
    expect_built("TqCommitTask16In", xdr_TqCommitTask16In, [](auto &m) {
        m.taskName = text("Task"), m.extraOption = 3;
    });
    // A task without checkpoints still carries its current one in full.
    expect_built("TqGetTask15Out", xdr_TqGetTask15Out, [](auto &m) {
        TqTaskStruct &t = m.task;
        t.taskId = 9;
        put(t.name, "Task");
        t.descriptionLength = 4, t.description = text("Desc");
        put(t.accessName1, "Owner"), put(t.accessName2, "Changer");
        t.number1 = 3, t.timestamp = 1700000000;
        t.checkpoint.id1 = 1, t.checkpoint.id2 = 2, t.checkpoint.timestamp = 17;
        put(t.checkpoint.name, "Now");
    });
    // Records.
    expect_record("TqGroupInfoStruct15:empty", xdr_TqGroupInfoStruct15, [](auto &g) {
        g.groupId = 7, g.number1 = 1, g.number2 = 2, g.id2 = 8;
    });
    expect_record("TqRoleInfoStruct15", xdr_TqRoleInfoStruct15, [](auto &r) {
        r.roleId = 3, r.number1 = 1;
        put(r.roleName, "Roles");
    });
    expect_record("TqFullTextInfoStruct:values", xdr_TqFullTextInfoStruct, [](auto &f) {
        static TqValueStruct values[2] = {};
        values[0].dataType = 2, values[0].u.intVal = 5;
        values[1].dataType = 4, values[1].u.charVal = text("x");
        f.code = 2, f.u.values = {2, values};
    });
    expect_record("TqCompoundSchema12:view", xdr_TqCompoundSchema12, [](auto &c) {
        c.schemaType = 3;
        put(c.u.view.tableName, "T_view");
        put(c.u.view.keyField, "Key");
    });
}

TEST(DefinitionMessages, DecodedFormsBySignednessAndPlace) {
    Decoding *h = nullptr;
    EXPECT_EQ(decoded<TqCreateTask15In>("TqCreateTask15In:ones", h)->taskOption, -1);
    delete h;
    EXPECT_EQ(decoded<TqCreateTask16In>("TqCreateTask16In:ones", h)->taskOption, 4294967295u);
    delete h;
    EXPECT_EQ(decoded<TqGetListCheckpoint15In>("TqGetListCheckpoint15In", h)->listOption, -1);
    delete h;
    EXPECT_EQ(decoded<TqDeleteSchema2In>("TqDeleteSchema2In:byte5", h)->deleteOption, 5);
    delete h;
    {
        TqGetTask15Out *m = decoded<TqGetTask15Out>("TqGetTask15Out", h);
        EXPECT_STREQ(m->task.checkpoint.name, "Now");
        EXPECT_EQ(m->task.checkpoints.count, 0u);
        EXPECT_EQ(std::string(m->task.description, m->task.descriptionLength), "Desc");
        delete h;
    }
    {
        TqGetSchema3Out *m = decoded<TqGetSchema3Out>("TqGetSchema3Out", h);
        ASSERT_EQ(m->permissions.count, 2u);
        EXPECT_EQ(m->permissions.items[1], 6u);
        EXPECT_EQ(m->idList.items[0], 9u);
        delete h;
    }
    {
        TqGetField16Out *m = decoded<TqGetField16Out>("TqGetField16Out", h);
        EXPECT_EQ(m->mapping.mappingType, 5u);
        EXPECT_STREQ(m->mapping.u.inheritance.schema, "Parent");
        EXPECT_EQ(m->option3, 3u);
        EXPECT_EQ(m->defaultValue.u.intVal, -5);
        EXPECT_EQ(m->permissions.count, 2u);
        EXPECT_EQ(m->permissions2.count, 0u);
        delete h;
    }
    {
        TqCompoundSchema12 *c = decoded<TqCompoundSchema12>("TqCompoundSchema12:view", h);
        EXPECT_STREQ(c->u.view.tableName, "T_view");
        delete h;
    }
}

// Lists of one element per object asked for: as many as the first, or none.
TEST(DefinitionMessages, MultipleRepliesRefuseListsOfDisagreeingLength) {
    TqGetMultipleFields16Out m{};
    set_control(m.control);
    TqBoolean exists[2] = {1, 0};
    TqInternalId ids[2] = {8, 9};
    m.exists = {2, exists};
    bool ok = false;
    m.fieldIds = {1, ids};
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqGetMultipleFields16Out), &m, ok);
    EXPECT_FALSE(ok);
    m.fieldIds = {2, ids};
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqGetMultipleFields16Out), &m, ok);
    EXPECT_TRUE(ok);
    m.fieldIds = {0, nullptr};          // a result not asked for
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqGetMultipleFields16Out), &m, ok);
    EXPECT_TRUE(ok);

    // The flags not asked for: the lists that were agree among themselves,
    // in both directions.
    unsigned types[2] = {4, 6}, options[1] = {1};
    m.exists = {0, nullptr};
    m.fieldIds = {2, ids};
    m.dataTypes = {2, types};
    Bytes wire = encode_with(reinterpret_cast<xdrproc_t>(xdr_TqGetMultipleFields16Out), &m, ok);
    EXPECT_TRUE(ok);
    TqGetMultipleFields16Out back{};
    EXPECT_TRUE(decode_with(reinterpret_cast<xdrproc_t>(xdr_TqGetMultipleFields16Out), wire, &back).ok);
    EXPECT_EQ(back.dataTypes.count, 2u);
    slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(xdr_TqGetMultipleFields16Out), &back);
    m.options1 = {1, options};
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqGetMultipleFields16Out), &m, ok);
    EXPECT_FALSE(ok);
    m.options1 = {0, nullptr};

    TqGetMultipleEntries12Out e{};
    set_control(e.control);
    TqFieldValueList values[1] = {};
    e.exists = {2, exists};
    e.valueLists = {1, values};
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqGetMultipleEntries12Out), &e, ok);
    EXPECT_FALSE(ok);
}

// Names at their bounds: request texts of 31 and 255 characters, counted
// names of 254 in 255-byte arrays; a fixed array without a terminator is
// not a text that can be sent.
TEST(DefinitionMessages, NamesAtTheirBounds) {
    const std::string s31(31, 's'), s32(32, 's'), s255(255, 's'), s256(256, 's');
    struct Bound {
        const char *name;
        bool fits;
    };
    for (auto [name, fits] : {Bound{s31.c_str(), true}, Bound{s32.c_str(), false}}) {
        TqDeleteField6In m{};
        set_control(m.control);
        m.schema = text(name), m.fieldId = 9;
        bool ok = false;
        encode_with(reinterpret_cast<xdrproc_t>(xdr_TqDeleteField6In), &m, ok);
        EXPECT_EQ(ok, fits) << std::strlen(name);
    }
    for (auto [name, fits] : {Bound{s255.c_str(), true}, Bound{s256.c_str(), false}}) {
        TqDeleteTask15In m{};
        set_control(m.control);
        m.taskName = text(name);
        bool ok = false;
        encode_with(reinterpret_cast<xdrproc_t>(xdr_TqDeleteTask15In), &m, ok);
        EXPECT_EQ(ok, fits) << std::strlen(name);
    }
    TqTaskCheckpointObjStruct obj{};
    std::memset(obj.name, 'o', 254);
    bool ok = false;
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqTaskCheckpointObjStruct), &obj, ok);
    EXPECT_TRUE(ok);
    std::memset(obj.name, 'o', sizeof obj.name);     // 255 characters, no terminator
    encode_with(reinterpret_cast<xdrproc_t>(xdr_TqTaskCheckpointObjStruct), &obj, ok);
    EXPECT_FALSE(ok);
    // Decoding a counted name of 254 characters terminates it in the array.
    Decoding *h = nullptr;
    TqGetListFieldName15Out *m = decoded<TqGetListFieldName15Out>("TqGetListFieldName15Out:name254", h);
    EXPECT_EQ(std::strlen(m->fieldNames.items[0]), 254u);
    delete h;
}

}  // namespace
