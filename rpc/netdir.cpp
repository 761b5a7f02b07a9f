// The network directory: a host's rpcbind address, and universal addresses
// (RFC 1833) of IPv4 socket addresses.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tq/netconfig.h"

namespace {

constexpr uint16_t kRpcbindPort = 111;
constexpr size_t kLookupBufferSize = 8192;
constexpr unsigned int kInetAddrSize = sizeof(sockaddr_in);

// The result of slnetdir_getbyname: list, netbuf and address in one block.
struct AddrListBlock {
    nd_addrlist list;
    netbuf address;
    sockaddr_in sin;
};

// The result of sluaddr2taddr: netbuf and address in one block.
struct AddrBlock {
    netbuf address;
    sockaddr_in sin;
};

int fail(RPCState *state, int error) {
    if (state) state->netdirError = error;
    return error;
}

// A dotted address in one of the forms inet_aton reads, and nothing else.
bool parse_dotted(const char *host, in_addr *out) {
    for (const char *p = host; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p)) && *p != '.' && *p != 'x' && *p != 'X')
            return false;
    return inet_aton(host, out) != 0;
}

bool digits_and_dots(const char *text) {
    for (const char *p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.') return false;
    return true;
}

bool look_up(const char *host, in_addr *out) {
    hostent entry{};
    hostent *found = nullptr;
    int herr = 0;
    char *work = static_cast<char *>(std::malloc(kLookupBufferSize));
    if (!work) return false;
    bool ok = gethostbyname_r(host, &entry, work, kLookupBufferSize, &found, &herr) == 0 && found &&
              found->h_addrtype == AF_INET && found->h_length == 4 && found->h_addr_list &&
              found->h_addr_list[0];
    if (ok) std::memcpy(out, found->h_addr_list[0], 4);
    std::free(work);
    return ok;
}

}  // namespace

extern "C" {

int slnetdir_getbyname(RPCState *state, const struct netconfig *, const struct nd_hostserv *hostserv,
                       struct nd_addrlist **out) noexcept {
    if (out) *out = nullptr;
    if (!hostserv || !hostserv->h_host || !out) return fail(state, ND_NOHOST);
    if (!hostserv->h_serv || std::strcmp(hostserv->h_serv, "rpcbind") != 0)
        return fail(state, ND_NOSERV);

    const char *host = hostserv->h_host;
    in_addr address{};
    if (std::strcmp(host, HOST_BROADCAST) == 0) {
        address.s_addr = htonl(INADDR_BROADCAST);
    } else if (std::isdigit(static_cast<unsigned char>(host[0])) && parse_dotted(host, &address)) {
        // a dotted address needs no lookup
    } else if (std::isdigit(static_cast<unsigned char>(host[0])) && digits_and_dots(host)) {
        return fail(state, ND_NOHOST);  // dotted, but no address
    } else if (!look_up(host, &address)) {
        return fail(state, ND_NOHOST);
    }

    auto *block = static_cast<AddrListBlock *>(std::calloc(1, sizeof(AddrListBlock)));
    if (!block) return fail(state, ND_NOHOST);
    block->sin.sin_family = AF_INET;
    block->sin.sin_port = htons(kRpcbindPort);
    block->sin.sin_addr = address;
    block->address = netbuf{kInetAddrSize, kInetAddrSize, reinterpret_cast<char *>(&block->sin)};
    block->list.n_cnt = 1;
    block->list.n_addrs = &block->address;
    *out = &block->list;
    if (state) state->netdirError = ND_OK;
    return ND_OK;
}

void slnetdir_free(RPCState *, void *block, int) noexcept { std::free(block); }

int slnetdir_options(RPCState *state, const struct netconfig *, int option, int, void *) noexcept {
    if (option == ND_SET_BROADCAST) return 0;
    return fail(state, ND_NOCTRL);
}

const char *slnetdir_sperror(RPCState *state) noexcept {
    switch (state ? state->netdirError : -1) {
    case ND_NOHOST: return "No such hostname";
    case ND_NOSERV: return "No such service";
    case ND_NOCTRL: return "Unknown option";
    default: return "Unknown error";
    }
}

char *sltaddr2uaddr(RPCState *, const struct netconfig *, const struct netbuf *address) noexcept {
    if (!address || !address->buf || address->maxlen < kInetAddrSize) return nullptr;
    sockaddr_in sin;
    std::memcpy(&sin, address->buf, sizeof sin);
    const auto *a = reinterpret_cast<const unsigned char *>(&sin.sin_addr);
    const auto *port = reinterpret_cast<const unsigned char *>(&sin.sin_port);
    char text[32];
    int n = std::snprintf(text, sizeof text, "%u.%u.%u.%u.%u.%u", a[0], a[1], a[2], a[3], port[0],
                          port[1]);
    char *copy = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
    if (copy) std::memcpy(copy, text, static_cast<size_t>(n) + 1);
    return copy;
}

struct netbuf *sluaddr2taddr(RPCState *, const struct netconfig *, const char *uaddr) noexcept {
    if (!uaddr) return nullptr;
    unsigned char parts[6];
    const char *p = uaddr;
    for (int i = 0; i < 6; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return nullptr;
        unsigned int value = 0;  // only the low eight bits count
        while (std::isdigit(static_cast<unsigned char>(*p))) value = (value * 10 + static_cast<unsigned>(*p++ - '0')) & 0xFF;
        parts[i] = static_cast<unsigned char>(value);
        if (i < 5) {
            if (*p != '.') return nullptr;
            ++p;
        }
    }
    if (*p != '\0') return nullptr;

    auto *block = static_cast<AddrBlock *>(std::calloc(1, sizeof(AddrBlock)));
    if (!block) return nullptr;
    block->sin.sin_family = AF_INET;
    std::memcpy(&block->sin.sin_addr, parts, 4);
    std::memcpy(&block->sin.sin_port, parts + 4, 2);
    block->address = netbuf{kInetAddrSize, kInetAddrSize, reinterpret_cast<char *>(&block->sin)};
    return &block->address;
}

}  // extern "C"
