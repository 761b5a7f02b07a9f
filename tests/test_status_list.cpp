// Status lists: ordering by gravity on add, removal, replacement, merging
// (every branch, aliasing, out of memory), array resizing, entry and list
// copies, and release. Allocation failures come from the probe, which also
// shows the sizes the copies ask for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "status_alloc_probe.h"
#include "tq/status.h"

namespace {

// Texts in UTF-8 from the catalog of the build tree. The shared handle is
// opened and one text looked up (which sets up the process code set) before
// any test, so that later lookups allocate nothing: the probe counts every
// allocation.
const bool kEnvironment = [] {
    // The locale has to be set before the catalog is opened and the code set is worked out,
    // because the truncation cases below count on UTF-8 character boundaries.
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("NLSPATH", TQ_BINARY_DIR "/catalog/%N", 1);
    TQOpenSharedCatalog();
    char text[TQ_MESSAGE_TEXT_SIZE];
    TQGetTextForMessage(300, text);
    return true;
}();

// Reduces a status entry to what ordering depends on. The defaulted comparison lets whole lists be
// checked as vectors.
struct Entry {
    unsigned type;
    int number;
    bool operator==(const Entry &) const = default;
};

// Goes by count alone, so an empty list with a stale array pointer gives an empty vector and the
// pointer is not read.
std::vector<Entry> entries_of(const TQStatusList &list) {
    std::vector<Entry> out;
    for (unsigned i = 0; i < list.count; ++i) out.push_back({list.items[i].messageType, list.items[i].messageNum});
    return out;
}

// Takes the expected wording from the catalog instead of repeating it here.
// MessageAndAppendedTexts pins text 300 to a literal, so this helper is itself checked once.
std::string text_of(int number) {
    char buffer[TQ_MESSAGE_TEXT_SIZE];
    GetNewErrorMessageText(static_cast<unsigned>(number), buffer);
    return buffer;
}

// A list in exactly the given order (not necessarily sorted); each text
// names its entry.
TQStatusList make_list(const std::vector<Entry> &entries) {
    TQStatusList list{0, nullptr};
    // An empty list gets a null array, as the library leaves it, not a zero-sized block.
    if (entries.empty()) return list;
    // The array comes from the malloc family because the library resizes and frees it. calloc also
    // leaves appendedText null, so a test sets that field only when it needs one.
    list.items = static_cast<TQStatusStruct *>(std::calloc(entries.size(), sizeof(TQStatusStruct)));
    list.count = static_cast<unsigned>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        list.items[i].messageType = entries[i].type;
        list.items[i].messageNum = entries[i].number;
        list.items[i].messageText = strdup(("text " + std::to_string(entries[i].number)).c_str());
    }
    return list;
}

