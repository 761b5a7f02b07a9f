/* A host whose references to libtq carry no version still binds to the
 * library's versioned names. */
#include <stdio.h>
#include <string.h>

#include "tq/tq.h"

int main(void) {
    char version[64];
    if (!rpc_version(version, sizeof version)) return 1;
    char buf[4];
    XDR x;
    slxdrmem_create(NULL, &x, buf, sizeof buf, XDR_ENCODE);
    int number = -2;
    if (!tq_xdr_int(&x, &number) || memcmp(buf, "\xff\xff\xff\xfe", 4) != 0) return 1;
    printf("unversioned references bound to libtq %s\n", version);
    return 0;
}
