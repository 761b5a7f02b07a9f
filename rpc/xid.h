// Transaction ids of ONC RPC calls.
#pragma once

#include <cstdint>

namespace tq {

// An unpredictable 32-bit value from the kernel's random source, for the
// first transaction id of a client (later calls may count up from it), so
// that an off-path peer cannot guess the ids of replies it would forge.
uint32_t random_xid();

}  // namespace tq
