// Irregular converters of entry lists, containers and groups: the entry
// description cut into a block of its own, container information between a
// single owner (layout 1) and an owner list (layout 8), and the group lists
// of layouts 1 and 10, whose name lists are deep-copied.
#include <cstdlib>
#include <cstring>

#include "conversion/convert_internal.h"
#include "tq/rpcstate.h"
#include "tq/xdr.h"

namespace {

// Layout 4 keeps a description of at most this many bytes.
constexpr size_t kDescription4 = 128;

void release(xdrproc_t codec, void *p) { slxdr_free(GetRPCStatePtr(), codec, p); }

// A group list of one layout into another: id and type copied, the name
// list deep-copied; number gives the layout-10 number of a group (or is
// null going down). The source is not changed.
template <class S, class D, class Number>
unsigned int groups(const S *s, D *d, xdrproc_t list_codec, Number number) {
    std::memset(d, 0, sizeof *d);
    if (s->count == 0 || s->items == nullptr) return 0;
    d->items = static_cast<decltype(d->items)>(std::calloc(s->count, sizeof *d->items));
    if (d->items == nullptr) return TQ_CONV_NO_MEMORY;
    d->count = s->count;
    for (unsigned int i = 0; i < s->count; ++i) {
        d->items[i].groupId = s->items[i].groupId;
        d->items[i].number1 = s->items[i].number1;
        number(s->items[i], d->items[i]);
        unsigned int r = CopyTqNameList(&d->items[i].groupNames, &s->items[i].groupNames);
        if (r != 0) {
            release(list_codec, d);
            std::memset(d, 0, sizeof *d);
            return r;
        }
    }
    return 0;
}

}  // namespace

extern "C" {

unsigned int tq_conv_entry_description(TqEntryListStruct8 *s, TqEntryListStruct4 *d) noexcept {
    auto *text = static_cast<char *>(std::calloc(kDescription4 + 1, 1));
    if (text == nullptr) return TQ_CONV_NO_MEMORY;
    if (s->description != nullptr)
        tq_conv_cut(text, kDescription4 + 1, s->description, std::strlen(s->description));
    d->description = text;
    return 0;
}

TQ_API unsigned int V1ToV8ContainerInfoStruct(TqContainerInfoStruct *source,
                                              TqContainerInfoStruct8 *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    std::memset(destination, 0, sizeof *destination);
    auto *owner = static_cast<TqContainerOwnerObj8 *>(std::calloc(1, sizeof(TqContainerOwnerObj8)));
    if (owner == nullptr) return TQ_CONV_NO_MEMORY;
    owner->type = static_cast<unsigned int>(source->number);
    std::memcpy(owner->ownerName, source->ownerName, sizeof source->ownerName);
    destination->ownerObjects = {1, owner};
    std::memcpy(destination->name, source->name, sizeof source->name);
    destination->type = source->type;
    return 0;
}

TQ_API unsigned int V8ToV1ContainerInfoStruct(TqContainerInfoStruct8 *source,
                                              TqContainerInfoStruct *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    std::memset(destination, 0, sizeof *destination);
    destination->type = source->type;
    tq_conv_cut(destination->name, sizeof destination->name, source->name, sizeof source->name);
    // The first owner only; the others stay in the source.
    const TqContainerOwnerObjList8 &owners = source->ownerObjects;
    if (owners.count > 0 && owners.items != nullptr) {
        destination->number = static_cast<int>(owners.items[0].type);
        tq_conv_cut(destination->ownerName, sizeof destination->ownerName, owners.items[0].ownerName,
                    sizeof owners.items[0].ownerName);
    }
    return 0;
}

TQ_API unsigned int V1ToV10TqGroupInfoList(TqGroupInfoList *source, TqGroupInfoList10 *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    return groups(source, destination, reinterpret_cast<xdrproc_t>(xdr_TqGroupInfoList10),
                  [](const TqGroupInfoStruct &s, TqGroupInfoStruct10 &d) { d.number2 = s.groupId == 7 ? 1 : 0; });
}

TQ_API unsigned int V10ToV1TqGroupInfoList(TqGroupInfoList10 *source, TqGroupInfoList *destination) noexcept {
    if (source == nullptr || destination == nullptr) return TQ_CONV_MISSING_ARG;
    return groups(source, destination, reinterpret_cast<xdrproc_t>(xdr_TqGroupInfoList),
                  [](const TqGroupInfoStruct10 &, TqGroupInfoStruct &) {});
}

}  // extern "C"
