// Texts of status entries: owned copies, cut on a character boundary.
#ifndef TQ_MODEL_STATUS_TEXT_H
#define TQ_MODEL_STATUS_TEXT_H

#include <cstddef>
#include <cstdlib>

#include "tq/status.h"

namespace tq::status {

// Longest text an entry holds, in bytes (the wire bound is 256).
inline constexpr size_t kMaxText = 255;

// Bytes of text to keep: all of it when it has at most kMaxText bytes, else
// the longest prefix of at most kMaxText bytes that ends on a character
// boundary of the process code set.
size_t cut_length(const char *text);

// A malloc'ed copy of the first cut_length(text) bytes, terminated; null
// when memory runs out.
char *copy_cut(const char *text);

// A malloc'ed block of capacity bytes (at least length + 1) holding the
// first length bytes of text and a terminator; null when memory runs out.
char *copy_bytes(const char *text, size_t length, size_t capacity);

// Releases both texts of an entry and clears them.
inline void release_texts(TQStatusStruct &entry) {
    std::free(entry.messageText);
    std::free(entry.appendedText);
    entry.messageText = nullptr;
    entry.appendedText = nullptr;
}

}  // namespace tq::status

#endif
