// Every interface record with its random filler, codec, release and copy,
// for the tests of the release and copy family (the table is generated).
#pragma once

#include <cstddef>

#include "tq/release.h"
#include "tq_fill.h"

struct TqReleaseType {
    const char *name;
    size_t size;
    void (*fill)(TqFill &, void *);
    xdrproc_t codec;
    void (*release)(void *, unsigned char);        // null: written by hand, of its own form
    unsigned (*copy)(void *, const void *);
    const char *reset;      // what a zero flag leaves: zero, tag, set (members) or none
    bool conditional;       // holds a member owned only under a condition
    bool normalises;        // a copy may hold another form of the same data
};
extern const TqReleaseType tq_release_types[];
extern const size_t tq_release_type_count;
