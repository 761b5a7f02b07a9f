"""The public headers as a C host sees them: each one, hand-written or
generated, compiles on its own as strict C99 (gcc -std=c99 -pedantic-errors)
and as C++, and tq/tq.h, "everything libtq offers", includes every one of
them (read off the compiler's own list of the files it included)."""

import glob
import os
import subprocess
import sys
import tempfile
import unittest

CC = sys.argv.pop(1) if len(sys.argv) > 1 else "gcc"
CXX = sys.argv.pop(1) if len(sys.argv) > 1 else "g++"
INCLUDE = sys.argv.pop(1) if len(sys.argv) > 1 else "include"
GEN_INCLUDE = sys.argv.pop(1) if len(sys.argv) > 1 else "build/gen/include"

C_FLAGS = ["-std=c99", "-pedantic-errors", "-Wall", "-Wextra", "-Werror"]
CXX_FLAGS = ["-std=c++20", "-pedantic-errors", "-Wall", "-Wextra", "-Werror"]


def public_headers():
    """Include names ("tq/xdr.h", "tq/gen/base.h", ...) of every public header."""
    names = []
    for root, pattern in ((INCLUDE, "tq/*.h"), (GEN_INCLUDE, "tq/gen/*.h")):
        for path in sorted(glob.glob(os.path.join(root, pattern))):
            names.append(os.path.relpath(path, root))
    return names


def compile_unit(compiler, flags, text, suffix, extra=()):
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "unit" + suffix)
        with open(src, "w") as f:
            f.write(text)
        return subprocess.run([compiler, *flags, "-I", INCLUDE, "-I", GEN_INCLUDE, *extra, src],
                              capture_output=True, text=True)


class Headers(unittest.TestCase):
    def setUp(self):
        self.headers = public_headers()
        self.assertIn("tq/tq.h", self.headers)
        self.assertTrue(any(h.startswith("tq/gen/") for h in self.headers))

    def test_each_header_compiles_alone(self):
        for h in self.headers:
            # The declaration keeps a header that declares nothing from
            # being an empty unit.
            unit = f'#include "{h}"\ntypedef int tq_header_check;\n'
            for compiler, flags, suffix in ((CC, C_FLAGS, ".c"), (CXX, CXX_FLAGS, ".cpp")):
                with self.subTest(header=h, language=suffix):
                    run = compile_unit(compiler, flags + ["-fsyntax-only"], unit, suffix)
                    self.assertEqual(run.returncode, 0, run.stderr)

    def test_tq_h_includes_every_public_header(self):
        run = compile_unit(CC, C_FLAGS + ["-M"], '#include "tq/tq.h"\n', ".c")
        self.assertEqual(run.returncode, 0, run.stderr)
        included = {os.path.realpath(p) for p in run.stdout.replace("\\\n", " ").split()[1:]}
        missing = []
        for h in self.headers:
            root = GEN_INCLUDE if h.startswith("tq/gen/") else INCLUDE
            if h != "tq/tq.h" and os.path.realpath(os.path.join(root, h)) not in included:
                missing.append(h)
        self.assertEqual(missing, [])


if __name__ == "__main__":
    unittest.main()
