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

/* The copy of a function relation under its second name: the same routine
 * as CopyTQMultiSchemaFuncRelOpStruct. */
TQ_API unsigned int CopyTQMultiSchemaRelOpFuncStruct(TQMultiSchemaFuncRelOpStruct *destination,
                                                     const TQMultiSchemaFuncRelOpStruct *source) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
