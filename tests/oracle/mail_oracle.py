#!/usr/bin/env python3
"""Mail header and quoted-printable texts read with Python's email and quopri.

Reads one request a line on standard input, answers one line each:

  header HEX WANT [nfkc]   HEX is a header text ("-" for none); decodes its encoded words
                           with email.header (charsets Python lacks, the
                           "cp-NNNN" labels, through iconv) and compares the
                           text with WANT (hex UTF-8; with nfkc both sides
                           NFKC-normalised). Also checks that every encoded
                           word is at most 75 characters, decodes alone and,
                           for ISO-2022 charsets, ends in ASCII. Answers "ok"
                           or "bad REASON".
  qpdecode HEX             answers quopri.decodestring of HEX, in hex
"""
import email.header
import quopri
import re
import subprocess
import sys
import unicodedata

WORD = re.compile(rb"=\?([^?]+)\?([QqBb])\?([^?]*)\?=")


def iconv_name(charset):
    m = re.fullmatch(r"cp-(\d+)", charset, re.I)
    return "CP" + m.group(1) if m else charset


def to_text(data, charset):
    try:
        return data.decode(charset)
    except LookupError:
        out = subprocess.run(["iconv", "-f", iconv_name(charset), "-t", "UTF-8"], input=data,
                             capture_output=True, check=True)
        return out.stdout.decode("utf-8")


def word_bytes(kind, payload):
    if kind in b"Bb":
        import base64
        return base64.b64decode(payload, validate=True)
    return quopri.decodestring(payload.replace(b"_", b" "), header=True)


def check_header(raw, want, nfkc):
    for m in WORD.finditer(raw):
        if len(m.group(0)) > 75:
            return "word longer than 75: " + m.group(0).decode()
        charset = m.group(1).decode()
        data = word_bytes(m.group(2), m.group(3))
        try:
            to_text(data, charset)
        except Exception as e:  # noqa: BLE001
            return "word does not decode alone: %s %r" % (m.group(0).decode(), e)
        if charset.lower().startswith("iso-2022"):
            escapes = re.findall(rb"\x1b[$()][()]?.", data)
            if escapes and escapes[-1] not in (b"\x1b(B", b"\x1b(J"):
                return "word ends shifted: " + m.group(0).decode()
    parts = email.header.decode_header(raw.decode("ascii"))
    text = ""
    for data, charset in parts:
        if isinstance(data, str):
            data = data.encode("ascii")
        text += to_text(data, charset) if charset else data.decode("ascii")
    if nfkc:
        text, want = unicodedata.normalize("NFKC", text), unicodedata.normalize("NFKC", want)
    if text != want:
        return "text %r, want %r" % (text, want)
    return "ok"


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "header":
        raw = bytes.fromhex(words[1].strip("-"))
        want = bytes.fromhex(words[2].strip("-")).decode("utf-8")
        try:
            print(check_header(raw, want, len(words) > 3))
        except Exception as e:  # noqa: BLE001
            print("bad", repr(e).replace("\n", " "))
    elif words[0] == "qpdecode":
        print(quopri.decodestring(bytes.fromhex(words[1]) if len(words) > 1 else b"").hex())
    sys.stdout.flush()
