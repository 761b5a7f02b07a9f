#!/usr/bin/env python3
"""Wire type generator.

Reads IDL files written in the style of the ONC RPC .x language and emits,
from that one description:

  include/tq/gen/<stem>.h    C structures and codec prototypes
  src/<stem>_xdr.c           the codecs (encode, decode and free in one walk)
  oracle/tq_wire.x           an rpcgen description with the same wire form
  oracle/oracle_table.c      type table of the rpcgen oracle program
  test/<stem>_fill.cpp       random-value fillers for the round-trip tests
  test/fill_table.cpp        their table
  fuzz/message_codecs.[ch]   the codecs of every message layout, by name

The language (see idl/base.x and idl/value.x for examples):

  const NAME = 256;
  typedef <member>;                      a named type with its own codec
  struct NAME { <member>; ... };
  union NAME switch (unsigned int tag) { case 1: case 2: <member>; ...
                                         default: void; };
  extern <declaration>                   the codec is written by hand; the
                                         IDL still gives the wire form
  extern(codec, fill) <declaration>      what is written by hand: the codec
                                         (library), the random filler
                                         (tests/support), or both; plain
                                         extern is extern(codec)
  struct NAME { ... } as OTHER;          (also union) this wire form held in
                                         memory as OTHER: the C type is
                                         OTHER, whose members the generated
                                         codec and filler use by name
  typedef ELEMENT NAME<> as OTHER;       a list held as the list OTHER,
                                         whose elements have the same
                                         memory type
  message ...                            request and reply layouts of a
                                         call, below

  A type is declared before it is used, except that an optional member
  (*name) may point to a struct or union declared later in the same file (or
  to its own): recursive types such as trees. Such types are declared ahead
  in the header and named "struct NAME" in the rpcgen description.

  <member> is [guarded] TYPE DECLARATOR with DECLARATOR one of
    name              one value of TYPE
    *name             optional: presence flag, then the value
    name[N]           opaque: N fixed bytes; string: an N-byte array sent as
                      a counted text (string name[N]<M>); other types: N
                      values in place
    len:name<N>       variable: opaque gives counted bytes (length member
                      len, pointer member name), string a text pointer
                      (no len), other types a counted list; <> has no bound
  "guarded" brackets counted bytes by the two binary-payload guards.
  "memory" before a struct member keeps it in memory only: it is not sent,
  free mode releases what it holds (whatever its length: its bound is not
  checked), the filler leaves it zero and rpcgen does not see it (a wire
  form that omits a member of its memory form).
  A typedef of a variable list gets the members `count` and `items`.
  A typedef whose name starts with "TQ" names a type of the interface layout
  (typedef TqByteList TQByteList;): a C name only, with no codec of its own.
  Union arms that name the same member share it: one C member (of one memory
  type), coded by the arm of the tag; the random filler uses the first such
  arm only, so a shared member may hold alternative wire forms whose tag the
  codec rewrites.

Messages. One declaration gives every layout of a call's request (In) or
reply (Out), each a struct with the codec xdr_<name>:

  message TqGetEntry In layouts(first, 2, 4, 6, 8, 11, 12) {
      control;                               the control block of the layout
      string schema<31> | 8: string schema<255>;
      string entryId<16> | 4: TqEntryIdList entryId;
      4: unsigned int setOption;             present from layout 4 on
      TqStatisticsList statistics | 3: void; absent from layout 3 on
      status;                                the status list of the layout
  } as OTHER;                                optional, below

  Layout N is named <call>N<direction> (TqGetEntry4In); "first" is the
  call's first layout, named without a number (TqGetEntryIn), which follows
  the rules of protocol version 1 unless "first at N" says otherwise;
  "first named NAME" gives it another name. A member takes, in each layout,
  the last form whose number is not above the layout's; a form may change
  only at a number that is one of the layouts. "control" is the member
  `control` of the newest control block not above the layout (TqControlStruct
  for 1, 2 for 2 to 5, 6 for 6 to 10, 11, 12 from 12); "status" the member
  `status`, TqStatusList below layout 6 and TqStatusList6 from 6; both stand
  where they are written, so members may follow the status list. "as OTHER"
  holds each layout in the memory of the same layout of the message OTHER
  (same direction), whose members must begin with this one's: the layout
  codes a prefix of the shared structure. Message codecs fail on a null
  stream or object.

Python 3 standard library only.
"""

import argparse
import os
import re
import sys

NOBOUND = "~0u"

# Scalar wire types: IDL spelling -> (C type, primitive codec, rpcgen spelling)
SCALARS = {
    "int": ("int", "tq_xdr_int", "int"),
    "unsigned int": ("unsigned int", "tq_xdr_u_int", "unsigned int"),
    "unsigned": ("unsigned int", "tq_xdr_u_int", "unsigned int"),
    "short": ("short", "tq_xdr_short", "short"),
    "unsigned short": ("unsigned short", "tq_xdr_u_short", "unsigned short"),
    "char": ("char", "tq_xdr_char", "char"),
    "unsigned char": ("unsigned char", "tq_xdr_u_char", "unsigned char"),
    "bool": ("int", "tq_xdr_bool", "bool"),
    "hyper": ("int64_t", "xdr_hyper", "hyper"),
    "unsigned hyper": ("uint64_t", "xdr_u_hyper", "unsigned hyper"),
    "float": ("float", "tq_xdr_float", "float"),
    "double": ("double", "tq_xdr_double", "double"),
}


class IdlError(Exception):
    pass


# ---------------------------------------------------------------- parsing

TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>/\*.*?\*/|//[^\n]*)
  | (?P<num>-?(?:0[xX][0-9a-fA-F]+|[0-9]+))
  | (?P<id>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[{}()\[\]<>;:,=*|])
