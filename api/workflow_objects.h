// What the calls on filters and active links share: the workflow
// connection into and out of its text-string form, texts handed to the
// caller with their bound, and lists whose wire and interface records
// differ only in name.
#ifndef TQ_API_WORKFLOW_OBJECTS_H
#define TQ_API_WORKFLOW_OBJECTS_H

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "api/frame.h"
#include "api/reply_texts.h"
#include "model/status_numbers.h"
#include "tq/entry.h"
#include "tq/rpcstate.h"
#include "tq/text_lists.h"

namespace tq::api {

inline char *text_ref(const char *text) { return const_cast<char *>(text); }

// An inline name of the reply copied into the caller's buffer of the same
// size, always terminated.
template <size_t N>
void put_inline_name(char *target, const char (&source)[N]) {
    if (target == nullptr) return;
    const size_t length = strnlen(source, N - 1);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

// A counted text of the reply handed to the caller as a terminated text
// (the reply's member ends empty). A text the host did not terminate
// within its count is copied with one byte more; a text that cannot be
// copied is not handed out (null).
inline char *take_counted_text(unsigned &length, char *&bytes) {
    char *text = bytes;
    const unsigned count = length;
    bytes = nullptr;
    length = 0;
    if (text == nullptr || (count != 0 && std::memchr(text, '\0', count) != nullptr)) return text;
    auto *terminated = static_cast<char *>(std::malloc(size_t{count} + 1));
    if (terminated != nullptr) {
        std::memcpy(terminated, text, count);
        terminated[count] = '\0';
    }
    std::free(text);
    return terminated;
}

// Moves a reply member into an interface record of the same layout and
// clears the member.
template <class Target, class Source>
void move_as(Target *target, Source *source) {
    static_assert(sizeof(Target) == sizeof(Source) && std::is_trivially_copyable_v<Source>);
    if (target != nullptr) std::memcpy(static_cast<void *>(target), source, sizeof(Target));
    else return;
    std::memset(static_cast<void *>(source), 0, sizeof(Source));
}
// A reply member moved to the caller when the caller asked for it.
template <class List>
void move_list(List *target, List *source) {
    if (target != nullptr) move_out(target, source);
}

// A status entry for a conversion's non-zero result (103, 154), the call
// going on.
inline void add_conversion_entry(TQStatusList *status, unsigned code) {
    if (code != 0) TQAddErrorMessage(status, status::kError, static_cast<int>(code), nullptr);
}

// The reply's connection (text-string form) handed to the caller as a
// connection of name lists; a failed conversion adds its entry and hands
// over the (then empty) connection.
inline void take_connection(TQWorkflowConnectStruct *target, TqWorkflowConnectStruct8 *source,
                            TQStatusList *status) {
    static_assert(sizeof(TQWorkflowConnectStruct) == sizeof(TqWorkflowConnectStruct8));
    if (target == nullptr) return;
    move_as(target, source);
    add_conversion_entry(status, convert8TslToTQWorkflowConnectStruct(target));
}
inline void take_connections(TQWorkflowConnectList *target, TqWorkflowConnectList8 *source,
                             TQStatusList *status) {
    static_assert(sizeof(TQWorkflowConnectStruct) == sizeof(TqWorkflowConnectStruct8));
    if (target == nullptr) return;
    move_as(target, source);
    add_conversion_entry(status, convert8TslToTQWorkflowConnectList(target));
}
inline void take_texts(TQTextStringList *target, TqTextStringList *source, TQStatusList *status) {
    if (target == nullptr) return;
    add_conversion_entry(status, TqTSLToTQTSL(target, source));
}

inline void release_connection8(void *connection) noexcept {
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqWorkflowConnectStruct8),
               connection);
}

// Deep-copies the caller's connection into the request and turns it into
// the text-string form; released after the host call. Returns 0; the
// failing copy's result (the request's member then empty, nothing added);
// or, when the conversion fails, what adding an error entry with its code
// returns.
inline unsigned put_connection(Frame &frame, TqWorkflowConnectStruct8 *target,
                               const TQWorkflowConnectStruct *source) {
    auto *connection = reinterpret_cast<TQWorkflowConnectStruct *>(target);
    const unsigned copied = CopyTQWorkflowConnectStruct(connection, source);
    if (copied != 0) {
        FreeTQWorkflowConnectStruct(connection, 0);
        std::memset(static_cast<void *>(target), 0, sizeof *target);
        return copied;
    }
    frame.keep_copy(target, &release_connection8);
    const unsigned converted = convert8TslFromTQWorkflowConnectStruct(connection);
    if (converted == 0) return 0;
    frame.fail(static_cast<int>(converted), nullptr);
    return frame.result();
}

// The status numbers of the argument checks.
inline constexpr int kMsgNothingToChange = 54;
inline constexpr int kMsgEmptyIdList = 71;
inline constexpr int kMsgBadOperationMask = 115;
inline constexpr int kMsgOrderTooLarge = 169;
inline constexpr int kMsgExecuteMaskTooLarge = 187;
inline constexpr int kMsgBadEnable = 251;
inline constexpr int kMsgBadConnectionKind = 8923;

inline constexpr unsigned kMaxOrder = 1000;
inline constexpr unsigned kMaxOperationMask = 127;
inline constexpr unsigned kMaxExecuteMask = 0x1FFFFF;
inline constexpr unsigned kConnectionSchemaList = 1;

// Ends a call refused for a missing required argument, before any host
// call.
inline unsigned refuse_missing(TQStatusList *status, const char *call) {
    return TQAddErrorMessageF(status, status::kError, status::kMsgHostFailure,
                              "%s - required argument missing", call);
}

}  // namespace tq::api

#endif
