#!/usr/bin/env python3
"""Independent checks of stored password hashes and encrypted password
forms, with Python's hashlib and base64.

Reads one request a line on standard input and prints one answer a line:
  hash <stored hex> [<plain hex>] -> 1 when the 28-character stored form is
      base64 of 5 salt bytes and md5(salt + plain + tabs to 30 bytes), else 0
  form <form hex>                -> the hex of the base64-decoded block of a
      120-character form (88 bytes: the 64-byte DES-CBC body, then the
      24-byte encrypted tag), or "bad" for anything else
"""
import base64
import binascii
import hashlib
import sys


def check_hash(stored, plain):
    if len(stored) != 28 or len(plain) > 30:
        return "0"
    raw = base64.b64decode(stored + b"=" * (-len(stored) % 4))
    if len(raw) != 21:
        return "0"
    digest = hashlib.md5(raw[:5] + plain + b"\t" * (30 - len(plain))).digest()
    return "1" if digest == raw[5:] else "0"


def open_form(form):
    if len(form) != 120:
        return "bad"
    try:
        block = base64.b64decode(form, validate=True)
    except binascii.Error:
        return "bad"
    return block.hex() if len(block) == 88 else "bad"


def main():
    for line in sys.stdin:
        parts = line.split()
        if parts and parts[0] == "hash" and len(parts) in (2, 3):
            plain = parts[2] if len(parts) == 3 else ""
            print(check_hash(bytes.fromhex(parts[1]), bytes.fromhex(plain)))
        elif parts and parts[0] == "form" and len(parts) == 2:
            print(open_form(bytes.fromhex(parts[1])))
        else:
            print("bad")


if __name__ == "__main__":
    main()