""", re.S | re.X)


def tokenize(text, path):
    pos, line, out = 0, 1, []
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise IdlError(f"{path}:{line}: unexpected {text[pos]!r}")
        kind = m.lastgroup
        if kind not in ("ws", "comment"):
            out.append((kind, m.group(), line))
        line += m.group().count("\n")
        pos = m.end()
    out.append(("eof", "", line))
    return out


class Member:
    """One declared member (or the body of a typedef)."""

    def __init__(self, type_, name, kind, size=None, bound=None, lenname=None,
                 guarded=False):
        self.type = type_          # "opaque", "string", a scalar or a type name
        self.name = name
        self.kind = kind           # one, optional, fixed, var
        self.size = size           # fixed: array size
        self.bound = bound         # var / counted string: maximum or None
        self.lenname = lenname     # var: name of the count member
        self.guarded = guarded
        self.memory = False        # held in memory only, not sent


class Decl:
    def __init__(self, what, name, path, line):
        self.what = what           # typedef, struct, union, const
        self.name = name
        self.path = path
        self.line = line
        self.extern = False        # codec written by hand
        self.handfill = False      # random filler written by hand
        self.memory = None         # held in memory as this other type
        self.members = []          # struct members; typedef: [body]
        self.tag = None            # union: discriminant Member
        self.arms = []             # union: [(labels, Member or None)]
        self.default = None        # union: ("void", None) / ("arm", Member)
        self.value = None          # const
        self.message = None        # message layout: (MessageFamily, Layout)

    def used_members(self):
        """Every member whose type this declaration uses: struct members,
        union arms, and the memory type it is held as."""
        ms = list(self.members)
        if self.memory is not None:
            ms.append(Member(self.memory, "", "one"))
        if self.what == "union":
            ms += [a for _, a in self.arms if a is not None]
            if isinstance(self.default, Member):
                ms.append(self.default)
        return ms


class Parser:
    def __init__(self, text, path):
        self.toks = tokenize(text, path)
        self.i = 0
        self.path = path

    def peek(self, k=0):
        return self.toks[self.i + k]

    def next(self):
        t = self.toks[self.i]
        self.i += 1
        return t

    def error(self, msg):
        raise IdlError(f"{self.path}:{self.peek()[2]}: {msg}")

    def expect(self, value):
        t = self.next()
        if t[1] != value:
            self.i -= 1
            self.error(f"expected {value!r}, found {t[1]!r}")
        return t

    def ident(self):
        t = self.next()
        if t[0] != "id":
            self.i -= 1
            self.error(f"expected a name, found {t[1]!r}")
        return t[1]

    def value(self):
        t = self.next()
        if t[0] == "num":
            return int(t[1], 0)
        if t[0] == "id":
            return t[1]             # a constant's name
        self.i -= 1
        self.error(f"expected a number, found {t[1]!r}")

    def parse(self):
        decls = []
        while self.peek()[0] != "eof":
            d = self.declaration()
            decls += d if isinstance(d, list) else [d]
        return decls

    def declaration(self):
        hand = set()
        if self.peek()[1] == "extern":
            self.next()
            hand = {"codec"}
            if self.peek()[1] == "(":
                self.next()
                hand = {self.ident()}
                while self.peek()[1] == ",":
                    self.next()
                    hand.add(self.ident())
                self.expect(")")
                if not hand <= {"codec", "fill"}:
                    self.error(f"extern names codec or fill, not {', '.join(sorted(hand))}")
        kw, line = self.peek()[1], self.peek()[2]
        if kw == "message":
            if hand:
                self.error("a message has generated codecs only")
            return self.message()
        if kw == "const":
            self.next()
            d = Decl("const", self.ident(), self.path, line)
            self.expect("=")
            d.value = self.value()
        elif kw == "typedef":
            self.next()
            m = self.member()
            d = Decl("typedef", m.name, self.path, line)
            d.members = [m]
        elif kw == "struct":
            self.next()
            d = Decl("struct", self.ident(), self.path, line)
            self.expect("{")
            while self.peek()[1] != "}":
                d.members.append(self.member())
                self.expect(";")
            self.expect("}")
        elif kw == "union":
            self.next()
            d = Decl("union", self.ident(), self.path, line)
            self.expect("switch")
            self.expect("(")
            d.tag = self.member()
            self.expect(")")
            self.expect("{")
            while self.peek()[1] != "}":
                labels = []
                while self.peek()[1] in ("case", "default"):
                    if self.next()[1] == "case":
                        labels.append(self.value())
                    else:
                        labels.append("default")
                    self.expect(":")
                if not labels:
                    self.error("expected case or default")
                arm = None
                if self.peek()[1] == "void":
                    self.next()
                else:
                    arm = self.member()
                self.expect(";")
                if "default" in labels:
                    if d.default is not None:
                        self.error("a second default arm")
                    d.default = arm if arm is not None else "void"
                    labels = [v for v in labels if v != "default"]
                if labels:
                    d.arms.append((labels, arm))
            self.expect("}")
        else:
            self.error(f"expected a declaration, found {kw!r}")
        if self.peek()[1] == "as":
            if d.what not in ("struct", "union") and not (d.what == "typedef" and typedef_as_list(d)):
                self.error("only a struct or union (or a list) can be held as another type")
            self.next()
            d.memory = self.ident()
        self.expect(";")
        d.extern = "codec" in hand
        d.handfill = "fill" in hand
        return d

    def message(self):
        line = self.expect("message")[2]
        family = MessageFamily(self.ident(), self.ident(), self.path, line)
        if family.direction not in ("In", "Out"):
            self.i -= 1
            self.error("a message is In (a request) or Out (a reply)")
        self.expect("layouts")
        self.expect("(")
        while True:
            if self.peek()[1] == "first":
                self.next()
                layout = Layout(1, True)
                if self.peek()[1] == "at":
                    self.next()
                    layout.version = self.number()
                if self.peek()[1] == "named":
                    self.next()
                    layout.name = self.ident()
            else:
                layout = Layout(self.number(), False)
            family.layouts.append(layout)
            if self.peek()[1] != ",":
                break
            self.next()
        self.expect(")")
        self.expect("{")
        while self.peek()[1] != "}":
            if self.peek()[1] in ("control", "status") and self.peek(1)[1] == ";":
                family.rows.append(self.next()[1])
            else:
                forms = []
                while True:
                    since = None
                    if self.peek()[0] == "num" and self.peek(1)[1] == ":":
                        since = self.number()
                        self.expect(":")
                    elif forms:
                        self.error("expected a layout number and ':' after '|'")
                    if self.peek()[1] == "void":
                        self.next()
                        forms.append((since, None))
                    else:
                        forms.append((since, self.member()))
                    if self.peek()[1] != "|":
                        break
                    self.next()
                family.rows.append(forms)
            self.expect(";")
        self.expect("}")
        if self.peek()[1] == "as":
            self.next()
            family.held = self.ident()
        self.expect(";")
        return expand_message(family)

    def number(self):
        t = self.next()
        if t[0] != "num":
            self.i -= 1
            self.error(f"expected a layout number, found {t[1]!r}")
        return int(t[1], 0)

    def type_name(self):
        first = self.ident()
        if first == "unsigned":
            nxt = self.peek()[1]
            if nxt in ("int", "char", "short", "hyper"):
                self.next()
                return "unsigned " + nxt
            return "unsigned"
        if first in ("struct", "union"):
            return self.ident()
        return first

    def member(self):
        memory = False
        if self.peek()[1] == "memory":
            self.next()
            memory = True
        m = self.member_form()
        m.memory = memory
        return m

    def member_form(self):
        guarded = False
        if self.peek()[1] == "guarded":
            self.next()
            guarded = True
        type_ = self.type_name()
        if self.peek()[1] == "*":
            self.next()
            return Member(type_, self.ident(), "optional", guarded=guarded)
        name = self.ident()
        lenname = None
        if self.peek()[1] == ":":
            self.next()
            lenname, name = name, self.ident()
        if self.peek()[1] == "[":
            self.next()
            size = self.value()
            self.expect("]")
            bound = None
            if self.peek()[1] == "<":
                self.next()
                bound = self.value()
                self.expect(">")
                if type_ != "string":
                    self.error("only a string array may carry a bound")
            return Member(type_, name, "fixed", size=size, bound=bound,
                          guarded=guarded)
        if self.peek()[1] == "<":
            self.next()
            bound = None
            if self.peek()[1] != ">":
                bound = self.value()
            self.expect(">")
            return Member(type_, name, "var", bound=bound, lenname=lenname,
                          guarded=guarded)
        if lenname:
            self.error("a length name needs a variable-length member")
        return Member(type_, name, "one", guarded=guarded)


# ---------------------------------------------------------------- messages

# The control block of a message layout: the newest block not above it.
CONTROL_BLOCKS = [(12, "TqControlStruct12"), (11, "TqControlStruct11"), (6, "TqControlStruct6"),
                  (2, "TqControlStruct2"), (1, "TqControlStruct")]
NEWEST_PROTOCOL = 17


def control_block_of(version):
    return next(t for v, t in CONTROL_BLOCKS if v <= version)


def status_list_of(version):
    return "TqStatusList6" if version >= 6 else "TqStatusList"


class Layout:
    def __init__(self, version, first, name=None):
        self.version = version     # the protocol version whose rules it follows
        self.first = first         # the call's first layout, named without a number
        self.name = name           # a name of its own ("first named NAME")


class MessageFamily:
    def __init__(self, call, direction, path, line):
        self.call = call
        self.direction = direction  # In or Out
        self.path = path
        self.line = line
        self.layouts = []
        self.rows = []             # "control", "status" or [(since or None, Member or None)]
        self.held = None           # call whose layouts hold this one's in memory

    def name_of(self, layout):
        if layout.name:
            return layout.name
        return f"{self.call}{'' if layout.first else layout.version}{self.direction}"

    def error(self, msg):
        return IdlError(f"{self.path}:{self.line}: message {self.call} {self.direction}: {msg}")


def expand_message(family):
    """One struct declaration per layout of the message."""
    versions = [l.version for l in family.layouts]
    if any(l.first for l in family.layouts[1:]):
        raise family.error("only the first layout can be 'first'")
    if versions != sorted(set(versions)):
        raise family.error("layouts must be given in ascending order, each once")
    for row in family.rows:
        if isinstance(row, str):
            continue
        what = next((m.name for _, m in row if m is not None), "a member")
        since = [v for v, _ in row if v is not None]
        if since != sorted(set(since)):
            raise family.error(f"the forms of {what} must follow ascending layouts")
        for v in since:
            if v not in versions:
                raise family.error(f"{what} changes at {v}, which is not one of its layouts")
    decls = []
    for layout in family.layouts:
        d = Decl("struct", family.name_of(layout), family.path, family.line)
        d.message = (family, layout)
        for row in family.rows:
            if row == "control":
                d.members.append(Member(control_block_of(layout.version), "control", "one"))
            elif row == "status":
                d.members.append(Member(status_list_of(layout.version), "status", "one"))
            else:
                chosen = None
                for since, m in row:
                    if since is None or since <= layout.version:
                        chosen = m
                if chosen is not None:
                    d.members.append(chosen)
        names = [n for m in d.members for n in (m.name, m.lenname) if n]
        twice = sorted({n for n in names if names.count(n) > 1})
        if twice:
            raise family.error(f"layout {d.name} holds {', '.join(twice)} twice")
        decls.append(d)
    return decls


def describe_message(d):
    """One line on a message layout for its header."""
    family, layout = d.message
    call = family.call[2:] if family.call.startswith("Tq") else family.call
    kind = "request" if family.direction == "In" else "reply"
    later = [l.version for l in family.layouts if l.version > layout.version]
    low, high = layout.version, (later[0] - 1 if later else NEWEST_PROTOCOL)
    which = "first layout" if layout.first else f"layout {layout.version}"
    served = f"version {low}" if low == high else f"versions {low} to {high}"
    return f"{call} {kind}, {which}: protocol {served}."


# ---------------------------------------------------------------- model

class Model:
    def __init__(self, files):
        self.files = []            # [(stem, path, [Decl])]
        self.types = {}            # name -> Decl
        self.consts = {}
        self.owner = {}            # name -> stem
        for path in files:
            with open(path, encoding="utf-8") as f:
                decls = Parser(f.read(), path).parse()
            stem = os.path.splitext(os.path.basename(path))[0]
            self.files.append((stem, path, decls))
            for d in decls:
                if d.name in self.types or d.name in self.consts:
                    raise IdlError(f"{path}:{d.line}: {d.name} declared twice")
                if d.what == "const":
                    self.consts[d.name] = d
                else:
                    self.types[d.name] = d
                self.owner[d.name] = stem
        self.link_messages()
        RESOLVE.clear()
        for d in self.types.values():
            if is_interface_name(d):
                RESOLVE[d.name] = d.members[0].type
        SCALAR_OF.clear()
        for d in self.types.values():
            t, seen = d, set()
            while t.what == "typedef" and not t.extern and t.members[0].kind == "one" \
                    and t.name not in seen:
                seen.add(t.name)
                base = t.members[0].type
                if base in SCALARS:
                    SCALAR_OF[d.name] = base
                    break
                if base not in self.types:
                    break
                t = self.types[base]
        for stem, path, decls in self.files:
            for d in decls:
                self.check(d)
        FORWARD.clear()
        for stem, path, decls in self.files:
            self.check_order(decls)
        self.file_order()

    def link_messages(self):
        """Each layout of a message declared "as OTHER" is held in the memory of
        the same layout of OTHER, whose members begin with its own."""
        layouts = {}
        for d in self.types.values():
            if d.message:
                family, layout = d.message
                layouts[(family.call, family.direction, layout.version, layout.first)] = d
        for d in self.types.values():
            if not d.message or not d.message[0].held:
                continue
            family, layout = d.message
            holder = layouts.get((family.held, family.direction, layout.version, layout.first))
            if holder is None:
                raise family.error(f"{d.name} is held as {family.held}, which has no such layout")
            form = lambda m: (m.name, m.kind, self.memory_type(m.type), m.size, m.lenname)
            if [form(m) for m in d.members] != [form(m) for m in holder.members[:len(d.members)]]:
                raise family.error(f"the members of {d.name} are not the first members of {holder.name}")
            d.memory = holder.name

    def owns_nothing(self, m, seen=()):
        """Whether member m holds no pointer: free mode has nothing to release
        in it."""
        if m.kind in ("optional", "var"):
            return False
        if m.type in SCALARS or m.type in ("opaque", "string"):
            return True
        d = self.types.get(wire_name(m.type))
        if d is None or d.extern or d.name in seen or d.what == "union":
            return False
        return all(not x.memory and self.owns_nothing(x, seen + (d.name,)) for x in d.members)

    def check_order(self, decls):
        """Types of the same file are used after their declaration, but for
        optional members pointing to a struct or union (noted in FORWARD)."""
        pos = {d.name: i for i, d in enumerate(decls) if d.what != "const"}
        for i, d in enumerate(decls):
            for m in d.used_members():
                if pos.get(m.type, -1) < i:
                    continue
                t = self.types[m.type]
                if m.kind == "optional" and t.what in ("struct", "union") and t.memory is None:
                    FORWARD.add(m.type)
                    continue
                raise IdlError(f"{d.path}:{d.line}: {d.name} uses {m.type} before its declaration; "
                               "only an optional member may point to a struct or union declared later")

    def check(self, d):
        def known(m):
            if m.type in ("opaque", "string") or m.type in SCALARS:
                return
            if m.type not in self.types:
                raise IdlError(f"{d.path}:{d.line}: unknown type {m.type} in {d.name}")
        for m in d.members:
            known(m)
            self.check_member(d, m)
        if d.what == "union":
            if d.tag.type not in ("int", "unsigned int", "unsigned", "bool"):
                raise IdlError(f"{d.path}:{d.line}: {d.name}: the discriminant must be an int")
            seen = set()
            shared = {}
            for labels, arm in d.arms + [([], d.default)]:
                for v in labels:
                    v = self.number(v)
                    if v in seen:
                        raise IdlError(f"{d.path}:{d.line}: {d.name}: case {v} twice")
                    seen.add(v)
                if isinstance(arm, Member):
                    known(arm)
                    self.check_member(d, arm)
                    form = (self.memory_type(arm.type), arm.kind, arm.size)
                    if shared.setdefault(arm.name, form) != form:
                        raise IdlError(f"{d.path}:{d.line}: {d.name}: arms sharing "
                                       f"{arm.name} must hold it in one memory type")
        if d.what == "typedef" and d.memory in self.types:
            other = self.types[d.memory]
            if not (other.what == "typedef" and typedef_as_list(other)) or \
                    self.memory_type(other.members[0].type) != self.memory_type(d.members[0].type):
                raise IdlError(f"{d.path}:{d.line}: {d.name} is held as {d.memory}, "
                               "which is not a list of the same memory type")
        if d.memory is not None:
            if d.memory not in self.types:
                raise IdlError(f"{d.path}:{d.line}: {d.name} is held as an unknown type {d.memory}")
            if self.memory_type(d.name) == d.name:
                raise IdlError(f"{d.path}:{d.line}: {d.name} is held as itself")

    def memory_type(self, t):
        """The type that holds t in memory, through plain typedefs, interface
        names and held-as declarations."""
        seen = set()
        while t in self.types and t not in seen:
            seen.add(t)
            d = self.types[t]
            if d.memory is not None:
                t = d.memory
            elif d.what == "typedef" and d.members[0].kind == "one":
                t = d.members[0].type
            else:
                break
        return t

    def check_member(self, d, m):
        where = f"{d.path}:{d.line}: {d.name}.{m.name}"
        if m.kind == "var" and m.type not in ("string",) and not m.lenname \
                and d.what != "typedef":
            raise IdlError(f"{where}: a variable member needs a length name (len:{m.name}<>)")
        if m.kind == "var" and m.type == "string" and m.lenname:
            raise IdlError(f"{where}: a string has no length member")
        if m.type == "string" and m.kind == "fixed" and m.bound is None:
            raise IdlError(f"{where}: a string array needs a bound: string {m.name}[N]<M>")
        if m.type == "string" and m.kind in ("one", "optional"):
            raise IdlError(f"{where}: write string {m.name}<> or <N>")
        if m.type == "opaque" and m.kind in ("one", "optional"):
            raise IdlError(f"{where}: opaque needs [N] or <N>")
        if m.memory and d.what != "struct":
            raise IdlError(f"{where}: only a struct member can be held in memory only")
        if m.guarded and not (m.type == "opaque" and m.kind == "var"):
            raise IdlError(f"{where}: only counted bytes can be guarded")
        if d.what == "union" and m is not d.tag and m.kind == "var" and m.type != "string":
            raise IdlError(f"{where}: a union arm cannot hold counted data; name a struct for it")

    def number(self, v):
        if isinstance(v, int):
            return v
        if v in self.consts:
            return self.number(self.consts[v].value)
        raise IdlError(f"unknown constant {v}")

    def deps(self, stem):
        """Stems whose types the file uses."""
        out = []
        for s, path, decls in self.files:
            if s != stem:
                continue
            for d in decls:
                for m in d.used_members():
                    o = self.owner.get(m.type)
                    if o and o != stem and o not in out:
                        out.append(o)
                    for v in (m.size, m.bound):
                        o = self.owner.get(v) if isinstance(v, str) else None
                        if o and o != stem and o not in out:
                            out.append(o)
        return out


    def file_order(self):
        """The files, each after the files whose types it uses (rpcgen needs
        a type declared before its use)."""
        done, out = set(), []

        def visit(stem, path):
            if stem in done:
                return
            if stem in path:
                raise IdlError(f"idl/{stem}.x: the files use each other's types in a circle")
            for dep in self.deps(stem):
                visit(dep, path + [stem])
            done.add(stem)
            out.append(next(f for f in self.files if f[0] == stem))
        for stem, _, _ in self.files:
            visit(stem, [])
        return out


def bound_text(b):
    return NOBOUND if b is None else str(b)


# ---------------------------------------------------------------- C output

def c_type(m):
    return SCALARS[m.type][0] if m.type in SCALARS else m.type


def c_member(m, indent="    "):
    """C declaration(s) of a member."""
    t = c_type(m)
    if m.kind == "one":
        return [f"{indent}{t} {m.name};"]
    if m.kind == "optional":
        return [f"{indent}{t} *{m.name};"]
    if m.kind == "fixed":
        et = "char" if m.type in ("opaque", "string") else t
        return [f"{indent}{et} {m.name}[{m.size}];"]
    # var
    if m.type == "string":
        return [f"{indent}char *{m.name};"]
    et = "char" if m.type == "opaque" else t
    return [f"{indent}unsigned int {m.lenname};", f"{indent}{et} *{m.name};"]


RESOLVE = {}   # interface name -> wire type name, filled by Model
FORWARD = set()  # types an optional member points to ahead of them, by Model
SCALAR_OF = {}   # generated typedef of one scalar -> that scalar, by Model


def wire_name(t):
    while t in RESOLVE:
        t = RESOLVE[t]
    return t


def codec_of(t):
    """The codec a member of type t calls: a typedef of one scalar calls the
    scalar's primitive itself (same wire form, one call less, and lists of
    32-bit words keep the primitives' bulk path)."""
    t = SCALAR_OF.get(wire_name(t), t)
    return SCALARS[t][1] if t in SCALARS else f"xdr_{wire_name(t)}"


