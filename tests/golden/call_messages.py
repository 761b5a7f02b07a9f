#!/usr/bin/env python3
"""Expected encodings of the call messages of application states, users and
groups, export and import, menu expansion, support files, localized values,
notifications and external candidates, images and multiple fields, the
plug-in server, the internal calls and the notification server, computed
with Python's struct module.

Prints one case per line, tab-separated: case name, wire hex. A case name is
the wire type that decodes it, then ':' and what the case shows. Control
blocks and status lists of the main protocol are those of messages.py.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, string, fopaque, present, ABSENT, emit  # noqa: E402
from messages import control, pre6, v6, STATUS, ID1, ID2  # noqa: E402

Z = u(0)
T = 1700000000


def n31(s):
    return fopaque(s, 31)


def n255(s):
    return fopaque(s, 255)


PROPS = u(1) + u(60008) + u(2) + i(5)             # one property: an integer 5
OPEN = u(1) + u(8) + u(4) + string(b"open")       # one field value: field 8, "open"
BYTES = u(3) + u(2) + u(1) + u(2)                 # a byte list of type 3: two bytes, a unit each
# Plug-in control blocks: cache id 7, time, user "Demo", language "en_US",
# a byte list, (layout 4: properties,) four numbers.
ES = i(7) + i(T) + n31(b"Demo") + fopaque(b"en_US", 16) + BYTES + u(1) + u(2) + u(3) + u(4)
ES4 = i(7) + i(T) + string(b"Demo") + fopaque(b"en_US", 16) + BYTES + PROPS + u(1) + u(2) + u(3) + u(4)
VENDOR = u(1) + n255(b"EXT_COL") + u(536870913) + u(2)
HEAD = n255(b"Form")

REQ0 = n255(b"Label") + u(0)
REQ7 = n255(b"Label") + u(7) + i(-1) + i(2)
REQ_ALL = n255(b"Label") + u(0xFFFFFFFF) + i(1) + i(2)
assert len(REQ0) == 260 and len(REQ7) == 268

CREATE_USER_7 = string(b"server") + string(b"en_US") + string(b"Demo") + string(b"p" * 31) + string(b"t") \
    + u(1) + u(2) + u(5) + u(6)
GROUP_9 = string(b"server") + string(b"en_US") + string(b"Staff") + u(5) + u(1) + u(2) + string(b"t") + u(3) + u(4)
REGISTER = string(b"Demo") + string(b"Other") + string(b"en") + string(b"text") + u(1800) + string(b"x") \
    + u(1) + u(2) + u(1)
ITEMS = u(1) + u(1) + n31(b"Form")                           # one item, 31-byte name
ITEMS8 = u(1) + u(1) + n255(b"Form") + u(1) + string(b"a")   # one item, 255-byte name, a text


def register(port):
    return string(b"Demo") + string(b"Other") + string(b"en") + string(b"text") + u(port) + string(b"x") \
        + u(1) + u(2) + u(1)


cases = {
    # application states, messages and reports
    "TqGetApplicationMessages12Out:ids": control(12) + u(2) + ID1 + ID2 + v6(STATUS),
    "TqGetApplicationReportsIn:app": control(6) + n255(b"App"),
    "TqGetListApplicationState12In:control_only": control(12),
    "TqGetListApplicationState12Out:two": control(12) + u(2) + n255(b"New") + n255(b"Active") + v6([]),
    "TqGetApplicationState12Out:fixed": control(12) + n255(b"Active") + v6(STATUS),
    "TqGetApplicationStateOut:fixed": control(6) + n255(b"A") + v6([]),
    "TqSetApplicationState11In:names": control(11) + n255(b"App") + n255(b"Closed"),
    # users and groups
    "TqVerifyUser12In:control_only": control(12),
    "TqVerifyUserOut:words": control(1) + u(1) + u(0) + pre6(STATUS),
    "TqVerifyUser2Out:bytes": control(2) + u(1) + u(0) + pre6([]),
    "TqVerifyUser12Out:three": control(12) + u(1) + u(0) + u(1) + v6([]),
    "TqGetListUser6In:type_only": control(6) + u(2),
    "TqGetListUser12In:time": control(12) + u(1) + i(T),
    "TqGetListUser2Out:empty": control(2) + Z + pre6([]),
    "TqReleaseCurrentUser11In:name31": control(11) + n31(b"Demo") + i(-1),
    "TqReleaseCurrentUser12In:name255": control(12) + n255(b"Demo") + i(3),
    "TqCreateUser2In:pw31": CREATE_USER_7,
    "TqCreateUser3In:pw31": CREATE_USER_7,
    "TqCreateUser3In:pw32": CREATE_USER_7.replace(string(b"p" * 31), string(b"p" * 32)),
    "TqCreateUser2In:user32": CREATE_USER_7.replace(string(b"Demo"), string(b"u" * 32)),
    "TqCreateUser10In:text31": CREATE_USER_7 + string(b"a") + string(b"x" * 31) + string(b"b"),
    "TqCreateUser10In:text32": CREATE_USER_7 + string(b"a") + string(b"x" * 32) + string(b"b"),
    "TqCreateUser12In:full": string(b"server") + string(b"en_US") + string(b"u" * 255) + string(b"pw")
    + string(b"t") + Z + Z + string(b"a") + string(b"x" * 255) + string(b"b"),
    "TqCreateUser12In:pw32": string(b"server") + string(b"en_US") + string(b"u") + string(b"p" * 32)
    + string(b"t") + Z + Z + Z + Z + Z,
    "TqDeleteUser2In:name31": string(b"s" * 65) + string(b"l" * 16) + string(b"u" * 31),
    "TqDeleteUser2In:name255": string(b"s") + string(b"l") + string(b"u" * 255),
    "TqDeleteUser12In:name255": string(b"s") + string(b"l") + string(b"u" * 255),
    "TqDeleteUser12In:server66": string(b"s" * 66) + string(b"l") + string(b"u"),
    "TqDeleteUser12In:locale17": string(b"s") + string(b"l" * 17) + string(b"u"),
    "TqCreateGroup2In:five": string(b"server") + string(b"en_US") + string(b"Staff") + u(5) + u(1),
    "TqCreateGroup12In:seven": GROUP_9[:-8],
    "TqCreateGroup14In:nine": GROUP_9,
    "TqCreateGroup15In:nine": GROUP_9,
    "TqCreateGroup15In:eleven": GROUP_9 + string(b"more") + u(9),
    "TqDeleteGroup12In:name": string(b"s") + string(b"l") + string(b"Staff"),
    # export and import
    "TqExportIn:first": control(1) + ITEMS,
    "TqExport6In:name31": control(6) + ITEMS + string(b"n" * 31),
    "TqExport6In:name32": control(6) + ITEMS + string(b"n" * 32),
    "TqExport8In:name255": control(6) + ITEMS8 + string(b"n" * 255) + u(3),
    "TqExport11In:lock": control(11) + ITEMS8 + string(b"x") + u(3) + i(1) + n31(b"key"),
    "TqExport15In:full": control(12) + ITEMS8 + Z + u(3) + i(2) + n31(b"key") + u(0),
    "TqImportIn:first": control(1) + ITEMS + string(b"defs"),
    "TqImport2In:string": control(2) + ITEMS + string(b"defs"),
    "TqImport6In:bytes": control(6) + ITEMS + string(b"de\0fs\0"),
    "TqImport7In:option": control(6) + ITEMS + string(b"defs\0") + u(2),
    "TqImport12In:text": control(12) + ITEMS8 + string(b"defs\0") + u(2),
    "TqImport14In:text": control(12) + ITEMS8 + string(b"defs\0") + u(2),
    "TqImport15In:texts": control(12) + Z + string(b"defs\0") + u(2) + string(b"a") + string(b"b"),
    "TqUnImport12In:block": control(12) + ITEMS8 + string(b"\0\1\2") + u(4),
    "TqExportFile2In:text": control(2) + string(b"/tmp/defs"),
    "TqGetStructureText6In:name32": control(6) + u(1) + u(2) + string(b"n" * 32) + u(3) + Z,
    "TqGetStructureText8In:name32": control(6) + u(1) + u(2) + string(b"n" * 32) + u(3) + string(b"abc"),
    # query-menu expansion, menus, multiple-field deletion, schema aliases
    "TqExpandQueryMenu3Out:empty": control(2) + Z + pre6([]),
    "TqExpandMenuOnly:no_menu": control(6) + u(0) + v6(STATUS),
    "TqExpandMenuOnly15In:no_menu": control(12) + u(0) + v6(STATUS),
    "TqExpandSSMenu15In:counted": control(12) + string(b"Menu") + OPEN + Z + Z,
    "TqExpandSSMenu12In:fixed": control(12) + n255(b"Menu") + OPEN + Z + Z,
    "TqDeleteMultipleFields3In:bool": control(2) + string(b"Form") + u(2) + u(1) + u(2) + u(1),
    "TqDeleteMultipleFields4In:word": control(2) + string(b"Form") + u(2) + u(1) + u(2) + u(1),
    "TqDeleteMultipleFields6In:name32": control(6) + string(b"n" * 32) + Z + u(1),
    "TqDeleteMultipleFields8In:name32": control(6) + string(b"n" * 32) + Z + u(1),
    "TqGetListSchemaWithAliasIn:no_props": control(6) + i(T) + Z + u(1) + u(1) + u(8) + string(b"x"),
    "TqGetListSchemaWithAlias12In:props": control(12) + i(T) + Z + u(1) + Z + Z + PROPS,
    "TqGetListSchemaWithAlias12Out:pairs": control(12) + u(2) + string(b"Tickets") + string(b"People")
    + u(2) + string(b"T") + string(b"P") + v6([]),
    # support files
    "TqGetSupportFile5In:name31": control(2) + u(1) + string(b"n" * 31) + u(2) + u(3) + u(4),
    "TqGetSupportFile6In:name32": control(6) + u(1) + string(b"n" * 32) + u(2) + u(3) + u(4),
    "TqGetSupportFile8In:name32": control(6) + u(1) + string(b"n" * 32) + u(2) + u(3) + u(4),
    "TqGetSupportFile5Out:empty": control(2) + i(T) + Z + pre6([]),
    "TqGetSupportFile12Out:content": control(12) + i(T) + string(b"\x89PNG") + v6(STATUS),
    "TqSetCreateSupportFile12In:content": control(12) + u(1) + string(b"f") + u(2) + u(3) + string(b"\0\1\2"),
    "TqDeleteSupportFile6In:name32": control(6) + u(1) + string(b"n" * 32) + u(2) + u(3),
    "TqGetListSupportFile12In:time": control(12) + u(1) + string(b"f") + u(2) + i(T),
    # localized values: the switch selects the workflow pair unless it is 0
    "TqLocalizedRequestStruct:switch0": REQ0,
    "TqLocalizedRequestStruct:switch7": REQ7,
    "TqLocalizedRequestStruct:switch_all_ones": REQ_ALL,
    "TqLocalizedRequestStruct:switch0_pair": REQ0 + i(1) + i(2),
    "TqGetLocalizedValue12In:switch7": control(12) + REQ7 + u(3),
    "TqGetLocalizedValueIn:switch0": control(6) + REQ0 + u(0),
    "TqGetMultipleLocalizedValues12In:mixed": control(12) + u(3) + REQ0 + REQ7 + REQ_ALL + u(1),
    "TqGetLocalizedValue12Out:text": control(12) + u(4) + string(b"Wert") + i(T) + v6(STATUS),
    "TqGetMultipleLocalizedValues11Out:two": control(11) + u(2) + u(2) + i(5) + u(0) + u(2) + i(T) + i(T + 1)
    + v6([]),
    # notifications, external candidates, client error procedure
    "TqRegisterForNotifications12In:texts": control(12) + string(b"server") + u(1) + u(2) + string(b"en_US"),
    "TqRegisterForNotifications12In:locale17": control(12) + string(b"server") + u(1) + u(2) + string(b"l" * 17),
    "TqGetListNotificationUser11In:control_only": control(11),
    "TqGetNotificationCount12In:first_qualifier": control(12) + u(0),
    "TqGetNotificationCount12Out:count": control(12) + u(42) + v6([]),
    "TqGetListExtSchemaCandidates12In:type": control(12) + u(3),
    "TqGetListExtSchemaCandidates11Out:empty": control(11) + Z + v6([]),
    "TqGetMultipleExtFieldCandidatesOut:empty": control(6) + Z + Z + Z + v6([]),
    "TqGetMultipleExtFieldCandidates15Out:types": control(12) + Z + Z + u(2) + u(4) + u(7) + v6(STATUS),
    "TqCntErrorProcIn:absent": control(6) + ABSENT + u(9),
    "TqCntErrorProcIn:empty": control(6) + present(u(0)) + u(9),
    "TqCntErrorProcIn:abc": control(6) + present(u(ord("a"))) + u(9),
    "TqCntErrorProcIn:multibyte": control(6) + present(i(-61)) + u(9),      # the first byte of UTF-8 e-acute
    # images, object change times, multiple fields
    "TqGetListImage15In:counted": control(12) + i(T) + u(1) + string(b"Logo") + string(b"x"),
    "TqGetListImage14In:fixed": control(12) + i(T) + u(1) + n255(b"Logo") + Z,
    "TqDeleteImage14In:flag": control(12) + string(b"Logo") + u(1),
    "TqDeleteImage15In:texts": control(12) + string(b"Logo") + u(0) + string(b"a") + string(b"b"),
    "TqSetCreateImage15In:image": control(12) + string(b"Logo") + u(1) + Z + string(b"png") + Z + Z + Z + Z
    + PROPS + string(b"\x89PNG\r\n") + Z + string(b"t"),
    "TqSetCreateImage14In:type33": control(12) + string(b"Logo") + u(1) + Z + string(b"t" * 33) + Z + Z + Z + Z
    + Z + Z,
    "TqGetImage14Out:shared": control(12) + string(b"img") + i(T) + n255(b"Demo") + n255(b"Admin") + PROPS
    + Z + string(b"d") + Z + string(b"inner") + string(b"image") + v6([]),
    "TqGetMultipleImages15Out:one": control(12) + u(1) + u(1) + u(1) + string(b"Logo") + u(1) + string(b"png")
    + u(1) + i(T) + Z + Z + u(1) + string(b"Demo") + u(1) + string(b"Admin") + Z + Z + u(1) + u(3) + Z
    + string(b"shared") + v6([]),
    "TqGetObjectChangeTimesOut:two": control(12) + u(2) + u(1) + i(1) + i(2) + i(3) + u(5) + i(4) + i(5) + i(6)
    + v6([]),
    "TqCreateMultipleFields13Out:ids": control(12) + u(2) + u(536870913) + u(7) + v6([]),
    "TqSetMultipleFields13Out:per_field": control(12) + u(2) + v6(STATUS) + v6([]) + v6(STATUS),
    # the plug-in server
    "TqEsRequestIn:code_props": u(7) + PROPS,
    "TqEsRequestIn2:base": ES + u(7) + Z,
    "TqEsRequest4In:layout4": ES4 + u(7) + PROPS,
    "TqEsRequestOut:props_status": PROPS + v6(STATUS),
    "TqEsRequestOut2:base": ES + Z + v6([]),
    "TqEsControlStruct:user31": ES,
    "TqEsTqdbcCreateIn:one_id": ES + HEAD + string(b"t" * 256) + VENDOR + u(9) + OPEN + ID1,
    "TqEsTqdbcCreateIn:text257": ES + HEAD + string(b"t" * 257) + VENDOR + u(9) + OPEN + ID1,
    "TqEsTqdbcCreate4In:text2048": ES4 + HEAD + string(b"t" * 2048) + VENDOR + u(9) + OPEN + u(1) + ID1,
    "TqEsTqdbcCreate4In:text2049": ES4 + HEAD + string(b"t" * 2049) + VENDOR + u(9) + OPEN + u(1) + ID1,
    "TqEsTqdbcCreateOut:one_id": ES + ID1 + v6([]),
    "TqEsTqdbcCreate4Out:list": ES4 + u(2) + ID1 + ID2 + v6([]),
    "TqEsTqdbcCommit4In:form_only": ES4 + HEAD + u(3),
    "TqEsTqdbcCancelQueryIn:form_only": ES + HEAD + u(3),
    "TqEsTqdbcGetListForms4In:control_only": ES4,
    "TqEsTqdbcGetMultipleFields10Out:empty": ES + Z + Z + Z + v6([]),
    "TqEsTqdbcGetMultipleFields5Out:empty": ES4 + Z + Z + Z + v6([]),
    "TqEsSignalIn:numbers": ES + u(2) + i(1) + i(2),
    "TqEsSignal9In:argument": ES + u(1) + u(3) + string(b"arg"),
    "TqEsSignal4In:argument": ES4 + u(1) + u(3) + string(b"arg"),
    "TqEsGetEncryptInfo4In:items": ES4 + u(2) + u(55) + u(212),
    "TqEsKeyExchangeBeginIn:random": ES + b"R" * 20,
    "TqEsKeyExchangeBegin4Out:random": ES4 + b"S" * 20 + i(-3) + v6([]),
    "TqEsKeyExchangeFinal4In:block": ES4 + i(-2) + string(b"\1\2\3\4\5"),
    "TqEsKeyExchangeFinalOut:block": ES + string(b"blk") + v6([]),
    # internal calls
    "TqIWfSetCurrEntry12In:values_only": OPEN,
    "TqIWfSetCurrEntry13In:option": OPEN + u(2),
    "TqIWfCreateEntry12Out:id": ID1 + v6([]),
    "TqIWfGetListEntryWithFields12In:tail": string(b"Form") + u(0) + Z + Z + u(1) + u(2) + u(1) + u(3),
    "TqIWfSetFilterPhasing14In:phase": u(3),
    "TqIQueueInternalCall12In:numbers": control(12) + i(1) + i(-2) + i(3),
    "TqIAddTimedCall12In:texts": control(12) + ABSENT + present(u(0)) + present(u(ord("a"))) + i(T),
    "TqIAddTimedCall12Out:handle": control(12) + i(17) + v6([]),
    "TqICheckStringForKeyword12In:texts": present(u(ord("$"))) + u(0) + ABSENT,
    "TqIConvertKeyWordToValue12Out:value": u(2) + i(-5) + v6([]),
    "TqILoadTQQualifierStruct12Out:qualifier_first": u(0) + v6(STATUS),
    "TqIWriteTraceLog12In:status_middle": control(12) + i(1) + i(2) + u(1) + v6(STATUS) + u(0) + string(b"log")
    + u(3),
    "TqIGetServerProps13In:ids": control(12) + u(2) + u(1) + u(2),
    "TqDummyIn:word": u(5),
    "TqSocketOnlyOut:socket": u(5),
    "TqSocketOnly2Out:two": u(5) + u(6),
    "TqGetListSocketIn:name31": string(b"s" * 31) + u(0),
    "TqGetListSocketIn:name32": string(b"s" * 32) + u(0),
    # the notification server
    "NtsRegisterIn:first": string(b"Demo") + string(b"Other") + string(b"t" * 256),
    "NtsRegister2In:port": string(b"Demo") + string(b"Other") + string(b"text") + u(1800) + u(1) + u(2) + u(1),
    "NtsRegister4In:same": REGISTER,
    "NtsRegister5In:same": REGISTER,
    "NtsRegister5In:port65535": register(65535),
    "NtsRegister5In:port65536": register(65536),
    "NtsRegister4In:user32": REGISTER.replace(string(b"Demo"), string(b"u" * 32)),
    "NtsNotificationIn:text256": string(b"Demo") + string(b"s") + i(-1) + string(b"n" * 256),
    "NtsNotificationIn:text1025": string(b"Demo") + string(b"s") + i(-1) + string(b"n" * 1025),
    "NtsNotification3In:text1025": string(b"Demo") + string(b"s") + i(-1) + string(b"n" * 1025),
    "NtsNotification4In:text1025": string(b"Demo") + string(b"s") + i(-1) + string(b"n" * 1025) + string(b"en"),
    "NtsNotification4In:text1026": string(b"Demo") + string(b"s") + i(-1) + string(b"n" * 1026) + string(b"en"),
    "NtsGetListUser5In:number": i(-1),
    "NtsGetListUser5Out:names": u(2) + n31(b"Demo") + n31(b"u" * 31) + u(1) + u(2) + i(5) + string(b"t")
    + string(b"a"),
}

emit(cases)
