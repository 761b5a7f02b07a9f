// Process-wide server controls.
#include <cstring>

#include "rpc/internal.h"
#include "tq/svc.h"

namespace {

constexpr int kFdSetSizeMin = 8;
constexpr int kFdSetSizeMax = TQ_FDSET_BITS;
constexpr int kNoEffect1 = 98;
constexpr int kNoEffect2 = 99;

}  // namespace

extern "C" {

int rpc_control(int request, void *value) noexcept {
    switch (request) {
    case RPC_SVC_MTMODE_SET: {
        if (value == nullptr) return 0;
        int mode = *static_cast<const int *>(value);
        if (mode == RPC_SVC_MT_NONE) {
            rpc_svc_mode = mode;
            return 1;
        }
        if (mode == RPC_SVC_MT_USER) {
            pthread_mutex_lock(&svc_ed_fdset_crit_sect);
            std::memset(svc_ed_fdset, 0, sizeof svc_ed_fdset);
            pthread_mutex_unlock(&svc_ed_fdset_crit_sect);
            rpc_svc_mode = mode;
            return 1;
        }
        return 0;
    }
    case RPC_SVC_MTMODE_GET:
        if (value == nullptr) return 0;
        *static_cast<int *>(value) = rpc_svc_mode;
        return 1;
    case RPC_SVC_FDSET_SIZE_SET: {
        if (value == nullptr || rpc_fd_setsize_set) return 0;
        int size = *static_cast<const int *>(value);
        if (size < kFdSetSizeMin) size = kFdSetSizeMin;
        if (size > kFdSetSizeMax) size = kFdSetSizeMax;
        rpc_fd_setsize = size;
        rpc_fd_setsize_set = 1;
        return 1;
    }
    case kNoEffect1:
    case kNoEffect2:
        return 1;
    default:
        return 0;
    }
}

}  // extern "C"