std::string repeat(const std::string &piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// ---- Adding ----------------------------------------------------------------

struct AddCase {
    std::vector<unsigned> types;          // added in this order, numbers 100, 101, ...
    std::vector<int> order;               // expected list, by number
    std::vector<unsigned> results;        // what each addition returns
};

TEST(AddErrorMessage, KeepsTheGravestFirstAndTheNewestFirstAmongEquals) {
    // An addition goes ahead of the first entry whose type is not greater. For types 0, 2, 1, 2:
    // 100 is alone, 101 goes in front, 102 lands between them, and 103 goes ahead of its equal
    // 101, giving 103, 101, 102, 100. The result is the type now at the front, hence 0, 2, 2, 2.
    const AddCase cases[] = {
        {{0, 2, 1, 2}, {103, 101, 102, 100}, {0, 2, 2, 2}},
        {{1, 1, 1}, {102, 101, 100}, {1, 1, 1}},
        {{0, 0, 5, 3, 5}, {104, 102, 103, 101, 100}, {0, 0, 5, 5, 5}},
        {{3, 4, 2}, {101, 100, 102}, {3, 4, 4}},
        // types compare as unsigned numbers
        {{2, 0xFFFFFFFFu, 3}, {101, 102, 100}, {2, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const AddCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.types));
        TQStatusList list{0, nullptr};
        std::vector<unsigned> results;
        for (size_t i = 0; i < c.types.size(); ++i)
            results.push_back(TQAddErrorMessage(&list, c.types[i], 100 + static_cast<int>(i), nullptr));
        EXPECT_EQ(results, c.results);
        std::vector<int> order;
        for (const Entry &e : entries_of(list)) order.push_back(e.number);
        EXPECT_EQ(order, c.order);
        // The number minus 100 is the index of the addition, which shows that type and number
        // moved together.
        for (unsigned i = 0; i < list.count; ++i)
            EXPECT_EQ(list.items[i].messageType, c.types[static_cast<size_t>(list.items[i].messageNum - 100)]);
        FreeTQStatusList(&list, 0);
    }
}

TEST(AddErrorMessage, NullListAndAnEmptyListsStaleArray) {
    // Without a list nothing is stored; the expected 2 is the type passed in.
    EXPECT_EQ(TQAddErrorMessage(nullptr, 2, 300, "x"), 2u);
    // A count of 0 means no array: the stale pointer is neither grown nor freed.
    TQStatusStruct stale[1] = {};
    TQStatusList list{0, stale};
    EXPECT_EQ(TQAddErrorMessage(&list, 1, 300, nullptr), 1u);
    ASSERT_EQ(list.count, 1u);
    EXPECT_NE(list.items, stale);
    FreeTQStatusList(&list, 0);
}

TEST(AddErrorMessage, MessageAndAppendedTexts) {
    struct Case {
        int number;
        const char *appended;
        std::string text;              // expected message text
        const char *expectedAppended;  // null: none
    };
    // The limit is 255 bytes, not characters. 200 two-byte characters are cut to 127 (254 bytes),
    // since a 128th would need byte 256; 100 three-byte ones are cut to 85, which is exactly 255.
    const std::string a300(300, 'a'), a255(255, 'a');
    const std::string e200 = repeat("\xC3\xA9", 200);                  // é: 2 bytes
    const std::string euro100 = repeat("\xE2\x82\xAC", 100);           // €: 3 bytes
    const std::string e127 = repeat("\xC3\xA9", 127), euro85 = repeat("\xE2\x82\xAC", 85);
    // An empty appended text counts as none and is stored as null. The message text differs: for
    // 8914, 0, 10000 and -1 it is an allocated empty string, while 42 gets a substitute text that
    // names the number.
    const Case cases[] = {
        {300, nullptr, text_of(300), nullptr},
        {300, "", text_of(300), nullptr},
        {9905, "TQIGetEntry", text_of(9905), "TQIGetEntry"},
        {42, nullptr, "Message not in catalog; Message number = 42", nullptr},
        {8914, nullptr, "", nullptr},
        {0, nullptr, "", nullptr},
        {10000, nullptr, "", nullptr},
        {-1, nullptr, "", nullptr},
        {300, a300.c_str(), text_of(300), a255.c_str()},
        {300, a255.c_str(), text_of(300), a255.c_str()},
        // cut to 255 bytes without splitting a character
        {300, e200.c_str(), text_of(300), e127.c_str()},
        {300, euro100.c_str(), text_of(300), euro85.c_str()},
    };
    ASSERT_EQ(text_of(300), "Out of memory");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        TQStatusList list{0, nullptr};
        TQAddErrorMessage(&list, 2, c.number, c.appended);
        ASSERT_EQ(list.count, 1u);
        ASSERT_NE(list.items[0].messageText, nullptr);
        EXPECT_EQ(list.items[0].messageText, c.text);
        if (c.expectedAppended == nullptr)
            EXPECT_EQ(list.items[0].appendedText, nullptr);
        else
            EXPECT_STREQ(list.items[0].appendedText, c.expectedAppended);
        FreeTQStatusList(&list, 0);
    }
}

TEST(AddErrorMessage, IdAndFormattedAppendedTexts) {
    TQStatusList list{0, nullptr};
    // The largest 32-bit value shows that the id is printed as unsigned; a signed conversion would
    // give -1.
    EXPECT_EQ(TQAddErrorMessageId(&list, 1, 300, 4294967295u), 1u);
    EXPECT_EQ(TQAddErrorMessageF(&list, 2, 9905, "%s - %d", "TQISetFilter", -7), 2u);
    // The type added is 0, but the result is 2 because the error added before it stays at the
    // front. The 400 characters are cut to 255, as with a plain appended text.
    EXPECT_EQ(TQAddErrorMessageF(&list, 0, 300, "%s", std::string(400, 'z').c_str()), 2u);
    // With a null list this form returns 2 even though the type passed is 0.
    EXPECT_EQ(TQAddErrorMessageF(nullptr, 0, 300, "%d", 1), 2u);
    ASSERT_EQ(list.count, 3u);
    EXPECT_STREQ(list.items[0].appendedText, "TQISetFilter - -7");
    EXPECT_STREQ(list.items[1].appendedText, "4294967295");
    EXPECT_EQ(std::string(list.items[2].appendedText), std::string(255, 'z'));
    FreeTQStatusList(&list, 0);
}

