"""The model: the declarations of all IDL files, linked and checked."""

import os

from .lexer import IdlError
from .messages import NEWEST_PROTOCOL
from .parser import parse_file
from .syntax import SCALARS, Member, is_interface_name, typedef_as_list


class Model:
    """Every declaration of a set of IDL files, checked: the types, the
    constants, the file each comes from, and what the emitters ask of them."""

    def __init__(self, files):
        self.files = []            # [(stem, path, [Decl])]
        self.types = {}            # name -> Decl
        self.consts = {}
        self.owner = {}            # name -> stem
        self.uses = []             # calls answered with another call's messages
        self.notes = []            # release and copy rules (notes.py)
        self.twins = []            # layouts that serve both directions of a call
        for path in files:
            decls = parse_file(path)
            self.uses += [d for d in decls if d.what == "call"]
            self.notes += [d for d in decls if d.what == "note"]
            decls = [d for d in decls if d.what not in ("call", "note")]
            stem = os.path.splitext(os.path.basename(path))[0]
            kept = []
            for d in decls:
                if self.is_twin(d, {k.name: k for k in kept}):
                    self.twins.append(d)
                else:
                    kept.append(d)
            decls = kept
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
        self.check_held_layouts()
        self.layout_table()         # checks the calls' uses
        self.resolve = {}          # interface name -> the wire type it names
        for d in self.types.values():
            if is_interface_name(d):
                self.resolve[d.name] = d.members[0].type
        self.scalar_of = {}        # typedef of one scalar -> that scalar
        for d in self.types.values():
            t, seen = d, set()
            while t.what == "typedef" and not t.extern and t.members[0].kind == "one" \
                    and t.name not in seen:
                seen.add(t.name)
                base = t.members[0].type
                if base in SCALARS:
                    self.scalar_of[d.name] = base
                    break
                if base not in self.types:
                    break
                t = self.types[base]
        for stem, path, decls in self.files:
            for d in decls:
                self.check(d)
        self.forward = set()       # types an optional member points to ahead of them
        for stem, path, decls in self.files:
            self.check_order(decls)
        self.file_order()

    def is_twin(self, d, earlier):
        """A message layout named as the layout of the other direction of its
        call, with the same members: one codec serves request and reply."""
        o = earlier.get(d.name, self.types.get(d.name))
        if not (d.message and o is not None and o.message):
            return False
        (fd, _), (fo, _) = d.message, o.message
        form = lambda x: [(m.name, m.type, m.kind, m.size, m.bound, m.lenname) for m in x.members]
        return fd.call == fo.call and fd.direction != fo.direction and form(d) == form(o)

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

    def layout_table(self):
        """The version rule as data: [(call, direction, lowest and highest
        protocol version, message layout)] for every call, in the order of
        the declarations; a version no row covers has no message."""
        families = {}
        for d in list(self.types.values()) + self.twins:
            if d.message and not d.message[0].ordered:
                family, layout = d.message
                families.setdefault((family.call, family.direction), (family, []))[1].append((layout, d))
        rows = []
        for (call, direction), (family, layouts) in families.items():
            layouts.sort(key=lambda x: x[0].version)
            for k, (layout, d) in enumerate(layouts):
                high = layouts[k + 1][0].version - 1 if k + 1 < len(layouts) else NEWEST_PROTOCOL
                for c in family.calls:
                    rows.append((c, direction, layout.version, high, d.name))
        for u in self.uses:
            call, direction, other, first = u.use
            if (other, direction) not in families:
                raise IdlError(f"{u.path}:{u.line}: {call} {direction} uses {other}, "
                               f"which has no {direction} messages")
            for c, dr, low, high, name in [r for r in rows if r[0] == other and r[1] == direction]:
                if high >= first:
                    rows.append((call, direction, max(low, first), high, name))
        calls = [(r[0], r[1]) for r in rows]
        for key in set(calls):
            spans = sorted((r[2], r[3]) for r in rows if (r[0], r[1]) == key)
            if any(a[1] >= b[0] for a, b in zip(spans, spans[1:])):
                raise IdlError(f"{key[0]} {key[1]}: two messages for one protocol version")
        return rows

    def order_table(self):
        """The layouts of the calls of protocols with their own numbering:
        [(call, direction, place in the order of form from 1, layout)]."""
        rows = []
        for d in list(self.types.values()) + self.twins:
            if d.message and d.message[0].ordered:
                family, layout = d.message
                for c in family.calls:
                    rows.append((c, family.direction, family.layouts.index(layout) + 1, d.name))
        return sorted(rows)

    def member_form(self, m):
        """What a member is in memory: name, kind, memory shape, size."""
        return (m.name, m.kind, self.memory_shape(m.type), m.size, m.lenname, m.interface)

    def check_held_layouts(self):
        """A layout of a struct family held in another layout's memory has
        that layout's first members; one of a union family has arms that are
        members of that layout's union, each of the same memory."""
        for d in self.types.values():
            if d.layout is None or d.memory is None:
                continue
            family, h = d.layout[0], self.types[d.memory]
            if d.what == "struct":
                if [self.member_form(m) for m in d.members] != \
                        [self.member_form(m) for m in h.members[:len(d.members)]]:
                    raise family.error(f"the members of {d.name} are not the first members of {h.name}")
            else:
                held = {a.name: self.member_form(a) for _, a in h.arms if a is not None}
                for _, a in d.arms:
                    if a is not None and held.get(a.name) != self.member_form(a):
                        raise family.error(f"{d.name}.{a.name} is not a member of {h.name} "
                                           "of the same memory")

    def owns_nothing(self, m, seen=()):
        """Whether member m holds no pointer: free mode has nothing to release
        in it."""
        if m.kind in ("optional", "var") or m.secret:
            return False
        if m.type in SCALARS or m.type in ("opaque", "string"):
            return True
        d = self.types.get(self.wire_name(m.type))
        if d is None or d.extern or d.name in seen:
            return False
        if d.what == "union":
            # whatever its tag, even one it does not know: free mode passes
            # over a union whose arms own nothing
            return all(self.owns_nothing(a, seen + (d.name,)) for a in d.used_members())
        return all(x.interface or (not x.memory and self.owns_nothing(x, seen + (d.name,)))
                   for x in d.members)

    def check_order(self, decls):
        """Types of the same file are used after their declaration, but for
        optional members and list elements, which may point to a struct or
        union declared later (noted in forward). A type held as another that
        is pointed to ahead is declared ahead as its holder, which must then
        be declared ahead too or come from another file."""
        pos = {d.name: i for i, d in enumerate(decls) if d.what != "const"}
        for i, d in enumerate(decls):
            for m in d.used_members():
                if pos.get(m.type, -1) < i:
                    continue
                t = self.types[m.type]
                if m.kind in ("optional", "var") and t.what in ("struct", "union"):
                    self.forward.add(m.type)
                    continue
                raise IdlError(f"{d.path}:{d.line}: {d.name} uses {m.type} before its declaration; "
                               "only an optional member or a list may point to a struct or union "
                               "declared later")
        for d in decls:
            if d.name in self.forward and d.memory is not None:
                h = d.memory
                if h in pos and not (h in self.forward and self.types[h].memory is None):
                    raise IdlError(f"{d.path}:{d.line}: {d.name} is pointed to ahead of its "
                                   f"declaration, but its holder {h} is not")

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
                    self.memory_shape(other.members[0].type) != self.memory_shape(d.members[0].type):
                raise IdlError(f"{d.path}:{d.line}: {d.name} is held as {d.memory}, "
                               "which is not a list of the same memory type")
        if d.memory is not None:
            if d.memory not in self.types:
                raise IdlError(f"{d.path}:{d.line}: {d.name} is held as an unknown type {d.memory}")
            if self.memory_type(d.name) == d.name:
                raise IdlError(f"{d.path}:{d.line}: {d.name} is held as itself")

    def memory_shape(self, t):
        """The memory type of t, where a fixed character array is known by its
        size alone (names of 255 bytes are one memory form, whether sent
        whole or counted)."""
        t = self.memory_type(t)
        d = self.types.get(t)
        if d is not None and d.what == "typedef" and d.members[0].kind == "fixed" \
                and d.members[0].type in ("opaque", "string"):
            return ("char", self.number(d.members[0].size))
        return t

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
        if (m.memory or m.interface) and d.what != "struct":
            raise IdlError(f"{where}: only a struct member can be held in memory only")
        if (m.guard_on or m.guard_off or m.secret) and d.what != "struct":
            raise IdlError(f"{where}: only a struct member can stand by a guard or be secret")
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

    def wire_name(self, t):
        """The wire type an interface name stands for (t itself otherwise)."""
        while t in self.resolve:
            t = self.resolve[t]
        return t

    def all_types(self):
        """Every type with a codec of its own, in file order."""
        return [d for _, _, decls in self.files for d in decls
                if d.what != "const" and not is_interface_name(d) and not d.memory_only]