def addr(ref):
    return ref[1:] if ref.startswith("*") else f"&{ref}"


def c_code(m, ref, model):
    """Statements coding member m stored at lvalue ref; each returns 0 on failure."""
    chk = lambda call: [f"if (!{call})", "    return 0;"]
    if m.kind == "one":
        return chk(f"{codec_of(m.type)}(xdrs, {addr(ref)})")
    if m.kind == "optional":
        return chk(f"tq_xdr_pointer(xdrs, (char **)&{ref}, sizeof(*{ref}), "
                   f"(xdrproc_t){codec_of(m.type)})")
    if m.kind == "fixed":
        if m.type == "opaque":
            return chk(f"Tq_xdr_opaque(xdrs, {ref}, {m.size})")
        if m.type == "string":
            return chk(f"tq_xdr_inplace_string(xdrs, {ref}, {m.size}, {m.bound})")
        return chk(f"tq_xdr_vector(xdrs, (char *){ref}, {m.size}, sizeof({ref}[0]), "
                   f"(xdrproc_t){codec_of(m.type)})")
    # var
    base = ref.rsplit(m.name, 1)[0] if ref.endswith(m.name) else None
    if m.type == "string":
        if m.bound is None:
            return chk(f"Tq_xdr_string(xdrs, {addr(ref)}, {NOBOUND})")
        # free mode releases a text whatever its length
        return chk(f"Tq_xdr_string(xdrs, {addr(ref)}, tq_text_bound(xdrs, {m.bound}))")
    lenref = f"{base}{m.lenname}"
    if m.type == "opaque":
        call = f"Tq_xdr_bytes(xdrs, &{ref}, &{lenref}, {bound_text(m.bound)})"
        if m.guarded:
            return (chk("xdr_TqsGuardOpaqueOn(xdrs, NULL)") + chk(call)
                    + chk("xdr_TqsGuardOpaqueOff(xdrs, NULL)"))
        return chk(call)
    # elements that own nothing need no walk in free mode
    array = "tq_xdr_plain_array" if model.owns_nothing(Member(m.type, "", "one")) else "tq_xdr_array"
    return chk(f"{array}(xdrs, (char **)&{ref}, &{lenref}, {bound_text(m.bound)}, "
               f"sizeof(*{ref}), (xdrproc_t){codec_of(m.type)})")


