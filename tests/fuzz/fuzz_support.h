// Shared by the fuzz targets (which link only the library): the check that
// turns a broken expectation into a finding, and a state of their own.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "tq/rpcstate.h"

namespace fuzzsupport {

inline void check(bool ok) {
    if (!ok) std::abort();
}

inline void *alloc_hook(size_t n, void *) { return n ? std::malloc(n) : nullptr; }
inline void free_hook(void *p, void *) { std::free(p); }

// A new state on the C allocator; aborts when none can be made.
inline RPCState *new_state() {
    TQRPCInit();
    RPCState *state = slrpc_init(nullptr, alloc_hook, free_hook, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
    check(state != nullptr);
    return state;
}

}  // namespace fuzzsupport
