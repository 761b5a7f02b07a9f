// Random filler written by hand for the notification server's port: any
// value a port can take, the highest included.
#include "tq_fill.h"

void tqfill_NtPortAddr(TqFill &f, NtPortAddr *objp) {
    unsigned int v = 0;
    f.scalar(v);
    *objp = f.pick(4) == 0 ? 65535u : v % 65536u;
}