def union_members(d):
    """The C members of a union's storage: each arm member once, shared
    names included."""
    arms = [a for _, a in d.arms if a is not None]
    if isinstance(d.default, Member):
        arms.append(d.default)
    out, names = [], set()
    for a in arms:
        if a.name not in names:
            names.add(a.name)
            out.append(a)
    return out


def is_interface_name(d):
    return d.what == "typedef" and d.name.startswith("TQ") and d.members[0].kind == "one"


def typedef_as_list(d):
    m = d.members[0]
    return m.kind == "var" and m.type != "string"


def emit_header(model, stem, decls):
    guard = f"TQ_GEN_{stem.upper()}_H"
    out = [f"/* Generated by tools/tqidl.py from idl/{stem}.x; do not edit. */",
           f"#ifndef {guard}", f"#define {guard}", "",
           "#include <stdint.h>", "", '#include "tq/xdr.h"']
    for dep in model.deps(stem):
        out.append(f'#include "tq/gen/{dep}.h"')
    out += ["", "TQ_BEGIN_DECLS", ""]
    ahead = [d.name for d in decls if d.name in FORWARD]
    out += [f"typedef struct {n} {n};" for n in ahead] + ([""] if ahead else [])

    def open_struct(name):      # a name declared ahead is not typedef'd again (C99)
        return f"struct {name} {{" if name in ahead else f"typedef struct {name} {{"

    def close_struct(name):
        return "};" if name in ahead else f"}} {name};"

    for d in decls:
        if d.what == "const":
            out.append(f"#define {d.name} {d.value}")
            continue
        if d.message:
            out.append(f"/* {describe_message(d)} */")
        if d.what == "typedef" and d.memory is not None:
            out.append(f"typedef {d.memory} {d.name};")
        elif d.what == "typedef":
            m = d.members[0]
            if typedef_as_list(d):
                lm = Member(m.type, "items", "var", lenname="count")
                out.append(open_struct(d.name))
                out += c_member(lm)
                out.append(close_struct(d.name))
            elif m.kind == "fixed":
                et = "char" if m.type in ("opaque", "string") else c_type(m)
                out.append(f"typedef {et} {d.name}[{m.size}];")
            elif m.kind == "var":       # string
                out.append(f"typedef char *{d.name};")
            elif m.kind == "optional":
                out.append(f"typedef {c_type(m)} *{d.name};")
            else:
                out.append(f"typedef {c_type(m)} {d.name};")
            if is_interface_name(d):
                out.append("")
                continue
        elif d.memory is not None:
            out.append(f"typedef {d.memory} {d.name};")
        elif d.what == "struct":
            out.append(open_struct(d.name))
            for m in d.members:
                out += c_member(m)
            out.append(close_struct(d.name))
        elif d.what == "union":
            out.append(open_struct(d.name))
            out += c_member(d.tag)
            arms = union_members(d)
            if arms:
                out.append("    union {")
                for a in arms:
                    out += c_member(a, "        ")
                out.append("    } u __attribute__((aligned(8)));")
            out.append(close_struct(d.name))
        out.append(f"TQ_API int xdr_{d.name}(XDR *xdrs, {d.name} *objp) TQ_NOEXCEPT;")
        out.append("")
    out += ["TQ_END_DECLS", "", "#endif", ""]
    return "\n".join(out)


