/*
 * Name lists and text-string lists turned into each other in place.
 *
 * A name list (TQNameList: count, array of 255-byte slots) and a
 * text-string list (TqTextStringList: count, array of entries of a length
 * that counts the terminator and an owned text) share their header. A
 * "From" routine turns the name lists of a structure into text-string lists
 * (the structure then holds wire-layout data: release it with its layout-8
 * codec in free mode); a "To" routine turns text-string lists into name
 * lists. The header stays where it is and keeps its count; the old array
 * (and, going To, every entry's text) is released.
 *
 * Results: 0 (also for a null pointer, an empty list or one without an
 * array: nothing changes); 154 when memory runs out; 103 when an entry's
 * length exceeds 255 (a name of 254 characters and its terminator fit a
 * slot). A failed list is left empty (count 0, no array) with everything it
 * held released. Walkers visit every element and return the first failure;
 * a workflow connection is converted only when its type is 1.
 */
#ifndef TQ_TEXT_LISTS_H
#define TQ_TEXT_LISTS_H

#include "tq/entry.h"
#include "tq/export.h"
#include "tq/gen/all.h"

#if defined(__cplusplus) && !defined(TQ_NOEXCEPT)
#define TQ_NOEXCEPT noexcept
#elif !defined(TQ_NOEXCEPT)
#define TQ_NOEXCEPT
#endif

TQ_BEGIN_DECLS

/* The text-string list in *list becomes a name list (read the header as a
 * TQNameList afterwards). */
TQ_API unsigned int convert8TslToTQNameList(TqTextStringList *list) TQ_NOEXCEPT;
/* The name list in *list becomes a text-string list (read the header as a
 * TqTextStringList afterwards). */
TQ_API unsigned int convert8TslFromTqNameList8(TQNameList *list) TQ_NOEXCEPT;

/* Every item's list of names. */
TQ_API unsigned int convert8TslToTQStructItemList(TQStructItemList *list) TQ_NOEXCEPT;
TQ_API unsigned int convert8TslFromTQStructItemList(TQStructItemList *list) TQ_NOEXCEPT;
/* The schema list of a connection of type 1. */
TQ_API unsigned int convert8TslToTQWorkflowConnectStruct(TQWorkflowConnectStruct *connect) TQ_NOEXCEPT;
TQ_API unsigned int convert8TslFromTQWorkflowConnectStruct(TQWorkflowConnectStruct *connect) TQ_NOEXCEPT;
TQ_API unsigned int convert8TslToTQWorkflowConnectList(TQWorkflowConnectList *list) TQ_NOEXCEPT;
TQ_API unsigned int convert8TslFromTQWorkflowConnectList(TQWorkflowConnectList *list) TQ_NOEXCEPT;

/* Character menus hold no such list: these visit the menu tree (items of
 * kind 2 lead to their child menus), change nothing and return 0. */
TQ_API unsigned int convert10TslToTQCharMenuStruct(TQCharMenuStruct *menu) TQ_NOEXCEPT;
TQ_API unsigned int convert10TslToTQCharMenuList(TQCharMenuList *items) TQ_NOEXCEPT;
TQ_API unsigned int convert10TslToTQCharMenuItemStruct(TQCharMenuItemStruct *item) TQ_NOEXCEPT;
TQ_API unsigned int convert10TslFromTQCharMenuStruct(TQCharMenuStruct *menu) TQ_NOEXCEPT;
TQ_API unsigned int convert10TslFromTQCharMenuList(TQCharMenuList *items) TQ_NOEXCEPT;
TQ_API unsigned int convert10TslFromTQCharMenuItemStruct(TQCharMenuItemStruct *item) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
