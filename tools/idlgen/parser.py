"""The parser: IDL text to declarations."""

from .notes import parse_note
from .lexer import IdlError, tokenize
from .families import StructFamily, expand_family
from .messages import Layout, MessageFamily, expand_message
from .syntax import Decl, Member, typedef_as_list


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
        if self.peek()[1] == "memory" and self.peek(1)[1] == "struct":
            # A record the host and the library exchange in memory only.
            self.next()
            d = self.declaration()
            if isinstance(d, list) or d.what != "struct" or not d.members or d.memory is not None \
                    or d.extern:
                self.error("a memory struct is a plain struct of members")
            d.memory_only = True
            return d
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
        if kw in ("release", "copy"):
            if hand:
                self.error("a release or copy rule has no codec")
            return parse_note(self)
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
            if self.peek()[1] == "layouts":
                return self.family(d, hand)
            alias = None
            if self.peek()[1] == "codec":
                # the type keeps its name; its codec (and wire name) is CODEC
                self.next()
                alias = Decl("typedef", d.name, self.path, line)
                alias.alias = True
                d.name = self.ident()
                alias.members = [Member(d.name, alias.name, "one")]
            self.expect("{")
            while self.peek()[1] != "}":
                d.members.append(self.member())
                self.expect(";")
            self.expect("}")
            if alias is not None:
                self.expect(";")
                if hand:
                    self.error("a type named apart from its codec has a generated codec")
                return [d, alias]
        elif kw == "union":
            self.next()
            d = Decl("union", self.ident(), self.path, line)
            self.expect("switch")
            self.expect("(")
            d.tag = self.member()
            self.expect(")")
            if self.peek()[1] == "natural":
                self.next()
                d.natural = True
            if self.peek()[1] == "layouts":
                return self.family(d, hand)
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
        if self.peek()[1] == "uses":
            return self.use(family)
        if self.peek()[1] == "order":
            family.ordered = True
        family.layouts = self.layouts(held=False, keyword="order" if family.ordered else "layouts")
        while self.peek()[1] == "also":
            self.next()
            family.calls.append(self.ident())
        if self.peek()[1] == "without":
            self.next()
            self.expect("control")
            family.without_control = True
        self.expect("{")
        while self.peek()[1] != "}":
            if self.peek()[1] in ("control", "status") and self.peek(1)[1] == ";":
                family.rows.append(self.next()[1])
            elif self.peek()[1] == "parallel":
                self.next()
                row = self.forms()
                for _, m in row:
                    if m is not None:
                        m.parallel = True
                family.rows.append(row)
            else:
                family.rows.append(self.forms())
            self.expect(";")
        self.expect("}")
        if self.peek()[1] == "as":
            self.next()
            family.held = self.ident()
        self.expect(";")
        return expand_message(family)

    def use(self, family):
        """message CALL DIR uses FAMILY [from N]: the call's messages of that
        direction are the layouts of another call's family (a generic
        message), from the call's first protocol version N on."""
        self.expect("uses")
        d = Decl("call", family.call, self.path, family.line)
        other = self.ident()
        first = 1
        if self.peek()[1] == "from":
            self.next()
            first = self.number()
        self.expect(";")
        d.use = (family.call, family.direction, other, first)
        return d

    def layouts(self, held, keyword="layouts"):
        """layouts(first [at N] [named NAME], N [named NAME], ...); with held,
        a layout may read "N as M": held in the memory of the family's layout
        M. A message family of a protocol with its own numbering reads
        order(...) instead: its layouts in the order of their form."""
        self.expect(keyword)
        self.expect("(")
        out = []
        while True:
            if self.peek()[1] == "first":
                self.next()
                layout = Layout(1, True)
                if self.peek()[1] == "at":
                    self.next()
                    layout.version = self.number()
            else:
                layout = Layout(self.number(), False)
            if self.peek()[1] == "named":
                self.next()
                layout.name = self.ident()
            if held and self.peek()[1] == "as":
                self.next()
                layout.held = self.number()
            out.append(layout)
            if self.peek()[1] != ",":
                break
            self.next()
        self.expect(")")
        return out

    def forms(self):
        """The forms of a member by layout, [(since or None, Member or None)]:
        [N:] member {| N: member}, where a member may be void."""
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
        return forms

    def family(self, d, hand):
        """A struct or union declared for several layouts at once."""
        if hand:
            self.error("a layout family has generated codecs only")
        family = StructFamily(d.what, d.name, d.tag, self.path, d.line)
        family.layouts = self.layouts(held=True)
        self.expect("{")
        while self.peek()[1] != "}":
            if d.what == "struct":
                family.rows.append(self.forms())
            else:
                labels = []
                while self.peek()[1] == "case":
                    self.next()
                    labels.append(self.value())
                    self.expect(":")
                if not labels:
                    self.error("expected case (a layout family has no default arm)")
                family.rows.append((labels, self.forms()))
            self.expect(";")
        self.expect("}")
        self.expect(";")
        return expand_family(family)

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
            if nxt in ("int", "char", "short", "hyper", "long"):
                self.next()
                return "unsigned " + nxt
            return "unsigned"
        if first in ("struct", "union"):
            return self.ident()
        return first

    def member(self):
        memory = interface = secret = guard_on = guard_off = False
        while self.peek()[1] in ("secret", "guard"):
            if self.next()[1] == "secret":
                secret = True
            elif self.peek()[1] in ("on", "off"):
                if self.next()[1] == "on":
                    guard_on = True
                else:
                    guard_off = True
            else:
                self.error("expected on or off after guard")
        if self.peek()[1] == "memory":
            self.next()
            memory = True
        elif self.peek()[1] == "interface":
            self.next()
            interface = True
        m = self.member_form()
        m.memory = memory
        m.interface = interface
        m.secret = secret
        m.guard_on, m.guard_off = guard_on, guard_off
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


def parse_file(path):
    """The declarations of one IDL file."""
    with open(path, encoding="utf-8") as f:
        return Parser(f.read(), path).parse()
