"""src/release.c, src/walks.h and include/tq/gen/release_copy.h: the
release routines FreeTQ<Type> of every interface record, and the header of
both families.

A release is the codec's free walk over the memory type: every text,
array and block the record owns is freed, and its pointer set to null and
its count to 0, so that a record released with a zero flag can be released
again. Then a non-zero flag frees the block itself, and a zero flag resets
it by the type's release rules (notes.py)."""

from .cnames import GENERATED
from .walks import Walks


def rel_member(w, m, ref, lenref, depth=0):
    """Statements releasing what member m at lvalue ref owns."""
    if not w.member_owns(m):
        return []
    if m.kind == "var":
        if m.type == "string":
            return [f"free({ref});", f"{ref} = NULL;"]
        if m.type == "opaque":
            return [f"free({ref});", f"{ref} = NULL;", f"{lenref} = 0;"]
        i = f"i{depth}"
        inner = rel_member(w, w.element(m), f"{ref}[{i}]", None, depth + 1)
        out = [f"if ({ref} != NULL) {{"]
        if inner:
            out += [f"    for (unsigned int {i} = 0; {i} < {lenref}; ++{i}) {{"]
            out += ["        " + s for s in inner] + ["    }"]
        out += [f"    free({ref});", f"    {ref} = NULL;", "}", f"{lenref} = 0;"]
        return out
    if m.kind == "fixed":
        i = f"i{depth}"
        inner = rel_member(w, w.element(m), f"{ref}[{i}]", None, depth + 1)
        return [f"for (size_t {i} = 0; {i} < sizeof {ref} / sizeof {ref}[0]; ++{i}) {{"] + \
            ["    " + s for s in inner] + ["}"]
    what, mt = w.resolve(m.type)
    if m.kind == "optional":
        out = [f"if ({ref} != NULL) {{"]
        if what != "scalar" and w.owns(mt) and what != "text":
            out.append(f"    tq_release_{mt}({ref});")
        elif what == "text":
            out.append(f"    free(*{ref});")
        out += [f"    free({ref});", f"    {ref} = NULL;", "}"]
        return out
    if what == "text":
        return [f"free({ref});", f"{ref} = NULL;"]
    return [f"tq_release_{mt}(&{ref});"]


def release_walk(w, mt):
    d = w.decl(mt)
    body = []
    if d.what == "union":
        tag = d.tag.name
        cases = []
        for labels, arm in d.arms:
            if arm is None or not w.owned(mt, arm):
                continue
            lines = rel_member(w, arm, f"p->u.{arm.name}", None)
            cases += [f"case {v}:" for v in labels] + ["    " + s for s in lines] + ["    break;"]
        if d.default is not None and not isinstance(d.default, str) and w.member_owns(d.default):
            lines = rel_member(w, d.default, f"p->u.{d.default.name}", None)
            cases += ["default:"] + ["    " + s for s in lines] + ["    break;"]
        else:
            cases += ["default:", "    break;"]
        body += [f"switch (p->{tag}) {{"] + cases + ["}"]
    else:
        for m in w.members(mt):
            if (mt, m.name) in w.unowned:
                continue
            lines = rel_member(w, m, f"p->{m.name}", f"p->{m.lenname}" if m.lenname else None)
            cond = w.when.get((mt, m.name))
            if cond and lines:
                lines = [f"if (p->{cond[0]} == {cond[1]}) {{"] + ["    " + s for s in lines] + ["}"]
            body += lines
    return body


def emit_release(model):
    w = Walks(model)
    out = [f"/* {GENERATED} from the IDL; do not edit. */",
           "#include <stdlib.h>", "#include <string.h>", "",
           '#include "tq/gen/release_copy.h"', '#include "walks.h"', ""]
    for mt in w.reached:
        if not w.owns(mt):
            continue
        out += [f"void tq_release_{mt}({mt} *p)", "{"]
        out += ["    " + s for s in release_walk(w, mt)]
        out += ["}", ""]
    for name, mt in w.exported():
        if w.rule(mt, "release hand") == name:
            continue
        out += [f"void FreeTQ{name[2:]}({name} *p, TqBoolean freeStruct)", "{",
                "    if (p == NULL)", "        return;"]
        if w.owns(mt):
            out.append(f"    tq_release_{mt}(p);")
        out += ["    if (freeStruct) {", "        free(p);", "        return;", "    }"]
        out += ["    " + s for s in reset(w, mt)]
        out += ["}", ""]
    return "\n".join(out)


