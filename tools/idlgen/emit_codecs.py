"""src/<stem>_xdr.c and src/<stem>_walk.h: the codecs of one IDL file.

Each codec xdr_T(stream, object) dispatches once on the stream's mode to a
walk of its own (model/wire_walk.h):

  tq_enc_T(wire, object)   encodes; the memory stream's cursor is local
  tq_dec_T(wire, object)   decodes, allocating where a pointer is null
  tq_free_T(stream, object) releases what decoding allocated; it exists for
                           types that may own memory, visits only members that
                           do, and is inline in src/<stem>_walk.h

The walks call the walks of the member and element types directly; a
hand-written codec (extern) is called through the stream record. Decoding
counts the nesting only where a type can contain itself: a pointer or list
from one type of a recursive group to another.
"""

from .cnames import GENERATED, addr, bound_text
from .lexer import IdlError
from .syntax import SCALARS, Member, is_interface_name, list_member, typedef_as_list

# The inline primitive of each scalar: tq_enc_<name>, tq_dec_<name>.
PRIMITIVE = {
    "int": "int", "unsigned int": "u_int", "unsigned": "u_int", "short": "short",
    "unsigned short": "u_short", "unsigned long": "u_long", "char": "char", "unsigned char": "u_char",
    "bool": "bool",
    "hyper": "hyper", "unsigned hyper": "u_hyper", "float": "float", "double": "double",
}
# Scalars coded as one 32-bit word: lists of them move as runs of words.
WORDS = {"int", "unsigned int", "unsigned", "float"}

# Hand-written codecs that also provide the three walks, and the header that
# declares them (tq_enc_T, tq_dec_T and tq_free_T, as the generated ones).
HAND_WALKS = {"TqValueStruct": "model/value_walks.h"}


def has_codec(d):
    """Whether a declaration has a generated codec."""
    return d.what != "const" and not d.extern and not is_interface_name(d) and not d.memory_only


