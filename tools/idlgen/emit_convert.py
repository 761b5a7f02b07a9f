"""src/convert.c and include/tq/gen/convert.h: the layout converters
V<n>ToV<m><Type>(source, destination) declared in the conversion table
(conversion/*.tbl, one file per family), over the structures of the IDL.

The table, one declaration per converter; '#' starts a comment:

  struct NAME SOURCE -> TARGET [OPTION ...]
      MEMBER[>TARGETMEMBER] ACTION [ARGUMENT] [unless MEMBER VALUE]
      ...
  end
  union NAME SOURCE -> TARGET [OPTION ...]
      case L [L ...]: ACTION [ARGUMENT]
      default: ACTION
  end
  list NAME SOURCE -> TARGET by CONVERTER [OPTION ...]

Options: mode move|share|copy (default move: what a member that owns
blocks and is not named undergoes: moved, its pointers shared, or refused
by the generator), nozero (the destination is written member by member,
not zeroed first), keepfail (on failure the destination is neither
released nor zeroed), bare (no release by the target codec on failure,
only zeroing), nomissing (a missing argument returns 0 doing nothing),
local (a helper of the other converters: static, not in the header),
ordered (struct members converted in the order the table names them, the
members it does not name after them; by default in the target's order).

Member actions (a struct member; a union arm's member):
  copy            the bytes (equal sizes; a fixed array is copied whole
                  into the zeroed destination, terminated or not)
  widen           a fixed text array into a wider one (bytes copied, the
                  rest stays zero)
  first           a scalar into the first element of the target's fixed
                  array (the others stay zero), or the first element of
                  the source's fixed array into a scalar
  cut             a fixed text array into a narrower one on a character
                  boundary of the process code set (tq_conv_cut)
  move [K]        the bytes, then the source's member zeroed; a union's
                  kind then set to K, when given (a union without a kind-0
                  arm stays one its codec can release)
  share           the bytes (source and destination share the blocks)
  dup             a text duplicated (a null text stays null)
  dupcut N        a text duplicated, cut to at most N bytes on a character
                  boundary of the process code set (a null text stays null)
  deep FN         FN(&destination, &source): a wire copy (Copy<Type>)
  conv FN         FN(&source member, &destination member)
  new FN          a member held by pointer: a present one into a new
                  zero-filled block of the target's type through FN; a
                  failure frees the block and leaves the pointer null
  set VALUE       the destination member is VALUE
  drop            nothing (the member stays with the source / stays zero)
  hand FN         FN(source, destination) does the arm or member
Union arm actions besides those: nothing (the arm carries nothing), refuse
(310), empty (the kind stays, nothing converted), as K (the destination
kind becomes K with nothing in it), as K hand FN (the kind becomes K, then
FN(source, destination)), common (each member of the source arm's struct
whose name the target arm's struct also has, of the same type, copied as it
is, pointers included; the others stay zero or stay with the source).
After an arm's action: 'to M' (the action writes member M of the target
arm instead of the whole arm), 'from M' (it reads member M of the source
arm), 'then FN' (on success, FN(&source arm)). A label not named is refused
with 310. Only the arms that convert a member need the label in the source's
union.

Lists: an empty source (count 0 or no array) gives an empty destination;
otherwise the array is allocated zero-filled for the count (154), the
elements are converted in order, the count rising after each success; at
the first failure the elements converted so far are released with the
target element's codec in free mode (none in mode share), the array is
freed, the list zeroed and the element's code returned.

Structures and unions: a missing argument gives 233 and touches nothing;
the destination is zeroed, the union kind copied, then the members or the
arm converted in order; at the first failure the destination is released
with the target's codec in free mode (mode move and copy) and zeroed."""

import re

from .cnames import GENERATED
from .lexer import IdlError
from .syntax import Member
from .walks import Walks

MISSING, NOMEM, UNKNOWN = "TQ_CONV_MISSING_ARG", "TQ_CONV_NO_MEMORY", "TQ_CONV_UNKNOWN_KIND"


