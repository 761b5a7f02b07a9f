// The in-process calls that need only their row and argument filling, over
// a fake host, as one table: each call's word, hooks, definition-change
// check, failure text, whether it keeps the caller's entries and merges the
// host's on failure, whether it writes the control values back, the request
// the host sees and what the caller gets back.
#include "tqi_fake_host.h"
#include "tq/compress.h"
// After the C library's headers: it replaces their allocation functions.
#include "status_alloc_probe.h"

using fake::Ev;
using fake::Event;

using fake::appended;
using fake::host_called;
using fake::owned_array;
using fake::owned_texts;

namespace {

struct Args;
void fill_items(Args &a);

struct Args {
    TqInternalId fieldItems[2] = {7, 536870913};
    TQInternalIdList fields{2, fieldItems};
    unsigned propIds[2] = {1, 2};
    TQUnsignedIntList propertyIds{2, propIds};
    TQServerInfoRequestList infoRequests{2, propIds};
    TQStatusStruct traceItems[1] = {};
    TQStatusList traceEntries{1, traceItems};
    TQIControlStruct control = fake::sample_control();
    TQStatusList status{};
    // Outputs.
    TQValueListList rows{};
    unsigned matchCount = 0;
    TQPropList props{};
    TQQualifierStruct qualifier{};
    TQValueStruct value{};
    int handle = -1;
    TQServerInfoList info{};
    TQNameList names{};
    TqNameType8 nameItems[1] = {"Form A"};
    TQNameList schemas{1, nameItems};
    TqOverlaidStruct object{const_cast<char *>("base"), 2, const_cast<char *>("second"), 9};
    char overlayName[255] = "x";
    // One item whose names header holds a name list (the interface form).
    TQStructItemStruct itemItems[1] = {};
    TQStructItemList items{1, itemItems};
    TqInternalId overlayId = 1;
    Args() { fill_items(*this); }
    ~Args() {
        FreeTQStatusList(&status, 0);
        FreeTQValueListList(&rows, 0);
        FreeTQPropList(&props, 0);
        FreeTQQualifierStruct(&qualifier, 0);
        FreeTQValueStruct(&value, 0);
        FreeTQServerInfoList(&info, 0);
        FreeTQNameList(&names, 0);
    }
};

void fill_items(Args &a) {
    a.itemItems[0].objectType = 5;
    std::strcpy(a.itemItems[0].name, "item");
    a.itemItems[0].names.count = 1;
    a.itemItems[0].names.items = reinterpret_cast<TqTextString *>(a.nameItems);
}

enum Shape : unsigned char {
    kHooked,        // hooks with the call number, failure does not merge
    kInternal,      // no hooks, failure merges
    kInternalKeep,  // as kInternal, keeping the caller's entries
    kPrivate,       // as kInternalKeep, no control block, nothing written back
};

struct Row {
    const char *call;
    unsigned word;
    int number;
    bool check;
    Shape shape;
    bool twoArgs;
    bool writesBack;
    std::function<unsigned(Args &)> invoke;
    // Checks the request and fills the reply (with one entry of its own).
    std::function<void(void *request, void *reply)> host;
    // Checks what the caller got back.
    std::function<void(Args &)> after;
};

template <class Reply>
void host_entry(Reply *reply) {
    fake::set_status(&reply->status, {{0, 500}});
}

std::vector<Row> rows() {
    return {
        {"TQIDeleteCharMenu", TQI_WORD_DELETE_CHAR_MENU, 19, true, kHooked, false, true,
         [](Args &a) { return TQIDeleteCharMenu(&a.control, "menu", 3, &a.status); },
         [](void *q, void *p) {
             auto *req = static_cast<TqDeleteObject15In *>(q);
             EXPECT_STREQ(req->name, "menu");
             EXPECT_EQ(req->deleteOption, 3u);
             EXPECT_EQ(req->extraText1, nullptr);
             host_entry(static_cast<TqStatusOnly12Out *>(p));
         },
         [](Args &) {}},
        {"TQIDeleteContainer", TQI_WORD_DELETE_CONTAINER, 77, true, kHooked, false, true,
         [](Args &a) { return TQIDeleteContainer(&a.control, "box", 1, &a.status); },
         [](void *q, void *p) {
             auto *req = static_cast<TqDeleteObject15In *>(q);
             EXPECT_STREQ(req->name, "box");
             EXPECT_EQ(req->deleteOption, 1u);
             host_entry(static_cast<TqStatusOnly12Out *>(p));
         },
         [](Args &) {}},
        {"TQIDeleteVUI", TQI_WORD_DELETE_VUI, 65, true, kHooked, false, true,
         [](Args &a) { return TQIDeleteVUI(&a.control, "form", 536870912, &a.status); },
         [](void *q, void *p) {
             auto *req = static_cast<TqDeleteVUI12In *>(q);
             EXPECT_STREQ(req->schema, "form");
             EXPECT_EQ(req->viewId, 536870912u);
             host_entry(static_cast<TqStatusOnly12Out *>(p));
         },
         [](Args &) {}},
        {"TQIDeleteMultipleFields", TQI_WORD_DELETE_MULTIPLE_FIELDS, 56, true, kHooked, false,
         true,
         [](Args &a) { return TQIDeleteMultipleFields(&a.control, "form", &a.fields, 2, &a.status); },
         [](void *q, void *p) {
             auto *req = static_cast<TqDeleteMultipleFields12In *>(q);
             EXPECT_STREQ(req->schema, "form");
             ASSERT_EQ(req->fieldIds.count, 2u);
             EXPECT_EQ(req->fieldIds.items[1], 536870913u);
             EXPECT_EQ(req->deleteOption, 2u);
             host_entry(static_cast<TqStatusOnly12Out *>(p));
         },
         [](Args &) {}},
        {"TQIGetListSQL", TQI_WORD_GET_LIST_SQL, 59, false, kHooked, false, true,
         [](Args &a) {
             return TQIGetListSQL(&a.control, "select 1", 10, &a.rows, &a.matchCount, &a.status);
         },
         [](void *q, void *p) {
             auto *req = static_cast<TqGetListSQL12In *>(q);
             EXPECT_STREQ(req->sqlCommand, "select 1");
             EXPECT_EQ(req->maxEntries, 10u);
             EXPECT_EQ(req->countWanted, 1u);
             auto *rep = static_cast<TqGetListSQL12Out *>(p);
             rep->rows = {1, owned_array<TqValueList>(1)};
             rep->matchCount = 4;
             host_entry(rep);
         },
         [](Args &a) {
             EXPECT_EQ(a.rows.count, 1u);
             EXPECT_EQ(a.matchCount, 4u);
         }},
        {"TQIGetServerProps", TQI_WORD_GET_SERVER_PROPS, -1, false, kInternal, false, true,
         [](Args &a) { return TQIGetServerProps(&a.control, &a.propertyIds, &a.props, &a.status); },
         [](void *q, void *p) {
             auto *req = static_cast<TqIGetServerProps13In *>(q);
             ASSERT_EQ(req->propertyIds.count, 2u);
             EXPECT_EQ(req->propertyIds.items[1], 2u);
             auto *rep = static_cast<TqIGetServerProps13Out *>(p);
             rep->properties = {1, owned_array<TqPropStruct>(1)};
             host_entry(rep);
         },
         [](Args &a) { EXPECT_EQ(a.props.count, 1u); }},
        {"TQITQLoadQualifierStruct", TQI_WORD_LOAD_QUALIFIER_STRUCT, -1, false, kInternalKeep,
         false, false,
         [](Args &a) {
             return TQITQLoadQualifierStruct(&a.control, "form", nullptr, "'1' = 2", &a.qualifier,
                                             &a.status);
         },
         [](void *q, void *p) {
             auto *req = static_cast<TqILoadTQQualifierStruct12In *>(q);
             EXPECT_STREQ(req->schema, "form");
             EXPECT_STREQ(req->name2, "");
             EXPECT_STREQ(req->qualifierText, "'1' = 2");
             auto *rep = static_cast<TqILoadTQQualifierStruct12Out *>(p);
             rep->qualifier.operation = 1;  // an AND of two empty qualifiers
             rep->qualifier.u.andOr.operand1 = owned_array<TqQualifierStruct8>(1);
             rep->qualifier.u.andOr.operand2 = owned_array<TqQualifierStruct8>(1);
             host_entry(rep);
         },
         [](Args &a) { EXPECT_EQ(a.qualifier.operation, 1u); }},
        {"TQIConvertKeyWordToValue", TQI_WORD_CONVERT_KEYWORD_TO_VALUE, -1, false, kPrivate,
         false, false,
         [](Args &a) { return TQIConvertKeyWordToValue(12, &a.value, &a.status); },
         [](void *q, void *p) {
             EXPECT_EQ(static_cast<TqIConvertKeyWordToValue12In *>(q)->keyword, 12u);
             auto *rep = static_cast<TqIConvertKeyWordToValue12Out *>(p);
             rep->value.dataType = TQ_DATA_TYPE_CHAR;
             rep->value.u.charVal = fake::owned("server");
             host_entry(rep);
         },
         [](Args &a) { EXPECT_STREQ(a.value.u.charVal, "server"); }},
        {"TQICheckStringForKeyword", TQI_WORD_CHECK_STRING_FOR_KEYWORD, -1, false, kPrivate,
         false, false,
         [](Args &a) {
             static TQValueStruct v{};
             v.dataType = TQ_DATA_TYPE_INTEGER;
             v.u.intVal = 5;
             return TQICheckStringForKeyword("$USER$", &v, nullptr, &a.status);
         },
         [](void *q, void *p) {
             auto *req = static_cast<TqICheckStringForKeyword12In *>(q);
             EXPECT_STREQ(req->text1, "$USER$");
             EXPECT_EQ(req->value.u.intVal, 5);
             EXPECT_STREQ(req->text2, "");
             host_entry(static_cast<TqICheckStringForKeyword12Out *>(p));
         },
         [](Args &) {}},
        {"TQITqFlushSQL", TQI_WORD_FLUSH_SQL, -1, false, kPrivate, false, false,
         [](Args &a) { return TQITqFlushSQL(9, &a.status); },
         [](void *q, void *p) {
             EXPECT_EQ(static_cast<TqDummyIn *>(q)->number, 9u);
             host_entry(static_cast<TqIFlushSQL12Out *>(p));
         },
         [](Args &) {}},
        {"TQIWriteTraceLog", TQI_WORD_WRITE_TRACE_LOG, -1, false, kInternalKeep, true, true,
         [](Args &a) {
             return TQIWriteTraceLog(&a.control, 1, 2, 1, &a.traceEntries, 0, "line", 3,
                                     &a.status);
         },
         [](void *q, void *p) {
             auto *req = static_cast<TqIWriteTraceLog12In *>(q);
             EXPECT_EQ(req->number1, 1);
             EXPECT_EQ(req->number2, 2);
             EXPECT_EQ(req->flag1, 1);
             EXPECT_EQ(req->status.count, 1u);
             EXPECT_EQ(req->flag2, 0);
             EXPECT_STREQ(req->text, "line");
             EXPECT_EQ(req->number3, 3u);
             host_entry(static_cast<TqIWriteTraceLog12Out *>(p));
         },
         [](Args &) {}},
        {"TQIQueueInternalCall", TQI_WORD_QUEUE_INTERNAL_CALL, -1, false, kInternal, true, true,
         [](Args &a) { return TQIQueueInternalCall(&a.control, 4, 5, 6, &a.status); },
         [](void *q, void *p) {
             auto *req = static_cast<TqIQueueInternalCall12In *>(q);
             EXPECT_EQ(req->number1 * 100 + req->number2 * 10 + req->number3, 456);
             host_entry(static_cast<TqIQueueInternalCall12Out *>(p));
         },
         [](Args &) {}},
        {"TQIAddTimedCall", TQI_WORD_ADD_TIMED_CALL, -1, false, kInternal, true, true,
         [](Args &a) {
             return TQIAddTimedCall(&a.control, "a", nullptr, "c", 99, &a.handle, &a.status);
         },
         [](void *q, void *p) {
             auto *req = static_cast<TqIAddTimedCall12In *>(q);
             EXPECT_STREQ(req->text1, "a");
             EXPECT_STREQ(req->text2, "");
             EXPECT_STREQ(req->text3, "c");
             EXPECT_EQ(req->when, 99);
             auto *rep = static_cast<TqIAddTimedCall12Out *>(p);
             rep->handle = 31;
             host_entry(rep);
         },
         [](Args &a) { EXPECT_EQ(a.handle, 31); }},
        {"TQIRemovedTimedCall", TQI_WORD_REMOVE_TIMED_CALL, -1, false, kInternal, true, true,
         [](Args &a) { return TQIRemovedTimedCall(&a.control, 31, &a.status); },
         [](void *q, void *p) {
             EXPECT_EQ(static_cast<TqIRemoveTimedCall12In *>(q)->handle, 31);
             host_entry(static_cast<TqIRemoveTimedCall12Out *>(p));
         },
         [](Args &) {}},
        {"TQIGetServerInfo", TQI_WORD_GET_SERVER_INFO, 36, false, kHooked, false, true,
         [](Args &a) { return TQIGetServerInfo(&a.control, &a.infoRequests, &a.info, &a.status); },
         [](void *q, void *p) {
             auto *req = static_cast<TqGetServerInfo12In *>(q);
             ASSERT_EQ(req->items.count, 2u);
             EXPECT_NE(req->items.items, nullptr);
             auto *rep = static_cast<TqGetServerInfo12Out *>(p);
             rep->items = {1, owned_array<TqServerInfoStruct>(1)};
             rep->items.items[0].code = 6;
             host_entry(rep);
         },
         [](Args &a) {
             ASSERT_EQ(a.info.count, 1u);
             EXPECT_EQ(a.info.items[0].code, 6u);
         }},
        {"TQIGetListCharMenu", TQI_WORD_GET_LIST_CHAR_MENU, 20, false, kHooked, false, true,
         [](Args &a) {
             return TQIGetListCharMenu(&a.control, 44, &a.schemas, nullptr, nullptr, &a.names,
                                       &a.status);
         },
         [](void *q, void *p) {
             auto *req = static_cast<TqGetListCharMenu17In *>(q);
             EXPECT_EQ(req->changedSince, 44);
             ASSERT_EQ(req->nameList1.count, 1u);
             EXPECT_STREQ(req->nameList1.items[0], "Form A");
             EXPECT_EQ(req->nameList2.count, 0u);
             auto *rep = static_cast<TqGetListOfNames12Out *>(p);
             rep->names = owned_texts({"menu"});
             host_entry(rep);
         },
         [](Args &a) {
             ASSERT_EQ(a.names.count, 1u);
             EXPECT_STREQ(a.names.items[0], "menu");
         }},
        {"TQIGetListEscalation", TQI_WORD_GET_LIST_ESCALATION, 52, false, kHooked, false, true,
         [](Args &a) {
             return TQIGetListEscalation(&a.control, "form", 3, nullptr, &a.names, &a.status);
         },
         [](void *q, void *p) {
             auto *req = static_cast<TqGetListByNameAndProps17In *>(q);
             EXPECT_STREQ(req->schema, "form");
             EXPECT_EQ(req->changedSince, 3);
             auto *rep = static_cast<TqGetListOfNames12Out *>(p);
             rep->names = owned_texts({"esc1", "esc2"});
             host_entry(rep);
         },
         [](Args &a) { EXPECT_EQ(a.names.count, 2u); }},
        {"TQIEndClientManagedTransaction", TQI_WORD_END_CLIENT_MANAGED_TRANSACTION, -1, false,
         kInternalKeep, false, true,
         [](Args &a) { return TQIEndClientManagedTransaction(&a.control, 2, &a.status); },
         [](void *q, void *p) {
             EXPECT_EQ(static_cast<TqEndTransaction14In *>(q)->endAction, 2u);
             host_entry(static_cast<TqStatusOnly12Out *>(p));
         },
         [](Args &) {}},
        {"TQICreateOverlay", TQI_WORD_CREATE_OVERLAY, 197, true, kHooked, false, true,
         [](Args &a) {
             return TQICreateOverlay(&a.control, &a.object, nullptr, a.overlayName, &a.overlayId,
                                     &a.status);
         },
         [](void *q, void *p) {
             auto *req = static_cast<TqCreateOverlay17In *>(q);
             EXPECT_STREQ(req->object.objectName, "base");
             EXPECT_EQ(req->object.kind, 2u);
             EXPECT_EQ(req->object.objectId, 9u);
             EXPECT_STREQ(req->text, "");
             auto *rep = static_cast<TqCreateOverlay17Out *>(p);
             rep->name = fake::owned(std::string(300, 'v').c_str());  // beyond its bound
             rep->id = 12;
             host_entry(rep);
         },
         [](Args &a) {
             EXPECT_EQ(std::string(a.overlayName), std::string(254, 'v'));
             EXPECT_EQ(a.overlayId, 12u);
         }},
        {"TQICreateOverlayFromObject", TQI_WORD_CREATE_OVERLAY_FROM_OBJECT, 198, true, kHooked,
         false, true,
         [](Args &a) {
             return TQICreateOverlayFromObject(&a.control, &a.object, &a.object, "t", nullptr,
                                               &a.overlayId, &a.status);
         },
         [](void *q, void *p) {
             auto *req = static_cast<TqCreateOverlayFromObject17In *>(q);
             EXPECT_STREQ(req->object2.secondName, "second");
             EXPECT_STREQ(req->text, "t");
             auto *rep = static_cast<TqCreateOverlay17Out *>(p);
             rep->name = fake::owned("overlay");
             rep->id = 13;
             host_entry(rep);
         },
         [](Args &a) { EXPECT_EQ(a.overlayId, 13u); }},
        {"TQIImport", TQI_WORD_IMPORT, 35, true, kHooked, false, true,
         [](Args &a) { return TQIImport(&a.control, &a.items, "defs", 4, &a.status); },
         [](void *q, void *p) {
             auto *req = static_cast<TqImport15In *>(q);
             ASSERT_EQ(req->items.count, 1u);
             EXPECT_EQ(req->items.items[0].objectType, 5u);
             EXPECT_STREQ(req->items.items[0].name, "item");
             ASSERT_EQ(req->items.items[0].names.count, 1u);
             EXPECT_STREQ(req->items.items[0].names.items[0].bytes, "Form A");
             EXPECT_EQ(req->items.items[0].names.items[0].length, 7u);
             EXPECT_STREQ(req->text, "defs");
             EXPECT_EQ(req->textLength, 5u);
             EXPECT_EQ(req->importOption, 4u);
             EXPECT_STREQ(req->text1, "");
             host_entry(static_cast<TqStatusOnly12Out *>(p));
         },
         [](Args &) {}},
    };
}

// The two-argument host procedures: the fake table's words take three, so
// the row's word gets a two-argument trampoline that records the call.
template <unsigned W>
int two_args(void *request, void *reply) {
    return fake::g_host->call(W, request, reply, -2);  // -2 marks the shape
}

// The requests without a control block are smaller than one: their words
// get a trampoline that does not copy the request's first bytes as the
// fake host does.
template <unsigned W>
int private_request(void *request, void *reply, long zero) {
    fake::g_host->record(Ev::kProc, static_cast<int>(W));
    fake::g_host->lastZero = zero;
    return fake::g_host->handlers[W](request, reply);
}

struct FrameOnlyCalls : ::testing::Test {
    fake::Fixture f;
    void SetUp() override {
        f.host.table.words[TQI_WORD_CONVERT_KEYWORD_TO_VALUE] =
            fake::word_of(&private_request<TQI_WORD_CONVERT_KEYWORD_TO_VALUE>);
        f.host.table.words[TQI_WORD_CHECK_STRING_FOR_KEYWORD] =
            fake::word_of(&private_request<TQI_WORD_CHECK_STRING_FOR_KEYWORD>);
        f.host.table.words[TQI_WORD_FLUSH_SQL] = fake::word_of(&private_request<TQI_WORD_FLUSH_SQL>);
        f.host.table.words[TQI_WORD_WRITE_TRACE_LOG] = fake::word_of(&two_args<TQI_WORD_WRITE_TRACE_LOG>);
        f.host.table.words[TQI_WORD_QUEUE_INTERNAL_CALL] =
            fake::word_of(&two_args<TQI_WORD_QUEUE_INTERNAL_CALL>);
        f.host.table.words[TQI_WORD_ADD_TIMED_CALL] = fake::word_of(&two_args<TQI_WORD_ADD_TIMED_CALL>);
        f.host.table.words[TQI_WORD_REMOVE_TIMED_CALL] =
            fake::word_of(&two_args<TQI_WORD_REMOVE_TIMED_CALL>);
        f.install_resolved();
    }
};

// A caller's list holding one note of its own.
void seed(TQStatusList *status) { TQAddErrorMessage(status, 0, 1234, "caller"); }

TEST_F(FrameOnlyCalls, EveryRow) {
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.call);
        const bool hooked = row.shape == kHooked;
        const bool keeps = row.shape == kInternalKeep || row.shape == kPrivate;
        const bool control = row.shape != kPrivate;

