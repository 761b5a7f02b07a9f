#include "api/interim_copy.h"

#include <cstdlib>
#include <cstring>

#include "model/status_numbers.h"
#include "tq/rpcstate.h"

namespace tq::api::interim {
namespace {

// Largest encoded form a copy handles.
constexpr unsigned kMaxEncodedSize = 1u << 28;

void release(xdrproc_t codec, void *object, size_t size, TqBoolean freeStruct) noexcept {
    if (object == nullptr) return;
    slxdr_free(GetRPCStatePtr(), codec, object);
    if (freeStruct)
        std::free(object);
    else
        std::memset(object, 0, size);
}

// Encodes source into a buffer that grows until the whole form fits, then
// decodes it into the zeroed destination.
unsigned copy(xdrproc_t codec, void *destination, const void *source, size_t size) noexcept {
    if (destination == nullptr) return 0;
    std::memset(destination, 0, size);
    if (source == nullptr) return 0;
    RPCState *state = GetRPCStatePtr();
    for (unsigned capacity = 1024; capacity <= kMaxEncodedSize; capacity *= 2) {
        char *buffer = static_cast<char *>(std::malloc(capacity));
        if (buffer == nullptr) return status::kMsgNoMemory;
        XDR out;
        slxdrmem_create(state, &out, buffer, capacity, XDR_ENCODE);
        if (!codec(&out, const_cast<void *>(source))) {
            std::free(buffer);
            continue;
        }
        XDR in;
        slxdrmem_create(state, &in, buffer, capacity, XDR_DECODE);
        const int decoded = codec(&in, destination);
        std::free(buffer);
        if (decoded) return 0;
        release(codec, destination, size, 0);
        return status::kMsgNoMemory;
    }
    return status::kMsgNoMemory;
}

template <class T>
xdrproc_t as_proc(int (*codec)(XDR *, T *) noexcept) {
    return reinterpret_cast<xdrproc_t>(codec);
}

}  // namespace

unsigned CopyTQEntryIdList(TQEntryIdList *d, const TQEntryIdList *s) noexcept {
    return copy(as_proc(xdr_TqEntryIdList), d, s, sizeof *d);
}
unsigned CopyTQInternalIdList(TQInternalIdList *d, const TQInternalIdList *s) noexcept {
    return copy(as_proc(xdr_TqInternalIdList), d, s, sizeof *d);
}
unsigned CopyTQFieldValueList(TQFieldValueList *d, const TQFieldValueList *s) noexcept {
    return copy(as_proc(xdr_TqFieldValueList), d, s, sizeof *d);
}
unsigned CopyTQQualifierStruct(TQQualifierStruct *d, const TQQualifierStruct *s) noexcept {
    return copy(as_proc(xdr_TqQualifierStruct8), d, s, sizeof *d);
}
unsigned CopyTQEntryListFieldList(TQEntryListFieldList *d, const TQEntryListFieldList *s) noexcept {
    return copy(as_proc(xdr_TqEntryListFieldList), d, s, sizeof *d);
}
unsigned CopyTQSortList(TQSortList *d, const TQSortList *s) noexcept {
    return copy(as_proc(xdr_TqSortList), d, s, sizeof *d);
}

void FreeTQEntryIdList(TQEntryIdList *l, TqBoolean f) noexcept {
    release(as_proc(xdr_TqEntryIdList), l, sizeof *l, f);
}
void FreeTQInternalIdList(TQInternalIdList *l, TqBoolean f) noexcept {
    release(as_proc(xdr_TqInternalIdList), l, sizeof *l, f);
}
void FreeTQFieldValueList(TQFieldValueList *l, TqBoolean f) noexcept {
    release(as_proc(xdr_TqFieldValueList), l, sizeof *l, f);
}
void FreeTQQualifierStruct(TQQualifierStruct *q, TqBoolean f) noexcept {
    release(as_proc(xdr_TqQualifierStruct8), q, sizeof *q, f);
}
void FreeTQEntryListFieldList(TQEntryListFieldList *l, TqBoolean f) noexcept {
    release(as_proc(xdr_TqEntryListFieldList), l, sizeof *l, f);
}
void FreeTQSortList(TQSortList *l, TqBoolean f) noexcept {
    release(as_proc(xdr_TqSortList), l, sizeof *l, f);
}

}  // namespace tq::api::interim
