// The in-process calls on schema definitions.
#include <cstdlib>
#include <cstring>

#include "api/frame.h"
#include "api/reply_texts.h"
#include "model/status_numbers.h"
#include "tq/entry.h"
#include "tq/mbstring.h"
#include "tq/release.h"
#include "tq/text_lists.h"

using namespace tq;
using namespace tq::api;

namespace {

constexpr size_t kNameSize = kReplyNameSize;
constexpr int kMsgNothingToChange = 54;
constexpr int kMsgNoListOut = 105;

// Archive type bits of the caller's form: where archived entries go (1 a
// schema named inline, 4 and 8 a text), and two flags the request carries
// as a number of its own.
constexpr unsigned kArchiveTargetBits = 1 | 2 | 4 | 8;
constexpr unsigned kArchiveInline = 1;
constexpr unsigned kArchiveText = 4 | 8;
constexpr unsigned kArchiveFlag1 = 0x20;
constexpr unsigned kArchiveFlag2 = 0x40;

template <class T>
void zero(T *out) noexcept {
    if (out != nullptr) std::memset(static_cast<void *>(out), 0, sizeof *out);
}

// The reply's archive settings into the caller's form; the text target
// and the condition move.
void archive_to_caller(TQArchiveInfoStruct *target, TqArchiveInfoStruct *source) noexcept {
    std::memset(static_cast<void *>(target), 0, sizeof *target);
    target->number1 = source->number1;
    unsigned type = source->target.archiveType;
    if (source->archiveType == 1 || source->archiveType == 3) type |= kArchiveFlag1;
    if (source->archiveType == 2 || source->archiveType == 3) type |= kArchiveFlag2;
    target->archiveType = type;
    if (type & kArchiveInline) {
        std::memcpy(target->target.schema, source->target.u.schema, sizeof target->target.schema);
    } else if (type & kArchiveText) {
        target->target.path = source->target.u.path;
        source->target.u.path = nullptr;
    }
    target->day = source->day;
    move_out(&target->qualifier, &source->qualifier);
    std::memcpy(target->schema, source->schema, sizeof target->schema);
}

void free_text(void *text) noexcept { std::free(*static_cast<char **>(text)); }

// The caller's archive settings into the request; a text target is
// duplicated and released with the call's other copies. false: no memory.
bool archive_to_request(Frame &frame, TqArchiveInfoStruct *target,
                        const TQArchiveInfoStruct *source) noexcept {
    target->number1 = source->number1;
    const unsigned type = source->archiveType;
    target->target.archiveType = type & kArchiveTargetBits;
    if (type & kArchiveInline) {
        std::memcpy(target->target.u.schema, source->target.schema, sizeof target->target.u.schema);
    } else if ((type & kArchiveText) && source->target.path != nullptr) {
        target->target.u.path = strdup(source->target.path);
        if (target->target.u.path == nullptr) return false;
        frame.keep_copy(&target->target.u.path, free_text);
    }
    target->archiveType = ((type & kArchiveFlag1) ? 1u : 0u) + ((type & kArchiveFlag2) ? 2u : 0u);
    target->day = source->day;
    target->qualifier = source->qualifier;  // shared by value
    std::memcpy(target->schema, source->schema, sizeof target->schema);
    return true;
}

struct SchemaOuts {
    TQCompoundSchema *compound;
    TQSchemaInheritanceList *inheritance;
    TQPermissionList *permissions;
    TQInternalIdList *idList;
    TQEntryListFieldList *listFields;
    TQSortList *sortList;
    TQIndexList *indexes;
    TQArchiveInfoStruct *archive;
    TQAuditInfoStruct *audit;
    char *extraName;
    char **helpText;
    TqTimestamp *changedTime;
    char *owner, *lastChangedBy;
    char **changeText;
    TQPropList *properties;
};

template <CallId Id>
unsigned get_schema(Call<Id> &call, const char *name, const SchemaOuts &o) noexcept {
    // The outs given start empty.
    if (o.compound != nullptr) o.compound->schemaType = 0;
    if (o.inheritance != nullptr) o.inheritance->count = 0;
    if (o.permissions != nullptr) o.permissions->count = 0;
    if (o.idList != nullptr) o.idList->count = 0;
    if (o.listFields != nullptr) o.listFields->count = 0;
    if (o.sortList != nullptr) o.sortList->count = 0;
    if (o.indexes != nullptr) o.indexes->count = 0;
    if (o.properties != nullptr) o.properties->count = 0;
    zero(o.archive);
    zero(o.audit);
    if (o.helpText != nullptr) *o.helpText = nullptr;
    if (o.changeText != nullptr) *o.changeText = nullptr;
    if (o.owner != nullptr) o.owner[0] = '\0';
    if (o.lastChangedBy != nullptr) o.lastChangedBy[0] = '\0';
    if (!call.start()) return call.result();
    call.req.name = const_cast<char *>(name);
    const void *const wanted[] = {o.compound, o.permissions, o.idList,     o.listFields,
                                  o.sortList, o.indexes,     o.helpText,   o.changeText,
                                  o.properties, o.archive,   o.audit,      o.owner,
                                  o.lastChangedBy};
    call.req.mask |= wanted_mask(wanted);
    if (!call.run()) return call.result();
    TqGetSchema15Out &rep = call.rep;
    if (o.compound != nullptr) move_out(o.compound, &rep.compound);
    if (o.inheritance != nullptr) move_out(o.inheritance, &rep.inheritance);
    if (o.permissions != nullptr) move_out(o.permissions, &rep.permissions2);
    if (o.idList != nullptr) move_out(o.idList, &rep.idList);
    if (o.listFields != nullptr) move_out(o.listFields, &rep.listFields);
    if (o.sortList != nullptr) move_out(o.sortList, &rep.sortList);
    if (o.indexes != nullptr) move_out(o.indexes, &rep.indexes);
    if (o.archive != nullptr) archive_to_caller(o.archive, &rep.archive);
    if (o.audit != nullptr) move_out(o.audit, &rep.audit);
    if (o.extraName != nullptr) put_name(o.extraName, rep.extraName);
    return finish_with_change_info(call, o, rep);
}

// The definition parts a schema change or creation sends, deep-copied
// (the archive converted, compound and audit shared by value).
struct SchemaParts {
    const TQPermissionList *permissions;
    const TQInternalIdList *idList;
    const TQEntryListFieldList *listFields;
    const TQSortList *sortList;
    const TQIndexList *indexes;
    const TQArchiveInfoStruct *archive;
    const TQPropList *properties;
};

// 0, or the result of the first failing copy (the call then ends with it,
// nothing added, the host not called).
template <CallId Id>
unsigned copy_parts(Call<Id> &call, const SchemaParts &p) noexcept {
    auto &req = call.req;
    if (!call.template copy<CopyTQPermissionList, FreeTQPermissionList>(&req.permissions,
                                                                        p.permissions) ||
        !call.template copy<CopyTQInternalIdList, FreeTQInternalIdList>(&req.idList, p.idList) ||
        !call.template copy<CopyTQEntryListFieldList, FreeTQEntryListFieldList>(&req.listFields,
                                                                                p.listFields) ||
        !call.template copy<CopyTQSortList, FreeTQSortList>(&req.sortList, p.sortList) ||
        !call.template copy<CopyTQIndexList, FreeTQIndexList>(&req.indexes, p.indexes) ||
        !call.template copy<CopyTQPropList, FreeTQPropList>(&req.properties, p.properties))
        return call.result();
    if (p.archive != nullptr && !archive_to_request(call, &req.archive, p.archive))
        return status::kMsgNoMemory;
    return 0;
}

template <CallId Id>
unsigned get_list_schema(Call<Id> &call, TqTimestamp changedSince, unsigned schemaType,
                         const char *name, const TQInternalIdList *idList,
                         const TQPropList *properties, TQNameList *names) noexcept {
    if (!call.start()) return call.result();
    if (names == nullptr) return add_entry(call.status(), kMsgNoListOut);
    TqGetListSchema17In &req = call.req;
    req.changedSince = changedSince;
    req.schemaType = schemaType;
    req.name = text_or_empty(name);
    if (!call.template copy<CopyTQInternalIdList, FreeTQInternalIdList>(&req.idList, idList) ||
        !call.template copy<CopyTQPropList, FreeTQPropList>(&req.properties, properties))
        return call.result();
    if (!call.run()) return call.result();
    const unsigned converted = convert8TslToTQNameList(&call.rep.names);
    static_assert(sizeof(TqTextStringList) == sizeof(TQNameList));
    std::memcpy(static_cast<void *>(names), &call.rep.names, sizeof *names);
    call.rep.names = TqTextStringList{};
    const unsigned result = call.finish();
    if (converted != 0) return add_entry(call.status(), static_cast<int>(converted));
    return result;
}

void take_names(TQAccessNameList *target, TqAccessNameList15 *source) noexcept {
    static_assert(sizeof(TqAccessNameType15) == sizeof(TqAccessNameType));
    target->count = source->count;
    target->items = reinterpret_cast<TqAccessNameType *>(source->items);
    *source = TqAccessNameList15{};
}

void release_id_list(void *list) noexcept {
    auto **pointer = static_cast<TQInternalIdList **>(list);
    FreeTQInternalIdList(*pointer, 1);
    *pointer = nullptr;
}

}  // namespace

