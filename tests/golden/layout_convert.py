#!/usr/bin/env python3
"""Expected encodings of structures after a layout conversion, computed with
Python's struct module: each case is the wire form of the value a converter
must produce (or of the value it starts from).

Prints one case per line, tab-separated: case name, wire hex. The C++ tests
decode a source case, convert it and compare the target codec's bytes with
the expected case.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, fopaque, string, present, ABSENT, emit  # noqa: E402
from convert_wire import (q_none, q_field, q_and, q_not, q_rel, o_field, o_char, o_int,  # noqa: E402
                            o_arith, o_query, ALWAYS)


def tree(width, cond):
    return q_and(
        present(q_not(present(q_rel(1, o_field(7), o_char(b"abc"))))),
        present(q_rel(5, o_arith(1, o_field(3), o_int(-5)),
                      o_query(width, b"S", b"srv", present(cond), 1, 2))))


FULL30 = b"N" * 30
LONG40 = b"L" * 40
SRV65 = b"s" * 65            # a server name that fills its array, no terminator

cases = {
    "qual1_tree": tree(31, q_none()),
    "qual8_tree1": tree(255, q_none()),
    "qual8_tree5": tree(255, q_field(9)),
    "qual1_tree_always": tree(31, ALWAYS),
    "qual8_field": q_field(4),
    "qual1_always": ALWAYS,
    "qual_andor_null": u(1) + ABSENT + ABSENT,
    "qual_or_second": u(2) + ABSENT + present(q_not(ABSENT)),
    # operator 6: the first operand stays empty in both layouts
    "arith6": u(6) + u(0) + o_field(4),
    "operand_stat": u(4) + u(10) + u(0xFFFFFFFF),
    "operand_number": u(52) + u(123456),
    "operand_tag99": o_field(79, 99),
    "operand_valuelist": u(5) + u(2) + u(2) + i(1) + u(4) + string(b"x"),
    "operand_tag0": u(0),
    "operand_tag12": o_field(5, 12),
    "operand8_tag24": o_field(77, 24),
    "operand8_currency": u(6) + present(u(11) + u(2) + b"USD\0"),
    "query8_long": o_query(255, LONG40, SRV65, ABSENT, 8, 9),
    "query1_cut": o_query(31, LONG40[:30], SRV65, ABSENT, 8, 9),
    "query8_full": o_query(255, FULL30, SRV65, present(q_none()), 8, 9),
    "query1_full": o_query(31, FULL30, SRV65, present(q_none()), 8, 9),
    # an and/or pair whose second qualifier layout 1 cannot hold
    "qual8_andor_bad": q_and(present(q_none()), present(q_rel(1, o_field(1), o_field(2, 24)))),
    # name lists
    "names8_mixed": u(3) + fopaque(b"A", 255) + fopaque(LONG40, 255) + fopaque(b"B", 255),
    "names8_long": u(2) + fopaque(LONG40, 255) + fopaque(b"x" * 31, 255),
    "names1_kept": u(2) + fopaque(b"A", 31) + fopaque(b"B", 31),
    "names1_full": u(2) + fopaque(FULL30, 31) + fopaque(b"", 31),
    "names8_full": u(2) + fopaque(FULL30, 255) + fopaque(b"", 255),
    "texts_full": u(2) + string(FULL30 + b"\0") + string(b"\0"),
    "texts_mixed": u(3) + string(b"A\0") + string(LONG40 + b"\0") + string(b"B\0"),
    "names_empty": u(0),
}

emit(cases)
