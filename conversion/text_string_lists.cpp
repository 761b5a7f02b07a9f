// Name lists and text-string lists turned into each other in place, inside
// the structures the in-process calls build (From: before the host's
// procedure) and receive (To: after it), and the walkers over struct item
// lists, workflow connections and character menus.
#include <cstdlib>
#include <cstring>

#include "conversion/convert_internal.h"
#include "tq/text_lists.h"

static_assert(sizeof(TqTextStringList) == sizeof(TQNameList));
static_assert(offsetof(TqTextStringList, items) == offsetof(TQNameList, items));

namespace {

constexpr unsigned int kBadLength = 103;
constexpr size_t kSlot = sizeof(TqNameType8);

// Depth to which the menu walkers follow child menus (as deep as a decoded
// tree can be).
constexpr int kMenuDepth = TQ_XDR_MAX_NESTING;

unsigned int menu_walk(TQCharMenuStruct *menu, int depth);

unsigned int items_walk(TQCharMenuList *items, int depth) {
    if (items == nullptr || items->items == nullptr) return 0;
    for (unsigned int i = 0; i < items->count; ++i) {
        TQCharMenuItemStruct &item = items->items[i];
        if (item.item.kind == 2) menu_walk(item.item.u.child, depth + 1);
    }
    return 0;
}

// The menus hold no text-string list: the walk visits the tree and changes
// nothing.
unsigned int menu_walk(TQCharMenuStruct *menu, int depth) {
    if (menu == nullptr || depth > kMenuDepth) return 0;
    if (menu->menuType == 1) items_walk(&menu->u.items, depth);
    return 0;
}

}  // namespace

