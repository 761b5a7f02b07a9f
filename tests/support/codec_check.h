// Encoding, decoding and golden cases for the structure codec tests.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "oracle.h"
#include "tq_fill.h"

// Encodes obj with codec into a fresh buffer; ok tells whether the codec
// succeeded (the bytes are those written until it stopped).
Bytes encode_with(xdrproc_t codec, void *obj, bool &ok);

// Decodes wire into obj (zero-filled by the caller); returns the codec's
// result and the bytes it left unread.
struct Decoded {
    bool ok;
    int left;
};
Decoded decode_with(xdrproc_t codec, const Bytes &wire, void *obj);

// The cases printed by a golden script under tests/golden (name -> bytes),
// run once per script with the test Python.
const std::map<std::string, Bytes> &golden_cases(const std::string &script);

// One case of a golden script; a missing case fails the test (empty bytes).
const Bytes &golden_case(const std::string &script, const std::string &name);

// One hand-built value of a codec's type, named after its golden case.
struct GoldenCase {
    const char *name;
    xdrproc_t codec;
    size_t size;
    std::function<void(void *)> build;  // fills a zero-filled block of size bytes
};

// The value encodes to want, want decodes completely, the decoded value
// encodes to want again, and both release cleanly.
void expect_golden_round_trip(const GoldenCase &c, const Bytes &want);

// The filler entry of a generated type, or null.
const TqFillType *fill_type(const std::string &name);

// For random values of the type: the encoding decodes back completely, and
// every shorter prefix of it fails to decode; each partial result is then
// released with the codec's free mode (leaks show under the sanitizers).
// With freeMayRefuse, free mode may return 0 on a partial result: a union
// without a tag 0 that decoding never reached refuses its zero tag in every
// mode (after releasing all that came before it).
void expect_truncations_fail(const TqFillType &type, uint64_t seed, int values, bool freeMayRefuse = false);

// Decodes wire with codec into a zero-filled block of size bytes: when
// within, it succeeds, reads every byte and encodes back to wire; otherwise
// (a tree nested past the decoding limit) it fails. What was decoded is
// released by free mode either way (leaks show under the sanitizers).
void expect_decoded_within(xdrproc_t codec, size_t size, const Bytes &wire, bool within);

// A zero-filled block of T released with free(), for decoding into.
template <class T> struct Block {
    Block() : p(static_cast<T *>(std::calloc(1, sizeof(T)))) {}
    ~Block() { std::free(p); }
    Block(const Block &) = delete;
    Block &operator=(const Block &) = delete;
    T *operator->() { return p; }
    T &operator*() { return *p; }
    T *p;
};
