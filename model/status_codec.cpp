// The status list layouts are generated from idl/status.x. Both hold
// interface entries in memory (the layout before 6 leaves the appended text
// out of the wire only), so a list of either layout is an interface list.
#include <cstddef>
#include <type_traits>

#include "tq/status.h"

static_assert(std::is_same_v<TqStatusStruct, TQStatusStruct> && std::is_same_v<TqStatusList, TQStatusList>);
static_assert(sizeof(TQStatusStruct) == 24);
static_assert(offsetof(TQStatusStruct, messageType) == 0 && offsetof(TQStatusStruct, messageNum) == 4 &&
              offsetof(TQStatusStruct, messageText) == 8 && offsetof(TQStatusStruct, appendedText) == 16);
