#!/usr/bin/env python3
"""Expected encodings of qualifiers, operands, query values and workflow
connections in layouts 1 and 8, computed with Python's struct module.

Prints one case per line, tab-separated: case name, wire hex. The C++ tests
build the same cases by name.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, fopaque, string, present, ABSENT, emit  # noqa: E402
from convert_wire import (q_none, q_field, q_and, q_not, q_rel, o_field, o_arith, o_query,  # noqa: E402
                            o_char as o_value_char, o_int as o_value_int)


def tree(name_size):
    """and(not(field 7 = "abc"), (field 3 + -5) < query(S, srv, cond, 1, 2));
    the query's condition is a field id in layout 8, an empty qualifier in 1."""
    cond = q_field(9) if name_size == 255 else q_none()
    return q_and(
        present(q_not(present(q_rel(1, o_field(7), o_value_char(b"abc"))))),
        present(q_rel(5, o_arith(1, o_field(3), o_value_int(-5)),
                      o_query(name_size, b"S", b"srv", present(cond), 1, 2))))


cases = {
    "qual_none": q_none(),
    "qual_andor_null": u(1) + ABSENT + ABSENT,
    "qual_or_one_side": u(2) + ABSENT + present(q_none()),
    "qual8_field": q_field(536870913),
    "qual8_tree": tree(255),
    "qual1_tree": tree(31),
    "qual8_list": u(3) + q_none() + q_field(4) + q_not(ABSENT),
    "operand1_query": o_query(31, b"Sch", b"server", present(q_none()), 8, 9),
    "operand8_query": o_query(255, b"Sch", b"server", ABSENT, 8, 9),
    "operand8_tag24": o_field(77, 24),
    "operand8_tag26": o_field(78, 26),
    "operand_tag99": o_field(79, 99),
    "operand8_currency": u(6) + present(u(11) + u(2) + b"USD\0"),
    "operand8_currency54_null": u(54) + ABSENT,
    "operand_stat_history": u(4) + u(10) + u(0xFFFFFFFF),
    "operand_value_list": u(5) + u(2) + u(2) + i(1) + u(0),
    "operand_number": u(52) + u(123456),
    "operand_none": u(0),
    # operator 6: the first operand travels like any other
    "arith6": u(6) + o_value_char(b"left") + o_field(4),
    "wfc_none": u(0),
    "wfc_null_list": u(1) + ABSENT,
    "wfc1_names": u(1) + present(u(2) + fopaque(b"Alpha", 31) + fopaque(b"Beta", 31)),
    "wfc8_texts": u(1) + present(u(2) + string(b"Alpha\0") + string(b"Beta\0")),
    "wfc8_list": u(2) + u(0) + u(1) + ABSENT,
}

# The sizes the layouts are known to have.
assert len(cases["qual_none"]) == 4
assert len(cases["qual_andor_null"]) == 12
# tag, flag, 32-byte schema, 68-byte server, flag, condition, field id, number
assert len(cases["operand1_query"]) == 4 + 4 + 32 + 68 + 4 + 4 + 4 + 4

emit(cases)