def emit_codecs(model, stem, decls):
    out = [f"/* Generated by tools/tqidl.py from idl/{stem}.x; do not edit. */",
           "#include <stddef.h>", "",
           '#include "model/codec_internal.h"', f'#include "tq/gen/{stem}.h"', ""]
    ind = lambda lines, n: ["    " * n + l for l in lines]
    for d in decls:
        if d.what == "const" or d.extern or is_interface_name(d):
            continue
        out.append(f"int xdr_{d.name}(XDR *xdrs, {d.name} *objp)")
        out.append("{")
        body = []
        if d.what == "typedef":
            m = d.members[0]
            if typedef_as_list(d):
                lm = Member(m.type, "items", "var", bound=m.bound, lenname="count",
                            guarded=m.guarded)
                body += c_code(lm, "objp->items", model)
            elif m.kind == "fixed" and m.type == "string":
                body += c_code(m, "*objp", model)
            elif m.kind == "fixed":
                body += c_code(m, "*objp", model)
            else:
                body += c_code(m, "*objp", model)
        elif d.what == "struct":
            # Members that own nothing have nothing to release: free mode
            # skips them.
            pending = []

            def flush():
                if pending and not body and not d.message:  # the mode is read first
                    body.extend(["if (xdrs == NULL)", "    return 0;"])
                if pending:
                    body.extend(["if (xdrs->mode != XDR_FREE) {"] + ind(pending, 1) + ["}"])
                    pending.clear()
            for m in d.members:
                if m.memory:            # not sent: released in free mode only,
                    # whatever its length (it was never decoded against a bound)
                    flush()
                    free = Member(m.type, m.name, m.kind, m.size, None, m.lenname, m.guarded)
                    body += ["if (xdrs->mode == XDR_FREE) {"] + ind(c_code(free, f"objp->{m.name}", model), 1) + ["}"]
                elif model.owns_nothing(m):
                    pending += c_code(m, f"objp->{m.name}", model)
                else:
                    flush()
                    body += c_code(m, f"objp->{m.name}", model)
            flush()
        elif d.what == "union":
            body += c_code(d.tag, f"objp->{d.tag.name}", model)
            body.append(f"switch (objp->{d.tag.name}) {{")
            for labels, arm in d.arms:
                for v in labels:
                    body.append(f"case {v}:")
                if arm is not None:
                    body += ind(c_code(arm, f"objp->u.{arm.name}", model), 1)
                body.append("    break;")
            body.append("default:")
            if d.default is None:
                body.append("    return 0;")
            elif isinstance(d.default, Member):
                body += ind(c_code(d.default, f"objp->u.{d.default.name}", model), 1)
                body.append("    break;")
            else:
                body.append("    break;")
            body.append("}")
        if len(body) == 2 and body[0].startswith("if (!"):
            body = [f"return {body[0][5:-1]};"]       # one member: its result
        else:
            body.append("return 1;")
        if d.message:
            body = ["if (xdrs == NULL || objp == NULL)", "    return 0;"] + body
        out += ind(body, 1)
        out.append("}")
        out.append("")
    return "\n".join(out)


