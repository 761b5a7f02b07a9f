// Release routines of the lists the IDL does not describe: the pointer
// lists and the lists of fixed-size elements. One walk serves them all;
// each routine only names its element and what a pointee owns.
#include <cstdlib>

#include "tq/release.h"

namespace {

// Releases what an element of a list holds (nothing, by default).
template <class T>
void release_nothing(T *) noexcept {}

// A pointee block owned by the list: freed whole.
template <class T>
void free_pointee(T **slot) noexcept {
    std::free(*slot);
}

// A pointee owned by the caller: its contents released, the block kept.
template <class T, void (*Release)(T *, TqBoolean) noexcept>
void empty_pointee(T **slot) noexcept {
    if (*slot != nullptr) Release(*slot, 0);
}

// The one walk: each element of a non-null array (whatever the count
// says about an empty list, an array that is there is the list's), then
// the array, then the block or an empty list.
template <class List, class Element, void (*Each)(Element *) noexcept>
void release_list(List *list, TqBoolean freeStruct) noexcept {
    if (list == nullptr) return;
    if (list->items != nullptr) {
        for (unsigned i = 0; i < list->count; ++i) Each(&list->items[i]);
        std::free(list->items);
    }
    if (freeStruct) {
        std::free(list);
        return;
    }
    list->count = 0;
    list->items = nullptr;
}

void release_boolean_list(TQBooleanList *inner) noexcept { FreeTQBooleanList(inner, 0); }

void release_image_data(TQImageDataStruct *image) noexcept { FreeTQImageDataStruct(image, 0); }

}  // namespace

extern "C" {

TQ_API void FreeTQUnsignedIntPtrList(TQUnsignedIntPtrList *list, TqBoolean freeStruct) noexcept {
    release_list<TQUnsignedIntPtrList, unsigned int *, free_pointee<unsigned int>>(list, freeStruct);
}

TQ_API void FreeTQNamePtrList(TQNamePtrList *list, TqBoolean freeStruct) noexcept {
    release_list<TQNamePtrList, char *, free_pointee<char>>(list, freeStruct);
}

TQ_API void FreeTQAccessNamePtrList(TQAccessNamePtrList *list, TqBoolean freeStruct) noexcept {
    release_list<TQAccessNamePtrList, char *, free_pointee<char>>(list, freeStruct);
}

TQ_API void FreeTQFieldMappingPtrList(TQFieldMappingPtrList *list, TqBoolean freeStruct) noexcept {
    release_list<TQFieldMappingPtrList, TQFieldMappingStruct *, free_pointee<TQFieldMappingStruct>>(list,
                                                                                                freeStruct);
}

TQ_API void FreeTQPermissionListPtrList(TQPermissionListPtrList *list, TqBoolean freeStruct) noexcept {
    release_list<TQPermissionListPtrList, TQPermissionList *,
                 empty_pointee<TQPermissionList, FreeTQPermissionList>>(list, freeStruct);
}

TQ_API void FreeTQValuePtrList(TQValuePtrList *list, TqBoolean freeStruct) noexcept {
    release_list<TQValuePtrList, TQValueStruct *, empty_pointee<TQValueStruct, FreeTQValueStruct>>(list,
                                                                                               freeStruct);
}

TQ_API void FreeTQFieldLimitPtrList(TQFieldLimitPtrList *list, TqBoolean freeStruct) noexcept {
    release_list<TQFieldLimitPtrList, TQFieldLimitStruct *,
                 empty_pointee<TQFieldLimitStruct, FreeTQFieldLimitStruct>>(list, freeStruct);
}

TQ_API void FreeTQDisplayInstanceListPtrList(TQDisplayInstanceListPtrList *list, TqBoolean freeStruct) noexcept {
    release_list<TQDisplayInstanceListPtrList, TQDisplayInstanceList *,
                 empty_pointee<TQDisplayInstanceList, FreeTQDisplayInstanceList>>(list, freeStruct);
}

TQ_API void FreeTQPasswordList(TQPasswordList *list, TqBoolean freeStruct) noexcept {
    release_list<TQPasswordList, TqPasswordType, release_nothing<TqPasswordType>>(list, freeStruct);
}

TQ_API void FreeTQServerNameList(TQServerNameList *list, TqBoolean freeStruct) noexcept {
    release_list<TQServerNameList, TqServerNameType, release_nothing<TqServerNameType>>(list, freeStruct);
}

TQ_API void FreeTQBooleanListList(TQBooleanListList *list, TqBoolean freeStruct) noexcept {
    release_list<TQBooleanListList, TQBooleanList, release_boolean_list>(list, freeStruct);
}

TQ_API void FreeTQImageDataList(TQImageDataList *list, TqBoolean freeStruct) noexcept {
    release_list<TQImageDataList, TQImageDataStruct, release_image_data>(list, freeStruct);
}

}  // extern "C"
