#!/usr/bin/env python3
"""Expected encodings of field assignments (layouts 4 and 8) and of join,
view and compound schemas (layouts 1 and 8) before and after a layout
conversion, computed with Python's struct module.

Prints one case per line, tab-separated: case name, wire hex. The C++ tests
decode a source case, convert it and compare the target codec's bytes with
the expected case.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, string, present, ABSENT, emit  # noqa: E402
from convert_wire import (SRV, FULL30, LONG40, name, q_rel, o_field,  # noqa: E402
                          Q_NONE, Q_REL, Q_FIELD, ALWAYS, Q_BAD8)


# ---- assignments ----------------------------------------------------------

V_CHAR = u(4) + string(b"hello")
V_INT = u(2) + i(5)


def detail_field(fid):
    return u(1) + u(fid)


DETAIL_STAT = u(4) + u(3) + u(0xFFFFFFFE)
DETAIL_CURRENCY = u(6) + present(u(11) + u(2) + b"EUR\0")


def afield(width, schema, qual, detail, o1=7, o2=8):
    return name(SRV, 65) + name(schema, width) + qual + detail + u(o1) + u(o2)


def a_value(v):
    return u(1) + v


def a_field(body):
    return u(2) + present(body)


def a_text(t):
    return u(3) + string(t)


def a_arith(op, left, right):
    return u(4) + present(u(op) + left + right)


def a_function(code, items):
    return u(5) + present(u(code) + u(len(items)) + b"".join(items))


A_EMPTY = u(0)
DDE = u(6) + present(string(b"svc") + string(b"topic") + string(b"item") + u(2) + string(b"t1")
                     + string(b""))
SQL = u(7) + present(name(SRV, 65) + string(b"select 1") + u(1) + u(2) + u(3))
FILTER_API = u(8) + present(name(b"plugin", 255) + u(1) + a_text(b"in") + u(4))


def assigns(width):
    """Every kind of assignment both layouts hold, in one function list."""
    return a_function(9, [
        A_EMPTY,
        a_value(V_CHAR),
        a_field(afield(width, b"Form", Q_REL, DETAIL_STAT)),
        a_text(b"run me"),
        a_arith(6, A_EMPTY, a_value(V_INT)),
        DDE,
        SQL,
    ])


cases = {
    # assign-field: names, qualifier, each detail
    "af4": afield(31, FULL30, Q_REL, DETAIL_CURRENCY),
    "af8": afield(255, FULL30, Q_REL, DETAIL_CURRENCY),
    "af4_stat": afield(31, b"F", Q_NONE, DETAIL_STAT, 0, 0xFFFFFFFF),
    "af8_stat": afield(255, b"F", Q_NONE, DETAIL_STAT, 0, 0xFFFFFFFF),
    "af4_field": afield(31, b"F", Q_NONE, detail_field(536870913)),
    "af8_field": afield(255, b"F", Q_NONE, detail_field(536870913)),
    "af8_long": afield(255, LONG40, Q_FIELD, DETAIL_CURRENCY),
    "af4_cut": afield(31, LONG40[:30], ALWAYS, DETAIL_CURRENCY),
    # the source after its conversion: the detail left as field id 0, the
    # value of the comparison moved out (no value, type 0)
    "af4_moved": afield(31, FULL30, q_rel(3, o_field(7), u(2) + u(0)), detail_field(0)),
    "af8_badqual": afield(255, b"F", Q_BAD8, DETAIL_CURRENCY),
    # assignments, each kind
    "a_empty": A_EMPTY,
    "a_value": a_value(V_CHAR),
    "a4_field": a_field(afield(31, b"F", Q_REL, DETAIL_CURRENCY)),
    "a8_field": a_field(afield(255, b"F", Q_REL, DETAIL_CURRENCY)),
    "a_field_absent": u(2) + ABSENT,
    "a_text": a_text(b"process text"),
    "a_arith_unary": a_arith(6, A_EMPTY, a_value(V_CHAR)),
    "a_arith_absent": u(4) + ABSENT,
    "a_function_empty": a_function(3, []),
    "a_function_absent": u(5) + ABSENT,
    "a_dde": DDE,
    "a_sql": SQL,
    "a8_filter_api": FILTER_API,
    "a4_nested": assigns(31),
    "a8_nested": assigns(255),
    # a nested assignment layout 4 cannot hold, deep in the list
    "a8_nested_bad": a_function(9, [a_value(V_CHAR), a_field(afield(255, b"F", Q_BAD8, DETAIL_STAT))]),
    # the bodies of arithmetic and function assignments (no names inside)
    "arith_body": u(6) + A_EMPTY + a_value(V_CHAR),
    "function_body": u(4) + u(2) + a_value(V_INT) + a_text(b"t"),
    # lists
    "list_empty": u(0),
    "list4": u(3) + A_EMPTY + a_text(b"x") + a_field(afield(31, b"F", Q_NONE, DETAIL_CURRENCY)),
    "list8": u(3) + A_EMPTY + a_text(b"x") + a_field(afield(255, b"F", Q_NONE, DETAIL_CURRENCY)),
    "list8_api": u(2) + a_text(b"x") + FILTER_API,
    "list4_api": u(2) + a_text(b"x") + A_EMPTY,
    "list8_bad": u(2) + a_text(b"x") + a_field(afield(255, b"F", Q_BAD8, DETAIL_CURRENCY)),
}

# ---- join, view and compound schemas ---------------------------------------


def chars(text, n):
    """A fixed character vector: one signed 4-byte unit per character."""
    text = text + b"\0" * (n - len(text))
    return b"".join(i(c - 256 if c > 127 else c) for c in text)


def join(width, a, b, qual, option=3):
    return name(a, width) + name(b, width) + qual + u(option)


def view(width, table, key, text=None):
    body = chars(table, 256) + name(key, width)
    return body if text is None else body + string(text)


TABLE256 = b"t" * 256                  # a table name that fills its vector

cases.update({
    "join1": join(31, b"A", FULL30, Q_REL),
    "join8": join(255, b"A", FULL30, Q_REL),
    "join8_long": join(255, LONG40, b"B", Q_FIELD),
    "join1_cut": join(31, LONG40[:30], b"B", ALWAYS),
    "join8_bad": join(255, b"A", b"B", Q_BAD8),
    "view1": view(31, TABLE256, FULL30, b"select * from t"),
    "view1_notext": view(31, TABLE256, FULL30, b""),
    "view8": view(255, TABLE256, FULL30),
    "view8_long": view(255, b"tab", LONG40),
    "view1_cut": view(31, b"tab", LONG40[:30], b""),
    "cs_0": u(0),
    "cs_1": u(1),
    "cs_4": u(4),
    "cs1_join": u(2) + join(31, b"A", FULL30, Q_REL),
    "cs8_join": u(2) + join(255, b"A", FULL30, Q_REL),
    "cs1_view": u(3) + view(31, b"tab", b"key", b""),
    "cs8_view": u(3) + view(255, b"tab", b"key"),
    "cs1_vendor": u(5) + name(b"vendor", 31) + chars(b"vt", 256),
    "cs8_vendor": u(5) + name(b"vendor", 255) + chars(b"vt", 256),
    "cs8_join_bad": u(2) + join(255, b"A", b"B", Q_BAD8),
})

emit(cases)
