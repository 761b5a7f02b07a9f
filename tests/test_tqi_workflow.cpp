// The workflow-internal entry calls over the fake host: the private
// request each call fills, the caller's entries kept and the host's merged
// on success and failure, no hooks, what is handed back, copy failures.
#include "tqi_fake_host.h"
#include "tqi_private_words.h"
// After the C library's headers: it replaces their allocation functions.
#include "status_alloc_probe.h"
#include "tqi_copy_failures.h"

using fake::Ev;
using fake::Event;

using fake::appended;

namespace {

// Sample input for all the calls. The lists point into arrays of the same object, so each array
// must stand before its list, and an Args must not be copied.
struct Args {
    // Fifteen digits and the terminator fill the 16 bytes of an entry id exactly.
    TqEntryIdType idItems[2] = {"000000000000001", "000000000000002"};
    TQEntryIdList ids{2, idItems};
    TqInternalId fieldItems[2] = {1, 536870913};
    TQInternalIdList fields{2, fieldItems};
    // Five letters and the terminator. Both value lists point at this array, which is not a heap
    // block, so the lists built on it must never go to a free function.
    char text[6] = "value";
    TqFieldValueStruct valueItems[1] = {};
    TQFieldValueList values{1, valueItems};
    TqEntryListFieldStruct listFieldItems[1] = {{8, 20, "; "}};
    TQEntryListFieldList listFields{1, listFieldItems};
    TqSortStruct sortItems[1] = {{3, 1}};
    TQSortList sort{1, sortItems};
    TQQualifierStruct qualifier{};
    TqValueStruct plainItems[2] = {};
    TQValueList plain{2, plainItems};
    Args() {
        valueItems[0].fieldId = 536870913;
        valueItems[0].value.dataType = TQ_DATA_TYPE_CHAR;
        valueItems[0].value.u.charVal = text;
        qualifier.operation = 5;
        qualifier.u.fieldId = 99;
        plainItems[0].dataType = TQ_DATA_TYPE_INTEGER;
        plainItems[0].u.intVal = 4;
        plainItems[1].dataType = TQ_DATA_TYPE_CHAR;
        plainItems[1].u.charVal = text;
    }
};

// The host's answer: a warning and a note, in that order of gravity.
template <class Reply>
void answer(Reply *rep) {
    // The note (0, 70) comes before the warning (1, 71), so the gravest-first order the tests
    // expect has to be made by the merge and cannot be taken over from the reply.
    fake::set_status(&rep->status, {{0, 70}, {1, 71}});
}

// A deep copy in the request: other blocks than the caller's, same content.
bool values_copied(const TqFieldValueList &r, const TQFieldValueList &a) {
    // The count is compared first, then the array and text pointers, which must differ, and last
    // the text itself. Only the first entry is looked at, and it must hold a character value, as
    // the one in Args does.
    return r.count == a.count && r.items != a.items && r.items[0].fieldId == a.items[0].fieldId &&
           r.items[0].value.u.charVal != a.items[0].value.u.charVal &&
           std::string(r.items[0].value.u.charVal) == a.items[0].value.u.charVal;
}
// Ids are fixed-size arrays without inner pointers, so one byte comparison covers the whole list:
// two ids make 32 bytes.
bool ids_copied(const TqEntryIdList &r, const TQEntryIdList &a) {
    return r.count == a.count && r.items != a.items &&
           std::memcmp(r.items, a.items, sizeof(TqEntryIdType) * a.count) == 0;
}

// Two halves of one check: host looks at the request from the host's side, run makes the call and
// looks at its outputs. Both use the same literals, such as option 7, so they have to be changed
// together.
struct Case {
    const char *name;
    unsigned word;
    // Checks the request and fills the reply; returns the request's faults.
    std::function<std::string(Args &, void *request, void *reply)> host;
    // Runs the call with its outs; checks what it handed back.
    std::function<unsigned(Args &, TQStatusList *, bool hostRan)> run;
};

// The lambdas capture nothing and get their Args passed in, so every test can run the same table
// on fresh arguments.
std::vector<Case> cases() {
    return {
        {"TQIWfCreateEntry", TQI_WORD_WF_CREATE_ENTRY,
         [](Args &a, void *q, void *p) {
             auto *r = static_cast<TqIWfCreateEntry13In *>(q);
             auto *rep = static_cast<TqIWfCreateEntry12Out *>(p);
             // The handlers fill the status and the reply before the test decides whether the host
             // ran, so failed calls have to deal with a full reply too.
             answer(rep);
             // An id that fills its 16 bytes.
             std::memset(rep->entryId, 'E', sizeof rep->entryId);
             std::string e;
             if (std::string(r->schema) != "Form") e += "schema ";
             if (!values_copied(r->values, a.values)) e += "values ";
             if (r->option != 7) e += "option ";
             return e;
         },
         [](Args &a, TQStatusList *s, bool ran) {
             // Sixteen bytes for the id and one more as a guard behind them.
             char id[17];
             std::memset(id, 'x', sizeof id);
             unsigned r = TQIWfCreateEntry("Form", &a.values, id, 7, s);
             if (ran) {
                 // The host sent sixteen 'E' without a terminator. The caller gets fifteen, since
                 // the last of the sixteen bytes must hold the terminator.
                 EXPECT_EQ(std::string(id), std::string(15, 'E'));
             } else {
                 EXPECT_EQ(id[0], 'x');  // untouched on failure
             }
             // The guard byte must survive in both cases; a terminator written behind a full id
             // would land exactly here.
             EXPECT_EQ(id[16], 'x');
             return r;
         }},
        {"TQIWfSetCurrEntry", TQI_WORD_WF_SET_CURR_ENTRY,
         [](Args &a, void *q, void *p) {
             auto *r = static_cast<TqIWfSetCurrEntry13In *>(q);
             answer(static_cast<TqIWfSetCurrEntry12Out *>(p));
             std::string e;
             if (!values_copied(r->values, a.values)) e += "values ";
             if (r->option != 2) e += "option ";
             return e;
         },
         [](Args &a, TQStatusList *s, bool) { return TQIWfSetCurrEntry(&a.values, 2, s); }},
        {"TQIWfSetEntry", TQI_WORD_WF_SET_ENTRY,
         [](Args &a, void *q, void *p) {
             auto *r = static_cast<TqIWfSetEntry13In *>(q);
             answer(static_cast<TqIWfSetEntry12Out *>(p));
             std::string e;
             if (std::string(r->schema) != "Form") e += "schema ";
             // Entry ids travel as a list, and the request needs its own copy of the array, not
             // the caller's pointer.
             if (!ids_copied(r->entryId, a.ids)) e += "ids ";
             if (!values_copied(r->values, a.values)) e += "values ";
             if (r->option != 3) e += "option ";
             return e;
         },
         [](Args &a, TQStatusList *s, bool) { return TQIWfSetEntry("Form", &a.ids, &a.values, 3, s); }},
        {"TQIWfGetEntry", TQI_WORD_WF_GET_ENTRY,
         [](Args &a, void *q, void *p) {
             auto *r = static_cast<TqIWfGetEntry12In *>(q);
             auto *rep = static_cast<TqIWfGetEntry12Out *>(p);
             answer(rep);
             rep->values.count = 1;
             // Array and text are heap blocks because the values are handed on to the caller, who
             // frees them as one list.
             rep->values.items = static_cast<TqFieldValueStruct *>(std::calloc(1, sizeof(TqFieldValueStruct)));
             rep->values.items[0].fieldId = 8;
             rep->values.items[0].value.dataType = TQ_DATA_TYPE_CHAR;
             rep->values.items[0].value.u.charVal = fake::owned("back");
             std::string e;
             if (std::string(r->schema) != "Form") e += "schema ";
             if (!ids_copied(r->entryId, a.ids)) e += "ids ";
             // The second id is the one compared, so a copy that stopped after the first element
             // would be noticed.
             if (r->fieldIds.count != 2 || r->fieldIds.items == a.fields.items ||
                 r->fieldIds.items[1] != 536870913)
                 e += "fields ";
             // The caller passes no option to this call; the 1 is filled in by the call itself.
             if (r->option != 1) e += "option ";
             return e;
         },
         [](Args &a, TQStatusList *s, bool ran) {
             TQFieldValueList out{};
             unsigned r = TQIWfGetEntry("Form", &a.ids, &a.fields, &out, s);
             // On failure the reply holds a value as well, yet the caller's list must stay empty.
             EXPECT_EQ(out.count, ran ? 1u : 0u);
             if (ran && out.count == 1) {
                 EXPECT_STREQ(out.items[0].value.u.charVal, "back");
             }
             // Runs after success and failure alike: an empty list has nothing to release.
             FreeTQFieldValueList(&out, 0);
             return r;
         }},
        {"TQIWfDeleteEntry", TQI_WORD_WF_DELETE_ENTRY,
         [](Args &a, void *q, void *p) {
             auto *r = static_cast<TqIWfDeleteEntry12In *>(q);
             answer(static_cast<TqIWfDeleteEntry12Out *>(p));
             std::string e;
             if (std::string(r->schema) != "Form") e += "schema ";
             if (!ids_copied(r->entryId, a.ids)) e += "ids ";
             if (r->option != 9) e += "option ";
             return e;
         },
         [](Args &a, TQStatusList *s, bool) { return TQIWfDeleteEntry("Form", &a.ids, 9, s); }},
        {"TQIWfGetListEntryWithFields", TQI_WORD_WF_GET_LIST_ENTRY_WITH_FIELDS,
         [](Args &a, void *q, void *p) {
             auto *r = static_cast<TqIWfGetListEntryWithFields12In *>(q);
             auto *rep = static_cast<TqIWfGetListEntryWithFields12Out *>(p);
             answer(rep);
             // Sent on failure too, where the caller must still see 0 matches.
             rep->matchCount = 42;
             std::string e;
             if (std::string(r->schema) != "Form") e += "schema ";
             // The qualifier shared by value.
             if (r->qualifier.operation != 5 || r->qualifier.u.fieldId != 99) e += "qualifier ";
             // The field and sort lists must be copies with arrays of their own, in contrast to
             // the qualifier.
             if (r->listFields.count != 1 || r->listFields.items == a.listFields.items ||
                 r->listFields.items[0].fieldId != 8)
                 e += "fields ";
             if (r->sortList.count != 1 || r->sortList.items == a.sort.items) e += "sort ";
             if (r->firstEntry != 10 || r->maxEntries != 20 || r->localeFlag != 1) e += "scalars ";
             // The caller passes no mask. It is built from the outputs that were asked for, 1 for
             // the rows plus 2 for the match count, so both together give 3.
             if (r->countWanted != 3) e += "mask ";
             return e;
         },
         [](Args &a, TQStatusList *s, bool ran) {
             TQEntryListFieldValueList rows{};
             unsigned matches = 0;
             unsigned r = TQIWfGetListEntryWithFields("Form", &a.qualifier, &a.listFields, &a.sort,
                                                      10, 20, 1, &rows, &matches, s);
             EXPECT_EQ(matches, ran ? 42u : 0u);
             // This host sends no rows, so the list is empty here; the test of the mask below
             // covers rows that are really filled.
             FreeTQEntryListFieldValueList(&rows, 0);
             return r;
         }},
        {"TQIWfSetFilterPhasing", TQI_WORD_WF_SET_FILTER_PHASING,
         [](Args &, void *q, void *p) {
             answer(static_cast<TqIWfSetFilterPhasing14Out *>(p));
             // Both texts decay to a plain character pointer, which becomes the std::string of
             // faults; an empty one means no fault.
             return static_cast<TqIWfSetFilterPhasing14In *>(q)->phasing == 6 ? "" : "phasing";
         },
         [](Args &, TQStatusList *s, bool) { return TQIWfSetFilterPhasing(6, s); }},
        {"TQIWfFilterAPI", TQI_WORD_WF_FILTER_API,
         [](Args &a, void *q, void *p) {
             auto *r = static_cast<TqIWfFilterAPI14In *>(q);
             auto *rep = static_cast<TqIWfFilterAPI14Out *>(p);
             answer(rep);
             rep->values.count = 1;
             rep->values.items = static_cast<TqValueStruct *>(std::calloc(1, sizeof(TqValueStruct)));
             rep->values.items[0].dataType = TQ_DATA_TYPE_CHAR;
             rep->values.items[0].u.charVal = fake::owned("out");
             std::string e;
             if (std::string(r->name) != "Service") e += "name ";
             // The first value is an integer and needs no inner copy. The second is a text, so its
             // pointer must differ from the caller's while the content stays "value".
             if (r->values.count != 2 || r->values.items == a.plain.items ||
                 r->values.items[1].u.charVal == a.text ||
                 std::string(r->values.items[1].u.charVal) != "value")
                 e += "values ";
             return e;
         },
         [](Args &a, TQStatusList *s, bool ran) {
             TQValueList out{};
             unsigned r = TQIWfFilterAPI("Service", &a.plain, &out, s);
             // The returned values reach the caller only if the host ran, although the reply is
             // filled either way.
             EXPECT_EQ(out.count, ran ? 1u : 0u);
             if (ran && out.count == 1) {
                 EXPECT_STREQ(out.items[0].u.charVal, "out");
             }
             FreeTQValueList(&out, 0);
             return r;
         }},
    };
}

// A caller's list holding one note of its own.
TQStatusList caller_list() {
    TQStatusList s{};
    // Type 0 puts this note level with the host's 70 and below its 71, so the merged order shows
    // both where graver entries go and how equal ones are placed. Whoever receives the list must
    // free it.
    TQAddErrorMessage(&s, 0, 5, "mine");
    return s;
}

// Runs each call twice, with the host procedure succeeding and failing, and compares the request,
// the recorded events, the result and the merged status list.
TEST(TqiWorkflowCalls, RequestsKeptEntriesAndResults) {
    for (const Case &c : cases()) {
        for (int ran : {1, 0}) {
            SCOPED_TRACE(std::string(c.name) + (ran ? " host ran" : " host failed"));
            // A new host for each run keeps the event record and the handlers of one run out of
            // the next.
            fake::Fixture f;
            fake::wire_private_words(f);
            f.install_resolved();
            Args a;
            // Stays in place if the handler is never reached, so the comparison below fails
            // instead of passing on an empty text.
            std::string faults = "not called";
            f.host.handlers[c.word] = [&](void *q, void *p) {
                faults = c.host(a, q, p);
                // The handler's result decides the run: 1 for success, 0 for a failed host call
                // with the reply already filled.
                return ran;
            };
            // The list is not empty when the call starts, which is what shows that the call keeps
            // entries it did not write.
            TQStatusList status = caller_list();
            const unsigned r = c.run(a, &status, ran);
            EXPECT_EQ(faults, "");
            // No hook, no control block: the procedure alone, with 0.
            EXPECT_EQ(f.host.take(), (std::vector<Event>{{Ev::kProc, static_cast<int>(c.word)}}));
            EXPECT_EQ(f.host.lastZero, 0);
            // The caller's note kept; the host's entries merged, gravest
            // first; 9905 on failure.
            std::vector<int> numbers;
            for (unsigned i = 0; i < status.count; ++i) numbers.push_back(status.items[i].messageNum);
            if (ran) {
                // The result is the type of the gravest entry, here the warning 71.
                EXPECT_EQ(r, 1u);
                // 71 moves to the front as the graver entry. 5 and 70 are both notes, and the
                // caller's own stays ahead of the host's.
                EXPECT_EQ(numbers, (std::vector<int>{71, 5, 70}));
            } else {
                EXPECT_EQ(r, 2u);
                // The call's own error goes in front, and the host's entries are merged all the
                // same, in the order they have on success.
                EXPECT_EQ(numbers, (std::vector<int>{9905, 71, 5, 70}));
                // The text appended to the error names the call, so the names in the table must
                // match those the calls report.
                EXPECT_EQ(appended(status, 0), c.name);
            }
            FreeTQStatusList(&status, 0);
        }
    }
}

// Each call needs a status list: without one it gives 4 and the host sees no event.
TEST(TqiWorkflowCalls, NoStatusListGivesFour) {
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        fake::Fixture f;
        fake::wire_private_words(f);
        f.install_resolved();
        Args a;
        // False makes the run lambdas expect untouched outputs: the id still 'x', the lists empty,
        // the match count 0.
        EXPECT_EQ(c.run(a, nullptr, false), 4u);
        EXPECT_TRUE(f.host.take().empty());
    }
}