TEST(AddErrorMessage, OutOfMemory) {
    TQStatusList list = make_list({{2, 10}, {0, 11}});
    // Remembered to show that a failed growth leaves the list on its old array.
    TQStatusStruct *before = list.items;
    {
        // The argument is how many allocations succeed before the failing one. An addition
        // allocates the array, then the message text, then the appended text, so 0, 1 and 2 hit
        // these in turn.
        alloc_probe::FailAfter fail(0);   // growing the array
        EXPECT_EQ(TQAddErrorMessage(&list, 1, 300, "appended"), 3u);
    }
    EXPECT_EQ(list.items, before);
    EXPECT_EQ(entries_of(list), (std::vector<Entry>{{2, 10}, {0, 11}}));
    {
        alloc_probe::FailAfter fail(1);   // the message text
        // The 3 reports the lack of memory: the new type is 1 and the gravest entry has type 2.
        // The entry itself stays in the list, in its sorted place but with both texts null.
        EXPECT_EQ(TQAddErrorMessage(&list, 1, 300, "appended"), 3u);
        EXPECT_TRUE(fail.fired());
    }
    ASSERT_EQ(entries_of(list), (std::vector<Entry>{{2, 10}, {1, 300}, {0, 11}}));
    EXPECT_EQ(list.items[1].messageText, nullptr);
    EXPECT_EQ(list.items[1].appendedText, nullptr);
    {
        alloc_probe::FailAfter fail(2);   // the appended text
        // The message text was allocated before the failure and is kept; only the appended text is
        // missing.
        EXPECT_EQ(TQAddErrorMessage(&list, 3, 300, "appended"), 3u);
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_STREQ(list.items[0].messageText, "Out of memory");
    EXPECT_EQ(list.items[0].appendedText, nullptr);
    FreeTQStatusList(&list, 0);
}

// ---- Removing and replacing --------------------------------------------------

TEST(RemoveErrorMessage, RemovesTheFirstExactMatch) {
    struct Case {
        Entry removed;
        std::vector<Entry> left;
        unsigned result;
    };
    // The pair {1, 12} occurs twice and the list is not sorted, so the cases show a search from
    // the front that does not rely on order.
    const std::vector<Entry> start = {{2, 10}, {1, 11}, {1, 12}, {0, 13}, {1, 12}};
    // Removing {1, 12} takes the entry at index 2 and leaves the one at the end. The result is the
    // type of the entry now in front: 1 once {2, 10} is gone, otherwise 2.
    const Case cases[] = {
        {{1, 12}, {{2, 10}, {1, 11}, {0, 13}, {1, 12}}, 2},
        {{2, 10}, {{1, 11}, {1, 12}, {0, 13}, {1, 12}}, 1},
        {{0, 13}, {{2, 10}, {1, 11}, {1, 12}, {1, 12}}, 2},
        {{1, 10}, start, 2},    // the number matches, the type does not
        {{5, 99}, start, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.removed.number);
        TQStatusList list = make_list(start);
        EXPECT_EQ(TQRemoveErrorMessage(&list, c.removed.type, c.removed.number), c.result);
        EXPECT_EQ(entries_of(list), c.left);
        FreeTQStatusList(&list, 0);
    }
}

TEST(RemoveErrorMessage, TheOnlyEntryReleasesTheArray) {
    TQStatusList list = make_list({{1, 7}});
    EXPECT_EQ(TQRemoveErrorMessage(&list, 1, 7), 0u);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.items, nullptr);
    // A list that is already empty, like a null one, gives 0, the same as a list that has just
    // become empty.
    EXPECT_EQ(TQRemoveErrorMessage(&list, 1, 7), 0u);
    EXPECT_EQ(TQRemoveErrorMessage(nullptr, 1, 7), 0u);
}

