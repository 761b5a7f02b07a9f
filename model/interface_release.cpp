// The release and copy routines whose shape the generated family does not
// have: a list of bare texts, the notify's advanced block released through
// its member, the item list of a menu alone, and the two interface records
// of the entry family that are no wire layout's (workflow connections and
// archive settings), and the second name of a multi-schema relation's copy.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/status_numbers.h"
#include "model/status_text.h"
#include "tq/entry.h"
#include "tq/release.h"

namespace {

using tq::status::kMsgNoMemory;

// The text must not be null, since strlen reads it at once; both callers test for that first. A
// null result means the allocation failed.
char *copy_text(const char *text) {
    const size_t length = std::strlen(text);
    return tq::status::copy_bytes(text, length, length + 1);
}

// Bit values of an archive type that select the target.
constexpr unsigned kArchiveToSchema = 1;
constexpr unsigned kArchiveToFile = 4 | 8;

// Whether the archive target is an owned text; the release and the copy
// both read the type through this one rule, which agrees with the wire
// form on every type it can carry (1 and 3 a name, 4 and 8 a text).
bool archive_target_is_text(unsigned archiveType) {
    // The schema bit wins over the file bits. Type 4 or 8 gives true; type 1 gives false, and so
    // does 5, because bit 1 is set. Types 0 and 2 have none of these bits and also give false, so
    // their target is treated as inline bytes.
    return (archiveType & kArchiveToSchema) == 0 && (archiveType & kArchiveToFile) != 0;
}

}  // namespace

extern "C" TQ_API void FreeTQTextStringList(TQTextStringList *list, TqBoolean freeStruct) noexcept {
    if (list == nullptr) return;
    if (list->items != nullptr) {
        // Slots may be null, as CopyTQTextStringList keeps null entries, and free ignores them.
        for (unsigned i = 0; i < list->count; ++i) std::free(list->items[i]);
        std::free(list->items);
    }
    if (freeStruct) {
        std::free(list);
        return;
    }
    list->count = 0;
    list->items = nullptr;
}

extern "C" TQ_API unsigned int CopyTQTextStringList(TQTextStringList *destination,
                                                    const TQTextStringList *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    *destination = TQTextStringList{};
    if (source == nullptr || source->count == 0 || source->items == nullptr) return 0;
    // The zeroed array makes every slot null from the start, which the skip below relies on.
    auto *items = static_cast<char **>(std::calloc(source->count, sizeof(char *)));
    if (items == nullptr) return kMsgNoMemory;
    for (unsigned i = 0; i < source->count; ++i) {
        // A null text stays null at the same index, so positions and count match the source.
        if (source->items[i] == nullptr) continue;
        items[i] = copy_text(source->items[i]);
        if (items[i] == nullptr) {
            // Slot i is null after the failed copy, so a temporary list of i entries covers
            // everything allocated so far, and its release frees the array too.
            TQTextStringList made{i, items};
            FreeTQTextStringList(&made, 0);
            return kMsgNoMemory;
        }
    }
    destination->count = source->count;
    destination->items = items;
    return 0;
}

// Takes the address of the owner's pointer, not the block, so that the pointer can be nulled once
// the block is freed. With a zero flag the block stays in place with its nine texts null.
extern "C" TQ_API void FreeTQFilterActionNotifyAdvanced(TQFilterActionNotifyAdvanced **member,
                                                        TqBoolean freeStruct) noexcept {
    if (member == nullptr || *member == nullptr) return;
    TQFilterActionNotifyAdvanced *block = *member;
    // The loop runs over the addresses of the members, so that nulling a text changes the block
    // and not a local copy of the pointer.
    for (char **text : {&block->text1, &block->text2, &block->text3, &block->text4, &block->text5,
                        &block->text6, &block->text7, &block->text8, &block->text9}) {
        std::free(*text);
        *text = nullptr;
    }
    if (freeStruct) {
        std::free(block);
        *member = nullptr;
    }
}

extern "C" TQ_API void FreeListTQCharMenuStruct(TQCharMenuStruct *menu, TqBoolean freeStruct) noexcept {
    if (menu == nullptr) return;
    // Only type 1 has its union read as an item list; for any other type this routine releases
    // nothing inside the menu.
    if (menu->menuType == 1) FreeTQCharMenuList(&menu->u.items, 0);
    if (freeStruct) {
        std::free(menu);
        return;
    }
    // Resetting the type keeps a second call from taking the union for an item list again.
    menu->menuType = 0;
}