// The list call's mask by the outs given; rows nobody takes are released.
TEST(TqiWorkflowCalls, ListMaskByOutsAndRowsReleased) {
    fake::Fixture f;
    fake::wire_private_words(f);
    f.install_resolved();
    // Outside the range 0 to 3 that the loop expects, so a request that never arrived is not
    // mistaken for a mask.
    unsigned mask = 99;
    f.host.handlers[TQI_WORD_WF_GET_LIST_ENTRY_WITH_FIELDS] = [&](void *q, void *p) {
        mask = static_cast<TqIWfGetListEntryWithFields12In *>(q)->countWanted;
        auto *rep = static_cast<TqIWfGetListEntryWithFields12Out *>(p);
        rep->entries.count = 1;
        rep->entries.items = static_cast<TqEntryListFieldValueStruct6 *>(
            std::calloc(1, sizeof(TqEntryListFieldValueStruct6)));
        // The row holds a list of its own, so releasing rows that nobody takes means freeing the
        // inner ids as well as the outer array.
        rep->entries.items[0].entryIds.count = 1;
        rep->entries.items[0].entryIds.items =
            static_cast<TqEntryIdType *>(std::calloc(1, sizeof(TqEntryIdType)));
        rep->matchCount = 3;
        return 1;
    };
    // The loop counter is itself the set of outputs, bit 1 for the rows and bit 2 for the match
    // count. With 2, the call gets null for the rows and a pointer for the count, and the mask
    // must be 2.
    for (int outs = 0; outs < 4; ++outs) {
        SCOPED_TRACE(outs);
        TQEntryListFieldValueList rows{};
        unsigned matches = 0;
        TQStatusList status{};
        // The qualifier and both input lists may be null; the call still succeeds with 0.
        EXPECT_EQ(TQIWfGetListEntryWithFields("Form", nullptr, nullptr, nullptr, 0, 0, 0,
                                              outs & 1 ? &rows : nullptr,
                                              outs & 2 ? &matches : nullptr, &status),
                  0u);
        EXPECT_EQ(mask, static_cast<unsigned>(outs));
        // Checks that an output not asked for stays empty although the host sent rows and a count
        // of 3 every time.
        EXPECT_EQ(rows.count, outs & 1 ? 1u : 0u);
        EXPECT_EQ(matches, outs & 2 ? 3u : 0u);
        // Frees the rows the call handed over; in the turns without rows the list is empty.
        FreeTQEntryListFieldValueList(&rows, 0);
    }
}

