/* Sizes of the structures hosts read, checked from C. */
#include "tq/tq.h"

_Static_assert(sizeof(RPCState) == 2680, "RPCState is 2680 bytes");
_Static_assert(sizeof(TqNameType) == 31, "names are packed at 31 bytes");
_Static_assert(sizeof(TqNameType8) == 255, "layout-8 names are 255 bytes");
_Static_assert(sizeof(TqBoolean) == 1, "booleans are one byte");
