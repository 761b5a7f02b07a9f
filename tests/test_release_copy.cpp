// Release routines and deep copies of the interface records: every type
// from random values (a copy encodes to the source's bytes; releases with a
// zero flag can be repeated; leaks and double frees show under the
// sanitizers), a failed allocation at every step of every copy, the null
// arguments, the state a zero flag leaves, and the records with rules of
// their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "codec_check.h"
#include "release_table.h"
#include "status_alloc_probe.h"
#include "tq/entry.h"
#include "tq/field.h"
#include "tq/release.h"
#include "tq/status.h"

namespace {

// Held as unsigned because the copy routines return unsigned, so EXPECT_EQ compares like with
// like. The two menu codes further down are written as unsigned{...} for the same reason.
constexpr unsigned kNoMemory = TQ_MSG_NO_MEMORY;

// A zeroed heap block of the size the table gives, so one test loop can hold any type without
// naming it. The record owns the block alone: the destructor frees p and follows no member.
// Whatever a fill or a copy hung on the members must therefore be released before the scope ends,
// or it leaks. The block comes from calloc because a release with a non-zero flag may free it in
// the destructor's place.
struct Record {
    explicit Record(const TqReleaseType &t) : type(t), p(std::calloc(1, t.size)) {}
    ~Record() { std::free(p); }
    // Two records with the same p would free the block twice.
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;
    // Hands the block over (to a release with a non-zero flag).
    void *take() {
        // p is nulled before the block leaves, so the destructor's free gets a null pointer and
        // does nothing. Without this, a release with a non-zero flag and the destructor would both
        // free the block. After take() the record must not be read again.
        void *out = p;
        p = nullptr;
        return out;
    }
    // A reference, so the table entry must outlive the record. The tests pass elements of
    // tq_release_types, taken by reference as well.
    const TqReleaseType &type;
    void *p;
};

// Compares raw bytes, padding and inactive union bytes included, which is stricter than comparing
// members: a routine that nulls the pointers but leaves an old number behind fails. A length of 0
// gives true.
bool all_zero(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

// Encoding is how the tests compare two records: it follows pointers, so equal bytes mean equal
// data wherever the blocks lie. The pointer is not const because one codec type serves reading,
// writing and freeing. EXPECT_TRUE is used because the ASSERT macros return without a value and
// cannot stand in a function that returns Bytes.
Bytes encode(const TqReleaseType &t, void *p) {
    bool ok = false;
    Bytes out = encode_with(t.codec, p, ok);
    EXPECT_TRUE(ok) << t.name;
    return out;
}

// Releases a record the filler made with the type's release; a type with
// conditionally owned members (which the filler fills whatever the
// condition) by the codec's free mode first.
void release_filled(const TqReleaseType &t, Record &r) {
    // Two cases go through the codec. A type with no release in the table has no other way to free
    // its members. For a conditional type the release passes over members whose condition does not
    // hold, and since the filler fills them regardless, those blocks would leak.
    if (t.release == nullptr || t.conditional) {
        // Frees what the members point at, but not the block itself. The block then goes either by
        // the release on the next line or, for a type without a release, by the Record destructor.
        slxdr_free(nullptr, t.codec, r.p);
        if (t.release != nullptr) t.release(r.take(), 1);   // free mode left nothing
        return;
    }
    t.release(r.take(), 1);
}

// Runs a copy through the whole life of a released record: a zero flag, a check of the state left,
// a second zero flag on the emptied record, then a non-zero flag that frees the block too. It
// takes a Record rather than a pointer so that the last step can hand over ownership.
void release_copy(const TqReleaseType &t, Record &r) {
    // This branch ties a null release in the table to one type. A second type entered without a
    // release would be cast to the wrong struct here, so it would need a branch of its own.
    if (t.release == nullptr) {     // the advanced notify block: through its member
        auto *block = static_cast<TQFilterActionNotifyAdvanced *>(r.take());
        // This release takes the address of the pointer, since it frees the block and then nulls
        // the caller's pointer. It therefore works on the local variable, and the Record has
        // already given the block up through take().
        FreeTQFilterActionNotifyAdvanced(&block, 1);
        EXPECT_EQ(block, nullptr);
        return;
    }
    t.release(r.p, 0);
    // The table names the state a zero flag leaves. "zero" means the whole record is cleared.
    // "tag" promises no more than the leading unsigned, which works because the discriminator is
    // the first member of those types. Records with another reset word are not checked at this
    // point; ResetAfterAZeroFlag covers examples of them by member.
    if (std::strcmp(t.reset, "zero") == 0) {
        EXPECT_TRUE(all_zero(r.p, t.size)) << t.name;
    } else if (std::strcmp(t.reset, "tag") == 0) {
        EXPECT_TRUE(all_zero(r.p, sizeof(unsigned))) << t.name;
    }
    t.release(r.p, 0);       // everything released is null: nothing twice
    t.release(r.take(), 1);
}

TEST(ReleaseCopy, EveryTypeFromRandomValues) {
    // Without this floor an empty or cut-down table would make the loops below run few or no times
    // and the tests would still pass.
    ASSERT_GT(tq_release_type_count, 100u);
    for (size_t i = 0; i < tq_release_type_count; ++i) {
        const TqReleaseType &t = tq_release_types[i];
        SCOPED_TRACE(t.name);
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            // The seed depends on both the round and the type, so each type sees different data
            // and a failure can be repeated. Type 3 in round 2 gets 2 * 7919 + 3 = 15841. Seeds
            // stay distinct between types as long as the table has fewer than 7919 entries.
            TqFill f(seed * 7919 + i);
            Record source(t), copy(t), again(t);
            t.fill(f, source.p);
            // Taken before the copy, so the comparison after it shows whether the copy wrote to
            // its source.
            const Bytes before = encode(t, source.p);
            ASSERT_EQ(t.copy(copy.p, source.p), 0u);
            EXPECT_EQ(encode(t, source.p), before) << "the source changed";
            // A copy holds the source's data in the same form, but where a
            // type's rules give another form of the same data (an empty
            // location as none, a member the source does not own as
            // nothing); a copy of the copy is the same again.
            if (!t.conditional && !t.normalises) {
                // Skipped for two groups. A conditional type may leave out members that the source
                // does not own, and a normalising type may write another form of the same data.
                // For both, the comparison with a second copy below is the check that still holds.
                EXPECT_EQ(encode(t, copy.p), before);
            }
            // Copying the copy tests that the first copy is already in its final form: whatever
            // was dropped or rewritten the first time must not change again. This check applies to
            // all types, the two excluded groups among them.
            ASSERT_EQ(t.copy(again.p, copy.p), 0u);
            EXPECT_EQ(encode(t, again.p), encode(t, copy.p));
            // The three records are released one after another, each with its own blocks. If a
            // copy had kept a pointer of its source, the block would go with the first release and
            // a later one would free it again.
            release_copy(t, again);
            release_copy(t, copy);
            release_filled(t, source);
        }
    }
}

// Finds the number of allocations by trying: allocation k fails for k = 0, 1, 2 and so on until a
// run ends without the failure having happened. A copy that needs three blocks fails at k = 0, 1
// and 2 and succeeds at k = 3, which ends the loop. Every cleanup path of the copy is walked this
// way without the test knowing how many steps it has.
TEST(ReleaseCopy, FailedAllocationAtEveryStepLeavesTheDestinationEmpty) {
    for (size_t i = 0; i < tq_release_type_count; ++i) {
        const TqReleaseType &t = tq_release_types[i];
        SCOPED_TRACE(t.name);
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            TqFill f(seed * 104729 + i);
            Record source(t);
            t.fill(f, source.p);
            const Bytes before = encode(t, source.p);
            for (long k = 0;; ++k) {
                // A bound for the open loop. A copy that kept allocating, or a probe that fired
                // each time, would otherwise run without end.
                ASSERT_LT(k, 100000) << "the copy never stops allocating";
                Record copy(t);
                // Record starts zeroed, so a copy that returned early without touching the
                // destination would look correctly emptied. The pattern rules that out. It also
                // turns any pointer the copy might wrongly read from the destination into an
                // invalid one.
                std::memset(copy.p, 0xA5, t.size);   // overwritten either way
                unsigned result;
                bool fired;
                {
                    // The probe lives in its own block so that it covers the copy and nothing
                    // else: the release and encoding below must be able to allocate. fired() has
                    // to be read before the probe goes out of scope.
                    alloc_probe::FailAfter fail(k);
                    result = t.copy(copy.p, source.p);
                    fired = fail.fired();
                }
                if (!fired) {
                    EXPECT_EQ(result, 0u);
                    // This run made a complete copy, so it must be released. In the failed runs
                    // nothing is released: the Record destructor frees the bare block, and
                    // anything the copy left behind shows up as a leak.
                    release_copy(t, copy);
                    break;
                }
                EXPECT_EQ(result, kNoMemory) << "allocation " << k;
                // These two types are the exception to the all-zero rule, so the two texts are
                // checked for null instead. Both are read through TQStatusStruct, which requires
                // the two texts to lie at the same place in both types.
                if (std::strcmp(t.name, "TQStatusStruct") == 0 || std::strcmp(t.name, "TQFilterStatusStruct") == 0) {
                    // A message's copy keeps its type and number.
                    const auto *entry = static_cast<const TQStatusStruct *>(copy.p);
                    EXPECT_EQ(entry->messageText, nullptr);
                    EXPECT_EQ(entry->appendedText, nullptr);
                } else {
                    EXPECT_TRUE(all_zero(copy.p, t.size)) << "allocation " << k;
                }
            }
            // Checked after all the failures. An error path that freed or cleared a block still
            // belonging to the source would change these bytes.
            EXPECT_EQ(encode(t, source.p), before);
            release_filled(t, source);
        }
    }
}

// Four rules for each table type: a null destination gives 0 and does nothing, a null source gives
// 0 and empties the destination, the two listed id list types leave it untouched instead, and a
// null record is accepted by the release with either flag.
TEST(ReleaseCopy, NullArguments) {
    // Types whose copy leaves the destination as it is for a null source.
    const std::vector<std::string> keep = {"TQInternalIdList", "TQInternalIdListList"};
    for (size_t i = 0; i < tq_release_type_count; ++i) {
        const TqReleaseType &t = tq_release_types[i];
        SCOPED_TRACE(t.name);
        TqFill f(i + 1);
        Record source(t), copy(t);
        t.fill(f, source.p);
        EXPECT_EQ(t.copy(nullptr, source.p), 0u);
        // A non-zero pattern tells the two outcomes apart: all bytes still 0x5A means the
        // destination was kept, all bytes 0 means it was emptied. A destination written in part
        // fails either check.
        std::memset(copy.p, 0x5A, t.size);
        EXPECT_EQ(t.copy(copy.p, nullptr), 0u);
        const bool kept = std::find(keep.begin(), keep.end(), t.name) != keep.end();
        if (kept) {
            const std::vector<unsigned char> pattern(t.size, 0x5A);
            EXPECT_EQ(std::memcmp(copy.p, pattern.data(), t.size), 0);
        } else {
            EXPECT_TRUE(all_zero(copy.p, t.size));
        }
        if (t.release != nullptr) {
            t.release(nullptr, 0);
            t.release(nullptr, 1);
        }
        release_filled(t, source);
    }
    // The advanced notify release takes a pointer to a pointer, so it has two null cases: an
    // address that holds a null pointer, and no address at all.
    TQFilterActionNotifyAdvanced *none = nullptr;
    FreeTQFilterActionNotifyAdvanced(&none, 1);
    FreeTQFilterActionNotifyAdvanced(nullptr, 1);
    FreeTQTextStringList(nullptr, 1);
    FreeListTQCharMenuStruct(nullptr, 1);
    FreeTQWorkflowConnectStruct(nullptr, 1);
    FreeTQArchiveInfoStruct(nullptr, 1);
    EXPECT_EQ(CopyTQTextStringList(nullptr, nullptr), 0u);
    EXPECT_EQ(CopyTQArchiveInfoStruct(nullptr, nullptr), 0u);
    EXPECT_EQ(CopyTQWorkflowConnectStruct(nullptr, nullptr), 0u);
}

