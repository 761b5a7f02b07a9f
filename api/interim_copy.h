// Deep copies and release routines of the interface lists and structures
// the in-process calls put into their requests. Each copy runs the type's
// codec over the source into a scratch buffer and decodes a fresh tree into
// the destination, so it copies every member the codec knows. They give way
// to the generated copy and release routines when those are part of the
// build; the names and results are those routines' (0, or 300 when memory
// runs out; a release leaves the structure empty).
#ifndef TQ_API_INTERIM_COPY_H
#define TQ_API_INTERIM_COPY_H

#include "tq/tqi.h"

namespace tq::api::interim {

unsigned CopyTQEntryIdList(TQEntryIdList *destination, const TQEntryIdList *source) noexcept;
unsigned CopyTQInternalIdList(TQInternalIdList *destination, const TQInternalIdList *source) noexcept;
unsigned CopyTQFieldValueList(TQFieldValueList *destination, const TQFieldValueList *source) noexcept;
unsigned CopyTQQualifierStruct(TQQualifierStruct *destination, const TQQualifierStruct *source) noexcept;
unsigned CopyTQEntryListFieldList(TQEntryListFieldList *destination,
                                  const TQEntryListFieldList *source) noexcept;
unsigned CopyTQSortList(TQSortList *destination, const TQSortList *source) noexcept;

void FreeTQEntryIdList(TQEntryIdList *list, TqBoolean freeStruct) noexcept;
void FreeTQInternalIdList(TQInternalIdList *list, TqBoolean freeStruct) noexcept;
void FreeTQFieldValueList(TQFieldValueList *list, TqBoolean freeStruct) noexcept;
void FreeTQQualifierStruct(TQQualifierStruct *qualifier, TqBoolean freeStruct) noexcept;
void FreeTQEntryListFieldList(TQEntryListFieldList *list, TqBoolean freeStruct) noexcept;
void FreeTQSortList(TQSortList *list, TqBoolean freeStruct) noexcept;

}  // namespace tq::api::interim

#endif
