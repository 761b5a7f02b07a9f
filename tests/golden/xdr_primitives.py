#!/usr/bin/env python3
"""Expected XDR encodings of the primitives, computed with Python's xdrlib
(struct when xdrlib is gone).

Prints one case per line, tab-separated:
    kind  input  wire-hex  decoded
input is "-" for decode-only cases; decoded is the value a decoder must give
back for wire-hex. Integers are decimal, floating-point values in C hex-float
form (float.hex()), byte strings hex, integer lists comma-separated.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import Packer  # noqa: E402


def packed(fn):
    p = Packer()
    fn(p)
    return p.get_buffer().hex()


def s32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def narrow(x, bits, signed):
    x &= (1 << bits) - 1
    return x - (1 << bits) if signed and x >> (bits - 1) else x


rows = []


def row(kind, inp, wire, dec):
    rows.append((kind, str(inp), wire, str(dec)))


for v in (0, 1, -1, 2**31 - 1, -2**31, 0x12345678):
    row("int", v, packed(lambda p: p.pack_int(v)), v)
    row("enum", v, packed(lambda p: p.pack_enum(v)), v)
for v in (0, 1, 2**32 - 1, 2**31):
    row("u_int", v, packed(lambda p: p.pack_uint(v)), v)
# A long travels as its low 32 bits.
for v in (0, 1, -1, 2**31 - 1, -2**31, 0x123456789, -0x123456789):
    row("long", v, packed(lambda p: p.pack_uint(v & 0xFFFFFFFF)), s32(v))
for v in (0, 1, 2**32 - 1, 0x1FFFFFFFF):
    row("u_long", v, packed(lambda p: p.pack_uint(v & 0xFFFFFFFF)), v & 0xFFFFFFFF)
for v in (0, 1, -1, 32767, -32768):
    row("short", v, packed(lambda p: p.pack_int(v)), v)
for v in (0, 1, 65535, 40000):
    row("u_short", v, packed(lambda p: p.pack_uint(v)), v)
for v in (0, 65, -1, 127, -128):
    row("char", v, packed(lambda p: p.pack_int(v)), v)
for v in (0, 65, 200, 255):
    row("u_char", v, packed(lambda p: p.pack_uint(v)), v)
for v in (0, 1, 7, -1):
    row("bool", v, packed(lambda p: p.pack_bool(v)), 1 if v else 0)
# Decoding keeps the low bits of wider units.
for u in (0x00012345, 0xFFFF8001, 0x7FFFFFFF):
    w = packed(lambda p: p.pack_uint(u))
    row("short", "-", w, narrow(u, 16, True))
    row("u_short", "-", w, narrow(u, 16, False))
    row("char", "-", w, narrow(u, 8, True))
    row("u_char", "-", w, narrow(u, 8, False))
    row("bool", "-", w, 1 if u else 0)
    row("long", "-", w, s32(u))
    row("u_long", "-", w, u)
for v in (1.0, 1.5, -0.0, float("inf"), -2.0**-149, 3.4028234663852886e38):
    row("float", v.hex(), packed(lambda p: p.pack_float(v)), v.hex())
for v in (1.0, -2.5, 1e300, float("-inf"), 5e-324, 0.1):
    row("double", v.hex(), packed(lambda p: p.pack_double(v)), v.hex())
for v in (0, 1, -1, 2**63 - 1, -2**63, 0x0102030405060708):
    row("hyper", v, packed(lambda p: p.pack_hyper(v)), v)
for v in (0, 1, 2**64 - 1, 0x8000000000000001):
    row("u_hyper", v, packed(lambda p: p.pack_uhyper(v)), v)
for b in (b"", b"a", b"ab", b"abc", b"abcd", b"abcde", bytes(range(250, 256)) + b"\0\1"):
    row("opaque", b.hex() or "", packed(lambda p: p.pack_fopaque(len(b), b)), b.hex())
    row("bytes", b.hex(), packed(lambda p: p.pack_bytes(b)), b.hex())
for s in (b"", b"x", b"hello", b"four", b"\xc3\xa9t\xc3\xa9", b"y" * 301):
    row("string", s.hex(), packed(lambda p: p.pack_string(s)), s.hex())
for items in ([], [1], [-1, 0, 2**31 - 1], list(range(-5, 300))):
    text = ",".join(map(str, items))
    row("int_array", text, packed(lambda p: p.pack_array(items, p.pack_int)), text)
    row("int_vector", text, packed(lambda p: p.pack_farray(len(items), items, p.pack_int)), text)
for items in ([], [2**32 - 1, 0, 7]):
    text = ",".join(map(str, items))
    row("u_int_array", text, packed(lambda p: p.pack_array(items, p.pack_uint)), text)
for items in ([], [1.0, -0.5, 1e300]):
    text = ",".join(x.hex() for x in items)
    row("double_array", text, packed(lambda p: p.pack_array(items, p.pack_double)), text)

for r in rows:
    print("\t".join(r))