// Texts in these fixtures are later freed by the release routines, so they must be heap blocks; a
// string literal put in directly would end up in free. The argument must not be null. The POSIX
// function of the same name takes an int, so the two do not clash.
char *dup(const char *s) { return strdup(s); }

// One record of each reset kind, as a zero flag leaves it.
TEST(ReleaseCopy, ResetAfterAZeroFlag) {
    {   // zero: a value
        TQValueStruct v{};
        v.dataType = TQ_DATA_TYPE_CHAR;
        v.u.charVal = dup("text");
        FreeTQValueStruct(&v, 0);
        EXPECT_TRUE(all_zero(&v, sizeof v));
        // The same record is used again with a number, which owns no block. The 7 must still be
        // cleared, so the release has to zero the union whatever the type, not just null a
        // pointer.
        v.dataType = TQ_DATA_TYPE_INTEGER;
        v.u.intVal = 7;
        FreeTQValueStruct(&v, 0);
        EXPECT_TRUE(all_zero(&v, sizeof v));
    }
    {   // tag: an and-qualifier, both operand blocks released
        TQQualifierStruct q{};
        q.operation = 1;
        q.u.andOr.operand1 = static_cast<TQQualifierStruct *>(std::calloc(1, sizeof q));
        q.u.andOr.operand2 = static_cast<TQQualifierStruct *>(std::calloc(1, sizeof q));
        // The operand gets an operation of its own but no data. The release must go down into both
        // operand blocks before freeing them, and the parent's two pointers must be null
        // afterwards so that a repeated release finds nothing.
        q.u.andOr.operand2->operation = 5;
        FreeTQQualifierStruct(&q, 0);
        EXPECT_EQ(q.operation, 0u);
        EXPECT_EQ(q.u.andOr.operand1, nullptr);
        EXPECT_EQ(q.u.andOr.operand2, nullptr);
    }
    {   // members: an assign-field record keeps detail tag 1 and qualifier 0
        TQAssignFieldStruct a{};
        // Tag 6 owns a currency part block and operation 3 owns a nested qualifier, so the release
        // has something to free in both halves of the record. The detail tag falls back to 1, not
        // to 0, which is why this type cannot be checked with all_zero.
        a.detail.tag = 6;
        a.detail.u.currencyPart = static_cast<TqCurrencyPartStruct *>(std::calloc(1, sizeof(TqCurrencyPartStruct)));
        a.qualifier.operation = 3;
        a.qualifier.u.notQual = static_cast<TQQualifierStruct *>(std::calloc(1, sizeof(TQQualifierStruct)));
        // The schema name is a plain array and owns nothing. It must survive the release, which
        // shows that this type is not cleared as a whole.
        std::strcpy(a.schema, "schema");
        FreeTQAssignFieldStruct(&a, 0);
        EXPECT_EQ(a.detail.tag, 1u);
        EXPECT_EQ(a.qualifier.operation, 0u);
        EXPECT_STREQ(a.schema, "schema");
    }
    {   // members: an SQL record's server name emptied, its text null
        TQSQLStruct s{};
        // The server name is an array inside the record, so emptying it means writing a terminator
        // at its start. The command is a heap text and is freed and nulled.
        std::strcpy(s.server, "host");
        s.sqlCommand = dup("select 1");
        FreeTQSQLStruct(&s, 0);
        EXPECT_EQ(s.server[0], '\0');
        EXPECT_EQ(s.sqlCommand, nullptr);
    }
    {   // list: a name list with count 0 and an array frees the array
        // The release must decide by the pointer and not by the count. If it skipped lists with
        // count 0, the array in this fixture would leak. The qualifier list below follows the same
        // rule although its elements can own blocks.
        TQNameList names{0, static_cast<TqNameType8 *>(std::calloc(2, sizeof(TqNameType8)))};
        FreeTQNameList(&names, 0);
        EXPECT_EQ(names.count, 0u);
        EXPECT_EQ(names.items, nullptr);
        TQQualifierList quals{0, static_cast<TQQualifierStruct *>(std::calloc(1, sizeof(TQQualifierStruct)))};
        FreeTQQualifierList(&quals, 0);
        EXPECT_EQ(quals.items, nullptr);
    }
    {   // members: a task without its id, names and time, and its current
        // checkpoint without its ids, name and time; other numbers kept
        TQTask task{};
        task.taskId = 5;
        std::strcpy(task.name, "task");
        std::strcpy(task.accessName1, "owner");
        std::strcpy(task.accessName2, "group");
        // Stands for the plain numbers that the release keeps: it is 9 before and 9 after, while
        // the id, the names and the time next to it are cleared.
        task.number1 = 9;
        task.timestamp = 1234;
        task.description = static_cast<char *>(std::malloc(4));
        task.descriptionLength = 4;
        task.checkpoint.id1 = 1;
        task.checkpoint.id2 = 2;
        std::strcpy(task.checkpoint.name, "checkpoint");
        task.checkpoint.timestamp = 77;
        // The checkpoint sits inside the task by value and holds its own list, so there are three
        // levels to release: the object's text, the object array, then the checkpoint members.
        task.checkpoint.objects.count = 1;
        task.checkpoint.objects.items =
            static_cast<TQTaskCheckpointObj *>(std::calloc(1, sizeof(TQTaskCheckpointObj)));
        task.checkpoint.objects.items[0].text = dup("object");
        FreeTQTask(&task, 0);
        EXPECT_EQ(task.taskId, 0u);
        EXPECT_EQ(task.name[0], '\0');
        EXPECT_EQ(task.accessName1[0], '\0');
        EXPECT_EQ(task.accessName2[0], '\0');
        EXPECT_EQ(task.timestamp, 0);
        EXPECT_EQ(task.number1, 9);
        EXPECT_EQ(task.description, nullptr);
        EXPECT_EQ(task.checkpoint.id1, 0u);
        EXPECT_EQ(task.checkpoint.id2, 0u);
        EXPECT_EQ(task.checkpoint.name[0], '\0');
        EXPECT_EQ(task.checkpoint.timestamp, 0);
        EXPECT_EQ(task.checkpoint.objects.items, nullptr);
        // The members are null by now, so a second release of the task has nothing to free. A
        // pointer left behind by the first call would be freed again here.
        FreeTQTask(&task, 0);
        // An object released on its own clears its number1 as well, from 3 to 0, whereas the task
        // above kept its number1. The two releases follow different rules and cannot be taken for
        // one another.
        TQTaskCheckpointObj object{7, 8, "object", 3, dup("text")};
        FreeTQTaskCheckpointObj(&object, 0);
        EXPECT_EQ(object.id1, 0u);
        EXPECT_EQ(object.id2, 0u);
        EXPECT_EQ(object.name[0], '\0');
        EXPECT_EQ(object.number1, 0);
        EXPECT_EQ(object.text, nullptr);
    }
    {   // members: a reference into the server without its texts, types and name
        TQReferenceStruct ref{};
        ref.label = dup("label");
        ref.description = dup("description");
        ref.type = 3;
        // Type 1 selects the extRef arm, which owns two things: the group id array and the value
        // with its text. Both must go before the type is set to 0, because the type is what tells
        // the release which arm to read.
        ref.reference.dataType = 1;
        ref.reference.u.extRef.permittedGroups.count = 1;
        ref.reference.u.extRef.permittedGroups.items =
            static_cast<TqInternalId *>(std::calloc(1, sizeof(TqInternalId)));
        ref.reference.u.extRef.value.dataType = TQ_DATA_TYPE_CHAR;
        ref.reference.u.extRef.value.u.charVal = dup("value");
        // Starts with a count of 1 and no array, so the check below can tell that the null source
        // really reset the count.
        TQReferenceList refs{1, nullptr};
        ASSERT_EQ(CopyTQReferenceList(&refs, nullptr), 0u);   // a null source empties
        EXPECT_EQ(refs.count, 0u);
        refs = {1, static_cast<TQReferenceStruct *>(std::calloc(1, sizeof ref))};
        ASSERT_EQ(CopyTQReferenceStruct(&refs.items[0], &ref), 0u);
        // The original is released before the copy in the list is read. The text "value" is still
        // found further down, which proves that the copy has its own block and does not point into
        // the original.
        FreeTQReferenceStruct(&ref, 0);
        EXPECT_EQ(ref.label, nullptr);
        EXPECT_EQ(ref.description, nullptr);
        EXPECT_EQ(ref.type, 0u);
        EXPECT_EQ(ref.reference.dataType, 0u);
        EXPECT_EQ(ref.reference.u.name[0], '\0');
        FreeTQReferenceStruct(&ref, 0);
        EXPECT_STREQ(refs.items[0].reference.u.extRef.value.u.charVal, "value");
        FreeTQReferenceList(&refs, 0);
        EXPECT_EQ(refs.count, 0u);
        EXPECT_EQ(refs.items, nullptr);
    }
    {   // tag and zero: a join schema and a data mapping
        TQCompoundSchema join{};
        // Schema type 2 selects the join arm, whose qualifier is embedded by value and owns one
        // nested block. The release has to reach through the embedded qualifier to free it, then
        // set the type to 0.
        join.schemaType = 2;
        join.u.join.joinQualifier.operation = 3;
        join.u.join.joinQualifier.u.notQual =
            static_cast<TQQualifierStruct *>(std::calloc(1, sizeof(TQQualifierStruct)));
        FreeTQCompoundSchema(&join, 0);
        EXPECT_EQ(join.schemaType, 0u);
        TQDataMappingInfoStruct mapping{};
        mapping.mappingKind = 2;
        std::strcpy(mapping.sourceSchema, "a");
        mapping.fieldIds.count = 1;
        mapping.fieldIds.items = static_cast<TqInternalId *>(std::calloc(1, sizeof(TqInternalId)));
        // A plain number that must also become 0: this record is cleared as a whole, unlike the
        // join schema above, where the type is what is checked.
        mapping.number2 = 4;
        FreeTQDataMappingInfoStruct(&mapping, 0);
        EXPECT_TRUE(all_zero(&mapping, sizeof mapping));
    }
    {   // a menu list: count 0, null array, the block with a non-zero flag
        // The list struct itself is on the heap because the last call passes a non-zero flag and
        // frees it. With the zero flag before that, the struct stays valid, so its count and array
        // can still be read.
        auto *menus = static_cast<TQCharMenuStructList *>(std::calloc(1, sizeof(TQCharMenuStructList)));
        menus->count = 1;
        menus->items = static_cast<TQCharMenuStruct *>(std::calloc(1, sizeof(TQCharMenuStruct)));
        menus->items[0].menuType = 3;
        menus->items[0].u.file.fileName = dup("/tmp/menu");
        FreeTQCharMenuStructList(menus, 0);
        EXPECT_EQ(menus->count, 0u);
        EXPECT_EQ(menus->items, nullptr);
        FreeTQCharMenuStructList(menus, 1);
    }
}

