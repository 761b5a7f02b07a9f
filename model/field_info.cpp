// Release and copy of a field's definition record, which has no codec (its
// wire forms are the field messages): the owned members are released and
// copied through their own types' routines, in one place for both.
#include <cstdlib>
#include <cstring>

#include "model/status_numbers.h"
#include "model/status_text.h"
#include "tq/field.h"

namespace {

using tq::status::kMsgNoMemory;

// Both the public releases and the failure path of CopyTQFieldInfoStruct come through here. The
// flag 0 matters because these members are embedded in the record and are not blocks of their own.
// The two texts are nulled after free, so a record that is kept can pass through again without a
// second free of the same text.
void release_members(TQFieldInfoStruct *p) noexcept {
    FreeTQValueStruct(&p->defaultValue, 0);
    FreeTQPermissionList(&p->permissions, 0);
    FreeTQFieldLimitStruct(&p->limits, 0);
    FreeTQDisplayInstanceList(&p->displayList, 0);
    std::free(p->helpText);
    p->helpText = nullptr;
    std::free(p->changeText);
    p->changeText = nullptr;
    FreeTQPropList(&p->properties, 0);
}

// A null source returns 0 without writing *target, so the caller must have nulled the target
// beforehand, as CopyTQFieldInfoStruct does.
unsigned copy_text(char **target, const char *source) noexcept {
    if (source == nullptr) return 0;
    // The capacity passed is one more than the length, for the terminator: "abc" gives 3 and 4.
    const size_t length = std::strlen(source);
    *target = tq::status::copy_bytes(source, length, length + 1);
    return *target == nullptr ? kMsgNoMemory : 0;
}

}  // namespace

extern "C" {

TQ_API void FreeTQFieldInfoStruct(TQFieldInfoStruct *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    release_members(p);
    if (freeStruct) std::free(p);
}

TQ_API void FreeTQFieldInfoList(TQFieldInfoList *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    if (p->items != nullptr) {
        // The elements lie inside one array block, so only their members are released here; the
        // array itself is freed once, after the loop.
        for (unsigned i = 0; i < p->count; ++i) release_members(&p->items[i]);
        std::free(p->items);
    }
    if (freeStruct) {
        std::free(p);
        return;
    }
    // A list that is kept becomes empty, so releasing it again finds no array to walk or free.
    p->count = 0;
    p->items = nullptr;
}

// Returns 0 or the first failing member's status. The destination is overwritten without being
// released, so whatever it owned must have been released before the call.
TQ_API unsigned int CopyTQFieldInfoStruct(TQFieldInfoStruct *destination,
                                          const TQFieldInfoStruct *source) noexcept {
    // Copying a record onto itself must stop here, because the resets below would drop the only
    // pointers to its members.
    if (destination == nullptr || destination == source) return 0;
    if (source == nullptr) {
        std::memset(destination, 0, sizeof *destination);
        return 0;
    }
    // The inline members as bytes; the owned ones start empty and are
    // copied one by one (each copy leaves its member empty when it fails).
    std::memcpy(destination, source, sizeof *destination);
    // After the memcpy these members still point at the source's memory. They are all emptied
    // before the first copy that can fail; otherwise the release on failure would free what the
    // source owns.
    destination->defaultValue = TQValueStruct{};
    destination->permissions = TQPermissionList{};
    destination->limits = TQFieldLimitStruct{};
    destination->displayList = TQDisplayInstanceList{};
    destination->helpText = nullptr;
    destination->changeText = nullptr;
    destination->properties = TQPropList{};
    unsigned r;
    // The chain stops at the first nonzero r, and the members after it stay empty.
    if ((r = CopyTQValueStruct(&destination->defaultValue, &source->defaultValue)) == 0 &&
        (r = CopyTQPermissionList(&destination->permissions, &source->permissions)) == 0 &&
        (r = CopyTQFieldLimitStruct(&destination->limits, &source->limits)) == 0 &&
        (r = CopyTQDisplayInstanceList(&destination->displayList, &source->displayList)) == 0 &&
        (r = copy_text(&destination->helpText, source->helpText)) == 0 &&
        (r = copy_text(&destination->changeText, source->changeText)) == 0 &&
        (r = CopyTQPropList(&destination->properties, &source->properties)) == 0)
        return 0;
    // Releases the members copied so far; the memset that follows also clears the inline values,
    // so no half-copied record is left.
    release_members(destination);
    std::memset(destination, 0, sizeof *destination);
    return r;
}

TQ_API unsigned int CopyTQFieldInfoList(TQFieldInfoList *destination,
                                        const TQFieldInfoList *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    *destination = TQFieldInfoList{};
    if (source == nullptr || source->count == 0 || source->items == nullptr) return 0;
    auto *items = static_cast<TQFieldInfoStruct *>(std::calloc(source->count, sizeof(TQFieldInfoStruct)));
    if (items == nullptr) return kMsgNoMemory;
    for (unsigned i = 0; i < source->count; ++i) {
        const unsigned r = CopyTQFieldInfoStruct(&items[i], &source->items[i]);
        if (r != 0) {
            // Element i was cleared by its own failed copy, so the temporary list covers only the
            // i complete ones. A failure at i = 2 releases elements 0 and 1, then the array.
            TQFieldInfoList made{i, items};
            FreeTQFieldInfoList(&made, 0);
            return r;
        }
    }
    // The destination receives count and array only once every element is copied; until then it
    // stays an empty list.
    destination->count = source->count;
    destination->items = items;
    return 0;
}

}  // extern "C"
