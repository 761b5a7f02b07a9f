/* Everything libtq offers its host: every public header. */
#ifndef TQ_TQ_H
#define TQ_TQ_H

#include "tq/export.h"
#include "tq/fwd.h"

/* XDR streams and codecs */
#include "tq/xdr.h"
#include "tq/xdr_rec.h"
#include "tq/codec.h"

/* The RPC runtime: per-thread state, TLI layer, clients, servers, rpcbind */
#include "tq/rpcstate.h"
#include "tq/tli.h"
#include "tq/netconfig.h"
#include "tq/auth.h"
#include "tq/rpc_msg.h"
#include "tq/clnt.h"
#include "tq/clnt_create.h"
#include "tq/svc.h"
#include "tq/svc_create.h"
#include "tq/rpcb.h"
#include "tq/rpc_soc.h"

/* Code sets, multibyte strings and conversions */
#include "tq/codeset.h"
#include "tq/mbstring.h"
#include "tq/convert.h"

/* The client interface: status lists, interface records, wire types */
#include "tq/status.h"
#include "tq/entry.h"
#include "tq/release.h"
#include "tq/field.h"
#include "tq/service_messages.h"
#include "tq/call_messages.h"

/* The in-process server API */
#include "tq/tqi.h"

/* Platform services: compression, OS wrappers, XML declarations, currency text,
   mail encodings, dates */
#include "tq/compress.h"
#include "tq/os.h"
#include "tq/xml_encoding.h"
#include "tq/currency_text.h"
#include "tq/mail.h"
#include "tq/date_parse.h"

/* Wire types generated from the IDL */
#include "tq/gen/all.h"

/* Security: password forms, hashes, keys and channel encryption */
#include "tq/security.h"

/* Layout converters and in-place list conversions. */
#include "tq/layout_convert.h"
#include "tq/text_lists.h"

#endif