// The faults of the earlier family, each a fixture that leaked or freed
// twice (the sanitizers see it) or copied what the release does not free.
TEST(ReleaseCopy, CopyAndReleaseAgreeOnWhatIsOwned) {
    {   // operator 6: the release frees the first operand too
        // Both operands hold a text. If the copy took the first operand's pointer over without
        // duplicating it, the two releases below would free "left" twice; if it left the operand
        // out, the text comparison fails. Copy and release must use the same rule for which
        // operands an operation owns.
        TQArithOpStruct op{};
        op.operation = 6;
        op.operand1.tag = 2;
        op.operand1.u.value.dataType = TQ_DATA_TYPE_CHAR;
        op.operand1.u.value.u.charVal = dup("left");
        op.operand2.tag = 2;
        op.operand2.u.value.dataType = TQ_DATA_TYPE_CHAR;
        op.operand2.u.value.u.charVal = dup("right");
        TQArithOpStruct copy{};
        ASSERT_EQ(CopyTQArithOpStruct(&copy, &op), 0u);
        EXPECT_STREQ(copy.operand1.u.value.u.charVal, "left");
        FreeTQArithOpStruct(&copy, 0);
        FreeTQArithOpStruct(&op, 0);
        EXPECT_EQ(op.operand1.u.value.u.charVal, nullptr);
    }
    {   // notify field ids: the action's only in list mode 2
        // A local array, used on purpose: in list mode 1 the record merely refers to the ids. A
        // release that freed them whatever the mode would pass a stack address to free.
        TqInternalId ids[2] = {4, 5};
        TQFilterActionNotify n{};
        n.fieldListMode = 1;
        n.fieldIds.count = 2;
        n.fieldIds.items = ids;        // the caller's, outside mode 2
        TQFilterActionNotify copy{};
        ASSERT_EQ(CopyTQFilterActionNotify(&copy, &n), 0u);
        EXPECT_EQ(copy.fieldIds.count, 0u);
        EXPECT_EQ(copy.fieldIds.items, nullptr);
        FreeTQFilterActionNotify(&n, 0);
        EXPECT_EQ(n.fieldIds.items, ids);
        FreeTQFilterActionNotify(&copy, 0);
        // The same record now owns its ids, so the array has to come from the heap. The copy must
        // hold both ids, 4 and 5, in its own block, and the release must now free the array and
        // null the pointer that it left alone in mode 1.
        n.fieldListMode = 2;
        n.fieldIds.items = static_cast<TqInternalId *>(std::malloc(sizeof ids));
        std::memcpy(n.fieldIds.items, ids, sizeof ids);
        ASSERT_EQ(CopyTQFilterActionNotify(&copy, &n), 0u);
        ASSERT_EQ(copy.fieldIds.count, 2u);
        EXPECT_EQ(copy.fieldIds.items[1], 5u);
        FreeTQFilterActionNotify(&copy, 0);
        FreeTQFilterActionNotify(&n, 0);
        EXPECT_EQ(n.fieldIds.items, nullptr);
    }
    {   // byte lists: length 0 gives no block; a block with count 0 is freed
        // Type 7, length 0, and still a block of one byte. The two routines treat this
        // differently: the copy gives no block for length 0, while the release goes by the pointer
        // and frees the block.
        TQByteList bytes{7, 0, static_cast<unsigned char *>(std::malloc(1))};
        TQByteList copy{};
        {
            // With all allocations failing, a result of 0 proves that the copy asked for none. The
            // scope ends before the release so that the probe covers the copy alone.
            alloc_probe::FailAll none;
            ASSERT_EQ(CopyTQByteList(&copy, &bytes), 0u);     // allocates nothing
        }
        EXPECT_EQ(copy.type, 7u);
        EXPECT_EQ(copy.bytes, nullptr);
        FreeTQByteList(&bytes, 0);
        EXPECT_EQ(bytes.bytes, nullptr);
        EXPECT_EQ(bytes.type, 7u);
    }
    {   // display instances: the common properties are copied too
        TQDisplayInstanceList list{};
        // The list has no instances, just one common property. A copy that stopped at count 0
        // would lose the property, so the common properties have to be copied independently of the
        // instance count.
        list.commonProps.count = 1;
        list.commonProps.items = static_cast<TQPropStruct *>(std::calloc(1, sizeof(TQPropStruct)));
        list.commonProps.items[0].prop = 9;
        list.commonProps.items[0].value.dataType = TQ_DATA_TYPE_CHAR;
        list.commonProps.items[0].value.u.charVal = dup("common");
        TQDisplayInstanceList copy{};
        ASSERT_EQ(CopyTQDisplayInstanceList(&copy, &list), 0u);
        ASSERT_EQ(copy.commonProps.count, 1u);
        EXPECT_STREQ(copy.commonProps.items[0].value.u.charVal, "common");
        EXPECT_EQ(copy.count, 0u);
        FreeTQDisplayInstanceList(&copy, 0);
        FreeTQDisplayInstanceList(&list, 0);
    }
}

TEST(ReleaseCopy, ValueArmsWithoutData) {
    struct Case {
        unsigned locType;
        bool bytes;         // a buffer with bytes, or a file name
        // The location type expected in the copy. It differs from locType where the source has no
        // usable data.
        unsigned copiedAs;
    };
    // A buffer without bytes, a file name that is null and the unknown type 7 all come out as no
    // location. A buffer with bytes and a file name with text keep their type. The form in the
    // copy therefore depends on the data and not on the type alone.
    for (const Case c : {Case{TQ_LOC_BUFFER, false, TQ_LOC_NONE}, Case{TQ_LOC_BUFFER, true, TQ_LOC_BUFFER},
                         Case{TQ_LOC_FILENAME, false, TQ_LOC_NONE}, Case{TQ_LOC_FILENAME, true, TQ_LOC_FILENAME},
                         Case{7, false, TQ_LOC_NONE}}) {
        SCOPED_TRACE(c.locType);
        TQAttachStruct attach{};
        attach.name = dup("report.txt");
        attach.number1 = 11;
        attach.loc.locType = c.locType;
        if (c.locType == TQ_LOC_BUFFER && c.bytes) {
            attach.loc.u.buf.length = 3;
            attach.loc.u.buf.buffer = static_cast<char *>(std::malloc(3));
            std::memcpy(attach.loc.u.buf.buffer, "abc", 3);
        } else if (c.locType == TQ_LOC_BUFFER) {
            // The block exists but the length stays 0 from the initialiser, so the copy must judge
            // by the length. The block still belongs to the attachment and is freed by its release
            // below.
            attach.loc.u.buf.buffer = static_cast<char *>(std::malloc(1));   // no bytes: length 0
        } else if (c.locType == TQ_LOC_FILENAME && c.bytes) {
            attach.loc.u.fileName = dup("/tmp/report.txt");
        }
        TQValueStruct value{};
        value.dataType = TQ_DATA_TYPE_ATTACH;
        // The value points at a local attachment and does not own it, so the value is not released
        // at the end of the round. The attachment is released by itself, and the copy, which has
        // an attachment block of its own, by the value release.
        value.u.attachVal = &attach;
        TQValueStruct copy{};
        ASSERT_EQ(CopyTQValueStruct(&copy, &value), 0u);
        ASSERT_NE(copy.u.attachVal, nullptr);
        EXPECT_STREQ(copy.u.attachVal->name, "report.txt");
        EXPECT_EQ(copy.u.attachVal->number1, 11);
        EXPECT_EQ(copy.u.attachVal->loc.locType, c.copiedAs);
        if (c.copiedAs == TQ_LOC_NONE) {
            // The none location must also have its data cleared. A copy that changed the type and
            // left the source's buffer pointer behind would share a block with the source.
            EXPECT_EQ(copy.u.attachVal->loc.u.buf.buffer, nullptr);
            EXPECT_EQ(copy.u.attachVal->loc.u.buf.length, 0u);
        } else if (c.copiedAs == TQ_LOC_BUFFER) {
            EXPECT_EQ(std::memcmp(copy.u.attachVal->loc.u.buf.buffer, "abc", 3), 0);
        }
        FreeTQValueStruct(&copy, 0);
        if (c.locType == 7) attach.loc.locType = TQ_LOC_NONE;
        FreeTQAttachStruct(&attach, 0);
        EXPECT_EQ(attach.name, nullptr);
        EXPECT_EQ(attach.number1, 0);
    }
    // A currency value without its record gets an empty one.
    TQValueStruct value{};
    value.dataType = TQ_DATA_TYPE_CURRENCY;
    TQValueStruct copy{};
    ASSERT_EQ(CopyTQValueStruct(&copy, &value), 0u);
    ASSERT_NE(copy.u.currencyVal, nullptr);
    EXPECT_TRUE(all_zero(copy.u.currencyVal, sizeof(TQCurrencyStruct)));
    FreeTQValueStruct(&copy, 0);
    // This probe stays in force to the end of the test, so it has to come after the last copy that
    // should succeed. The single block the copy wants is the empty currency record, and its
    // failure must leave the destination cleared.
    alloc_probe::FailAll none;
    EXPECT_EQ(CopyTQValueStruct(&copy, &value), kNoMemory);
    EXPECT_TRUE(all_zero(&copy, sizeof copy));
}

