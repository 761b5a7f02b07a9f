#!/usr/bin/env python3
"""Expected encodings of request and reply messages, computed with Python's
struct module.

Prints one case per line, tab-separated: case name, wire hex. The C++ tests
(test_messages.cpp) build the same cases by name. Every message opens with
its control block; the blocks here are fixed per layout (see control()).
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, string, fopaque, emit  # noqa: E402


def control(layout):
    """The control block each C++ case puts in a message of this layout:
    cache id 7, time 1700000001, user "Demo", password "pw", language
    "en_US"; layout 2 adds 9, -9, flag 1; layouts 6 and later counters
    1 to 8 (stamp 40), signed -20, flag 1, an empty byte list of type 0
    and, from 11, second name "Second", six empty localisation texts and no
    properties."""
    head = i(7) + i(1700000001)
    if layout == 1:
        return head + fopaque(b"Demo", 31) + fopaque(b"pw", 31) + fopaque(b"en_US", 16)
    if layout == 2:
        return head + fopaque(b"Demo", 31) + fopaque(b"pw", 31) + fopaque(b"en_US", 16) \
            + u(9) + i(-9) + u(1)
    tail = u(1) + u(2) + u(3) + u(4)
    later = i(40) + u(5) + u(6) + u(7) + u(8) + i(-20) + u(1)
    no_bytes = u(0) + u(0)
    if layout == 6:
        return head + fopaque(b"Demo", 31) + fopaque(b"pw", 31) + fopaque(b"en_US", 16) \
            + no_bytes + tail + later
    texts = u(0) * 6
    if layout == 11:
        return head + fopaque(b"Demo", 31) + fopaque(b"pw", 31) + no_bytes \
            + fopaque(b"Second", 31) + texts + tail + u(0) + later
    assert layout == 12
    return head + string(b"Demo") + string(b"pw") + no_bytes + string(b"Second") + texts \
        + tail + u(0) + later


def pre6(entries):
    """Status list before layout 6: type, number, text."""
    return u(len(entries)) + b"".join(u(t) + i(n) + string(s) for t, n, s, _ in entries)


def v6(entries):
    """Status list from layout 6: type, number, text, appended text."""
    return u(len(entries)) + b"".join(u(t) + i(n) + string(s) + string(a) for t, n, s, a in entries)


STATUS = [(2, 9905, b"Failed", b"TQIGetEntry"), (0, 8, b"Note", b"")]
ID1_TEXT = b"000000000000001"            # 15 characters
ID1, ID2 = ID1_TEXT + b"\0", b"000000000000042\0"   # 16-byte ids
NAME31 = b"n" * 31

cases = {
    # generic messages
    "status_only2": control(2) + pre6(STATUS),
    "status_only6": control(6) + v6(STATUS),
    "name_only1_null": control(1) + u(0),
    "name_only6_31": control(6) + string(NAME31),
    "name_only8_32": control(6) + string(NAME31 + b"x"),
    "name_mask12": control(12) + string(b"Form") + u(0x81),
    "name_list_time15": control(12) + u(2) + string(b"Alpha") + string(b"B" * 254) + u(3) + i(-1),
    "delete_object15_null": control(12) + string(b"Old form") + u(2) + u(0) + u(0),
    "list_time_only1": control(1) + i(1234567),
    "list_of_names8": control(6) + u(2) + string(b"First") + string(b"\x00\xffbin") + v6([]),
    "access_names11": control(11) + u(2) + fopaque(b"Admin", 31) + fopaque(b"Sub\0rest", 31) + v6([]),
    "access_names12": control(12) + u(1) + fopaque(b"Admin", 255) + v6([]),
    "access_names15": control(12) + u(2) + string(b"Admin") + string(b"a" * 254) + v6([]),
    # entry messages
    "get_entry2": control(2) + string(b"Tickets") + string(ID1_TEXT) + u(2) + u(1) + u(536870913) + u(1),
    "get_entry4": control(2) + string(b"Tickets") + u(2) + ID1 + ID2 + u(0) + u(0),
    "get_entry12": control(12) + string(b"S" * 255) + u(1) + ID1 + u(1) + u(8) + u(1),
    "get_entry_out1": control(1) + u(1) + u(8) + u(4) + string(b"open") + pre6(STATUS),
    "create_entry_out1": control(1) + ID2 + pre6(STATUS),
    "create_entry_out12": control(12) + ID1 + v6(STATUS),
    "merge_entry1": control(1) + string(b"Tickets") + u(0) + u(1),
    "merge_entry1_unit5": control(1) + string(b"Tickets") + u(0) + u(5),
    "merge_entry2_byte5": control(2) + string(b"Tickets") + u(0) + u(5),
    "get_list_entry8": control(6) + string(b"Tickets") + u(0) + u(0) + u(0) + u(10) + u(20) + u(1),
    "get_list_entry10": control(6) + string(b"Tickets") + u(0) + u(0) + u(0) + u(10) + u(20) + u(2) + u(1),
    "set_get_entry15_empty": control(12) + u(0) + u(0) + u(0),
    "set_get_entry15_two": control(12) + u(0) + v6(STATUS[:1]) + v6(STATUS[1:]),
    "get_list_sql2_null": control(2) + u(0) + u(100) + u(1),
    "begin_transaction14": control(12) + string(b"\x01\x02\x03") + pre6(STATUS),
    "begin_transaction14_text257": control(12) + u(0) + pre6([(2, 1, b"y" * 257, b"")]),
    "end_transaction14": control(12) + u(2),
}

assert len(ID1) == len(ID2) == 16
assert len(control(1)) == 88

if __name__ == "__main__":
    emit(cases)
