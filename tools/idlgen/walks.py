"""What the release and copy walks of the interface records read from the
model: the interface names, the memory type each stands for, what a member
owns, and the rules of notes.py."""

from .lexer import IdlError
from .syntax import SCALARS, Member, is_interface_name, list_member, typedef_as_list, union_members

NO_MEMORY = "TQ_MSG_NO_MEMORY"


class Walks:
    def __init__(self, model):
        self.model = model
        self.rules = {}            # memory type -> {rule: args}
        self.when = {}             # (memory type, member) -> (member, value)
        self.sets = {}             # memory type -> [(path, value)]
        self.present = set()       # (memory type, optional member) copied even when absent
        self.unowned = set()       # (memory type, member) pointing to a block not owned
        for n in model.notes:
            if n.name not in model.types:
                raise IdlError(f"{n.path}:{n.line}: {n.kind} rule for an unknown type {n.name}")
            mt = model.memory_type(n.name)
            r = self.rules.setdefault(mt, {})
            for rule in n.rules:
                if rule[0] == "when":
                    self.when[(mt, rule[1])] = (rule[2], rule[3])
                elif rule[0] == "set":
                    self.sets.setdefault(mt, []).append((rule[1], rule[2]))
                elif rule[0] == "present":
                    self.present.add((mt, rule[1]))
                elif rule[0] == "unowned":
                    self.unowned.add((mt, rule[1]))
                elif rule[0] == "hand":
                    r[f"{n.kind} hand"] = n.name
                else:
                    r[rule[0]] = rule[1] if len(rule) > 1 else True
        # Every interface name, in file order, with its memory type.
        self.interface = []
        for _, _, decls in model.files:
            for d in decls:
                if is_interface_name(d):
                    self.interface.append((d.name, model.memory_type(d.name)))
        for (mt, member), _ in self.when.items():
            d = model.types[mt]
            if member not in [m.name for m in d.members]:
                raise IdlError(f"a release rule names {mt}.{member}, which is no member")
        for mt, member in self.unowned | self.present:
            if member not in [m.name for m in self.members(mt)]:
                raise IdlError(f"a release or copy rule names {mt}.{member}, which is no member")
        self._owns = {}
        self.reached = []          # memory types with walks, in order of need
        seen = set()
        for _, mt in self.interface:
            self.reach(mt, seen)

    def decl(self, mt):
        return self.model.types.get(mt)

    def rule(self, mt, name):
        return self.rules.get(mt, {}).get(name)

    def resolve(self, t):
        """(what, memory type): scalar, bytes (fixed arrays), text, or the
        memory type's declaration kind (struct, union, list)."""
        if t in SCALARS or t in ("opaque", "string"):
            return "scalar", t
        mt = self.model.memory_type(t)
        d = self.decl(mt)
        if d is None:
            return "scalar", mt
        if d.what == "typedef":
            m = d.members[0]
            if typedef_as_list(d):
                return "list", mt
            if m.kind == "fixed":
                return ("scalar", mt) if self.resolve(m.type)[0] == "scalar" else ("array", mt)
            if m.kind == "var" and m.type == "string":
                return "text", mt
            raise IdlError(f"{d.path}:{d.line}: no release walk for the typedef {mt}")
        return d.what, mt

    def members(self, mt):
        """The members a walk of mt visits (a list: its items)."""
        d = self.decl(mt)
        if d.what == "typedef":
            return [list_member(d)]
        if d.what == "struct":
            return d.members
        return union_members(d)

    def element(self, m):
        return Member(m.type, "", "one")

    def owned(self, mt, m):
        """Whether member m of memory type mt owns what it holds."""
        return (mt, m.name) not in self.unowned and self.member_owns(m)

    def member_owns(self, m):
        if m.kind in ("optional",):
            return True
        if m.kind == "var":
            return True
        if m.kind == "fixed":
            if m.type in ("opaque", "string"):
                return False
            return self.member_owns(self.element(m))
        what, mt = self.resolve(m.type)
        if what == "scalar":
            return False
        if what == "text":
            return True
        return self.owns(mt)

    def owns(self, mt):
        """Whether a record of memory type mt owns any block."""
        if mt in self._owns:
            return self._owns[mt]
        self._owns[mt] = True      # a type reached again through itself owns
        d = self.decl(mt)
        if d.what == "typedef" and typedef_as_list(d):
            result = True
        else:
            result = any(self.member_owns(m) for m in self.members(mt))
        self._owns[mt] = result
        return result

    def reach(self, mt, seen):
        if mt in seen:
            return
        seen.add(mt)
        d = self.decl(mt)
        if d is None or d.what not in ("struct", "union", "typedef") or \
                (d.what == "typedef" and not typedef_as_list(d)):
            return
        for m in self.members(mt):
            if (mt, m.name) in self.unowned:
                continue            # never walked from here
            for t in (m.type,):
                what, inner = self.resolve(t)
                if what in ("struct", "union", "list"):
                    self.reach(inner, seen)
        self.reached.append(mt)

    def conditional(self, mt, seen=None):
        """Whether a walk of mt meets a member owned only under a condition."""
        seen = set() if seen is None else seen
        if mt in seen:
            return False
        seen.add(mt)
        if any(k[0] == mt for k in self.when) or any(k[0] == mt for k in self.unowned):
            return True
        for m in self.members(mt):
            what, inner = self.resolve(m.type)
            if what in ("struct", "union", "list") and self.conditional(inner, seen):
                return True
        return False

    def normalises(self, mt, seen=None):
        """Whether a copy of mt may hold another form of the source's data
        (an empty arm as another tag, an absent record as an empty one)."""
        seen = set() if seen is None else seen
        if mt in seen:
            return False
        seen.add(mt)
        if self.rule(mt, "empty") is not None or any(k[0] == mt for k in self.present):
            return True
        for m in self.members(mt):
            what, inner = self.resolve(m.type)
            if what in ("struct", "union", "list") and self.normalises(inner, seen):
                return True
        return False

    def number(self, v):
        return v if isinstance(v, int) else v   # constants stay names in C

    def exported(self):
        """(interface name, memory type) of every generated routine pair; a
        name whose routine is written by hand is still listed (the tests
        use it)."""
        return self.interface
