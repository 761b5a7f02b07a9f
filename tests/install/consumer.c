/* Uses the installed headers and library: codes a name list and prints it. */
#include <stdio.h>

#include <tq/tq.h>

int main(void) {
    char buf[64];
    TqNameType names[1] = {"Schema"};
    TqNameList list = {1, names};
    XDR x;
    slxdrmem_create(NULL, &x, buf, sizeof buf, XDR_ENCODE);
    if (!xdr_TqNameList(&x, &list)) return 1;
    printf("%d\n", (int)(sizeof buf - x.bytesLeft));
    return 0;
}
