"""include/tq/gen/<stem>.h: the C structures and codec prototypes of one
IDL file."""

from .cnames import GENERATED, c_member, c_type
from .messages import describe_message
from .syntax import is_interface_name, list_member, typedef_as_list, union_members


def emit_header(model, stem, decls):
    guard = f"TQ_GEN_{stem.upper()}_H"
    out = [f"/* {GENERATED} from idl/{stem}.x; do not edit. */",
           f"#ifndef {guard}", f"#define {guard}", "",
           "#include <stdint.h>", "", '#include "tq/xdr.h"']
    for dep in model.deps(stem):
        out.append(f'#include "tq/gen/{dep}.h"')
    out += ["", "TQ_BEGIN_DECLS", ""]
    # Types used by pointer ahead of their declaration: the typedef comes
    # first, and the definition later names only the struct tag (C99 allows
    # one typedef of a name); a type held as another is that one's typedef.
    ahead = [d for d in decls if d.name in model.forward]
    out += [f"typedef struct {d.name} {d.name};" for d in ahead if d.memory is None]
    out += [f"typedef {d.memory} {d.name};" for d in ahead if d.memory is not None]
    out += [""] if ahead else []
    for d in decls:
        if d.what == "const":
            out.append(f"#define {d.name} {d.value}")
            continue
        if d.message:
            out.append(f"/* {describe_message(d)} */")
        opening, closing = f"typedef struct {d.name} {{", f"}} {d.name};"
        if d.name in model.forward:
            opening, closing = f"struct {d.name} {{", "};"
        if d.what == "typedef" and d.memory is not None:
            out.append(f"typedef {d.memory} {d.name};")
        elif d.what == "typedef":
            m = d.members[0]
            if typedef_as_list(d):
                lm = list_member(d)
                out.append(opening)
                out += c_member(lm)
                out.append(closing)
            elif m.kind == "fixed":
                et = "char" if m.type in ("opaque", "string") else c_type(m)
                out.append(f"typedef {et} {d.name}[{m.size}];")
            elif m.kind == "var":       # string
                out.append(f"typedef char *{d.name};")
            elif m.kind == "optional":
                out.append(f"typedef {c_type(m)} *{d.name};")
            else:
                out.append(f"typedef {c_type(m)} {d.name};")
            if is_interface_name(d):
                out.append("")
                continue
        elif d.memory is not None:
            if d.name not in model.forward:     # else declared ahead
                out.append(f"typedef {d.memory} {d.name};")
        elif d.what == "struct":
            out.append(opening)
            for m in d.members:
                out += c_member(m)
            out.append(closing)
        elif d.what == "union":
            out.append(opening)
            out += c_member(d.tag)
            arms = union_members(d)
            if arms:
                out.append("    union {")
                for a in arms:
                    out += c_member(a, "        ")
                # arms at the first 8-byte boundary after the tag, or at
                # their own alignment in a union declared natural
                out.append("    } u;" if d.natural else "    } u __attribute__((aligned(8)));")
            out.append(closing)
        out.append(f"TQ_API int xdr_{d.name}(XDR *xdrs, {d.name} *objp) TQ_NOEXCEPT;")
        out.append("")
    out += ["TQ_END_DECLS", "", "#endif", ""]
    return "\n".join(out)


def emit_all_header(model):
    """include/tq/gen/all.h: every generated header."""
    return (f"/* {GENERATED}; every generated wire type. */\n"
            "#ifndef TQ_GEN_ALL_H\n#define TQ_GEN_ALL_H\n"
            + "".join(f'#include "tq/gen/{s}.h"\n' for s, _, _ in model.files)
            + "#endif\n")