        // Success: the request, the trace, the hand-back, the entries.
        {
            Args a;
            seed(&a.status);
            // A call that empties the list leaves its entries to the caller.
            TQStatusList seeded = a.status;
            f.host.handlers[row.word] = [&](void *q, void *p) {
                row.host(q, p);
                if (row.writesBack) {
                    auto *c = static_cast<TqControlStruct12 *>(p);
                    c->cacheId = 70;
                    c->operationTime = 80;
                }
                return 1;
            };
            f.host.take();
            EXPECT_EQ(row.invoke(a), 0u);
            if (!keeps) FreeTQStatusList(&seeded, 0);
            std::vector<Event> expected;
            if (control) expected.push_back({Ev::kControl, 1, 2, 17});
            if (row.check) expected.push_back({Ev::kAllowed, row.number});
            if (hooked) expected.push_back({Ev::kBegin, 1, row.number});
            expected.push_back({Ev::kProc, static_cast<int>(row.word)});
            if (hooked) expected.push_back({Ev::kEnd, 1});
            EXPECT_EQ(fake::trace_text(f.host.take()), fake::trace_text(expected));
            EXPECT_EQ(f.host.lastZero, row.twoArgs ? -2 : 0);
            row.after(a);
            // The host's note, and the caller's own where the call keeps it.
            ASSERT_EQ(a.status.count, keeps ? 2u : 1u);
            EXPECT_EQ(a.status.items[0].messageNum, keeps ? 1234 : 500);
            EXPECT_EQ(a.control.cacheId, row.writesBack ? 70 : 11);
            EXPECT_EQ(a.control.operationTime, row.writesBack ? 80 : 22);
        }
        // Host failure: 9905 with the call's name; the host's entries
        // merged first except for the hooked class; nothing written back.
        {
            Args a;
            f.host.handlers[row.word] = [&](void *q, void *p) {
                row.host(q, p);
                auto *c = static_cast<TqControlStruct12 *>(p);
                if (row.writesBack) c->cacheId = 70;
                return 0;
            };
            EXPECT_EQ(row.invoke(a), 2u);
            ASSERT_EQ(a.status.count, hooked ? 1u : 2u);
            EXPECT_EQ(a.status.items[0].messageNum, 9905);
            EXPECT_EQ(appended(a.status, 0), row.call);
            EXPECT_EQ(a.control.cacheId, 11);
        }
        // The definition-change check refuses.
        if (row.check) {
            Args a;
            f.host.allowed = 0;
            f.host.take();
            EXPECT_EQ(row.invoke(a), 2u);
            EXPECT_FALSE(host_called(f.host.take()));
            ASSERT_EQ(a.status.count, 1u);
            EXPECT_EQ(appended(a.status, 0),
                      std::string(row.call) + " - Cache Changing call from a Non-Admin thread");
            f.host.allowed = 1;
        }
    }
}

