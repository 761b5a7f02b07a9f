"""Struct and union families: one declaration gives every layout of a
structure, each expanded to a struct or union declaration."""

from .messages import ABSENT, LayoutFamily, check_layouts, check_names_once, chosen_form, member_rows
from .syntax import Decl


class StructFamily(LayoutFamily):
    """A struct or union declared for several layouts: layout N is named
    <name>N, the first layout <name> (or the name it is given)."""

    def __init__(self, kind, name, tag, path, line):
        super().__init__(name, "", f"{kind} {name}", path, line)
        self.kind = kind           # struct or union
        self.tag = tag             # union: the discriminant
        # rows: struct [forms]; union [(labels, forms)]


def expand_family(family):
    """One declaration per layout. A layout held in another's memory is that
    layout's C type, so it follows the layouts that are not."""
    if family.kind == "struct":
        rows = member_rows(family.rows)
    else:
        rows = [(f"case {labels[0]}", row) for labels, row in family.rows]
    check_layouts(family, rows)
    by_version = {l.version: l for l in family.layouts}
    decls = []
    for layout in family.layouts:
        d = Decl(family.kind, family.name_of(layout), family.path, family.line)
        d.layout = (family, layout)
        if layout.held is not None:
            holder = by_version.get(layout.held)
            if holder is None or holder is layout or holder.held is not None:
                raise family.error(f"layout {layout.version} is held as {layout.held}, "
                                   "which is not another layout held in its own memory")
            d.memory = family.name_of(holder)
        if family.kind == "struct":
            d.members = [m for m in (chosen_form(row, layout.version) for row in family.rows)
                         if m is not ABSENT and m is not None]
            check_names_once(family, d)
        else:
            d.tag = family.tag
            for labels, row in family.rows:
                chosen = chosen_form(row, layout.version)
                if chosen is not ABSENT:    # else the layout refuses the tags
                    d.arms.append((labels, chosen))
        decls.append(d)
    return [d for d in decls if d.memory is None] + [d for d in decls if d.memory is not None]
