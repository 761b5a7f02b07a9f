// The host service table, the control block, the server code set and the
// steps every in-process call shares.
#include "api/frame.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "conversion/convert_internal.h"
#include "model/status_numbers.h"
#include "platform/codeset_ids.h"
#include "tq/codeset.h"
#include "tq/mbstring.h"
#include "tq/rpcstate.h"

static_assert(sizeof(TQIServiceTable) == 8944);
static_assert(sizeof(TQIControlStruct) == 336);
static_assert(offsetof(TQIControlStruct, operationTime) == 4);
static_assert(offsetof(TQIControlStruct, user) == 8);
static_assert(offsetof(TQIControlStruct, password) == 16);
static_assert(offsetof(TQIControlStruct, dataList) == 24);
static_assert(offsetof(TQIControlStruct, dataList.count) == 32);
static_assert(offsetof(TQIControlStruct, dataList.bytes) == 40);
static_assert(offsetof(TQIControlStruct, secondName) == 48);
static_assert(offsetof(TQIControlStruct, localeText1) == 56);
static_assert(offsetof(TQIControlStruct, localeText2) == 121);
static_assert(offsetof(TQIControlStruct, localeText3) == 137);
static_assert(offsetof(TQIControlStruct, localeText4) == 202);
static_assert(offsetof(TQIControlStruct, localeText5) == 235);
static_assert(offsetof(TQIControlStruct, localeText6) == 268);
static_assert(offsetof(TQIControlStruct, counter1) == 284);
static_assert(offsetof(TQIControlStruct, props) == 304);
static_assert(offsetof(TQIControlStruct, stamp) == 320);
static_assert(offsetof(TQIControlStruct, counter7) == 332);

using namespace tq;
using namespace tq::api;

extern "C" {
TQ_API TQIServiceTable tqapiSvcCalls;
TQ_API extern const TQStatusList statusInit;
const TQStatusList statusInit = {0, nullptr};
TQ_API int serverCodeSet = -1;
}

namespace {

// Set (release) once a table was accepted; the words are read after it
// (acquire).
std::atomic<bool> g_accepted{false};

template <class Fn>
Fn word_as(unsigned word) noexcept {
    return reinterpret_cast<Fn>(static_cast<uintptr_t>(table_word(word)));
}

constexpr char kVersionText[] = "Version %s of the TQIAPI interface is not supported by the server";

// The record handed to the control hook: three 8-byte slots holding 1, 2
// and the interface version in their first four bytes.
struct ControlHookRecord {
    int32_t value;
    int32_t unset;
};

}  // namespace

namespace tq::api {

bool table_accepted() noexcept { return g_accepted.load(std::memory_order_acquire); }

uint64_t table_word(unsigned word) noexcept {
    if (word >= TQI_SERVICE_TABLE_WORDS || !table_accepted()) return 0;
    return tqapiSvcCalls.words[word];
}

void call_begin_hook(int callNumber) noexcept {
    if (auto hook = word_as<TQICallBeginHook>(TQI_WORD_CALL_BEGIN)) hook(1, callNumber);
}
void call_end_hook() noexcept {
    if (auto hook = word_as<TQICallEndHook>(TQI_WORD_CALL_END)) hook(1);
}
void control_hook() noexcept {
    ControlHookRecord record[3] = {{1, 0}, {2, 0}, {TQI_INTERFACE_VERSION, 0}};
    if (auto hook = word_as<TQIControlHook>(TQI_WORD_CONTROL_HOOK)) hook(record);
}
int cache_change_allowed(int callNumber) noexcept {
    auto hook = word_as<TQICacheChangeAllowedHook>(TQI_WORD_CACHE_CHANGE_ALLOWED);
    return hook ? hook(callNumber) : 1;
}

unsigned add_version_entry(TQStatusList *status) noexcept {
    return TQAddErrorMessageF(status, status::kError, status::kMsgInterfaceVersion, kVersionText,
                              "17");
}

unsigned first_type(const TQStatusList *status) noexcept {
    return status->count != 0 && status->items != nullptr ? status->items[0].messageType : 0;
}

void merge_reply_status(TqStatusList6 *reply, TQStatusList *status) noexcept {
    if (reply->count != 0 && reply->items != nullptr)
        std::stable_sort(reply->items, reply->items + reply->count,
                         [](const TQStatusStruct &a, const TQStatusStruct &b) {
                             return a.messageType > b.messageType;
                         });
    MergeTQStatusLists(reply, status, status);
}

int call_host(const CallRow &row, void *request, void *reply) noexcept {
    if (row.args == HostArgs::kTwo) {
        auto procedure = word_as<TQIHostProcedure2>(row.word);
        return procedure ? procedure(request, reply) : 0;
    }
    auto procedure = word_as<TQIHostProcedure>(row.word);
    return procedure ? procedure(request, reply, 0) : 0;
}

namespace {

// Most replies come back holding no block once their results are moved
// out and their status list merged: a control block without texts, bytes
// or property items, and nothing else. Those need no walk in free mode.
bool control_owns_nothing(const TqControlStruct12 &c) noexcept {
    const TqLocalizationInfo &l = c.localization;
    return c.user == nullptr && c.password == nullptr && c.dataList.bytes == nullptr &&
           c.secondName == nullptr && l.localeText1 == nullptr && l.localeText2 == nullptr &&
           l.localeText3 == nullptr && l.localeText4 == nullptr && l.localeText5 == nullptr &&
           l.localeText6 == nullptr && c.props.items == nullptr;
}

bool all_zero(const unsigned char *bytes, size_t size) noexcept {
    uint64_t any = 0;
    size_t i = 0;
    for (; i + sizeof any <= size; i += sizeof any) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        any |= word;
    }
    for (; i < size; ++i) any |= bytes[i];
    return any == 0;
}

void release_control(TqControlStruct12 *control) noexcept {
    if (control_owns_nothing(*control)) return;
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqControlStruct12), control);
}

}  // namespace