TEST_F(FrameOnlyCalls, NullStatusAndNullOutputs) {
    Args a;
    EXPECT_EQ(TQIDeleteCharMenu(&a.control, "m", 0, nullptr), 4u);
    EXPECT_EQ(TQITqFlushSQL(0, nullptr), 4u);
    EXPECT_EQ(TQIGetServerProps(&a.control, nullptr, nullptr, nullptr), 4u);
    EXPECT_TRUE(f.host.take().empty());
    // Outputs left null while the host fills everything: the reply is
    // released whole (the sanitizer build finds a leak).
    f.host.handlers[TQI_WORD_GET_LIST_SQL] = [](void *q, void *p) {
        EXPECT_EQ(static_cast<TqGetListSQL12In *>(q)->countWanted, 0u);
        EXPECT_STREQ(static_cast<TqGetListSQL12In *>(q)->sqlCommand, "");
        auto *rep = static_cast<TqGetListSQL12Out *>(p);
        rep->rows = {1, owned_array<TqValueList>(1)};
        return 1;
    };
    f.host.handlers[TQI_WORD_GET_SERVER_PROPS] = [](void *q, void *p) {
        EXPECT_EQ(static_cast<TqIGetServerProps13In *>(q)->propertyIds.count, 0u);
        static_cast<TqIGetServerProps13Out *>(p)->properties = {1, owned_array<TqPropStruct>(1)};
        return 1;
    };
    f.host.handlers[TQI_WORD_CONVERT_KEYWORD_TO_VALUE] = [](void *, void *p) {
        auto *rep = static_cast<TqIConvertKeyWordToValue12Out *>(p);
        rep->value.dataType = TQ_DATA_TYPE_CHAR;
        rep->value.u.charVal = fake::owned("x");
        return 1;
    };
    EXPECT_EQ(TQIGetListSQL(&a.control, nullptr, 0, nullptr, nullptr, &a.status), 0u);
    EXPECT_EQ(TQIGetServerProps(&a.control, nullptr, nullptr, &a.status), 0u);
    EXPECT_EQ(TQIConvertKeyWordToValue(1, nullptr, &a.status), 0u);
    int handle = 5;
    f.host.handlers[TQI_WORD_ADD_TIMED_CALL] = [](void *, void *) { return 0; };
    EXPECT_EQ(TQIAddTimedCall(&a.control, nullptr, nullptr, nullptr, 0, &handle, &a.status), 2u);
    EXPECT_EQ(handle, 0);
}

