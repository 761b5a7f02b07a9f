// XDR codecs of the portmap protocol (version 2): mappings, their list and
// the indirect-call arguments and results.
#include "rpc/rpcb_internal.h"
#include "tq/rpcb.h"

namespace {

// Least wire size of one mapping: four words.
constexpr uint64_t kPmapWire = 16;

}  // namespace

extern "C" {

int tq_xdr_pmap(XDR *xdrs, struct pmap *mapping) noexcept {
    if (!xdrs || !mapping) return 0;
    static_assert(sizeof(struct pmap) == 16, "four words side by side");
    return tq::rpcb::code_words(xdrs, &mapping->pm_prog, 4);
}

int xdr_pmaplist_ptr(XDR *xdrs, struct pmaplist **list) noexcept {
    if (!xdrs || !list) return 0;
    return tq::rpcb::code_list<pmaplist, &pmaplist::pml_map, &pmaplist::pml_next>(
        xdrs, list, tq_xdr_pmap, kPmapWire);
}

int tq_xdr_pmaplist(XDR *xdrs, struct pmaplist **list) noexcept { return xdr_pmaplist_ptr(xdrs, list); }

int xdr_rmtcallargs(XDR *xdrs, struct rmtcallargs *args) noexcept {
    if (!xdrs || !args) return 0;
    return tq::rpcb::code_callargs(xdrs, &args->prog, &args->arglen, args->args_ptr,
                                   args->xdr_args);
}

int xdr_rmtcallres(XDR *xdrs, struct rmtcallres *results) noexcept {
    if (!xdrs || !results) return 0;
    if (!tq::code_unit(xdrs, &results->port)) return 0;
    return tq::rpcb::code_callres(xdrs, &results->resultslen, results->results_ptr,
                                  results->xdr_results);
}

}  // extern "C"
