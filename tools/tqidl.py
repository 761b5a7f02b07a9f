#!/usr/bin/env python3
"""Wire type generator.

Reads IDL files written in the style of the ONC RPC .x language and emits,
from that one description:

  include/tq/gen/<stem>.h    C structures and codec prototypes
  src/<stem>_xdr.c           the codecs
  oracle/tq_wire.x           an rpcgen description with the same wire form
  oracle/oracle_table.c      type table of the rpcgen oracle program
  test/<stem>_fill.cpp       random-value fillers for the round-trip tests
  test/fill_table.cpp        their table
  test/message_layouts.[ch]  the message layout of each call and direction
                             by protocol version
  fuzz/message_codecs.[ch]   the codecs of every message layout, then of
                             every other type, by name

The language (see idl/base.x and idl/value.x for examples):

  const NAME = 256;
  typedef <member>;                      a named type with its own codec
  struct NAME { <member>; ... };
  union NAME switch (unsigned int tag) { case 1: case 2: <member>; ...
                                         default: void; };
  extern <declaration>                   the codec is written by hand; the
                                         IDL still gives the wire form
  extern(codec, fill) <declaration>      what is written by hand: the codec
                                         (library), the random filler
                                         (tests/support), or both; plain
                                         extern is extern(codec)
  struct NAME { ... } as OTHER;          (also union) this wire form held in
                                         memory as OTHER: the C type is
                                         OTHER, whose members the generated
                                         codec and filler use by name
  typedef ELEMENT NAME<> as OTHER;       a list held as the list OTHER,
                                         whose elements have the same
                                         memory type (character arrays of
                                         one size are one memory type)
  struct NAME codec CODEC { ... };       the C type NAME (also CODEC) whose
                                         codec is xdr_CODEC, the name it has
                                         on the wire and in the tables
  union NAME switch (...) natural { };   the arms follow the tag at their
                                         own alignment, not at the next
                                         8-byte boundary
  message ...                            request and reply layouts of a
                                         call, below
  struct NAME layouts(...) { ... };      (also union) every layout of a
                                         structure, below

  A type is declared before it is used, except that an optional member
  (*name) or a list may point to a struct or union declared later in the
  same file (or to its own): recursive types such as trees. Such types are
  declared ahead in the header and named "struct NAME" in the rpcgen
  description; one held as another is declared ahead as its holder, which
  must then be declared ahead too (or come from another file).

  <member> is [guarded] TYPE DECLARATOR with DECLARATOR one of
    name              one value of TYPE
    *name             optional: presence flag, then the value
    name[N]           opaque: N fixed bytes; string: an N-byte array sent as
                      a counted text (string name[N]<M>); other types: N
                      values in place
    len:name<N>       variable: opaque gives counted bytes (length member
                      len, pointer member name), string a text pointer
                      (no len), other types a counted list; <> has no bound
  "guarded" brackets counted bytes by the two binary-payload guards.
  "memory" before a struct member keeps it in memory only: it is not sent,
  free mode releases what it holds (whatever its length: its bound is not
  checked), the filler leaves it zero and rpcgen does not see it (a wire
  form that omits a member of its memory form).
  "interface" before a struct member keeps it in memory only and out of
  every codec: no mode touches it (decode into zero-filled records; the
  interface's release routines own it), the filler leaves it zero and
  rpcgen does not see it.
  A typedef of a variable list gets the members `count` and `items`.
  A typedef whose name starts with "TQ" names a type of the interface layout
  (typedef TqByteList TQByteList;): a C name only, with no codec of its own.
  Union arms that name the same member share it: one C member (of one memory
  type), coded by the arm of the tag; the random filler uses the first such
  arm only, so a shared member may hold alternative wire forms whose tag the
  codec rewrites.

Messages. One declaration gives every layout of a call's request (In) or
reply (Out), each a struct with the codec xdr_<name>:

  message TqGetEntry In layouts(first, 2, 4, 6, 8, 11, 12) {
      control;                               the control block of the layout
      string schema<31> | 8: string schema<255>;
      string entryId<16> | 4: TqEntryIdList entryId;
      4: unsigned int setOption;             present from layout 4 on
      TqStatisticsList statistics | 3: void; absent from layout 3 on
      status;                                the status list of the layout
  } as OTHER;                                optional, below

  A member may stand at two places whose layouts do not overlap (a member
  that moves at a layout), and a form may change only its signedness.
  "parallel" before a row marks a list of one element per object asked for:
  every such list of a layout holds as many elements as the first, or none
  (a result not asked for); a message whose lists disagree is refused in
  encode and decode mode.

  Layout N is named <call>N<direction> (TqGetEntry4In); "first" is the
  call's first layout, named without a number (TqGetEntryIn), which follows
  the rules of protocol version 1 unless "first at N" says otherwise;
  "first named NAME" gives it another name. A member takes, in each layout,
  the last form whose number is not above the layout's; a form may change
  only at a number that is one of the layouts. "control" is the member
  `control` of the newest control block not above the layout (TqControlStruct
  for 1, 2 for 2 to 5, 6 for 6 to 10, 11, 12 from 12); "status" the member
  `status`, TqStatusList below layout 6 and TqStatusList6 from 6; both stand
  where they are written, so members may follow the status list. "as OTHER"
  holds each layout in the memory of the same layout of the message OTHER
  (same direction), whose members must begin with this one's: the layout
  codes a prefix of the shared structure. Message codecs fail on a null
  stream or object.

  "text NAME" is a text whose kind follows the direction: an unbounded
  string in a request, a counted text (TqTextString) in a reply.
  "layouts(...) also CALL2" makes the layouts the messages of CALL2 too (one
  reply of two calls); "message CALL DIR uses OTHER [from N];" gives a call
  the messages of another call's family (a generic message) from protocol
  version N on. Both feed the table of layouts by call, direction and
  protocol version (test/message_layouts.c), the version rule as data.

Struct and union families. One declaration gives every layout of a
structure, in the same notation as messages (without control and status):

  struct TqCharLimitsStruct layouts(first, 2, 8 as 14, 14) {
      unsigned int number1;
      2: unsigned int number2;               present from layout 2 on
      TqNameType name | 8: TqNameType8 name; another form from layout 8 on
  };
  union TqPick switch (unsigned int kind) layouts(first, 3, 8) {
  case 0: void;
  case 1: TqLimit limit | 3: TqLimit3 limit;  the arm changes kind at 3
  case 2: int old | 3: void;              data before 3, none from 3 on
  case 5: 8: unsigned int number;         refused before layout 8
  };

  Layout N is named <name>N, "first" <name> ("first at N", "first named
  NAME" as for messages). "N as M" holds layout N in the memory of layout M
  of the same family: the C type is M's, whose first members (for a union:
  whose arms) must be N's, of the same memory; such a layout is declared
  after the others. A family has generated codecs only, and a union family
  no default arm: a tag no form of a layout gives is refused by it.

The generator itself is the package tools/idlgen (parser, model and one
emitter per output); this script runs it. Every output is rewritten only
when its text changed, and --stamp names a file touched on every run (the
build's record that the outputs are up to date).

Python 3 standard library only.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from idlgen import IdlError, Model, generate  # noqa: E402


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="output directory")
    ap.add_argument("--stamp", help="file touched once the outputs are up to date")
    ap.add_argument("--convert", action="append",
                    help="conversion table (tools/idlgen/emit_convert.py); may be given more than once")
    ap.add_argument("idl", nargs="*", help="IDL files")
    args = ap.parse_args(argv)
    try:
        model = Model(sorted(args.idl))
    except IdlError as e:
        print(f"tqidl: {e}", file=sys.stderr)
        return 1
    try:
        generate(model, args.out, args.convert)
    except IdlError as e:
        print(f"tqidl: {e}", file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, "a"):
            pass
        os.utime(args.stamp)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
