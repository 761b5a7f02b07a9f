"""What the parser builds: declarations and their members."""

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
    # an unsigned long of memory in one 32-bit unit (zero-extended coming in)
    "unsigned long": ("unsigned long", "tq_xdr_u_long", "unsigned long"),
    "hyper": ("int64_t", "xdr_hyper", "hyper"),
    "unsigned hyper": ("uint64_t", "xdr_u_hyper", "unsigned hyper"),
    "float": ("float", "tq_xdr_float", "float"),
    "double": ("double", "tq_xdr_double", "double"),
}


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
        self.interface = False     # in memory only, never touched by a codec
        self.parallel = False      # message list of one element per object asked for
        self.secret = False        # wiped by free mode before its storage is released
        self.guard_on = False      # struct member: the binary-payload guard on before it
        self.guard_off = False     # struct member: the guard off after it


class Decl:
    def __init__(self, what, name, path, line):
        self.what = what           # typedef, struct, union, const
        self.name = name
        self.path = path
        self.line = line
        self.extern = False        # codec written by hand
        self.memory_only = False   # held in memory only: no codec, never sent
        self.handfill = False      # random filler written by hand
        self.memory = None         # held in memory as this other type
        self.members = []          # struct members; typedef: [body]
        self.tag = None            # union: discriminant Member
        self.arms = []             # union: [(labels, Member or None)]
        self.default = None        # union: None, "void" or a Member
        self.value = None          # const
        self.message = None        # message layout: (MessageFamily, Layout)
        self.layout = None         # struct family layout: (StructFamily, Layout)
        self.natural = False       # union: arms follow the tag at their own alignment
        self.alias = False         # typedef: another C name of a type, no codec
        self.use = None            # call: (call, direction, family, first version)
        self.no_control = False    # message layout: opens with no control block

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


def is_interface_name(d):
    """A typedef naming a type of the interface layout, or another C name of
    a type whose codec has its own name: a C name only."""
    return d.what == "typedef" and (d.name.startswith("TQ") or d.alias) and d.members[0].kind == "one"


def typedef_as_list(d):
    """A typedef of a counted list (members count and items)."""
    m = d.members[0]
    return m.kind == "var" and m.type != "string"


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


def list_member(d):
    """The counted member a list typedef holds: items, counted by count."""
    m = d.members[0]
    return Member(m.type, "items", "var", bound=m.bound, lenname="count", guarded=m.guarded)
