/* Everything libtq offers its host. */
#ifndef TQ_TQ_H
#define TQ_TQ_H

#include "tq/xdr.h"
#include "tq/rpcstate.h"
#include "tq/tli.h"
#include "tq/codec.h"
#include "tq/status.h"
#include "tq/compress.h"
#include "tq/os.h"
#include "tq/xml_encoding.h"
#include "tq/currency_text.h"
#include "tq/mail.h"
#include "tq/date_parse.h"
#include "tq/gen/all.h"

#endif