extern "C" TQ_API void FreeTQWorkflowConnectStruct(TQWorkflowConnectStruct *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    if (p->type == 1) {
        // The flag is 1 here because the name list is a separately allocated block, as the calloc
        // in CopyTQWorkflowConnectStruct shows, and not a member embedded in the record.
        FreeTQNameList(p->u.schemaList, 1);
        p->u.schemaList = nullptr;
    }
    if (freeStruct) {
        std::free(p);
        return;
    }
    // With type 0 a later release no longer looks at the union.
    p->type = 0;
}

extern "C" TQ_API void FreeTQWorkflowConnectList(TQWorkflowConnectList *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    if (p->items != nullptr) {
        for (unsigned i = 0; i < p->count; ++i) FreeTQWorkflowConnectStruct(&p->items[i], 0);
        std::free(p->items);
    }
    if (freeStruct) {
        std::free(p);
        return;
    }
    p->count = 0;
    p->items = nullptr;
}

// Type 1 owns a name list and gets a deep copy; any other type has its union copied as it is. The
// destination is cleared without being released, so it must own nothing on entry.
extern "C" TQ_API unsigned int CopyTQWorkflowConnectStruct(TQWorkflowConnectStruct *destination,
                                                           const TQWorkflowConnectStruct *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    *destination = TQWorkflowConnectStruct{};
    if (source == nullptr) return 0;
    destination->type = source->type;
    if (source->type != 1) {
        destination->u = source->u;     // no other type owns its word
        return 0;
    }
    // A type 1 record without a list is copied as such: the type is kept and the pointer stays
    // null.
    if (source->u.schemaList == nullptr) return 0;
    auto *names = static_cast<TQNameList *>(std::calloc(1, sizeof(TQNameList)));
    if (names == nullptr) return kMsgNoMemory;
    const unsigned result = CopyTQNameList(names, source->u.schemaList);
    if (result != 0) {
        // The list block has not been attached to the destination yet, so it is freed here and the
        // destination's pointer stays null.
        std::free(names);
        return result;
    }
    destination->u.schemaList = names;
    return 0;
}

extern "C" TQ_API void FreeTQArchiveInfoStruct(TQArchiveInfoStruct *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    FreeTQQualifierStruct(&p->qualifier, 0);
    // The type must still hold its value at this point, since it tells whether the target is a
    // pointer or inline bytes; that is why the record is cleared only at the end.
    if (archive_target_is_text(p->archiveType)) {
        std::free(p->target.path);
        p->target.path = nullptr;
    }
    if (freeStruct) {
        std::free(p);
        return;
    }
    std::memset(p, 0, sizeof *p);
}

extern "C" TQ_API void FreeTQArchiveInfoList(TQArchiveInfoList *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    if (p->items != nullptr) {
        // Each element is released and zeroed in place; the array that holds them is freed
        // afterwards.
        for (unsigned i = 0; i < p->count; ++i) FreeTQArchiveInfoStruct(&p->items[i], 0);
        std::free(p->items);
    }
    if (freeStruct) {
        std::free(p);
        return;
    }
    p->count = 0;
    p->items = nullptr;
}

extern "C" TQ_API unsigned int CopyTQArchiveInfoStruct(TQArchiveInfoStruct *destination,
                                                       const TQArchiveInfoStruct *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    std::memset(destination, 0, sizeof *destination);
    if (source == nullptr) return 0;
    // This brings over the inline members, including a target that is not a text. The qualifier
    // and a text target now point at the source's memory and are replaced below.
    std::memcpy(destination, source, sizeof *destination);
    // Emptied before the target is copied, so that the failure exit below can zero the record
    // without losing anything.
    destination->qualifier = TQQualifierStruct{};
    if (archive_target_is_text(source->archiveType)) {
        // Nulled first, so that a source without a path leaves the copy without one too.
        destination->target.path = nullptr;
        if (source->target.path != nullptr) {
            destination->target.path = copy_text(source->target.path);
            if (destination->target.path == nullptr) {
                std::memset(destination, 0, sizeof *destination);
                return kMsgNoMemory;
            }
        }
    }
    const unsigned result = CopyTQQualifierStruct(&destination->qualifier, &source->qualifier);
    if (result != 0) {
        // The copied archiveType lets the release recognise and free the path made above; it then
        // zeroes the destination.
        FreeTQArchiveInfoStruct(destination, 0);
        return result;
    }
    return 0;
}

extern "C" TQ_API unsigned int CopyTQMultiSchemaRelOpFuncStruct(TQMultiSchemaFuncRelOpStruct *destination,
                                                                const TQMultiSchemaFuncRelOpStruct *source) noexcept {
    // Only forwards to the routine under the other name, so both names give the same result and
    // the same status.
    return CopyTQMultiSchemaFuncRelOpStruct(destination, source);
}
