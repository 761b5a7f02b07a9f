// Random valid values of the generated wire types, for round-trip tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <type_traits>

#include "tq/gen/all.h"

class TqFill {
public:
    explicit TqFill(uint64_t seed) : rng_(seed) {}

    // Nesting guard: beyond the limit lists are empty and options absent,
    // so that recursive types stay finite.
    struct Depth {
        explicit Depth(TqFill &f) : f_(f) { ++f_.depth_; }
        ~Depth() { --f_.depth_; }
        TqFill &f_;
    };

    template <class T> void scalar(T &v) {
        if constexpr (std::is_floating_point_v<T>) {
            v = static_cast<T>(std::uniform_real_distribution<double>(-1e6, 1e6)(rng_));
        } else {
            uint64_t r = rng_();
            std::memcpy(&v, &r, sizeof v);
        }
    }
    void bytes(char *p, size_t n) {
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<char>(rng_());
    }
    // A terminated text of at most bound characters (0: no bound) from the C
    // allocator, or null now and then (sent as empty).
    char *text(unsigned bound);
    // A text inside an array of size bytes: at most bound characters, then a
    // terminator and leftover bytes.
    void inplace_text(char *array, size_t size, unsigned bound);
    // Counted bytes of at most bound (0: no bound).
    char *blob(unsigned bound, unsigned *length);
    unsigned count(unsigned bound);
    // The count the next call of count() returns (lists that must hold as
    // many elements as another).
    void next_count(unsigned n) { forced_ = n, has_forced_ = true; }
    bool present();
    unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }
    template <class T> T one_of(std::initializer_list<T> values) {
        return values.begin()[pick(static_cast<unsigned>(values.size()))];
    }
    // A discriminant that none of the values take.
    unsigned none_of(std::initializer_list<long long> values);
    template <class T> T *alloc() { return static_cast<T *>(std::calloc(1, sizeof(T))); }
    template <class T> T *alloc_array(unsigned n) { return static_cast<T *>(std::calloc(n, sizeof(T))); }

private:
    std::mt19937_64 rng_;
    int depth_ = 0;
    unsigned forced_ = 0;
    bool has_forced_ = false;
};

struct TqFillType {
    const char *name;
    size_t size;
    void (*fill)(TqFill &, void *);
    xdrproc_t codec;
};
extern const TqFillType tq_fill_types[];
extern const size_t tq_fill_type_count;

#include "fill_decls.h"
