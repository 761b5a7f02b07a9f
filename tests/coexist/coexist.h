/* The two halves of a host that has libtq and libtirpc in one process. */
#ifndef TQ_TEST_COEXIST_H
#define TQ_TEST_COEXIST_H

/* A libtirpc client calls a libtirpc server of this process over loopback
 * TCP: 0 on success. */
int tirpc_round_trip(void);

/* A libtq client calls a libtq server of this process over loopback TCP
 * and UDP: 0 on success. With TQ_COEXIST_DLOPEN the library is opened with
 * dlopen(RTLD_LOCAL) first and every libtq name is looked up in it. */
int tq_round_trip(void);

#endif
