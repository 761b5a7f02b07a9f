#!/usr/bin/env python3
"""Expected encodings of workflow connections, character menus, field limits
and field mappings in their older layouts (1, 2, 3, 7) and in layout 8,
before and after a layout conversion, computed with Python's struct module.

Prints one case per line, tab-separated: case name, wire hex. The C++ tests
decode a source case, convert it and compare the target codec's bytes with
the expected case.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, d, string, present, ABSENT, emit  # noqa: E402
from convert_wire import (SRV, FULL30, LONG40, name,  # noqa: E402
                          Q_NONE, Q_REL, Q_FIELD, ALWAYS, Q_BAD8)


def names(width, *texts):
    return u(len(texts)) + b"".join(name(t, width) for t in texts)


def texts(*ts):
    """A text-string list: each entry counts its terminator."""
    return u(len(ts)) + b"".join(string(t + b"\0") for t in ts)


cases = {}

# ---- workflow connections -------------------------------------------------

cases.update({
    "wf_0": u(0),
    "wf_nolist": u(1) + ABSENT,
    "wf1": u(1) + present(names(31, b"A", FULL30, b"")),
    "wf8": u(1) + present(texts(b"A", FULL30, b"")),
    # a name too long for layout 1 is left out going down
    "wf8_long": u(1) + present(texts(b"A", LONG40, b"B")),
    "wf1_kept": u(1) + present(names(31, b"A", b"B")),
    "wf_empty": u(1) + present(u(0)),
})

# ---- character menus ------------------------------------------------------


def item(width, label, body):
    return name(label, width) + body


def v_text(t):
    return u(1) + string(t)


def child(menu):
    return u(2) + present(menu)


NO_CHILD = u(2) + ABSENT
NOTHING = u(0)


def m_items(*its):
    return u(1) + u(len(its)) + b"".join(its)


def m_query(width, schema, qual, label_ids, value_id=6, option=1):
    return (u(2) + name(schema, width) + name(SRV, 65) + qual + b"".join(u(x) for x in label_ids)
            + u(value_id) + u(option))


def m_file(location, fname):
    return u(3) + u(location) + string(fname)


def m_sql(label_indexes, value_index=2):
    return u(4) + name(SRV, 65) + string(b"select a, b from t") + b"".join(i(x) for x in label_indexes) \
        + i(value_index)


def tree(width, long_label=b"Sub"):
    return m_items(
        item(width, b"Item1", v_text(b"v1")),
        item(width, long_label, child(m_items(item(width, b"Leaf", v_text(b"leaf")),
                                              item(width, b"Deeper", child(m_file(1, b"f")))))),
        item(width, b"NoChild", NO_CHILD),
        item(width, b"Empty", NOTHING))


SEARCH8 = u(5) + name(b"S", 255) + u(0) + u(0) + u(0)
DD8 = u(6) + name(SRV, 65) + u(1) + u(2) + u(1) + u(3) + u(1)

cases.update({
    "menu_0": u(0),
    "menu2_tree": tree(31),
    "menu8_tree": tree(255),
    "menu8_tree_long": tree(255, LONG40),
    "menu2_tree_cut": tree(31, LONG40[:30]),
    "menu2_query": m_query(31, FULL30, Q_REL, [5]),
    "menu8_query": m_query(255, FULL30, Q_REL, [5, 0, 0, 0, 0]),
    "menu8_query_five": m_query(255, b"S", Q_FIELD, [5, 9, 9, 9, 9]),
    "menu2_query_five": m_query(31, b"S", ALWAYS, [5]),
    "menu8_query_bad": m_query(255, b"S", Q_BAD8, [1, 2, 3, 4, 5]),
    "menu_file": m_file(2, b"menu.txt"),
    "menu2_sql": m_sql([3]),
    "menu8_sql": m_sql([3, 0, 0, 0, 0]),
    "menu8_sql_five": m_sql([-3, 1, 2, 4, 5]),
    "menu2_sql_five": m_sql([-3]),
    "menu8_search": SEARCH8,
    "menu8_dd": DD8,
    # a search menu deep in a tree: the whole conversion is refused
    "menu8_tree_search": m_items(item(255, b"A", v_text(b"a")), item(255, b"B", child(SEARCH8))),
    # unions and items on their own
    "mu_text": v_text(b"value"),
    "mu_nochild": NO_CHILD,
    "mu2_child": child(m_items(item(31, b"x", NOTHING))),
    "mu8_child": child(m_items(item(255, b"x", NOTHING))),
    "mi2": item(31, FULL30, v_text(b"t")),
    "mi8": item(255, FULL30, v_text(b"t")),
    "ml_empty": u(0),
    "ml2": u(2) + item(31, b"a", NOTHING) + item(31, b"b", v_text(b"b")),
    "ml8": u(2) + item(255, b"a", NOTHING) + item(255, b"b", v_text(b"b")),
    "ml8_bad": u(2) + item(255, b"a", NOTHING) + item(255, b"b", child(DD8)),
})

# ---- field limits ----------------------------------------------------------


def char_limits(width, menu, pattern):
    return u(10) + u(1) + u(2) + name(menu, width) + string(pattern) + u(3)


def table_limits(width, schema, qual):
    return u(4) + qual + u(100) + name(schema, width) + name(SRV, 65)


def fl(data_type, body=b""):
    return u(data_type) + body


ENUM_VALUES = [b"red", b"green", b"blue"]

cases.update({
    "fl_0": fl(0), "fl_7": fl(7), "fl_9": fl(9),
    "fl_int": fl(2, i(-10) + i(10)),
    "fl_real": fl(3, d(-1.5) + d(2.25) + i(3)),
    "fl3_char": fl(4, char_limits(31, FULL30, b"[a-z]*")),
    "fl8_char": fl(4, char_limits(255, FULL30, b"[a-z]*")),
    "fl8_char_long": fl(4, char_limits(255, LONG40, b"")),
    "fl3_char_cut": fl(4, char_limits(31, LONG40[:30], b"")),
    "fl_diary": fl(5, u(1)),
    "fl7_enum": fl(6, names(31, *ENUM_VALUES)),
    "fl8_enum": fl(6, u(1) + names(255, *ENUM_VALUES)),
    "fl7_enum8": fl(8, names(31, FULL30, b"")),
    "fl8_enum8": fl(8, u(1) + names(255, FULL30, b"")),
    "fl7_enum_none": fl(6, u(0)),
    "fl8_enum_none": fl(6, u(1) + u(0)),
    # a long value is cut in its place: the later values keep their numbers
    "fl8_enum_long": fl(6, u(1) + names(255, b"a", LONG40, b"c")),
    "fl7_enum_cut": fl(6, names(31, b"a", LONG40[:30], b"c")),
    "fl8_enum_items": fl(6, u(2) + u(2) + name(b"a", 255) + u(1) + name(b"b", 255) + u(5)),
    "fl8_enum_query": fl(8, u(3) + name(b"S", 255) + name(SRV, 65) + present(Q_NONE) + u(1) + u(2)),
    "fl_decimal": fl(10, string(b"-1.25") + string(b"99.99") + i(2)),
    "fl_attach": fl(11, u(7) + u(8)),
    "fl7_table": fl(33, table_limits(31, FULL30, Q_REL)),
    "fl8_table": fl(33, table_limits(255, FULL30, Q_REL)),
    "fl8_table_long": fl(33, table_limits(255, LONG40, Q_FIELD)),
    "fl7_table_cut": fl(33, table_limits(31, LONG40[:30], ALWAYS)),
    "fl8_table_bad": fl(33, table_limits(255, b"S", Q_BAD8)),
    # column limits: the length is the fourth member of layout 8
    "fl7_column": fl(34, u(536870913) + u(8) + u(40)),
    "fl8_column": fl(34, u(536870913) + u(8) + u(0) + u(40)),
    "fl8_column_source": fl(34, u(536870913) + u(8) + u(3) + u(40)),
    "fl8_currency": fl(12, string(b"1") + string(b"2") + i(2) + u(0) + u(0)),
    "fl8_date": fl(13, i(1) + i(2)),
    "fl8_view": fl(42, u(0)),
    "fl8_display": fl(43, u(0)),
    "fl8_view_set": fl(42, u(5)),
    # lists
    "fll_empty": u(0),
    "fll7": u(3) + fl(2, i(1) + i(2)) + fl(6, names(31, b"x")) + fl(4, char_limits(31, b"m", b"p")),
    "fll8": u(3) + fl(2, i(1) + i(2)) + fl(6, u(1) + names(255, b"x")) + fl(4, char_limits(255, b"m", b"p")),
    "fll8_bad": u(2) + fl(2, i(1) + i(2)) + fl(6, u(2) + u(0)),
})

# ---- field mappings --------------------------------------------------------

cases.update({
    "fm_0": u(0), "fm_1": u(1),
    "fm_join": u(2) + u(1) + u(536870913),
    "fm1_view": u(3) + name(FULL30, 31),
    "fm8_view": u(3) + name(FULL30, 255),
    "fm8_view_long": u(3) + name(LONG40, 255),
    "fm1_view_cut": u(3) + name(LONG40[:30], 31),
    "fm8_vendor": u(4) + name(b"col", 255),
    "fml1": u(3) + u(0) + (u(2) + u(0) + u(1)) + u(3) + name(b"c", 31),
    "fml8": u(3) + u(0) + (u(2) + u(0) + u(1)) + u(3) + name(b"c", 255),
    "fml8_vendor": u(2) + u(4) + name(b"v", 255) + u(3) + name(b"c", 255),
    "fml1_vendor": u(2) + u(1) + u(3) + name(b"c", 31),
})

emit(cases)
