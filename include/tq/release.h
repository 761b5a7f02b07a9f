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

TQ_END_DECLS

#endif
