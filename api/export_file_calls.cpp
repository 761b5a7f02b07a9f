// Export into and import from a stream the caller opened: the library
// opens no file itself, so no name the caller passes can make it open
// another one.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/workflow_objects.h"

using namespace tq;
using namespace tq::api;

namespace {

unsigned stream_fault(TQStatusList *status, const char *text) {
    return TQAddErrorMessage(status, status::kError, status::kMsgHostFailure, text);
}

// Reads the whole stream into a terminated text; null with noMemory set
// when it cannot be held, null alone when the stream fails.
char *read_stream(FILE *stream, size_t &length, bool &noMemory) {
    size_t capacity = 4096;
    length = 0;
    char *text = static_cast<char *>(std::malloc(capacity));
    if (text == nullptr) {
        noMemory = true;
        return nullptr;
    }
    for (;;) {
        if (capacity - length < 2) {
            char *larger = capacity > SIZE_MAX / 2
                               ? nullptr
                               : static_cast<char *>(std::realloc(text, capacity * 2));
            if (larger == nullptr) {
                std::free(text);
                noMemory = true;
                return nullptr;
            }
            text = larger;
            capacity *= 2;
        }
        const size_t got = std::fread(text + length, 1, capacity - length - 1, stream);
        length += got;
        if (got == 0) break;
    }
    if (std::ferror(stream)) {
        std::free(text);
        return nullptr;
    }
    text[length] = '\0';
    return text;
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIExportToFile(TQIControlStruct *control, const TQStructItemList *items,
                                    const char *displayName, unsigned int option,
                                    const TqWorkflowLockStruct12 *lock, FILE *stream,
                                    TQStatusList *status) noexcept {
    if (status == nullptr) return 4;
    if (stream == nullptr) {
        *status = statusInit;
        return refuse_missing(status, "TQIExportToFile");
    }
    char *text = nullptr;
    const unsigned result = TQIExport(control, items, displayName, option, lock, &text, status);
    if (text == nullptr) return result;
    const size_t length = std::strlen(text);
    const bool written = std::fwrite(text, 1, length, stream) == length &&
                         std::fflush(stream) == 0;
    std::free(text);
    if (!written) return stream_fault(status, "TQIExportToFile - stream not written");
    return result;
}

TQ_API unsigned int TQIImportFromFile(TQIControlStruct *control, const TQStructItemList *items,
                                      FILE *stream, unsigned int option,
                                      TQStatusList *status) noexcept {
    if (status == nullptr) return 4;
    *status = statusInit;
    if (stream == nullptr) return refuse_missing(status, "TQIImportFromFile");
    size_t length = 0;
    bool noMemory = false;
    char *text = read_stream(stream, length, noMemory);
    if (text == nullptr)
        return noMemory ? TQAddErrorMessage(status, status::kError, status::kMsgNoMemory, nullptr)
                        : stream_fault(status, "TQIImportFromFile - stream not read");
    // A NUL byte would end the text early and import only part of it.
    if (std::memchr(text, '\0', length) != nullptr) {
        std::free(text);
        return stream_fault(status, "TQIImportFromFile - NUL byte in the stream");
    }
    const unsigned result = TQIImport(control, items, text, option, status);
    std::free(text);
    return result;
}

}  // extern "C"