# ---------------------------------------------------------------- rpcgen

def rpcgen_member(m):
    t = SCALARS[m.type][2] if m.type in SCALARS else wire_name(m.type)
    if m.kind == "one":
        return f"{t} {m.name}"
    if m.kind == "optional":
        return f"{'struct ' if m.type in FORWARD else ''}{t} *{m.name}"
    if m.kind == "fixed":
        if m.type == "string":          # an array sent as a counted text
            return f"string {m.name}<{m.bound}>"
        return f"{t} {m.name}[{m.size}]"
    b = "" if m.bound is None else str(m.bound)
    return f"{t} {m.name}<{b}>"


def emit_rpcgen(model):
    out = ["/* Generated by tools/tqidl.py; the same wire form in rpcgen's language. */", ""]
    for stem, path, decls in model.file_order():
        out.append(f"/* {stem} */")
        for d in decls:
            if d.what == "const":
                out.append(f"const {d.name} = {d.value};")
            elif is_interface_name(d):
                continue
            elif d.what == "typedef":
                out.append(f"typedef {rpcgen_member(d.members[0])};")
            elif d.what == "struct":
                out.append(f"struct {d.name} {{")
                out += [f"    {rpcgen_member(m)};" for m in d.members if not m.memory]
                out.append("};")
            elif d.what == "union":
                out.append(f"union {d.name} switch ({rpcgen_member(d.tag)}) {{")
                names = set()
                for labels, arm in d.arms:
                    cases = " ".join(f"case {v}:" for v in labels)
                    if arm is not None and arm.name in names:
                        # rpcgen's own structures hold each arm apart
                        arm = Member(arm.type, f"{arm.name}_{labels[0]}", arm.kind,
                                     arm.size, arm.bound, arm.lenname)
                    elif arm is not None:
                        names.add(arm.name)
                    out.append(f"{cases} {rpcgen_member(arm) if arm else 'void'};")
                if d.default is not None:
                    arm = d.default
                    out.append(f"default: {rpcgen_member(arm) if isinstance(arm, Member) else 'void'};")
                out.append("};")
        out.append("")
    return "\n".join(out)


