#!/usr/bin/env python3
"""Expected encodings of entry lists, field-value lists, sort lists,
statistics, indexes, the day structure, archive and audit settings and
display records, computed with Python's struct module.

Prints one case per line, tab-separated: case name, wire hex. The C++ tests
build the same cases by name.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, d, fopaque, string, emit  # noqa: E402


ID1 = b"000000000000001\0"
ID2 = b"000000000000002\0"
DESC129 = b"d" * 129
DESC130 = b"d" * 130
DESC255 = b"e" * 255
DESC256 = b"e" * 256

# values and qualifiers as the entry records carry them
V_INT7 = u(2) + i(7)
V_TEXT = u(4) + string(b"txt")
V_NONE = u(0)
Q_NONE = u(0)
Q_FIELD9 = u(5) + u(9)

SLOTS = [5, 6] + [0xDEADBEEF] * 14          # two in use, the rest as memory holds them


def index1(slots, flag):
    return u(2) + b"".join(u(s) for s in slots) + u(flag)


def day():
    return i(1) + i(-2) + i(3) + u(4)


def target(kind, body=b""):
    return u(kind) + body


def display_instance(view, props):
    return u(view) + u(len(props)) + b"".join(u(tag) + v for tag, v in props)


cases = {
    # the 10-byte text travels whole, bytes after its terminator included
    "column": u(536870913) + u(20) + fopaque(b"ab\0xyz\x01\x02\x03\x04", 10),
    "column_list_list": u(2) + u(1) + u(1) + u(2) + fopaque(b" ", 10) + u(0),
    "entry1": fopaque(ID1, 16) + string(b"first"),
    "entry1_desc129": fopaque(ID1, 16) + string(DESC129),
    "entry1_desc130": fopaque(ID1, 16) + string(DESC130),
    "entry4": u(2) + fopaque(ID1, 16) + fopaque(ID2, 16) + string(b"joined"),
    "entry4_desc129": u(1) + fopaque(ID1, 16) + string(DESC129),
    "entry8_desc130": u(1) + fopaque(ID1, 16) + string(DESC130),
    "entry8_desc255": u(1) + fopaque(ID1, 16) + string(DESC255),
    "entry8_desc256": u(1) + fopaque(ID1, 16) + string(DESC256),
    "entry_list8": u(2) + u(0) + string(b"") + u(1) + fopaque(ID2, 16) + string(b"x"),
    "field_values": u(2) + u(1) + V_INT7 + u(536870914) + V_TEXT,
    "field_values_list": u(2) + u(0) + u(1) + u(3) + V_NONE,
    "entry_values6": u(1) + fopaque(ID1, 16) + u(1) + u(1) + u(8) + V_INT7,
    "entry_values6_null": u(0) + u(0),
    "entry_values_list6": u(2) + u(0) + u(0) + u(1) + fopaque(ID2, 16) + u(1) + u(0),
    "sort_list": u(2) + u(1) + u(1) + u(536870913) + u(2),
    "sort_list_list": u(2) + u(0) + u(1) + u(7) + u(0),
    # statistics carry layout-1 operands
    "statistic": u(3) + u(1) + u(536870913),
    "statistics": u(2) + u(1) + u(0) + u(2) + u(2) + V_INT7,
    "stat_result": u(2) + V_TEXT + V_INT7 + u(3) + d(2.5),
    "index1": index1(SLOTS, 1),
    "index10": index1(SLOTS, 0) + fopaque(b"by_status", 255) + u(77),
    "index_list_list10": u(2) + u(0) + u(1) + index1([0] * 16, 2) + fopaque(b"", 255) + u(0),
    "day": day(),
    "target0": target(0),
    "target2": target(2),
    "target1": target(1, fopaque(b"Archive", 255)),
    "target3": target(3, fopaque(b"Other", 255)),
    "target4": target(4, string(b"/var/arch/out.arx")),
    "target8": target(8, string(b"")),
    "archive": u(11) + u(4) + target(4, string(b"/a")) + day() + Q_FIELD9 + fopaque(b"Source", 255),
    "archive_list": u(1) + u(0) + u(2) + target(2) + day() + Q_NONE + fopaque(b"", 255),
    "audit": u(1) + u(2) + fopaque(b"Audited", 255) + Q_FIELD9,
    "audit14": u(1) + u(2) + fopaque(b"Audited", 255) + Q_NONE + u(3),
    "audit_list14": u(1) + u(0) + u(0) + fopaque(b"", 255) + Q_NONE + u(9),
    "display": fopaque(b"Label", 31) + fopaque(b"Second\0zz", 31)
        + u(1) + u(2) + u(0xFFFFFFFF) + u(4) + u(5) + i(-6) + i(2147483647),
    "display_list": u(1) + fopaque(b"", 31) + fopaque(b"", 31) + u(0) * 5 + i(0) + i(0),
    "display_instances": u(1) + u(20) + V_INT7
        + u(2) + display_instance(536870913, []) + display_instance(3, [(1, V_TEXT), (2, V_NONE)]),
    "display_instances_common_only": u(1) + u(5) + V_NONE + u(0),
    "display_instances_list": u(2) + u(0) + u(0) + u(0) + u(1) + display_instance(1, []),
}

# The sizes the layouts are known to have.
assert len(cases["column"]) == 4 + 4 + 12
assert len(cases["index1"]) == 72
assert len(cases["index10"]) == 332
assert len(cases["target2"]) == 4
assert len(cases["display"]) == 92

emit(cases)