class Conv:
    def __init__(self, what, name, src, dst, opts, line):
        self.what, self.name, self.src, self.dst, self.line = what, name, src, dst, line
        self.mode = "move"
        self.flags = set()
        self.by = None
        self.rows = []             # struct: (src member, dst member, action, arg)
        self.cases = []            # union: (labels, action, arg)
        self.default = ("refuse", None)
        it = iter(opts)
        for o in it:
            if o == "mode":
                self.mode = next(it)
            elif o == "by":
                self.by = next(it)
            else:
                self.flags.add(o)


def parse_table(path):
    convs, cur = [], None
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{path}:{n}"
            words = line.split()
            if cur is None:
                m = re.match(r"(struct|union|list)\s+(\w+)\s+(\w+)\s*->\s*(\w+)\s*(.*)$", line)
                if not m:
                    raise IdlError(f"{where}: expected a converter declaration")
                c = Conv(m.group(1), m.group(2), m.group(3), m.group(4), m.group(5).split(), where)
                convs.append(c)
                if c.what != "list":
                    cur = c
                elif c.by is None:
                    raise IdlError(f"{where}: a list converter needs 'by CONVERTER'")
                continue
            if words == ["end"]:
                cur = None
                continue
            if cur.what == "union":
                head, _, rest = line.partition(":")
                act = rest.split()
                if not act:
                    raise IdlError(f"{where}: an arm needs an action")
                if head.strip() == "default":
                    cur.default = (act[0], act[1:])
                    continue
                hw = head.split()
                if not hw or hw[0] != "case":
                    raise IdlError(f"{where}: expected 'case L ...:' or 'default:'")
                cur.cases.append(([int(x) for x in hw[1:]], act[0], act[1:]))
            else:
                cond = None
                if "unless" in words:
                    k = words.index("unless")
                    cond, words = words[k + 1:], words[:k]
                s, _, d = words[0].partition(">")
                cur.rows.append((s, d or s, words[1] if len(words) > 1 else None, words[2:], cond))
    if cur is not None:
        raise IdlError(f"{path}: converter {cur.name} has no 'end'")
    return convs