def all_types(model):
    return [d for _, _, decls in model.files for d in decls
            if d.what != "const" and not is_interface_name(d)]


def emit_oracle_table(model):
    out = ["/* Generated by tools/tqidl.py; do not edit. */",
           "#include <string.h>", '#include "tq_wire.h"', '#include "oracle_table.h"', "",
           "static const struct oracle_type types[] = {"]
    for d in all_types(model):
        out.append(f'    {{"{d.name}", (xdrproc_t)xdr_{d.name}, sizeof({d.name})}},')
    out += ["};", "",
            "const struct oracle_type *oracle_find(const char *name)", "{",
            "    for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i)",
            "        if (strcmp(types[i].name, name) == 0)",
            "            return &types[i];",
            "    return NULL;", "}", ""]
    return "\n".join(out)


# ---------------------------------------------------------------- fillers

def fill_code(m, ref, model, lenref=None):
    """C++ statements storing a random valid value of member m at ref."""
    if m.kind == "one":
        if m.type in SCALARS:
            return [f"f.scalar({ref});"]
        return [f"tqfill_{wire_name(m.type)}(f, {addr(ref)});"]
    if m.kind == "optional":
        return [f"if (f.present()) {{",
                f"    {ref} = f.alloc<std::remove_pointer_t<decltype({ref})>>();",
                f"    tqfill_{wire_name(m.type)}(f, {ref});" if m.type not in SCALARS
                else f"    f.scalar(*{ref});",
                "} else {", f"    {ref} = nullptr;", "}"]
    if m.kind == "fixed":
        if m.type == "opaque":
            return [f"f.bytes({ref}, {m.size});"]
        if m.type == "string":
            return [f"f.inplace_text({ref}, {m.size}, {m.bound});"]
        inner = Member(m.type, "", "one")
        return [f"for (auto &e : {ref}) {{"] + ["    " + l for l in fill_code(inner, "e", model)] + ["}"]
    if m.type == "string":
        return [f"{ref} = f.text({'0' if m.bound is None else m.bound});"]
    if m.type == "opaque":
        return [f"{ref} = f.blob({m.bound if m.bound is not None else 0}, &{lenref});"]
    inner = Member(m.type, "", "one")
    body = fill_code(inner, f"{ref}[i]", model)
    return [f"{lenref} = f.count({m.bound if m.bound is not None else 0});",
            f"{ref} = {lenref} ? f.alloc_array<std::remove_pointer_t<decltype({ref})>>({lenref}) : nullptr;",
            f"for (unsigned i = 0; i < {lenref}; ++i) {{"] + ["    " + l for l in body] + ["}"]


