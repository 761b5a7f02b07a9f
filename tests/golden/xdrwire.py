"""XDR wire pieces for the golden-byte scripts, built with Python's struct
module; Python's xdrlib Packer (a struct-based stand-in once xdrlib is gone);
and the output format the C++ tests read (one case per line: name, tab, wire
hex)."""
import struct
import warnings

try:
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        import xdrlib
    Packer = xdrlib.Packer
except ImportError:  # Python 3.13 dropped xdrlib
    class Packer:
        def __init__(self):
            self.buf = b""

        def get_buffer(self):
            return self.buf

        def pack_uint(self, x):
            self.buf += struct.pack(">L", x)

        def pack_int(self, x):
            self.buf += struct.pack(">l", x)

        pack_enum = pack_int

        def pack_bool(self, x):
            self.buf += b"\0\0\0\1" if x else b"\0\0\0\0"

        def pack_hyper(self, x):
            self.buf += struct.pack(">q", x)

        def pack_uhyper(self, x):
            self.buf += struct.pack(">Q", x)

        def pack_float(self, x):
            self.buf += struct.pack(">f", x)

        def pack_double(self, x):
            self.buf += struct.pack(">d", x)

        def pack_fopaque(self, n, s):
            self.buf += s[:n] + b"\0" * ((4 - n % 4) % 4)

        def pack_opaque(self, s):
            self.pack_uint(len(s))
            self.pack_fopaque(len(s), s)

        pack_bytes = pack_opaque
        pack_string = pack_opaque

        def pack_farray(self, n, items, f):
            for x in items:
                f(x)

        def pack_array(self, items, f):
            self.pack_uint(len(items))
            self.pack_farray(len(items), items, f)


def u(x):
    return struct.pack(">I", x)


def i(x):
    return struct.pack(">i", x)


def d(x):
    return struct.pack(">d", x)


def fopaque(data, n):
    """n fixed bytes (data zero-filled to n), padded to a multiple of 4."""
    assert len(data) <= n
    data = data + b"\0" * (n - len(data))
    return data + b"\0" * (-n % 4)


def string(s):
    """A counted text or counted bytes."""
    return u(len(s)) + fopaque(s, len(s))


def opaque(b):
    return string(b)


def uchars(b):
    """Bytes as a counted array of XDR unsigned chars."""
    return u(len(b)) + b"".join(u(c) for c in b)


def present(body):
    """An optional datum that is there."""
    return u(1) + body


ABSENT = u(0)


def emit(cases):
    for name, wire in cases.items():
        print(f"{name}\t{wire.hex()}")
