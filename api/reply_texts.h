// What the calls on fields and schemas share when they hand a reply to
// the caller: members moved out, names cut to the caller's buffer, counted
// texts terminated, text lists turned into lists of text pointers, and
// error entries added.
#ifndef TQ_API_REPLY_TEXTS_H
#define TQ_API_REPLY_TEXTS_H

#include <cstdlib>
#include <cstring>

#include "api/frame.h"
#include "model/status_numbers.h"
#include "tq/mbstring.h"
#include "tq/release.h"
#include "tq/text_lists.h"

namespace tq::api {

// The size of a name buffer of the reply and of the caller: 255 bytes,
// terminator included.
inline constexpr size_t kReplyNameSize = sizeof(TqNameType15);

// A text member that may not be null: the empty text stands for none.
inline char *text_or_empty(const char *text) noexcept {
    return const_cast<char *>(text ? text : "");
}

// The mask a read asks its reply with: bit i set when the caller gave the
// i-th output (in the order of the mask's bits).
template <size_t N>
unsigned wanted_mask(const void *const (&outputs)[N]) noexcept {
    static_assert(N <= 32);
    unsigned mask = 0;
    for (size_t i = 0; i < N; ++i)
        if (outputs[i] != nullptr) mask |= 1u << i;
    return mask;
}

// A name of the reply handed to a 255-byte buffer: at most 254 bytes,
// never half a character, then the terminator (the reply's array need not
// hold one).
inline void put_name(char *target, const char *source) noexcept {
    mbstrncpy(target, source, kReplyNameSize - 1);
    target[kReplyNameSize - 1] = '\0';
}

// A counted text of the reply handed out terminated within its count.
// false: no memory for the terminator (the text stays in the reply).
inline bool take_text(char **target, char *&text, unsigned &length) noexcept {
    if (text != nullptr && length != 0 && std::memchr(text, '\0', length) == nullptr) {
        auto *grown = static_cast<char *>(std::realloc(text, size_t{length} + 1));
        if (grown == nullptr) return false;
        grown[length] = '\0';
        text = grown;
    }
    *target = text;
    text = nullptr;
    length = 0;
    return true;
}

// An error entry of this number; returns what adding it returns.
inline unsigned add_entry(TQStatusList *status, int number) noexcept {
    return TQAddErrorMessage(status, status::kError, number, nullptr);
}

// A text list of the reply becomes a list of text pointers; when that
// fails the texts are released and entry 300 added.
inline void take_text_list(TQTextStringList *target, TqTextStringList *source,
                           TQStatusList *status) noexcept {
    if (TqTSLToTQTSL(target, source) != 0) add_entry(status, status::kMsgNoMemory);
}

// The change information a definition reply ends with (time, owner, last
// changer, properties, help and change texts) handed to the outputs the
// caller passed (o's members of those names), then the frame's end. A text
// that cannot be terminated adds entry 300 after the end.
template <class Call, class Outs, class Reply>
unsigned finish_with_change_info(Call &call, const Outs &o, Reply &rep) noexcept {
    if (o.changedTime != nullptr) *o.changedTime = rep.changedTime;
    if (o.owner != nullptr) put_name(o.owner, rep.owner);
    if (o.lastChangedBy != nullptr) put_name(o.lastChangedBy, rep.lastChangedBy);
    if (o.properties != nullptr) move_out(o.properties, &rep.properties);
    if ((o.helpText != nullptr && !take_text(o.helpText, rep.helpText, rep.helpTextLength)) ||
        (o.changeText != nullptr &&
         !take_text(o.changeText, rep.changeText, rep.changeTextLength))) {
        call.finish();
        return add_entry(call.status(), status::kMsgNoMemory);
    }
    return call.finish();
}

}  // namespace tq::api

#endif
