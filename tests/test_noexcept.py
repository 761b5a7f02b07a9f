"""No C++ exception leaves the C interface: every function with C language
linkage that the library declares or defines is noexcept, read off the
compiler's own view of each library source (clang-query over the build's
compile_commands.json). Public headers declare the interface TQ_NOEXCEPT,
so a definition without noexcept no longer compiles; this also covers the
C-linkage functions that no header declares."""

import json
import os
import subprocess
import sys
import unittest

QUERY = sys.argv.pop(1) if len(sys.argv) > 1 else "clang-query"
BUILD = sys.argv.pop(1) if len(sys.argv) > 1 else "build"
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

MATCHER = ("functionDecl(isExternC(), unless(isNoThrow()), "
           "unless(isExpansionInSystemHeader()))")


def ours(path):
    """A library source or header: the source tree and the generated headers,
    not tests, benchmarks or examples."""
    path = os.path.realpath(path)
    gen = os.path.realpath(os.path.join(BUILD, "gen"))
    if path.startswith(gen + os.sep):
        return True
    if not path.startswith(SOURCE + os.sep):
        return False
    top = os.path.relpath(path, SOURCE).split(os.sep)[0]
    return top not in ("tests", "bench", "examples") and not top.startswith("build")


class Noexcept(unittest.TestCase):
    def test_every_c_linkage_function_is_noexcept(self):
        with open(os.path.join(BUILD, "compile_commands.json")) as f:
            units = sorted({e["file"] for e in json.load(f)
                            if e["file"].endswith(".cpp") and ours(e["file"])})
        self.assertTrue(units)
        run = subprocess.run([QUERY, "-p", BUILD, *units, "-c", "set output diag", "-c",
                              "match " + MATCHER], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr[-2000:])
        self.assertIn("match", run.stdout)      # the query ran over the units
        found = set()
        for line in run.stdout.splitlines():
            if "binds here" in line:
                where = line.split(": note:")[0]
                if ours(where.split(":")[0]):
                    found.add(os.path.relpath(where, SOURCE))
        self.assertEqual(sorted(found), [], "C-linkage functions without noexcept")


if __name__ == "__main__":
    unittest.main()
