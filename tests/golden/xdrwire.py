"""XDR wire pieces for the golden-byte scripts, built with Python's struct
module, and the output format the C++ tests read (one case per line: name,
tab, wire hex)."""
import struct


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
