"""Tests of the wire type generator: the language, its checks, and that
rpcgen accepts the description it writes."""

import os
import shutil
import subprocess
import tempfile
import unittest

import tqidl

UNION = """
struct TqBuf { guarded opaque length:bytes<>; };
union TqLoc switch (unsigned int locType) {
case 0: void;
case 1: case 3: string fileName<>;
case 2: TqBuf buf;
};
union TqOpen switch (int tag) {
case 1: int number;
default: void;
};
"""

# An older wire form held in the memory of the newer one, with a hand-written
# codec and filler, and a union whose arms share one member.
HELD = """
struct TqBuf8 { guarded opaque length:bytes<>; };
struct TqBuf6 { unsigned char length:bytes<>; } as TqBuf8;
extern(codec, fill) struct TqPlace6 { unsigned int kind; TqBuf6 buf; } as TqBuf8;
union TqPick switch (unsigned int type) {
case 0: void;
case 2: TqBuf6 *buf;
case 3: int number;
case 7: TqBuf8 *buf;
};
"""

# A tree: pointers to types declared later in the file and to its own type.
RECURSIVE = """
struct TqPair { TqTree *left; TqTree *right; };
union TqTree switch (unsigned int op) {
case 0: void;
case 1: TqPair pair;
case 2: TqTree *inner;
case 3: TqLeaf *leaf;
};
struct TqLeaf { unsigned int n; TqTree *back; };
"""

# Messages over stand-ins for the control blocks and status lists; the status
# list before layout 6 is held as the one of layout 6, without one member on
# the wire.
MESSAGES = """
struct TqControlStruct { int a; };
struct TqControlStruct2 { int a; };
struct TqControlStruct6 { int a; };
struct TqControlStruct11 { int a; };
struct TqControlStruct12 { int a; };
struct TqStatusStruct6 { unsigned int type; string text<>; string note<>; };
typedef TqStatusStruct6 TqStatusList6<>;
struct TqStatusStruct { unsigned int type; string text<256>; memory string note<256>; } as TqStatusStruct6;
typedef TqStatusStruct TqStatusList<> as TqStatusList6;
typedef opaque TqId[16];
typedef TqId TqIdList<>;

message TqGet Out layouts(first, 2, 6, 11, 12) { control; TqIdList ids; status; };
message TqFind In layouts(first, 2, 4, 6, 8) {
    control;
    string name<31> | 8: string name<255>;
    string id<16> | 4: TqIdList id;
    TqIdList old | 6: void;
    4: unsigned int option;
};
message TqPair Out layouts(15) { control; TqStatusList6 first; TqStatusList6 second; int after; };
message TqNameMask In layouts(first, 6) { control; string name<31>; unsigned int mask; };
message TqNameOnly In layouts(first, 6) { control; string name<31>; } as TqNameMask;
message TqTime In layouts(first named TqTimeOnly, 2) { control; int changedSince; };
message TqLater Out layouts(first at 6, 11) { control; status; };
"""


def model_of(text):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "t.x")
        with open(path, "w") as f:
            f.write(text)
        return tqidl.Model([path])


def model_of_files(texts):
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for stem, text in texts.items():
            paths.append(os.path.join(d, stem + ".x"))
            with open(paths[-1], "w") as f:
                f.write(text)
        return tqidl.Model(sorted(paths))


def codecs_of(text):
    m = model_of(text)
    stem, _, decls = m.files[0]
    return tqidl.emit_codecs(m, stem, decls)


