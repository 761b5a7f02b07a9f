// Deep copies of status entries and status lists.
#include <cstdlib>
#include <cstring>

#include "model/status_numbers.h"
#include "model/status_text.h"
#include "tq/status.h"

namespace {

using namespace tq::status;

// The host extends the text of its own note in place, so a copy of that
// note gets room rounded up to whole blocks.
constexpr size_t kExtensibleBlock = 8192;

// messageText must not be null; CopyTQStatusStruct checks this before the call.
char *copy_message_text(const TQStatusStruct &source) {
    const size_t length = std::strlen(source.messageText);
    size_t capacity = length + 1;
    // Type and number must both match to get the larger room. The terminator always fits: length
    // 10 and length 8191 both give 8192, while 8192 gives 16384.
    if (source.messageType == kNote && source.messageNum == kMsgHostText)
        capacity = (length / kExtensibleBlock + 1) * kExtensibleBlock;
    return tq::status::copy_bytes(source.messageText, length, capacity);
}

}  // namespace

// The destination is cleared before the source is read, so the two must be different records, and
// the destination must own no texts on entry.
extern "C" TQ_API unsigned int CopyTQStatusStruct(TQStatusStruct *destination,
                                                  const TQStatusStruct *source) noexcept {
    if (destination == nullptr) return 0;
    *destination = TQStatusStruct{};
    if (source == nullptr) return 0;
    destination->messageType = source->messageType;
    destination->messageNum = source->messageNum;
    if (source->messageText != nullptr) {
        destination->messageText = copy_message_text(*source);
        // On failure the type and number stay set, but no text is held.
        if (destination->messageText == nullptr) return kMsgNoMemory;
    }
    if (source->appendedText != nullptr) {
        const size_t length = std::strlen(source->appendedText);
        destination->appendedText = tq::status::copy_bytes(source->appendedText, length, length + 1);
        if (destination->appendedText == nullptr) {
            // The first text is given back when the second fails, so a failed copy owns nothing.
            // CopyTQStatusList depends on this.
            std::free(destination->messageText);
            destination->messageText = nullptr;
            return kMsgNoMemory;
        }
    }
    return 0;
}

// The destination is emptied first and filled only at the end, so it is an empty list after any
// failure.
extern "C" TQ_API unsigned int CopyTQStatusList(TQStatusList *destination, const TQStatusList *source) noexcept {
    if (destination == nullptr) return 0;
    destination->count = 0;
    destination->items = nullptr;
    if (source == nullptr || source->count == 0 || source->items == nullptr) return 0;
    auto *items = static_cast<TQStatusStruct *>(std::calloc(source->count, sizeof(TQStatusStruct)));
    if (items == nullptr) return kMsgNoMemory;
    for (unsigned i = 0; i < source->count; ++i) {
        const unsigned result = CopyTQStatusStruct(&items[i], &source->items[i]);
        if (result != 0) {
            // Only the entries before i hold texts; the failed one has already freed its own. If i
            // is 2, entries 0 and 1 are released, then the array.
            for (unsigned j = 0; j < i; ++j) tq::status::release_texts(items[j]);
            std::free(items);
            return result;
        }
    }
    destination->count = source->count;
    destination->items = items;
    return 0;
}
