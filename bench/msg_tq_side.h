// libtq's side of the message benchmark cases (msg_cases.h): how a list, a
// union, counted bytes and a counted name are reached in its structures.
#pragma once

#include <cstdio>

#include "tq/gen/all.h"

#define MSG_MEM(x, buf, size, mode) slxdrmem_create(nullptr, x, buf, static_cast<unsigned>(size), mode)
#define MSG_USED(x) static_cast<unsigned>((x)->position - (x)->base)
#define MSG_FREE(codec, object) slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(codec), object)
#define LEN(T, list) (list).count
#define VAL(T, list) (list).items
#define VALUE_U(value) (value).u
#define UNION_U(T, value) (value).u
#define SET_BYTES(record, member, s) \
    ((record).member##Length = static_cast<unsigned>((s).size()), (record).member = msgbench::dup(s))
#define SET_NAME15(array, s) std::snprintf(array, sizeof(array), "%s", s)