TEST(ReplaceMsgInList, FirstEntryWithTheNumberGetsNumberTypeAndText) {
    // Number 10 occurs at both ends. Only the first one is replaced; the last keeps its type and
    // its text.
    TQStatusList list = make_list({{2, 10}, {1, 11}, {0, 10}});
    list.items[0].appendedText = strdup("kept");
    // The result is the new type when an entry was found. Otherwise it is the fourth argument,
    // here 77, as the calls with an unknown number, an empty list and a null list show.
    EXPECT_EQ(TQReplaceMsgInList(10, 300, 1, 77, nullptr, &list), 1u);
    EXPECT_EQ(entries_of(list), (std::vector<Entry>{{1, 300}, {1, 11}, {0, 10}}));
    EXPECT_STREQ(list.items[0].messageText, "Out of memory");
    // Replacing looks up a new message text but leaves the appended text of the entry alone.
    EXPECT_STREQ(list.items[0].appendedText, "kept");
    EXPECT_STREQ(list.items[2].messageText, "text 10");

    EXPECT_EQ(TQReplaceMsgInList(12345, 300, 1, 77, nullptr, &list), 77u);
    TQStatusList empty{0, nullptr};
    EXPECT_EQ(TQReplaceMsgInList(10, 300, 1, 77, nullptr, &empty), 77u);
    EXPECT_EQ(TQReplaceMsgInList(10, 300, 1, 77, nullptr, nullptr), 77u);
    FreeTQStatusList(&list, 0);
}

struct ReplaceCase {
    const char *name;
    std::vector<Entry> before;
    int oldNum, newNum;
    unsigned newType;
    std::vector<Entry> after;
};

// A type change moves the entry where an addition of its new type would go
// (ahead of the others of that type); the rest keep their order.
TEST(ReplaceMsgInList, ATypeChangeKeepsTheListGravestFirst) {
    // In "error becomes a note" the entry passes {2, 2} and {1, 3} and stops ahead of {0, 4}, the
    // place a new note would get. In "same type stays" it remains last, although an addition of
    // type 1 would go to the front.
    const ReplaceCase cases[] = {
        {"note becomes an error", {{2, 1}, {1, 2}, {0, 3}, {0, 4}}, 4, 40, 2, {{2, 40}, {2, 1}, {1, 2}, {0, 3}}},
        {"error becomes a note", {{3, 1}, {2, 2}, {1, 3}, {0, 4}}, 1, 10, 0, {{2, 2}, {1, 3}, {0, 10}, {0, 4}}},
        {"middle to the top", {{2, 1}, {1, 2}, {0, 3}}, 2, 20, 4, {{4, 20}, {2, 1}, {0, 3}}},
        {"same type stays", {{1, 1}, {1, 2}, {1, 3}}, 3, 30, 1, {{1, 1}, {1, 2}, {1, 30}}},
        {"only entry", {{0, 1}}, 1, 10, 3, {{3, 10}}},
        {"warning among warnings", {{2, 1}, {1, 2}, {1, 3}, {0, 4}}, 1, 10, 1, {{1, 10}, {1, 2}, {1, 3}, {0, 4}}},
    };
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(c.name);
        TQStatusList list = make_list(c.before);
        // Marks each entry with its number before the replacement, so that its origin can be told
        // after it has moved and been renumbered.
        for (unsigned i = 0; i < list.count; ++i)
            list.items[i].appendedText = strdup(("of " + std::to_string(list.items[i].messageNum)).c_str());
        EXPECT_EQ(TQReplaceMsgInList(c.oldNum, c.newNum, c.newType, 77, nullptr, &list), c.newType);
        EXPECT_EQ(entries_of(list), c.after);
        for (unsigned i = 0; i < list.count; ++i) {
            // Texts travel with their entry.
            const int num = list.items[i].messageNum;
            EXPECT_STREQ(list.items[i].messageText, (num == c.newNum ? text_of(num) : "text " + std::to_string(num)).c_str());
            // The replaced entry carries a new number but still the appended text of the old one.
            // No new number repeats a number already in its list, so the lookup is unambiguous.
            const int origin = num == c.newNum ? c.oldNum : num;
            EXPECT_STREQ(list.items[i].appendedText, ("of " + std::to_string(origin)).c_str());
        }
        FreeTQStatusList(&list, 0);
    }
}

