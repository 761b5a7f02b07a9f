// XDR codecs of the rpcbind protocol (versions 3 and 4): registrations,
// address entries, their lists, indirect-call arguments and results, and
// transport addresses.
#include <cstdlib>
#include <cstring>

#include "rpc/rpcb_internal.h"
#include "rpc/xdr_internal.h"
#include "tq/rpcb.h"

namespace tq::rpcb {

bool code_string(XDR *xdrs, char **text) { return tq_xdr_string(xdrs, text, ~0u) != 0; }

}  // namespace tq::rpcb

namespace {

using tq::rpcb::code_string;

// Least wire size of one list element after its presence flag: a
// registration is two words and three (empty) texts, an address entry one
// word and four texts.
constexpr uint64_t kRpcbWire = 20;
constexpr uint64_t kRpcbEntryWire = 20;

}  // namespace

extern "C" {

int xdr_rpcb(XDR *xdrs, struct rpcb *record) noexcept {
    if (!xdrs || !record) return 0;
    return tq::code_unit(xdrs, &record->r_prog) && tq::code_unit(xdrs, &record->r_vers) &&
           code_string(xdrs, &record->r_netid) && code_string(xdrs, &record->r_addr) &&
           code_string(xdrs, &record->r_owner);
}

int xdr_rpcblist_ptr(XDR *xdrs, rpcblist_ptr *list) noexcept {
    if (!xdrs || !list) return 0;
    return tq::rpcb::code_list<rpcblist, &rpcblist::rpcb_map, &rpcblist::rpcb_next>(
        xdrs, list, xdr_rpcb, kRpcbWire);
}

int xdr_rpcblist(XDR *xdrs, rpcblist **list) noexcept { return xdr_rpcblist_ptr(xdrs, list); }

int xdr_rpcb_entry(XDR *xdrs, struct rpcb_entry *entry) noexcept {
    if (!xdrs || !entry) return 0;
    return code_string(xdrs, &entry->r_maddr) && code_string(xdrs, &entry->r_nc_netid) &&
           tq::code_unit(xdrs, &entry->r_nc_semantics) &&
           code_string(xdrs, &entry->r_nc_protofmly) && code_string(xdrs, &entry->r_nc_proto);
}

int xdr_rpcb_entry_list_ptr(XDR *xdrs, rpcb_entry_list_ptr *list) noexcept {
    if (!xdrs || !list) return 0;
    return tq::rpcb::code_list<rpcb_entry_list, &rpcb_entry_list::rpcb_entry_map,
                               &rpcb_entry_list::rpcb_entry_next>(xdrs, list, xdr_rpcb_entry,
                                                                  kRpcbEntryWire);
}

int xdr_rpcb_rmtcallargs(XDR *xdrs, struct rpcb_rmtcallargs *args) noexcept {
    if (!xdrs || !args) return 0;
    return tq::rpcb::code_callargs(xdrs, &args->prog, &args->arglen, args->args_ptr,
                                   args->xdr_args);
}

int xdr_rpcb_rmtcallres(XDR *xdrs, struct rpcb_rmtcallres *results) noexcept {
    if (!xdrs || !results) return 0;
    if (!code_string(xdrs, &results->addr)) return 0;
    return tq::rpcb::code_callres(xdrs, &results->resultslen, results->results_ptr,
                                  results->xdr_results);
}

int xdr_netbuf(XDR *xdrs, struct netbuf *address) noexcept {
    if (!xdrs || !address) return 0;
    if (xdrs->mode != XDR_DECODE) {
        if (!tq::code_unit(xdrs, &address->maxlen)) return 0;
        return tq_xdr_bytes(xdrs, &address->buf, &address->len, address->maxlen);
    }
    uint32_t wireCapacity = 0;
    if (!tq::get_unit(xdrs, &wireCapacity)) return 0;
    // A buffer of the caller's holds at most its own capacity, whatever the
    // peer claims; one allocated here is exactly as large as the bytes.
    bool ours = address->buf == nullptr;
    uint32_t bound = ours || wireCapacity < address->maxlen ? wireCapacity : address->maxlen;
    if (!tq_xdr_bytes(xdrs, &address->buf, &address->len, bound)) return 0;
    address->maxlen = ours ? address->len : address->maxlen;
    return 1;
}

}  // extern "C"

namespace tq::rpcb {

bool code_words(XDR *xdrs, uint32_t *words, uint32_t count) {
    switch (xdrs->mode) {
    case XDR_ENCODE:
    case XDR_DECODE: return xdr_code_units(xdrs, reinterpret_cast<char *>(words), count);
    case XDR_FREE: return true;
    default: return false;
    }
}

bool code_callargs(XDR *xdrs, uint32_t *header, uint32_t *arglen, void *argsPtr,
                   xdrproc_t codec) {
    // program, version, procedure lie side by side in both records.
    if (!code_words(xdrs, header, 3)) return false;
    switch (xdrs->mode) {
    case XDR_ENCODE: {
        if (!codec || !xdrs->ops || !xdrs->ops->getpos || !xdrs->ops->setpos) return false;
        unsigned int lengthAt = xdrs->ops->getpos(xdrs);
        uint32_t placeholder = 0;
        if (lengthAt == ~0u || !put_unit(xdrs, placeholder)) return false;
        unsigned int argsAt = xdrs->ops->getpos(xdrs);
        if (!codec(xdrs, argsPtr)) return false;
        unsigned int end = xdrs->ops->getpos(xdrs);
        if (argsAt == ~0u || end == ~0u || end < argsAt) return false;
        *arglen = end - argsAt;
        if (!xdrs->ops->setpos(xdrs, lengthAt) || !put_unit(xdrs, *arglen)) return false;
        return xdrs->ops->setpos(xdrs, end) != 0;
    }
    case XDR_DECODE:
        if (!get_unit(xdrs, arglen) || !xdr_wire_can_hold(xdrs, *arglen)) return false;
        return !codec || codec(xdrs, argsPtr);
    case XDR_FREE:
        return !codec || codec(xdrs, argsPtr);
    default:
        return false;
    }
}

bool code_callres(XDR *xdrs, uint32_t *resultslen, void *resultsPtr, xdrproc_t codec) {
    if (!code_unit(xdrs, resultslen)) return false;
    if (xdrs->mode == XDR_DECODE && !xdr_wire_can_hold(xdrs, *resultslen)) return false;
    return !codec || codec(xdrs, resultsPtr);
}

}  // namespace tq::rpcb