def emit_fill(model, stem, decls):
    out = [f"// Generated by tools/tqidl.py from idl/{stem}.x; do not edit.",
           "#include <type_traits>", "", '#include "tq_fill.h"', ""]
    for d in decls:
        if d.what == "const" or is_interface_name(d) or d.handfill:
            continue
        out.append(f"void tqfill_{d.name}(TqFill &f, {d.name} *objp)")
        out.append("{")
        body = ["TqFill::Depth depth(f);"]
        if d.what == "typedef":
            m = d.members[0]
            if typedef_as_list(d):
                lm = Member(m.type, "items", "var", bound=m.bound, lenname="count")
                body += fill_code(lm, "objp->items", model, "objp->count")
            else:
                body += fill_code(m, "*objp", model)
        elif d.what == "struct":
            for m in (m for m in d.members if not m.memory):
                body += fill_code(m, f"objp->{m.name}", model,
                                  f"objp->{m.lenname}" if m.lenname else None)
        elif d.what == "union":
            labels = [str(model.number(v)) for ls, _ in d.arms for v in ls]
            choices, names = [], set()
            for ls, a in d.arms:        # a shared member: by its first arm
                if a is None or a.name not in names:
                    choices.append((ls, a))
                if a is not None:
                    names.add(a.name)
            n = len(choices) + (1 if d.default is not None else 0)
            body.append(f"switch (f.pick({n})) {{")
            for i, (ls, arm) in enumerate(choices):
                body.append(f"case {i}:")
                body.append(f"    objp->{d.tag.name} = f.one_of({{{', '.join(str(model.number(v)) for v in ls)}}});")
                if arm is not None:
                    body += ["    " + l for l in fill_code(arm, f"objp->u.{arm.name}", model,
                                                          f"objp->u.{arm.lenname}" if arm.lenname else None)]
                body.append("    break;")
            if d.default is not None:
                body.append("default:")
                body.append(f"    objp->{d.tag.name} = f.none_of({{{', '.join(labels)}}});")
                if isinstance(d.default, Member):
                    arm = d.default
                    body += ["    " + l for l in fill_code(arm, f"objp->u.{arm.name}", model,
                                                          f"objp->u.{arm.lenname}" if arm.lenname else None)]
                body.append("    break;")
            body.append("}")
        out += ["    " + l for l in body]
        out.append("}")
        out.append("")
    return "\n".join(out)


def emit_fill_table(model):
    out = ["// Generated by tools/tqidl.py; do not edit.", '#include "tq_fill.h"', "",
           "const TqFillType tq_fill_types[] = {"]
    for d in all_types(model):
        out.append(f'    {{"{d.name}", sizeof({d.name}), '
                   f'[](TqFill &f, void *p) {{ tqfill_{d.name}(f, static_cast<{d.name} *>(p)); }}, '
                   f'(xdrproc_t)xdr_{d.name}}},')
    out += ["};", "const size_t tq_fill_type_count = sizeof tq_fill_types / sizeof tq_fill_types[0];", ""]
    return "\n".join(out)


def emit_fill_decls(model):
    out = []
    for d in all_types(model):
        out.append(f"void tqfill_{d.name}(TqFill &f, {d.name} *objp);")
    return "\n".join(out)


def emit_message_codecs(model):
    """The codec of every message layout, for programs that take any message
    (the message fuzz target); they link only the library."""
    out = ["/* Generated by tools/tqidl.py; do not edit. */",
           "#include \"message_codecs.h\"", "",
           "const struct tq_message_codec tq_message_codecs[] = {"]
    for d in all_types(model):
        if d.message:
            out.append(f'    {{"{d.name}", sizeof({d.name}), (xdrproc_t)xdr_{d.name}}},')
    out += ["    {NULL, 0, NULL}", "};",
            "const size_t tq_message_codec_count = sizeof tq_message_codecs / sizeof tq_message_codecs[0] - 1;",
            ""]
    return "\n".join(out)


MESSAGE_CODECS_H = """/* Generated by tools/tqidl.py; do not edit. */
#ifndef TQ_GEN_MESSAGE_CODECS_H
#define TQ_GEN_MESSAGE_CODECS_H
#include <stddef.h>

#include "tq/gen/all.h"

TQ_BEGIN_DECLS

/* One message layout: its name, memory size and codec. */
struct tq_message_codec {
    const char *name;
    size_t size;
    xdrproc_t codec;
};
extern const struct tq_message_codec tq_message_codecs[];
extern const size_t tq_message_codec_count;

TQ_END_DECLS

#endif
"""


# ---------------------------------------------------------------- main

def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                os.utime(path)
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="output directory")
    ap.add_argument("idl", nargs="*", help="IDL files")
    args = ap.parse_args(argv)
    try:
        model = Model(sorted(args.idl))
    except IdlError as e:
        print(f"tqidl: {e}", file=sys.stderr)
        return 1
    o = args.out
    for stem, path, decls in model.files:
        write(f"{o}/include/tq/gen/{stem}.h", emit_header(model, stem, decls))
        write(f"{o}/src/{stem}_xdr.c", emit_codecs(model, stem, decls))
        write(f"{o}/test/{stem}_fill.cpp", emit_fill(model, stem, decls))
    write(f"{o}/include/tq/gen/all.h",
          "/* Generated by tools/tqidl.py; every generated wire type. */\n"
          "#ifndef TQ_GEN_ALL_H\n#define TQ_GEN_ALL_H\n"
          + "".join(f'#include "tq/gen/{s}.h"\n' for s, _, _ in model.files)
          + "#endif\n")
    write(f"{o}/test/fill_decls.h", "// Generated by tools/tqidl.py; do not edit.\n#pragma once\n"
          + emit_fill_decls(model) + "\n")
    write(f"{o}/test/fill_table.cpp", emit_fill_table(model))
    write(f"{o}/oracle/tq_wire.x", emit_rpcgen(model))
    write(f"{o}/oracle/oracle_table.c", emit_oracle_table(model))
    write(f"{o}/fuzz/message_codecs.h", MESSAGE_CODECS_H)
    write(f"{o}/fuzz/message_codecs.c", emit_message_codecs(model))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
