/* A host with libtq and libtirpc in one process. Each library's client
 * calls that library's server; a library's own references must keep
 * binding to its own definitions whichever library the link named first
 * (or when libtq comes later through dlopen). libtirpc is called again
 * after libtq has run. */
#include <stdio.h>

#include "coexist.h"

int main(void) {
    int failed = tirpc_round_trip();
    failed = tq_round_trip() || failed;
    failed = tirpc_round_trip() || failed;
    if (failed) fprintf(stderr, "a round trip failed\n");
    return failed;
}
