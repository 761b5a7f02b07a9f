"""Struct and union families: one declaration gives every layout of a
structure, each expanded to a struct or union declaration."""

from .lexer import IdlError
from .messages import ABSENT, check_layouts, chosen_form, member_rows
from .syntax import Decl


class StructFamily:
    """A struct or union declared for several layouts: layout N is named
    <name>N, the first layout <name> (or the name it is given)."""

    def __init__(self, what, name, tag, path, line):
        self.what = what           # struct or union
        self.name = name
        self.tag = tag             # union: the discriminant
        self.path = path
        self.line = line
        self.layouts = []
        self.rows = []             # struct: [forms]; union: [(labels, forms)]

    def name_of(self, layout):
        if layout.name:
            return layout.name
        return f"{self.name}{'' if layout.first else layout.version}"

    def error(self, msg):
        return IdlError(f"{self.path}:{self.line}: {self.what} {self.name}: {msg}")


def expand_family(family):
    """One declaration per layout. A layout held in another's memory is that
    layout's C type, so it follows the layouts that are not."""
    if family.what == "struct":
        rows = member_rows(family.rows)
    else:
        rows = [(f"case {labels[0]}", row) for labels, row in family.rows]
    check_layouts(family, rows)
    by_version = {l.version: l for l in family.layouts}
    decls = []
    for layout in family.layouts:
        d = Decl(family.what, family.name_of(layout), family.path, family.line)
        d.layout = (family, layout)
        if layout.held is not None:
            holder = by_version.get(layout.held)
            if holder is None or holder is layout or holder.held is not None:
                raise family.error(f"layout {layout.version} is held as {layout.held}, "
                                   "which is not another layout held in its own memory")
            d.memory = family.name_of(holder)
        if family.what == "struct":
            for row in family.rows:
                chosen = chosen_form(row, layout.version)
                if chosen is not ABSENT and chosen is not None:
                    d.members.append(chosen)
            names = [n for m in d.members for n in (m.name, m.lenname) if n]
            twice = sorted({n for n in names if names.count(n) > 1})
            if twice:
                raise family.error(f"layout {d.name} holds {', '.join(twice)} twice")
        else:
            d.tag = family.tag
            for labels, row in family.rows:
                chosen = chosen_form(row, layout.version)
                if chosen is not ABSENT:    # else the layout refuses the tags
                    d.arms.append((labels, chosen))
        decls.append(d)
    return [d for d in decls if d.memory is None] + [d for d in decls if d.memory is not None]