TEST(ReleaseCopy, ArchiveTargetByOneRule) {
    struct Case {
        unsigned archiveType;
        bool text;
    };
    // The path types in the table are 4, 8 and 12: not zero, and with both low bits clear. 5 = 4 +
    // 1 and 9 = 8 + 1 have a low bit set and hold a schema name, as do 1, 2, 3 and 0. Copy and
    // release must draw this line in the same place, or a path would be lost or a name treated as
    // a heap pointer.
    for (const Case c : {Case{1, false}, Case{3, false}, Case{4, true}, Case{8, true}, Case{5, false},
                         Case{9, false}, Case{12, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(c.archiveType);
        TQArchiveInfoStruct a{};
        a.archiveType = c.archiveType;
        if (c.text)
            a.target.path = dup("/archive/file");
        else
            std::strcpy(a.target.schema, "ArchiveForm");
        a.qualifier.operation = 3;
        a.qualifier.u.notQual = static_cast<TQQualifierStruct *>(std::calloc(1, sizeof(TQQualifierStruct)));
        TQArchiveInfoStruct copy{};
        ASSERT_EQ(CopyTQArchiveInfoStruct(&copy, &a), 0u);
        if (c.text) {
            // Different pointers with equal text show a real duplicate. For the schema name the
            // contents are compared alone, since that array lies inside the record.
            EXPECT_NE(copy.target.path, a.target.path);
            EXPECT_STREQ(copy.target.path, "/archive/file");
        } else {
            EXPECT_STREQ(copy.target.schema, "ArchiveForm");
        }
        ASSERT_NE(copy.qualifier.u.notQual, nullptr);
        EXPECT_NE(copy.qualifier.u.notQual, a.qualifier.u.notQual);
        // A path type needs a block for the path and one for the nested qualifier, so both rounds
        // can fail. A schema type has just the qualifier block, so with k = 1 the failure does not
        // happen, the copy completes and has to be released.
        for (long k = 0; k < 2; ++k) {
            TQArchiveInfoStruct failed{};
            alloc_probe::FailAfter fail(k);
            const unsigned result = CopyTQArchiveInfoStruct(&failed, &a);
            if (!fail.fired()) {
                FreeTQArchiveInfoStruct(&failed, 0);
                continue;
            }
            EXPECT_EQ(result, kNoMemory);
            EXPECT_TRUE(all_zero(&failed, sizeof failed));
        }
        FreeTQArchiveInfoStruct(&copy, 0);
        EXPECT_TRUE(all_zero(&copy, sizeof copy));
        TQArchiveInfoList list{1, static_cast<TQArchiveInfoStruct *>(std::malloc(sizeof a))};
        // A plain assignment, so the list takes over the path and the qualifier of the record. The
        // record must not be released as well: the list release frees them together with the
        // array.
        list.items[0] = a;
        FreeTQArchiveInfoList(&list, 0);
        EXPECT_EQ(list.items, nullptr);
    }
}

TEST(ReleaseCopy, MenuResults) {
    {   // an unknown menu type: 206 and a destination of type 0
        TQCharMenuStruct menu{};
        menu.menuType = 7;
        TQCharMenuStruct copy{};
        // Set beforehand so that a type of 0 afterwards shows that the copy wrote the destination
        // even though it refused the source.
        copy.menuType = 2;
        EXPECT_EQ(CopyTQCharMenuStruct(&copy, &menu), unsigned{TQ_MSG_BAD_MENU_TYPE});
        EXPECT_EQ(copy.menuType, 0u);
    }
    {   // an item of an unknown kind: 131, and the list copy is undone
        TQCharMenuStruct menu{};
        menu.menuType = 1;
        menu.u.items.count = 3;
        menu.u.items.items = static_cast<TQCharMenuItemStruct *>(std::calloc(3, sizeof(TQCharMenuItemStruct)));
        menu.u.items.items[0].item.kind = 1;
        menu.u.items.items[0].item.u.value = dup("first");
        menu.u.items.items[1].item.kind = 2;
        auto *child = static_cast<TQCharMenuStruct *>(std::calloc(1, sizeof(TQCharMenuStruct)));
        child->menuType = 4;
        child->u.sql.sqlCommand = dup("select name from t");
        menu.u.items.items[1].item.u.child = child;
        // The unknown kind is the last of three. By the time the copy meets it, the first item's
        // text and the second item's child menu have been duplicated, and both must be freed again
        // before the error is returned.
        menu.u.items.items[2].item.kind = 3;
        TQCharMenuStruct copy{};
        EXPECT_EQ(CopyTQCharMenuStruct(&copy, &menu), unsigned{TQ_MSG_BAD_MENU_ITEM});
        EXPECT_TRUE(all_zero(&copy, sizeof copy));
        // Kind 0 is accepted and carries no data. With it the same menu copies in full, which
        // shows that the error came from the kind of the third item alone.
        menu.u.items.items[2].item.kind = 0;
        ASSERT_EQ(CopyTQCharMenuStruct(&copy, &menu), 0u);
        ASSERT_EQ(copy.u.items.count, 3u);
        EXPECT_STREQ(copy.u.items.items[1].item.u.child->u.sql.sqlCommand, "select name from t");
        FreeListTQCharMenuStruct(&copy, 0);      // the item list alone
        EXPECT_EQ(copy.menuType, 0u);
        EXPECT_EQ(copy.u.items.items, nullptr);
        // Frees the first text, the child menu with its command, and the item array. The failed
        // and the successful copy must both have left these to the source.
        FreeTQCharMenuStruct(&menu, 0);
        EXPECT_EQ(menu.menuType, 0u);
    }
}

TEST(ReleaseCopy, RoundedCapacities) {
    struct Case {
        const char *what;
        unsigned count;
        size_t bytes;       // the block the copy asks for
    };
    // The expected sizes follow (count / step + 1) * step, with a step of 10 for names and 100 for
    // ids. 9 names give 10, but 10 names give 20, so one spare element remains even at a full
    // step; 1 id gives 100 and 100 ids give 200. Access names are not rounded: 10 stay 10.
    for (const Case c : {Case{"names", 9, 10 * sizeof(TqNameType8)}, Case{"names", 10, 20 * sizeof(TqNameType8)},
                         Case{"access names", 10, 10 * sizeof(TqAccessNameType)},
                         Case{"ids", 100, 200 * sizeof(TqInternalId)}, Case{"ids", 1, 100 * sizeof(TqInternalId)}}) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.count));
        // Filled with a non-zero byte so that copied elements and spare room can be told apart.
        // The 256 bytes for each element must be at least the size of the largest element type
        // used here, because the copy reads count whole elements.
        std::vector<char> source(c.count * 256, 'n');
        std::vector<size_t> sizes;
        const std::string what = c.what;
        if (what == "names") {
            TQNameList from{c.count, reinterpret_cast<TqNameType8 *>(source.data())}, to{};
            {
                // The recorder covers the copy alone, and the sizes are fetched before it goes out
                // of scope.
                alloc_probe::Recorder recorder;
                ASSERT_EQ(CopyTQNameList(&to, &from), 0u);
                sizes = recorder.sizes();
            }
            EXPECT_EQ(to.count, c.count);
            // The room beyond the count must be zeroed, not just allocated. With 9 names the block
            // holds 10, so 10 - 9 = 1 spare name is checked, starting at index 9.
            EXPECT_TRUE(all_zero(to.items[c.count], sizeof(TqNameType8) * (sizes[0] / sizeof(TqNameType8) - c.count)));
            FreeTQNameList(&to, 0);
        } else if (what == "access names") {
            TQAccessNameList from{c.count, reinterpret_cast<TqAccessNameType *>(source.data())}, to{};
            alloc_probe::Recorder recorder;
            ASSERT_EQ(CopyTQAccessNameList(&to, &from), 0u);
            sizes = recorder.sizes();
            FreeTQAccessNameList(&to, 0);
        } else {
            TQInternalIdList from{c.count, reinterpret_cast<TqInternalId *>(source.data())}, to{};
            alloc_probe::Recorder recorder;
            ASSERT_EQ(CopyTQInternalIdList(&to, &from), 0u);
            sizes = recorder.sizes();
            FreeTQInternalIdList(&to, 0);
        }
        // One allocation exactly: the list struct belongs to the caller, so the array is the one
        // block the copy needs.
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0], c.bytes);
    }
    // The destination starts with a stale count of 3, which an empty source must set to 0. An
    // empty list gets no array at all, although rounding 0 up would give room for ten names.
    TQNameList empty{}, to{3, nullptr};
    EXPECT_EQ(CopyTQNameList(&to, &empty), 0u);
    EXPECT_EQ(to.count, 0u);
    EXPECT_EQ(to.items, nullptr);
}

TEST(ReleaseCopy, HandWrittenShapes) {
    {   // texts: null entries stay null
        // The middle entry is null. It must count as an entry and keep its place, so "c" stays at
        // index 2 in the copy.
        TQTextStringList texts{3, static_cast<char **>(std::calloc(3, sizeof(char *)))};
        texts.items[0] = dup("a");
        texts.items[2] = dup("c");
        TQTextStringList copy{};
        ASSERT_EQ(CopyTQTextStringList(&copy, &texts), 0u);
        EXPECT_STREQ(copy.items[2], "c");
        EXPECT_EQ(copy.items[1], nullptr);
        // The copy needs three blocks: the array and the two texts, with none for the null entry.
        // Each round therefore fails. At k = 2 the array and the copied "a" already exist and must
        // both be freed.
        for (long k = 0; k < 3; ++k) {
            TQTextStringList failed{};
            alloc_probe::FailAfter fail(k);
            EXPECT_EQ(CopyTQTextStringList(&failed, &texts), kNoMemory);
            EXPECT_EQ(failed.items, nullptr);
        }
        FreeTQTextStringList(&copy, 0);
        EXPECT_EQ(copy.items, nullptr);
        FreeTQTextStringList(&texts, 0);
    }
    {   // the advanced notify block through its member
        auto *block = static_cast<TQFilterActionNotifyAdvanced *>(std::calloc(1, sizeof(TQFilterActionNotifyAdvanced)));
        block->text1 = dup("one");
        block->text9 = dup("nine");
        // A second pointer to the block stands in for the member that holds it, so the test can
        // see what happens to the member while still comparing it with the block.
        TQFilterActionNotifyAdvanced *member = block;
        // A zero flag frees the texts and keeps the block, so the member still points at it. The
        // non-zero flag below frees the block and nulls the member; after that the variable block
        // must not be used.
        FreeTQFilterActionNotifyAdvanced(&member, 0);
        EXPECT_EQ(member, block);
        EXPECT_EQ(block->text9, nullptr);
        FreeTQFilterActionNotifyAdvanced(&member, 1);
        EXPECT_EQ(member, nullptr);
    }
    {   // a workflow connection's name list block
        TQWorkflowConnectStruct w{};
        w.type = 1;
        // The connection holds its name list by pointer, so two blocks belong to it: the list
        // struct and the array. That is why the failure loop below runs for k = 0 and k = 1, and
        // why at k = 1 the list struct must be freed again.
        w.u.schemaList = static_cast<TQNameList *>(std::calloc(1, sizeof(TQNameList)));
        w.u.schemaList->count = 1;
        w.u.schemaList->items = static_cast<TqNameType8 *>(std::calloc(1, sizeof(TqNameType8)));
        std::strcpy(w.u.schemaList->items[0], "Schema");
        TQWorkflowConnectStruct copy{};
        ASSERT_EQ(CopyTQWorkflowConnectStruct(&copy, &w), 0u);
        EXPECT_STREQ(copy.u.schemaList->items[0], "Schema");
        for (long k = 0; k < 2; ++k) {
            TQWorkflowConnectStruct failed{};
            alloc_probe::FailAfter fail(k);
            EXPECT_EQ(CopyTQWorkflowConnectStruct(&failed, &w), kNoMemory);
            EXPECT_EQ(failed.u.schemaList, nullptr);
        }
        TQWorkflowConnectList list{1, static_cast<TQWorkflowConnectStruct *>(std::malloc(sizeof copy))};
        // The list takes the copy's blocks over by plain assignment. The copy is not released
        // afterwards, because the list release has already freed them.
        list.items[0] = copy;
        FreeTQWorkflowConnectList(&list, 0);
        EXPECT_EQ(list.items, nullptr);
        FreeTQWorkflowConnectStruct(&w, 0);
        EXPECT_EQ(w.type, 0u);
    }
}

