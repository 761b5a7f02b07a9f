/*
 * XDR streams and primitives (RFC 4506).
 *
 * Every codec of the library runs over an XDR stream in one of three modes:
 * XDR_ENCODE writes, XDR_DECODE reads (allocating with malloc where a pointer
 * is null), XDR_FREE releases what decoding allocated. Primitives and codecs
 * return 1 on success and 0 on failure; nothing is undone on failure, so a
 * partially decoded object is released by running the same codec in free
 * mode (slxdr_free).
 */
#ifndef TQ_XDR_H
#define TQ_XDR_H

#include <stddef.h>
#include <stdint.h>

#include "tq/export.h"
#include "tq/fwd.h"

TQ_BEGIN_DECLS


enum {
    XDR_ENCODE = 0,
    XDR_DECODE = 1,
    XDR_FREE = 2
};

/* A codec: (stream, object) -> 1 or 0. Typed codecs are cast to this. */
typedef int (*xdrproc_t)(XDR *, void *);

/* Operation table of a stream kind; every slot takes the stream first and
 * returns 1 on success, 0 on failure unless said otherwise. */
struct xdr_ops {
    int (*getlong)(XDR *, long *);
    int (*putlong)(XDR *, const long *);
    int (*getbytes)(XDR *, char *, unsigned int);
    int (*putbytes)(XDR *, const char *, unsigned int);
    /* position; all bits set when the stream has none */
    unsigned int (*getpos)(XDR *);
    int (*setpos)(XDR *, unsigned int);
    /* count contiguous bytes of the stream's own buffer, consumed, or null */
    int32_t *(*inline_)(XDR *, unsigned int);
    void (*destroy)(XDR *);
    int (*getint32)(XDR *, int32_t *);
    int (*putint32)(XDR *, const int32_t *);
};

/* The stream record. */
struct XDR {
    unsigned int mode;          /* XDR_ENCODE, XDR_DECODE or XDR_FREE */
    const struct xdr_ops *ops;
    char *position;             /* memory: next byte; record: its own record */
    char *base;                 /* memory: start of the buffer */
    int bytesLeft;              /* memory: bytes between position and end */
    RPCState *state;            /* owner; receives the primitives' log lines */
};

/* One arm of xdr_union: the table ends with an entry whose codec is null. */
struct xdr_discrim {
    int value;
    xdrproc_t proc;
};

/* Network object: counted bytes of at most 1024. */
struct netobj {
    unsigned int n_len;
    char *n_bytes;
};
typedef struct netobj netobj;

/* Decoding refuses structures nested deeper than this (pointers and arrays
 * inside each other), so that a hostile message cannot exhaust the stack.
 * The generated codecs count only the levels of types that can contain
 * themselves (qualifier trees); the array and pointer primitives count every
 * level. A level of a qualifier tree takes about 100 bytes of stack in
 * each walk of an optimised build, so the deepest accepted tree needs about
 * 400 KiB: it is coded on a 1 MiB thread stack, and a left-deep query of
 * 2,000 terms needs half of that. */
#define TQ_XDR_MAX_NESTING 4096

/* Streams. */

/* A memory stream over the caller's buffer of size bytes; the buffer stays
 * the caller's. */
TQ_API void slxdrmem_create(RPCState *state, XDR *xdrs, char *buffer,
                            unsigned int size, unsigned int mode) TQ_NOEXCEPT;
/* Runs codec(stream, object) in free mode with the given state: releases all
 * that decoding allocated inside object; the object block stays the caller's.
 * Returns the codec's result. */
TQ_API int slxdr_free(RPCState *state, xdrproc_t codec, void *object) TQ_NOEXCEPT;

/* Primitives. In free mode a primitive that owns nothing returns 1. In a mode
 * other than 0, 1 and 2 they return 0, except tq_xdr_void and the 64-bit
 * primitives (xdr_hyper, xdr_u_hyper, xdr_longlong_t, xdr_u_longlong_t),
 * which do nothing and return 1. */
