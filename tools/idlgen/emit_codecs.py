"""src/<stem>_xdr.c: the codecs of one IDL file."""

from .cnames import GENERATED, addr, bound_text, codec_of
from .syntax import NOBOUND, Member, is_interface_name, list_member, typedef_as_list


def c_code(m, ref, model):
    """Statements coding member m stored at lvalue ref; each returns 0 on failure."""
    chk = lambda call: [f"if (!{call})", "    return 0;"]
    if m.kind == "one":
        return chk(f"{codec_of(model, m.type)}(xdrs, {addr(ref)})")
    if m.kind == "optional":
        return chk(f"tq_xdr_pointer(xdrs, (char **)&{ref}, sizeof(*{ref}), "
                   f"(xdrproc_t){codec_of(model, m.type)})")
    if m.kind == "fixed":
        if m.type == "opaque":
            return chk(f"Tq_xdr_opaque(xdrs, {ref}, {m.size})")
        if m.type == "string":
            return chk(f"tq_xdr_inplace_string(xdrs, {ref}, {m.size}, {m.bound})")
        return chk(f"tq_xdr_vector(xdrs, (char *){ref}, {m.size}, sizeof({ref}[0]), "
                   f"(xdrproc_t){codec_of(model, m.type)})")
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
               f"sizeof(*{ref}), (xdrproc_t){codec_of(model, m.type)})")


def emit_codecs(model, stem, decls):
    out = [f"/* {GENERATED} from idl/{stem}.x; do not edit. */",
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
                lm = list_member(d)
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
                if m.interface:         # the codec leaves it as it is
                    continue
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
