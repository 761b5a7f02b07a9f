// Enumeration limits between layout 7 (a plain list of 31-byte values) and
// layout 8 (a union whose kind 1 is a list of 255-byte values, kind 2 named
// items with numbers, kind 3 a query): the arms the generated field-limit
// converters hand over.
#include <cstdlib>
#include <cstring>

#include "conversion/convert_internal.h"

extern "C" {

unsigned int tq_conv_enum_limits_up(TqFieldLimitStruct7 *s, TqFieldLimitStruct8 *d) noexcept {
    d->u.enumLimits.kind = 1;
    return V1ToV8NameList(&s->u.enumLimits, &d->u.enumLimits.u.names);
}

// A value's number is its position in the list: every value keeps its
// place, cut on a character boundary when it is longer than 30 bytes.
unsigned int tq_conv_enum_limits_down(TqFieldLimitStruct8 *s, TqFieldLimitStruct7 *d) noexcept {
    const TqEnumLimitsStruct &e = s->u.enumLimits;
    if (e.kind == 2 || e.kind == 3) return TQ_CONV_ENUM_LIMIT;
    if (e.kind != 1) return TQ_CONV_UNKNOWN_KIND;
    TqNameList &out = d->u.enumLimits;
    std::memset(&out, 0, sizeof out);
    if (e.u.names.count == 0 || e.u.names.items == nullptr) return 0;
    auto *items = static_cast<TqNameType *>(std::calloc(e.u.names.count, sizeof(TqNameType)));
    if (items == nullptr) return TQ_CONV_NO_MEMORY;
    for (unsigned int i = 0; i < e.u.names.count; ++i)
        tq_conv_cut(items[i], sizeof items[i], e.u.names.items[i], sizeof e.u.names.items[i]);
    out.count = e.u.names.count;
    out.items = items;
    return 0;
}

}  // extern "C"
