// Status lists: adding, removing, replacing and merging entries, and their
// release. Lists are kept gravest first: descending message type, and among
// equal types the newest entry first.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/status_numbers.h"
#include "model/status_text.h"
#include "tq/status.h"

namespace {

using namespace tq::status;

// The array of a list; a list whose count is 0 has none.
TQStatusStruct *entries(const TQStatusList &list) {
    return list.count != 0 ? list.items : nullptr;
}

void set_empty(TQStatusList &list) {
    list.count = 0;
    list.items = nullptr;
}

unsigned first_type(const TQStatusList &list) {
    return list.count != 0 && list.items != nullptr ? list.items[0].messageType : 0;
}

// Moves the entry at `from`, whose type changed, to where an entry of its
// type is added: ahead of the first other entry whose type is not greater.
// The other entries keep their order, so a list that was gravest first
// stays so.
void move_to_its_type(TQStatusList &list, unsigned from) {
    TQStatusStruct *items = list.items;
    const TQStatusStruct moved = items[from];
    std::memmove(&items[from], &items[from + 1], (list.count - from - 1) * sizeof(TQStatusStruct));
    const unsigned others = list.count - 1;
    unsigned at = 0;
    while (at < others && items[at].messageType > moved.messageType) ++at;
    std::memmove(&items[at + 1], &items[at], (others - at) * sizeof(TQStatusStruct));
    items[at] = moved;
}

// Merge of two non-empty lists into a new array; false when it cannot be
// allocated. B's entries go first within each class.
bool merge_into_new_array(TQStatusList &a, TQStatusList &b, TQStatusList &result) {
    const uint64_t total = uint64_t{a.count} + b.count;
    if (total > UINT32_MAX) return false;
    auto *merged = static_cast<TQStatusStruct *>(std::malloc(total * sizeof(TQStatusStruct)));
    if (merged == nullptr) return false;

    unsigned ia = 0, ib = 0, out = 0;
    auto take_while = [&](const TQStatusList &from, unsigned &i, auto keep) {
        while (i < from.count && keep(from.items[i].messageType)) merged[out++] = from.items[i++];
    };
    auto error = [](unsigned type) { return type >= kError; };
    auto not_note = [](unsigned type) { return type != kNote; };
    auto any = [](unsigned) { return true; };
    take_while(b, ib, error);
    take_while(a, ia, error);
    take_while(b, ib, not_note);
    take_while(a, ia, not_note);
    take_while(b, ib, any);
    take_while(a, ia, any);

    std::free(a.items);
    std::free(b.items);
    set_empty(a);
    set_empty(b);
    result.count = static_cast<unsigned>(total);
    result.items = merged;
    return true;
}

}  // namespace

extern "C" TQ_API unsigned int TQAddErrorMessage(TQStatusList *status, unsigned int messageType,
                                                 int messageNum, const char *appendedText) noexcept {
    if (status == nullptr) return kResultNoList;
    const unsigned count = entries(*status) != nullptr ? status->count : 0;
    void *array = entries(*status);
    if (!ResizeArray(&array, sizeof(TQStatusStruct), uint64_t{count} + 1)) return kResultNoMemory;
    auto *items = static_cast<TQStatusStruct *>(array);

    unsigned at = 0;
    while (at < count && items[at].messageType > messageType) ++at;
    std::memmove(&items[at + 1], &items[at], (count - at) * sizeof(TQStatusStruct));
    items[at] = TQStatusStruct{messageType, messageNum, nullptr, nullptr};
    status->items = items;
    status->count = count + 1;

    char text[TQ_MESSAGE_TEXT_SIZE];
    GetNewErrorMessageText(static_cast<unsigned>(messageNum), text);
    items[at].messageText = tq::status::copy_cut(text);
    if (items[at].messageText == nullptr) return kResultNoMemory;
    if (appendedText != nullptr && appendedText[0] != '\0') {
        items[at].appendedText = tq::status::copy_cut(appendedText);
        if (items[at].appendedText == nullptr) return kResultNoMemory;
    }
    return items[0].messageType;
}

extern "C" TQ_API unsigned int TQAddErrorMessageId(TQStatusList *status, unsigned int messageType,
                                                   int messageNum, unsigned int id) noexcept {
    char text[16];
    std::snprintf(text, sizeof text, "%u", id);
    return TQAddErrorMessage(status, messageType, messageNum, text);
}