// After a replacement the first entry is the gravest, which is what a merge
// and a caller reading "the result" go by.
TEST(ReplaceMsgInList, MergeAfterATypeChange) {
    TQStatusList caller = make_list({{1, 1}, {0, 2}});
    TQStatusList reply = make_list({{1, 3}, {0, 4}});
    // Note 4 becomes error 400 and moves ahead of warning 3. Left behind it, the error would be
    // missed by the error phase of the merge, which stops at the first lower entry.
    TQReplaceMsgInList(4, 400, 2, 0, nullptr, &reply);
    ASSERT_EQ(reply.items[0].messageType, 2u);
    MergeTQStatusLists(&reply, &caller, &caller);
    EXPECT_EQ(entries_of(caller), (std::vector<Entry>{{2, 400}, {1, 1}, {1, 3}, {0, 2}}));
    FreeTQStatusList(&caller, 0);
}

// ---- Merging -----------------------------------------------------------------

enum class Into { First, Second, Other };

struct MergeCase {
    const char *name;
    std::vector<Entry> a, b;
    Into into;
    std::vector<Entry> merged;
};

TEST(MergeStatusLists, OrdersByClassWithTheSecondListFirst) {
    // Types of 2 and above go first, then warnings, then notes, and in each phase the second list
    // precedes the first. Inside the top class the types are not compared, so {2, 5} stays ahead
    // of {3, 1}. In "unsorted" the error phase takes nothing, as both lists start lower; the
    // warning phase takes {1, 3} and {3, 4}, and the note phase the rest.
    const MergeCase cases[] = {
        {"reply warning into caller", {{1, 1}}, {{2, 2}, {0, 3}}, Into::Second, {{2, 2}, {1, 1}, {0, 3}}},
        {"reply error into caller", {{2, 1}, {0, 2}}, {{1, 3}}, Into::Second, {{2, 1}, {1, 3}, {0, 2}}},
        {"all classes",
         {{3, 1}, {2, 2}, {1, 3}, {0, 4}},
         {{2, 5}, {1, 6}, {1, 7}, {0, 8}, {0, 9}},
         Into::Second,
         {{2, 5}, {3, 1}, {2, 2}, {1, 6}, {1, 7}, {1, 3}, {0, 8}, {0, 9}, {0, 4}}},
        {"into the first", {{0, 1}}, {{0, 2}}, Into::First, {{0, 2}, {0, 1}}},
        {"into another list", {{2, 1}}, {{2, 2}}, Into::Other, {{2, 2}, {2, 1}}},
        // each phase stops at the first entry of a lower class
        {"unsorted", {{0, 1}, {2, 2}}, {{1, 3}, {3, 4}}, Into::Second, {{1, 3}, {3, 4}, {0, 1}, {2, 2}}},
        {"empty first", {}, {{1, 1}, {0, 2}}, Into::Second, {{1, 1}, {0, 2}}},
        {"empty first into it", {}, {{1, 1}}, Into::First, {{1, 1}}},
        {"empty second into it", {{2, 1}}, {}, Into::Second, {{2, 1}}},
        {"empty second into the first", {{2, 1}}, {}, Into::First, {{2, 1}}},
        {"empty second into another", {{2, 1}}, {}, Into::Other, {{2, 1}}},
        {"both empty", {}, {}, Into::Other, {}},
    };
    for (const MergeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TQStatusList a = make_list(c.a), b = make_list(c.b), other{0, nullptr};
        TQStatusList *result = c.into == Into::First ? &a : c.into == Into::Second ? &b : &other;
        // With one list empty the other's array moves as it is.
        TQStatusStruct *moved = c.a.empty() ? b.items : c.b.empty() ? a.items : nullptr;
        // The array expected to move was noted beforehand, because the merge clears the inputs.
        MergeTQStatusLists(&a, &b, result);
        EXPECT_EQ(entries_of(*result), c.merged);
        // Texts are handed over with their entries, so each one must still name its number.
        for (unsigned i = 0; i < result->count; ++i)
            EXPECT_EQ(result->items[i].messageText, "text " + std::to_string(result->items[i].messageNum));
        if (moved != nullptr) {
            EXPECT_EQ(result->items, moved);
        }
        // An input that is not the result has to end up empty: its texts now belong to the result,
        // and a second owner would free them twice.
        for (TQStatusList *input : {&a, &b}) {
            if (input == result) continue;
            EXPECT_EQ(input->count, 0u);
            EXPECT_EQ(input->items, nullptr);
        }
        FreeTQStatusList(result, 0);
    }
}

