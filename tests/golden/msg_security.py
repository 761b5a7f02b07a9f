#!/usr/bin/env python3
"""Expected encodings of the key-exchange messages and the encrypted call
and reply wrappers, computed with Python's struct module.

Prints one case per line, tab-separated: case name, wire hex. The C++ test
(test_sec_channel.cpp) builds the same cases by name with all-zero control
blocks.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, string, fopaque, emit  # noqa: E402


def control(layout):
    """An all-zero control block of layout 6, 11 or 12 (null texts go out
    empty)."""
    head = i(0) + i(0)
    no_bytes = u(0) + u(0)
    tail = u(0) * 4
    later = i(0) + u(0) * 4 + i(0) + u(0)
    if layout == 6:
        return head + fopaque(b"", 31) * 2 + fopaque(b"", 16) + no_bytes + tail + later
    if layout == 11:
        return head + fopaque(b"", 31) * 2 + no_bytes + fopaque(b"", 31) + u(0) * 6 + tail + u(0) + later
    return head + string(b"") * 2 + no_bytes + string(b"") + u(0) * 6 + tail + u(0) + later


RANDOM = bytes(range(1, 21))
KEY = b"\x10\x20\x30\x40\x50"
STATUS = u(1) + u(2) + i(9004) + string(b"refused") + string(b"")

cases = {
    "begin_in": control(6) + RANDOM,
    "begin11_in": control(11) + RANDOM,
    "begin12_in": control(12) + RANDOM,
    "begin_out": control(6) + RANDOM + i(-7) + u(0),
    "begin11_out": control(11) + RANDOM + i(0x7FFFFFFF) + STATUS,
    "begin12_out": control(12) + RANDOM + i(4) + STATUS,
    "final_in": control(6) + i(-0x80000000) + string(KEY),
    "final11_in": control(11) + i(4) + string(KEY),
    "final12_in": control(12) + i(-1) + string(KEY),
    "final12_in_empty": control(12) + i(0) + u(0),
    "final_out": control(6) + string(KEY) + u(0),
    "final11_out": control(11) + string(KEY) + STATUS,
    "final12_out": control(12) + string(KEY) + STATUS,
    "cnt_to_svr": string(KEY) + i(-2),
    "svr_to_cnt": string(KEY) + u(0xFFFFFFFE),
    "svr_to_cnt_empty": u(0) + u(3),
}

assert len(control(12)) == 100 and len(control(6)) == 140 and len(control(11)) == 184
emit(cases)
