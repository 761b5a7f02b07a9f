/*
 * ONC RPC authenticators: the opaque authenticator of call and reply
 * headers and the AUTH_NONE handle, the only flavour the runtime offers.
 */
#ifndef TQ_AUTH_H
#define TQ_AUTH_H

#include <stdint.h>

#include "tq/export.h"
#include "tq/fwd.h"
#include "tq/xdr.h"

TQ_BEGIN_DECLS

/* Largest body of a credential or verifier. */
#define MAX_AUTH_BYTES 400

/* Flavour of the null authenticator. */
#define AUTH_NONE 0

/* A credential or verifier: flavour and counted body. When decoding, a null
 * body gets a block of exactly the body's length from malloc; a non-null body
 * is a receive area of at least MAX_AUTH_BYTES bytes. */
struct opaque_auth {
    int32_t oa_flavor;
    char *oa_base;
    uint32_t oa_length;
};

/* An 8-byte key block. */
union des_block {
    struct {
        uint32_t high;
        uint32_t low;
    } key;
    char c[8];
};
typedef union des_block des_block;

typedef struct AUTH AUTH;

/* Operations of an authenticator, in slot order. */
struct auth_ops {
    void (*ah_nextverf)(AUTH *);
    /* Writes the credential and verifier to the stream; 1 or 0. */
    int (*ah_marshal)(AUTH *, XDR *);
    /* Checks a reply's verifier; 1 when it is accepted. */
    int (*ah_validate)(AUTH *, struct opaque_auth *);
    /* Renews the credential after an authentication error; 1 when done. */
    int (*ah_refresh)(AUTH *, void *);
    void (*ah_destroy)(AUTH *);
};

/* An authenticator handle. */
struct AUTH {
    struct opaque_auth ah_cred;
    struct opaque_auth ah_verf;
    const struct auth_ops *ah_ops;
};

#define AUTH_NEXTVERF(auth) ((*((auth)->ah_ops->ah_nextverf))(auth))
#define AUTH_MARSHALL(auth, xdrs) ((*((auth)->ah_ops->ah_marshal))(auth, xdrs))
#define AUTH_VALIDATE(auth, verf) ((*((auth)->ah_ops->ah_validate))(auth, verf))
#define AUTH_REFRESH(auth, arg) ((*((auth)->ah_ops->ah_refresh))(auth, arg))
#define AUTH_DESTROY(auth) ((*((auth)->ah_ops->ah_destroy))(auth))

/* The flavour, then the body as counted bytes of at most MAX_AUTH_BYTES. */
TQ_API int xdr_opaque_auth(XDR *xdrs, struct opaque_auth *auth) TQ_NOEXCEPT;
/* 8 opaque bytes. */
TQ_API int xdr_des_block(XDR *xdrs, des_block *block) TQ_NOEXCEPT;

/* The state's AUTH_NONE handle, made on first use; later calls return the
 * same handle. The state owns it (slrpc_quit releases it; its destroy
 * operation does nothing). Null for a null state or when memory runs out. */
TQ_API AUTH *slauthnone_create(RPCState *state) TQ_NOEXCEPT;

/* The shared constant null authenticator (flavour 0, no body, length 0). */
TQ_API const struct opaque_auth *_null_auth_func(RPCState *state) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
