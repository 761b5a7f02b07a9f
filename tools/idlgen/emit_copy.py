"""src/copy.c: the deep copies CopyTQ<Type> of every interface record.

A copy is the release walk allocating: the destination is zeroed, the
members that own nothing are copied as bytes, then each owned member is
copied afresh in declaration order. At the first failure the destination
is released by its own walk (what is not yet copied is still null) and
zeroed, and the failure is the result; the source is never written."""

from .cnames import GENERATED
from .walks import NO_MEMORY, Walks


def copy_call(w, mt, dst, src):
    """The call copying a record of memory type mt (addresses dst, src)."""
    hand = w.rule(mt, "copy hand")
    return f"CopyTQ{hand[2:]}({dst}, {src})" if hand else f"tq_copy_{mt}({dst}, {src})"


def copy_member(w, m, dref, sref, dlen, slen, fail, depth=0, cap=None):
    """Statements copying owned member m from sref to dref (both lvalues);
    fail: the statements run at a failure, r holding its result."""
    nomem = [f"r = {NO_MEMORY};"] + fail
    ind = lambda lines, n=1: ["    " * n + s for s in lines]
    if m.kind == "var":
        if m.type == "string":
            return [f"if ({sref} != NULL) {{", f"    {dref} = tq_text_copy({sref});",
                    f"    if ({dref} == NULL) {{"] + ind(nomem, 2) + ["    }", "}"]
        if m.type == "opaque":
            return [f"if ({sref} != NULL && {slen} != 0) {{",
                    f"    {dref} = malloc({slen});",
                    f"    if ({dref} == NULL) {{"] + ind(nomem, 2) + ["    }",
                    f"    memcpy({dref}, {sref}, {slen});", f"    {dlen} = {slen};", "}"]
        elem = w.element(m)
        room = f"(size_t){slen} / {cap} * {cap} + {cap}" if cap else f"{slen}"
        out = [f"if ({sref} != NULL && {slen} != 0) {{",
               f"    {dref} = calloc({room}, sizeof *{dref});",
               f"    if ({dref} == NULL) {{"] + ind(nomem, 2) + ["    }"]
        if w.member_owns(elem):
            i = f"i{depth}"
            inner = copy_member(w, elem, f"{dref}[{i}]", f"{sref}[{i}]", None, None,
                                [f"{dlen} = {i};"] + fail, depth + 1)
            out += [f"    for (unsigned int {i} = 0; {i} < {slen}; ++{i}) {{"] + ind(inner, 2) + ["    }"]
        else:
            out.append(f"    memcpy({dref}, {sref}, (size_t){slen} * sizeof *{dref});")
        out += [f"    {dlen} = {slen};", "}"]
        return out
    if m.kind == "fixed":
        raise ValueError(f"no copy of an owning array member {m.name}")
    what, mt = w.resolve(m.type)
    if m.kind == "optional":
        out = [f"if ({sref} != NULL) {{", f"    {dref} = calloc(1, sizeof *{dref});",
               f"    if ({dref} == NULL) {{"] + ind(nomem, 2) + ["    }"]
        if what == "text":
            out += [f"    if (*{sref} != NULL && (*{dref} = tq_text_copy(*{sref})) == NULL) {{",
                    f"        free({dref});", f"        {dref} = NULL;"] + ind(nomem, 2) + ["    }"]
        elif what != "scalar" and w.owns(mt):
            out += [f"    if ((r = {copy_call(w, mt, dref, sref)}) != 0) {{",
                    f"        free({dref});", f"        {dref} = NULL;"] + ind(fail, 2) + ["    }"]
        else:
            out.append(f"    memcpy({dref}, {sref}, sizeof *{dref});")
        return out + ["}"]
    if what == "text":
        return [f"if ({sref} != NULL) {{", f"    {dref} = tq_text_copy({sref});",
                f"    if ({dref} == NULL) {{"] + ind(nomem, 2) + ["    }", "}"]
    return [f"if ((r = {copy_call(w, mt, '&' + dref, '&' + sref)}) != 0) {{"] + ind(fail) + ["}"]


def empty_arm(w, arm, ref):
    """C condition: the arm at ref holds no data (a null text, or a record
    of counted bytes only, of length 0); None when it always holds some."""
    if arm.kind == "var" and arm.type == "string":
        return f"{ref} == NULL"
    what, mt = w.resolve(arm.type)
    if arm.kind == "one" and what == "text":
        return f"{ref} == NULL"
    if arm.kind == "one" and what == "struct":
        ms = w.members(mt)
        if len(ms) == 1 and ms[0].kind == "var" and ms[0].type == "opaque":
            return f"{ref}.{ms[0].name} == NULL || {ref}.{ms[0].lenname} == 0"
    return None


