"""oracle/tq_wire.x: the same wire form in rpcgen's language, for the
oracle built on libtirpc."""

from .cnames import GENERATED
from .syntax import SCALARS, Member, is_interface_name


def rpcgen_member(model, m):
    t = SCALARS[m.type][2] if m.type in SCALARS else model.wire_name(m.type)
    if m.kind == "one":
        return f"{t} {m.name}"
    if m.kind == "optional":
        return f"{'struct ' if m.type in model.forward else ''}{t} *{m.name}"
    if m.kind == "fixed":
        if m.type == "string":          # an array sent as a counted text
            return f"string {m.name}<{m.bound}>"
        return f"{t} {m.name}[{m.size}]"
    b = "" if m.bound is None else str(m.bound)
    return f"{'struct ' if m.type in model.forward else ''}{t} {m.name}<{b}>"


def emit_rpcgen(model):
    out = [f"/* {GENERATED}; the same wire form in rpcgen's language. */", ""]
    for stem, path, decls in model.file_order():
        out.append(f"/* {stem} */")
        for d in decls:
            if d.what == "const":
                out.append(f"const {d.name} = {d.value};")
            elif is_interface_name(d) or d.memory_only:
                continue
            elif d.what == "typedef":
                out.append(f"typedef {rpcgen_member(model, d.members[0])};")
            elif d.what == "struct":
                out.append(f"struct {d.name} {{")
                out += [f"    {rpcgen_member(model, m)};" for m in d.members
                        if not m.memory and not m.interface]
                out.append("};")
            elif d.what == "union":
                out.append(f"union {d.name} switch ({rpcgen_member(model, d.tag)}) {{")
                names = set()
                for labels, arm in d.arms:
                    cases = " ".join(f"case {v}:" for v in labels)
                    if arm is not None and arm.name in names:
                        # rpcgen's own structures hold each arm apart
                        arm = Member(arm.type, f"{arm.name}_{labels[0]}", arm.kind,
                                     arm.size, arm.bound, arm.lenname)
                    elif arm is not None:
                        names.add(arm.name)
                    out.append(f"{cases} {rpcgen_member(model, arm) if arm else 'void'};")
                if d.default is not None:
                    arm = d.default
                    out.append(f"default: {rpcgen_member(model, arm) if isinstance(arm, Member) else 'void'};")
                out.append("};")
        out.append("")
    return "\n".join(out)
