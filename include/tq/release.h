/*
 * Release and copy routines of irregular shape, beside the generated family
 * of every interface record (tq/gen/release_copy.h, which says what the
 * routines do in general).
 */
#ifndef TQ_RELEASE_H
#define TQ_RELEASE_H

#include "tq/export.h"
#include "tq/gen/release_copy.h"

TQ_BEGIN_DECLS

/* A list of owned texts: count, then an array of text pointers (a null
 * pointer stands for no text). */
typedef struct TQTextStringList {
    unsigned int count;
    char **items;
} TQTextStringList;

/* Frees each non-null text and the array; with freeStruct non-zero also
 * the list block, else the list is left empty. */
TQ_API void FreeTQTextStringList(TQTextStringList *list, TqBoolean freeStruct) TQ_NOEXCEPT;
/* Copies count text pointers, each non-null text duplicated. Returns 0 or
 * TQ_MSG_NO_MEMORY (destination then empty); a null source empties the
 * destination, a null destination does nothing. */
TQ_API unsigned int CopyTQTextStringList(TQTextStringList *destination,
                                         const TQTextStringList *source) TQ_NOEXCEPT;

/* Takes the address of the member that holds a notify's advanced block
 * (member must not be null; a null block in it is ignored): frees the nine
 * texts of the block; with freeStruct non-zero also the block, storing null
 * into the member; with zero the block stays with its texts null. */
TQ_API void FreeTQFilterActionNotifyAdvanced(TQFilterActionNotifyAdvanced **member,
                                             TqBoolean freeStruct) TQ_NOEXCEPT;

/* Releases only the item list of a list menu (menu type 1), leaving every
 * other menu type's members as they are; then frees the block (freeStruct
 * non-zero) or sets the menu type to 0. */
TQ_API void FreeListTQCharMenuStruct(TQCharMenuStruct *menu, TqBoolean freeStruct) TQ_NOEXCEPT;

/*
 * Lists the IDL does not describe: a count, then an array.
 *
 * Pointer lists hold an array of pointers (a null pointer is skipped). The
 * lists of numbers, names and field mappings own each pointee block, which
 * their release frees; the lists of values, permission lists, field limits
 * and display-instance lists own
 * only what each pointee holds: their release empties each pointee (as
 * its own release with a zero flag does) and leaves the block to the
 * caller. Every release then frees the array of pointers and, with
 * freeStruct non-zero, the list block; otherwise the list is left empty
 * (count 0, null array). A null list is ignored.
 */
typedef struct TQUnsignedIntPtrList {
    unsigned int count;
    unsigned int **items;
} TQUnsignedIntPtrList;

typedef struct TQNamePtrList {          /* each a 255-byte name block */
    unsigned int count;
    char **items;
} TQNamePtrList;

typedef struct TQAccessNamePtrList {    /* each a 255-byte name block */
    unsigned int count;
    char **items;
} TQAccessNamePtrList;

typedef struct TQFieldMappingPtrList { /* each a field-mapping block */
    unsigned int count;
    TQFieldMappingStruct **items;
} TQFieldMappingPtrList;

typedef struct TQPermissionListPtrList {
    unsigned int count;
    TQPermissionList **items;
} TQPermissionListPtrList;

typedef struct TQValuePtrList {
    unsigned int count;
    TQValueStruct **items;
} TQValuePtrList;

typedef struct TQFieldLimitPtrList {
    unsigned int count;
    TQFieldLimitStruct **items;
} TQFieldLimitPtrList;

typedef struct TQDisplayInstanceListPtrList {
    unsigned int count;
    TQDisplayInstanceList **items;
} TQDisplayInstanceListPtrList;