// Null lists leave the request's lists empty; the checked copies fail with
// 300 before the host is called, leaving no copy behind (ASan).
TEST(TqiWorkflowCalls, NullListsAndCopyFailures) {
    fake::Fixture f;
    fake::wire_private_words(f);
    f.install_resolved();
    bool empty = false;
    f.host.handlers[TQI_WORD_WF_SET_ENTRY] = [&](void *q, void *) {
        auto *r = static_cast<TqIWfSetEntry13In *>(q);
        // The missing schema reaches the host as a null pointer and is not turned into an empty
        // text.
        empty = r->entryId.count == 0 && r->values.count == 0 && r->schema == nullptr;
        return 1;
    };
    TQStatusList status{};
    EXPECT_EQ(TQIWfSetEntry(nullptr, nullptr, nullptr, 0, &status), 0u);
    EXPECT_TRUE(empty);
    // Drops the events of the first call, so the sweeps below start with an empty record.
    f.host.take();
    Args a;
    // These handlers only report success and leave the reply untouched, so no memory from a reply
    // mixes with the copies under test. The set-entry word keeps the handler from above.
    f.host.handlers[TQI_WORD_WF_GET_ENTRY] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_WF_CREATE_ENTRY] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_WF_SET_CURR_ENTRY] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_WF_DELETE_ENTRY] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_WF_FILTER_API] = [](void *, void *) { return 1; };
    f.host.handlers[TQI_WORD_WF_GET_LIST_ENTRY_WITH_FIELDS] = [](void *, void *) { return 1; };
    // The calls that copy lists into their request. Setting the filter phasing is not among them:
    // it takes a single integer and has no list to copy. The names are written without the prefix,
    // in the form the sweep is given.
    const std::vector<std::pair<const char *, std::function<unsigned(TQStatusList *)>>> calls = {
        {"WfCreateEntry", [&](TQStatusList *s) { return TQIWfCreateEntry("F", &a.values, nullptr, 0, s); }},
        {"WfSetCurrEntry", [&](TQStatusList *s) { return TQIWfSetCurrEntry(&a.values, 0, s); }},
        {"WfSetEntry", [&](TQStatusList *s) { return TQIWfSetEntry("F", &a.ids, &a.values, 0, s); }},
        {"WfGetEntry", [&](TQStatusList *s) { return TQIWfGetEntry("F", &a.ids, &a.fields, nullptr, s); }},
        {"WfDeleteEntry", [&](TQStatusList *s) { return TQIWfDeleteEntry("F", &a.ids, 0, s); }},
        {"WfFilterAPI", [&](TQStatusList *s) { return TQIWfFilterAPI("S", &a.plain, nullptr, s); }},
        {"WfGetListEntryWithFields", [&](TQStatusList *s) {
             // All three list arguments are given so that every copy has its turn to fail; the
             // outputs are null because only the input side matters here.
             return TQIWfGetListEntryWithFields("F", &a.qualifier, &a.listFields, &a.sort, 0, 0, 0,
                                                nullptr, nullptr, s);
         }},
    };
    for (const auto &[name, call] : calls) {
        // At least one failure must have been met for each call, otherwise a call whose copies
        // were never put to the test would pass unnoticed.
        EXPECT_GE(fake::copy_failure_sweep(f.host, name, 40, call), 1u) << name;
    }
}

}  // namespace