extern "C" {

void tq_tsl_release_entries(TqTextString *entries, unsigned int count) noexcept {
    if (entries == nullptr) return;
    for (unsigned int i = 0; i < count; ++i)
        if (entries[i].length != 0) std::free(entries[i].bytes);
    std::free(entries);
}

TQ_API unsigned int convert8TslToTQNameList(TqTextStringList *list) noexcept {
    if (list == nullptr || list->count == 0 || list->items == nullptr) return 0;
    unsigned int count = list->count, result = 0;
    TqTextString *entries = list->items;
    auto *slots = static_cast<TqNameType8 *>(std::calloc(count, kSlot));
    auto *names = reinterpret_cast<TQNameList *>(list);
    names->items = slots;
    if (slots == nullptr) result = TQ_CONV_NO_MEMORY;
    for (unsigned int i = 0; slots != nullptr && i < count; ++i) {
        const TqTextString &e = entries[i];
        if (e.length > kSlot) {
            result = kBadLength;
            break;
        }
        // Copied no further than the length says, and never into the
        // slot's last byte, which stays its terminator.
        if (e.length != 0 && e.bytes != nullptr) std::memcpy(slots[i], e.bytes, strnlen(e.bytes, e.length - 1));
    }
    tq_tsl_release_entries(entries, count);
    if (result == 0) return 0;
    std::free(slots);
    names->items = nullptr;
    names->count = 0;
    return result;
}

TQ_API unsigned int convert8TslFromTqNameList8(TQNameList *list) noexcept {
    if (list == nullptr || list->count == 0 || list->items == nullptr) return 0;
    unsigned int count = list->count, made = 0, result = 0;
    TqNameType8 *slots = list->items;
    auto *entries = static_cast<TqTextString *>(std::calloc(count, sizeof(TqTextString)));
    auto *texts = reinterpret_cast<TqTextStringList *>(list);
    texts->items = entries;
    if (entries == nullptr) result = TQ_CONV_NO_MEMORY;
    for (unsigned int i = 0; entries != nullptr && i < count; ++i, ++made) {
        // A slot need not hold a terminator: its text is at most 255 bytes.
        size_t n = strnlen(slots[i], kSlot);
        auto *text = static_cast<char *>(std::malloc(n + 1));
        if (text == nullptr) {
            result = TQ_CONV_NO_MEMORY;
            break;
        }
        std::memcpy(text, slots[i], n);
        text[n] = '\0';
        entries[i] = {static_cast<unsigned int>(n + 1), text};
    }
    std::free(slots);
    if (result == 0) return 0;
    tq_tsl_release_entries(entries, made);
    texts->items = nullptr;
    texts->count = 0;
    return result;
}

// The walkers visit every element, so that a structure never holds lists of
// both forms; the first failure is the result.
TQ_API unsigned int convert8TslToTQStructItemList(TQStructItemList *list) noexcept {
    if (list == nullptr || list->items == nullptr) return 0;
    unsigned int first = 0;
    for (unsigned int i = 0; i < list->count; ++i) {
        unsigned int r = convert8TslToTQNameList(&list->items[i].names);
        if (first == 0) first = r;
    }
    return first;
}

TQ_API unsigned int convert8TslFromTQStructItemList(TQStructItemList *list) noexcept {
    if (list == nullptr || list->items == nullptr) return 0;
    unsigned int first = 0;
    for (unsigned int i = 0; i < list->count; ++i) {
        unsigned int r = convert8TslFromTqNameList8(reinterpret_cast<TQNameList *>(&list->items[i].names));
        if (first == 0) first = r;
    }
    return first;
}

TQ_API unsigned int convert8TslToTQWorkflowConnectStruct(TQWorkflowConnectStruct *connect) noexcept {
    if (connect == nullptr || connect->type != 1 || connect->u.schemaList == nullptr) return 0;
    return convert8TslToTQNameList(reinterpret_cast<TqTextStringList *>(connect->u.schemaList));
}

TQ_API unsigned int convert8TslFromTQWorkflowConnectStruct(TQWorkflowConnectStruct *connect) noexcept {
    if (connect == nullptr || connect->type != 1 || connect->u.schemaList == nullptr) return 0;
    return convert8TslFromTqNameList8(connect->u.schemaList);
}

TQ_API unsigned int convert8TslToTQWorkflowConnectList(TQWorkflowConnectList *list) noexcept {
    if (list == nullptr || list->items == nullptr) return 0;
    unsigned int first = 0;
    for (unsigned int i = 0; i < list->count; ++i) {
        unsigned int r = convert8TslToTQWorkflowConnectStruct(&list->items[i]);
        if (first == 0) first = r;
    }
    return first;
}

TQ_API unsigned int convert8TslFromTQWorkflowConnectList(TQWorkflowConnectList *list) noexcept {
    if (list == nullptr || list->items == nullptr) return 0;
    unsigned int first = 0;
    for (unsigned int i = 0; i < list->count; ++i) {
        unsigned int r = convert8TslFromTQWorkflowConnectStruct(&list->items[i]);
        if (first == 0) first = r;
    }
    return first;
}

TQ_API unsigned int convert10TslToTQCharMenuStruct(TQCharMenuStruct *menu) noexcept { return menu_walk(menu, 0); }
TQ_API unsigned int convert10TslToTQCharMenuList(TQCharMenuList *items) noexcept { return items_walk(items, 0); }
TQ_API unsigned int convert10TslToTQCharMenuItemStruct(TQCharMenuItemStruct *item) noexcept {
    if (item != nullptr && item->item.kind == 2) menu_walk(item->item.u.child, 1);
    return 0;
}
TQ_API unsigned int convert10TslFromTQCharMenuStruct(TQCharMenuStruct *menu) noexcept { return menu_walk(menu, 0); }
TQ_API unsigned int convert10TslFromTQCharMenuList(TQCharMenuList *items) noexcept { return items_walk(items, 0); }
TQ_API unsigned int convert10TslFromTQCharMenuItemStruct(TQCharMenuItemStruct *item) noexcept {
    return convert10TslToTQCharMenuItemStruct(item);
}

}  // extern "C"
