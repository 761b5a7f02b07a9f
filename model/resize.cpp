// Growing and shrinking the arrays of counted lists.
#include <cstdlib>

#include "tq/status.h"

namespace {
// Counts above this are refused before any allocation is tried.
constexpr uint64_t kMaxCount = 0x0FFFFFFF;
}  // namespace

extern "C" TQ_API int ResizeArray(void **array, uint64_t elementSize, uint64_t count) noexcept {
    if (array == nullptr || count > kMaxCount) return 0;
    // count fits in 28 bits, so only a huge element size can overflow.
    if (elementSize != 0 && count > UINT64_MAX / elementSize) return 0;
    const uint64_t total = elementSize * count;
    if (total == 0) {
        std::free(*array);  // realloc(p, 0) is not portable; free says it plainly
        *array = nullptr;
        return 1;
    }
    void *grown = std::realloc(*array, total);
    if (grown == nullptr) return 0;
    *array = grown;
    return 1;
}
