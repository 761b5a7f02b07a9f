/* Stands in for a libtq.so.1 built without symbol versions: a host linked
 * against it records its references with no version, as hosts linked
 * against such a release did. It is never loaded; the test runs the host
 * against the real library. */
void rpc_version(void) {}
void slxdrmem_create(void) {}
void tq_xdr_int(void) {}