def copy_walk(w, mt):
    d = w.decl(mt)
    fail = ["goto fail;"]
    body = ["memset(d, 0, sizeof *d);"]
    if d.what == "union":
        tag = d.tag.name
        has_u = any(a is not None for _, a in d.arms) or not (d.default is None or isinstance(d.default, str))
        as_bytes = ["memcpy(&d->u, &s->u, sizeof d->u);"] if has_u else []
        body.append(f"d->{tag} = s->{tag};")
        cases = []
        empty = w.rule(mt, "empty")
        for labels, arm in d.arms:
            cases += [f"case {v}:" for v in labels]
            if arm is not None and (mt, arm.name) in w.unowned:
                cases.append("    break;")          # not the record's: left zero
                continue
            cond = empty_arm(w, arm, f"s->u.{arm.name}") if arm is not None and empty is not None else None
            if cond:
                cases += [f"    if ({cond}) {{", f"        d->{tag} = {empty};", "        break;", "    }"]
            if arm is not None and (mt, arm.name) in w.present:
                cases += [f"    if (s->u.{arm.name} == NULL) {{",
                          f"        d->u.{arm.name} = calloc(1, sizeof *d->u.{arm.name});",
                          f"        if (d->u.{arm.name} == NULL) {{", f"            r = {NO_MEMORY};",
                          "            goto fail;", "        }", "        break;", "    }"]
            if arm is not None and w.member_owns(arm):
                cases += ["    " + s for s in copy_member(w, arm, f"d->u.{arm.name}", f"s->u.{arm.name}",
                                                          None, None, fail)]
            else:
                cases += ["    " + s for s in as_bytes]
            cases.append("    break;")
        cases.append("default:")
        unknown = w.rule(mt, "unknown")
        if d.default is not None and not isinstance(d.default, str) and w.member_owns(d.default):
            a = d.default
            cases += ["    " + s for s in copy_member(w, a, f"d->u.{a.name}", f"s->u.{a.name}", None, None, fail)]
        elif unknown is not None and d.default is None:
            cases += [f"    r = {unknown};", "    goto fail;"]
        elif empty is not None and d.default is None:
            cases.append(f"    d->{tag} = {empty};")     # no data of a tag without an arm
        else:
            cases += ["    " + s for s in as_bytes]
        cases.append("    break;")
        body += [f"switch (s->{tag}) {{"] + cases + ["}"]
    else:
        members = [m for m in w.members(mt) if (mt, m.name) not in w.unowned]   # others left zero
        for m in members:
            if not w.member_owns(m):
                body.append(f"memcpy(&d->{m.name}, &s->{m.name}, sizeof d->{m.name});")
        for m in members:
            if not w.member_owns(m):
                continue
            lines = copy_member(w, m, f"d->{m.name}", f"s->{m.name}",
                                f"d->{m.lenname}" if m.lenname else None,
                                f"s->{m.lenname}" if m.lenname else None, fail,
                                cap=w.rule(mt, "capacity") if d.what == "typedef" else None)
            cond = w.when.get((mt, m.name))
            if cond:
                lines = [f"if (s->{cond[0]} == {cond[1]}) {{"] + ["    " + s for s in lines] + ["}"]
            if (mt, m.name) in w.present and m.kind == "optional":
                lines = [f"if (s->{m.name} == NULL) {{",
                         f"    d->{m.name} = calloc(1, sizeof *d->{m.name});",
                         f"    if (d->{m.name} == NULL) {{", f"        r = {NO_MEMORY};", "        goto fail;",
                         "    }", "} else {"] + ["    " + s for s in lines] + ["}"]
            body += lines
    uses_fail = any("goto fail;" in s for s in body)
    out = (["unsigned int r;"] if uses_fail else []) + body + ["return 0;"]
    if uses_fail:
        out += ["fail:", f"tq_release_{mt}(d);", "memset(d, 0, sizeof *d);", "return r;"]
    return out