class Emitter:
    def __init__(self, model, convs):
        self.model = model
        self.w = Walks(model)
        self.convs = convs
        self.names = {c.name for c in convs}

    def decl(self, t, where):
        mt = self.model.memory_type(t)
        d = self.model.types.get(mt)
        if d is None:
            raise IdlError(f"{where}: unknown type {t}")
        return mt, d

    def owns(self, m):
        return self.w.member_owns(m)

    def action(self, c, act, arg, s, d, m_src, m_dst, where):
        """Statements for one member: s, d the member lvalues."""
        one = arg[0] if arg else None
        if act == "copy" or act == "share":
            return [f"memcpy(&{d}, &{s}, sizeof {d});"], False
        if act == "widen":
            return [f"memcpy({d}, {s}, sizeof {s});"], False
        if act == "first":
            if m_dst is not None and m_dst.kind == "fixed":
                return [f"{d}[0] = {s};"], False
            if m_src is not None and m_src.kind == "fixed":
                return [f"{d} = {s}[0];"], False
            raise IdlError(f"{where}: 'first' needs a fixed array on one side")
        if act == "cut":
            return [f"tq_conv_cut({d}, sizeof {d}, {s}, sizeof {s});"], False
        if act == "move":
            out = [f"memcpy(&{d}, &{s}, sizeof {d});", f"memset(&{s}, 0, sizeof {s});"]
            if one is not None:
                u = self.model.types.get(self.model.memory_type(m_src.type)) if m_src else None
                if u is None or u.what != "union":
                    raise IdlError(f"{where}: 'move {one}' needs a union member")
                out.append(f"{s}.{u.tag.name} = {one};")
            return out, False
        if act == "dup":
            return [f"if ({s} != NULL && ({d} = tq_conv_strdup({s})) == NULL) {{",
                    f"    r = {NOMEM};", "    goto fail;", "}"], True
        if act == "dupcut":
            return [f"if ({s} != NULL) {{",
                    f"    if (({d} = calloc(1, {one} + 1)) == NULL) {{",
                    f"        r = {NOMEM};", "        goto fail;", "    }",
                    f"    tq_conv_cut({d}, {one} + 1, {s}, strlen({s}));", "}"], True
        if act == "deep":
            return [f"if ((r = {one}(&{d}, &{s})) != 0)", "    goto fail;"], True
        if act == "conv":
            return [f"if ((r = {one}(&{s}, &{d})) != 0)", "    goto fail;"], True
        if act == "new":
            return [f"if ({s} != NULL) {{",
                    f"    if (({d} = calloc(1, sizeof *{d})) == NULL) {{",
                    f"        r = {NOMEM};", "        goto fail;", "    }",
                    f"    if ((r = {one}({s}, {d})) != 0) {{",
                    f"        free({d});", f"        {d} = NULL;", "        goto fail;", "    }",
                    "}"], True
        if act == "set":
            return [f"{d} = {one};"], False
        if act == "drop":
            return [], False
        if act == "hand":
            return [f"if ((r = {one}(s, d)) != 0)", "    goto fail;"], True
        raise IdlError(f"{where}: unknown action {act}")

    def struct_body(self, c):
        smt, sd = self.decl(c.src, c.line)
        dmt, dd = self.decl(c.dst, c.line)
        if sd.what != "struct" or dd.what != "struct":
            raise IdlError(f"{c.line}: {c.name}: both sides must be structs")
        sm = {m.name: m for m in sd.members}
        dm = {m.name: m for m in dd.members}
        named = {r[0] for r in c.rows} | {r[1] for r in c.rows}
        rows = []
        # Members not named: the same name on both sides follows the mode.
        for m in sd.members:
            if m.name in named or m.name not in dm:
                continue
            if self.owns(m):
                if c.mode == "copy":
                    raise IdlError(f"{c.line}: {c.name}: say how {m.name} is copied")
                rows.append((m.name, m.name, "share" if c.mode == "share" else "move", [], None))
            else:
                rows.append((m.name, m.name, "copy", [], None))
        for s, d, act, arg, cond in c.rows:
            if s not in sm and act not in ("set", "hand"):
                raise IdlError(f"{c.line}: {c.name}: {c.src} has no member {s}")
            if d not in dm and act not in ("drop", "hand"):
                raise IdlError(f"{c.line}: {c.name}: {c.dst} has no member {d}")
            rows.append((s, d, act, arg, cond))
        # In declaration order of the target, source-only rows last; or
        # the named rows in the table's order, then the others.
        if "ordered" in c.flags:
            rows = rows[len(rows) - len(c.rows):] + rows[:len(rows) - len(c.rows)]
        else:
            order = {m.name: i for i, m in enumerate(dd.members)}
            rows.sort(key=lambda r: order.get(r[1], len(order)))
        out, fails = [], False
        for s, d, act, arg, cond in rows:
            lines, f = self.action(c, act, arg, f"s->{s}", f"d->{d}", sm.get(s), dm.get(d), c.line)
            if cond and lines:
                lines = [f"if (s->{cond[0]} != {cond[1]}) {{"] + ["    " + x for x in lines] + ["}"]
            out += lines
            fails |= f
        return out, fails, dmt

    @staticmethod
    def arm_suffix(arg, where):
        """(arguments, {'to'/'from': member}, then-function) of an arm."""
        rest, sub, then = list(arg), {}, None
        for key in ("then", "to", "from"):
            if key in rest:
                k = rest.index(key)
                if k + 1 >= len(rest):
                    raise IdlError(f"{where}: '{key}' needs a name")
                if key == "then":
                    then = rest[k + 1]
                else:
                    sub[key] = rest[k + 1]
                del rest[k:k + 2]
        return rest, sub, then

    def common(self, st, dt, s, d, where):
        """Members of the same name and type copied as they are."""
        _, sd = self.decl(st, where)
        _, dd = self.decl(dt, where)
        if sd.what != "struct" or dd.what != "struct":
            raise IdlError(f"{where}: 'common' needs structs on both sides")
        dm = {m.name: m for m in dd.members}
        out = []
        for m in sd.members:
            t = dm.get(m.name)
            if t is None:
                continue
            mt = self.model.memory_type
            if t.type in self.model.types and m.type in self.model.types:
                same = mt(t.type) == mt(m.type)
            else:
                same = t.type == m.type
            if not same or (t.kind, t.size) != (m.kind, m.size):
                raise IdlError(f"{where}: 'common': {m.name} differs between {st} and {dt}")
            out.append(f"memcpy(&{d}.{m.name}, &{s}.{m.name}, sizeof {d}.{m.name});")
        return out

    def union_body(self, c):
        smt, sd = self.decl(c.src, c.line)
        dmt, dd = self.decl(c.dst, c.line)
        if sd.what != "union" or dd.what != "union":
            raise IdlError(f"{c.line}: {c.name}: both sides must be unions")
        st, dt = sd.tag.name, dd.tag.name
        sarm = {v: a for ls, a in sd.arms for v in ls}
        darm = {v: a for ls, a in dd.arms for v in ls}
        out = [f"d->{dt} = s->{st};", f"switch (s->{st}) {{"]
        fails = False
        for labels, act, arg in c.cases:
            for v in labels:
                if v not in sarm and act not in ("nothing", "empty", "refuse", "as"):
                    raise IdlError(f"{c.line}: {c.name}: {c.src} has no arm {v}")
            out += [f"case {v}:" for v in labels]
            a_s, a_d = sarm.get(labels[0]), darm.get(labels[0])
            body = []
            if act == "nothing":
                pass
            elif act == "refuse":
                body = [f"r = {UNKNOWN};", "goto fail;"]
                fails = True
            elif act == "empty":
                pass
            elif act == "as":
                body = [f"d->{dt} = {arg[0]};"]
                if len(arg) > 2 and arg[1] == "hand":
                    body += [f"if ((r = {arg[2]}(s, d)) != 0)", "    goto fail;"]
                    fails = True
            elif act == "hand":
                body = [f"if ((r = {arg[0]}(s, d)) != 0)", "    goto fail;"]
                fails = True
            else:
                if a_s is None or a_d is None:
                    raise IdlError(f"{c.line}: {c.name}: arm {labels[0]} carries nothing on one side")
                arg, sub, then = self.arm_suffix(arg, c.line)
                if (act in ("common", "share") or sub or then) and any(sarm[v] is not a_s for v in labels):
                    raise IdlError(f"{c.line}: {c.name}: case {labels} spans arms of different members")
                ls, ld = f"s->u.{a_s.name}", f"d->u.{a_d.name}"
                ls += f".{sub['from']}" if "from" in sub else ""
                ld += f".{sub['to']}" if "to" in sub else ""
                if act == "common":
                    body = self.common(a_s.type, a_d.type, ls, ld, c.line)
                    f = False
                else:
                    body, f = self.action(c, act, arg, ls, ld, a_s, a_d, c.line)
                if then:
                    body.append(f"{then}(&s->u.{a_s.name});")
                fails |= f
            out += ["    " + x for x in body] + ["    break;"]
        out.append("default:")
        act = c.default[0]
        if act == "refuse":
            out += [f"    r = {UNKNOWN};", "    goto fail;"]
            fails = True
        elif act in ("nothing", "empty"):
            out += ["    break;"]
        else:
            raise IdlError(f"{c.line}: {c.name}: default is refuse, nothing or empty")
        out.append("}")
        return out, fails, dmt

    def record(self, c):
        body, fails, dmt = (self.struct_body if c.what == "struct" else self.union_body)(c)
        missing = "return 0;" if "nomissing" in c.flags else f"return {MISSING};"
        out = [f"{self.linkage(c)}unsigned int {c.name}({c.src} *s, {c.dst} *d)", "{"]
        if fails:
            out.append("    unsigned int r;")
        out += ["    if (s == NULL || d == NULL)", f"        {missing}"]
        if "nozero" not in c.flags:
            out.append("    memset(d, 0, sizeof *d);")
        out += ["    " + x for x in body] + ["    return 0;"]
        if fails:
            out.append("fail:")
            if "keepfail" not in c.flags:
                if c.mode != "share" and "bare" not in c.flags and self.w.owns(dmt):
                    out.append(f"    slxdr_free(GetRPCStatePtr(), (xdrproc_t)xdr_{c.dst}, d);")
                out.append("    memset(d, 0, sizeof *d);")
            out.append("    return r;")
        out.append("}")
        return out

    def list_conv(self, c):
        smt, sd = self.decl(c.src, c.line)
        dmt, dd = self.decl(c.dst, c.line)
        delem = dd.members[0].type if dd.what == "typedef" else dd.members[1].type
        release = []
        if c.mode != "share" and self.w.member_owns(Member(delem, "", "one")):
            release = ["        for (unsigned int j = 0; j < d->count; ++j)",
                       f"            slxdr_free(GetRPCStatePtr(), (xdrproc_t)xdr_{delem}, &d->items[j]);"]
        return ([f"{self.linkage(c)}unsigned int {c.name}({c.src} *s, {c.dst} *d)", "{",
                "    if (s == NULL || d == NULL)", f"        return {MISSING};",
                "    memset(d, 0, sizeof *d);",
                "    if (s->count == 0 || s->items == NULL)", "        return 0;",
                "    if ((d->items = calloc(s->count, sizeof *d->items)) == NULL)",
                f"        return {NOMEM};",
                "    for (unsigned int i = 0; i < s->count; ++i) {",
                f"        unsigned int r = {c.by}(&s->items[i], &d->items[i]);",
                "        if (r == 0) {", "            ++d->count;", "            continue;", "        }"]
        + release + ["        free(d->items);", "        memset(d, 0, sizeof *d);", "        return r;",
                     "    }", "    return 0;", "}"])

    @staticmethod
    def linkage(c):
        return "static " if "local" in c.flags else ""

    def source(self):
        out = [f"/* {GENERATED} from the conversion table; do not edit. */",
               "#include <stdlib.h>", "#include <string.h>", "",
               '#include "tq/layout_convert.h"', '#include "tq/rpcstate.h"', '#include "tq/xdr.h"',
               '#include "conversion/convert_internal.h"', "",
               "#if defined(__GNUC__)", '#pragma GCC diagnostic ignored "-Wunused-label"', "#endif", ""]
        local = [c for c in self.convs if "local" in c.flags]
        out += [f"static unsigned int {c.name}({c.src} *s, {c.dst} *d);" for c in local]
        if local:
            out.append("")
        for c in self.convs:
            out += (self.list_conv(c) if c.what == "list" else self.record(c)) + [""]
        return "\n".join(out)

    def header(self):
        out = [f"/* {GENERATED} from the conversion table; do not edit. */",
               "#ifndef TQ_GEN_CONVERT_H", "#define TQ_GEN_CONVERT_H", "",
               '#include "tq/gen/all.h"', "", "TQ_BEGIN_DECLS", ""]
        for c in self.convs:
            for t in (c.src, c.dst):
                if t not in self.model.types:
                    raise IdlError(f"{c.line}: unknown type {t}")
            if "local" in c.flags:
                continue
            out.append(f"TQ_API unsigned int {c.name}({c.src} *source, {c.dst} *destination) TQ_NOEXCEPT;")
        out += ["", "TQ_END_DECLS", "", "#endif", ""]
        return "\n".join(out)


def emit_convert(model, tables):
    """(source text, header text) of the converters of the tables (a path or
    a list of paths, read in the order given)."""
    if isinstance(tables, str):
        tables = [tables]
    convs = []
    for t in tables:
        convs += parse_table(t)
    e = Emitter(model, convs)
    return e.source(), e.header()
