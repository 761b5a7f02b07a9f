// Pieces of the active-link and filter action converters that the table
// cannot say: the field-id copy of a notify, the release of what a shared
// conversion down leaves behind (a call guide's assignment lists, a
// notify's advanced block), and the shared list conversions that release
// those members from the source only once the whole list has converted.
#include <cstdlib>
#include <cstring>

#include "conversion/convert_internal.h"
#include "tq/rpcstate.h"
#include "tq/xdr.h"

namespace {

void release_assignments(TqFieldAssignList8 *l) {
    if (l->items != nullptr) {
        for (unsigned int j = 0; j < l->count; ++j)
            slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqFieldAssignStruct8), &l->items[j]);
        std::free(l->items);
    }
    l->items = nullptr;
    l->count = 0;
}

// What the conversion down releases, per source action: hidden from the
// element conversion of a list (the element converter then releases
// nothing) and released once every element has converted.
void hide_al10(TqActiveLinkActionStruct10 *e) {
    if (e->tag == 13) {
        std::memset(&e->u.callGuide.inputAssignments, 0, sizeof e->u.callGuide.inputAssignments);
        std::memset(&e->u.callGuide.outputAssignments, 0, sizeof e->u.callGuide.outputAssignments);
    }
}
void release_al10(TqActiveLinkActionStruct10 *e) {
    if (e->tag == 13) tq_conv_release_guide_lists(&e->u.callGuide);
}
void hide_fa10(TqFilterActionStruct10 *e) {
    if (e->tag == 9) {
        std::memset(&e->u.callGuide.inputAssignments, 0, sizeof e->u.callGuide.inputAssignments);
        std::memset(&e->u.callGuide.outputAssignments, 0, sizeof e->u.callGuide.outputAssignments);
    }
}
void release_fa10(TqFilterActionStruct10 *e) {
    if (e->tag == 9) tq_conv_release_guide_lists(&e->u.callGuide);
}
void hide_fa9(TqFilterActionStruct9 *e) {
    if (e->tag == 1) e->u.notify.advanced = nullptr;
}
void release_fa9(TqFilterActionStruct9 *e) {
    if (e->tag == 1) tq_conv_release_notify_advanced(&e->u.notify);
}

// A shared list conversion whose elements are converted with what they
// would release hidden; on failure only the destination array is freed
// (its elements share the source's blocks) and the source is unchanged.
template <class SL, class DL, class SE, class DE>
unsigned int shared_list_keep(SL *s, DL *d, unsigned int (*conv)(SE *, DE *), void (*hide)(SE *)) {
    std::memset(d, 0, sizeof *d);
    if (s->count == 0 || s->items == nullptr) return 0;
    auto *items = static_cast<DE *>(std::calloc(s->count, sizeof(DE)));
    if (items == nullptr) return TQ_CONV_NO_MEMORY;
    d->items = items;
    for (unsigned int i = 0; i < s->count; ++i) {
        SE e = s->items[i];
        hide(&e);
        unsigned int r = conv(&e, &items[i]);
        if (r != 0) {
            std::free(items);
            std::memset(d, 0, sizeof *d);
            return r;
        }
        ++d->count;
    }
    return 0;
}

template <class SL, class SE> void release_all(SL *s, void (*release)(SE *)) {
    if (s->items == nullptr) return;
    for (unsigned int i = 0; i < s->count; ++i) release(&s->items[i]);
}

template <class SL, class DL, class SE, class DE>
unsigned int shared_list(SL *s, DL *d, unsigned int (*conv)(SE *, DE *), void (*hide)(SE *),
                         void (*release)(SE *)) {
    if (s == nullptr || d == nullptr) return TQ_CONV_MISSING_ARG;
    unsigned int r = shared_list_keep(s, d, conv, hide);
    if (r == 0) release_all(s, release);
    return r;
}

}  // namespace

extern "C" {

char *tq_conv_strdup(const char *s) noexcept {
    size_t n = std::strlen(s) + 1;
    auto *copy = static_cast<char *>(std::malloc(n));
    if (copy != nullptr) std::memcpy(copy, s, n);
    return copy;
}

unsigned int tq_conv_copy_ids(TqInternalIdList *s, TqInternalIdList *d) noexcept {
    std::memset(d, 0, sizeof *d);
    if (s->count == 0 || s->items == nullptr) return 0;
    auto *ids = static_cast<TqInternalId *>(std::malloc(s->count * sizeof(TqInternalId)));
    if (ids == nullptr) return TQ_CONV_NO_MEMORY;
    std::memcpy(ids, s->items, s->count * sizeof(TqInternalId));
    d->items = ids;
    d->count = s->count;
    return 0;
}

void tq_conv_release_guide_lists(TqCallGuideStruct10 *g) noexcept {
    release_assignments(&g->inputAssignments);
    release_assignments(&g->outputAssignments);
}

void tq_conv_release_notify_advanced(TqFilterActionNotify9 *n) noexcept {
    if (n->advanced != nullptr) {
        slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqFilterActionNotifyAdvanced), n->advanced);
        std::free(n->advanced);
        n->advanced = nullptr;
    }
}

TQ_API unsigned int V10ToV8ActiveLinkActionList(TqActiveLinkActionList10 *source,
                                                TqActiveLinkActionList8 *destination) noexcept {
    return shared_list(source, destination, V10ToV8ActiveLinkActionStruct, hide_al10, release_al10);
}

TQ_API unsigned int V9ToV8FilterActionList(TqFilterActionList9 *source, TqFilterActionList8 *destination) noexcept {
    return shared_list(source, destination, V9ToV8FilterActionStruct, hide_fa9, release_fa9);
}

TQ_API unsigned int V10ToV9FilterActionList(TqFilterActionList10 *source, TqFilterActionList9 *destination) noexcept {
    return shared_list(source, destination, V10ToV9FilterActionStruct, hide_fa10, release_fa10);
}

TQ_API unsigned int V10ToV9ActiveLinkActionListList(TqActiveLinkActionListList10 *source,
                                                    TqActiveLinkActionListList *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    std::memset(destination, 0, sizeof *destination);
    if (source->count == 0 || source->items == nullptr) return 0;
    auto *lists = static_cast<TqActiveLinkActionList8 *>(std::calloc(source->count, sizeof(TqActiveLinkActionList8)));
    if (lists == nullptr) return TQ_CONV_NO_MEMORY;
    destination->items = lists;
    for (unsigned int i = 0; i < source->count; ++i) {
        unsigned int r = shared_list_keep(&source->items[i], &lists[i], V10ToV8ActiveLinkActionStruct, hide_al10);
        if (r != 0) {
            for (unsigned int j = 0; j < i; ++j) std::free(lists[j].items);
            std::free(lists);
            std::memset(destination, 0, sizeof *destination);
            return r;
        }
        ++destination->count;
    }
    for (unsigned int i = 0; i < source->count; ++i) release_all(&source->items[i], release_al10);
    return 0;
}

}  // extern "C"