TEST(MergeStatusLists, NullArgumentsAndBothEmpty) {
    TQStatusList a = make_list({{1, 1}}), b = make_list({{2, 2}});
    // With a null argument nothing is merged and both lists keep their entries, so both have to be
    // freed at the end.
    MergeTQStatusLists(nullptr, &b, &b);
    MergeTQStatusLists(&a, nullptr, &a);
    MergeTQStatusLists(&a, &b, nullptr);
    EXPECT_EQ(entries_of(a), (std::vector<Entry>{{1, 1}}));
    EXPECT_EQ(entries_of(b), (std::vector<Entry>{{2, 2}}));
    FreeTQStatusList(&a, 0);
    FreeTQStatusList(&b, 0);

    // Both empty: the result is emptied unless it is the second list.
    TQStatusStruct stale[1] = {};
    // These lists point at a local array that cannot be freed, and other also claims five entries.
    // The merge must therefore overwrite the result without releasing it, so a caller whose result
    // holds entries of its own has to free them first.
    TQStatusList first{0, stale}, second{0, stale}, other{5, stale};
    MergeTQStatusLists(&first, &second, &second);
    EXPECT_EQ(second.items, stale);
    MergeTQStatusLists(&first, &second, &other);
    EXPECT_EQ(other.count, 0u);
    EXPECT_EQ(other.items, nullptr);
}

TEST(MergeStatusLists, OneListWithItself) {
    TQStatusList a = make_list({{2, 1}, {0, 2}}), other{0, nullptr};
    // Merging a list into itself changes nothing; the entries are not doubled.
    MergeTQStatusLists(&a, &a, &a);
    EXPECT_EQ(entries_of(a), (std::vector<Entry>{{2, 1}, {0, 2}}));
    // With a separate result the entries move there once and the source is emptied, so only other
    // is freed.
    MergeTQStatusLists(&a, &a, &other);
    EXPECT_EQ(entries_of(other), (std::vector<Entry>{{2, 1}, {0, 2}}));
    EXPECT_EQ(a.count, 0u);
    FreeTQStatusList(&other, 0);
}