def emit_copy(model):
    w = Walks(model)
    out = [f"/* {GENERATED} from the IDL; do not edit. */",
           "#include <stdlib.h>", "#include <string.h>", "",
           '#include "tq/gen/release_copy.h"', '#include "walks.h"', ""]
    # Texts are copied through malloc (as every other block), so that an
    # allocator that fails on request fails them too.
    out += ["static char *tq_text_copy(const char *s)", "{",
            "    size_t n = strlen(s) + 1;", "    char *d = malloc(n);", "    if (d != NULL)",
            "        memcpy(d, s, n);", "    return d;", "}", ""]
    need = [mt for mt in w.reached if w.owns(mt) and not w.rule(mt, "copy hand")]
    out += [f"static unsigned int tq_copy_{mt}({mt} *d, const {mt} *s);" for mt in need] + [""]
    for mt in need:
        out += [f"static unsigned int tq_copy_{mt}({mt} *d, const {mt} *s)", "{"]
        body = copy_walk(w, mt)
        out += ["    " + s for s in body]
        out += ["}", ""]
    for name, mt in w.exported():
        if w.rule(mt, "copy hand") == name:
            continue
        out += [f"unsigned int CopyTQ{name[2:]}({name} *destination, const {name} *source)", "{"]
        if w.rule(mt, "keep"):
            out += ["    if (destination == NULL || source == NULL)", "        return 0;"]
        else:
            out += ["    if (destination == NULL)", "        return 0;",
                    "    if (source == NULL) {", "        memset(destination, 0, sizeof *destination);",
                    "        return 0;", "    }"]
        out += ["    if (destination == source)", "        return 0;"]
        if w.owns(mt):
            out.append(f"    return {copy_call(w, mt, 'destination', 'source')};")
        else:
            out += ["    memcpy(destination, source, sizeof *destination);", "    return 0;"]
        out += ["}", ""]
    return "\n".join(out)


def emit_release_table(model):
    """test/release_table.cpp: each interface record with its filler, codec
    and routines, for the tests of both families."""
    w = Walks(model)
    out = [f"// {GENERATED}; do not edit.", '#include "release_table.h"', "",
           "const TqReleaseType tq_release_types[] = {"]
    for name, mt in w.exported():
        wire = model.wire_name(name)
        free_fn = f"[](void *p, unsigned char f) {{ FreeTQ{name[2:]}(static_cast<{name} *>(p), f); }}"
        if w.rule(mt, "release hand") == name:
            free_fn = "nullptr"
        copy_fn = (f"[](void *d, const void *s) {{ return CopyTQ{name[2:]}(static_cast<{name} *>(d), "
                   f"static_cast<const {name} *>(s)); }}")
        reset = "zero" if w.rule(mt, "zero") else "tag" if w.rule(mt, "tag") else \
            "set" if mt in w.sets else "none"
        out.append(f'    {{"{name}", sizeof({name}), '
                   f'[](TqFill &f, void *p) {{ tqfill_{wire}(f, static_cast<{wire} *>(p)); }}, '
                   f'(xdrproc_t)xdr_{wire}, {free_fn}, {copy_fn}, "{reset}", '
                   f'{"true" if w.conditional(mt) else "false"}, '
                   f'{"true" if w.normalises(mt) else "false"}}},')
    out += ["};",
            "const size_t tq_release_type_count = sizeof tq_release_types / sizeof tq_release_types[0];", ""]
    return "\n".join(out)


RELEASE_TYPES_H = f"""/* {GENERATED}; do not edit. */
#ifndef TQ_FUZZ_RELEASE_TYPES_H
#define TQ_FUZZ_RELEASE_TYPES_H

#include <stddef.h>

#include "tq/xdr.h"

#ifdef __cplusplus
extern "C" {{
#endif

/* Every interface record with a codec of its newest layout and a release
 * routine of the common form. */
typedef struct TqReleaseCodec {{
    const char *name;
    size_t size;
    xdrproc_t codec;
    void (*release)(void *, unsigned char);
    unsigned int (*copy)(void *, const void *);
    int conditional;   /* a member owned only under a condition: the release
                          leaves it to free mode */
}} TqReleaseCodec;
extern const TqReleaseCodec tq_release_codecs[];
extern const size_t tq_release_codec_count;

#ifdef __cplusplus
}}
#endif

#endif
"""


def emit_release_codecs(model):
    """fuzz/release_types.c: the table of RELEASE_TYPES_H."""
    w = Walks(model)
    out = [f"/* {GENERATED}; do not edit. */", '#include "release_types.h"',
           '#include "tq/gen/release_copy.h"', ""]
    rows = []
    for name, mt in w.exported():
        if w.rule(mt, "release hand") == name:
            continue
        out += [f"static void release_{name}(void *p, unsigned char f)",
                "{", f"    FreeTQ{name[2:]}(p, f);", "}", "",
                f"static unsigned int copy_{name}(void *d, const void *s)",
                "{", f"    return CopyTQ{name[2:]}(d, s);", "}", ""]
        rows.append(f'    {{"{name}", sizeof({name}), (xdrproc_t)xdr_{model.wire_name(name)}, '
                    f'release_{name}, copy_{name}, {1 if w.conditional(mt) else 0}}},')
    out += ["const TqReleaseCodec tq_release_codecs[] = {"] + rows + ["};",
            "const size_t tq_release_codec_count = sizeof tq_release_codecs / sizeof tq_release_codecs[0];", ""]
    return "\n".join(out)