// Pointer lists: a list of numbers or names owns each pointee block, a list
// of values, limits or display lists only what each pointee holds.
TEST(ReleaseCopy, PointerLists) {
    {
        // The pointees are local variables. The release may free the text inside them and the
        // pointer array, but freeing a pointee would pass a stack address to free.
        TQValueStruct values[2]{};
        values[0].dataType = TQ_DATA_TYPE_CHAR;
        values[0].u.charVal = dup("first");
        values[1].dataType = TQ_DATA_TYPE_INTEGER;
        values[1].u.intVal = 3;
        TQValuePtrList list{3, static_cast<TQValueStruct **>(std::calloc(3, sizeof(TQValueStruct *)))};
        list.items[0] = &values[0];
        list.items[2] = &values[1];     // a null pointer between is skipped
        FreeTQValuePtrList(&list, 0);
        EXPECT_EQ(list.count, 0u);
        EXPECT_EQ(list.items, nullptr);
        EXPECT_TRUE(all_zero(values, sizeof values));   // emptied, still the caller's
    }
    {
        auto *list = static_cast<TQNamePtrList *>(std::calloc(1, sizeof(TQNamePtrList)));
        list->count = 2;
        list->items = static_cast<char **>(std::calloc(2, sizeof(char *)));
        // Here the pointees are blocks of their own, the size of a whole name, and the release
        // must free both before the array. This is the opposite of the value list above, so the
        // releases of the pointer lists cannot share one rule.
        list->items[0] = static_cast<char *>(std::calloc(1, sizeof(TqNameType8)));
        list->items[1] = static_cast<char *>(std::calloc(1, sizeof(TqNameType8)));
        FreeTQNamePtrList(list, 1);     // both name blocks, the array and the list go
    }
    {
        TQFieldLimitStruct limit{};
        limit.dataType = 4;
        limit.u.charLimits.text = dup("pattern");
        TQDisplayInstanceList display{};
        display.commonProps.count = 1;
        display.commonProps.items = static_cast<TQPropStruct *>(std::calloc(1, sizeof(TQPropStruct)));
        TQFieldLimitPtrList limits{1, static_cast<TQFieldLimitStruct **>(std::malloc(sizeof(void *)))};
        limits.items[0] = &limit;
        TQDisplayInstanceListPtrList displays{1, static_cast<TQDisplayInstanceList **>(std::malloc(sizeof(void *)))};
        displays.items[0] = &display;
        FreeTQFieldLimitPtrList(&limits, 0);
        FreeTQDisplayInstanceListPtrList(&displays, 0);
        // Limit and display list are locals and can still be read after the release. What they
        // held is gone, and they are left in the emptied state that their own releases give.
        EXPECT_EQ(limit.dataType, 0u);
        EXPECT_EQ(display.commonProps.items, nullptr);
        EXPECT_EQ(limits.items, nullptr);
        EXPECT_EQ(displays.items, nullptr);
    }
    {   // field mappings are the list's blocks; permission lists the caller's
        auto *mappings = static_cast<TQFieldMappingPtrList *>(std::calloc(1, sizeof(TQFieldMappingPtrList)));
        mappings->count = 2;
        mappings->items = static_cast<TQFieldMappingStruct **>(std::calloc(2, sizeof(void *)));
        // The first pointer stays null, so the release must pass over it and still free the
        // mapping at index 1.
        mappings->items[1] = static_cast<TQFieldMappingStruct *>(std::calloc(1, sizeof(TQFieldMappingStruct)));
        FreeTQFieldMappingPtrList(mappings, 1);
        TQPermissionList permissions{2, static_cast<TQPermissionStruct *>(std::calloc(2, sizeof(TQPermissionStruct)))};
        TQPermissionListPtrList lists{2, static_cast<TQPermissionList **>(std::calloc(2, sizeof(void *)))};
        // The permission list is a local struct with a heap array. The release frees the array and
        // empties the struct but does not free the struct. The second pointer is null and must be
        // skipped.
        lists.items[0] = &permissions;
        FreeTQPermissionListPtrList(&lists, 0);
        EXPECT_EQ(lists.count, 0u);
        EXPECT_EQ(lists.items, nullptr);
        EXPECT_EQ(permissions.count, 0u);
        EXPECT_EQ(permissions.items, nullptr);
        FreeTQPermissionListPtrList(nullptr, 1);
    }
    {   // an array with count 0 is the list's too
        TQUnsignedIntPtrList ids{0, static_cast<unsigned **>(std::calloc(1, sizeof(unsigned *)))};
        FreeTQUnsignedIntPtrList(&ids, 0);
        EXPECT_EQ(ids.items, nullptr);
        // The reverse of the ids above: a count of 1 whose pointer is null. The array is freed and
        // the null entry is ignored.
        TQAccessNamePtrList names{1, static_cast<char **>(std::calloc(1, sizeof(char *)))};
        FreeTQAccessNamePtrList(&names, 0);
        EXPECT_EQ(names.items, nullptr);
    }
    {   // lists of elements that own nothing, and of boolean lists
        TQPasswordList passwords{2, static_cast<TqPasswordType *>(std::calloc(2, sizeof(TqPasswordType)))};
        TQServerNameList servers{1, static_cast<TqServerNameType *>(std::calloc(1, sizeof(TqServerNameType)))};
        FreeTQPasswordList(&passwords, 0);
        FreeTQServerNameList(&servers, 0);
        EXPECT_EQ(passwords.count, 0u);
        EXPECT_EQ(servers.items, nullptr);
        auto *flags = static_cast<TQBooleanListList *>(std::calloc(1, sizeof(TQBooleanListList)));
        flags->count = 2;
        flags->items = static_cast<TQBooleanList *>(std::calloc(2, sizeof(TQBooleanList)));
        // Two levels: the first inner list stays empty, the second has an array of its own. The
        // release has to free the inner array, the outer array and, with a non-zero flag, the list
        // struct.
        flags->items[1].count = 3;
        flags->items[1].items = static_cast<TqBoolean *>(std::calloc(3, 1));
        FreeTQBooleanListList(flags, 1);
    }
    FreeTQValuePtrList(nullptr, 1);
    FreeTQNamePtrList(nullptr, 0);
    FreeTQBooleanListList(nullptr, 1);
}

}  // namespace

namespace {

// A field definition that owns one block of every kind it can own.
void fill_field_info(TQFieldInfoStruct *f) {
    *f = TQFieldInfoStruct{};
    // The record is reset by assignment before it is filled, without a release, so it must own
    // nothing when passed in. The caller owns all the blocks set from here on and frees them
    // through FreeTQFieldInfoStruct or through a list that holds the record.
    std::strcpy(f->fieldName, "Short Description");
    f->dataType = TQ_DATA_TYPE_CHAR;
    f->option2 = 4;
    f->defaultValue.dataType = TQ_DATA_TYPE_CHAR;
    f->defaultValue.u.charVal = dup("none");
    f->permissions.count = 2;
    f->permissions.items = static_cast<TQPermissionStruct *>(std::calloc(2, sizeof(TQPermissionStruct)));
    // The second of two permissions is set and the first stays zero, so a copy that took just the
    // first element is noticed.
    f->permissions.items[1] = {3, 2};
    f->limits.dataType = TQ_DATA_TYPE_CHAR;
    f->limits.u.charLimits.number1 = 128;
    f->limits.u.charLimits.text = dup("[a-z]*");
    f->displayList.commonProps.count = 1;
    f->displayList.commonProps.items = static_cast<TQPropStruct *>(std::calloc(1, sizeof(TQPropStruct)));
    f->displayList.commonProps.items[0].prop = 20;
    f->displayList.commonProps.items[0].value.dataType = TQ_DATA_TYPE_CHAR;
    f->displayList.commonProps.items[0].value.u.charVal = dup("label");
    f->displayList.count = 1;
    f->displayList.items = static_cast<TQDisplayInstanceStruct *>(std::calloc(1, sizeof(TQDisplayInstanceStruct)));
    f->displayList.items[0].viewId = 536870912;
    f->helpText = dup("help");
    std::strcpy(f->owner, "Demo");
    f->changeText = dup("changed");
    f->properties.count = 1;
    f->properties.items = static_cast<TQPropStruct *>(std::calloc(1, sizeof(TQPropStruct)));
    f->properties.items[0].prop = 5;
    f->properties.items[0].value.dataType = TQ_DATA_TYPE_INTEGER;
    f->properties.items[0].value.u.intVal = 9;
}

}  // namespace