extern "C" {

TQ_API unsigned int TQIGetSchema(TQIControlStruct *control, const char *name,
                                 TQCompoundSchema *compound, TQSchemaInheritanceList *inheritance,
                                 TQPermissionList *permissions, TQInternalIdList *idList,
                                 TQEntryListFieldList *listFields, TQSortList *sortList,
                                 TQIndexList *indexes, TQArchiveInfoStruct *archive,
                                 TQAuditInfoStruct *audit, char *extraName, char **helpText,
                                 TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                                 char **changeText, TQPropList *properties,
                                 TQStatusList *status) noexcept {
    Call<CallId::GetSchema> call(control, status);
    return get_schema(call, name,
                      {compound, inheritance, permissions, idList, listFields, sortList, indexes,
                       archive, audit, extraName, helpText, changedTime, owner, lastChangedBy,
                       changeText, properties});
}

TQ_API unsigned int TQIWfGetSchema(const char *name, TQCompoundSchema *compound,
                                   TQSchemaInheritanceList *inheritance,
                                   TQPermissionList *permissions, TQInternalIdList *idList,
                                   TQEntryListFieldList *listFields, TQSortList *sortList,
                                   TQIndexList *indexes, TQArchiveInfoStruct *archive,
                                   TQAuditInfoStruct *audit, char *extraName, char **helpText,
                                   TqTimestamp *changedTime, char *owner, char *lastChangedBy,
                                   char **changeText, TQPropList *properties,
                                   TQStatusList *status) noexcept {
    Call<CallId::WfGetSchema> call(nullptr, status);
    return get_schema(call, name,
                      {compound, inheritance, permissions, idList, listFields, sortList, indexes,
                       archive, audit, extraName, helpText, changedTime, owner, lastChangedBy,
                       changeText, properties});
}

TQ_API unsigned int TQISetSchema(TQIControlStruct *control, const char *name, const char *newName,
                                 const TQCompoundSchema *compound, const void *ignored1,
                                 const TQPermissionList *permissions,
                                 const TQInternalIdList *idList,
                                 const TQEntryListFieldList *listFields,
                                 const TQSortList *sortList, const TQIndexList *indexes,
                                 const TQArchiveInfoStruct *archive,
                                 const TQAuditInfoStruct *audit, const char *extraName,
                                 const char *helpText, const char *owner, const char *changeText,
                                 const TQPropList *properties, const void *ignored2,
                                 TQStatusList *status) noexcept {
    Call<CallId::SetSchema> call(control, status);
    if (!call.start()) return call.result();
    const bool renames = newName != nullptr && newName[0] != '\0' &&
                         (name == nullptr || std::strcmp(newName, name) != 0);
    const void *const changes[] = {compound, permissions, idList,   listFields, sortList,
                                   indexes,  archive,     audit,    extraName,  helpText,
                                   owner,    changeText,  properties};
    bool any = renames;
    for (const void *change : changes) any |= change != nullptr;
    if (!any) return TQAddErrorMessage(status, status::kWarning, kMsgNothingToChange, nullptr);
    TqSetSchema15In &req = call.req;
    req.name = const_cast<char *>(name);
    req.newName = const_cast<char *>(renames ? newName : "");
    if (compound != nullptr) req.compound = *compound;  // shared by value
    if (const unsigned copied = copy_parts(call, {permissions, idList, listFields, sortList,
                                                  indexes, archive, properties}))
        return copied;
    if (audit != nullptr) req.audit = *audit;  // shared by value
    req.extraName = text_or_empty(extraName);
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeText = text_or_empty(changeText);
    const void *const bits[] = {renames ? newName : nullptr, compound, permissions, idList,
                                listFields, sortList, indexes, helpText, owner, changeText,
                                properties, extraName, archive, audit};
    req.option |= wanted_mask(bits);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQICreateSchema(TQIControlStruct *control, const char *name,
                                    const TQCompoundSchema *compound, const void *ignored,
                                    const TQPermissionList *permissions,
                                    const TQInternalIdList *idList,
                                    const TQEntryListFieldList *listFields,
                                    const TQSortList *sortList, const TQIndexList *indexes,
                                    const TQArchiveInfoStruct *archive,
                                    const TQAuditInfoStruct *audit, const char *extraName,
                                    const char *helpText, const char *owner,
                                    const char *changeText, const TQPropList *properties,
                                    TQStatusList *status) noexcept {
    Call<CallId::CreateSchema> call(control, status);
    if (!call.start()) return call.result();
    if (compound == nullptr)
        return TQAddErrorMessage(status, status::kError, status::kMsgHostFailure,
                                 "TQICreateSchema - no compound schema");
    TqCreateSchema15In &req = call.req;
    req.name = const_cast<char *>(name);
    req.compound = *compound;  // shared by value
    if (const unsigned copied = copy_parts(call, {permissions, idList, listFields, sortList,
                                                  indexes, archive, properties}))
        return copied;
    if (audit != nullptr) req.audit = *audit;
    req.extraName = text_or_empty(extraName);
    req.helpText = text_or_empty(helpText);
    req.owner = text_or_empty(owner);
    req.changeText = text_or_empty(changeText);
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIDeleteSchema(TQIControlStruct *control, const char *name,
                                    unsigned int option, TQStatusList *status) noexcept {
    Call<CallId::DeleteSchema> call(control, status);
    if (!call.start()) return call.result();
    call.req.name = const_cast<char *>(name);
    call.req.deleteOption = option;
    if (!call.run()) return call.result();
    return call.finish();
}

TQ_API unsigned int TQIGetListSchema(TQIControlStruct *control, TqTimestamp changedSince,
                                     unsigned int schemaType, const char *name,
                                     const TQInternalIdList *idList, const TQPropList *properties,
                                     TQNameList *names, TQStatusList *status) noexcept {
    Call<CallId::GetListSchema> call(control, status);
    return get_list_schema(call, changedSince, schemaType, name, idList, properties, names);
}

TQ_API unsigned int TQIWfGetListSchema(TqTimestamp changedSince, unsigned int schemaType,
                                       const char *name, const TQInternalIdList *idList,
                                       const TQPropList *properties, TQNameList *names,
                                       TQStatusList *status) noexcept {
    Call<CallId::WfGetListSchema> call(nullptr, status);
    return get_list_schema(call, changedSince, schemaType, name, idList, properties, names);
}

TQ_API unsigned int TQIGetMultipleSchemas(
    TQIControlStruct *control, TqTimestamp changedSince, const TQUnsignedIntList *schemaTypes,
    const TQNameList *names, const TQInternalIdList *idList, TQBooleanList *exists,
    TQNameList *schemaNames, TQCompoundSchemaList *compounds,
    TQSchemaInheritanceListList *inheritances, TQPermissionListList *permissions,
    TQInternalIdListList *idLists, TQEntryListFieldListList *listFields,
    TQSortListList *sortLists, TQIndexListList *indexLists, TQArchiveInfoList *archives,
    TQAuditInfoList *audits, TQNameList *extraNames, TQTextStringList *helpTexts,
    TQTimestampList *changedTimes, TQAccessNameList *owners, TQAccessNameList *lastChangedBys,
    TQTextStringList *changeTexts, TQPropListList *propertyLists, TQStatusList *status) noexcept {
    Call<CallId::GetMultipleSchemas> call(control, status);
    if (!call.start()) return call.result();
    TqGetMultipleSchemas15In &req = call.req;
    req.changedSince = changedSince;
    if (!call.copy<CopyTQNameList, FreeTQNameList>(&req.names, names) ||
        !call.copy<CopyTQUnsignedIntList, FreeTQUnsignedIntList>(&req.numbers, schemaTypes))
        return call.result();
    if (idList != nullptr) {
        req.idList = static_cast<TQInternalIdList *>(std::calloc(1, sizeof(TQInternalIdList)));
        if (req.idList == nullptr) return status::kMsgNoMemory;
        call.keep_copy(&req.idList, release_id_list);
        // A failed copy is released with the list when the call ends.
        if (const unsigned copied = CopyTQInternalIdList(req.idList, idList)) return copied;
    }
    const void *const wanted[] = {exists,     schemaNames, compounds,   permissions,
                                  idLists,    listFields,  sortLists,   indexLists,
                                  extraNames, helpTexts,   changedTimes, owners,
                                  lastChangedBys, changeTexts, propertyLists, archives, audits};
    req.mask |= wanted_mask(wanted);
    if (!call.run()) return call.result();
    TqGetMultipleSchemas15Out &rep = call.rep;
    if (exists != nullptr) move_out(exists, &rep.exists);
    if (schemaNames != nullptr) move_out(schemaNames, &rep.names);
    if (compounds != nullptr) move_out(compounds, &rep.compounds);
    if (inheritances != nullptr) move_out(inheritances, &rep.inheritances);
    if (permissions != nullptr) move_out(permissions, &rep.permissions2);
    if (idLists != nullptr) move_out(idLists, &rep.idLists);
    if (listFields != nullptr) move_out(listFields, &rep.listFields);
    if (sortLists != nullptr) move_out(sortLists, &rep.sortLists);
    if (indexLists != nullptr) move_out(indexLists, &rep.indexLists);
    if (archives != nullptr) {
        *archives = TQArchiveInfoList{};
        if (rep.archives.count != 0 && rep.archives.items != nullptr) {
            auto *items = static_cast<TQArchiveInfoStruct *>(
                std::calloc(rep.archives.count, sizeof(TQArchiveInfoStruct)));
            if (items == nullptr) {
                add_entry(status, status::kMsgNoMemory);
            } else {
                for (unsigned i = 0; i < rep.archives.count; ++i)
                    archive_to_caller(&items[i], &rep.archives.items[i]);
                archives->count = rep.archives.count;
                archives->items = items;
            }
        }
    }
    if (audits != nullptr) move_out(audits, &rep.audits);
    if (extraNames != nullptr) move_out(extraNames, &rep.extraNames);
    if (helpTexts != nullptr) take_text_list(helpTexts, &rep.helpTexts, status);
    if (changedTimes != nullptr) move_out(changedTimes, &rep.changedTimes);
    if (owners != nullptr) take_names(owners, &rep.owners);
    if (lastChangedBys != nullptr) take_names(lastChangedBys, &rep.lastChangedBys);
    if (changeTexts != nullptr) take_text_list(changeTexts, &rep.changeTexts, status);
    if (propertyLists != nullptr) move_out(propertyLists, &rep.propertyLists);
    return call.finish();
}

}  // extern "C"
