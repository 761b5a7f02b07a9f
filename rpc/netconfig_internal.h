// The built-in network configuration table, shared by the table walk and
// the NETPATH walk.
#pragma once

#include "tq/netconfig.h"

namespace tq::netconfig {

inline constexpr int kEntryCount = 3;

// Handle of the table walk: index of the next entry.
struct NetconfigHandle {
    int index;
};

// The table entry with that network id, or null.
struct netconfig *entry_by_netid(const char *netid);

// Number of a nettype name (case ignored): a null or empty name is
// _RPC_NETPATH, an unknown one _RPC_NONE.
int nettype_number(const char *name);

}  // namespace tq::netconfig
