/* Table of the generated wire types, for the oracle program. */
#ifndef ORACLE_TABLE_H
#define ORACLE_TABLE_H
#include <stddef.h>
#include <rpc/rpc.h>

struct oracle_type {
    const char *name;
    xdrproc_t codec;
    size_t size;
};

const struct oracle_type *oracle_find(const char *name);
#endif
