"""test/<stem>_fill.cpp, test/fill_table.cpp, test/fill_decls.h: random
valid values of every type, for the round-trip tests."""

from .cnames import GENERATED, addr
from .syntax import SCALARS, Member, is_interface_name, list_member, typedef_as_list


def fill_code(m, ref, model, lenref=None):
    """C++ statements storing a random valid value of member m at ref."""
    if m.kind == "one":
        if m.type == "unsigned long":      # one unit on the wire: 32 bits only
            return [f"{{ unsigned int v_; f.scalar(v_); {ref} = v_; }}"]
        if m.type in SCALARS:
            return [f"f.scalar({ref});"]
        return [f"tqfill_{model.wire_name(m.type)}(f, {addr(ref)});"]
    if m.kind == "optional":
        return [f"if (f.present()) {{",
                f"    {ref} = f.alloc<std::remove_pointer_t<decltype({ref})>>();",
                f"    tqfill_{model.wire_name(m.type)}(f, {ref});" if m.type not in SCALARS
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
    out = [f"// {GENERATED} from idl/{stem}.x; do not edit.",
           "#include <type_traits>", "", '#include "tq_fill.h"', ""]
    for d in decls:
        if d.what == "const" or is_interface_name(d) or d.handfill or d.memory_only:
            continue
        out.append(f"void tqfill_{d.name}(TqFill &f, {d.name} *objp)")
        out.append("{")
        body = ["TqFill::Depth depth(f);"]
        if d.what == "typedef":
            m = d.members[0]
            if typedef_as_list(d):
                lm = list_member(d)
                body += fill_code(lm, "objp->items", model, "objp->count")
            else:
                body += fill_code(m, "*objp", model)
        elif d.what == "struct":
            first = None                # lists of one element per object
            for m in (m for m in d.members if not m.memory and not m.interface):
                if m.parallel and first is None:
                    first = f"objp->{m.name}.count"
                elif m.parallel:        # as many elements, or none now and then
                    body.append(f"f.next_count(f.pick(5) ? {first} : 0);")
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
    out = [f"// {GENERATED}; do not edit.", '#include "tq_fill.h"', "",
           "const TqFillType tq_fill_types[] = {"]
    for d in model.all_types():
        out.append(f'    {{"{d.name}", sizeof({d.name}), '
                   f'[](TqFill &f, void *p) {{ tqfill_{d.name}(f, static_cast<{d.name} *>(p)); }}, '
                   f'(xdrproc_t)xdr_{d.name}}},')
    out += ["};", "const size_t tq_fill_type_count = sizeof tq_fill_types / sizeof tq_fill_types[0];", ""]
    return "\n".join(out)


def emit_fill_decls(model):
    out = [f"// {GENERATED}; do not edit.", "#pragma once"]
    for d in model.all_types():
        out.append(f"void tqfill_{d.name}(TqFill &f, {d.name} *objp);")
    return "\n".join(out) + "\n"