TEST(MergeStatusLists, OutOfMemoryKeepsTheGraverListAndAdds154) {
    struct Case {
        const char *name;
        std::vector<Entry> a, b;
        Into into;
        std::vector<Entry> kept;
    };
    // The lists are compared by their first entries, and a tie goes to the second. The graver one
    // is kept and error 154 is added as an ordinary entry. In "first graver" {3, 1} beats {1, 2},
    // and 154 with type 2 lands between {3, 1} and {0, 4}.
    const Case cases[] = {
        {"second graver", {{1, 1}}, {{2, 2}, {0, 3}}, Into::Second, {{2, 154}, {2, 2}, {0, 3}}},
        {"tie keeps the second", {{2, 1}}, {{2, 2}}, Into::Second, {{2, 154}, {2, 2}}},
        {"first graver", {{3, 1}, {0, 4}}, {{1, 2}}, Into::Second, {{3, 1}, {2, 154}, {0, 4}}},
        {"first graver into the first", {{3, 1}}, {{1, 2}}, Into::First, {{3, 1}, {2, 154}}},
        {"second graver into the first", {{1, 1}}, {{2, 2}}, Into::First, {{2, 154}, {2, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQStatusList a = make_list(c.a), b = make_list(c.b);
        TQStatusList *result = c.into == Into::First ? &a : &b;
        {
            // Just this one allocation fails. The merge then still adds entry 154 with its text,
            // which is checked below.
            alloc_probe::FailAfter fail(0);   // the merged array
            MergeTQStatusLists(&a, &b, result);
            EXPECT_TRUE(fail.fired());
        }
        EXPECT_EQ(entries_of(*result), c.kept);
        // Whichever list is not the result must be empty, also when its entries were the ones kept
        // or dropped.
        TQStatusList &input = result == &a ? b : a;
        EXPECT_EQ(input.count, 0u);
        EXPECT_EQ(input.items, nullptr);
        for (unsigned i = 0; i < result->count; ++i)
            if (result->items[i].messageNum == 154) {
                EXPECT_EQ(result->items[i].messageText, text_of(154));
                EXPECT_EQ(result->items[i].appendedText, nullptr);
            }
        FreeTQStatusList(result, 0);
    }
}

// ---- Arrays ------------------------------------------------------------------

TEST(ResizeArray, Edges) {
    void *array = nullptr;
    // The arguments are the address of the array pointer, the element size and the new count. The
    // result is 1 for success and 0 for failure.
    EXPECT_EQ(ResizeArray(&array, 24, 0), 1);      // null and 0: nothing allocated
    EXPECT_EQ(array, nullptr);
    ASSERT_EQ(ResizeArray(&array, 24, 2), 1);
    ASSERT_NE(array, nullptr);
    // Fills both 24-byte elements with a pattern that is looked for again after the array has
    // grown.
    std::memset(array, 0x5A, 48);
    void *before = array;
    // This asks for 24 times 268435456 bytes, 6 GiB, and is refused. As with the failures that
    // follow, the caller keeps the old array and still owns it.
    EXPECT_EQ(ResizeArray(&array, 24, 0x10000000), 0);
    EXPECT_EQ(array, before);
    EXPECT_EQ(ResizeArray(&array, UINT64_MAX / 2, 3), 0);   // the size overflows
    EXPECT_EQ(array, before);
    {
        alloc_probe::FailAfter fail(0);
        EXPECT_EQ(ResizeArray(&array, 24, 5), 0);
    }
    EXPECT_EQ(array, before);
    ASSERT_EQ(ResizeArray(&array, 24, 1000), 1);
    // The first 48 bytes must survive the growth to 24000 bytes, even if the block has moved.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(static_cast<unsigned char *>(array)[i], 0x5A);
    EXPECT_EQ(ResizeArray(&array, 24, 0), 1);     // 0 releases
    EXPECT_EQ(array, nullptr);
    // A null array is accepted as empty, but there has to be a pointer to store the result in.
    EXPECT_EQ(ResizeArray(nullptr, 24, 1), 0);
}

// ---- Copies ------------------------------------------------------------------

TEST(CopyStatusStruct, ExtensibleNoteGetsWholeBlocks) {
    struct Case {
        unsigned type;
        int number;
        size_t length;
        size_t allocated;
    };
    // A note numbered 8914 gets its length plus terminator rounded up to blocks of 8192. 8191 + 1
    // just fits one block, 8192 + 1 needs two (16384), and 20000 + 1 needs three (24576). With
    // another type or number it gets length plus one, so 8192 gives 8193.
    const Case cases[] = {
        {0, 8914, 0, 8192},
        {0, 8914, 8191, 8192},
        {0, 8914, 8192, 16384},
        {0, 8914, 20000, 24576},
        {1, 8914, 8191, 8192},      // a warning is copied exactly
        {1, 8914, 8192, 8193},
        {0, 8915, 8192, 8193},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'n');
        TQStatusStruct source{c.type, c.number, text.data(), nullptr};
        TQStatusStruct copy;
        std::vector<size_t> sizes;
        {
            // The recorder covers just the copy; the source text was built before it.
            alloc_probe::Recorder recorder;
            ASSERT_EQ(CopyTQStatusStruct(&copy, &source), 0u);
            sizes = recorder.sizes();
        }
        // One allocation is expected, for the message text, as a null appended text asks for none.
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0], c.allocated);
        EXPECT_EQ(copy.messageText, text);
        EXPECT_NE(copy.messageText, source.messageText);
        EXPECT_EQ(copy.appendedText, nullptr);
        std::free(copy.messageText);
    }
}

