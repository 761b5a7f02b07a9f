// Release and copy of the interface records that travel in no message of
// their own (no codec, so no generated walk): container owner ids, support
// files, object trees, views, the results of a bulk entry call and a
// workflow debugger's location. Each release nulls what it frees, so that a record
// kept by a zero flag can be released again; each copy leaves an empty
// destination after a failure.
#include <cstdlib>
#include <cstring>

#include "model/status_numbers.h"
#include "tq/release.h"

namespace {

using tq::status::kMsgNoMemory;

// Rounded capacity of an object list copy.
constexpr size_t kObjectListRounding = 10;

// Takes the address of the pointer so that it can null it. A null text is fine, since free ignores
// null. The support file release also uses it for its byte buffer.
void free_text(char **text) noexcept {
    std::free(*text);
    *text = nullptr;
}

// The shape every list release shares: each element with its release and
// a zero flag, the array, then the block or an empty list.
template <class List, class Element>
void release_list(List *list, TqBoolean freeStruct, void (*each)(Element *, TqBoolean) noexcept) noexcept {
    // Accepting a null list here lets the public list releases pass their argument straight
    // through.
    if (list == nullptr) return;
    if (list->items != nullptr) {
        // The zero flag is essential: an element is a part of the array block, and passing its
        // address to free would be invalid.
        for (unsigned i = 0; i < list->count; ++i) each(&list->items[i], 0);
        std::free(list->items);
    }
    if (freeStruct) {
        std::free(list);
        return;
    }
    // Count and pointer are reset together, so a kept list never announces elements whose array is
    // gone.
    list->count = 0;
    list->items = nullptr;
}

// The shape every list copy shares: a zeroed array of capacity elements
// (at least count), each element by its copy; at a failure the elements
// copied before it are released and the destination is left empty.
template <class List, class Element>
unsigned copy_list(List *destination, const List *source, size_t capacity,
                   unsigned (*copy)(Element *, const Element *) noexcept,
                   void (*release)(Element *, TqBoolean) noexcept) noexcept {
    *destination = List{};
    // A source with a count but no array, or an array but no count, is copied as an empty list and
    // counts as success.
    if (source->count == 0 || source->items == nullptr) return 0;
    // Elements beyond count, when capacity is larger, stay zeroed.
    auto *items = static_cast<Element *>(std::calloc(capacity, sizeof(Element)));
    if (items == nullptr) return kMsgNoMemory;
    for (unsigned i = 0; i < source->count; ++i) {
        const unsigned r = copy(&items[i], &source->items[i]);
        if (r != 0) {
            // Element i itself is not released, so each copy function passed in must leave its
            // target owning nothing when it fails. copy_view, copy_support_file and copy_object
            // all keep this rule.
            for (unsigned k = 0; k < i; ++k) release(&items[k], 0);
            std::free(items);
            return r;
        }
    }
    // This is the number of elements in use, not the capacity; the spare room is not recorded in
    // the list.
    destination->count = source->count;
    destination->items = items;
    return 0;
}

// The buffer is copied by its length and not as a text, so zero bytes inside it survive.
unsigned copy_support_file(TQSupportFileInfoStruct *d, const TQSupportFileInfoStruct *s) noexcept {
    *d = *s;
    // The struct assignment has just copied the source's pointer; it is dropped at once so that
    // the two records never share a buffer.
    d->buffer = nullptr;
    d->length = 0;
    // With no bytes to copy, the other members are kept and the copy ends with a null buffer and
    // length 0, even if the source had only one of the two set.
    if (s->length == 0 || s->buffer == nullptr) return 0;
    d->buffer = static_cast<char *>(std::calloc(s->length, 1));
    if (d->buffer == nullptr) {
        *d = TQSupportFileInfoStruct{};
        return kMsgNoMemory;
    }
    std::memcpy(d->buffer, s->buffer, s->length);
    // The length is set only after the buffer exists and is filled, so the two always agree.
    d->length = s->length;
    return 0;
}

// Declared ahead because the two functions call each other: a list copies its objects, and each
// object copies its list of children.
unsigned copy_object(TQObjectInfoStruct *d, const TQObjectInfoStruct *s) noexcept;

unsigned copy_objects(TQObjectInfoList *d, const TQObjectInfoList *s) noexcept {
    // Rounds down to a multiple of ten and adds ten, so at least one spare element remains: 9
    // gives 10, 10 gives 20 and 13 gives 20. For a count of 0, copy_list returns before it
    // allocates, so no array is made. The arithmetic is done in size_t.
    const size_t capacity = size_t{s->count} / kObjectListRounding * kObjectListRounding + kObjectListRounding;
    return copy_list<TQObjectInfoList, TQObjectInfoStruct>(d, s, capacity, copy_object, FreeTQObjectInfoStruct);
}

// Members are set one by one instead of by struct assignment, so children never points at the
// source's array. The recursion goes as deep as the object tree.
unsigned copy_object(TQObjectInfoStruct *d, const TQObjectInfoStruct *s) noexcept {
    *d = TQObjectInfoStruct{};
    d->number1 = s->number1;
    d->number2 = s->number2;
    std::memcpy(d->name, s->name, sizeof d->name);
    const unsigned r = copy_objects(&d->children, &s->children);
    // copy_objects has already released its partial work and left children empty, so clearing the
    // object here loses no memory.
    if (r != 0) *d = TQObjectInfoStruct{};
    return r;
}

// An empty text is copied as a one-byte block holding the terminator, so it stays distinct from a
// null text.
unsigned copy_text(char **target, const char *source) noexcept {
    *target = nullptr;
    if (source == nullptr) return 0;
    const size_t size = std::strlen(source) + 1;
    *target = static_cast<char *>(std::malloc(size));
    if (*target == nullptr) return kMsgNoMemory;
    std::memcpy(*target, source, size);
    return 0;
}

// The copy and the release of a view walk the same owned members.
void release_view(TQVuiInfoStruct *p, TqBoolean freeStruct) noexcept;

// The three owned members are emptied right after the struct assignment, before anything can fail,
// so that release_view on the failure path cannot reach the source's memory. A member added to the
// view that owns memory needs the same reset, a copy step here and a release in release_view.
unsigned copy_view(TQVuiInfoStruct *d, const TQVuiInfoStruct *s) noexcept {
    *d = *s;
    d->properties = TQPropList{};
    d->helpText = nullptr;
    d->changeDiary = nullptr;
    unsigned r = CopyTQPropList(&d->properties, &s->properties);
    // Each text is copied only while r is still 0, so the first failure is the one returned.
    if (r == 0) r = copy_text(&d->helpText, s->helpText);
    if (r == 0) r = copy_text(&d->changeDiary, s->changeDiary);
    if (r != 0) {
        // Texts not yet reached are null and pass through the release unharmed. The memset then
        // removes the inline values as well.
        release_view(d, 0);
        std::memset(d, 0, sizeof *d);
    }
    return r;
}

// With a zero flag the inline members keep their values; only the owned ones are emptied.
void release_view(TQVuiInfoStruct *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    FreeTQPropList(&p->properties, 0);
    free_text(&p->helpText);
    free_text(&p->changeDiary);
    if (freeStruct) std::free(p);
}

}  // namespace

