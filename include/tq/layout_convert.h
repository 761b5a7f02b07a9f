/*
 * Layout converters: a structure of one wire layout into the same
 * structure of another layout, V<n>ToV<m><Type>(source, destination).
 * Layout 8 is the hub of the older layouts 1 to 7; layouts 9 and 10
 * convert to and from 8 or each other. The library calls none of them; a
 * host calls them around its codecs (up after decoding an older peer's
 * request, down before encoding the reply to it).
 *
 * Results: 0; TQ_CONV_MISSING_ARG (233) for a null argument, nothing
 * touched; TQ_CONV_NO_MEMORY (154); TQ_CONV_UNKNOWN_KIND (310) for a kind or
 * tag the converter does not know or the target layout cannot hold;
 * TQ_CONV_ENUM_LIMIT (8949) for an enumeration limit the older layout cannot
 * hold; 300 passed on from a wire copy.
 *
 * Ownership. The destination is zeroed first and, after a failure, holds
 * nothing (what it was given is released with its codec in free mode).
 * Converters move by default: a member whose form does not change passes
 * its blocks to the destination and is zeroed in the source, so that both
 * are released afterwards, each with its own codec in free mode. Members
 * named as duplicated get copies. Both structures stay the caller's.
 *
 * Unsafe by design, as peers expect:
 *  - a failed move conversion leaves the source damaged: what was moved into
 *    the destination before the failure is released with it;
 *  - names longer than 30 bytes are left out of name lists going down to
 *    layout 1, without a code; a single name is cut on a character boundary;
 *  - the converters of layout 10 (index lists, mappings, limits, menus,
 *    user and group lists) copy instead of moving, so their source stays
 *    whole, except a search menu, whose two value lists move; the pair
 *    V8ToV10CharMenuStruct / V10ToV8CharMenuStruct shares every block with
 *    the source (release only one of the two) and refuses an item list.
 */
#ifndef TQ_LAYOUT_CONVERT_H
#define TQ_LAYOUT_CONVERT_H

#include "tq/export.h"
#include "tq/gen/all.h"

/* Declarations match the definitions, which never throw. */
#if defined(__cplusplus) && !defined(TQ_NOEXCEPT)
#define TQ_NOEXCEPT noexcept
#elif !defined(TQ_NOEXCEPT)
#define TQ_NOEXCEPT
#endif

#define TQ_CONV_OK 0
#define TQ_CONV_NO_MEMORY 154
#define TQ_CONV_MISSING_ARG 233
#define TQ_CONV_UNKNOWN_KIND 310
#define TQ_CONV_ENUM_LIMIT 8949

#include "tq/gen/convert.h"

TQ_BEGIN_DECLS

/* ---- Names and name lists ------------------------------------------------ */

/* A 31-byte name into a zeroed 255-byte one (the bytes copied; they need not
 * hold a terminator). */
TQ_API unsigned int V1ToV8NameType(const char *source, char *destination) TQ_NOEXCEPT;
/* A 255-byte name cut into a zeroed 31-byte one: whole when its text has at
 * most 30 bytes, else its longest prefix of whole characters of the process
 * code set that fits in 30 bytes. A null argument does nothing; returns 0. */
TQ_API unsigned int V8ToV1NameType(const char *source, char *destination) TQ_NOEXCEPT;
TQ_API unsigned int V1ToV8NameList(TqNameList *source, TqNameList8 *destination) TQ_NOEXCEPT;
/* Names whose text has more than 30 bytes are left out; the array keeps room
 * for the source's count. */
TQ_API unsigned int V8ToV1NameList(TqNameList8 *source, TqNameList *destination) TQ_NOEXCEPT;
/* Each name into an entry of its own (length: text bytes + 1). */
TQ_API unsigned int V1NameListToV8TextStringList(TqNameList *source,
                                                 TqTextStringList *destination) TQ_NOEXCEPT;
TQ_API unsigned int TQNameListToV8TextStringList(TQNameList *source,
                                                 TqTextStringList *destination) TQ_NOEXCEPT;
/* Texts longer than 30 bytes, and entries without a text, are left out. */
TQ_API unsigned int V8TextStringListToV1NameList(TqTextStringList *source,
                                                 TqNameList *destination) TQ_NOEXCEPT;

