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
                                      "Tq_xdr_string(xdrs, &objp->t, 256)", "Tq_xdr_opaque(xdrs, objp->n, 31)")]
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
        self.assertIn("int xdr_H(XDR *xdrs, H *objp);", tqidl.emit_header(m, stem, decls))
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
        self.assertIn("int xdr_TqBuf6(XDR *xdrs, TqBuf6 *objp);", h)
        self.assertNotIn("struct TqBuf6", h)
        c = tqidl.emit_codecs(m, stem, decls)
        buf6 = c[c.index("int xdr_TqBuf6("):]
        self.assertIn("tq_xdr_array(xdrs, (char **)&objp->bytes, &objp->length", buf6)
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
        ]
        for text, words in cases:
            with self.subTest(text=text):
                self.rejects(text, words)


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
                        + tqidl.emit_rpcgen(model_of(HELD)))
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
