#!/usr/bin/env python3
"""The compressed data format built and read with Python's zlib.

Reads one request a line on standard input, answers one line each:

  compress LEVEL IN OUT   writes OUT: 1F 8C 02 00, the length of IN
                          (little-endian 32-bit), raw DEFLATE of IN at LEVEL
                          (window 15, memory level 8), the CRC-32 of IN;
                          answers "ok"
  decompress IN OUT       reads IN in that format and writes the bytes it
                          holds to OUT; answers "ok", or "error TEXT" when the
                          magic, the length, the data or the check is wrong
  gzip IN OUT             rewrites IN (the format) as a gzip member in OUT
"""
import struct
import sys
import zlib


def compress(level, data):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY)
    body = c.compress(data) + c.flush()
    return b"\x1f\x8c\x02\x00" + struct.pack("<I", len(data)) + body + struct.pack("<I", zlib.crc32(data))


def decompress(blob):
    if len(blob) < 8 or blob[:2] != b"\x1f\x8c":
        raise ValueError("not the format")
    (length,) = struct.unpack("<I", blob[4:8])
    d = zlib.decompressobj(-15)
    data = d.decompress(blob[8:])
    if not d.eof:
        raise ValueError("truncated")
    tail = d.unused_data
    if len(tail) < 4:
        raise ValueError("no check value")
    if struct.unpack("<I", tail[:4])[0] != zlib.crc32(data):
        raise ValueError("check value")
    if len(data) != length:
        raise ValueError("length")
    return data


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            if words[0] == "compress":
                with open(words[2], "rb") as f:
                    data = f.read()
                with open(words[3], "wb") as f:
                    f.write(compress(int(words[1]), data))
            elif words[0] == "decompress":
                with open(words[1], "rb") as f:
                    data = decompress(f.read())
                with open(words[2], "wb") as f:
                    f.write(data)
            elif words[0] == "gzip":
                with open(words[1], "rb") as f:
                    blob = f.read()
                (length,) = struct.unpack("<I", blob[4:8])
                member = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03" + blob[8:] + struct.pack("<I", length)
                with open(words[2], "wb") as f:
                    f.write(member)
            print("ok")
        except (ValueError, zlib.error) as e:
            print("error", str(e).replace("\n", " "))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
