#!/usr/bin/env python3
"""Expected encodings of values, attachments, currency, properties and
control blocks, computed with Python's struct module.

Prints one case per line, tab-separated: case name, wire hex. The C++ tests
build the same cases by name.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, d, fopaque, string, opaque, uchars, emit  # noqa: E402


def byte_list(kind, b):
    return u(kind) + uchars(b)


ATTACH_HEAD = string(b"report.txt") + i(1234) + i(-7)
BUFFER = b"\x00\xffAB\x80"

cases = {
    # values
    "value_type0": u(0),
    "value_type30": u(30),
    "value_type31": u(31),
    "value_type32": u(32),
    "value_unsigned": u(6) + u(0xFFFFFFFE),
    "value_int": u(2) + i(-5),
    "value_real": u(3) + d(-2.5),
    "value_char": u(4) + string(b"hello"),
    "value_char_null": u(4) + u(0),
    "value_time": u(7) + i(1700000000),
    "value_bytes_null": u(9) + u(0),
    "value_bytes": u(9) + u(1) + byte_list(77, b"\x01\x02\xff"),
    "value_attach6": u(11) + u(1) + ATTACH_HEAD + u(2) + uchars(BUFFER),
    "value_attach8_file": u(49) + u(1) + ATTACH_HEAD + u(1) + string(b"/tmp/a.bin"),
    "value_attach8_buffer": u(49) + u(1) + ATTACH_HEAD + u(2) + opaque(BUFFER),
    "value_attach11": u(50) + u(1) + ATTACH_HEAD + u(2) + opaque(BUFFER),
    "value_attach_null": u(11) + u(0),
    "value_currency": u(12) + u(1) + string(b"12.50") + fopaque(b"USD", 4) + i(1600000000)
        + u(2) + string(b"11.00") + fopaque(b"EUR", 4) + string(b"") + fopaque(b"JPY", 4),
    "value_currency_no_funcs": u(12) + u(1) + string(b"1") + fopaque(b"CHF", 4) + i(0) + u(0),
    "value_coords": u(41) + u(1) + u(2) + i(1) + i(-2) + i(300) + i(-400),
    # the structures around values
    "byte_list_3": byte_list(5, b"abc"),
    "field_value": u(536870913) + u(4) + string(b"x"),
    "prop_list": u(2) + u(60006) + u(2) + i(1) + u(60007) + u(0),
    "ms_field_id": fopaque(b"alias", 255) + u(7),
    "ms_field_value": fopaque(b"q", 255) + u(8) + u(1) + u(3),
    "value_list_list": u(2) + u(1) + u(0) + u(0),
    # control blocks
    "control1": i(-3) + i(1700000001) + fopaque(b"Demo", 31) + fopaque(b"secret", 31)
        + fopaque(b"en_US", 16),
    "control2": i(-3) + i(1700000001) + fopaque(b"Demo", 31) + fopaque(b"secret", 31)
        + fopaque(b"en_US", 16) + u(9) + i(-9) + u(5),
    "control6": i(1) + i(2) + fopaque(b"Demo", 31) + fopaque(b"", 31) + fopaque(b"", 16)
        + byte_list(3, b"\x10\x20") + u(11) + u(12) + u(13) + u(14) + i(15)
        + u(16) + u(17) + u(18) + u(19) + i(-20) + u(1),
    "control11": i(1) + i(2) + fopaque(b"Demo", 31) + fopaque(b"pw", 31) + byte_list(0, b"")
        + fopaque(b"second", 31)
        + string(b"de_DE") + string(b"UTF-8") + string(b"") + string(b"t4") + string(b"")
        + string(b"t6")
        + u(1) + u(2) + u(3) + u(4)
        + u(1) + u(90) + u(4) + string(b"prop")
        + i(5) + u(6) + u(7) + u(8) + u(9) + i(10) + u(0),
    "control12_null_texts": i(7) + i(8) + u(0) + u(0) + byte_list(0, b"") + u(0)
        + u(0) * 6 + u(0) * 4 + u(0) + i(0) + u(0) * 4 + i(0) + u(0),
    "control12": i(7) + i(8) + string(b"Demo") + string(b"a password") + byte_list(1, b"z")
        + string(b"other") + string(b"l1") + string(b"l2") + string(b"l3") + string(b"l4")
        + string(b"l5") + string(b"l6") + u(1) + u(2) + u(3) + u(4) + u(0) + i(9)
        + u(5) + u(6) + u(7) + u(8) + i(-1) + u(1),
}

# Attachment locations of layouts 6 and 11 as a peer may send them: every
# location type with and without buffer bytes.
for t in (0, 1, 2, 7):
    for tag, b in (("bytes", b"ab\0"), ("empty", b"")):
        cases[f"loc6_type{t}_{tag}"] = u(t) + uchars(b)
        cases[f"loc11_type{t}_{tag}"] = u(t) + opaque(b)

# Lengths the encodings are known to have.
assert len(cases["byte_list_3"]) == 20
assert len(cases["control1"]) == 88
assert all(len(cases[f"value_type{t}"]) == 4 for t in (0, 30, 31, 32))

emit(cases)