void ReleaseReplyByCodec(xdrproc_t codec, void *reply, size_t size) noexcept {
    // A zero member owns nothing whatever its type (null pointers, zero
    // counts, union arm 0).
    const auto *bytes = static_cast<const unsigned char *>(reply);
    if (control_owns_nothing(*static_cast<const TqControlStruct12 *>(reply)) &&
        all_zero(bytes + sizeof(TqControlStruct12), size - sizeof(TqControlStruct12)))
        return;
    slxdr_free(GetRPCStatePtr(), codec, reply);
}

void ReleaseServerInfoReply(TqGetServerInfo12Out *reply) noexcept {
    release_control(&reply->control);
    for (unsigned i = 0; reply->items.items != nullptr && i < reply->items.count; ++i)
        slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqValueStruct),
                   &reply->items.items[i].value);
    std::free(reply->items.items);
    reply->items = {};
    FreeTQStatusList(&reply->status, 0);
}

void ReleaseServiceEntryReply(TqServiceEntry12Out *reply) noexcept {
    release_control(&reply->control);
    slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqFieldValueList),
               &reply->outputValues);
    FreeTQStatusList(&reply->status, 0);
}

void ReleaseExecuteProcessReply(TqExecuteProcess12Out *reply) noexcept {
    release_control(&reply->control);
    std::free(reply->output);
    reply->output = nullptr;
    reply->outputLength = 0;
    FreeTQStatusList(&reply->status, 0);
}

void ReleaseListWithFieldsReply(TqGetListEntryWithFields12Out *reply) noexcept {
    release_control(&reply->control);
    if (reply->entries != nullptr) {
        slxdr_free(GetRPCStatePtr(), reinterpret_cast<xdrproc_t>(xdr_TqEntryListFieldValueList6),
                   reply->entries);
        std::free(reply->entries);
        reply->entries = nullptr;
    }
    FreeTQStatusList(&reply->status, 0);
}

void ReleaseMultiSchemaListReply(TqGetListEntryWithMultiSchemaFields17Out *reply) noexcept {
    release_control(&reply->control);
    FreeTQMultiSchemaFieldFuncValueListList(reply->rows, 1);
    reply->rows = nullptr;
    FreeTQStatusList(&reply->status, 0);
}

void ReleaseBlobReply(TqGetEntryBLOB12Out *reply) noexcept {
    release_control(&reply->control);
    std::free(reply->bytes);
    reply->bytes = nullptr;
    reply->length = 0;
    FreeTQStatusList(&reply->status, 0);
}

// ---- The frame -------------------------------------------------------------

void Frame::keep_copy(void *object, void (*release)(void *)) noexcept {
    // Every call makes fewer copies than there are slots.
    if (copyCount_ < kMaxCopies) copies_[copyCount_++] = {object, release};
}

bool Frame::fail(int number, const char *text) noexcept {
    release_copies();
    return stop(TQAddErrorMessage(status_, status::kError, number, text));
}

void Frame::release_copies() noexcept {
    while (copyCount_ > 0) {
        const Copy &copy = copies_[--copyCount_];
        copy.release(copy.object);
    }
}

