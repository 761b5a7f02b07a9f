"""Symbol hygiene of the shared library, read off the built file.

- No exported name replaces a default symbol of the C library, the C++
  runtime, OpenSSL, ICU or zlib in the host process.
- Calls inside the library bind to its own definitions: no PLT or GOT
  relocation names a function that the library itself defines, so a host
  that loaded another library with the same names (libtirpc exports
  xdr_union, xdr_hyper, rpc_control, ...) cannot divert them.
- Every export is defined in the one version node TQ_1, so references
  that another library recorded against its own version of a name never
  bind to ours.
"""

import glob
import os
import subprocess
import sys
import unittest

LIB = sys.argv.pop(1) if len(sys.argv) > 1 else os.environ.get("TQ_LIB", "")

SYSTEM_LIBS = ["libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1",
               "libssl.so.3", "libcrypto.so.3", "libz.so.1"]
ICU_GLOB = "libicu*.so.72"
VERSION_NODE = "TQ_1"


def dynsyms(path, defined=True):
    args = ["nm", "-D", "--with-symbol-versions"] + (["--defined-only"] if defined else [])
    out = subprocess.run(args + [path], capture_output=True, text=True, check=True).stdout
    syms = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            syms[parts[2]] = parts[1]
    return syms


def default_names(path):
    """Names a link against path would bind to (default versions and unversioned)."""
    names = set()
    for full in dynsyms(path):
        if "@@" in full:
            names.add(full.split("@@")[0])
        elif "@" not in full:
            names.add(full)
    return names


def find_system(name):
    for d in ("/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu"):
        hits = glob.glob(os.path.join(d, name))
        if hits:
            return hits
    return []


class Symbols(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.exists(LIB), f"no library at {LIB!r}")
        self.ours = {n.split("@")[0] for n, kind in dynsyms(LIB).items() if kind in "TWDBRVi"}

    def test_no_export_replaces_a_system_library_symbol(self):
        libs = [p for n in SYSTEM_LIBS for p in find_system(n)] + find_system(ICU_GLOB)
        self.assertTrue(libs)
        clashes = {}
        for path in libs:
            hit = self.ours & default_names(path)
            if hit:
                clashes[os.path.basename(path)] = sorted(hit)
        self.assertEqual(clashes, {})

    def test_only_interface_names_are_exported(self):
        # C++ names of the implementation stay inside.
        mangled = sorted(n for n in self.ours if n.startswith("_Z"))
        self.assertEqual(mangled, [])

    def test_every_export_carries_the_version_node(self):
        unversioned = []
        for full, kind in dynsyms(LIB).items():
            if kind == "A":
                continue          # the version node's own definition
            name, _, version = full.partition("@@")
            if version != VERSION_NODE:
                unversioned.append(full)
        self.assertEqual(sorted(unversioned), [])
        out = subprocess.run(["readelf", "-VW", LIB], capture_output=True, text=True, check=True).stdout
        defined = out.split("Version definition section", 1)[1].split("Version needs section", 1)[0]
        # The base entry names the file itself; the others are the nodes.
        nodes = {line.split("Name:")[1].split()[0] for line in defined.splitlines()
                 if "Name:" in line and "Flags: BASE" not in line}
        self.assertEqual(nodes, {VERSION_NODE})

    def test_internal_calls_bind_locally(self):
        out = subprocess.run(["readelf", "-rW", LIB], capture_output=True, text=True, check=True).stdout
        through_plt = set()
        for line in out.splitlines():
            if "R_X86_64_JUMP_SLOT" in line or "R_X86_64_GLOB_DAT" in line:
                parts = line.split()
                if len(parts) >= 5:
                    through_plt.add(parts[4].split("@")[0])
        funcs = {n.split("@")[0] for n, kind in dynsyms(LIB).items() if kind in "TWi"}
        self.assertEqual(sorted(through_plt & funcs), [])


if __name__ == "__main__":
    unittest.main()