class Language(unittest.TestCase):
    def test_union_labels_share_an_arm_and_unknown_tags_fail(self):
        c = codecs_of(UNION)
        loc = c[c.index("int xdr_TqLoc("):c.index("int xdr_TqOpen(")]
        self.assertIn("case 1:\ncase 3:", loc.replace("    ", ""))
        self.assertIn("default:\n        return 0;", loc)
        opened = c[c.index("int xdr_TqOpen("):]
        self.assertIn("default:\n        break;", opened)

    def test_guarded_bytes_are_bracketed(self):
        c = codecs_of(UNION)
        buf = c[c.index("int xdr_TqBuf("):c.index("int xdr_TqLoc(")]
        on, call, off = (buf.index(s) for s in ("xdr_TqsGuardOpaqueOn", "Tq_xdr_bytes", "xdr_TqsGuardOpaqueOff"))
        self.assertLess(on, call)
        self.assertLess(call, off)

    def test_members_are_coded_in_declaration_order(self):
        c = codecs_of("struct S { int b; unsigned int a; string t<256>; opaque n[31]; };")
        order = [c.index(s) for s in ("tq_xdr_int(xdrs, &objp->b)", "tq_xdr_u_int(xdrs, &objp->a)",
                                      "Tq_xdr_string(xdrs, &objp->t, tq_text_bound(xdrs, 256))", "Tq_xdr_opaque(xdrs, objp->n, 31)")]
        self.assertEqual(order, sorted(order))

    def test_list_typedef_gets_count_and_items(self):
        m = model_of("typedef unsigned int L<>;")
        h = tqidl.emit_header(m, "t", m.files[0][2])
        self.assertIn("unsigned int count;", h)
        self.assertIn("unsigned int *items;", h)

    def test_union_storage_is_8_byte_aligned(self):
        m = model_of("union U switch (unsigned int t) { case 1: int a; };")
        self.assertIn("aligned(8)", tqidl.emit_header(m, "t", m.files[0][2]))

    def test_hand_written_codec_is_declared_not_defined(self):
        m = model_of("extern struct H { int a; }; struct S { H h; };")
        stem, _, decls = m.files[0]
        self.assertIn("int xdr_H(XDR *xdrs, H *objp) TQ_NOEXCEPT;", tqidl.emit_header(m, stem, decls))
        c = tqidl.emit_codecs(m, stem, decls)
        self.assertNotIn("int xdr_H(", c)
        self.assertIn("xdr_H(xdrs, &objp->h)", c)


    def test_interface_names_have_no_codec(self):
        m = model_of("struct TqBytes { int a; }; typedef TqBytes TQBytes; struct S { TQBytes b; };")
        stem, _, decls = m.files[0]
        h = tqidl.emit_header(m, stem, decls)
        self.assertIn("typedef TqBytes TQBytes;", h)
        self.assertNotIn("xdr_TQBytes(XDR", h)
        self.assertIn("xdr_TqBytes(xdrs, &objp->b)", tqidl.emit_codecs(m, stem, decls))
        self.assertNotIn("TQBytes", tqidl.emit_rpcgen(m))

    def test_extern_names_what_is_hand_written(self):
        m = model_of("extern(codec, fill) struct A { int a; }; extern(fill) struct B { int b; };"
                     " extern struct C { int c; };")
        stem, _, decls = m.files[0]
        c, fill = tqidl.emit_codecs(m, stem, decls), tqidl.emit_fill(m, stem, decls)
        self.assertNotIn("int xdr_A(", c)
        self.assertIn("int xdr_B(", c)
        self.assertNotIn("int xdr_C(", c)
        self.assertNotIn("void tqfill_A(", fill)
        self.assertNotIn("void tqfill_B(", fill)
        self.assertIn("void tqfill_C(", fill)
        table = tqidl.emit_fill_table(m)          # hand-written fillers still listed
        self.assertIn("tqfill_A(f", table)
        self.assertIn("tqfill_B(f", table)

    def test_a_wire_form_held_as_another_type(self):
        m = model_of(HELD)
        stem, _, decls = m.files[0]
        h = tqidl.emit_header(m, stem, decls)
        self.assertIn("typedef TqBuf8 TqBuf6;", h)
        self.assertIn("int xdr_TqBuf6(XDR *xdrs, TqBuf6 *objp) TQ_NOEXCEPT;", h)
        self.assertNotIn("struct TqBuf6", h)
        c = tqidl.emit_codecs(m, stem, decls)
        buf6 = c[c.index("int xdr_TqBuf6("):]
        self.assertIn("tq_xdr_plain_array(xdrs, (char **)&objp->bytes, &objp->length", buf6)
        x = tqidl.emit_rpcgen(m)
        self.assertIn("struct TqBuf6 {\n    unsigned char bytes<>;\n};", x)
        self.assertIn("TqBuf6 buf;", x)

    def test_arms_sharing_a_member(self):
        m = model_of(HELD)
        stem, _, decls = m.files[0]
        h = tqidl.emit_header(m, stem, decls)
        pick = h[h.index("typedef struct TqPick"):]
        self.assertEqual(pick.count("*buf;"), 1)
        c = tqidl.emit_codecs(m, stem, decls)
        self.assertIn("sizeof(*objp->u.buf), (xdrproc_t)xdr_TqBuf6)", c)
        self.assertIn("sizeof(*objp->u.buf), (xdrproc_t)xdr_TqBuf8)", c)
        x = tqidl.emit_rpcgen(m)
        self.assertIn("case 2: TqBuf6 *buf;", x)
        self.assertIn("case 7: TqBuf8 *buf_7;", x)
        fill = tqidl.emit_fill(m, stem, decls)
        self.assertIn("f.pick(3)", fill)         # 0, 2, 3: the shared member by its first arm
        self.assertNotIn("one_of({7})", fill)

    def test_rpcgen_declares_a_file_after_the_files_it_uses(self):
        m = model_of_files({"a": "struct A { B b; C c; };", "b": "struct B { C c; };",
                            "c": "struct C { int x; };"})
        x = tqidl.emit_rpcgen(m)
        self.assertLess(x.index("struct C {"), x.index("struct B {"))
        self.assertLess(x.index("struct B {"), x.index("struct A {"))
        with self.assertRaises(tqidl.IdlError) as e:
            model_of_files({"a": "struct A { int x; }; struct A2 { B b; };", "b": "struct B { A a; };"})
        self.assertIn("in a circle", str(e.exception))

    def test_pointers_may_lead_to_types_declared_later(self):
        m = model_of(RECURSIVE)
        stem, _, decls = m.files[0]
        h = tqidl.emit_header(m, stem, decls)
        for name in ("TqTree", "TqLeaf"):
            self.assertLess(h.index(f"typedef struct {name} {name};"), h.index("typedef struct TqPair {"))
        self.assertNotIn("typedef struct TqPair TqPair;", h)
        x = tqidl.emit_rpcgen(m)
        self.assertIn("struct TqTree *left;", x)
        self.assertIn("case 3: struct TqLeaf *leaf;", x)

    def test_scalar_typedefs_and_members_that_own_nothing(self):
        m = model_of("typedef unsigned int Id; typedef Id Id2; extern typedef int Hand;"
                     " struct P { Id a; Id2 b; Hand h; opaque n[4]; string t<>; int z; };"
                     " struct Q { int a; int b; };")
        stem, _, decls = m.files[0]
        c = tqidl.emit_codecs(m, stem, decls)
        p = c[c.index("int xdr_P("):c.index("int xdr_Q(")]
        # a typedef of a scalar calls the primitive; a hand-written one its codec
        self.assertIn("tq_xdr_u_int(xdrs, &objp->a)", p)
        self.assertIn("tq_xdr_u_int(xdrs, &objp->b)", p)
        self.assertIn("xdr_Hand(xdrs, &objp->h)", p)
        # free mode skips what owns nothing, and only that
        self.assertIn("if (xdrs->mode != XDR_FREE) {\n        if (!tq_xdr_u_int(xdrs, &objp->a))", p)
        self.assertIn("\n    if (!xdr_Hand(xdrs, &objp->h))", p)
        self.assertIn("if (xdrs->mode != XDR_FREE) {\n        if (!Tq_xdr_opaque(xdrs, objp->n, 4))", p)
        self.assertIn("\n    if (!Tq_xdr_string(xdrs, &objp->t, ~0u))", p)
        self.assertIn("if (xdrs->mode != XDR_FREE) {\n        if (!tq_xdr_int(xdrs, &objp->z))",
                      p[p.index("Tq_xdr_string"):])
        q = c[c.index("int xdr_Q("):]
        self.assertIn("if (xdrs == NULL)\n        return 0;\n    if (xdrs->mode != XDR_FREE) {", q)

    def test_messages_expand_to_one_struct_per_layout(self):
        m = model_of(MESSAGES)
        form = lambda name: [(x.name, x.type, x.kind) for x in m.types[name].members]
        self.assertEqual(form("TqGetOut"), [("control", "TqControlStruct", "one"), ("ids", "TqIdList", "one"),
                                            ("status", "TqStatusList", "one")])
        self.assertEqual([form(f"TqGet{n}Out")[0][1] for n in (2, 6, 11, 12)],
                         ["TqControlStruct2", "TqControlStruct6", "TqControlStruct11", "TqControlStruct12"])
        self.assertEqual([form(f"TqGet{n}Out")[2][1] for n in (2, 6)], ["TqStatusList", "TqStatusList6"])
        # forms by layout, members present from and absent from a layout
        self.assertEqual([x[0] for x in form("TqFindIn")], ["control", "name", "id", "old"])
        self.assertEqual(form("TqFind4In")[0][1], "TqControlStruct2")
        self.assertEqual([x[1:] for x in form("TqFind4In")[2:]], [("TqIdList", "one"), ("TqIdList", "one"),
                                                                  ("unsigned int", "one")])
        self.assertEqual([x[0] for x in form("TqFind6In")], ["control", "name", "id", "option"])
        self.assertEqual([m.types[n].members[1].bound for n in ("TqFind6In", "TqFind8In")], [31, 255])
        # members after a status list; first layouts of another generation or name
        self.assertEqual([x[0] for x in form("TqPair15Out")], ["control", "first", "second", "after"])
        self.assertEqual(form("TqTimeOnly")[0][1], "TqControlStruct")
        self.assertIn("TqTime2In", m.types)
        self.assertEqual([form(n)[0][1] for n in ("TqLaterOut", "TqLater11Out")],
                         ["TqControlStruct6", "TqControlStruct11"])
        self.assertEqual(form("TqLaterOut")[1][1], "TqStatusList6")

    def test_message_header_codec_and_prefix_layouts(self):
        m = model_of(MESSAGES)
        stem, _, decls = m.files[0]
        h = tqidl.emit_header(m, stem, decls)
        self.assertIn("/* Find request, layout 4: protocol versions 4 to 5. */", h)
        self.assertIn("/* Get reply, layout 12: protocol versions 12 to 17. */", h)
        self.assertIn("typedef TqNameMask6In TqNameOnly6In;", h)
        self.assertIn("TQ_API int xdr_TqTimeOnly(XDR *xdrs, TqTimeOnly *objp) TQ_NOEXCEPT;", h)
        c = tqidl.emit_codecs(m, stem, decls)
        only = c[c.index("int xdr_TqNameOnly6In("):c.index("int xdr_TqTimeOnly(")]
        self.assertIn("if (xdrs == NULL || objp == NULL)", only)
        self.assertIn("Tq_xdr_string(xdrs, &objp->name, tq_text_bound(xdrs, 31))", only)
        self.assertNotIn("mask", only)
        table = tqidl.emit_message_codecs(m)
        self.assertIn('{"TqFind8In", sizeof(TqFind8In), (xdrproc_t)xdr_TqFind8In},', table)
        self.assertNotIn('"TqIdList"', table)

    def test_memory_only_members_and_held_lists(self):
        m = model_of(MESSAGES)
        stem, _, decls = m.files[0]
        h = tqidl.emit_header(m, stem, decls)
        self.assertIn("typedef TqStatusStruct6 TqStatusStruct;", h)
        self.assertIn("typedef TqStatusList6 TqStatusList;", h)
        c = tqidl.emit_codecs(m, stem, decls)
        old = c[c.index("int xdr_TqStatusStruct("):c.index("int xdr_TqStatusList(")]
        self.assertIn("if (xdrs->mode == XDR_FREE) {\n        if (!Tq_xdr_string(xdrs, &objp->note, ~0u))",
                      old)
        self.assertIn("sizeof(*objp->items), (xdrproc_t)xdr_TqStatusStruct)",
                      c[c.index("int xdr_TqStatusList("):])
        x = tqidl.emit_rpcgen(m)
        self.assertIn("struct TqStatusStruct {\n    unsigned int type;\n    string text<256>;\n};", x)
        fill = tqidl.emit_fill(m, stem, decls)
        old = fill[fill.index("void tqfill_TqStatusStruct("):fill.index("void tqfill_TqStatusList(")]
        self.assertNotIn("note", old)


