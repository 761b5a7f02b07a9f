// Memory forms of wire records that callers and peers lay out themselves:
// pinned here so that a change of the IDL or of the generator that moves
// them fails to build.
#include <cstddef>

#include "tq/gen/all.h"

// The escalation time: the kind, then its member directly after it (an
// interval or a day of four words), 20 bytes in all; lists of times are
// arrays of such 20-byte elements.
static_assert(sizeof(TqEscalationTmStruct) == 20);
static_assert(offsetof(TqEscalationTmStruct, u) == 4);
static_assert(sizeof(TqDayStruct) == 16);

// The full-text setting: its code, then the value or value list at the next
// 8-byte boundary.
static_assert(offsetof(TqFullTextInfoStruct, u) == 8);

// Fixed names and locales: the arrays hold the name and its terminator.
static_assert(sizeof(TqNameType) == 31 && sizeof(TqNameType8) == 255 && sizeof(TqNameType15) == 255);
static_assert(sizeof(TqAccessNameType) == 255 && sizeof(TqAccessNameType15) == 255);
static_assert(sizeof(TqLocaleType) == 16 && sizeof(TqLocaleType12) == 65);
