// The MSG_* adapters of msg_cases.h for libtq (bench_messages.cpp and the floor).
#pragma once

#include "tq/gen/all.h"

#define MSG_MEM(x, buf, size, mode) slxdrmem_create(nullptr, x, buf, static_cast<unsigned>(size), mode)
#define MSG_USED(x) static_cast<unsigned>((x)->position - (x)->base)
#define MSG_FREE(codec, object) slxdr_free(nullptr, reinterpret_cast<xdrproc_t>(codec), object)
#define LEN(T, list) (list).count
#define VAL(T, list) (list).items
#define VALUE_U(value) (value).u
