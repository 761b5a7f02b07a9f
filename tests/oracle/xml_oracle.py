#!/usr/bin/env python3
"""The encoding of XML documents as Python's xml.dom.minidom reads it.

Reads one hex-encoded document a line; answers its declared encoding, an
empty line when it declares none, or "-" when the document does not parse.
"""
import sys
import xml.dom.minidom


for line in sys.stdin:
    doc = bytes.fromhex(line.strip())
    try:
        enc = xml.dom.minidom.parseString(doc).encoding
        print(enc or "")
    except Exception:
        print("-")
    sys.stdout.flush()