// The field definition has no codec: its hand-written copy and release
// agree on the owned members, undo a failed copy and can be repeated.
TEST(ReleaseCopy, FieldInformation) {
    TQFieldInfoStruct source;
    fill_field_info(&source);
    TQFieldInfoStruct copy;
    // The destination starts with garbage, so a member that the copy forgot to write would keep
    // the pattern and fail one of the checks below or crash the release.
    std::memset(&copy, 0xA5, sizeof copy);
    ASSERT_EQ(CopyTQFieldInfoStruct(&copy, &source), 0u);
    EXPECT_STREQ(copy.fieldName, "Short Description");
    EXPECT_EQ(copy.option2, 4u);
    EXPECT_STREQ(copy.owner, "Demo");
    // An unequal pointer with equal text is the test for an owned member. Equal text alone would
    // also pass if the copy shared the source's block.
    EXPECT_NE(copy.defaultValue.u.charVal, source.defaultValue.u.charVal);
    EXPECT_STREQ(copy.defaultValue.u.charVal, "none");
    ASSERT_EQ(copy.permissions.count, 2u);
    EXPECT_NE(copy.permissions.items, source.permissions.items);
    EXPECT_EQ(copy.permissions.items[1].groupId, 3u);
    EXPECT_NE(copy.limits.u.charLimits.text, source.limits.u.charLimits.text);
    EXPECT_STREQ(copy.limits.u.charLimits.text, "[a-z]*");
    EXPECT_EQ(copy.limits.u.charLimits.number1, 128u);
    ASSERT_EQ(copy.displayList.commonProps.count, 1u);
    EXPECT_STREQ(copy.displayList.commonProps.items[0].value.u.charVal, "label");
    ASSERT_EQ(copy.displayList.count, 1u);
    EXPECT_EQ(copy.displayList.items[0].viewId, 536870912u);
    EXPECT_STREQ(copy.helpText, "help");
    EXPECT_STREQ(copy.changeText, "changed");
    EXPECT_NE(copy.helpText, source.helpText);
    ASSERT_EQ(copy.properties.count, 1u);
    EXPECT_EQ(copy.properties.items[0].value.u.intVal, 9);
    // The owned pointers become null, while the field name stays as it was. The release of this
    // record does not clear it as a whole.
    FreeTQFieldInfoStruct(&copy, 0);
    EXPECT_EQ(copy.helpText, nullptr);
    EXPECT_EQ(copy.changeText, nullptr);
    EXPECT_EQ(copy.permissions.items, nullptr);
    EXPECT_EQ(copy.properties.items, nullptr);
    EXPECT_STREQ(copy.fieldName, "Short Description");
    FreeTQFieldInfoStruct(&copy, 0);     // nothing twice

    // A list of two, failing at every allocation in turn.
    TQFieldInfoList list{2, static_cast<TQFieldInfoStruct *>(std::calloc(2, sizeof(TQFieldInfoStruct)))};
    // A plain assignment, so the first list item and source now share their blocks. The list is
    // the one that gets released at the end; source serves as a copy source until then and is not
    // released itself.
    list.items[0] = source;
    fill_field_info(&list.items[1]);
    for (long k = 0;; ++k) {
        ASSERT_LT(k, 1000);
        TQFieldInfoList out;
        std::memset(&out, 0xA5, sizeof out);
        unsigned result;
        bool fired;
        {
            alloc_probe::FailAfter fail(k);
            result = CopyTQFieldInfoList(&out, &list);
            fired = fail.fired();
        }
        if (!fired) {
            ASSERT_EQ(result, 0u);
            ASSERT_EQ(out.count, 2u);
            // The last text of the last item, so it is there just when the copy went all the way
            // through both records.
            EXPECT_STREQ(out.items[1].changeText, "changed");
            FreeTQFieldInfoList(&out, 0);
            EXPECT_EQ(out.count, 0u);
            EXPECT_EQ(out.items, nullptr);
            break;
        }
        EXPECT_EQ(result, kNoMemory) << "allocation " << k;
        EXPECT_EQ(out.count, 0u);
        EXPECT_EQ(out.items, nullptr);
        // The single record is copied under the same k. It needs fewer blocks than the list of
        // two, so for larger k the failure does not happen any more and the finished copy has to
        // be released.
        TQFieldInfoStruct one;
        {
            alloc_probe::FailAfter fail(k);
            result = CopyTQFieldInfoStruct(&one, &source);
            fired = fail.fired();
        }
        if (fired) {
            EXPECT_EQ(result, kNoMemory);
            EXPECT_TRUE(all_zero(&one, sizeof one)) << "allocation " << k;
        } else {
            FreeTQFieldInfoStruct(&one, 0);
        }
    }
    EXPECT_EQ(CopyTQFieldInfoStruct(nullptr, &source), 0u);
    TQFieldInfoStruct empty;
    std::memset(&empty, 0xA5, sizeof empty);
    EXPECT_EQ(CopyTQFieldInfoStruct(&empty, nullptr), 0u);
    EXPECT_TRUE(all_zero(&empty, sizeof empty));
    // The list struct goes to the heap because a non-zero flag frees it too. This block takes over
    // both items, and with the first one the blocks that source still points at, so source must
    // not be used after the call.
    auto *block = static_cast<TQFieldInfoList *>(std::malloc(sizeof(TQFieldInfoList)));
    *block = list;
    FreeTQFieldInfoList(block, 1);
}

// Blocks for fixtures that the release routines will free, hence calloc and not new. No
// constructor runs, so T must be a plain C struct for which all zero bytes are a valid empty
// record.
template <class T>
T *zeroed() {
    return static_cast<T *>(std::calloc(1, sizeof(T)));
}

// A function qualifier "field = value" over the given alias.
TQMultiSchemaFuncQualifierStruct *func_relation(const char *alias, const char *text) {
    // Three blocks make up the result: the qualifier, its relation and the text of the second
    // operand. Operation 4 selects the relation, tag 1 the field with its function, tag 2 the
    // value. The caller owns the qualifier and, through it, the other two.
    auto *q = zeroed<TQMultiSchemaFuncQualifierStruct>();
    q->operation = 4;
    q->u.relOp = zeroed<TQMultiSchemaFuncRelOpStruct>();
    q->u.relOp->operation = 1;
    q->u.relOp->operand1.tag = 1;
    std::snprintf(q->u.relOp->operand1.u.fieldFunc.queryAlias, 255, "%s", alias);
    q->u.relOp->operand1.u.fieldFunc.fieldId = 8;
    q->u.relOp->operand1.u.fieldFunc.funcId = 3;
    q->u.relOp->operand2.tag = 2;
    q->u.relOp->operand2.u.value.dataType = TQ_DATA_TYPE_CHAR;
    q->u.relOp->operand2.u.value.u.charVal = dup(text);
    return q;
}

template <class T>
Bytes encoded(xdrproc_t codec, T *p) {
    bool ok = false;
    Bytes out = encode_with(codec, p, ok);
    EXPECT_TRUE(ok);
    return out;
}

// The multi-schema records hold what their codecs decode: a nested source
// (kind 1) is owned, the operands of a function and/or are "17" qualifiers,
// and a function value's code 6 holds a plain currency part (54 to 56 a
// function one). Copies encode to the source's bytes, releases free
// everything (leaks show under the sanitizers).
TEST(ReleaseCopy, MultiSchemaRecordsAsTheirCodecsHoldThem) {
    {   // a nested source: copied and released with its query
        TQMultiSchemaFuncQueryFromStruct from{};
        // Type 1 makes the source a nested query owned through a pointer. The inner source keeps
        // type 0 from the zeroed block and so holds a schema name in place, which ends the
        // nesting.
        from.source.type = 1;
        auto *nested = zeroed<TqMultiSchemaNestedFuncQueryStruct>();
        from.source.u.nestedQuery = nested;
        nested->sources.count = 1;
        nested->sources.items = zeroed<TQMultiSchemaFuncQueryFromStruct>();
        std::snprintf(nested->sources.items[0].source.u.schemaName, 255, "Inner");
        std::snprintf(nested->sources.items[0].queryAlias, 255, "i");
        nested->fields.count = 1;
        nested->fields.items = zeroed<TqMultiSchemaFieldFuncStruct>();
        nested->fields.items[0].fieldId = 1;
        nested->qualifier = zeroed<TqMultiSchemaQualifierStruct>();
        nested->qualifier->operation = 5;
        nested->secondQualifier = func_relation("i", "nested");
        std::snprintf(from.queryAlias, 255, "n");
        // The codec functions take a typed pointer, while xdrproc_t is a general function type, so
        // the cast is needed for each of them.
        const Bytes before = encoded((xdrproc_t)xdr_TqMultiSchemaFuncQueryFromStruct, &from);
        TQMultiSchemaFuncQueryFromStruct copy{};
        ASSERT_EQ(CopyTQMultiSchemaFuncQueryFromStruct(&copy, &from), 0u);
        ASSERT_NE(copy.source.u.nestedQuery, nullptr);
        EXPECT_NE(copy.source.u.nestedQuery, nested);
        EXPECT_EQ(encoded((xdrproc_t)xdr_TqMultiSchemaFuncQueryFromStruct, &copy), before);
        // The copy goes first and the original after it. Had the copy shared the nested query or
        // one of its qualifiers, the second release would free that block again.
        FreeTQMultiSchemaFuncQueryFromStruct(&copy, 0);
        EXPECT_TRUE(all_zero(&copy, sizeof copy));
        FreeTQMultiSchemaFuncQueryFromStruct(&from, 0);
        EXPECT_TRUE(all_zero(&from, sizeof from));

        TQMultiSchemaQueryFromStruct plain{};    // the plain family alike
        plain.source.type = 1;
        plain.source.u.nestedQuery = zeroed<TqMultiSchemaNestedQueryStruct>();
        plain.source.u.nestedQuery->fields.count = 1;
        plain.source.u.nestedQuery->fields.items = zeroed<TqMultiSchemaFieldIdStruct>();
        TQMultiSchemaQueryFromStruct plainCopy{};
        ASSERT_EQ(CopyTQMultiSchemaQueryFromStruct(&plainCopy, &plain), 0u);
        EXPECT_EQ(encoded((xdrproc_t)xdr_TqMultiSchemaQueryFromStruct, &plainCopy),
                  encoded((xdrproc_t)xdr_TqMultiSchemaQueryFromStruct, &plain));
        FreeTQMultiSchemaQueryFromStruct(&plainCopy, 0);
        FreeTQMultiSchemaQueryFromStruct(&plain, 0);
    }
    {   // a function and/or: its operands are "17" qualifiers, whose values
        // hold function currency parts
        TQMultiSchemaFuncQualifierStruct q{};
        q.operation = 1;
        // The loop runs over the addresses of the two operand pointers, so the assignment at its
        // end stores each new operand in the qualifier itself and not in a local variable.
        for (TQMultiSchemaQualifierStruct **side : {&q.u.andOr.operand1, &q.u.andOr.operand2}) {
            auto *operand = zeroed<TQMultiSchemaQualifierStruct>();
            operand->operation = 4;
            operand->u.relOp = zeroed<TQMultiSchemaRelOpStruct>();
            // Code 54 says that currencyField holds a function currency part, which has a function
            // id besides the plain data. A copy that took it for a plain part would lose that id
            // or allocate the wrong size, which the recorded sizes below would show.
            operand->u.relOp->operand1.tag = 54;
            operand->u.relOp->operand1.u.currencyField = zeroed<TqMultiSchemaFuncCurrencyPartStruct>();
            operand->u.relOp->operand1.u.currencyField->field.funcId = 2;
            // Four bytes: the three letters and the terminator.
            std::memcpy(operand->u.relOp->operand1.u.currencyField->currencyCode, "EUR", 4);
            operand->u.relOp->operand2.tag = 5;
            *side = operand;
        }
        const Bytes before = encoded((xdrproc_t)xdr_TqMultiSchemaFuncQualifierStruct, &q);
        TQMultiSchemaFuncQualifierStruct copy{};
        std::vector<size_t> sizes;
        {
            alloc_probe::Recorder recorder;
            ASSERT_EQ(CopyTQMultiSchemaFuncQualifierStruct(&copy, &q), 0u);
            sizes = recorder.sizes();
        }
        // Two operand qualifiers, two relations, two function currency parts
        // (no plain one).
        EXPECT_EQ(sizes.size(), 6u);
        EXPECT_EQ(std::count(sizes.begin(), sizes.end(), sizeof(TqMultiSchemaCurrencyPartStruct)), 0);
        EXPECT_EQ(std::count(sizes.begin(), sizes.end(), sizeof(TQMultiSchemaRelOpStruct)), 2);
        EXPECT_EQ(encoded((xdrproc_t)xdr_TqMultiSchemaFuncQualifierStruct, &copy), before);
        FreeTQMultiSchemaFuncQualifierStruct(&copy, 0);
        EXPECT_EQ(copy.operation, 0u);
        FreeTQMultiSchemaFuncQualifierStruct(&q, 0);
        EXPECT_EQ(q.u.andOr.operand1, nullptr);
    }
    {   // currency parts: copied by the size of the record each code holds
        struct Case {
            unsigned tag;
            size_t size;
        };
        for (const Case c : {Case{6, sizeof(TqMultiSchemaCurrencyPartStruct)},
                             Case{54, sizeof(TqMultiSchemaFuncCurrencyPartStruct)},
                             Case{56, sizeof(TqMultiSchemaFuncCurrencyPartStruct)}}) {
            SCOPED_TRACE(c.tag);
            TQMultiSchemaFieldFuncValueOrArithStruct v{};
            v.tag = c.tag;
            // A block of exactly the arm's size: a larger copy reads past it.
            void *part = std::malloc(c.size);
            std::memset(part, 0, c.size);
            // The member has the plain part's pointer type whatever the block really is. The tag
            // alone tells copy, release and codec how large the block is, so the cast is right for
            // the function part as well.
            v.u.currencyField = static_cast<TqMultiSchemaCurrencyPartStruct *>(part);
            TQMultiSchemaFieldFuncValueOrArithStruct copy{};
            std::vector<size_t> sizes;
            {
                alloc_probe::Recorder recorder;
                ASSERT_EQ(CopyTQMultiSchemaFieldFuncValueOrArithStruct(&copy, &v), 0u);
                sizes = recorder.sizes();
            }
            // One block of exactly the arm's size. Too small a block would cut the function part
            // short, too large a one would mean that the plain part was read past its end.
            EXPECT_EQ(sizes, std::vector<size_t>{c.size});
            EXPECT_EQ(encoded((xdrproc_t)xdr_TqMultiSchemaFieldFuncValueOrArithStruct, &copy),
                      encoded((xdrproc_t)xdr_TqMultiSchemaFieldFuncValueOrArithStruct, &v));
            FreeTQMultiSchemaFieldFuncValueOrArithStruct(&copy, 0);
            FreeTQMultiSchemaFieldFuncValueOrArithStruct(&v, 0);
            EXPECT_TRUE(all_zero(&v, sizeof v));
        }
        // The plain interface value holds function currency parts under
        // 6 and 54 to 56, and a function value-set query under 7.
        TQMultiSchemaFieldValueOrArithStruct v{};
        // Code 7 owns a value-set query with two qualifiers of different families. The second one,
        // from func_relation, brings three more blocks, so the release has to go down several
        // levels from this value.
        v.tag = 7;
        v.u.valueSetQuery = zeroed<TQMultiSchemaValueSetFuncQueryStruct>();
        v.u.valueSetQuery->qualifier = zeroed<TqMultiSchemaQualifierStruct>();
        v.u.valueSetQuery->secondQualifier = func_relation("s", "set");
        TQMultiSchemaFieldValueOrArithStruct copy{};
        ASSERT_EQ(CopyTQMultiSchemaFieldValueOrArithStruct(&copy, &v), 0u);
        EXPECT_EQ(encoded((xdrproc_t)xdr_TqMultiSchemaFieldValueOrArithStruct17, &copy),
                  encoded((xdrproc_t)xdr_TqMultiSchemaFieldValueOrArithStruct17, &v));
        FreeTQMultiSchemaFieldValueOrArithStruct(&copy, 0);
        FreeTQMultiSchemaFieldValueOrArithStruct(&v, 0);
    }
    {   // a function recursive query without its second qualifier: the copy
        // holds an empty one
        TQMultiSchemaRecursiveFuncQueryStruct r{};
        std::snprintf(r.name, 255, "tree");
        // A negative number that must come through the copy unchanged.
        r.levels = -1;
        TQMultiSchemaRecursiveFuncQueryStruct copy{};
        ASSERT_EQ(CopyTQMultiSchemaRecursiveFuncQueryStruct(&copy, &r), 0u);
        ASSERT_NE(copy.secondQualifier, nullptr);
        EXPECT_EQ(copy.secondQualifier->operation, 0u);
        EXPECT_EQ(copy.levels, -1);
        EXPECT_STREQ(copy.name, "tree");
        // The copy owns the empty qualifier made for it and must be released. The source owns no
        // block and needs no release.
        FreeTQMultiSchemaRecursiveFuncQueryStruct(&copy, 0);
        EXPECT_TRUE(all_zero(&copy, sizeof copy));
    }
    {   // the relation's copy under its second name
        // The copy routine and the release routine have their words in a different order but work
        // on the same record type. The copy is a local struct released with a zero flag; the
        // qualifier is a heap block, so it goes with a non-zero flag, relation and text included.
        TQMultiSchemaFuncQualifierStruct *q = func_relation("r", "second");
        TQMultiSchemaFuncRelOpStruct copy{};
        ASSERT_EQ(CopyTQMultiSchemaRelOpFuncStruct(&copy, q->u.relOp), 0u);
        EXPECT_STREQ(copy.operand2.u.value.u.charVal, "second");
        EXPECT_EQ(copy.operand1.u.fieldFunc.funcId, 3);
        FreeTQMultiSchemaFuncRelOpStruct(&copy, 0);
        EXPECT_TRUE(all_zero(&copy, sizeof copy));
        FreeTQMultiSchemaFuncQualifierStruct(q, 1);
    }
    {   // a function cell kept after its release: no field, function or alias
        TQMultiSchemaFieldFuncValueStruct cell{};
        std::snprintf(cell.field.queryAlias, 255, "a");
        cell.field.fieldId = 4;
        cell.field.funcId = 9;
        cell.value.dataType = TQ_DATA_TYPE_CHAR;
        cell.value.u.charVal = dup("v");
        FreeTQMultiSchemaFieldFuncValueStruct(&cell, 0);
        EXPECT_EQ(cell.field.queryAlias[0], '\0');
        EXPECT_EQ(cell.field.fieldId, 0u);
        EXPECT_EQ(cell.field.funcId, 0);
        EXPECT_EQ(cell.value.u.charVal, nullptr);
    }
}