class Walks:
    """The walks of one IDL file."""

    def __init__(self, model):
        self.model = model
        self.groups = recursive_groups(model)

    # -- what a type is
    def scalar(self, t):
        """The scalar that type t is coded as, or None."""
        t = self.model.scalar_of.get(self.model.wire_name(t), t)
        return t if t in SCALARS else None

    def decl(self, t):
        return self.model.types.get(self.model.wire_name(t))

    def generated(self, d):
        """Whether declaration d gets generated walks: a generated codec
        other than a typedef of one scalar (coded by its primitive)."""
        return has_codec(d) and not (d.what == "typedef" and d.members[0].kind == "one"
                                     and self.scalar(d.name))

    def walked(self, t):
        """Whether values of type t are coded by walks (generated or hand)."""
        d = self.decl(t)
        return d is not None and (self.generated(d) or d.name in HAND_WALKS)

    def owns(self, t):
        """Whether a value of type t may own memory (free has work)."""
        if self.scalar(t) or t in ("opaque", "string"):
            return False
        return not self.model.owns_nothing(Member(t, "", "one"))

    def plain(self, t):
        """Whether decoding a value of type t writes every byte of it: a
        scalar or fixed bytes (its list block need not be zeroed)."""
        if self.scalar(t):
            return True
        d = self.decl(t)
        return (d is not None and d.what == "typedef" and not d.extern and d.members[0].kind == "fixed"
                and d.members[0].type == "opaque")

    def counted(self, holder, t):
        """Whether decoding a pointer or list from holder to t counts a level
        of nesting: both in one recursive group."""
        g = self.groups.get(holder)
        return g is not None and g == self.groups.get(self.model.wire_name(t))

    # -- one value of type t at the lvalue ref
    def expr(self, kind, t, ref):
        """The C expression coding (kind enc or dec) or releasing (free) one
        value of type t stored at ref: 1 on success. None when free has
        nothing to do."""
        s = self.scalar(t)
        if s:
            if kind == "free":
                return None
            if s in ("char", "unsigned char"):
                # bytes held in memory as the other kind of char (a wire form
                # held as another type)
                return f"tq_{kind}_{PRIMITIVE[s]}(w, ({SCALARS[s][0]} *){addr(ref)})"
            return f"tq_{kind}_{PRIMITIVE[s]}(w, {addr(ref)})"
        name = self.decl(t).name
        if kind == "free":
            if not self.owns(t):
                return None
            return f"tq_free_{name}(xdrs, {addr(ref)})" if self.walked(t) else f"xdr_{name}(xdrs, {addr(ref)})"
        if self.walked(t):
            return f"tq_{kind}_{name}(w, {addr(ref)})"
        return f"TQ_WIRE_CALL(w, xdr_{name}(w->xdrs, {addr(ref)}))"

    def one(self, kind, t, ref):
        """Statements for one value of type t at ref; each failure fails the
        walk with return 0."""
        e = self.expr(kind, t, ref)
        return [] if e is None else [f"if (!{e})", "    return 0;"]

    def member(self, kind, holder, m, ref, lenref=None, unbounded=False):
        """Statements for member m at ref (lenref: its count member)."""
        bound = "~0u" if unbounded else bound_text(m.bound)
        if m.kind == "one":
            return self.one(kind, m.type, ref)
        if m.kind == "optional":
            return self.optional(kind, holder, m, ref)
        if m.kind == "fixed":
            if m.type == "opaque":
                return [] if kind == "free" else [f"if (!tq_{kind}_opaque(w, {ref}, {m.size}))", "    return 0;"]
            if m.type == "string":
                return [] if kind == "free" else [f"if (!tq_{kind}_inplace(w, {ref}, {m.size}, {m.bound}))",
                                                  "    return 0;"]
            return self.vector(kind, m, ref)
        if m.type == "string":
            if kind == "free":
                return [f"free({ref});", f"{ref} = NULL;"]
            return [f"if (!tq_{kind}_string(w, {addr(ref)}, {bound}))", "    return 0;"]
        if m.type == "opaque":
            if kind == "free":
                return [f"free({ref});", f"{ref} = NULL;"]
            call = [f"if (!tq_{kind}_bytes(w, {addr(ref)}, &{lenref}, {bound}))", "    return 0;"]
            if m.guarded:
                return (["if (!TQ_WIRE_CALL(w, xdr_TqsGuardOpaqueOn(w->xdrs, NULL)))", "    return 0;"] + call
                        + ["if (!TQ_WIRE_CALL(w, xdr_TqsGuardOpaqueOff(w->xdrs, NULL)))", "    return 0;"])
            return call
        return self.list(kind, holder, m, ref, lenref, bound)

    def optional(self, kind, holder, m, ref):
        t = m.type
        if kind == "enc":
            return [f"if (!tq_enc_optional(w, {ref}))", "    return 0;",
                    f"if ({ref} != NULL) {{"] + indent(self.one("enc", t, f"*{ref}")) + ["}"]
        if kind == "free":
            e = self.expr("free", t, f"*{ref}")
            if e is None:
                return [f"free({ref});", f"{ref} = NULL;"]
            return [f"if ({ref} != NULL) {{", f"    ok = {e};", f"    free({ref});", f"    {ref} = NULL;",
                    "    if (!ok)", "        return 0;", "}"]
        # An optional character is handed on as a C text: it decodes into two
        # zero-filled bytes, the character and its terminator.
        size = "2" if self.scalar(t) in ("char", "unsigned char") else f"sizeof(*{ref})"
        out = [f"if (!tq_dec_optional(w, (void **)&{ref}, {size}, &present))", "    return 0;"]
        if self.counted(holder, t):
            return out + ["if (present) {", "    if (!tq_nest_in(&tq_depth))", "        return 0;",
                          f"    ok = {self.expr('dec', t, f'*{ref}')};", "    tq_nest_out(&tq_depth);",
                          "    if (!ok)", "        return 0;", "}"]
        return out + ["if (present) {"] + indent(self.one("dec", t, f"*{ref}")) + ["}"]

    def elements(self, kind, t, ref, count):
        """Statements coding or releasing elements 0 to count - 1 of ref;
        releasing stops at the first failure with ok 0."""
        s = self.scalar(t)
        if s in WORDS and kind != "free":
            return [f"if (!tq_{kind}_words(w, {ref}, {count}))", "    return 0;"]
        e = self.expr(kind, t, f"{ref}[i]")
        if e is None:
            return []
        if kind == "free":
            return [f"for (i = 0; ok && i < {count}; ++i)", f"    ok = {e};"]
        return [f"for (i = 0; i < {count}; ++i) {{", f"    if (!{e})", "        return 0;", "}"]

    def vector(self, kind, m, ref):
        body = self.elements(kind, m.type, ref, m.size)
        if kind == "free" and body:
            return ["ok = 1;"] + body + ["if (!ok)", "    return 0;"]
        return body

    def list(self, kind, holder, m, ref, lenref, bound):
        t = m.type
        if kind == "free":
            body = self.elements("free", t, ref, lenref)
            if not body:
                return [f"free({ref});", f"{ref} = NULL;"]
            return [f"if ({ref} != NULL) {{", "    ok = 1;"] + indent(body) + [
                f"    free({ref});", f"    {ref} = NULL;", "    if (!ok)", "        return 0;", "}"]
        if kind == "enc":
            head = [f"if (!tq_enc_list(w, &{lenref}, {ref}, {bound}, sizeof(*{ref})))", "    return 0;"]
        else:
            plain = 1 if self.plain(t) else 0
            head = [f"if (!tq_dec_list(w, &{lenref}, (void **)&{ref}, {bound}, sizeof(*{ref}), {plain}))",
                    "    return 0;"]
        if kind == "dec" and self.counted(holder, t):
            return head + [f"if ({ref} != NULL) {{", "    if (!tq_nest_in(&tq_depth))", "        return 0;",
                           "    ok = 1;", f"    for (i = 0; ok && i < {lenref}; ++i)",
                           f"        ok = {self.expr('dec', t, f'{ref}[i]')};", "    tq_nest_out(&tq_depth);",
                           "    if (!ok)", "        return 0;", "}"]
        return head + self.elements(kind, t, ref, lenref)

    # -- whole types
    def body(self, kind, d):
        """The statements of the walk of declaration d."""
        if d.what == "typedef":
            m = d.members[0]
            if typedef_as_list(d):
                return self.member(kind, d.name, list_member(d), "objp->items", "objp->count")
            return self.member(kind, d.name, m, "*objp")
        if d.what == "struct":
            out = []
            for m in d.members:
                if m.interface:         # held in memory, left alone by the codec
                    continue
                ref = f"objp->{m.name}"
                lenref = f"objp->{m.lenname}" if m.lenname else None
                if m.memory:
                    # Not sent; released whatever its length (it was never
                    # decoded against a bound).
                    if kind == "free":
                        out += self.member("free", d.name, m, ref, lenref, unbounded=True)
                elif kind == "free" and m.secret:
                    out += self.wiped(d.name, m, ref, lenref)
                elif kind != "free":
                    on = ["if (!TQ_WIRE_CALL(w, xdr_TqsGuardOpaqueOn(w->xdrs, NULL)))", "    return 0;"]
                    off = ["if (!TQ_WIRE_CALL(w, xdr_TqsGuardOpaqueOff(w->xdrs, NULL)))", "    return 0;"]
                    out += ((on if m.guard_on else []) + self.member(kind, d.name, m, ref, lenref)
                            + (off if m.guard_off else []))
                elif self.member_owns(m):
                    out += self.member(kind, d.name, m, ref, lenref)
            return out
        # union
        out = [] if kind == "free" else self.one(kind, d.tag.type, f"objp->{d.tag.name}")
        out.append(f"switch (objp->{d.tag.name}) {{")
        for labels, arm in d.arms:
            out += [f"case {v}:" for v in labels]
            if arm is not None:
                out += indent(self.arm(kind, d, arm))
            out.append("    break;")
        out.append("default:")
        if d.default is None:
            out.append("    return 0;")
        else:
            if isinstance(d.default, Member):
                out += indent(self.arm(kind, d, d.default))
            out.append("    break;")
        out.append("}")
        return out

    def wiped(self, holder, m, ref, lenref):
        """Free mode of a secret member: its bytes are overwritten with zeros
        before its storage is released (texts and counted bytes) or after
        what it points to is (values held in place)."""
        if m.kind == "var" and m.type == "string":
            return [f"if ({ref} != NULL)", f"    tq_wipe({ref}, strlen({ref}));"] + \
                self.member("free", holder, m, ref, lenref)
        if m.kind == "var" and m.type == "opaque":
            return [f"if ({ref} != NULL)", f"    tq_wipe({ref}, {lenref});"] + \
                self.member("free", holder, m, ref, lenref)
        if m.kind in ("one", "fixed"):
            out = self.member("free", holder, m, ref, lenref) if self.member_owns_plain(m) else []
            return out + [f"tq_wipe({addr(ref) if m.kind == 'one' else ref}, sizeof({ref}));"]
        raise IdlError(f"{holder}.{m.name}: a secret member is a text, counted bytes or a value in place")

    def member_owns_plain(self, m):
        """Whether m owns memory, leaving its secret mark aside."""
        return not self.model.owns_nothing(Member(m.type, m.name, m.kind, m.size, m.bound, m.lenname))

    def arm(self, kind, d, arm):
        ref = f"objp->u.{arm.name}"
        return self.member(kind, d.name, arm, ref, f"objp->u.{arm.lenname}" if arm.lenname else None)

    def member_owns(self, m):
        return not self.model.owns_nothing(m)

    def parallel_check(self, d):
        """Lists of a message with one element per object asked for: each
        holds the same number of elements, or none (a result not asked for,
        the first list included); a message whose lists disagree is
        refused."""
        lists = [m for m in d.members if m.parallel]
        for m in lists:
            t = self.model.types.get(self.model.wire_name(m.type))
            if m.kind != "one" or t is None or t.what != "typedef" or not typedef_as_list(t):
                raise IdlError(f"{d.path}:{d.line}: {d.name}: parallel member {m.name} is not a list")
        if len(lists) < 2:
            return []
        checks = [f"!tq_parallel_count(&common, objp->{m.name}.count)" for m in lists[1:]]
        out = ["{", f"    unsigned int common = objp->{lists[0].name}.count;"]
        out += [("    if (" if k == 0 else "        || ") + c for k, c in enumerate(checks)]
        out[-1] += ")"
        out += ["        return 0;", "}"]
        return out

    def walk(self, kind, d):
        """The function of one walk of declaration d."""
        body = self.body(kind, d)
        if kind == "enc" and d.what == "struct":
            body = self.parallel_check(d) + body
        elif kind == "dec" and d.what == "struct":
            body = body + self.parallel_check(d)
        text = "\n".join(body)
        locals_ = []
        if "for (i = " in text:
            locals_.append("unsigned int i;")
        if "ok = " in text or "ok)" in text:
            locals_.append("int ok;")
        if "&present)" in text:
            locals_.append("int present;")
        if kind == "free":
            head = f"static inline int tq_free_{d.name}(XDR *xdrs, {d.name} *objp)"
        else:
            head = f"int tq_{kind}_{d.name}(tq_wire *__restrict w, {d.name} *objp)"
        if kind == "free" and "xdrs" not in text:
            locals_.append("(void)xdrs;")
        lines = [head, "{"] + indent(locals_) + ([""] if locals_ else []) + indent(body)
        lines += ["    return 1;", "}", ""]
        return lines


