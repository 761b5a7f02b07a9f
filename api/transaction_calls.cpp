// The server's code-set name, and the start of a client-managed
// transaction.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "api/workflow_objects.h"
#include "tq/codeset.h"

using namespace tq;
using namespace tq::api;

TQ_API unsigned int TQIGetServerCharSet(char *name, size_t size) noexcept {
    if (name == nullptr || size == 0) return 1;
    // mbGetCodeSetString writes at most 12 bytes and a terminator, and an
    // empty name for -1 (not resolved) or any identifier it does not name.
    char resolved[TQI_SERVER_CHAR_SET_SIZE];
    std::memset(resolved, 0, sizeof resolved);
    const int codeSet = std::atomic_ref<int>(serverCodeSet).load(std::memory_order_acquire);
    if (codeSet != -1) mbGetCodeSetString(codeSet, resolved);
    resolved[sizeof resolved - 1] = '\0';
    const size_t length = std::min(std::strlen(resolved), size - 1);
    std::memcpy(name, resolved, length);
    name[length] = '\0';
    return 0;
}

TQ_API unsigned int TQIBeginClientManagedTransaction(TQIControlStruct *control, char **handle,
                                                     unsigned int *handleLength,
                                                     TQStatusList *status) noexcept {
    if (handle != nullptr) *handle = nullptr;
    if (handleLength != nullptr) *handleLength = 0;
    Call<CallId::BeginClientManagedTransaction> call(control, status);
    if (!call.start()) return call.result();
    if (handle == nullptr || handleLength == nullptr)
        return refuse_missing(status, "TQIBeginClientManagedTransaction");
    // The reply's status member has the older entry form, which is the
    // interface entry in memory: the frame merges it unchanged.
    if (!call.run()) return call.result();
    // The handle moves to the caller; a length without bytes gives none.
    if (call.rep.transactionHandle != nullptr) {
        *handle = call.rep.transactionHandle;
        *handleLength = call.rep.transactionHandleLength;
    }
    call.rep.transactionHandle = nullptr;
    call.rep.transactionHandleLength = 0;
    return call.finish();
}
