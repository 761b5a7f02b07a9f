#!/usr/bin/env python3
"""Expected encodings of the user, group and task records and of the schema,
field, character-menu, filter and task messages, computed with Python's
struct module.

Prints one case per line, tab-separated: case name, wire hex. A case name is
the wire type that decodes it, optionally followed by ':' and what the case
shows. Control blocks and status lists are those of messages.py.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, string, fopaque, present, ABSENT, emit  # noqa: E402
from messages import control, pre6, v6, STATUS  # noqa: E402

Z = u(0)                       # an empty list or text, a zero tag or word
T = 1700000000                 # a change time


def n31(s):
    return fopaque(s, 31)


def n255(s):
    return fopaque(s, 255)


def chars(s, n):
    """A character vector of n: one character per 4-byte unit."""
    s = s + b"\0" * (n - len(s))
    return b"".join(u(c) for c in s)


def zeros(n):
    return Z * n


PERMS = u(2) + u(5) + u(1) + u(6) + u(2)          # groups 5 and 6
ARCHIVE0 = zeros(2) + Z + zeros(4) + Z + n255(b"")  # no target, no qualifier
AUDIT14_0 = zeros(2) + n255(b"") + Z + Z
HELP = string(b"Help")
OWNERS31 = n31(b"Owner") + n31(b"Changer")
OWNERS255 = n255(b"Owner") + n255(b"Changer")
OWNERS15 = string(b"Owner") + string(b"Changer")
OBJ = string(b"Obj") + i(2)                        # a version-control object

cases = {
    # ------------------------------------------------------------ records
    "TqGroupInfoStruct:empty": u(7) + u(1) + Z,
    "TqGroupInfoStruct10:empty": u(7) + u(1) + Z + u(2),
    "TqGroupInfoStruct15:empty": u(7) + u(1) + Z + u(2) + u(8),
    "TqGroupInfoStruct12": u(7) + u(1) + u(1) + n255(b"Admin") + u(2),
    "TqRoleInfoStruct": u(3) + n255(b"Role") + u(1),
    "TqRoleInfoStruct15": u(3) + string(b"Roles") + u(1),
    "TqUserInfoStruct12": n255(b"Demo") + i(T) + i(-1) + u(2) + string(b"note"),
    "TqFullTextInfoStruct:values": u(2) + u(2) + u(2) + i(5) + u(4) + string(b"x"),
    "TqFullTextInfoStruct:value": u(6) + u(2) + i(-5),
    "TqFullTextInfoStruct:refused": u(7),
    "TqWorkflowLockStruct": i(-1) + n31(b"key"),
    "TqWorkflowLockStruct12": i(1) + n31(b"key"),
    "TqEntryBlockStruct:empty": Z,
    "TqServerInfoRequestList:three": u(3) + u(1) + u(2) + u(300),
    "TqStructItemStruct8": u(5) + n255(b"Form") + u(1) + string(b"sub"),
    "TqFieldDisplayStruct": u(1) + u(2) + i(-3) + i(-4) + u(5),
    "TqActiveLinkDisplayStruct": u(1) + n31(b"Label") + i(-3) + i(4) + u(5),
    "TqTaskStruct:no_checkpoints": u(9) + string(b"Task") + string(b"Desc") + OWNERS15 + i(3) + i(T) + Z
        + u(1) + u(2) + string(b"Now") + i(17) + Z + Z + Z + Z,
    # --------------------------------------------------- schema types
    "TqCompoundSchema:type4": u(4),
    "TqCompoundSchema:type6": u(6),
    "TqCompoundSchema:view": u(3) + chars(b"T_view", 256) + n31(b"Key") + string(b"select 1"),
    "TqCompoundSchema8:vendor": u(5) + n255(b"Vendor") + chars(b"table", 256),
    "TqCompoundSchema12:view": u(3) + chars(b"T_view", 2048) + n255(b"Key"),
    "TqCompoundSchema12:join": u(2) + n255(b"A") + n255(b"B") + Z + u(1),
    "TqSchemaInheritanceStruct": n255(b"Base") + u(1) + u(2)
        + u(1) + u(1) + n255(b"Src") + n255(b"Dst") + u(1) + u(8) + u(1) + u(2) + u(3),
    # ------------------------------------------------ schema messages
    "TqGetSchemaOut": control(1) + HELP + i(T) + pre6(STATUS),
    "TqGetSchema3Out": control(2) + u(2) + u(5) + u(6) + u(1) + u(9) + Z + Z + HELP + i(T) + OWNERS31
        + string(b"") + pre6(STATUS),
    "TqGetSchema4Out": control(2) + u(4) + PERMS + u(1) + u(9) + Z + Z + Z + HELP + i(T) + OWNERS31
        + string(b"") + pre6(STATUS),
    "TqGetSchema15Out": control(12) + u(3) + chars(b"T_view", 2048) + n255(b"Key") + Z + Z
        + u(1) + u(3) + u(4) + Z + Z + Z + Z + ARCHIVE0 + AUDIT14_0 + string(b"Extra") + HELP + i(T)
        + OWNERS15 + string(b"ct") + Z + v6(STATUS),
    "TqGetMultipleSchemasIn:no_ids": control(6) + u(1) + n255(b"Form") + u(3) + i(5) + Z + ABSENT,
    "TqGetMultipleSchemas15In:ids": control(12) + u(1) + string(b"Form") + u(3) + i(5) + u(1) + u(4)
        + present(u(2) + u(1) + u(2)),
    "TqGetMultipleSchemasOut": control(6) + u(1) + u(1) + u(1) + n255(b"Form") + u(1) + Z + u(1) + Z
        + Z + Z + Z + Z + Z + u(1) + string(b"H") + u(1) + i(7) + u(1) + n31(b"Owner") + Z + Z + Z + v6([]),
    "TqGetMultipleSchemasOut:disagree": control(6) + u(1) + u(1) + u(1) + n255(b"Form") + u(1) + Z
        + u(1) + Z + Z + Z + Z + Z + Z + u(2) + string(b"H") + string(b"I") + Z + Z + Z + Z + Z + v6([]),
    "TqSetSchemaIn": control(1) + string(b"Form") + u(7) + string(b"") + string(b"Help text"),
    "TqSetSchema8In:name255": control(6) + string(b"S" * 255) + u(0) + string(b"") + Z + Z + Z + Z + Z + Z
        + string(b"") + string(b"") + string(b"") + string(b"") + Z,
    "TqSetSchema8In:name256": control(6) + string(b"S" * 256) + u(0) + string(b"") + Z + Z + Z + Z + Z + Z
        + string(b"") + string(b"") + string(b"") + string(b"") + Z,
    "TqSetSchema15In": control(12) + string(b"Form") + u(1) + string(b"New") + Z + Z + Z + Z + Z + Z + Z
        + ARCHIVE0 + AUDIT14_0 + string(b"") + string(b"") + string(b"Owner") + string(b"") + Z + u(9)
        + string(b"") + string(b"t2"),
    "TqCreateSchemaIn": control(1) + string(b"Form") + HELP,
    "TqCreateSchema2In": control(2) + string(b"Form") + u(1) + u(5) + Z + Z + HELP + string(b"Owner")
        + string(b""),
    "TqDeleteSchemaIn": control(1) + string(b"Form") + u(1),
    "TqDeleteSchema2In:byte5": control(2) + string(b"Form") + u(5),
    "TqDeleteSchema4In:ones": control(2) + string(b"Form") + u(0xFFFFFFFF),
    "TqGetListSchema4In": control(2) + i(1234) + string(b"Form") + u(3),
    "TqGetListSchema17In": control(12) + i(1234) + string(b"") + u(3) + u(1) + u(8) + Z + u(9),
    # ------------------------------------------------- field mappings
    "TqFieldMappingStruct:vendor_refused": u(4) + n31(b"Column"),
    "TqFieldMappingStruct8:vendor": u(4) + n255(b"Column"),
    "TqFieldMappingStruct8:inheritance_refused": u(5) + n255(b"Parent") + u(1) + u(2),
    "TqFieldMappingStruct10:inheritance": u(5) + n255(b"Parent") + u(1) + u(2),
    # ------------------------------------------------- field messages
    "TqGetFieldIn": control(1) + string(b"Form") + u(536870913) + u(0x1FF),
    "TqGetFieldOut": control(1) + n31(b"Status") + u(4) + u(1) + u(2) + Z + u(1) + u(3) + u(2) + Z
        + u(1) + u(2) + i(-3) + i(-4) + u(5) + HELP + i(T) + pre6(STATUS),
    "TqGetField3Out": control(2) + u(4) + u(1) + u(2) + Z + Z + Z + Z + HELP + i(T) + OWNERS31
        + string(b"") + pre6(STATUS),
    "TqGetField4Out": control(2) + n31(b"Status") + u(2) + u(1) + u(536870913) + u(4) + u(1) + u(2) + Z
        + Z + Z + Z + Z + HELP + i(T) + OWNERS31 + string(b"") + pre6(STATUS),
    "TqGetField8Out": control(6) + n255(b"Status") + u(4) + n255(b"Column") + u(4) + u(1) + u(2) + Z + Z
        + Z + Z + Z + HELP + i(T) + OWNERS31 + string(b"") + v6(STATUS),
    "TqGetField16Out": control(12) + string(b"Status") + u(5) + n255(b"Parent") + u(1) + u(2) + u(2)
        + u(1) + u(2) + u(3) + u(2) + i(-5) + PERMS + Z + Z + Z + Z + HELP + i(T) + OWNERS15
        + string(b"") + Z + v6(STATUS),
    "TqGetMultipleFieldsIn": control(6) + string(b"Form") + u(1) + u(8) + u(3),
    "TqGetMultipleFieldsOut": control(6) + u(1) + u(1) + u(1) + u(8) + u(1) + n31(b"Status") + u(1) + Z
        + u(1) + u(4) + Z + Z + u(1) + Z + Z + u(1) + Z + Z + Z + Z + Z + Z + Z + v6([]),
    "TqSetFieldIn": control(1) + string(b"Form") + u(7) + u(0x21) + string(b"Name") + u(1) + u(2) + Z
        + Z + Z + zeros(5) + string(b""),
    "TqSetField2In": control(2) + string(b"Form") + u(7) + u(0x21) + u(1) + u(2) + Z + Z + Z + Z
        + string(b"") + string(b"Owner") + string(b""),
    "TqSetField4In": control(2) + string(b"Form") + u(7) + string(b"Name") + u(0x21) + u(1) + u(2) + Z
        + Z + Z + Z + Z + string(b"") + string(b"Owner") + string(b""),
    "TqSetField16In": control(12) + string(b"Form") + u(7) + string(b"Name") + u(0x21) + Z + u(1) + u(2)
        + u(3) + Z + Z + u(4) + u(1) + u(2) + u(3) + n255(b"Menu") + string(b"") + u(4) + u(5) + u(6)
        + Z + Z + string(b"") + string(b"Owner") + string(b"") + Z,
    "TqCreateFieldIn": control(1) + string(b"Form") + u(7) + u(1) + string(b"Name") + u(4) + u(1) + u(2)
        + Z + Z + Z + zeros(5) + string(b""),
    "TqCreateField2In": control(2) + string(b"Form") + u(7) + u(1) + u(4) + u(1) + u(2) + Z + Z + Z + Z
        + string(b"") + string(b"Owner") + string(b""),
    "TqCreateFieldOut": control(1) + u(536870913) + pre6(STATUS),
    "TqDeleteFieldIn": control(1) + string(b"Form") + u(9) + u(1),
    "TqGetListFieldIn": control(1) + string(b"Form") + i(1234),
    "TqGetListField17In": control(12) + string(b"Form") + u(0xFF) + i(1234) + u(5) + Z,
    "TqGetListFieldOut": control(1) + u(2) + u(1) + u(2) + pre6(STATUS),
    "TqGetListId4Out": control(2) + u(1) + u(7) + pre6(STATUS),
    "TqGetListFieldNameIn": control(2) + string(b"Form"),
    "TqGetListFieldNameOut": control(2) + u(1) + n31(b"Status") + pre6(STATUS),
    "TqGetListFieldName15Out": control(12) + u(1) + string(b"Status") + v6([]),
    # ------------------------------------------- character menu messages
    "TqGetCharMenuIn:empty_position": control(1) + string(b"Form") + u(9) + Z + u(0x3F),
    "TqGetCharMenu2In": control(2) + string(b"Menu") + u(0x3F),
    "TqGetCharMenuOut": control(1) + n31(b"Open") + u(1) + string(b"Opened") + pre6(STATUS),
    "TqGetCharMenu2Out": control(2) + u(1) + u(3) + u(1) + string(b"/tmp/menu") + HELP + i(T) + OWNERS31
        + string(b"") + pre6(STATUS),
    "TqGetCharMenu12Out": control(12) + u(1) + Z + HELP + i(T) + OWNERS255 + string(b"") + Z + v6([]),
    "TqGetMultipleCharMenusOut": control(6) + zeros(10) + v6([]),
    "TqSetCreateCharMenuIn": control(1) + string(b"Form") + u(9) + u(2) + u(1) + u(3) + n31(b"Item") + Z,
    "TqDeleteCharMenuIn": control(1) + string(b"Form") + u(9) + u(1) + u(4),
    "TqGetListCharMenuIn": control(1) + string(b"Form") + u(9),
    "TqGetListCharMenu17In": control(12) + i(5) + Z + u(1) + string(b"Menu") + Z + u(3),
    "TqGetListCharMenuOut": control(1) + u(1) + n31(b"Item") + u(1) + string(b"v") + pre6(STATUS),
    "TqSetCharMenu2In": control(2) + string(b"Menu") + u(3) + string(b"") + u(1) + Z + string(b"")
        + string(b"Owner") + string(b""),
    "TqSetCharMenu7In": control(6) + string(b"Menu") + u(3) + string(b"") + u(1) + Z + string(b"")
        + string(b"Owner") + string(b"") + u(1) + u(1) + u(2) + i(3),
    "TqSetCharMenu15In:null_extras": control(12) + string(b"Menu") + u(3) + string(b"") + u(1) + Z
        + string(b"") + string(b"Owner") + string(b"") + Z + Z + Z,
    "TqCreateCharMenu2In": control(2) + string(b"Menu") + u(1) + Z + string(b"") + string(b"Owner")
        + string(b""),
    # ---------------------------------------------------- filter messages
    "TqGetFilterOut": control(1) + u(5) + u(1) + u(1) + n31(b"Form") + u(3) + Z + Z + HELP + i(T)
        + pre6(STATUS),
    "TqGetFilter12Out": control(12) + u(5) + u(1) + present(u(1) + string(b"Form")) + u(3) + u(1) + Z + Z
        + Z + HELP + i(T) + OWNERS255 + string(b"") + Z + v6(STATUS),
    "TqGetFilter13Out": control(12) + u(5) + u(1) + present(u(1) + string(b"Form")) + u(3) + u(1) + Z + Z
        + Z + HELP + i(T) + OWNERS255 + string(b"") + Z + v6(STATUS) + u(4) + n255(b"Handler"),
    "TqGetMultipleFiltersOut": control(6) + zeros(15) + v6([]),
    "TqGetMultipleFilters13Out": control(12) + u(1) + u(1) + u(1) + n255(b"F") + zeros(13) + v6([])
        + u(1) + u(4) + u(1) + n255(b"Handler"),
    "TqSetFilterIn": control(1) + string(b"Filter") + u(1) + string(b"") + u(5) + u(1) + u(1)
        + n31(b"Form") + u(3) + Z + Z + string(b""),
    "TqSetFilter2In": control(2) + string(b"Filter") + u(1) + string(b"") + u(5) + string(b"Form") + u(3)
        + Z + Z + string(b"") + string(b"Owner") + string(b""),
    "TqSetFilter15In:null_extras": control(12) + string(b"Filter") + u(1) + string(b"") + u(5) + Z + u(3)
        + u(1) + Z + Z + Z + string(b"") + string(b"Owner") + string(b"") + Z + u(2) + string(b"Handler")
        + Z + Z,
    "TqCreateFilterIn": control(1) + string(b"Filter") + u(5) + u(1) + u(1) + n31(b"Form") + u(3) + Z
        + Z + string(b""),
    # ------------------------------------------------------ task messages
    "TqCreateTask15In:ones": control(12) + string(b"Task") + string(b"") + u(1) + OBJ + Z + u(0xFFFFFFFF),
    "TqCreateTask16In:ones": control(12) + string(b"Task") + string(b"") + u(1) + OBJ + Z + u(0xFFFFFFFF),
    "TqSetTask15In": control(12) + string(b"Task") + string(b"New") + i(-2) + string(b"") + string(b"Owner")
        + Z + i(1),
    "TqDeleteTask15In": control(12) + string(b"Task"),
    "TqCommitTask15In": control(12) + string(b"Task") + string(b""),
    "TqCommitTask16In": control(12) + string(b"Task") + string(b"") + u(3),
    "TqRollbackTask15In": control(12) + string(b"Task") + string(b"why"),
    "TqRollbackTask16In": control(12) + string(b"Task") + string(b"why") + u(3),
    "TqCreateCheckpoint15In": control(12) + string(b"Task") + string(b"Cp") + string(b"") + Z,
    "TqCreateCheckpoint16In": control(12) + string(b"Task") + string(b"Cp") + string(b"") + Z + u(4),
    "TqDeleteCheckpoint15In": control(12) + string(b"Task") + string(b"Cp"),
    "TqRollbackToCheckpoint15In": control(12) + string(b"Task") + string(b"Cp") + string(b""),
    "TqRollbackToCheckpoint16In": control(12) + string(b"Task") + string(b"Cp") + string(b"") + u(5),
    "TqAddObjects15In": control(12) + string(b"Task") + u(1) + OBJ,
    "TqRemoveObjects15In": control(12) + string(b"Task") + u(1) + OBJ,
    "TqGetTask15In:ones": control(12) + string(b"Task") + u(0xFFFFFFFF),
    "TqGetTask16In:ones": control(12) + string(b"Task") + u(0xFFFFFFFF),
    "TqGetTask15Out": control(12) + u(9) + string(b"Task") + string(b"Desc") + OWNERS15 + i(3) + i(T) + Z
        + u(1) + u(2) + string(b"Now") + i(17) + Z + Z + Z + Z + v6([]),
    "TqGetListTask15In": control(12) + string(b"") + i(0) + i(-1) + u(0xFFFFFFFF),
    "TqGetListTask16In": control(12) + string(b"") + i(0) + i(-1) + u(0xFFFFFFFF),
    "TqGetListTask15Out": control(12) + u(1) + u(9) + string(b"Task") + Z + OWNERS15 + i(3) + i(T) + Z
        + v6(STATUS),
    "TqGetListCheckpoint15In": control(12) + string(b"Task") + i(0) + i(-1),
    "TqGetListCheckpoint16In": control(12) + string(b"Task") + i(0) + u(0xFFFFFFFF),
    "TqGetListCheckpoint15Out": control(12) + u(1) + u(1) + u(2) + string(b"Cp") + i(T) + Z + Z
        + u(1) + u(1) + u(2) + string(b"Obj") + i(-1) + string(b"text") + v6([]),
}

# The counted names of layout 15 hold at most 254 characters.
for n in (253, 254, 255):
    cases[f"TqGetListFieldName15Out:name{n}"] = control(12) + u(1) + string(b"f" * n) + v6([])
# Request names of 31 and 255 characters.
for n in (30, 31, 32):
    cases[f"TqDeleteField6In:name{n}"] = control(6) + string(b"s" * n) + u(9) + u(0)
for n in (254, 255, 256):
    cases[f"TqDeleteField8In:name{n}"] = control(6) + string(b"s" * n) + u(9) + u(0)
    cases[f"TqDeleteTask15In:name{n}"] = control(12) + string(b"t" * n)

assert len(cases["TqRoleInfoStruct"]) == 4 + 256 + 4
assert len(cases["TqRoleInfoStruct15"]) == 4 + (4 + 8) + 4
assert len(cases["TqWorkflowLockStruct12"]) == 36
assert len(cases["TqServerInfoRequestList:three"]) == 16

if __name__ == "__main__":
    emit(cases)
