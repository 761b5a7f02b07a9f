/*
 * Request and reply messages of application states, user verification and
 * user and group administration, definition export and import, menu
 * expansion and schema aliases, support files, localized values,
 * notification registration, external candidates and the client error
 * procedure, images, multiple fields and object change times, the plug-in
 * server protocol, the server's internal calls and the notification server
 * protocol. Every structure and codec is generated; this header gathers
 * them and says what a host must take care of.
 *
 * Messages with no identity of their sender. These carry no control block
 * with a password, or none at all, and so nothing proves who sent them; a
 * host must accept them only on a trusted channel between its own
 * processes, never on a transport that clients can reach:
 *
 * - the user and group administration requests TqCreateUser<N>In,
 *   TqDeleteUser<N>In, TqCreateGroup<N>In and TqDeleteGroup<N>In;
 * - the workflow-internal messages TqIWf*, the keyword messages
 *   TqIConvertKeyWordToValue12In/Out and TqICheckStringForKeyword12In/Out,
 *   and the socket bookkeeping messages TqDummyIn, TqSocketOnlyOut,
 *   TqSocketOnly2Out and TqGetListSocketIn;
 * - every message of the notification server protocol (Nts*);
 * - every message of the plug-in server protocol (TqEs*): its control
 *   blocks TqEsControlStruct and TqEsControlStruct4 name a user without a
 *   password.
 *
 * Messages that carry secrets. Free mode (slxdr_free) overwrites these
 * members with zeros before their storage is released; a host never traces
 * or logs them:
 *
 * - the password of TqCreateUser<N>In;
 * - the workflow lock (its key) of TqExport<N>In, from layout 10;
 * - the exchanged key blocks of TqEsKeyExchangeFinal<N>In/Out (and of the
 *   main protocol's TqKeyExchangeFinal<N>In/Out).
 *
 * TqEsGetEncryptInfo<N>In asks for server settings by item number, any
 * item: a host answers only the settings of the channel security and
 * refuses every password setting.
 *
 * The export reply (TqStatusBuffer<N>Out, bytes of the export) opens with
 * two words in network byte order, a compression flag and the length of
 * the uncompressed text. Both are the sender's claims: tq_export_header
 * (below) checks the header against the bytes that arrived; a reader of a
 * compressed text must still bound what it inflates by the length and
 * check that inflating gives exactly that many bytes.
 *
 * Calls without a request of their own use generic requests: GetImage the
 * name-and-mask request TqNameMask<N>In (from layout 14), GetObjectChangeTimes
 * the time-only list request TqGetListTimeOnly<N>In, FlushSQL (TqIFlushSQL)
 * the one-word TqDummyIn. TqILoadTQQualifierStruct12Out opens with its
 * qualifier, not with a control block: nothing may read its first words as
 * one. An optional character member (TqCntErrorProcIn, TqIAddTimedCall12In,
 * TqICheckStringForKeyword12In) sends the first character of its text only
 * and decodes into a terminated text of that character.
 */
#ifndef TQ_CALL_MESSAGES_H
#define TQ_CALL_MESSAGES_H

#include <stddef.h>

#include "tq/export.h"
#include "tq/gen/msg_app_state.h"
#include "tq/gen/msg_export.h"
#include "tq/gen/msg_image.h"
#include "tq/gen/msg_internal.h"
#include "tq/gen/msg_localized.h"
#include "tq/gen/msg_menu_expand.h"
#include "tq/gen/msg_multiple_fields.h"
#include "tq/gen/msg_notification.h"
#include "tq/gen/msg_notify_server.h"
#include "tq/gen/msg_plugin.h"
#include "tq/gen/msg_plugin_dbc.h"
#include "tq/gen/msg_schema_alias.h"
#include "tq/gen/msg_support_file.h"
#include "tq/gen/msg_user_admin.h"

TQ_BEGIN_DECLS

/* The header of an export reply's bytes (count bytes at bytes): stores the
 * compression flag and the length of the uncompressed text and returns 1
 * when the header arrived whole and, for an uncompressed text (flag 0), the
 * text it announces lies within the bytes after it; returns 0 otherwise
 * (and for a null argument), storing nothing. */
static inline int tq_export_header(const char *bytes, unsigned int count, unsigned int *flag,
                                   unsigned int *textLength) TQ_NOEXCEPT
{
    const unsigned char *b = (const unsigned char *)bytes;
    unsigned int f, n;
    if (bytes == NULL || flag == NULL || textLength == NULL || count < 8)
        return 0;
    f = (unsigned int)b[0] << 24 | (unsigned int)b[1] << 16 | (unsigned int)b[2] << 8 | b[3];
    n = (unsigned int)b[4] << 24 | (unsigned int)b[5] << 16 | (unsigned int)b[6] << 8 | b[7];
    if (f == 0 && n > count - 8)
        return 0;
    *flag = f;
    *textLength = n;
    return 1;
}

TQ_END_DECLS

#endif