/* ---- Active-link and filter actions -------------------------------------
 *
 * Between layouts 6 and 8 (and 4 and 8 for the pieces) members move as
 * above. Among layouts 8, 9 and 10 they are shared: the destination is
 * zeroed and given the source's pointers, so that it owns the blocks
 * afterwards; release the destination with its codec in free mode and free
 * only the source's own arrays (each list's element array), never what the
 * source's members point to. Going down, the members the lower layout
 * cannot hold are released from the source (a call guide's two assignment
 * lists, a notify's advanced block). Kinds a layout does not have give 310
 * with the destination zeroed.
 *
 * Set-fields, push-fields and open-dialog actions between layouts 6 and 8
 * convert their field assignments (generated, tq/gen/convert.h); an
 * open dialog's members that layout 6 lacks are empty going up and stay
 * with the source going down. */

/* Shared list conversions down: every element converts first, and only
 * then are the members the lower layout cannot hold released from the
 * source; on failure the source is unchanged and only the destination's
 * array is freed. */
TQ_API unsigned int V10ToV8ActiveLinkActionList(TqActiveLinkActionList10 *source,
                                                TqActiveLinkActionList8 *destination) TQ_NOEXCEPT;
TQ_API unsigned int V10ToV9ActiveLinkActionListList(TqActiveLinkActionListList10 *source,
                                                    TqActiveLinkActionListList *destination) TQ_NOEXCEPT;
TQ_API unsigned int V9ToV8FilterActionList(TqFilterActionList9 *source,
                                           TqFilterActionList8 *destination) TQ_NOEXCEPT;
TQ_API unsigned int V10ToV9FilterActionList(TqFilterActionList10 *source,
                                            TqFilterActionList9 *destination) TQ_NOEXCEPT;

/* ---- Containers and groups --------------------------------------------- */

/* Container information up: the layout-1 owner becomes a list of exactly one
 * owner (its type the layout-1 signed word, its name widened). Down: the
 * first owner's type and cut name become the layout-1 owner; further owners
 * are dropped and stay in the source. */
TQ_API unsigned int V1ToV8ContainerInfoStruct(TqContainerInfoStruct *source,
                                              TqContainerInfoStruct8 *destination) TQ_NOEXCEPT;
TQ_API unsigned int V8ToV1ContainerInfoStruct(TqContainerInfoStruct8 *source,
                                              TqContainerInfoStruct *destination) TQ_NOEXCEPT;
/* Group lists: id and type copied, each name list deep-copied (a failed copy
 * releases the whole destination list and returns the copy's code, 300);
 * going up the added number is 1 for group 7 and 0 for every other group,
 * going down it is dropped. The source is not changed. */
TQ_API unsigned int V1ToV10TqGroupInfoList(TqGroupInfoList *source,
                                           TqGroupInfoList10 *destination) TQ_NOEXCEPT;
TQ_API unsigned int V10ToV1TqGroupInfoList(TqGroupInfoList10 *source,
                                           TqGroupInfoList *destination) TQ_NOEXCEPT;

/* ---- Assignments, schemas, workflow connections, menus, limits, mappings --
 * All generated (tq/gen/convert.h). What the older layout cannot hold:
 *  - a plug-in call (assignment kind 8) goes down to layout 4 as an empty
 *    assignment (kind 0), a vendor schema (kind 5) and a vendor mapping
 *    (kind 4) to layout 1 as kind 1 with nothing; each stays with the source;
 *  - field limits down to layout 7 keep every enumeration value in its place
 *    (its number), cut to 30 bytes on a character boundary when longer;
 *    enumerations of named items or by query give TQ_CONV_ENUM_LIMIT;
 *    currency, date, view and display limits give TQ_CONV_UNKNOWN_KIND, and
 *    so do search and data-dictionary menus going down to layout 2;
 *  - unsafe, as peers expect: the form names of a workflow connection longer
 *    than 30 bytes are left out going down, so the object loses those forms.
 * Menu value texts and form names are copied; child menus are converted
 * into blocks of their own, as deep as the tree goes (decoding bounds trees
 * from the wire). */

