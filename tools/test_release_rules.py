"""Tests of the release and copy walks (emit_release, emit_copy) and of the
rules the IDL gives them (notes.py)."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import idlgen  # noqa: E402
from idlgen.emit_copy import emit_copy  # noqa: E402
from idlgen.emit_release import emit_release  # noqa: E402
from test_tqidl import model_of  # noqa: E402

RULES = """
const BAD = 7;
const TQ_MSG_NO_MEMORY = 300;
typedef unsigned char TqBoolean;
struct Leaf {
    string text<>;
    opaque len:bytes<>;
};
union Pick switch (unsigned int kind) {
case 0: void;
case 1: string name<>;
case 2: Leaf *leaf;
};
struct Rec {
    unsigned int mode;
    unsigned int idCount:ids<>;
    Pick pick;
    Leaf leafCount:leaves<>;
    char server[8];
    Leaf *borrowed;
    Leaf *always;
};
typedef Leaf TQLeaf;
typedef Pick TQPick;
typedef Rec TQRec;
typedef unsigned int Ids<>;
typedef Ids TQIds;

release TQRec: ids when mode is 2, set server[0] = 0, borrowed not owned;
release TQPick: tag;
release TQLeaf: zero;
copy TQPick: unknown BAD;
copy TQIds: capacity 10, keep;
copy TQRec: always present;
"""


def function(text, name):
    """The text of the C function name in text."""
    start = text.index(f" {name}(")
    while text[text.index("\n", start) - 1] == ";":      # a declaration
        start = text.index(f" {name}(", start + 1)
    start = text.rindex("\n", 0, start) + 1
    return text[start:text.index("\n}\n", start) + 3]


class Walks(unittest.TestCase):
    def test_rules_shape_the_routines(self):
        m = model_of(RULES)
        rel, cp = emit_release(m), emit_copy(m)
        rec = function(rel, "tq_release_Rec")
        self.assertIn("if (p->mode == 2) {", rec)
        self.assertIn("tq_release_Pick(&p->pick);", rec)
        self.assertIn("p->leaves = NULL;", rec)
        self.assertNotIn("server", rec)             # an inline array owns nothing
        self.assertIn("p->server[0] = 0;", function(rel, "FreeTQRec"))
        self.assertIn("p->kind = 0;", function(rel, "FreeTQPick"))
        self.assertIn("memset(p, 0, sizeof *p);", function(rel, "FreeTQLeaf"))
        pick = function(cp, "tq_copy_Pick")
        self.assertIn("r = BAD;", pick)
        self.assertIn("tq_release_Pick(d);", pick)
        ids = function(cp, "tq_copy_Ids")
        self.assertIn("(size_t)s->count / 10 * 10 + 10", ids)
        keep = function(cp, "CopyTQIds")
        self.assertIn("if (destination == NULL || source == NULL)", keep)
        copy_rec = function(cp, "tq_copy_Rec")
        self.assertIn("if (s->mode == 2) {", copy_rec)
        # A block the record does not own is neither released nor copied;
        # an absent record that is always present is made empty.
        self.assertNotIn("borrowed", rec)
        self.assertNotIn("borrowed", copy_rec)
        self.assertIn("p->always = NULL;", rec)
        self.assertIn("if (s->always == NULL) {", copy_rec)

    def test_rule_errors(self):
        cases = [
            ("release TQNone: zero;", "unknown type TQNone"),
            ("struct S { int a; }; typedef S TQS; release TQS: spotless;", "unknown release rule"),
            ("struct S { int a; }; typedef S TQS; copy TQS: zero;", "unknown copy rule"),
            ("struct S { int a; }; typedef S TQS; release TQS: b when a is 2;", "no member"),
            ("struct S { int a; }; typedef S TQS; release TQS: b not owned;", "no member"),
            ("struct S { int a; }; typedef S TQS; release TQS: a not kept;", "expected 'owned'"),
        ]
        for text, words in cases:
            with self.subTest(text=text):
                with self.assertRaises(idlgen.IdlError) as e:
                    emit_release(model_of(text))
                self.assertIn(words, str(e.exception))

    @unittest.skipUnless(shutil.which("cc"), "no C compiler")
    def test_the_routines_compile(self):
        top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        with tempfile.TemporaryDirectory() as d:
            idlgen.generate(model_of(RULES), d)
            for src in ("release.c", "copy.c"):
                r = subprocess.run(["cc", "-std=c11", "-Wall", "-Wextra", "-Werror", "-fsyntax-only",
                                    "-I", os.path.join(d, "include"), "-I", os.path.join(d, "src"),
                                    "-I", os.path.join(top, "include"), os.path.join(d, "src", src)],
                                   capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
