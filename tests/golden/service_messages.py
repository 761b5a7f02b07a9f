#!/usr/bin/env python3
"""Expected encodings of the service messages (generic lists, groups and
roles, admin extensions and processes, server information, containers,
signals, XML and bulk entry calls, entry points, the workflow debugger and
multi-schema queries), computed with Python's struct module.

Prints one case per line, tab-separated: case name, wire hex. A case name is
the wire type that decodes it, then ':' and what the case shows. Control
blocks and status lists are those of messages.py.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, string, fopaque, present, ABSENT, emit  # noqa: E402
from messages import control, pre6, v6, STATUS, ID1, ID2  # noqa: E402

Z = u(0)                      # an empty list or text, a zero tag or word
T = 1700000000                # a time
ZERO_CONTROL12 = Z * 25       # a layout-12 control block of zeros and empty texts


def n31(s):
    return fopaque(s, 31)


def n255(s):
    return fopaque(s, 255)


PROPS = u(1) + u(60008) + u(2) + i(5)             # one property: an integer 5
PERMS = u(2) + u(5) + u(1) + u(6) + u(2)          # groups 5 and 6
OWNERS8 = u(1) + u(1) + n255(b"App")
OPEN = u(1) + u(8) + u(4) + string(b"open")       # one field value: field 8, "open"

cases = {
    # generic lists, groups and roles
    "TqGetListActiveLinkIn:first": control(1) + string(b"Tickets") + i(T),
    "TqGetListByName12In:tickets": control(12) + string(b"Tickets") + i(T),
    "TqGetListByNameAndProps12In:tickets": control(12) + string(b"Tickets") + i(T) + PROPS,
    "TqGetListByName17In:null_schema": control(12) + Z + i(T) + u(3) + PROPS,
    "TqGetListByNameAndProps17In:word_last": control(12) + string(b"Tickets") + i(T) + PROPS + u(3),
    "TqGetListGroup3In:first": control(2) + n31(b"Demo"),
    "TqGetListGroup8In:pw31": control(6) + n31(b"Demo") + string(b"p" * 31),
    "TqGetListGroup8In:pw32": control(6) + n31(b"Demo") + string(b"p" * 32),
    "TqGetListGroup12In:pw121": control(12) + n255(b"Demo") + string(b"p" * 121),
    "TqGetListGroup12In:pw122": control(12) + n255(b"Demo") + string(b"p" * 122),
    "TqGetListGroupOut:first": control(1) + u(1) + u(3) + u(0) + u(1) + n31(b"Demo") + pre6(STATUS),
    "TqGetListRoleIn:first": control(6) + n255(b"App") + n31(b"Demo") + string(b"pw"),
    "TqGetListRole12In:names": control(12) + n255(b"App") + n255(b"Demo") + string(b"pw"),
    "TqGetListRole15Out:counted": control(12) + u(1) + u(4) + string(b"Role") + u(1) + v6(STATUS),
    # admin extensions, processes, status buffers
    "TqGetAdminExtOut:first": control(1) + string(b"ab") + Z + i(T) + pre6(STATUS),
    "TqGetAdminExt12Out:block256": control(12) + Z + string(b"x" * 256) + string(b"\0\1") + i(T)
    + n255(b"Demo") + n255(b"Admin") + string(b"diary") + v6([]),
    "TqGetAdminExt12Out:block257": control(12) + Z + string(b"x" * 257) + Z + i(T)
    + n255(b"Demo") + n255(b"Admin") + Z + v6([]),
    "TqSetAdminExtIn:first": control(1) + string(b"Ext") + u(1) + Z + string(b"a") + string(b"b"),
    "TqSetAdminExt12In:text256": control(12) + string(b"Ext") + u(5) + string(b"New") + u(1) + u(7)
    + string(b"t" * 256) + Z + string(b"Demo") + Z,
    "TqSetAdminExt12In:text257": control(12) + string(b"Ext") + u(5) + string(b"New") + u(1) + u(7)
    + string(b"t" * 257) + Z + string(b"Demo") + Z,
    "TqExecuteProcessIn:first": control(2) + string(b"/bin/true") + u(1),
    "TqExecuteProcess12Out:output": control(12) + i(-1) + string(b"out\0put") + v6(STATUS),
    "TqStatusBufferOut:first": control(1) + string(b"buf") + pre6([]),
    # server and full-text information
    "TqGetServerInfo12In:empty": control(12) + Z,
    "TqGetServerInfoOut:first": control(1) + u(1) + u(55) + u(4) + string(b"UTF-8") + pre6(STATUS),
    "TqSetServerInfo2In:empty": control(2) + Z,
    "TqGetFullTextInfo3Out:pre6": control(2) + u(1) + u(1) + u(2) + i(9) + pre6(STATUS),
    "TqGetFullTextInfo6Out:v6": control(6) + u(1) + u(1) + u(2) + i(9) + v6(STATUS),
    # references and containers
    "TqReferenceStruct8:name": string(b"label") + Z + u(2) + u(0) + n255(b"Form"),
    "TqReferenceStruct8:external": Z + string(b"d") + u(3) + u(1) + u(1) + u(9) + u(4) + string(b"http://x"),
    "TqReferenceStruct8:tag2": Z + Z + u(3) + u(2) + n255(b"Form"),
    "TqReferenceStruct:name31": Z + Z + u(2) + u(0) + n31(b"Form"),
    "TqGetContainerOut:first": control(6) + Z + Z + u(1) + n31(b"App") + Z + Z + u(1)
    + u(1) + Z + Z + u(2) + u(0) + n31(b"Form") + Z + i(T) + n31(b"Demo") + n31(b"Admin") + Z + v6([]),
    "TqGetContainer12Out:owner": control(12) + PERMS + Z + OWNERS8 + string(b"L") + Z + u(1) + Z + Z + i(T)
    + n255(b"Demo") + n255(b"Admin") + Z + Z + v6([]),
    "TqGetContainer15Out:owner": control(12) + PERMS + PERMS + Z + OWNERS8 + string(b"L") + Z + u(1) + Z + Z
    + i(T) + string(b"Demo") + string(b"Admin") + Z + PROPS + v6([]),
    "TqSetContainer11In:owner40": control(11) + string(b"C") + Z + Z + Z + Z + Z + Z + Z + Z + Z + Z + Z
    + string(b"o" * 40) + Z + Z,
    "TqSetContainer12In:owner40": control(12) + string(b"C") + Z + Z + Z + Z + Z + Z + Z + Z + Z + Z + Z
    + string(b"o" * 40) + Z + Z,
    "TqCreateContainer15In:texts": control(12) + string(b"C") + Z + PERMS + Z + OWNERS8 + Z + Z + u(2)
    + Z + u(1) + Z + string(b"Demo") + Z + PROPS + string(b"x") + string(b"y"),
    "TqGetListContainerIn:first": control(6) + i(T) + u(1) + i(2) + Z + u(1) + n31(b"App"),
    "TqGetListContainer17In:word": control(12) + i(T) + Z + Z + OWNERS8 + PROPS + u(4),
    "TqGetListContainerOut:first": control(6) + u(1) + n31(b"C") + u(2) + n31(b"Demo") + i(-3) + v6([]),
    "TqGetMultipleContainers15Out:empty": control(12) + Z * 16 + v6([]),
    # one container: every list of one element, or empty where not asked for
    "TqGetMultipleContainers15Out:one": control(12) + u(1) + u(1) + u(1) + string(b"C") + Z * 4
    + u(1) + string(b"L") + Z + u(1) + u(2) + Z * 7 + v6([]),
    # a name list of two beside a flag list of one
    "TqGetMultipleContainers15Out:disagree": control(12) + u(1) + u(1) + u(2) + string(b"C") + string(b"D")
    + Z * 14 + v6([]),
    # cancel, signals, form caches
    "TqCancel12In:control": control(12),
    "TqSignalIn:first": control(6) + u(2) + i(1) + i(-2),
    "TqSignal12In:null_text": control(12) + u(2) + u(1) + Z + u(7) + string(b"arg"),
    "TqValidateFormCacheIn:two_times": control(6) + string(b"Form") + i(1) + i(2),
    "TqValidateFormCache8In:three_times": control(6) + string(b"Form") + i(1) + i(2) + i(3),
    "TqValidateFormCacheOut:first": control(6) + i(T) + i(1) + i(-1) + u(1) + n31(b"Guide") + i(2) + i(3)
    + v6([]),
    # active-link run-time services and XML entry calls
    "TqGetListSQLForActiveLink12In:values": control(12) + n255(b"AL") + u(1) + i(-2) + i(T) + Z + OPEN
    + u(10) + u(1),
    "TqExecuteProcessForActiveLinkIn:first": control(6) + n255(b"AL") + u(1) + i(2) + i(3) + i(T) + Z + Z + Z,
    "TqXmlCreateEntry12In:null_texts": control(12) + Z * 4,
    "TqXmlGetEntry12Out:binary": control(12) + string(b"<a>\0\xff</a>") + v6([]),
    "TqXmlDeleteEntry12Out:no_document": control(12) + v6(STATUS),
    "TqXmlServiceEntry13Out:document": control(12) + string(b"doc") + v6([]),
    # bulk entry
    "TqBulkEntry12In:empty": control(12) + Z,
    "TqBulkEntry12In:none": control(12) + u(1) + u(0),
    "TqBulkEntry12In:two_controls": control(12) + u(2) + u(1) + control(12) + string(b"Tickets") + OPEN
    + u(3) + ZERO_CONTROL12 + string(b"Tickets") + u(1) + ID1 + u(0),
    "TqBulkEntry12In:code8": control(12) + u(1) + u(8),
    "TqBulkEntryIn:first": control(6) + u(1) + u(5) + control(6) + string(b"<x/>") + Z * 3,
    "TqBulkEntry12Out:merge": control(12) + v6(STATUS) + u(3) + u(4) + control(12) + ID2 + v6([]) + u(0)
    + u(2) + control(12) + v6([]),
    "TqBulkEntry12Out:empty": control(12) + v6([]) + Z,
    "TqBulkEntry12Out:truncated": control(12) + v6(STATUS),
    "TqBulkEntry11Out:xml_delete": control(11) + v6([]) + u(1) + u(7) + control(11) + v6([]),
    "TqBulkEntryArgList11:set": u(1) + u(2) + control(11) + string(b"T") + u(1) + ID1 + Z + i(T) + Z,
    "TqBulkEntryReturn12:code8": u(8),
    # currency ratios, entry points, entry blocks, service entry, cache events
    "TqGetMultipleCurrencyRatioSetsIn:first": control(6) + u(2) + i(T) + i(T + 1),
    "TqGetMultipleEntryPoints12In:names": control(12) + u(1) + i(T) + u(1) + n255(b"App") + Z + n255(b"EP")
    + u(2) + u(3),
    "TqGetMultipleEntryPoints15In:counted": control(12) + u(1) + i(T) + u(1) + string(b"App") + Z
    + string(b"EP") + u(2) + u(3),
    "TqGetMultipleEntryPoints15Out:empty": control(12) + Z * 12 + v6([]),
    "TqGetMultipleEntryPoints15Out:one": control(12) + u(1) + string(b"EP") + u(1) + u(4) + Z * 8
    + u(1) + i(T) + Z + v6([]),
    # two types beside one name
    "TqGetMultipleEntryPoints15Out:disagree": control(12) + u(1) + string(b"EP") + u(2) + u(4) + u(5)
    + Z * 10 + v6([]),
    "TqGetListEntryBlocksIn:first": control(11) + string(b"Tickets") + Z + Z + Z + Z + u(10) + u(100)
    + u(1) + Z,
    "TqGetListEntryBlocks12Out:zero_block": control(12) + u(2) + Z + string(b"blk") + u(2) + u(7) + v6([]),
    "TqServiceEntry12In:fields": control(12) + string(b"Svc") + Z + Z + u(1) + u(7) + Z,
    "TqGetCacheEvent14Out:ids": control(12) + u(2) + u(1) + u(2) + u(5) + v6([]),
    # workflow debugger
    "TqControlOnly14In:control": control(12),
    "TqWfdSetBreakpoint14In:empty_qualifier": control(12) + u(1) + Z + u(2) + Z + string(b"Filter")
    + string(b"Form") + u(3) + u(4) + u(1),
    "TqWfdGetCurrentLocation14Out:location": control(12) + string(b"a") + string(b"b") + u(1) + ID1 + Z
    + u(1) + u(1) + u(2) + string(b"c") + Z + v6([]),
    "TqWfdGetKeywordValue14Out:integer": control(12) + u(2) + i(-4) + v6([]),
    "TqWfdGetUserContext14Out:context": control(12) + n255(b"Demo") + u(1) + u(2) + u(3) + u(4) + u(5)
    + u(1) + u(9) + u(1) + Z + v6([]),
    # multi-schema queries
    "TqGetListEntryWithMultiSchemaFields14In:schema": control(12)
    + u(1) + u(0) + n255(b"Tickets") + n255(b"T") + Z + ABSENT
    + u(1) + n255(b"T") + u(1) + Z + Z + Z + u(10) + u(1) + u(1),
    "TqGetListEntryWithMultiSchemaFields17In:nested": control(12)
    + u(1) + u(1) + present(
        u(1) + u(0) + n255(b"Inner") + string(b"I") + Z + ABSENT
        + u(1) + string(b"I") + u(1) + i(0)
        + present(u(5) + n255(b"I") + u(7))
        + Z + ABSENT)
    + string(b"N") + u(1) + ABSENT
    + u(1) + string(b"N") + u(1) + i(2)
    + u(3) + ABSENT
    + u(1) + string(b"N") + u(1) + u(2)
    + Z + Z + Z + Z + Z + Z,
    "TqMultiSchemaFieldFuncValueOrArithStruct:code6": u(6) + present(n255(b"T") + u(8) + u(1) + b"USD\0"),
    "TqMultiSchemaFieldFuncValueOrArithStruct:code54": u(54) + present(string(b"T") + u(8) + i(3) + u(1)
                                                                       + b"USD\0"),
    "TqMultiSchemaFieldFuncValueOrArithStruct:code50": u(50) + n255(b"T") + u(1),
    "TqMultiSchemaFieldFuncValueOrArithStruct:code4": u(4) + n255(b"T") + u(5) + u(1) + i(2),
    "TqMultiSchemaFieldFuncValueOrArithStruct:code53": u(53) + u(1),
    "TqMultiSchemaFieldFuncValueOrArithStruct:code52": u(52) + u(1),
    "TqMultiSchemaFieldValueOrArithStruct:code7": u(7) + present(Z + n255(b"T") + u(1) + ABSENT),
    "TqMultiSchemaFieldValueOrArithStruct:code52": u(52) + u(1),
    "TqMultiSchemaFieldValueOrArithStruct:code53": u(53) + u(1),
    "TqMultiSchemaFieldValueOrArithStruct17:code52": u(52) + u(1),
    "TqMultiSchemaFieldValueOrArithStruct17:code53": u(53) + u(1),
    "TqMultiSchemaFieldValueOrArithStruct17:code26": u(26) + string(b"T") + u(1),
    "TqMultiSchemaQualifierStruct:code6": u(6),
    "TqMultiSchemaQualifierStruct17:not_absent": u(3) + ABSENT,
    "TqMultiSchemaQueryFromStruct:code3": u(3) + n255(b"T") + Z + ABSENT,
    "TqMultiSchemaStatHistoryValue:max": n255(b"T") + u(0xFFFFFFFF) + u(1),
}

assert len(ZERO_CONTROL12) == 100

emit(cases)