/* ---- Password re-encryption between peer generations --------------------
 * Older peers (protocol version 9 and before) carry passwords in the
 * 30-character scrambled form, newer ones in the 120-character encrypted
 * form; the server keeps user passwords as salted hashes. These work in
 * place on values of data type 4 (character) with a text; any other value
 * is left alone. A value that fails is emptied: its text wiped and
 * released, the pointer null and the data type 0; values converted before
 * it in the same list keep their new form. Plain passwords and key copies
 * are wiped before they are released. Results: 0; 154 (no memory); 233
 * (null value); 9014 (a password of more than 30 bytes: never cut); the
 * other codes of the encrypted forms (tq/security.h).
 *
 * The key and the two scrambler seeds are settings (TQPASSWORDKEY,
 * TQUSERPASSWORDSEED, TQSERVERINFOSEED) with built-in defaults.
 *
 * Unsafe by design, as peers expect:
 *  - the key and the seeds are shared by every party: the two forms are
 *    obfuscation, not secrecy, against anyone who holds the library;
 *  - V10ToV9TqFieldValueList does nothing: field values going down to an
 *    older peer pass the salted hashes of user passwords to it as they are;
 *  - a failed re-encryption leaves a null value (data type 0), which a host
 *    must never store or send as "no password": treat it as a failure.
 */

/* User-password field values (field id 102) of a list from an older peer:
 * the scrambled form (its 30 bytes as they are) unscrambled with the user
 * seed and replaced by its 28-character stored hash. 0 (also for a null
 * list), 154, or the hashing's code; the first failure stops the walk. */
TQ_API unsigned int V9ToV10TqFieldValueList(TQFieldValueList *list) TQ_NOEXCEPT;
/* Does nothing; 0. */
TQ_API unsigned int V10ToV9TqFieldValueList(TQFieldValueList *list) TQ_NOEXCEPT;
/* Password settings of a server-information list from an older peer, under
 * the server-information seed: ids 151, 153, 154, 161 and 164 as
 * V9ToV10Password, 163 as V9ToV10NamePrefixedTargetPassword with two names,
 * 152 and 165 with one. Every item is handled; the first failure is
 * returned (0 when none). 216 for a null or empty list, 165 for a count
 * beside a null array. */
TQ_API unsigned int V9ToV10TqServerInfoList(TQServerInfoList *list) TQ_NOEXCEPT;
/* The scrambled text unscrambled under seed and replaced by its encrypted
 * form. */
TQ_API unsigned int V9ToV10Password(TQValueStruct *value, uint32_t seed) TQ_NOEXCEPT;
/* "name:password" (twoNames <= 0) or "name:name:password": leading blanks
 * skipped, the prefix kept and only the password re-encrypted. A text
 * without the colons, or with nothing after them, is left unchanged (0). */
TQ_API unsigned int V9ToV10NamePrefixedTargetPassword(TQValueStruct *value, int32_t twoNames,
                                                      uint32_t seed) TQ_NOEXCEPT;
/* For a peer's API version above 9 as EncryptVersion10Password; otherwise
 * the text (at most 30 bytes, else 9014) scrambled with the user seed.
 * These four add a failure to the status list (type 2, the code as the
 * message number, no appended text) and return what that addition returns
 * (2 for a null list); 0 on success. */
TQ_API unsigned int EncryptPasswordBasedOnApiVersion(uint32_t apiVersion, TQValueStruct *value,
                                                     TQStatusList *status) TQ_NOEXCEPT;
/* The text replaced by its 120-character encrypted form. */
TQ_API unsigned int EncryptVersion10Password(TQValueStruct *value, TQStatusList *status) TQ_NOEXCEPT;
/* The same function. */
TQ_API unsigned int EncryptVersion10PasswordRPC(TQValueStruct *value, TQStatusList *status) TQ_NOEXCEPT;
/* A ";"-separated list of entries "name:password" (or "name:name:password"
 * when twoNames > 0): in each, leading blanks dropped, the prefix kept and
 * the password replaced by its encrypted form. A password of exactly 120
 * characters that decrypts under the key is kept as encrypted already; an
 * entry without the colons is kept as it is. Any failure empties the value. */
TQ_API unsigned int EncryptVersion10NamePrefixedTargetPassword(TQValueStruct *value, int32_t twoNames,
                                                               TQStatusList *status) TQ_NOEXCEPT;

TQ_END_DECLS

#endif