bool Frame::start(TqControlStruct12 *requestControl) noexcept {
    if (status_ == nullptr) return stop(4);
    const CallClass cls = row_.cls;
    const bool keepsEntries = cls == CallClass::kHookedKeep || cls == CallClass::kInternalKeep ||
                              cls == CallClass::kInternalPrivate;
    if (!keepsEntries) *status_ = statusInit;
    if (!table_accepted()) return stop(add_version_entry(status_));
    if (row_.threadSetup) SetFreeAllocFuncPtr();
    if (requestControl != nullptr && cls != CallClass::kInternalZeroControl &&
        cls != CallClass::kInternalPrivate)
        BuildTqControlStruct12(requestControl, control_);
    return true;
}

bool Frame::run(void *request, void *reply, TqStatusList6 *replyStatus) noexcept {
    if (row_.definitionCheck && cache_change_allowed(row_.number) == 0) {
        release_copies();
        return stop(TQAddErrorMessageF(status_, status::kError, status::kMsgHostFailure,
                                       "%s - Cache Changing call from a Non-Admin thread",
                                       row_.name));
    }
    const bool hooked = row_.cls == CallClass::kHooked || row_.cls == CallClass::kHookedMerge ||
                        row_.cls == CallClass::kHookedKeep;
    if (hooked) call_begin_hook(row_.number);
    const int ran = call_host(row_, request, reply);
    if (hooked) call_end_hook();
    release_copies();
    const bool mergesOnFailure = row_.cls != CallClass::kHooked &&
                                 row_.cls != CallClass::kInternalZeroControl;
    if (ran == 0) {
        if (mergesOnFailure) merge_reply_status(replyStatus, status_);
        return stop(TQAddErrorMessage(status_, status::kError, status::kMsgHostFailure,
                                      row_.failText));
    }
    merge_reply_status(replyStatus, status_);
    return true;
}

unsigned Frame::finish(const TqControlStruct12 *replyControl) noexcept {
    // A null record gave a zero control block; nothing is written back.
    if (replyControl != nullptr && control_ != nullptr &&
        row_.cls != CallClass::kInternalZeroControl &&
        row_.cls != CallClass::kInternalPrivate) {
        control_->cacheId = replyControl->cacheId;
        control_->operationTime = replyControl->operationTime;
    }
    return result_ = first_type(status_);
}

}  // namespace tq::api

// ---- Set-up, control block, server code set ---------------------------------