TEST_F(FrameOnlyCalls, RequiredArgumentsAreRefusedWithoutAHostCall) {
    Args a;
    std::function<unsigned()> calls[] = {
        [&] { return TQIGetListCharMenu(&a.control, 0, nullptr, nullptr, nullptr, nullptr, &a.status); },
        [&] { return TQIGetListEscalation(&a.control, nullptr, 0, nullptr, nullptr, &a.status); },
        [&] { return TQIImport(&a.control, nullptr, nullptr, 0, &a.status); },
        [&] { return TQICreateOverlay(&a.control, nullptr, nullptr, a.overlayName, nullptr, &a.status); },
        [&] {
            return TQICreateOverlayFromObject(&a.control, &a.object, nullptr, nullptr, nullptr,
                                              nullptr, &a.status);
        },
    };
    for (auto &call : calls) {
        f.host.take();
        EXPECT_EQ(call(), 2u);
        EXPECT_FALSE(host_called(f.host.take()));
        ASSERT_EQ(a.status.count, 1u);
        EXPECT_EQ(a.status.items[0].messageNum, 9905);
        EXPECT_NE(appended(a.status, 0).find(" - required argument missing"), std::string::npos);
        FreeTQStatusList(&a.status, 0);
    }
    EXPECT_STREQ(a.overlayName, "");
}