// A copy failing at each of its allocations in turn gives 300 and an
// all-zero destination, until it needs no more; the full copy is handed to
// check, then released.
template <class T>
void copy_fails_at_every_step(const T &source, unsigned (*copy)(T *, const T *),
                              void (*release)(T *, TqBoolean), const std::function<void(T &)> &check) {
    // The same search as in the table tests, for records that the table does not list. T must be a
    // plain struct, since it is filled with a byte pattern. An ASSERT here ends this helper alone,
    // and the calling test goes on.
    for (long k = 0;; ++k) {
        ASSERT_LT(k, 10000);
        T out;
        std::memset(&out, 0xA5, sizeof out);
        unsigned result;
        bool fired;
        {
            alloc_probe::FailAfter fail(k);
            result = copy(&out, &source);
            fired = fail.fired();
        }
        if (!fired) {
            ASSERT_EQ(result, 0u);
            // Called before the release, so the check may read whatever the copy owns but must not
            // free or keep it.
            check(out);
            release(&out, 0);
            release(&out, 0);
            return;
        }
        EXPECT_EQ(result, kNoMemory) << "allocation " << k;
        EXPECT_TRUE(all_zero(&out, sizeof out)) << "allocation " << k;
    }
}

TQObjectInfoStruct object(unsigned number, const char *name) {
    TQObjectInfoStruct o{};
    o.number1 = number;
    // The second number is derived from the first so that both are set and differ: object(1,
    // "root") has 1 and 101. A copy that mixed the two up would fail same_tree.
    o.number2 = number + 100;
    std::snprintf(o.name, sizeof o.name, "%s", name);
    return o;
}

// Overwrites the parent's list without releasing it, so it is meant for an object that has no
// children yet. Numbers come from the parent: root with number 1 gets 100 and 101, and the
// children of 101 start at 10100, so objects at different places in the tree differ.
void add_children(TQObjectInfoStruct &parent, unsigned count) {
    parent.children.count = count;
    parent.children.items = static_cast<TQObjectInfoStruct *>(std::calloc(count, sizeof(TQObjectInfoStruct)));
    for (unsigned i = 0; i < count; ++i)
        parent.children.items[i] = object(parent.number1 * 100 + i, ("child" + std::to_string(i)).c_str());
}

// Compares by content, not by address. The counts are compared before the loop, which keeps the
// index within both lists. The recursion ends at objects with no children.
bool same_tree(const TQObjectInfoStruct &a, const TQObjectInfoStruct &b) {
    if (a.number1 != b.number1 || a.number2 != b.number2 || std::strcmp(a.name, b.name) != 0 ||
        a.children.count != b.children.count)
        return false;
    for (unsigned i = 0; i < a.children.count; ++i)
        if (!same_tree(a.children.items[i], b.children.items[i])) return false;
    return true;
}