TEST(CopyStatusStruct, TextsAndFailures) {
    char text[] = "message", appended[] = "appended";
    TQStatusStruct source{2, 300, text, appended};
    // Left uninitialized because the copy has to set all four fields without reading the old ones.
    TQStatusStruct copy;
    ASSERT_EQ(CopyTQStatusStruct(&copy, &source), 0u);
    EXPECT_EQ(copy.messageType, 2u);
    EXPECT_EQ(copy.messageNum, 300);
    EXPECT_STREQ(copy.messageText, "message");
    EXPECT_STREQ(copy.appendedText, "appended");
    EXPECT_NE(copy.appendedText, appended);
    std::free(copy.messageText);
    std::free(copy.appendedText);

    TQStatusStruct nulls{1, 5, nullptr, nullptr};
    // The pointers in copy were freed just above. They are overwritten, not released, so a caller
    // must free an old entry before copying over it. Null texts stay null instead of becoming
    // empty strings.
    ASSERT_EQ(CopyTQStatusStruct(&copy, &nulls), 0u);
    EXPECT_EQ(copy.messageText, nullptr);
    EXPECT_EQ(copy.appendedText, nullptr);

    // 0 fails the message text and 1 the appended text. The returned 300 is the number of the
    // message "Out of memory".
    for (long failing : {0L, 1L}) {
        SCOPED_TRACE(failing);
        alloc_probe::FailAfter fail(failing);
        EXPECT_EQ(CopyTQStatusStruct(&copy, &source), 300u);
        EXPECT_EQ(copy.messageText, nullptr);   // the text copied first is released again
        EXPECT_EQ(copy.appendedText, nullptr);
    }
    EXPECT_EQ(CopyTQStatusStruct(nullptr, &source), 0u);
    // The 9 shows that a null source clears the destination, whereas a null destination is simply
    // ignored.
    copy.messageNum = 9;
    EXPECT_EQ(CopyTQStatusStruct(&copy, nullptr), 0u);
    EXPECT_EQ(copy.messageNum, 0);
}

TEST(CopyStatusList, DeepCopyAndFailureInTheMiddle) {
    TQStatusList source = make_list({{2, 1}, {1, 2}, {0, 3}});
    source.items[1].appendedText = strdup("second");
    // The destination starts with a false count and a pointer that is no array. The copy must
    // replace both without looking at them, so an old list has to be freed beforehand.
    TQStatusList copy{7, reinterpret_cast<TQStatusStruct *>(&source)};
    ASSERT_EQ(CopyTQStatusList(&copy, &source), 0u);
    EXPECT_EQ(entries_of(copy), entries_of(source));
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_STREQ(copy.items[i].messageText, source.items[i].messageText);
        EXPECT_NE(copy.items[i].messageText, source.items[i].messageText);
    }
    EXPECT_STREQ(copy.items[1].appendedText, "second");
    FreeTQStatusList(&copy, 0);

    // array, entry 0's text, entry 1's text, entry 1's appended text: fail the last
    {
        alloc_probe::FailAfter fail(3);
        // Everything copied up to the failure is released and the destination is left empty, so
        // the caller has nothing to clean up. The source keeps its entries.
        EXPECT_EQ(CopyTQStatusList(&copy, &source), 300u);
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(copy.count, 0u);
    EXPECT_EQ(copy.items, nullptr);
    EXPECT_STREQ(source.items[1].appendedText, "second");

    TQStatusList empty{0, nullptr};
    ASSERT_EQ(CopyTQStatusList(&copy, &empty), 0u);
    EXPECT_EQ(copy.count, 0u);
    EXPECT_EQ(copy.items, nullptr);
    FreeTQStatusList(&source, 0);
}

TEST(FreeStatusList, ReleasesTextsAndOptionallyTheBlock) {
    // The struct itself is allocated here because a second argument of 1 frees it too; a list on
    // the stack has to pass 0, as below.
    auto *list = static_cast<TQStatusList *>(std::malloc(sizeof(TQStatusList)));
    *list = make_list({{2, 1}, {0, 2}});
    list->items[0].appendedText = strdup("appended");
    FreeTQStatusList(list, 1);      // the leak checker sees anything left
    TQStatusList kept = make_list({{1, 1}});
    FreeTQStatusList(&kept, 0);
    // With 0 the struct survives and is reset to empty, so it can be used again.
    EXPECT_EQ(kept.count, 0u);
    EXPECT_EQ(kept.items, nullptr);
    FreeTQStatusList(nullptr, 1);
}

}  // namespace