extern "C" {

TQ_API void FreeTQVuiInfoStruct(TQVuiInfoStruct *p, TqBoolean freeStruct) noexcept { release_view(p, freeStruct); }

TQ_API void FreeTQVuiInfoList(TQVuiInfoList *p, TqBoolean freeStruct) noexcept {
    // release_view has the signature release_list expects of an element release, so it serves as
    // the callback directly.
    release_list(p, freeStruct, release_view);
}

// The checks sit here because copy_view dereferences both pointers without testing them. A null
// source gives a zeroed view and success.
TQ_API unsigned int CopyTQVuiInfoStruct(TQVuiInfoStruct *destination, const TQVuiInfoStruct *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    if (source == nullptr) {
        std::memset(destination, 0, sizeof *destination);
        return 0;
    }
    return copy_view(destination, source);
}

TQ_API unsigned int CopyTQVuiInfoList(TQVuiInfoList *destination, const TQVuiInfoList *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    if (source == nullptr) {
        *destination = TQVuiInfoList{};
        return 0;
    }
    // The capacity equals the count, so unlike object lists a view list gets no spare elements.
    return copy_list<TQVuiInfoList, TQVuiInfoStruct>(destination, source, source->count, copy_view,
                                                     release_view);
}

// The ids are copied as plain bytes in one step, so there is no partly copied state to undo. A
// pointer member added to the element would end up shared by both lists.
TQ_API unsigned int CopyTQContainerOwnerObjIdList(TQContainerOwnerObjIdList *destination,
                                                  const TQContainerOwnerObjIdList *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    *destination = TQContainerOwnerObjIdList{};
    if (source == nullptr || source->count == 0 || source->items == nullptr) return 0;
    auto *items = static_cast<TQContainerOwnerObjId *>(std::calloc(source->count, sizeof(TQContainerOwnerObjId)));
    if (items == nullptr) return kMsgNoMemory;
    // The count is widened to size_t before the multiplication, so the product is not computed in
    // unsigned int.
    std::memcpy(items, source->items, size_t{source->count} * sizeof(TQContainerOwnerObjId));
    destination->count = source->count;
    destination->items = items;
    return 0;
}

TQ_API void FreeTQSupportFileInfoStruct(TQSupportFileInfoStruct *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    free_text(&p->buffer);
    // The length goes to zero with the buffer, so a kept record does not claim bytes that have
    // been freed.
    p->length = 0;
    if (freeStruct) std::free(p);
}

TQ_API void FreeTQSupportFileInfoList(TQSupportFileInfoList *p, TqBoolean freeStruct) noexcept {
    release_list(p, freeStruct, FreeTQSupportFileInfoStruct);
}

TQ_API unsigned int CopyTQSupportFileInfoStruct(TQSupportFileInfoStruct *destination,
                                                const TQSupportFileInfoStruct *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    if (source == nullptr) {
        *destination = TQSupportFileInfoStruct{};
        return 0;
    }
    return copy_support_file(destination, source);
}

TQ_API unsigned int CopyTQSupportFileInfoList(TQSupportFileInfoList *destination,
                                              const TQSupportFileInfoList *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    if (source == nullptr) {
        *destination = TQSupportFileInfoList{};
        return 0;
    }
    return copy_list<TQSupportFileInfoList, TQSupportFileInfoStruct>(
        destination, source, source->count, copy_support_file, FreeTQSupportFileInfoStruct);
}

// Together with FreeTQObjectInfoList this walks the tree depth first: the children's arrays are
// freed before the array that holds their parent.
TQ_API void FreeTQObjectInfoStruct(TQObjectInfoStruct *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    FreeTQObjectInfoList(&p->children, 0);
    if (freeStruct) std::free(p);
}

TQ_API void FreeTQObjectInfoList(TQObjectInfoList *p, TqBoolean freeStruct) noexcept {
    release_list(p, freeStruct, FreeTQObjectInfoStruct);
}

TQ_API unsigned int CopyTQObjectInfoStruct(TQObjectInfoStruct *destination,
                                           const TQObjectInfoStruct *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    if (source == nullptr) {
        *destination = TQObjectInfoStruct{};
        return 0;
    }
    return copy_object(destination, source);
}

TQ_API unsigned int CopyTQObjectInfoList(TQObjectInfoList *destination, const TQObjectInfoList *source) noexcept {
    if (destination == nullptr || destination == source) return 0;
    if (source == nullptr) {
        *destination = TQObjectInfoList{};
        return 0;
    }
    // Going through copy_objects gives the top list the same rounded capacity as the lists of
    // children.
    return copy_objects(destination, source);
}

// The kind decides which union member is read, so it must match what was stored; a wrong kind
// would make other bytes be taken for pointers.
TQ_API void FreeTQBulkEntryReturn(TQBulkEntryReturn *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    switch (p->kind) {
    case TQ_BULK_RETURN_CREATE:
    case TQ_BULK_RETURN_MERGE:
        // For create and merge the status list lies inside the entry member, not at u.status.
        FreeTQStatusList(&p->u.entry.status, 0);
        break;
    case TQ_BULK_RETURN_SET:
    case TQ_BULK_RETURN_DELETE:
    case TQ_BULK_RETURN_XML_DELETE:
        FreeTQStatusList(&p->u.status, 0);
        break;
    case TQ_BULK_RETURN_XML_CREATE:
    case TQ_BULK_RETURN_XML_SET:
        // The XML create and set results own two things, a status list and a text.
        FreeTQStatusList(&p->u.text.status, 0);
        free_text(&p->u.text.text);
        break;
    // Other kinds have nothing released; the record is still freed or zeroed below.
    default:
        break;
    }
    if (freeStruct) {
        std::free(p);
        return;
    }
    // Kind and union are cleared together, so a later release cannot reach the freed status list
    // or text through a stale kind.
    std::memset(p, 0, sizeof *p);
}

TQ_API void FreeTQBulkEntryReturnList(TQBulkEntryReturnList *p, TqBoolean freeStruct) noexcept {
    release_list(p, freeStruct, FreeTQBulkEntryReturn);
}

// Four texts and the embedded list of entry ids are owned. A kept record is zeroed whole, inline
// members included.
TQ_API void FreeTQWfdCurrentLocation(TQWfdCurrentLocation *p, TqBoolean freeStruct) noexcept {
    if (p == nullptr) return;
    free_text(&p->text1);
    free_text(&p->text2);
    FreeTQEntryIdList(&p->entryIds, 0);
    free_text(&p->text3);
    free_text(&p->text4);
    if (freeStruct) {
        std::free(p);
        return;
    }
    std::memset(p, 0, sizeof *p);
}

}  // extern "C"
