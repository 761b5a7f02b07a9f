/*
 * Codec hooks: the one seam through which every structure and message codec
 * reaches the XDR primitives for strings, fixed opaque data and counted
 * bytes, and the guards around binary payloads.
 *
 * Every codec xdr_Tq<Type>(stream, object) encodes, decodes or releases
 * according to the stream's mode and returns 1 on success, 0 at the first
 * member that fails; nothing is undone on failure (release a partially
 * decoded object with slxdr_free and the same codec).
 */
#ifndef TQ_CODEC_H
#define TQ_CODEC_H

#include "tq/export.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

/* A counted text of at most maximum characters (~0u: no bound). Encoding a
 * null text sends an empty one; the caller's pointer stays null. */
TQ_API int Tq_xdr_string(XDR *xdrs, char **text, unsigned int maximum) TQ_NOEXCEPT;
/* size fixed bytes. */
TQ_API int Tq_xdr_opaque(XDR *xdrs, char *data, unsigned int size) TQ_NOEXCEPT;
/* Counted bytes of at most maximum; note the pointer comes before the
 * length here, while structures hold the length first. */
TQ_API int Tq_xdr_bytes(XDR *xdrs, char **data, unsigned int *length,
                        unsigned int maximum) TQ_NOEXCEPT;
/* Start and end of a byte payload that may carry binary data; both succeed
 * in every mode. */
TQ_API int xdr_TqsGuardOpaqueOn(XDR *xdrs, void *unused) TQ_NOEXCEPT;
TQ_API int xdr_TqsGuardOpaqueOff(XDR *xdrs, void *unused) TQ_NOEXCEPT;
/* The protocol version the codecs assume: 12. */
TQ_API int Tq_xdr_api_protocol_vers(void) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
