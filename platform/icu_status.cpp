// The ICU status test as a function of the library. ICU's headers make it an
// inline of their own, so this unit does not include them.
#include "tq/date_parse.h"

extern "C" int U_FAILURE(int code) noexcept { return code > 0; }
