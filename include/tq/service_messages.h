/*
 * Request and reply messages of the service calls: generic lists, groups
 * and roles, admin extensions, process execution and status buffers, server
 * and full-text information, containers, cancel, signals and form caches,
 * active-link run-time services and XML entry calls, bulk entry, currency
 * ratios, entry points, entry blocks, service entry, cache events, the
 * workflow debugger and multi-schema queries. Every structure and codec is
 * generated; this header gathers them and says what a host must take care
 * of.
 *
 * Messages that carry secrets or run something:
 *
 * - TqGetListGroup<N>In (from layout 8) and TqGetListRole<N>In carry the
 *   password of the user whose groups or roles are asked for. A host must
 *   authorise the caller for that user and never trace or log the
 *   password; the codecs pass it unchanged.
 * - TqExecuteProcess<N>In carries a command line that the server is asked to
 *   run, and TqExecuteProcessForActiveLink<N>In asks for the process an
 *   active link names. A host must authorise the caller for it, run it only
 *   as its own policy allows, and never trace the command line.
 * - Every element of TqBulkEntry<N>In is a complete entry request with its
 *   own control block, and so its own user and password: a host must
 *   authorise each element by its own block (not by the batch's) and never
 *   trace the elements.
 *
 * Replies held in memory only (no codec; the host fills them for the
 * in-process calls and the caller takes over their lists):
 *
 * - TqGetListEntryWithMultiSchemaFields14Out and ...17Out: the control
 *   block, a pointer to the list record of the rows found (cells of a field
 *   reference and a value; function references in layout 17), the number of
 *   matches and the status list.
 * - TqGetListEntryWithFields12Out: the control block, a pointer to the list
 *   record of the entries found with their field values, the number of
 *   matches and the status list.
 * - TqGetEntryBLOB12Out: the control block, the byte count and bytes of the
 *   large object, and the status list.
 *
 * Decoded counted bytes are followed by a terminator that their length does
 * not count, so that a counted text may be used as a C text.
 */
#ifndef TQ_SERVICE_MESSAGES_H
#define TQ_SERVICE_MESSAGES_H

#include "tq/gen/container.h"
#include "tq/gen/msg_admin.h"
#include "tq/gen/msg_bulk.h"
#include "tq/gen/msg_container.h"
#include "tq/gen/msg_debugger.h"
#include "tq/gen/msg_entry.h"
#include "tq/gen/msg_entry_point.h"
#include "tq/gen/msg_list.h"
#include "tq/gen/msg_multi_schema.h"
#include "tq/gen/msg_server_info.h"
#include "tq/gen/msg_signal.h"
#include "tq/gen/msg_xml.h"

#endif
