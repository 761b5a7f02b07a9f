// Texts of status entries.
#include "model/status_text.h"

#include <cstring>

#include "tq/mbstring.h"

namespace tq::status {

size_t cut_length(const char *text) {
    const size_t length = strnlen(text, kMaxText + 1);
    if (length <= kMaxText) return length;
    // The boundary at or before byte kMaxText: a character that would end
    // past the limit is dropped whole.
    return static_cast<size_t>(mbidx(text, static_cast<int>(kMaxText)));
}

char *copy_bytes(const char *text, size_t length, size_t capacity) {
    char *copy = static_cast<char *>(std::malloc(capacity));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char *copy_cut(const char *text) {
    const size_t keep = cut_length(text);
    return copy_bytes(text, keep, keep + 1);
}

}  // namespace tq::status
