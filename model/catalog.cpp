// Message texts from the catalog "tqsystem.cat" (set 1), with fallback texts
// when the catalog or a message is missing.
//
// The shared handle is replaced by TQOpenSharedCatalog while other threads
// may be looking texts up: lookups hold the lock shared while they use the
// handle and copy the text out, the replacement swaps the handle under the
// exclusive lock, so the old handle is closed only when no lookup can still
// be reading it.
#include <nl_types.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "model/status_numbers.h"
#include "model/status_text.h"
#include "tq/mbstring.h"
#include "tq/status.h"

namespace {

using namespace tq::status;

constexpr char kCatalogName[] = "tqsystem.cat";
constexpr int kSet = 1;
constexpr char kNoCatalogText[] = "Cannot open catalog; Message number = ";
constexpr char kNotFoundText[] = "Message not in catalog; Message number = ";
// The number is appended to the not-found prefix only up to this length.
constexpr size_t kMaxPrefixForNumber = 242;

const nl_catd kNoCatalog = reinterpret_cast<nl_catd>(-1);

std::atomic<nl_catd> tqSharedCatalog{kNoCatalog};
std::shared_mutex tqSharedCatalogLock;

bool is_open(nl_catd catalog) { return catalog != kNoCatalog; }

// Copies text into the zeroed buffer: at most 255 bytes, cut back to a
// character boundary, terminated.
void copy_text(char *buffer, const char *text) {
    mbstrncpy(buffer, text, tq::status::kMaxText);
    buffer[tq::status::kMaxText] = '\0';
}

void append_number(char *buffer, int number) {
    const size_t length = std::strlen(buffer);
    std::snprintf(buffer + length, TQ_MESSAGE_TEXT_SIZE - length, "%d", number);
}

void look_up(nl_catd catalog, int number, char *buffer) {
    const char *text = catgets(catalog, kSet, number, nullptr);
    if (text != nullptr && text[0] != '\0') {
        copy_text(buffer, text);
        return;
    }
    const char *prefix = catgets(catalog, kSet, kMsgNotInCatalog, nullptr);
    copy_text(buffer, prefix != nullptr ? prefix : kNotFoundText);
    if (std::strlen(buffer) <= kMaxPrefixForNumber) append_number(buffer, number);
}

}  // namespace

extern "C" TQ_API void TQOpenSharedCatalog(void) noexcept {
    const nl_catd fresh = catopen(kCatalogName, 0);
    nl_catd old;
    {
        std::unique_lock lock(tqSharedCatalogLock);
        old = tqSharedCatalog.exchange(fresh, std::memory_order_acq_rel);
    }
    if (is_open(old)) catclose(old);
}

extern "C" TQ_API void TQGetTextForMessage(int messageNum, char *buffer) noexcept {
    if (buffer == nullptr) return;
    std::memset(buffer, 0, TQ_MESSAGE_TEXT_SIZE);
    {
        std::shared_lock lock(tqSharedCatalogLock);
        const nl_catd shared = tqSharedCatalog.load(std::memory_order_acquire);
        if (is_open(shared)) {
            look_up(shared, messageNum, buffer);
            return;
        }
    }
    const nl_catd own = catopen(kCatalogName, 0);
    if (!is_open(own)) {
        std::snprintf(buffer, TQ_MESSAGE_TEXT_SIZE, "%s%d", kNoCatalogText, messageNum);
        return;
    }
    look_up(own, messageNum, buffer);
    catclose(own);
}

extern "C" TQ_API int GetNewErrorMessageText(unsigned int messageNum, char *buffer) noexcept {
    if (buffer == nullptr) return 0;
    if (messageNum >= kFirstCatalogNumber && messageNum <= kLastCatalogNumber && messageNum != kMsgHostText)
        TQGetTextForMessage(static_cast<int>(messageNum), buffer);
    else
        buffer[0] = '\0';
    return 0;
}

extern "C" TQ_API int TQGetMessage(void) noexcept { return 0; }
