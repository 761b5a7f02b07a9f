"""Release and copy rules: what the walks of the interface records
(emit_release, emit_copy) cannot read from the members alone.

  release NAME: RULE, ...;
      zero                   after a release with a zero flag the record is
                             all zero bytes
      tag                    ... its discriminant is 0
      set PATH = VALUE       ... the member at PATH (qualifier.operation,
                             server[0]) holds VALUE; several may be given
      hand                   FreeTQ<NAME> is written by hand (the walks of
                             the type are still generated)
      MEMBER when M is N     MEMBER is owned only while the member M holds N:
                             released and copied only then
      MEMBER not owned       MEMBER (a member or union arm) points to a block
                             the record does not own: never released, and a
                             copy leaves it zero
  copy NAME: RULE, ...;
      hand                   CopyTQ<NAME> is written by hand; the generated
                             walks call it for every element and member of
                             the type
      capacity N             a list copy allocates room for (count / N) * N
                             + N elements, zero-filled
      keep                   a null source leaves the destination as it is
                             (otherwise it empties the destination)
      unknown N              a union tag without an arm fails the copy with
                             result N (otherwise its bytes are copied)
      empty as N             a union arm that holds no data (a null text,
                             counted bytes of length 0), and a tag without
                             an arm, are copied as tag N
      MEMBER present         an absent optional MEMBER (a member or a union
                             arm) is copied as a zero-filled record

NAME is an interface name (TQ...) or a wire type; the rules bind its memory
type, so that every interface name and every member held in that memory
follows them. By default a release nulls each released pointer and zeroes
each released count, a copy of an unknown tag copies its bytes, and a null
source empties the destination.
"""

from .syntax import Decl


class Note(Decl):
    def __init__(self, kind, name, path, line):
        super().__init__("note", name, path, line)
        self.kind = kind           # release or copy
        self.rules = []            # [(rule, args...)]


RELEASE_RULES = ("zero", "tag", "set", "hand")
COPY_RULES = ("hand", "capacity", "keep", "unknown")


def parse_path(p):
    """member{.member|[N]} as C text."""
    out = p.ident()
    while p.peek()[1] in (".", "["):
        if p.next()[1] == ".":
            out += "." + p.ident()
        else:
            out += f"[{p.value()}]"
            p.expect("]")
    return out


def parse_note(p):
    kind, line = p.next()[1], p.peek()[2]
    note = Note(kind, p.ident(), p.path, line)
    p.expect(":")
    while True:
        word = p.ident()
        if kind == "release" and word == "set":
            path = parse_path(p)
            p.expect("=")
            note.rules.append(("set", path, p.value()))
        elif kind == "release" and word in ("zero", "tag", "hand"):
            note.rules.append((word,))
        elif kind == "release" and p.peek()[1] == "when":
            p.next()
            member = p.ident()
            if p.ident() != "is":
                p.i -= 1
                p.error("expected 'is'")
            note.rules.append(("when", word, member, p.value()))
        elif kind == "release" and p.peek()[1] == "not":
            p.next()
            if p.ident() != "owned":
                p.i -= 1
                p.error("expected 'owned'")
            note.rules.append(("unowned", word))
        elif kind == "copy" and word in ("capacity", "unknown"):
            note.rules.append((word, p.value()))
        elif kind == "copy" and word in ("hand", "keep"):
            note.rules.append((word,))
        elif kind == "copy" and word == "empty":
            if p.ident() != "as":
                p.i -= 1
                p.error("expected 'as'")
            note.rules.append(("empty", p.value()))
        elif kind == "copy" and p.peek()[1] == "present":
            p.next()
            note.rules.append(("present", word))
        else:
            p.i -= 1
            p.error(f"unknown {kind} rule {word!r}")
        if p.peek()[1] != ",":
            break
        p.next()
    p.expect(";")
    return note