TQ_API int tq_xdr_void(XDR *xdrs, void *unused) TQ_NOEXCEPT;
TQ_API int tq_xdr_int(XDR *xdrs, int *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_u_int(XDR *xdrs, unsigned int *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_enum(XDR *xdrs, int *value) TQ_NOEXCEPT;
/* A long travels as one 32-bit unit: the low 32 bits are sent; decoding
 * sign-extends (tq_xdr_long) or zero-extends (tq_xdr_u_long). */
TQ_API int tq_xdr_long(XDR *xdrs, long *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_u_long(XDR *xdrs, unsigned long *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_short(XDR *xdrs, short *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_u_short(XDR *xdrs, unsigned short *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_char(XDR *xdrs, char *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_u_char(XDR *xdrs, unsigned char *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_bool(XDR *xdrs, int *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_float(XDR *xdrs, float *value) TQ_NOEXCEPT;
TQ_API int tq_xdr_double(XDR *xdrs, double *value) TQ_NOEXCEPT;
TQ_API int xdr_hyper(XDR *xdrs, int64_t *value) TQ_NOEXCEPT;
TQ_API int xdr_u_hyper(XDR *xdrs, uint64_t *value) TQ_NOEXCEPT;
TQ_API int xdr_longlong_t(XDR *xdrs, long long *value) TQ_NOEXCEPT;
TQ_API int xdr_u_longlong_t(XDR *xdrs, unsigned long long *value) TQ_NOEXCEPT;
/* Not supported: encode and decode fail, free succeeds. */
TQ_API int xdr_quadruple(XDR *xdrs, long double *value) TQ_NOEXCEPT;

/* count bytes, zero-padded to a multiple of 4 on the wire. */
TQ_API int tq_xdr_opaque(XDR *xdrs, char *data, unsigned int count) TQ_NOEXCEPT;
/* Counted bytes of at most maximum; decoding allocates exactly count bytes
 * when *data is null; free releases *data and sets it to null. */
TQ_API int tq_xdr_bytes(XDR *xdrs, char **data, unsigned int *count,
                        unsigned int maximum) TQ_NOEXCEPT;
TQ_API int xdr_netobj(XDR *xdrs, struct netobj *object) TQ_NOEXCEPT;
/* Counted text of at most maximum characters (all bits set: no bound);
 * a null text encodes as empty; decoding allocates length + 1 bytes when
 * *text is null and stores the terminator; free releases *text. */
TQ_API int tq_xdr_string(XDR *xdrs, char **text, unsigned int maximum) TQ_NOEXCEPT;
TQ_API int xdr_wrapstring(XDR *xdrs, char **text) TQ_NOEXCEPT;
/* Counted array of at most maximum elements of elementSize bytes each;
 * decoding with a null *elements allocates a zero-filled block; free runs the
 * element codec on each element, releases the block and sets it to null. */
TQ_API int tq_xdr_array(XDR *xdrs, char **elements, unsigned int *count,
                        unsigned int maximum, unsigned int elementSize,
                        xdrproc_t elementCodec) TQ_NOEXCEPT;
/* A fixed array in place, no count on the wire. */
TQ_API int tq_xdr_vector(XDR *xdrs, char *elements, unsigned int count,
                         unsigned int elementSize, xdrproc_t elementCodec) TQ_NOEXCEPT;
/* Discriminant, then the storage by the first arm whose value matches, else
 * by the default codec; with no default an unknown discriminant fails. */
TQ_API int xdr_union(XDR *xdrs, int *discriminant, char *storage,
                     const struct xdr_discrim *arms, xdrproc_t defaultCodec) TQ_NOEXCEPT;
/* The object behind a pointer, with nothing on the wire for the pointer. */
TQ_API int xdr_reference(XDR *xdrs, char **object, unsigned int objectSize,
                         xdrproc_t codec) TQ_NOEXCEPT;
/* Optional object: a presence flag, then the object when present. */
TQ_API int tq_xdr_pointer(XDR *xdrs, char **object, unsigned int objectSize,
                          xdrproc_t codec) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