class Checks(unittest.TestCase):
    def rejects(self, text, words):
        with self.assertRaises(tqidl.IdlError) as e:
            model_of(text)
        self.assertIn(words, str(e.exception))

    def test_errors(self):
        cases = [
            ("struct S { Missing m; };", "unknown type"),
            ("struct S { opaque data<>; };", "needs a length name"),
            ("struct S { string s; };", "string s<>"),
            ("struct S { guarded int a; };", "only counted bytes"),
            ("union U switch (unsigned int t) { case 1: int a; case 1: int b; };", "case 1 twice"),
            ("union U switch (unsigned int t) { case 1: opaque n:b<>; };", "cannot hold counted"),
            ("struct S { int a; }; struct S { int b; };", "declared twice"),
            ("struct S { int a }", "expected ';'"),
            ("extern(codec, text) struct S { int a; };", "codec or fill"),
            ("struct S { int a; } as Missing;", "unknown type Missing"),
            ("struct S { int a; } as S;", "held as itself"),
            ("typedef int T; typedef T U as T;", "only a struct or union"),
            ("union U switch (unsigned int t) { case 1: int a; case 2: unsigned int a; };",
             "one memory type"),
            ("struct A { B b; }; struct B { int x; };", "before its declaration"),
            ("struct A { A a; };", "before its declaration"),
            ("struct A { L *l; }; typedef int L<>;", "before its declaration"),
        ]
        for text, words in cases:
            with self.subTest(text=text):
                self.rejects(text, words)

    def test_message_errors(self):
        base = MESSAGES.split("message")[0]
        cases = [
            ("message TqA Up layouts(1) { control; };", "In (a request) or Out"),
            ("message TqA In layouts(2, first) { control; };", "only the first layout"),
            ("message TqA In layouts(6, 2) { control; };", "ascending order"),
            ("message TqA In layouts(first, 6) { control; 4: int x; };", "changes at 4, which is not one"),
            ("message TqA In layouts(first, 6, 8) { int x | 8: int y | 6: int z; };", "ascending layouts"),
            ("message TqA In layouts(first, 6) { int x | int y; };", "after '|'"),
            ("message TqA In layouts(first, 6) { control; int control; };", "holds control twice"),
            ("message TqA In layouts(first) { control; int b; }; message TqB In layouts(first) { control; int a; } as TqA;",
             "are not the first members of TqAIn"),
            ("message TqB In layouts(first, 2) { control; } as TqNameMask;", "which has no such layout"),
            ("extern message TqA In layouts(first) { control; };", "generated codecs only"),
            ("struct S { int a; memory int b; }; union U switch (int t) { case 1: memory int b; };",
             "only a struct member"),
            ("struct E { int a; }; typedef E L<> as TqIdList;", "not a list of the same memory type"),
        ]
        for text, words in cases:
            with self.subTest(text=text):
                self.rejects(base + text, words)


