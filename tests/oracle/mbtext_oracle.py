#!/usr/bin/env python3
"""Expected multibyte results from Python's codecs and Unicode database.

Reads one request a line on standard input and answers one line each:

  encode CODEC HEX   HEX is UTF-8 text; answers the text encoded in CODEC and
                     the byte offsets of its character boundaries:
                     "<hex> <b1,b2,...>" ("-" when it cannot be encoded).
                     CODEC "utf-8-marks" is UTF-8 where a base code point and
                     the combining marks after it form one character (a code
                     point below 0x80, one after ASCII punctuation or control,
                     and one of combining class 0 start a character).
  case upper|lower   answers "<input hex> <expected hex>": code points of
                     U+0000..U+FFFF and some of the supplementary planes that
                     have a one-code-point mapping, each mapped unless its
                     mapping takes more UTF-8 bytes than itself.
"""
import string
import sys
import unicodedata

PUNCT_OR_CONTROL = {chr(c) for c in range(0x20)} | {"\x7f"} | set(string.punctuation)


def marks_boundaries(text):
    bounds, at, prev, open_ = [], 0, "\uffff", False
    for ch in text:
        starts = ord(ch) < 0x80 or prev in PUNCT_OR_CONTROL or unicodedata.combining(ch) == 0
        if starts and open_:
            bounds.append(at)
        open_ = True
        at += len(ch.encode("utf-8"))
        prev = ch
    if open_:
        bounds.append(at)
    return bounds


def encode(codec, text):
    if codec == "utf-8-marks":
        return text.encode("utf-8"), marks_boundaries(text)
    data, bounds = b"", []
    for ch in text:
        data += ch.encode(codec)
        bounds.append(len(data))
    return data, bounds


def case_cases(upper):
    src, dst = [], []
    planes = list(range(0x20, 0xD800)) + list(range(0xE000, 0x10000)) + list(range(0x10400, 0x10500)) \
        + list(range(0x1E900, 0x1E960))
    for cp in planes:
        ch = chr(cp)
        if unicodedata.category(ch) in ("Cn", "Cs", "Co"):
            continue
        mapped = ch.upper() if upper else ch.lower()
        if len(mapped) != 1:
            continue
        if len(mapped.encode("utf-8")) > len(ch.encode("utf-8")):
            mapped = ch
        src.append(ch)
        dst.append(mapped)
    return "".join(src).encode("utf-8"), "".join(dst).encode("utf-8")


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "encode":
            text = bytes.fromhex(words[2]).decode("utf-8") if len(words) > 2 else ""
            try:
                data, bounds = encode(words[1], text)
                print(data.hex(), ",".join(map(str, bounds)) or "-")
            except (UnicodeError, LookupError):
                print("- -")
        elif words[0] == "case":
            src, dst = case_cases(words[1] == "upper")
            print(src.hex(), dst.hex())
        else:
            print("- -")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