// The records that travel in no message of their own, whose routines are
// written by hand: copies, rounded capacities, failures at every step, the
// state a zero flag leaves and the null arguments.
TEST(ReleaseCopy, RecordsWithoutACodec) {
    {   // an object tree: every level copied, each list with rounded room
        TQObjectInfoStruct root = object(1, "root");
        add_children(root, 2);
        // Eleven children are one more than the first step of ten, so this list must ask for room
        // for 20 while the root's list of two asks for 10. The other objects have no children and
        // cause no allocation.
        add_children(root.children.items[1], 11);
        std::vector<size_t> sizes;
        TQObjectInfoStruct copy{};
        {
            alloc_probe::Recorder recorder;
            ASSERT_EQ(CopyTQObjectInfoStruct(&copy, &root), 0u);
            sizes = recorder.sizes();
        }
        EXPECT_TRUE(same_tree(copy, root));
        EXPECT_NE(copy.children.items, root.children.items);
        // Room for 10 children of the root and 20 of its second child.
        EXPECT_EQ(sizes, (std::vector<size_t>{10 * sizeof(TQObjectInfoStruct), 20 * sizeof(TQObjectInfoStruct)}));
        FreeTQObjectInfoStruct(&copy, 0);
        EXPECT_EQ(copy.children.items, nullptr);
        EXPECT_STREQ(copy.name, "root");    // as is: the name and numbers stay
        // The type is named because it cannot be deduced from a lambda; with it given, the lambda
        // converts to the std::function parameter.
        copy_fails_at_every_step<TQObjectInfoStruct>(root, CopyTQObjectInfoStruct, FreeTQObjectInfoStruct,
                                                     [&](TQObjectInfoStruct &c) { EXPECT_TRUE(same_tree(c, root)); });
        copy_fails_at_every_step<TQObjectInfoList>(root.children, CopyTQObjectInfoList, FreeTQObjectInfoList,
                                                   [&](TQObjectInfoList &c) { EXPECT_EQ(c.count, 2u); });
        auto *block = static_cast<TQObjectInfoStruct *>(std::malloc(sizeof root));
        *block = root;
        // The heap block took over root's children by assignment, and its release frees the whole
        // tree. The local root must not be released after this.
        FreeTQObjectInfoStruct(block, 1);
    }
    {   // support files: bytes copied by their length; none for length 0
        TQSupportFileInfoList files{};
        files.count = 2;
        files.items = static_cast<TQSupportFileInfoStruct *>(std::calloc(2, sizeof(TQSupportFileInfoStruct)));
        // The bytes have a zero in the middle. A copy that treated the buffer as a text would stop
        // after "a"; going by the length of 3 it also brings the "b".
        files.items[0] = {7, -1, static_cast<char *>(std::malloc(3)), 3};
        std::memcpy(files.items[0].buffer, "a\0b", 3);
        files.items[1] = {8, 2, static_cast<char *>(std::malloc(1)), 0};
        copy_fails_at_every_step<TQSupportFileInfoList>(
            files, CopyTQSupportFileInfoList, FreeTQSupportFileInfoList, [](TQSupportFileInfoList &c) {
                ASSERT_EQ(c.count, 2u);
                EXPECT_EQ(c.items[0].number2, -1);
                ASSERT_EQ(c.items[0].length, 3u);
                EXPECT_EQ(std::memcmp(c.items[0].buffer, "a\0b", 3), 0);
                EXPECT_EQ(c.items[1].number1, 8u);
                EXPECT_EQ(c.items[1].buffer, nullptr);
                EXPECT_EQ(c.items[1].length, 0u);
            });
        // Takes the second record out of the list. Its slot is cleared on the next line, because
        // otherwise the buffer would be freed once through the local record and again through the
        // list.
        TQSupportFileInfoStruct one = files.items[1];
        files.items[1] = TQSupportFileInfoStruct{};
        FreeTQSupportFileInfoStruct(&one, 0);   // the buffer goes, the numbers stay
        EXPECT_EQ(one.buffer, nullptr);
        EXPECT_EQ(one.number1, 8u);
        FreeTQSupportFileInfoStruct(&one, 0);
        FreeTQSupportFileInfoList(&files, 0);
        EXPECT_EQ(files.count, 0u);
        EXPECT_EQ(files.items, nullptr);
    }
    {   // container owner ids: exactly count elements
        TQContainerOwnerObjId ids[3] = {{1, 2}, {3, 4}, {5, 6}};
        // The array is local and the list const, which is enough for a source: the copy just reads
        // it, and the list is not released.
        const TQContainerOwnerObjIdList list{3, ids};
        TQContainerOwnerObjIdList copy{};
        std::vector<size_t> sizes;
        {
            alloc_probe::Recorder recorder;
            ASSERT_EQ(CopyTQContainerOwnerObjIdList(&copy, &list), 0u);
            sizes = recorder.sizes();
        }
        EXPECT_EQ(sizes, std::vector<size_t>{sizeof ids});
        ASSERT_EQ(copy.count, 3u);
        EXPECT_EQ(std::memcmp(copy.items, ids, sizeof ids), 0);
        // The elements own nothing, so freeing the array is all the copy needs. The pointer is
        // stale after this, and the failed copy that follows must overwrite it with null and not
        // read or free it.
        std::free(copy.items);
        {
            alloc_probe::FailAll none;
            EXPECT_EQ(CopyTQContainerOwnerObjIdList(&copy, &list), kNoMemory);
        }
        EXPECT_EQ(copy.count, 0u);
        EXPECT_EQ(copy.items, nullptr);
    }
    {   // bulk entry results: each kind's members, then all zero
        // Builds a list with one message that owns its text and returns it by value. The result
        // entry it is assigned to becomes the owner, and that entry's release frees the message.
        auto status_of = [](const char *text) {
            TQStatusList s{};
            TQAddErrorMessage(&s, 2, 302, text);
            return s;
        };
        TQBulkEntryReturnList results{};
        results.count = 4;
        results.items = static_cast<TQBulkEntryReturn *>(std::calloc(4, sizeof(TQBulkEntryReturn)));
        // Each kind selects another union arm: an entry id with a status, a status alone, a text
        // with a status, and nothing. The release has to read the kind before clearing the record,
        // or it could not tell which blocks to free.
        results.items[0].kind = TQ_BULK_RETURN_CREATE;
        std::strcpy(results.items[0].u.entry.entryId, "000000000000001");
        results.items[0].u.entry.status = status_of("create");
        results.items[1].kind = TQ_BULK_RETURN_DELETE;
        results.items[1].u.status = status_of("delete");
        results.items[2].kind = TQ_BULK_RETURN_XML_SET;
        results.items[2].u.text.text = dup("<entry/>");
        results.items[2].u.text.status = status_of("xml");
        results.items[3].kind = TQ_BULK_RETURN_NONE;
        TQBulkEntryReturn single = results.items[2];
        // The slot is emptied because single now owns the text and the status. The list release
        // then meets a cleared record in the middle of the array and must cope with it.
        results.items[2] = TQBulkEntryReturn{};
        FreeTQBulkEntryReturn(&single, 0);
        EXPECT_TRUE(all_zero(&single, sizeof single));
        FreeTQBulkEntryReturn(&single, 0);
        FreeTQBulkEntryReturnList(&results, 0);
        EXPECT_EQ(results.count, 0u);
        EXPECT_EQ(results.items, nullptr);
    }
    {   // a workflow debugger's location: its texts and ids, then all zero
        TQWfdCurrentLocation where{};
        where.text1 = dup("Form");
        where.text2 = dup("Filter");
        where.entryIds.count = 1;
        where.entryIds.items = static_cast<TqEntryIdType *>(std::calloc(1, sizeof(TqEntryIdType)));
        where.text4 = dup("stage");
        FreeTQWfdCurrentLocation(&where, 0);
        EXPECT_TRUE(all_zero(&where, sizeof where));
        auto *block = static_cast<TQWfdCurrentLocation *>(std::calloc(1, sizeof where));
        // The heap block holds nothing but its third text, which the first record left null, so
        // both records together cover all the texts. A non-zero flag frees the struct as well.
        block->text3 = dup("x");
        FreeTQWfdCurrentLocation(block, 1);
    }
    {   // views: the properties and both texts, copied and released alike
        TQVuiInfoList views{};
        views.count = 2;
        views.items = static_cast<TQVuiInfoStruct *>(std::calloc(2, sizeof(TQVuiInfoStruct)));
        // A reference into the list, not a copy, so releasing v further down empties the first
        // item in place.
        TQVuiInfoStruct &v = views.items[0];
        std::snprintf(v.name, sizeof v.name, "Default");
        v.viewId = 536870912;
        v.viewType = 1;
        v.properties.count = 1;
        v.properties.items = static_cast<TQPropStruct *>(std::calloc(1, sizeof(TQPropStruct)));
        v.properties.items[0].prop = 20;
        v.properties.items[0].value.dataType = TQ_DATA_TYPE_CHAR;
        v.properties.items[0].value.u.charVal = dup("prop");
        v.helpText = dup("help");
        v.changeDiary = dup("diary");
        std::snprintf(v.owner, sizeof v.owner, "Demo");
        views.items[1].changeTime = 5;     // no texts, no properties
        copy_fails_at_every_step<TQVuiInfoList>(views, CopyTQVuiInfoList, FreeTQVuiInfoList, [](TQVuiInfoList &c) {
            ASSERT_EQ(c.count, 2u);
            const TQVuiInfoStruct &w = c.items[0];
            EXPECT_STREQ(w.name, "Default");
            EXPECT_EQ(w.viewId, 536870912u);
            EXPECT_STREQ(w.owner, "Demo");
            ASSERT_EQ(w.properties.count, 1u);
            EXPECT_STREQ(w.properties.items[0].value.u.charVal, "prop");
            EXPECT_STREQ(w.helpText, "help");
            EXPECT_STREQ(w.changeDiary, "diary");
            EXPECT_EQ(c.items[1].helpText, nullptr);
            EXPECT_EQ(c.items[1].changeTime, 5);
        });
        copy_fails_at_every_step<TQVuiInfoStruct>(v, CopyTQVuiInfoStruct, FreeTQVuiInfoStruct,
                                                  [](TQVuiInfoStruct &c) { EXPECT_STREQ(c.changeDiary, "diary"); });
        FreeTQVuiInfoStruct(&v, 0);   // the texts go too
        EXPECT_EQ(v.helpText, nullptr);
        EXPECT_EQ(v.changeDiary, nullptr);
        EXPECT_EQ(v.properties.count, 0u);
        EXPECT_STREQ(v.name, "Default");
        // The first item was already released through v and holds null pointers, so the list
        // release must skip it without freeing anything twice and then free the array.
        FreeTQVuiInfoList(&views, 0);
        EXPECT_EQ(views.items, nullptr);
        FreeTQVuiInfoStruct(nullptr, 1);
        FreeTQVuiInfoList(nullptr, 1);
        EXPECT_EQ(CopyTQVuiInfoStruct(nullptr, nullptr), 0u);
        EXPECT_EQ(CopyTQVuiInfoList(nullptr, nullptr), 0u);
    }
    {   // a list of image data: each record's bytes
        TQImageDataList images{};
        images.count = 2;
        images.items = static_cast<TQImageDataStruct *>(std::calloc(2, sizeof(TQImageDataStruct)));
        // The first record has four bytes, the second none. The bytes are left unset because the
        // release does not need their contents.
        images.items[0].length = 4;
        images.items[0].bytes = static_cast<char *>(std::malloc(4));
        FreeTQImageDataList(&images, 0);
        EXPECT_EQ(images.items, nullptr);
        EXPECT_EQ(images.count, 0u);
    }
    // Null arguments: a null record is ignored, a null destination does
    // nothing, a null source empties the destination.
    FreeTQObjectInfoStruct(nullptr, 1);
    FreeTQObjectInfoList(nullptr, 1);
    FreeTQSupportFileInfoStruct(nullptr, 1);
    FreeTQSupportFileInfoList(nullptr, 1);
    FreeTQBulkEntryReturn(nullptr, 1);
    FreeTQBulkEntryReturnList(nullptr, 1);
    FreeTQWfdCurrentLocation(nullptr, 1);
    FreeTQImageDataList(nullptr, 1);
    EXPECT_EQ(CopyTQObjectInfoStruct(nullptr, nullptr), 0u);
    EXPECT_EQ(CopyTQObjectInfoList(nullptr, nullptr), 0u);
    EXPECT_EQ(CopyTQSupportFileInfoStruct(nullptr, nullptr), 0u);
    EXPECT_EQ(CopyTQSupportFileInfoList(nullptr, nullptr), 0u);
    EXPECT_EQ(CopyTQContainerOwnerObjIdList(nullptr, nullptr), 0u);
    // The records below start with a non-zero pattern, so the all-zero check proves that a null
    // source really cleared them and did not just return 0.
    TQObjectInfoStruct o;
    std::memset(&o, 0x5A, sizeof o);
    EXPECT_EQ(CopyTQObjectInfoStruct(&o, nullptr), 0u);
    EXPECT_TRUE(all_zero(&o, sizeof o));
    TQSupportFileInfoList files;
    std::memset(&files, 0x5A, sizeof files);
    EXPECT_EQ(CopyTQSupportFileInfoList(&files, nullptr), 0u);
    EXPECT_TRUE(all_zero(&files, sizeof files));
    TQContainerOwnerObjIdList ids;
    std::memset(&ids, 0x5A, sizeof ids);
    EXPECT_EQ(CopyTQContainerOwnerObjIdList(&ids, nullptr), 0u);
    EXPECT_TRUE(all_zero(&ids, sizeof ids));
}