@unittest.skipUnless(shutil.which("rpcgen"), "rpcgen is not installed")
class Rpcgen(unittest.TestCase):
    def test_rpcgen_accepts_the_description_of_every_idl_file(self):
        idl = os.path.join(os.path.dirname(__file__), "..", "idl")
        files = sorted(os.path.join(idl, f) for f in os.listdir(idl) if f.endswith(".x"))
        m = tqidl.Model(files + [])
        with tempfile.TemporaryDirectory() as d:
            x = os.path.join(d, "w.x")
            with open(x, "w") as f:
                f.write(tqidl.emit_rpcgen(m) + tqidl.emit_rpcgen(model_of(UNION))
                        + tqidl.emit_rpcgen(model_of(HELD)) + tqidl.emit_rpcgen(model_of(RECURSIVE)))
            r = subprocess.run(["rpcgen", "-h", "-o", os.path.join(d, "w.h"), x],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            # rpcgen leaves unknown and misordered types to the C compiler.
            cc, flags = shutil.which("cc"), subprocess.run(
                ["pkg-config", "--cflags", "libtirpc"], capture_output=True, text=True)
            if cc and flags.returncode == 0:
                r = subprocess.run([cc, "-fsyntax-only", "-x", "c", *flags.stdout.split(),
                                    os.path.join(d, "w.h")], capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