extern "C" {

TQ_API void *my_alloc(size_t size, void *) noexcept { return size == 0 ? nullptr : std::malloc(size); }

TQ_API void my_free(void *pointer, void *) noexcept {
    if (pointer != nullptr) std::free(pointer);
}

TQ_API void SetFreeAllocFuncPtr(void) noexcept {
    if (GetRPCStatePtr() != nullptr) return;
    RPCState *state = slrpc_init(nullptr, my_alloc, my_free, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
    if (state != nullptr) SetRPCStatePtr(state);
}

TQ_API unsigned int TQIInitialization(const TQIServiceTable *table, TQStatusList *status) noexcept {
    uint32_t version = 0;
    if (table != nullptr) std::memcpy(&version, table, sizeof version);
    if (version <= TQI_HIGHEST_REFUSED_VERSION) return add_version_entry(status);
    std::memcpy(&tqapiSvcCalls, table, sizeof tqapiSvcCalls);
    g_accepted.store(true, std::memory_order_release);
    SetFreeAllocFuncPtr();
    return 0;
}

TQ_API unsigned int TQITermination(void *) noexcept { return 0; }

TQ_API void InitServerCodeSet(void) noexcept {
    control_hook();
    const CallRow &row = row_of(CallId::GetServerInfo);
    TqGetServerInfo12In request{};
    TqGetServerInfo12Out reply{};
    request.items.items = static_cast<unsigned *>(std::malloc(sizeof(unsigned)));
    if (request.items.items == nullptr) return;
    request.items.items[0] = TQI_SERVER_INFO_CODE_SET;
    request.items.count = 1;
    call_begin_hook(row.number);
    const int ran = call_host(row, &request, &reply);
    call_end_hook();
    std::free(request.items.items);
    if (ran == 0) {
        ReleaseServerInfoReply(&reply);
        return;
    }
    char name[33];
    std::memset(name, 0, sizeof name);
    const TqServerInfoList &items = reply.items;
    if (items.count != 0 && items.items != nullptr &&
        items.items[0].value.dataType == TQ_DATA_TYPE_CHAR &&
        items.items[0].value.u.charVal != nullptr) {
        mbstrncpy(name, items.items[0].value.u.charVal, sizeof name - 1);
        name[sizeof name - 1] = '\0';
    }
    ReleaseServerInfoReply(&reply);
    // The code-set functions tell the EUC code sets (Japanese, Korean,
    // Chinese) apart by their names.
    __atomic_store_n(&serverCodeSet, mbGetCodeSet(name), __ATOMIC_RELEASE);
}

TQ_API int BuildTqControlStruct12(TqControlStruct12 *block, const TQIControlStruct *control) noexcept {
    if (block == nullptr) return 0;
    std::memset(block, 0, sizeof *block);
    if (control != nullptr) {
        block->cacheId = control->cacheId;
        block->operationTime = control->operationTime;
        block->user = control->user;
        block->password = control->password;
        block->dataList.type = control->dataList.type;
        // A count without bytes is sent as an empty list.
        if (control->dataList.count != 0 && control->dataList.bytes != nullptr) {
            block->dataList.count = control->dataList.count;
            block->dataList.bytes = control->dataList.bytes;
        }
        block->secondName = control->secondName;
        // The inline texts are referenced where they are not empty.
        auto text = [](const char *inline_text) -> char * {
            return inline_text[0] != '\0' ? const_cast<char *>(inline_text) : nullptr;
        };
        TqLocalizationInfo &loc = block->localization;
        loc.localeText1 = text(control->localeText1);
        loc.localeText2 = text(control->localeText2);
        loc.localeText3 = text(control->localeText3);
        loc.localeText4 = text(control->localeText4);
        loc.localeText5 = text(control->localeText5);
        loc.localeText6 = text(control->localeText6);
        block->counter1 = control->counter1;
        block->counter2 = control->counter2;
        block->counter3 = control->counter3;
        block->counter4 = control->counter4;
        block->props = control->props;
        block->stamp = control->stamp;
        block->counter5 = control->counter5;
        block->counter6 = control->counter6;
        block->counter7 = control->counter7;
    }
    if (__atomic_load_n(&serverCodeSet, __ATOMIC_ACQUIRE) == -1) InitServerCodeSet();
    control_hook();
    return 0;
}

// ---- Text-string lists --------------------------------------------------------

TQ_API void FreeTqTextStringList(TqTextStringList *list, unsigned int freeStruct) noexcept {
    if (list == nullptr) return;
    tq_tsl_release_entries(list->items, list->count);
    if (freeStruct & 0xFF) {
        std::free(list);
        return;
    }
    list->count = 0;
    list->items = nullptr;
}

TQ_API unsigned int TqTSLToTQTSL(TQTextStringList *target, TqTextStringList *source) noexcept {
    if (target == nullptr) return 0;
    *target = {0, nullptr};
    if (source == nullptr || source->count == 0 || source->items == nullptr) {
        if (source != nullptr) FreeTqTextStringList(source, 0);
        return 0;
    }
    auto *texts = static_cast<char **>(std::calloc(source->count, sizeof(char *)));
    if (texts == nullptr) {
        FreeTqTextStringList(source, 0);
        return status::kMsgNoMemory;
    }
    for (unsigned i = 0; i < source->count; ++i) {
        texts[i] = source->items[i].bytes;
        source->items[i] = {0, nullptr};
    }
    target->count = source->count;
    target->items = texts;
    std::free(source->items);
    // The source ends empty: never a count with no array.
    source->items = nullptr;
    source->count = 0;
    return 0;
}

// ---- The host's XDR routines ----------------------------------------------------

TQ_API int TQI_svr_xdr_opaque(XDR *xdrs, char *data, unsigned int count) noexcept {
    auto routine = word_as<TQIXdrOpaqueRoutine>(TQI_WORD_XDR_OPAQUE);
    return routine ? routine(xdrs, data, count) : 0;
}
TQ_API int TQI_svr_xdr_string(XDR *xdrs, char **text, unsigned int maximum) noexcept {
    auto routine = word_as<TQIXdrStringRoutine>(TQI_WORD_XDR_STRING);
    return routine ? routine(xdrs, text, maximum) : 0;
}
TQ_API int TQI_svr_xdr_TqsGuardOpaqueOff(XDR *xdrs, char *data) noexcept {
    auto routine = word_as<TQIXdrGuardRoutine>(TQI_WORD_XDR_GUARD_OFF);
    return routine ? routine(xdrs, data) : 0;
}
TQ_API int TQI_svr_xdr_TqsGuardOpaqueOn(XDR *xdrs, char *data) noexcept {
    auto routine = word_as<TQIXdrGuardRoutine>(TQI_WORD_XDR_GUARD_ON);
    return routine ? routine(xdrs, data) : 0;
}
TQ_API int TQI_svr_xdr_bytes(XDR *xdrs, char **data, unsigned int *length, unsigned int maximum) noexcept {
    auto routine = word_as<TQIXdrBytesRoutine>(TQI_WORD_XDR_BYTES);
    return routine ? routine(xdrs, data, length, maximum) : 0;
}

}  // extern "C"
