// The in-process calls that ask the host for external schema and field
// candidates.
#include "api/workflow_objects.h"

using namespace tq;
using namespace tq::api;

extern "C" {

TQ_API unsigned int TQIGetListExtSchemaCandidates(TQIControlStruct *control,
                                                  unsigned int schemaType,
                                                  TQCompoundSchemaList *candidates,
                                                  TQStatusList *status) noexcept {
    if (candidates != nullptr) *candidates = {};
    Call<CallId::GetListExtSchemaCandidates> call(control, status);
    if (!call.start()) return call.result();
    call.req.schemaType = schemaType;
    if (!call.run()) return call.result();
    move_list(candidates, &call.rep.candidates);
    return call.finish();
}

TQ_API unsigned int TQIGetMultipleExtFieldCandidates(TQIControlStruct *control,
                                                     const TQCompoundSchema *schema,
                                                     TQFieldMappingList *mappings,
                                                     TQFieldLimitList *limits,
                                                     TQUnsignedIntList *dataTypes,
                                                     TQStatusList *status) noexcept {
    if (mappings != nullptr) *mappings = {};
    if (limits != nullptr) *limits = {};
    if (dataTypes != nullptr) *dataTypes = {};
    Call<CallId::GetMultipleExtFieldCandidates> call(control, status);
    if (!call.start()) return call.result();
    // A flat copy: the schema's texts and lists stay the caller's.
    if (schema != nullptr) call.req.schema = *schema;
    if (!call.run()) return call.result();
    move_list(mappings, &call.rep.mappings);
    move_list(limits, &call.rep.limits);
    move_list(dataTypes, &call.rep.dataTypes);
    return call.finish();
}

}  // extern "C"