extern "C" TQ_API unsigned int TQAddErrorMessageF(TQStatusList *status, unsigned int messageType,
                                                  int messageNum, const char *format, ...) noexcept {
    char text[TQ_MESSAGE_TEXT_SIZE] = "";
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    return TQAddErrorMessage(status, messageType, messageNum, text);
}

extern "C" TQ_API unsigned int TQRemoveErrorMessage(TQStatusList *status, unsigned int messageType,
                                                    int messageNum) noexcept {
    if (status == nullptr || entries(*status) == nullptr) return 0;
    TQStatusStruct *items = status->items;
    const unsigned count = status->count;
    unsigned at = 0;
    while (at < count && !(items[at].messageType == messageType && items[at].messageNum == messageNum))
        ++at;
    if (at == count) return items[0].messageType;

    tq::status::release_texts(items[at]);
    std::memmove(&items[at], &items[at + 1], (count - at - 1) * sizeof(TQStatusStruct));
    void *array = items;
    // Shrinking can only fail by keeping the larger block, which is harmless.
    if (ResizeArray(&array, sizeof(TQStatusStruct), count - 1)) items = static_cast<TQStatusStruct *>(array);
    status->count = count - 1;
    status->items = count - 1 != 0 ? items : nullptr;
    return first_type(*status);
}

extern "C" TQ_API unsigned int TQReplaceMsgInList(int oldNum, int newNum, unsigned int newType,
                                                  unsigned int defaultResult, void *unused,
                                                  TQStatusList *status) noexcept {
    (void)unused;
    if (status == nullptr || entries(*status) == nullptr) return defaultResult;
    for (unsigned i = 0; i < status->count; ++i) {
        TQStatusStruct &entry = status->items[i];
        if (entry.messageNum != oldNum) continue;
        char text[TQ_MESSAGE_TEXT_SIZE];
        GetNewErrorMessageText(static_cast<unsigned>(newNum), text);
        std::free(entry.messageText);
        entry.messageText = tq::status::copy_cut(text);   // null if memory ran out
        const bool typeChanged = entry.messageType != newType;
        entry.messageNum = newNum;
        entry.messageType = newType;
        if (typeChanged) move_to_its_type(*status, i);
        return newType;
    }
    return defaultResult;
}

extern "C" TQ_API void MergeTQStatusLists(TQStatusList *first, TQStatusList *second,
                                          TQStatusList *result) noexcept {
    if (first == nullptr || second == nullptr || result == nullptr) return;
    TQStatusList &a = *first;
    TQStatusList &b = *second;
    if (first == second) {          // one list: its entries are already in order
        if (result != first && entries(a) != nullptr) {
            *result = a;
            set_empty(a);
        }
        return;
    }
    const bool aEmpty = entries(a) == nullptr;
    const bool bEmpty = entries(b) == nullptr;

    if (aEmpty && bEmpty) {
        if (result != second) set_empty(*result);
        return;
    }
    if (aEmpty || bEmpty) {
        TQStatusList &full = aEmpty ? b : a;
        if (result != &full) {
            *result = full;
            set_empty(full);
        }
        return;
    }
    if (merge_into_new_array(a, b, *result)) return;

    // No room for the merged array: keep the list that starts graver (B on
    // a tie), release the other, and say that messages were lost.
    TQStatusList &kept = b.items[0].messageType >= a.items[0].messageType ? b : a;
    TQStatusList &lost = &kept == &b ? a : b;
    FreeTQStatusList(&lost, 0);
    if (result != &kept) {
        *result = kept;
        set_empty(kept);
    }
    TQAddErrorMessage(result, kError, kMsgMergeLostEntries, nullptr);
}

extern "C" TQ_API void FreeTQStatusList(TQStatusList *status, TqBoolean freeStruct) noexcept {
    if (status == nullptr) return;
    if (status->count != 0 && status->items != nullptr) {
        for (unsigned i = 0; i < status->count; ++i) tq::status::release_texts(status->items[i]);
        std::free(status->items);
    }
    if (freeStruct)
        std::free(status);
    else
        set_empty(*status);
}