// Export reply bytes: a header of two big-endian words, then the payload.
std::vector<unsigned char> export_bytes(uint32_t compressed, uint32_t length,
                                        const std::vector<unsigned char> &payload) {
    std::vector<unsigned char> b(8);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<unsigned char>(compressed >> (24 - 8 * i));
        b[4 + i] = static_cast<unsigned char>(length >> (24 - 8 * i));
    }
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

TEST_F(FrameOnlyCalls, ExportRequestAndText) {
    const std::string plain = "begin schema\nname: Form A\nend\n";
    const std::vector<unsigned char> plainBytes(plain.begin(), plain.end());
    unsigned char *packed = nullptr;
    uint32_t packedSize = 0;
    ASSERT_EQ(TQCompressMemToMem(6, plainBytes.data(), static_cast<uint32_t>(plainBytes.size()),
                                 &packed, &packedSize),
              0);
    const std::vector<unsigned char> compressed(packed, packed + packedSize);
    std::free(packed);
    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
        int number;        // 0: the text is handed out
        const char *text;  // the entry's appended text
    } cases[] = {
        {"stored", export_bytes(0, static_cast<uint32_t>(plain.size()), plainBytes), 0, ""},
        {"compressed", export_bytes(1, static_cast<uint32_t>(plain.size()), compressed), 0, ""},
        {"no bytes", {}, 9905, "TQIExport -- output buffer NULL"},
        {"short header", {0, 0, 0}, 160, "TQIExport"},
        {"payload beyond its length", export_bytes(0, 2, plainBytes), 160, "TQIExport"},
        {"broken compressed data",
         export_bytes(1, 40, std::vector<unsigned char>(compressed.begin(), compressed.begin() + 12)),
         160, "TQIExport"},
    };
    TqWorkflowLockStruct12 lock{1, "key"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Args a;
        f.host.handlers[TQI_WORD_EXPORT] = [&](void *q, void *p) {
            auto *req = static_cast<TqExport15In *>(q);
            EXPECT_EQ(req->items.count, 1u);
            EXPECT_STREQ(req->items.items[0].names.items[0].bytes, "Form A");
            EXPECT_STREQ(req->name, "");
            EXPECT_EQ(req->exportOption, 2u);
            EXPECT_EQ(req->lock.lockType, 1);
            EXPECT_STREQ(req->lock.lockKey, "key");
            auto *rep = static_cast<TqStatusBuffer12Out *>(p);
            rep->bufferLength = static_cast<unsigned>(c.bytes.size());
            if (!c.bytes.empty()) {
                rep->buffer = static_cast<char *>(std::malloc(c.bytes.size()));
                std::memcpy(rep->buffer, c.bytes.data(), c.bytes.size());
            }
            return 1;
        };
        char *text = reinterpret_cast<char *>(1);
        const unsigned r = TQIExport(&a.control, &a.items, nullptr, 2, &lock, &text, &a.status);
        if (c.number == 0) {
            EXPECT_EQ(r, 0u);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), plain);
            std::free(text);
        } else {
            EXPECT_EQ(r, 2u);
            EXPECT_EQ(text, nullptr);
            ASSERT_EQ(a.status.count, 1u);
            EXPECT_EQ(a.status.items[0].messageNum, c.number);
            EXPECT_EQ(appended(a.status, 0), c.text);
        }
    }
    // The caller's lock is untouched; the output is required.
    EXPECT_STREQ(lock.lockKey, "key");
    Args a;
    f.host.take();
    EXPECT_EQ(TQIExport(&a.control, nullptr, nullptr, 0, nullptr, nullptr, &a.status), 2u);
    EXPECT_FALSE(host_called(f.host.take()));
}

TEST_F(FrameOnlyCalls, FailedCopiesCallNoHost) {
    Args a;
    f.host.handlers[TQI_WORD_DELETE_MULTIPLE_FIELDS] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_GET_SERVER_PROPS] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_IMPORT] = [](void *, void *) { return 1; };
    std::function<unsigned()> calls[] = {
        [&] { return TQIImport(&a.control, &a.items, "defs", 0, &a.status); },
        [&] { return TQIDeleteMultipleFields(&a.control, "f", &a.fields, 0, &a.status); },
        [&] { return TQIGetServerProps(&a.control, &a.propertyIds, nullptr, &a.status); },
    };
    for (auto &call : calls) {
        f.host.take();
        unsigned r;
        {
            alloc_probe::FailAfter fail(0);
            r = call();
            EXPECT_TRUE(fail.fired());
        }
        EXPECT_EQ(r, 300u);
        EXPECT_FALSE(host_called(f.host.take()));
        EXPECT_EQ(a.status.count, 0u);
    }
}

}  // namespace
