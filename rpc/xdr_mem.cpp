// The memory stream over a caller's buffer, the registry of readable-byte
// reporters of the stream kinds, and slxdr_free.
#include <atomic>
#include <cstring>
#include <mutex>

#include "rpc/xdr_internal.h"

namespace tq {
namespace {

int mem_getlong(XDR *xdrs, long *value) {
    if (mem_left(xdrs) < 4) return 0;
    *value = static_cast<long>(load_be32(xdrs->position));  // zero-extended
    mem_advance(xdrs, 4);
    return 1;
}

int mem_putlong(XDR *xdrs, const long *value) {
    if (mem_left(xdrs) < 4) return 0;
    store_be32(xdrs->position, static_cast<uint32_t>(*value));
    mem_advance(xdrs, 4);
    return 1;
}

int mem_getint32(XDR *xdrs, int32_t *value) {
    if (mem_left(xdrs) < 4) return 0;
    *value = static_cast<int32_t>(load_be32(xdrs->position));
    mem_advance(xdrs, 4);
    return 1;
}

int mem_putint32(XDR *xdrs, const int32_t *value) {
    if (mem_left(xdrs) < 4) return 0;
    store_be32(xdrs->position, static_cast<uint32_t>(*value));
    mem_advance(xdrs, 4);
    return 1;
}

int mem_getbytes(XDR *xdrs, char *dest, unsigned int count) {
    if (mem_left(xdrs) < count) return 0;
    if (count) std::memcpy(dest, xdrs->position, count);
    mem_advance(xdrs, count);
    return 1;
}

int mem_putbytes(XDR *xdrs, const char *src, unsigned int count) {
    if (mem_left(xdrs) < count) return 0;
    if (count) std::memcpy(xdrs->position, src, count);
    mem_advance(xdrs, count);
    return 1;
}

unsigned int mem_getpos(XDR *xdrs) {
    return static_cast<unsigned int>(xdrs->position - xdrs->base);
}

int mem_setpos(XDR *xdrs, unsigned int pos) {
    // The end of the buffer is position + bytes left; compare offsets so no
    // pointer beyond it is ever formed.
    uint64_t end = static_cast<uint64_t>(xdrs->position - xdrs->base) + mem_left(xdrs);
    if (pos > end) return 0;
    xdrs->position = xdrs->base + pos;
    xdrs->bytesLeft = static_cast<int>(static_cast<uint32_t>(end - pos));
    return 1;
}

int32_t *mem_inline(XDR *xdrs, unsigned int count) {
    if (mem_left(xdrs) < count) return nullptr;
    char *at = xdrs->position;
    mem_advance(xdrs, count);
    return reinterpret_cast<int32_t *>(at);
}

void mem_destroy(XDR *) {}

// Reporters of readable bytes by stream kind. Slots are filled once and never
// emptied; a reader sees either an empty slot or a complete entry.
struct AvailableEntry {
    std::atomic<const xdr_ops *> ops{nullptr};
    std::atomic<xdr_available_fn> fn{nullptr};
};
constexpr int kAvailableSlots = 8;
constinit AvailableEntry g_available[kAvailableSlots];
// Serialises registrations; readers take no lock.
constinit std::mutex g_availableWriters;

}  // namespace

}  // namespace tq

extern "C" constinit const xdr_ops tq_xdrmem_ops = {
    tq::mem_getlong, tq::mem_putlong, tq::mem_getbytes, tq::mem_putbytes, tq::mem_getpos,
    tq::mem_setpos,  tq::mem_inline,  tq::mem_destroy,  tq::mem_getint32, tq::mem_putint32,
};

namespace tq {

bool xdr_register_available(const xdr_ops *ops, xdr_available_fn fn) {
    if (ops == nullptr || fn == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_availableWriters);
    for (auto &slot : g_available) {
        const xdr_ops *cur = slot.ops.load(std::memory_order_relaxed);
        if (cur == ops) {
            slot.fn.store(fn, std::memory_order_release);
            return true;
        }
        if (cur == nullptr) {
            // The function goes in before the table, so a reader that finds
            // the table also finds its function.
            slot.fn.store(fn, std::memory_order_relaxed);
            slot.ops.store(ops, std::memory_order_release);
            return true;
        }
    }
    return false;
}

long long xdr_bytes_available(XDR *xdrs) {
    if (xdrs->ops == &xdrmem_ops) return mem_left(xdrs);
    for (auto &slot : g_available) {
        const xdr_ops *cur = slot.ops.load(std::memory_order_acquire);
        if (cur == nullptr) break;
        if (cur == xdrs->ops) {
            xdr_available_fn fn = slot.fn.load(std::memory_order_acquire);
            return fn ? fn(xdrs) : -1;
        }
    }
    return -1;
}

}  // namespace tq

extern "C" {

TQ_API void slxdrmem_create(RPCState *state, XDR *xdrs, char *buffer, unsigned int size,
                            unsigned int mode) noexcept {
    if (xdrs == nullptr) return;
    xdrs->mode = mode;
    xdrs->ops = &tq::xdrmem_ops;
    xdrs->position = buffer;
    xdrs->base = buffer;
    // A missing buffer holds nothing.
    xdrs->bytesLeft = buffer ? static_cast<int>(size) : 0;
    xdrs->state = state;
}

// For the generated codecs (model/wire_walk.h).
int tq_xdr_wire_can_hold(XDR *xdrs, uint64_t wireBytes) noexcept {
    return tq::xdr_wire_can_hold(xdrs, wireBytes) ? 1 : 0;
}

void tq_xdr_log_oom(XDR *xdrs, const char *what) noexcept { tq::xdr_log_oom(xdrs, what); }

void tq_copy_long(char *dst, const char *src, size_t n) noexcept { std::memcpy(dst, src, n); }

TQ_API int slxdr_free(RPCState *state, xdrproc_t codec, void *object) noexcept {
    if (codec == nullptr) return 0;
    XDR xdrs;
    slxdrmem_create(state, &xdrs, nullptr, 0, XDR_FREE);
    return codec(&xdrs, object);
}

}  // extern "C"