def reset(w, mt):
    """Statements resetting a released record kept by a zero flag."""
    out = []
    if w.rule(mt, "zero"):
        out.append("memset(p, 0, sizeof *p);")
    if w.rule(mt, "tag"):
        out.append(f"p->{w.decl(mt).tag.name} = 0;")
    for path, value in w.sets.get(mt, []):
        out.append(f"p->{path} = {value};")
    return out


def emit_walks_header(model):
    w = Walks(model)
    out = [f"/* {GENERATED} from the IDL; do not edit. */",
           "/* The release walks of the library's own use: each releases what a",
           " * record of the type owns, nulling pointers and zeroing counts. */",
           "#ifndef TQ_GEN_WALKS_H", "#define TQ_GEN_WALKS_H", "",
           '#include "tq/gen/all.h"', "", "TQ_BEGIN_DECLS", ""]
    for mt in w.reached:
        if w.owns(mt):
            out.append(f"void tq_release_{mt}({mt} *p) TQ_NOEXCEPT;")
    out += ["", "TQ_END_DECLS", "", "#endif", ""]
    return "\n".join(out)


def emit_release_header(model):
    w = Walks(model)
    out = [f"/* {GENERATED} from the IDL; do not edit. */",
           "/*",
           " * Release and deep copy of every interface record.",
           " *",
           " * FreeTQ<Type>(p, freeStruct) releases what *p owns (a null p is",
           " * ignored); with freeStruct non-zero (its low byte) the block p goes",
           " * too, otherwise *p stays: every released pointer is null and every",
           " * released count 0, so it can be released again, and the type's reset",
           " * is applied (see each routine).",
           " *",
           " * CopyTQ<Type>(destination, source) makes destination an independent",
           " * deep copy of source, overwriting (not releasing) what destination",
           " * held. Returns 0, TQ_MSG_NO_MEMORY when memory runs out (the menu",
           " * copies also TQ_MSG_BAD_MENU_ITEM and TQ_MSG_BAD_MENU_TYPE); after a",
           " * failure destination is all zero and owns nothing. A null destination",
           " * does nothing; a null source empties destination (unless said).",
           " */",
           "#ifndef TQ_GEN_RELEASE_COPY_H", "#define TQ_GEN_RELEASE_COPY_H", "",
           '#include "tq/gen/all.h"', "", "TQ_BEGIN_DECLS", ""]
    for name, mt in w.exported():
        notes = []
        if w.rule(mt, "zero"):
            notes.append("kept: all zero")
        if w.rule(mt, "tag"):
            notes.append(f"kept: {w.decl(mt).tag.name} 0")
        for path, value in w.sets.get(mt, []):
            notes.append(f"kept: {path} = {value}")
        if w.rule(mt, "keep"):
            notes.append("copy: a null source leaves destination as it is")
        if w.rule(mt, "capacity"):
            n = w.rule(mt, "capacity")
            notes.append(f"copy: room for (count / {n}) * {n} + {n}, zero-filled")
        if notes:
            out.append(f"/* {name}: {'; '.join(notes)}. */")
        if w.rule(mt, "release hand") != name:
            out.append(f"TQ_API void FreeTQ{name[2:]}({name} *p, TqBoolean freeStruct) TQ_NOEXCEPT;")
        if True:    # a copy written by hand has the same form
            out.append(f"TQ_API unsigned int CopyTQ{name[2:]}({name} *destination, "
                       f"const {name} *source) TQ_NOEXCEPT;")
    out += ["", "TQ_END_DECLS", "", "#endif", ""]
    return "\n".join(out)
