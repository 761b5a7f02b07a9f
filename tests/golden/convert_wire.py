"""Wire forms shared by the golden scripts of layout conversions and of the
qualifier codecs: fixed-width names, and qualifiers with their operands
(alike in layouts 1 and 8).

A qualifier is its kind and then its body: 1 and, 2 or (two qualifiers),
3 not (one), 4 a relation (optional operator and operands), 5 a field
condition (layout 8 only). An operand is its tag and then its body.
"""
from xdrwire import u, i, fopaque, string, present

SRV = b"s" * 65               # a server name that fills its array
FULL30 = b"N" * 30
LONG40 = b"L" * 40


def name(text, width):
    return fopaque(text, width)


def q_none():
    return u(0)


def q_field(fid):                       # layout 8 only
    return u(5) + u(fid)


def q_and(a, b, kind=1):
    return u(kind) + a + b


def q_not(q):
    return u(3) + q


def q_rel(op, left, right):
    return u(4) + present(u(op) + left + right)


def o_field(fid, tag=1):
    return u(tag) + u(fid)


def o_char(s):
    return u(2) + u(4) + string(s)


def o_int(v):
    return u(2) + u(2) + i(v)


def o_arith(op, left, right):
    return u(3) + present(u(op) + left + right)


def o_query(width, schema, server, qual, fid, number):
    return u(53) + present(fopaque(schema, width) + fopaque(server, 65) + qual + u(fid) + u(number))


Q_NONE = q_none()
Q_FIELD = q_field(9)                           # layout 8 only
Q_REL = q_rel(3, o_field(7), o_int(42))
ALWAYS = q_rel(1, o_int(1), o_int(1))          # 1 = 1: what a field condition becomes in layout 1
Q_BAD8 = q_rel(1, o_field(1), o_field(2, 24))  # a field-id tag layout 1 lacks