def indent(lines, n=1):
    return ["    " * n + l for l in lines]


def recursive_groups(model):
    """{type: group} for every type that can contain itself: types of one
    strongly connected group of the member graph (Tarjan's algorithm)."""
    edges = {}
    for name, d in model.types.items():
        if d.what == "const":
            continue
        ms = list(d.members)
        if d.what == "union":
            ms += [a for _, a in d.arms if a is not None]
            if isinstance(d.default, Member):
                ms.append(d.default)
        edges[name] = sorted({model.wire_name(m.type) for m in ms if model.wire_name(m.type) in model.types})
    index, low, stack, on, groups, counter = {}, {}, [], set(), {}, [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for x in edges.get(v, ()):
            if x not in index:
                visit(x)
                low[v] = min(low[v], low[x])
            elif x in on:
                low[v] = min(low[v], index[x])
        if low[v] == index[v]:
            group = []
            while True:
                x = stack.pop()
                on.discard(x)
                group.append(x)
                if x == v:
                    break
            if len(group) > 1 or v in edges.get(v, ()):
                for x in group:
                    groups[x] = v
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return groups


def dispatch(walks, d):
    """The exported codec: one look at the mode, then the walk."""
    free = (f"        return tq_free_{d.name}(xdrs, objp);" if walks.owns(d.name)
            else "        return 1;                   /* owns nothing */")
    return [f"int xdr_{d.name}(XDR *xdrs, {d.name} *objp)", "{", "    tq_wire w;", "    int ok;", "",
            "    if (xdrs == NULL || objp == NULL)", "        return 0;",
            "    switch (xdrs->mode) {",
            "    case XDR_ENCODE:", "        tq_wire_open(&w, xdrs);", f"        ok = tq_enc_{d.name}(&w, objp);",
            "        tq_wire_close(&w);", "        return ok;",
            "    case XDR_DECODE:", "        tq_wire_open(&w, xdrs);", f"        ok = tq_dec_{d.name}(&w, objp);",
            "        tq_wire_close(&w);", "        return ok;",
            "    case XDR_FREE:", free,
            "    default:", "        return 0;", "    }", "}", ""]


def emit_walk_header(model, stem, decls):
    """src/<stem>_walk.h: the walks of the file's types, for the codecs of
    the files that use them."""
    walks = Walks(model)
    guard = f"TQ_GEN_{stem.upper()}_WALK_H"
    out = [f"/* {GENERATED} from idl/{stem}.x; do not edit. */", f"#ifndef {guard}", f"#define {guard}", "",
           '#include "model/wire_walk.h"', f'#include "tq/gen/{stem}.h"']
    out += [f'#include "{dep}_walk.h"' for dep in model.deps(stem)]
    out += ["", "#ifdef __cplusplus", 'extern "C" {', "#endif", ""]
    mine = [d for d in decls if walks.generated(d)]
    for d in mine:
        out.append(f"TQ_HIDDEN int tq_enc_{d.name}(tq_wire *__restrict w, {d.name} *objp) TQ_WALK_NOEXCEPT;")
        out.append(f"TQ_HIDDEN int tq_dec_{d.name}(tq_wire *__restrict w, {d.name} *objp) TQ_WALK_NOEXCEPT;")
    # The free walks are small: inline here, so that the walks of the files
    # that use these types release them without a call.
    frees = [d for d in mine if walks.owns(d.name)]
    out += [""] + [f"static inline int tq_free_{d.name}(XDR *xdrs, {d.name} *objp);" for d in frees]
    out += [""] + [f'#include "{HAND_WALKS[d.name]}"' for d in decls if d.extern and d.name in HAND_WALKS]
    out.append("")
    for d in frees:
        out += walks.walk("free", d)
    out += ["#ifdef __cplusplus", "}", "#endif", "", "#endif", ""]
    return "\n".join(out)


def emit_codecs(model, stem, decls):
    walks = Walks(model)
    out = [f"/* {GENERATED} from idl/{stem}.x; do not edit. */", "#include <stddef.h>", "#include <stdlib.h>",
           "", f'#include "{stem}_walk.h"', ""]
    if any(d.name in walks.groups for d in decls if walks.generated(d)):
        out += ["/* Nesting depth of the decode walks of this file's recursive types on",
                " * this thread. */",
                'static __thread unsigned int tq_depth __attribute__((tls_model("initial-exec")));', ""]
    for d in decls:
        if not has_codec(d):
            continue
        if not walks.generated(d):
            # A typedef of a scalar: its primitive.
            out += [f"int xdr_{d.name}(XDR *xdrs, {d.name} *objp)", "{",
                    f"    return {SCALARS[walks.scalar(d.name)][1]}(xdrs, objp);", "}", ""]
            continue
        if d.message:
            out.append(f"/* {d.name} */")
        out += walks.walk("enc", d)
        out += walks.walk("dec", d)
        out += dispatch(walks, d)
    return "\n".join(out)
