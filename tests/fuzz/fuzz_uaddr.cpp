// Parses arbitrary text as a universal address for the udp and tcp network
// ids. An address that parses must print as a universal address that parses
// back to the same socket address, and that text must be canonical (the
// same text again after a second round).
#include <netinet/in.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "tq/netconfig.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"

namespace {

using fuzzsupport::check;
using fuzzsupport::new_state;

struct Setup {
    RPCState *state;
    netconfig *entries[2];
};

Setup &setup() {
    static Setup s = [] {
        Setup v{};
        v.state = new_state();
        v.entries[0] = slgetnetconfigent(v.state, "udp");
        v.entries[1] = slgetnetconfigent(v.state, "tcp");
        if (!v.state || !v.entries[0] || !v.entries[1]) std::abort();
        return v;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Setup &s = setup();
    if (size == 0) return 0;
    netconfig *nc = s.entries[data[0] & 1];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    netbuf *addr = sluaddr2taddr(s.state, nc, text.c_str());
    if (addr == nullptr) return 0;
    check(addr->len == sizeof(sockaddr_in) && addr->maxlen >= addr->len && addr->buf != nullptr);
    char *printed = sltaddr2uaddr(s.state, nc, addr);
    check(printed != nullptr);
    netbuf *again = sluaddr2taddr(s.state, nc, printed);
    check(again != nullptr && again->len == addr->len && std::memcmp(again->buf, addr->buf, addr->len) == 0);
    char *reprinted = sltaddr2uaddr(s.state, nc, again);
    check(reprinted != nullptr && std::strcmp(printed, reprinted) == 0);
    std::free(reprinted);
    std::free(printed);
    slnetdir_free(s.state, again, ND_ADDR);
    slnetdir_free(s.state, addr, ND_ADDR);
    return 0;
}
