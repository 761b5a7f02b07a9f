// The NETPATH walk: the transports the NETPATH variable names, in its
// order, or the visible transports of the table when it is not set.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rpc/netconfig_internal.h"
#include "tq/netconfig.h"

namespace tq::netconfig {
namespace {

constexpr uint32_t kValidMark = 0xF00D;

// An entry handed out by the walk.
struct Handed {
    Handed *next;
    struct netconfig *entry;
};

struct NetpathHandle {
    uint32_t mark;              // kValidMark while the handle is valid
    void *config;               // table walk; null while NETPATH is set
    char *cursor;               // next unread character of the copy
    char *value;                // private copy of NETPATH; null when unset
    Handed *handed;
};

NetpathHandle *valid(void *handle) {
    auto *h = static_cast<NetpathHandle *>(handle);
    if (!h || h->mark != kValidMark) {
        errno = EINVAL;
        return nullptr;
    }
    return h;
}

// The next network id of the copy, unescaped in place: a backslash takes
// the next character literally. Null at the end of the value.
char *next_id(NetpathHandle *h) {
    char *at = h->cursor;
    if (!at || !*at) return nullptr;
    char *id = at;
    char *out = at;
    while (*at && *at != ':') {
        if (*at == '\\' && at[1]) ++at;
        *out++ = *at++;
    }
    if (*at == ':') ++at;
    *out = '\0';  // at or before the separator already passed
    h->cursor = at;
    return id;
}

bool record(NetpathHandle *h, struct netconfig *entry) {
    auto *node = static_cast<Handed *>(std::malloc(sizeof(Handed)));
    if (!node) return false;
    *node = Handed{h->handed, entry};
    h->handed = node;
    return true;
}

}  // namespace
}  // namespace tq::netconfig

using namespace tq::netconfig;

extern "C" {

void *slsetnetpath(RPCState *state) noexcept {
    auto *h = static_cast<NetpathHandle *>(std::calloc(1, sizeof(NetpathHandle)));
    if (!h) return nullptr;
    const char *netpath = std::getenv(slNETPATH());
    if (netpath) {
        size_t n = std::strlen(netpath);
        h->value = static_cast<char *>(std::malloc(n + 1));
        if (!h->value) {
            std::free(h);
            return nullptr;
        }
        std::memcpy(h->value, netpath, n + 1);
        h->cursor = h->value;
    } else {
        h->config = slsetnetconfig(state);
        if (!h->config) {
            std::free(h);
            return nullptr;
        }
    }
    h->mark = kValidMark;
    return h;
}

struct netconfig *slgetnetpath(RPCState *state, void *handle) noexcept {
    NetpathHandle *h = valid(handle);
    if (!h) return nullptr;
    struct netconfig *entry = nullptr;
    if (h->value) {
        while (char *id = next_id(h)) {
            entry = entry_by_netid(id);
            if (entry) break;
        }
    } else {
        while ((entry = slgetnetconfig(state, h->config)) && !(entry->nc_flag & NC_VISIBLE)) {
        }
    }
    if (!entry) return nullptr;
    if (!record(h, entry)) {
        errno = ENOMEM;
        return nullptr;
    }
    return entry;
}

int slendnetpath(RPCState *state, void *handle) noexcept {
    NetpathHandle *h = valid(handle);
    if (!h) return -1;
    while (Handed *node = h->handed) {
        h->handed = node->next;
        std::free(node);
    }
    if (h->config) slendnetconfig(state, h->config);
    std::free(h->value);
    h->mark = 0;
    std::free(h);
    return 0;
}

}  // extern "C"