TQ_API void FreeTQUnsignedIntPtrList(TQUnsignedIntPtrList *list, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQNamePtrList(TQNamePtrList *list, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQAccessNamePtrList(TQAccessNamePtrList *list, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQFieldMappingPtrList(TQFieldMappingPtrList *list, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQPermissionListPtrList(TQPermissionListPtrList *list, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQValuePtrList(TQValuePtrList *list, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQFieldLimitPtrList(TQFieldLimitPtrList *list, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQDisplayInstanceListPtrList(TQDisplayInstanceListPtrList *list,
                                             TqBoolean freeStruct) TQ_NOEXCEPT;

/* Lists of fixed-size elements that own nothing: passwords (31 bytes each)
 * and server names (65 bytes each). The release frees the array and, with
 * freeStruct non-zero, the list block; otherwise the list is left empty. */
typedef struct TQPasswordList {
    unsigned int count;
    TqPasswordType *items;
} TQPasswordList;

typedef struct TQServerNameList {
    unsigned int count;
    TqServerNameType *items;
} TQServerNameList;

TQ_API void FreeTQPasswordList(TQPasswordList *list, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API void FreeTQServerNameList(TQServerNameList *list, TqBoolean freeStruct) TQ_NOEXCEPT;

/* A list of boolean lists: each inner list's array, then the array; the
 * list block or an empty list as above. */
typedef struct TQBooleanListList {
    unsigned int count;
    TQBooleanList *items;
} TQBooleanListList;

TQ_API void FreeTQBooleanListList(TQBooleanListList *list, TqBoolean freeStruct) TQ_NOEXCEPT;

/* A list of image data records: each record's bytes, then the array; the
 * list block or an empty list as above. */
typedef struct TQImageDataList {
    unsigned int count;
    TQImageDataStruct *items;
} TQImageDataList;

TQ_API void FreeTQImageDataList(TQImageDataList *list, TqBoolean freeStruct) TQ_NOEXCEPT;

/*
 * Interface records that travel in no message of their own. Each release
 * frees what the record owns, nulling the pointers and zeroing the counts,
 * then frees the block (freeStruct non-zero) or keeps it as said. Each copy
 * returns 0 or TQ_MSG_NO_MEMORY (the destination then empty); a null
 * destination does nothing and a null source empties the destination.
 */

/* Identifiers of a container owner: two numbers each. */
typedef struct TQContainerOwnerObjId {
    unsigned int number1;
    unsigned int number2;
} TQContainerOwnerObjId;

typedef struct TQContainerOwnerObjIdList {
    unsigned int count;
    TQContainerOwnerObjId *items;
} TQContainerOwnerObjIdList;

/* Copies exactly count elements. */
TQ_API unsigned int CopyTQContainerOwnerObjIdList(TQContainerOwnerObjIdList *destination,
                                                  const TQContainerOwnerObjIdList *source) TQ_NOEXCEPT;

/* A support file: two numbers, then a buffer of length bytes it owns. */
typedef struct TQSupportFileInfoStruct {
    unsigned int number1;
    int number2;
    char *buffer;
    unsigned int length;
} TQSupportFileInfoStruct;

typedef struct TQSupportFileInfoList {
    unsigned int count;
    TQSupportFileInfoStruct *items;
} TQSupportFileInfoList;

/* Kept: the numbers (buffer null, length 0). */
TQ_API void FreeTQSupportFileInfoStruct(TQSupportFileInfoStruct *p, TqBoolean freeStruct) TQ_NOEXCEPT;
/* Kept: an empty list. */
TQ_API void FreeTQSupportFileInfoList(TQSupportFileInfoList *p, TqBoolean freeStruct) TQ_NOEXCEPT;
/* A buffer of length bytes when the source has bytes, else none (length 0). */
TQ_API unsigned int CopyTQSupportFileInfoStruct(TQSupportFileInfoStruct *destination,
                                                const TQSupportFileInfoStruct *source) TQ_NOEXCEPT;
TQ_API unsigned int CopyTQSupportFileInfoList(TQSupportFileInfoList *destination,
                                              const TQSupportFileInfoList *source) TQ_NOEXCEPT;

/* A tree of objects: two numbers, a terminated name, then the children. */
struct TQObjectInfoStruct;
typedef struct TQObjectInfoList {
    unsigned int count;
    struct TQObjectInfoStruct *items;
} TQObjectInfoList;

typedef struct TQObjectInfoStruct {
    unsigned int number1;
    unsigned int number2;
    TqNameType8 name;
    TQObjectInfoList children;
} TQObjectInfoStruct;

/* Kept: the numbers and the name, no children. */
TQ_API void FreeTQObjectInfoStruct(TQObjectInfoStruct *p, TqBoolean freeStruct) TQ_NOEXCEPT;
/* Kept: an empty list. */
TQ_API void FreeTQObjectInfoList(TQObjectInfoList *p, TqBoolean freeStruct) TQ_NOEXCEPT;
TQ_API unsigned int CopyTQObjectInfoStruct(TQObjectInfoStruct *destination,
                                           const TQObjectInfoStruct *source) TQ_NOEXCEPT;
/* Room for (count / 10) * 10 + 10 entries, zero-filled. */
TQ_API unsigned int CopyTQObjectInfoList(TQObjectInfoList *destination,
                                         const TQObjectInfoList *source) TQ_NOEXCEPT;

/* The result of one operation of a bulk entry call, by kind: 1 and 4 the
 * entry id and a status list; 2, 3 and 7 a status list; 5 and 6 a text
 * and a status list; other kinds nothing. */
#define TQ_BULK_RETURN_NONE 0
#define TQ_BULK_RETURN_CREATE 1
#define TQ_BULK_RETURN_SET 2
#define TQ_BULK_RETURN_DELETE 3
#define TQ_BULK_RETURN_MERGE 4
#define TQ_BULK_RETURN_XML_CREATE 5
#define TQ_BULK_RETURN_XML_SET 6
#define TQ_BULK_RETURN_XML_DELETE 7

typedef struct TQBulkEntryReturn {
    unsigned int kind;
    union {
        struct {
            TqEntryIdType entryId;
            TQStatusList status;
        } entry;                  /* 1 and 4 */
        TQStatusList status;      /* 2, 3 and 7 */
        struct {
            char *text;
            TQStatusList status;
        } text;                   /* 5 and 6 */
    } u;
} TQBulkEntryReturn;

typedef struct TQBulkEntryReturnList {
    unsigned int count;
    TQBulkEntryReturn *items;
} TQBulkEntryReturnList;

/* Kept: all zero. */
TQ_API void FreeTQBulkEntryReturn(TQBulkEntryReturn *p, TqBoolean freeStruct) TQ_NOEXCEPT;
/* Kept: an empty list. */
TQ_API void FreeTQBulkEntryReturnList(TQBulkEntryReturnList *p, TqBoolean freeStruct) TQ_NOEXCEPT;

/* Where a workflow debugger stands: two texts, the entry's ids, two more
 * texts. Kept: all zero. */
typedef struct TQWfdCurrentLocation {
    char *text1;
    char *text2;
    TQEntryIdList entryIds;
    char *text3;
    char *text4;
} TQWfdCurrentLocation;

TQ_API void FreeTQWfdCurrentLocation(TQWfdCurrentLocation *p, TqBoolean freeStruct) TQ_NOEXCEPT;

/* A view of a schema, as the view calls describe it: inline name, id,
 * locale and type, its properties, then its help text and change diary
 * among inline times and names. Both texts and the properties are owned. */
typedef struct TQVuiInfoStruct {
    TqNameType8 name;
    TqInternalId viewId;
    TqLocaleType12 locale;
    unsigned int viewType;
    TQPropList properties;
    char *helpText;
    TqTimestamp changeTime;
    TqAccessNameType owner;
    TqAccessNameType lastChangedBy;
    char *changeDiary;
} TQVuiInfoStruct;

typedef struct TQVuiInfoList {
    unsigned int count;
    TQVuiInfoStruct *items;
} TQVuiInfoList;

/* Kept: the inline members (properties empty, texts null). */
TQ_API void FreeTQVuiInfoStruct(TQVuiInfoStruct *p, TqBoolean freeStruct) TQ_NOEXCEPT;
/* Kept: an empty list. */
TQ_API void FreeTQVuiInfoList(TQVuiInfoList *p, TqBoolean freeStruct) TQ_NOEXCEPT;
/* The record, its properties, then its two texts. */
TQ_API unsigned int CopyTQVuiInfoStruct(TQVuiInfoStruct *destination,
                                        const TQVuiInfoStruct *source) TQ_NOEXCEPT;
/* Exactly count views. */
TQ_API unsigned int CopyTQVuiInfoList(TQVuiInfoList *destination, const TQVuiInfoList *source) TQ_NOEXCEPT;

/* The copy of a function relation under its second name: the same routine
 * as CopyTQMultiSchemaFuncRelOpStruct. */
TQ_API unsigned int CopyTQMultiSchemaRelOpFuncStruct(TQMultiSchemaFuncRelOpStruct *destination,
                                                     const TQMultiSchemaFuncRelOpStruct *source) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
