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

char *copy_message_text(const TQStatusStruct &source) {
    const size_t length = std::strlen(source.messageText);
    size_t capacity = length + 1;
    if (source.messageType == kNote && source.messageNum == kMsgHostText)
        capacity = (length / kExtensibleBlock + 1) * kExtensibleBlock;
    return tq::status::copy_bytes(source.messageText, length, capacity);
}

}  // namespace

extern "C" TQ_API unsigned int CopyTQStatusStruct(TQStatusStruct *destination,
                                                  const TQStatusStruct *source) noexcept {
    if (destination == nullptr) return 0;
    *destination = TQStatusStruct{};
    if (source == nullptr) return 0;
    destination->messageType = source->messageType;
    destination->messageNum = source->messageNum;
    if (source->messageText != nullptr) {
        destination->messageText = copy_message_text(*source);
        if (destination->messageText == nullptr) return kMsgNoMemory;
    }
    if (source->appendedText != nullptr) {
        const size_t length = std::strlen(source->appendedText);
        destination->appendedText = tq::status::copy_bytes(source->appendedText, length, length + 1);
        if (destination->appendedText == nullptr) {
            std::free(destination->messageText);
            destination->messageText = nullptr;
            return kMsgNoMemory;
        }
    }
    return 0;
}
