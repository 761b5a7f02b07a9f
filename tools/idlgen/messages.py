"""Message families: one declaration gives every layout of a call's request
or reply, each expanded to a struct declaration."""

from .lexer import IdlError
from .syntax import Decl, Member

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
        self.held = None           # struct families: held in this layout's memory


class LayoutFamily:
    """One declaration of several layouts: layout N is named <stem>N<suffix>,
    the first layout <stem><suffix> unless it is named otherwise."""

    def __init__(self, stem, suffix, what, path, line):
        self.stem = stem
        self.suffix = suffix
        self.what = what           # how errors name the declaration
        self.path = path
        self.line = line
        self.layouts = []
        self.rows = []

    def name_of(self, layout):
        if layout.name:
            return layout.name
        return f"{self.stem}{'' if layout.first else layout.version}{self.suffix}"

    def error(self, msg):
        return IdlError(f"{self.path}:{self.line}: {self.what}: {msg}")


class MessageFamily(LayoutFamily):
    def __init__(self, call, direction, path, line):
        super().__init__(call, direction, f"message {call} {direction}", path, line)
        self.call = call
        self.direction = direction  # In or Out
        # rows: "control", "status" or [(since or None, Member or None)]
        self.held = None           # call whose layouts hold this one's in memory
        self.calls = [call]        # the calls whose messages these are
        # a protocol with its own numbering: the layouts are listed in the
        # order of their form, and a number names a layout without ranking it
        self.ordered = False
        # a reply that opens with no control block, said so: nothing may
        # read its first words as one
        self.without_control = False


def rank_of(family):
    """The rank of each layout number: its place in the order of form (the
    number itself where the numbers are that order)."""
    if getattr(family, "ordered", False):
        return {l.version: k for k, l in enumerate(family.layouts)}
    return {l.version: l.version for l in family.layouts}


def check_layouts(family, rows):
    """Layouts in ascending order, each once, only the first "first"; the
    forms of each row ([(what, forms)]) change at layouts of the family, in
    ascending order (the order given, in a family of its own numbering)."""
    versions = [l.version for l in family.layouts]
    if any(l.first for l in family.layouts[1:]):
        raise family.error("only the first layout can be 'first'")
    if getattr(family, "ordered", False):
        if len(set(versions)) != len(versions):
            raise family.error("each layout is given once")
    elif versions != sorted(set(versions)):
        raise family.error("layouts must be given in ascending order, each once")
    rank = rank_of(family)
    for what, row in rows:
        since = [v for v, _ in row if v is not None]
        for v in since:
            if v not in versions:
                raise family.error(f"{what} changes at {v}, which is not one of its layouts")
        since = [rank[v] for v in since]
        if since != sorted(set(since)):
            raise family.error(f"the forms of {what} must follow ascending layouts")


ABSENT = object()


def chosen_form(row, version, rank=None):
    """A row's form in a layout: the last whose number is not above the
    layout's (None for void), or ABSENT when the row starts later; with rank
    ({number: place}), numbers compare by their place."""
    chosen = ABSENT
    at = rank[version] if rank else version
    for since, m in row:
        if since is None or (rank[since] if rank else since) <= at:
            chosen = m
    return chosen


def member_rows(rows):
    """Rows of members, each named by its first member, for check_layouts."""
    return [(next((m.name for _, m in row if m is not None), "a member"), row)
            for row in rows if not isinstance(row, str)]


def by_direction(m, family):
    """A member of kind text: an unbounded string in a request, a counted
    text (TqTextString) in a reply."""
    if m.type != "text":
        return m
    if m.kind != "one":
        raise family.error(f"{m.name}: a text member is written text NAME")
    if family.direction == "In":
        return Member("string", m.name, "var")
    return Member("TqTextString", m.name, "one")


def check_names_once(family, d):
    """A layout names each of its members once."""
    names = [n for m in d.members for n in (m.name, m.lenname) if n]
    twice = sorted({n for n in names if names.count(n) > 1})
    if twice:
        raise family.error(f"layout {d.name} holds {', '.join(twice)} twice")


def expand_message(family):
    """One struct declaration per layout of the message."""
    check_layouts(family, member_rows(family.rows))
    rank = rank_of(family) if family.ordered else None
    if family.ordered and any(isinstance(r, str) for r in family.rows):
        raise family.error("a protocol of its own numbering names its control block and "
                           "status list as members")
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
                chosen = chosen_form(row, layout.version, rank)
                if chosen is not ABSENT and chosen is not None:
                    d.members.append(by_direction(chosen, family))
        check_names_once(family, d)
        d.no_control = not d.members or d.members[0].name != "control"
        decls.append(d)
    # A reply's first members are handed back as its control block's: a
    # layout without one is declared so.
    bare = [d.name for d in decls if d.no_control]
    if family.without_control and not bare:
        raise family.error("a message without control opens every layout with a control block")
    if family.direction == "Out" and bare and not family.without_control:
        raise family.error(f"{bare[0]} opens with no control block: declare the reply 'without control'")
    return decls


def describe_message(d):
    """One line on a message layout for its header."""
    family, layout = d.message
    call = family.call[2:] if family.call.startswith("Tq") else family.call
    kind = "request" if family.direction == "In" else "reply"
    if family.ordered:
        k = family.layouts.index(layout) + 1
        which = "first layout" if layout.first else f"layout {layout.version}"
        if d.no_control:
            which += ", with no control block"
        return (f"{call} {kind}, {which} of its own protocol: {k} of {len(family.layouts)} "
                "in the order of form, oldest first.")
    later = [l.version for l in family.layouts if l.version > layout.version]
    low, high = layout.version, (later[0] - 1 if later else NEWEST_PROTOCOL)
    which = "first layout" if layout.first else f"layout {layout.version}"
    if d.no_control:
        which += ", with no control block"
    served = f"version {low}" if low == high else f"versions {low} to {high}"
    return f"{call} {kind}, {which}: protocol {served}."
