#!/usr/bin/env python3
"""Expected XDR encodings of status lists and messages, computed with
Python's xdrlib (struct when xdrlib is gone).

Prints one case per line, tab-separated: name, wire-hex.
  pre6_*   the layout before 6: count, then type, number, text per entry
  v6_*     layout 6: count, then type, number, text, appended text
  list6_*  a list of layout-6 lists
  message  a workflow message: type, number, text, flag byte as a unit
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import Packer  # noqa: E402


def pre6(entries):
    p = Packer()
    p.pack_uint(len(entries))
    for kind, number, text in entries:
        p.pack_uint(kind)
        p.pack_int(number)
        p.pack_string(text)
    return p.get_buffer()


def v6_entries(p, entries):
    p.pack_uint(len(entries))
    for kind, number, text, appended in entries:
        p.pack_uint(kind)
        p.pack_int(number)
        p.pack_string(text)
        p.pack_string(appended)


def v6(entries):
    p = Packer()
    v6_entries(p, entries)
    return p.get_buffer()


def list6(lists):
    p = Packer()
    p.pack_uint(len(lists))
    for entries in lists:
        v6_entries(p, entries)
    return p.get_buffer()


def message(kind, number, text, flag):
    p = Packer()
    p.pack_uint(kind)
    p.pack_int(number)
    p.pack_string(text)
    p.pack_uint(flag)
    return p.get_buffer()


CASES = [
    ("pre6_two", pre6([(2, 300, b"Out of memory"), (0, -5, b"")])),
    ("pre6_empty", pre6([])),
    ("pre6_text256", pre6([(1, 7, b"y" * 256)])),
    ("pre6_text257", pre6([(1, 7, b"y" * 257)])),
    ("pre6_reply", pre6([(2, 9905, b"Reply error"), (1, 54, b"Reply warning"), (0, 8, b"Reply note")])),
    ("v6_two", v6([(1, 54, b"Nothing", b'schema "a"'), (0xFFFFFFFF, -1, b"x" * 300, b"")])),
    ("v6_appended256", v6([(2, 1, b"t", b"a" * 256)])),
    ("v6_appended257", v6([(2, 1, b"t", b"a" * 257)])),
    ("list6_two", list6([[(2, 9905, b"failed", b"TQIGetEntry")], []])),
    ("message", message(1, 71, b"note text", 5)),
]

for name, wire in CASES:
    print(f"{name}\t{wire.hex()}")
