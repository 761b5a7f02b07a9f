"""Tests of the wire type generator.

The language and its checks are tested on the model the parser builds. What
the emitters write is tested by its effect: small IDL files are generated,
compiled with the library's objects and a decode/encode/free harness, and
fed wire bytes built here with Python's struct module; the codecs must take
the bytes back to the same bytes, refuse every shorter prefix, and release
all they allocated (the harness runs under AddressSanitizer's leak checker).
The rpcgen description is given to rpcgen itself.

The compiled tests need the build: TQ_OBJECTS names the file listing the
library's objects, TQ_SOURCE_DIR the source tree (ctest sets both).
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import idlgen  # noqa: E402
from idlgen.emit_codecs import emit_codecs, emit_walk_header  # noqa: E402
from idlgen.emit_convert import emit_convert  # noqa: E402
from idlgen.emit_fill import emit_fill  # noqa: E402
from idlgen.emit_header import emit_header  # noqa: E402
from idlgen.emit_layouts import emit_message_layouts  # noqa: E402
from idlgen.emit_rpcgen import emit_rpcgen  # noqa: E402
from idlgen.emit_tables import emit_message_codecs, emit_type_codecs  # noqa: E402

SOURCE = os.environ.get("TQ_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OBJECTS = os.environ.get("TQ_OBJECTS")


# ---------------------------------------------------------------- wire bytes

def u(x):
    return struct.pack(">I", x)


def i(x):
    return struct.pack(">i", x)


def pad(b):
    return b + b"\0" * (-len(b) % 4)


def text(s):
    """A counted text or counted bytes."""
    return u(len(s)) + pad(s)


def absent():
    return u(0)


def present(body):
    return u(1) + body


def words(*xs):
    return b"".join(u(x) for x in xs)


# ---------------------------------------------------------------- fixtures

SCALARS = """
struct TqScalars {
    int a; unsigned int b; hyper h; unsigned hyper uh; bool f; double d;
    float x; short s; unsigned short us; char c; unsigned char uc;
};
"""
SCALARS_WIRE = (i(-5) + u(0xFFFFFFFE) + struct.pack(">q", -(1 << 40)) + struct.pack(">Q", 1 << 63)
                + u(1) + struct.pack(">d", 2.5) + struct.pack(">f", -0.75) + i(-300) + u(65000)
                + i(-7) + u(200))

BYTES = """
struct TqBytes {
    string t<8>;
    string any<>;
    opaque fixed[5];
    opaque len:data<16>;
    guarded opaque glen:g<>;
    string inplace[8]<7>;
};
"""
BYTES_WIRE = (text(b"eightchr") + text(b"") + pad(b"12345") + text(b"abcdefghijklmnop")
              + text(b"\x00\xff") + text(b"seven77"))

LISTS = """
typedef unsigned int TqId;
typedef TqId TqIdList<>;
typedef TqId TqIdAlias;
struct TqPairItem { TqIdAlias id; string name<>; };
typedef TqPairItem TqPairList<3>;
struct TqLists {
    TqIdList ids;
    TqPairList pairs;
    unsigned char n:small<>;
    int four[4];
    TqPairItem two[2];
};
"""
LISTS_WIRE = (words(3, 7, 8, 9) + u(2) + u(1) + text(b"x") + u(2) + text(b"yy")
              + words(2, 250, 251) + words(1, 2, 3, 4) + u(5) + text(b"a") + u(6) + text(b""))

UNION = """
struct TqBuf { guarded opaque length:bytes<>; };
const TQ_LOC_FILE = 1;
union TqLoc switch (unsigned int locType) {
case 0: void;
case TQ_LOC_FILE: case 3: string fileName<>;
case 2: TqBuf buf;
};
union TqOpen switch (int tag) {
case 1: int number;
default: void;
};
struct TqUnions { TqLoc a; TqLoc b; TqLoc c; TqOpen d; TqOpen e; };
"""
UNION_WIRE = u(3) + text(b"file") + u(2) + text(b"buf!!") + u(0) + i(1) + i(-9) + i(77)

# A tree: pointers to types declared later in the file and to its own type.
RECURSIVE = """
struct TqPair { TqTree *left; TqTree *right; };
union TqTree switch (unsigned int op) {
case 0: void;
case 1: TqPair pair;
case 2: TqTree *inner;
case 3: TqLeaf *leaf;
};
struct TqLeaf { unsigned int n; TqTree *back; };
"""
RECURSIVE_WIRE = (u(1) + present(u(2) + present(u(3) + present(u(42) + present(u(0)))))
                  + present(u(3) + present(u(7) + absent())))

# Lists of items declared later (a tree held in place), and a pointer ahead
# to a form held as a type that is itself pointed to ahead.
AHEAD = """
typedef TqMenu TqMenuList<>;
union TqEntry switch (unsigned int kind) {
case 0: void;
case 1: TqMenuList children;
case 2: TqOld *old;
};
struct TqMenu { unsigned int id; TqEntry entry; };
struct TqNew { unsigned int n; TqNew *next; unsigned int extra; };
struct TqOld { unsigned int n; TqOld *next; } as TqNew;
"""
AHEAD_WIRE = (u(1) + u(1) + u(2) + u(2) + u(2) + present(u(5) + present(u(6) + absent()))
              + u(3) + u(0))

# Names sent whole and counted: one memory form, so one list type.
SHAPES = """
typedef opaque TqName8[255];
typedef string TqName15[255]<254>;
typedef TqName8 TqNames8<>;
typedef TqName15 TqNames15<> as TqNames8;
struct TqBoth { TqNames8 whole; TqNames15 counted; };
"""
SHAPES_WIRE = u(1) + b"n" * 255 + b"\0" + u(1) + text(b"ab")

# An older wire form held in the memory of the newer one, with a hand-written
# codec, and a union whose arms share one member.
HELD = """
struct TqBuf8 { guarded opaque length:bytes<>; };
struct TqBuf6 { unsigned char length:bytes<>; } as TqBuf8;
extern(codec, fill) struct TqPlace6 { unsigned int kind; TqBuf6 buf; } as TqBuf8;
union TqPick switch (unsigned int type) {
case 0: void;
case 2: TqBuf6 *buf;
case 3: int number;
case 7: TqBuf8 *buf;
};
struct TqHeld { TqPick six; TqPick eight; TqPlace6 place; };
"""
HELD_WIRE = (u(2) + present(words(3, 1, 2, 255)) + u(7) + present(text(b"\x01\x02\x03"))
             + words(2, 1, 9))
# The hand-written codec of TqPlace6: the kind (dropped), then layout 6 bytes.
HELD_HAND = r"""
int xdr_TqPlace6(XDR *xdrs, TqPlace6 *objp)
{
    unsigned int kind = 2;
    return tq_xdr_u_int(xdrs, &kind) && xdr_TqBuf6(xdrs, objp);
}
"""

# A member of the interface record that no codec touches.
INTERFACE = """
struct TqSearch { string name<>; interface string note<>; int after; };
"""
INTERFACE_WIRE = text(b"name") + i(-2)

# A struct and a union declared for several layouts; layout 8 is held in
# the memory of layout 14.
FAMILY = """
typedef opaque TqName[31];
typedef opaque TqName8[255];
struct TqLimit layouts(first, 2, 8 as 14, 14) {
    unsigned int number1;
    2: unsigned int number2;
    TqName name | 8: TqName8 name;
    string text<16> | 8: string text<>;
    14: unsigned int number3;
};
union TqChoice switch (unsigned int kind) layouts(first, 3, 8 as 14, 14) {
case 0: void;
case 1: TqLimit limit | 3: TqLimit2 limit | 8: TqLimit8 limit | 14: TqLimit14 limit;
case 2: int old | 3: void;
case 5: 3: void | 8: unsigned int number;
case 6: 14: string note<>;
};
"""
NAME31 = b"limit" + b"\0" * 27
NAME255 = b"limit" + b"\0" * 251
FAMILY_WIRE = {
    "TqChoice": [u(1) + u(7) + NAME31 + text(b"abc"), u(2) + i(-3), u(0)],
    "TqChoice3": [u(1) + u(7) + u(8) + NAME31 + text(b""), u(2), u(5)],
    "TqChoice8": [u(1) + u(7) + u(8) + NAME255 + text(b"more than sixteen"), u(5) + u(9)],
    "TqChoice14": [u(1) + u(7) + u(8) + NAME255 + text(b"") + u(9), u(6) + text(b"n")],
}
FAMILY_REFUSED = {
    "TqChoice": [u(3), u(5), u(1) + u(7) + NAME31 + text(b"x" * 17)],
    "TqChoice3": [u(6)],
    "TqChoice8": [u(6)],
}

# Messages over stand-ins for the control blocks and status lists; the status
# list before layout 6 is held as the one of layout 6, without one member on
# the wire.
MESSAGES = """
struct TqControlStruct { int a; };
struct TqControlStruct2 { int a; };
struct TqControlStruct6 { int a; };
struct TqControlStruct11 { int a; };
struct TqControlStruct12 { int a; };
struct TqStatusStruct6 { unsigned int type; string text<>; string note<>; };
typedef TqStatusStruct6 TqStatusList6<>;
struct TqStatusStruct { unsigned int type; string text<256>; memory string note<256>; } as TqStatusStruct6;
typedef TqStatusStruct TqStatusList<> as TqStatusList6;
typedef opaque TqId[16];
typedef TqId TqIdList<>;

message TqGet Out layouts(first, 2, 6, 11, 12) { control; TqIdList ids; status; };
message TqFind In layouts(first, 2, 4, 6, 8) {
    control;
    string name<31> | 8: string name<255>;
    string id<16> | 4: TqIdList id;
    TqIdList old | 6: void;
    4: unsigned int option;
};
message TqPair Out layouts(15) { control; TqStatusList6 first; TqStatusList6 second; int after; };
message TqNameMask In layouts(first, 6) { control; string name<31>; unsigned int mask; };
message TqNameOnly In layouts(first, 6) { control; string name<31>; } as TqNameMask;
message TqTime In layouts(first named TqTimeOnly, 2) { control; int changedSince; };
message TqLater Out layouts(first at 6, 11) { control; status; };
message TqMove In layouts(first, 2, 4) {
    control;
    unsigned int mask | 4: void;
    string name<31> | 2: void | 4: string name<31>;
    4: unsigned int mask;
    int option | 4: unsigned int option;
};
message TqMany Out layouts(first at 6) {
    control;
    parallel TqIdList ids;
    parallel TqIdList more;
    status;
    parallel TqIdList after;
};
"""
ID = bytes(range(16))
MESSAGES_WIRE = {
    "TqGetOut": i(1) + u(1) + ID + u(1) + u(2) + text(b"old status"),
    "TqGet6Out": i(6) + u(2) + ID + ID + u(1) + u(2) + text(b"text") + text(b"note"),
    "TqFind4In": i(4) + text(b"schema") + u(1) + ID + u(0) + u(9),
    "TqFind8In": i(8) + text(b"s" * 255) + u(0) + u(1),
    "TqPair15Out": i(15) + u(0) + u(1) + u(3) + text(b"") + text(b"n") + i(-1),
    "TqNameOnly6In": i(6) + text(b"name"),
    "TqNameMask6In": i(6) + text(b"name") + u(5),
    "TqTimeOnly": i(0) + i(1234),
    "TqMoveIn": i(1) + u(5) + text(b"nm") + i(-1),
    "TqMove2In": i(2) + u(5) + i(-1),
    "TqMove4In": i(2) + text(b"nm") + u(5) + u(0xFFFFFFFF),
    "TqManyOut": i(6) + u(2) + ID + ID + u(2) + ID + ID + u(0) + u(2) + ID + ID,
}
# Lists of one element per object: a list that is neither as long as the
# first nor empty is refused, before or after the status list.
MESSAGES_REFUSED = {
    "shorter": i(6) + u(2) + ID + ID + u(1) + ID + u(0) + u(0),
    "longer after the status": i(6) + u(1) + ID + u(0) + u(0) + u(2) + ID + ID,
    "first empty, others disagree": i(6) + u(0) + u(1) + ID + u(0) + u(2) + ID + ID,
}

# Calls of a later generation: a first layout numbered 3, members inserted
# in the middle from a layout on, texts whose kind follows the direction, a
# union whose arms follow the tag at their own alignment, a type named apart
# from its codec, one reply for two calls and a call that uses another's
# requests.
CALLS = MESSAGES.split("message TqGet Out")[0] + """
struct TqTextString { opaque length:bytes<>; };
struct TqDay { int a; int b; int c; unsigned int d; };
union TqWhen switch (unsigned int kind) natural {
case 0: void;
case 1: int interval;
case 2: TqDay day;
};
struct TqObject codec TqObject17 { string name<254>; unsigned int kind; };
message TqDefine In layouts(3, 4, 8) {
    control;
    string name<31> | 8: string name<254>;
    TqWhen when;
    4: TqObject object;
    text help;
};
message TqDefine Out layouts(3, 8) also TqRedefine {
    control;
    text help;
    8: unsigned int added;
    TqWhen when;
    status;
};
message TqNameMask In layouts(first, 6) { control; string name<31>; unsigned int mask; };
message TqRead In uses TqNameMask from 3;
"""
CALLS_WIRE = {
    "TqDefine8In": i(8) + text(b"n" * 254) + u(2) + words(1, 2, 3, 4) + text(b"obj") + u(7) + text(b"help"),
    "TqDefine3Out": i(3) + text(b"help") + u(1) + i(-300) + u(1) + u(2) + text(b"status"),
    "TqDefine8Out": i(8) + text(b"") + u(5) + u(0) + u(0),
    "TqObject17": text(b"") + u(3),
}
# The stated memory sizes of the union, and texts handed on terminated.
CALLS_HAND = r"""
typedef char when_is_20_bytes[sizeof(TqWhen) == 20 ? 1 : -1];
typedef char object_is_its_codecs[sizeof(TqObject) == sizeof(TqObject17) ? 1 : -1];
"""


# Protocols of their own numbering: layouts listed oldest form first, whose
# numbers do not rank them (9 is older in form than 4), any layout named; a
# layout that serves both directions of a call; a reply without a control
# block, said so; secret members wiped by free mode; guards on and off
# around members of any kind.
OWN = MESSAGES.split("message TqGet Out")[0] + """
struct TqEsControl { int a; };
struct TqEsControl4 { int a; string user<>; };
message TqEsAsk In order(first, 2 named TqEsAskIn2, 4) {
    2: TqEsControl control | 4: TqEsControl4 control;
    unsigned int code;
};
message TqEsAsk Out order(first, 9, 4) {
    TqEsControl control | 4: TqEsControl4 control;
    unsigned int old | 9: string text<8>;
    TqStatusList6 status;
};
message TqTwin In layouts(first at 6 named TqTwin, 11) { control; unsigned int n; status; };
message TqTwin Out layouts(first at 6 named TqTwin, 11) { control; unsigned int n; status; };
message TqBare Out layouts(12) without control { TqStatusList6 status; };
struct TqLock { int kind; opaque key[8]; };
struct TqSecrets {
    secret string password<31>;
    secret opaque keyLength:key<>;
    secret TqLock lock;
    guard on int first;
    guard off string text<>;
    guard on guard off TqLock inner;
};
"""
OWN_WIRE = {
    "TqEsAskIn": u(7),
    "TqEsAskIn2": i(1) + u(7),
    "TqEsAsk4In": i(1) + text(b"Demo") + u(7),
    "TqEsAskOut": i(1) + u(3) + u(0),
    "TqEsAsk9Out": i(1) + text(b"eight ch") + u(0),
    "TqEsAsk4Out": i(1) + text(b"Demo") + text(b"t") + u(0),
    "TqTwin": i(6) + u(5) + u(1) + u(2) + text(b"text") + text(b"note"),
    "TqTwin11In": i(11) + u(5) + u(0),
    "TqTwin11Out": i(11) + u(5) + u(0),
    "TqBare12Out": u(0),
    "TqSecrets": text(b"pw") + text(b"\1\2\3") + i(2) + b"key\0\0\0\0\0" + i(-1) + text(b"t") + i(3)
    + b"\0" * 8,
}


# ---------------------------------------------------------------- helpers

def write_idl(directory, texts):
    paths = []
    for stem, body in texts.items():
        paths.append(os.path.join(directory, stem + ".x"))
        with open(paths[-1], "w") as f:
            f.write(body)
    return sorted(paths)


def model_of_files(texts):
    with tempfile.TemporaryDirectory() as d:
        return idlgen.Model(write_idl(d, texts))


def model_of(body):
    return model_of_files({"t": body})


HARNESS = r"""
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tq/gen/all.h"
#include "tq/xdr_rec.h"

struct entry { const char *name; size_t size; xdrproc_t codec; };
static const struct entry types[] = {
@TYPES@
};

static int decode(const struct entry *t, char *wire, unsigned len, void *obj, int *rest)
{
    XDR x;
    slxdrmem_create(NULL, &x, wire, len, XDR_DECODE);
    int ok = t->codec(&x, obj);
    *rest = x.bytesLeft;
    return ok;
}

static int release(const struct entry *t, void *obj)
{
    XDR x;
    memset(&x, 0, sizeof x);
    x.mode = XDR_FREE;
    return t->codec(&x, obj);
}

/* A record stream over memory: what it writes, and the bytes it reads. */
static char sent[1 << 16];
static unsigned sentLength;
static const char *arriving;
static unsigned arrivingLength, arrived;

static int put(void *handle, char *bytes, int count)
{
    (void)handle;
    if (sentLength + (unsigned)count > sizeof sent)
        return -1;
    memcpy(sent + sentLength, bytes, (size_t)count);
    sentLength += (unsigned)count;
    return count;
}

static int get(void *handle, char *bytes, int count)
{
    unsigned left = arrivingLength - arrived;
    (void)handle;
    if (left == 0)
        return -1;
    if ((unsigned)count > left)
        count = (int)left;
    memcpy(bytes, arriving + arrived, (size_t)count);
    arrived += (unsigned)count;
    return count;
}

/* The same value through a record stream (the walks' path through the
 * operations table): encoded to the same bytes, and those bytes decoded
 * back to a value that encodes the same again. */
static void through_records(const struct entry *t, void *obj, const char *wire, unsigned len)
{
    XDR r;
    char *framed = malloc(len + 4);
    char *out = malloc(len + 64);
    void *back = calloc(1, t->size);
    sentLength = 0;
    slxdrrec_create(NULL, &r, 0, 0, NULL, get, put);
    r.mode = XDR_ENCODE;
    if (!t->codec(&r, obj) || !xdrrec_endofrecord(&r, 1) || sentLength != len + 4 || memcmp(sent + 4, wire, len) != 0)
        printf("record encoding differs\n");
    r.ops->destroy(&r);
    framed[0] = (char)(0x80 | (len >> 24));
    framed[1] = (char)(len >> 16);
    framed[2] = (char)(len >> 8);
    framed[3] = (char)len;
    memcpy(framed + 4, wire, len);
    arriving = framed;
    arrivingLength = len + 4;
    arrived = 0;
    slxdrrec_create(NULL, &r, 0, 0, NULL, get, put);
    r.mode = XDR_DECODE;
    if (!xdrrec_skiprecord(&r) || !t->codec(&r, back)) {
        printf("record decoding failed\n");
    } else {
        XDR x;
        slxdrmem_create(NULL, &x, out, len + 64, XDR_ENCODE);
        if (!t->codec(&x, back) || len + 64 - (unsigned)x.bytesLeft != len || memcmp(out, wire, len) != 0)
            printf("record decoding differs\n");
    }
    r.ops->destroy(&r);
    release(t, back);
    free(back);
    free(out);
    free(framed);
}

/* argv: type name, wire hex. Prints the re-encoded hex, or why not. */
int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const struct entry *t = NULL;
    for (size_t k = 0; k < sizeof types / sizeof types[0]; ++k)
        if (strcmp(types[k].name, argv[1]) == 0)
            t = &types[k];
    if (t == NULL)
        return 2;
    unsigned len = (unsigned)strlen(argv[2]) / 2;
    char *wire = malloc(len + 1);
    for (unsigned k = 0; k < len; ++k)
        sscanf(argv[2] + 2 * k, "%2hhx", (unsigned char *)&wire[k]);
    for (unsigned cut = 0; cut < len; ++cut) {
        char *part = malloc(cut + 1);
        memcpy(part, wire, cut);
        void *obj = calloc(1, t->size);
        int rest;
        if (decode(t, part, cut, obj, &rest))
            printf("prefix of %u bytes decoded\n", cut);
        release(t, obj);
        free(obj);
        free(part);
    }
    void *obj = calloc(1, t->size);
    int rest;
    if (!decode(t, wire, len, obj, &rest)) {
        printf("decode failed\n");
        release(t, obj);
        free(obj);
        free(wire);
        return 0;
    }
    if (rest != 0)
        printf("%d bytes left\n", rest);
    char *out = malloc(len + 64);
    XDR x;
    slxdrmem_create(NULL, &x, out, len + 64, XDR_ENCODE);
    if (!t->codec(&x, obj)) {
        printf("encode failed\n");
    } else {
        unsigned n = len + 64 - (unsigned)x.bytesLeft;
        for (unsigned k = 0; k < n; ++k)
            printf("%02x", (unsigned char)out[k]);
        printf("\n");
        if (n == len && memcmp(out, wire, len) == 0)
            through_records(t, obj, wire, len);
    }
    if (!release(t, obj))
        printf("free failed\n");
    free(out);
    free(obj);
    free(wire);
    return 0;
}
"""


def tool(env, default):
    return os.environ.get(env) or shutil.which(default)


@unittest.skipUnless(OBJECTS and os.path.exists(OBJECTS or ""), "TQ_OBJECTS names no object list")
class Compiled(unittest.TestCase):
    """Generated codecs compiled and run on wire bytes built here."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tqidl-")
        with open(OBJECTS) as f:
            # The library's own generated codecs stay out: the fixtures
            # generate their own types.
            objects = [o for o in f.read().split() if "/gen/src/" not in o]
        cls.archive = os.path.join(cls.tmp, "libtqobjects.a")
        subprocess.run(["ar", "rcs", cls.archive, *objects], check=True)
        cls.cc = tool("TQ_CC", "cc")
        cls.cxx = tool("TQ_CXX", "c++")
        cls.flags = os.environ.get("TQ_GEN_TEST_FLAGS", "-fsanitize=address,undefined").split()
        icu = subprocess.run(["pkg-config", "--libs", "icu-uc", "icu-i18n"], capture_output=True,
                             text=True, check=True).stdout.split()
        cls.libs = icu + ["-lpthread"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def build(self, texts, hand=""):
        """Generates texts ({stem: IDL}), compiles them with the harness
        and the hand-written C in hand; returns the program."""
        d = tempfile.mkdtemp(dir=self.tmp)
        model = idlgen.Model(write_idl(d, texts))
        idlgen.generate(model, os.path.join(d, "gen"))
        inc = ["-I", os.path.join(SOURCE, "include"), "-I", SOURCE, "-I", os.path.join(d, "gen", "include")]
        entries = "\n".join(f'    {{"{t.name}", sizeof({t.name}), (xdrproc_t)xdr_{t.name}}},'
                            for t in model.all_types())
        main = os.path.join(d, "harness.c")
        with open(main, "w") as f:
            f.write(HARNESS.replace("@TYPES@", entries))
        sources = [main] + [os.path.join(d, "gen", "src", f"{s}_xdr.c") for s in texts]
        if hand:
            sources.append(os.path.join(d, "hand.c"))
            with open(sources[-1], "w") as f:
                f.write('#include "tq/gen/all.h"\n#include "tq/codec.h"\n' + hand)
        objs = []
        for src in sources:
            objs.append(src + ".o")
            r = subprocess.run([self.cc, "-std=c99", "-O1", "-g", "-Wall", "-Wextra", "-Werror",
                                "-Wno-unused-parameter", *self.flags, *inc, "-c", src, "-o", objs[-1]],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
        # Each generated header compiles alone as C99.
        for s in texts:
            r = subprocess.run([self.cc, "-std=c99", "-pedantic-errors", "-fsyntax-only", *inc, "-x", "c",
                                os.path.join(d, "gen", "include", "tq", "gen", f"{s}.h")],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
        prog = os.path.join(d, "harness")
        r = subprocess.run([self.cxx, *self.flags, *objs, self.archive, *self.libs, "-o", prog],
                           capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return prog

    def run_case(self, prog, name, wire):
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1")
        r = subprocess.run([prog, name, wire.hex()], capture_output=True, text=True, env=env)
        self.assertEqual(r.returncode, 0, f"{name}: {r.stdout}{r.stderr}")
        return r.stdout.strip()

    def round_trip(self, prog, name, wire):
        self.assertEqual(self.run_case(prog, name, wire), wire.hex(), name)

    def refused(self, prog, name, wire):
        self.assertEqual(self.run_case(prog, name, wire), "decode failed", name)

    def test_scalars_strings_bytes_and_lists(self):
        prog = self.build({"scalars": SCALARS, "bytes": BYTES, "lists": LISTS})
        self.round_trip(prog, "TqScalars", SCALARS_WIRE)
        self.round_trip(prog, "TqBytes", BYTES_WIRE)
        self.round_trip(prog, "TqLists", LISTS_WIRE)
        self.round_trip(prog, "TqIdList", words(0))
        bad = {
            "text over its bound": text(b"ninechars") + BYTES_WIRE[12:],
            "bytes over their bound": BYTES_WIRE[:24] + text(b"x" * 17) + BYTES_WIRE[44:],
            "in-place text over its bound": BYTES_WIRE[:-12] + text(b"eight888"),
        }
        for what, wire in bad.items():
            with self.subTest(what):
                self.refused(prog, "TqBytes", wire)
        self.refused(prog, "TqPairList", words(4) + (u(1) + text(b"")) * 4)
        self.refused(prog, "TqIdList", words(0x40000000))

    def test_unsigned_long_is_one_unit(self):
        body = "struct TqULong { unsigned long n; int after; };"
        m = model_of(body)
        stem, _, decls = m.files[0]
        self.assertIn("unsigned long n;", emit_header(m, stem, decls))
        prog = self.build({"ulong": body})
        # Zero-extended coming in, the low 32 bits going out.
        self.round_trip(prog, "TqULong", u(0xFFFFFFFF) + i(-1))
        self.refused(prog, "TqULong", u(7))

    def test_an_optional_character_decodes_as_a_terminated_text(self):
        body = "struct TqOneChar { char *c; int after; };"
        m = model_of(body)
        stem, _, decls = m.files[0]
        self.assertIn("tq_dec_optional(w, (void **)&objp->c, 2, &present)", emit_codecs(m, stem, decls))
        prog = self.build({"onechar": body})
        self.round_trip(prog, "TqOneChar", u(1) + i(ord("x")) + i(5))
        self.round_trip(prog, "TqOneChar", u(0) + i(5))

    def test_unions_take_the_arm_of_their_tag(self):
        prog = self.build({"t": UNION})
        self.round_trip(prog, "TqUnions", UNION_WIRE)
        self.refused(prog, "TqLoc", u(4))           # no arm, no default
        self.round_trip(prog, "TqOpen", i(-1))      # default: nothing follows

    def test_trees_through_pointers_declared_ahead(self):
        prog = self.build({"t": RECURSIVE})
        self.round_trip(prog, "TqTree", RECURSIVE_WIRE)
        self.round_trip(prog, "TqLeaf", u(1) + absent())
        self.refused(prog, "TqTree", u(9))

    def test_lists_and_held_forms_declared_ahead(self):
        prog = self.build({"t": AHEAD})
        self.round_trip(prog, "TqMenu", AHEAD_WIRE)
        self.round_trip(prog, "TqNew", u(1) + present(u(2) + absent() + u(7)) + u(8))
        self.refused(prog, "TqMenu", u(1) + u(3))

    def test_lists_of_names_of_one_size_share_a_type(self):
        prog = self.build({"t": SHAPES})
        self.round_trip(prog, "TqBoth", SHAPES_WIRE)
        self.refused(prog, "TqNames15", u(1) + text(b"x" * 255))

    def test_held_forms_shared_arms_and_hand_written_codecs(self):
        prog = self.build({"t": HELD}, HELD_HAND)
        self.round_trip(prog, "TqHeld", HELD_WIRE)
        # the arm of tag 2 codes the bytes one per unit, that of 7 as opaque
        self.round_trip(prog, "TqPick", u(2) + present(words(1, 7)))
        self.round_trip(prog, "TqPick", u(7) + present(text(b"\x07")))
        self.refused(prog, "TqPick", u(5))

    def test_interface_members_are_not_coded(self):
        prog = self.build({"t": INTERFACE})
        self.round_trip(prog, "TqSearch", INTERFACE_WIRE)

    def test_struct_and_union_families_code_each_layout(self):
        prog = self.build({"t": FAMILY})
        for name, wires in FAMILY_WIRE.items():
            for wire in wires:
                with self.subTest(name, wire=wire.hex()):
                    self.round_trip(prog, name, wire)
        for name, wires in FAMILY_REFUSED.items():
            for wire in wires:
                with self.subTest(name, wire=wire.hex()):
                    self.refused(prog, name, wire)

    def test_messages_code_each_layout(self):
        prog = self.build({"t": MESSAGES})
        for name, wire in MESSAGES_WIRE.items():
            with self.subTest(name):
                self.round_trip(prog, name, wire)
        # a member's bound by layout; the name-only request codes a prefix
        self.refused(prog, "TqFind4In", i(4) + text(b"s" * 32) + u(0) + u(0) + u(0))
        self.assertEqual(self.run_case(prog, "TqNameOnly6In", MESSAGES_WIRE["TqNameMask6In"]).splitlines()[-2:],
                         ["4 bytes left", MESSAGES_WIRE["TqNameOnly6In"].hex()])
        for what, wire in MESSAGES_REFUSED.items():
            with self.subTest(what):
                self.refused(prog, "TqManyOut", wire)
        self.round_trip(prog, "TqManyOut", i(6) + u(1) + ID + u(0) + u(0) + u(0))   # empty: not asked for
        # the first list not asked for: the others agree among themselves
        self.round_trip(prog, "TqManyOut", i(6) + u(0) + u(2) + ID + ID + u(0) + u(2) + ID + ID)

    def test_calls_of_later_layouts(self):
        prog = self.build({"t": CALLS}, hand=CALLS_HAND)
        for name, wire in CALLS_WIRE.items():
            with self.subTest(name):
                self.round_trip(prog, name, wire)
        # bounds by layout; a union refuses a kind it does not know
        self.refused(prog, "TqDefine4In", i(4) + text(b"n" * 32) + u(0) + text(b"") + u(0) + text(b""))
        self.refused(prog, "TqDefine8In", i(8) + text(b"n" * 255) + u(0) + text(b"") + u(0) + text(b""))
        self.refused(prog, "TqDefine3Out", i(3) + text(b"") + u(3) + u(0))

    def test_protocols_of_their_own_numbering_twins_secrets_and_guards(self):
        prog = self.build({"t": OWN})
        for name, wire in OWN_WIRE.items():
            with self.subTest(name):
                self.round_trip(prog, name, wire)
        # the form of layout 9 stays in layout 4, whose number is lower
        self.refused(prog, "TqEsAsk4Out", i(1) + text(b"Demo") + text(b"nine char") + u(0))
        self.refused(prog, "TqSecrets", text(b"p" * 32) + u(0) + i(0) + b"\0" * 8 + i(0) + u(0) + i(0) + b"\0" * 8)

    def test_files_that_use_each_others_types(self):
        prog = self.build({"a": "struct TqA { TqB b; TqC c; };", "b": "struct TqB { TqC c; string s<>; };",
                           "c": "struct TqC { int x; };"})
        self.round_trip(prog, "TqA", i(1) + text(b"bb") + i(3))


class Language(unittest.TestCase):
    def test_messages_expand_to_one_struct_per_layout(self):
        m = model_of(MESSAGES)
        form = lambda name: [(x.name, x.type, x.kind) for x in m.types[name].members]
        self.assertEqual(form("TqGetOut"), [("control", "TqControlStruct", "one"), ("ids", "TqIdList", "one"),
                                            ("status", "TqStatusList", "one")])
        self.assertEqual([form(f"TqGet{n}Out")[0][1] for n in (2, 6, 11, 12)],
                         ["TqControlStruct2", "TqControlStruct6", "TqControlStruct11", "TqControlStruct12"])
        self.assertEqual([form(f"TqGet{n}Out")[2][1] for n in (2, 6)], ["TqStatusList", "TqStatusList6"])
        # forms by layout, members present from and absent from a layout
        self.assertEqual([x[0] for x in form("TqFindIn")], ["control", "name", "id", "old"])
        self.assertEqual(form("TqFind4In")[0][1], "TqControlStruct2")
        self.assertEqual([x[1:] for x in form("TqFind4In")[2:]], [("TqIdList", "one"), ("TqIdList", "one"),
                                                                  ("unsigned int", "one")])
        self.assertEqual([x[0] for x in form("TqFind6In")], ["control", "name", "id", "option"])
        self.assertEqual([m.types[n].members[1].bound for n in ("TqFind6In", "TqFind8In")], [31, 255])
        # members after a status list; first layouts of another generation or name
        self.assertEqual([x[0] for x in form("TqPair15Out")], ["control", "first", "second", "after"])
        self.assertEqual(form("TqTimeOnly")[0][1], "TqControlStruct")
        self.assertIn("TqTime2In", m.types)
        self.assertEqual([form(n)[0][1] for n in ("TqLaterOut", "TqLater11Out")],
                         ["TqControlStruct6", "TqControlStruct11"])
        self.assertEqual(form("TqLaterOut")[1][1], "TqStatusList6")
        self.assertEqual(m.types["TqNameOnly6In"].memory, "TqNameMask6In")
        # a member that moves at a layout, one whose signedness changes
        self.assertEqual([x[0] for x in form("TqMoveIn")], ["control", "mask", "name", "option"])
        self.assertEqual([x[0] for x in form("TqMove2In")], ["control", "mask", "option"])
        self.assertEqual([x[0] for x in form("TqMove4In")], ["control", "name", "mask", "option"])
        self.assertEqual([form(n)[-1][1] for n in ("TqMove2In", "TqMove4In")], ["int", "unsigned int"])
        self.assertEqual([x.parallel for x in m.types["TqManyOut"].members], [False, True, True, False, True])

    def test_calls_of_later_layouts_expand_and_select_by_version(self):
        m = model_of(CALLS)
        form = lambda name: [(x.name, x.type, x.kind, x.bound) for x in m.types[name].members]
        self.assertEqual(form("TqDefine3In")[1:], [("name", "string", "var", 31), ("when", "TqWhen", "one", None),
                                                  ("help", "string", "var", None)])
        self.assertEqual([x[0] for x in form("TqDefine4In")], ["control", "name", "when", "object", "help"])
        self.assertEqual(form("TqDefine8In")[1][3], 254)
        self.assertEqual(form("TqDefine3Out")[1], ("help", "TqTextString", "one", None))
        self.assertEqual([x[0] for x in form("TqDefine8Out")], ["control", "help", "added", "when", "status"])
        self.assertNotIn("TqDefineIn", m.types)
        stem, _, decls = m.files[0]
        header = emit_header(m, stem, decls)
        self.assertIn("typedef TqObject17 TqObject;", header)
        self.assertIn("int xdr_TqObject17(XDR *xdrs, TqObject17 *objp) TQ_NOEXCEPT;", header)
        self.assertNotIn("xdr_TqObject(", header)
        when = header[header.index("typedef struct TqWhen {"):]
        self.assertIn("    } u;", when[:when.index("} TqWhen;")])
        self.assertNotIn("TqObject", [d.name for d in m.all_types()])
        self.assertIn("struct TqObject17 {", emit_rpcgen(m))
        rows = {(c, d, lo, hi): n for c, d, lo, hi, n in m.layout_table()}
        self.assertEqual({k: v for k, v in rows.items() if k[0] in ("TqDefine", "TqRedefine", "TqRead")}, {
            ("TqDefine", "In", 3, 3): "TqDefine3In", ("TqDefine", "In", 4, 7): "TqDefine4In",
            ("TqDefine", "In", 8, 17): "TqDefine8In",
            ("TqDefine", "Out", 3, 7): "TqDefine3Out", ("TqDefine", "Out", 8, 17): "TqDefine8Out",
            ("TqRedefine", "Out", 3, 7): "TqDefine3Out", ("TqRedefine", "Out", 8, 17): "TqDefine8Out",
            ("TqRead", "In", 3, 5): "TqNameMaskIn", ("TqRead", "In", 6, 17): "TqNameMask6In"})
        self.assertIn('LAYOUT("TqRedefine", "Out", 8, 17, "TqDefine8Out"),', emit_message_layouts(m))
        # a union whose arms own nothing has nothing to release, whatever its
        # tag: free mode passes over it and goes on to the members after it
        self.assertTrue(m.owns_nothing(idlgen.model.Member("TqWhen", "", "one")))
        codecs = emit_codecs(m, stem, decls) + emit_walk_header(m, stem, decls)
        self.assertNotIn("tq_free_TqWhen", codecs)
        free = codecs[codecs.index("int tq_free_TqDefine3In(XDR *xdrs, TqDefine3In *objp)\n{"):]
        self.assertNotIn("when", free[:free.index("\n}\n")])

    def test_protocols_of_their_own_numbering_rank_layouts_by_their_order(self):
        m = model_of(OWN)
        form = lambda name: [(x.name, x.type) for x in m.types[name].members]
        self.assertEqual(form("TqEsAskIn"), [("code", "unsigned int")])
        self.assertEqual([form(n)[0][1] for n in ("TqEsAskIn2", "TqEsAsk4In")], ["TqEsControl", "TqEsControl4"])
        self.assertEqual(form("TqEsAsk9Out")[:2], [("control", "TqEsControl"), ("text", "string")])
        self.assertEqual(form("TqEsAsk4Out")[:2], [("control", "TqEsControl4"), ("text", "string")])
        # their own order, and none of them in the main protocol's version table
        self.assertEqual([r for r in m.order_table() if r[0] == "TqEsAsk"],
                         [("TqEsAsk", "In", 1, "TqEsAskIn"), ("TqEsAsk", "In", 2, "TqEsAskIn2"),
                          ("TqEsAsk", "In", 3, "TqEsAsk4In"), ("TqEsAsk", "Out", 1, "TqEsAskOut"),
                          ("TqEsAsk", "Out", 2, "TqEsAsk9Out"), ("TqEsAsk", "Out", 3, "TqEsAsk4Out")])
        self.assertNotIn("TqEsAsk", [r[0] for r in m.layout_table()])
        self.assertIn('{"TqEsAsk", "Out", 2, "TqEsAsk9Out"},', emit_message_layouts(m))
        # one declaration serves both directions of the first twin layout
        self.assertEqual([d.name for d in m.twins], ["TqTwin"])
        rows = {(c, d, lo): n for c, d, lo, hi, n in m.layout_table()}
        self.assertEqual((rows[("TqTwin", "In", 6)], rows[("TqTwin", "Out", 6)]), ("TqTwin", "TqTwin"))
        self.assertTrue(m.types["TqBare12Out"].no_control)
        # free mode wipes secrets: texts and bytes before release, values in place
        stem, _, decls = m.files[0]
        walks = emit_walk_header(m, stem, decls)
        free = walks[walks.index("tq_free_TqSecrets("):]
        for line in ("tq_wipe(objp->password, strlen(objp->password));", "tq_wipe(objp->key, objp->keyLength);",
                     "tq_wipe(&objp->lock, sizeof(objp->lock));"):
            self.assertIn(line, free)
        codecs = emit_codecs(m, stem, decls)
        enc = codecs[codecs.index("tq_enc_TqSecrets("):codecs.index("tq_dec_TqSecrets(")]
        self.assertEqual((enc.count("xdr_TqsGuardOpaqueOn"), enc.count("xdr_TqsGuardOpaqueOff")), (2, 2))

    def test_files_are_ordered_after_the_files_they_use(self):
        m = model_of_files({"a": "struct A { B b; C c; };", "b": "struct B { C c; };",
                            "c": "struct C { int x; };"})
        self.assertEqual([s for s, _, _ in m.file_order()], ["c", "b", "a"])
        with self.assertRaises(idlgen.IdlError) as e:
            model_of_files({"a": "struct A { int x; }; struct A2 { B b; };", "b": "struct B { A a; };"})
        self.assertIn("in a circle", str(e.exception))

    def test_what_the_model_resolves(self):
        m = model_of("typedef unsigned int Id; typedef Id Id2; extern typedef int Hand;"
                     " struct TqBytes { int a; }; typedef TqBytes TQBytes;"
                     " struct P { Id2 a; Hand h; opaque n[4]; string t<>; TqBytes *b; };")
        self.assertEqual(m.scalar_of["Id2"], "unsigned int")
        self.assertNotIn("Hand", m.scalar_of)
        self.assertEqual(m.wire_name("TQBytes"), "TqBytes")
        self.assertNotIn("TQBytes", [d.name for d in m.all_types()])
        owns = {x.name: m.owns_nothing(x) for x in m.types["P"].members}
        self.assertEqual(owns, {"a": True, "h": False, "n": True, "t": False, "b": False})


    def test_interface_members_stay_out_of_codec_filler_and_rpcgen(self):
        m = model_of(INTERFACE)
        stem, _, decls = m.files[0]
        self.assertIn("char *note;", emit_header(m, stem, decls))
        self.assertNotIn("note", emit_codecs(m, stem, decls))
        self.assertNotIn("note", emit_fill(m, stem, decls))
        self.assertNotIn("note", emit_rpcgen(m))


    def test_memory_structs_have_no_codec(self):
        m = model_of("struct TqRow { int a; };\n"
                     "memory struct TqReply { TqRow *rows; unsigned int count; };")
        stem, _, decls = m.files[0]
        header = emit_header(m, stem, decls)
        self.assertIn("TqRow *rows;", header)
        self.assertNotIn("xdr_TqReply", header)
        self.assertIn("xdr_TqRow", header)
        self.assertNotIn("TqReply", emit_codecs(m, stem, decls) + emit_fill(m, stem, decls) + emit_rpcgen(m))
        self.assertEqual([d.name for d in m.all_types()], ["TqRow"])

    def test_families_expand_to_one_declaration_per_layout(self):
        m = model_of(FAMILY)
        members = lambda name: [(x.name, x.type) for x in m.types[name].members]
        self.assertEqual(members("TqLimit"), [("number1", "unsigned int"), ("name", "TqName"), ("text", "string")])
        self.assertEqual([x[0] for x in members("TqLimit2")], ["number1", "number2", "name", "text"])
        self.assertEqual(members("TqLimit8")[2], ("name", "TqName8"))
        self.assertEqual(m.types["TqLimit14"].members[-1].name, "number3")
        self.assertEqual([m.types[n].memory for n in ("TqLimit2", "TqLimit8", "TqChoice8")],
                         [None, "TqLimit14", "TqChoice14"])
        arms = lambda name: {v: (a.name, a.type) if a else None for ls, a in m.types[name].arms for v in ls}
        self.assertEqual(arms("TqChoice"), {0: None, 1: ("limit", "TqLimit"), 2: ("old", "int")})
        self.assertEqual(arms("TqChoice3"), {0: None, 1: ("limit", "TqLimit2"), 2: None, 5: None})
        self.assertEqual(arms("TqChoice8")[5], ("number", "unsigned int"))
        self.assertNotIn(6, arms("TqChoice8"))
        self.assertEqual(arms("TqChoice14")[6], ("note", "string"))
        # held layouts follow their holder: the C type exists before its use
        stem, _, decls = m.files[0]
        names = [d.name for d in decls]
        self.assertLess(names.index("TqLimit14"), names.index("TqLimit8"))
        self.assertIn("typedef TqLimit14 TqLimit8;", emit_header(m, stem, decls))


    def test_codec_tables_list_message_layouts_and_every_type(self):
        m = model_of(MESSAGES)
        def rows(table):
            return [line.split('"')[1] for line in table.splitlines() if line.startswith('    {"')]
        messages = [d.name for d in m.all_types() if d.message]
        self.assertEqual(rows(emit_message_codecs(m)), messages)
        self.assertEqual(sorted(rows(emit_type_codecs(m))), sorted(d.name for d in m.all_types()))


class Output(unittest.TestCase):
    def test_files_are_rewritten_only_when_their_text_changes(self):
        with tempfile.TemporaryDirectory() as d:
            files = {"a": "struct A { int x; };", "b": "struct B { A a; };"}
            paths = write_idl(d, files)
            out = os.path.join(d, "gen")
            first = idlgen.generate(idlgen.Model(paths), out)
            self.assertIn(os.path.join(out, "src", "a_xdr.c"), first)
            self.assertEqual(idlgen.generate(idlgen.Model(paths), out), [])
            write_idl(d, {"a": "/* a comment */ struct A { int x; };"})
            self.assertEqual(idlgen.generate(idlgen.Model(paths), out), [])
            write_idl(d, {"b": "struct B { A a; int y; };"})
            changed = sorted(os.path.relpath(p, out) for p in idlgen.generate(idlgen.Model(paths), out))
            self.assertEqual(changed, ["include/tq/gen/b.h", "oracle/tq_wire.x", "src/b_xdr.c",
                                       "test/b_fill.cpp"])


# Converters between two layouts of a record: one label field that becomes
# the first of five, and a union whose newer layout has an arm more.
PICK_IDL = """
union TqHow switch (unsigned int how) { case 1: int n; case 2: string s<>; };
struct TqPick { unsigned int id; string text<>; TqHow how; };
struct TqPick8 { unsigned int ids[5]; string text<>; TqHow how; };
union TqWhich switch (unsigned int kind) { case 0: void; case 1: TqPick pick; };
union TqWhich8 switch (unsigned int kind) { case 0: void; case 1: TqPick8 pick; case 2: unsigned int n; };
"""
PICK_TABLE = """
struct pick_up TqPick -> TqPick8 local
    id>ids first
    how move 1
end
struct pick_down TqPick8 -> TqPick local
    ids>id first
end
union V1ToV8Which TqWhich -> TqWhich8
    case 0 2: nothing
    case 1: conv pick_up
end
union V8ToV1Which TqWhich8 -> TqWhich
    case 0: nothing
    case 1: conv pick_down
end
"""


class Converters(unittest.TestCase):
    def convert(self, table):
        m = model_of(PICK_IDL)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "t.tbl")
            with open(path, "w") as f:
                f.write(table)
            return emit_convert(m, path)

    def test_local_converters_first_elements_and_arms_the_source_lacks(self):
        source, header = self.convert(PICK_TABLE)
        # local converters: declared static ahead of every definition, in no header
        proto = "static unsigned int pick_up(TqPick *s, TqPick8 *d);"
        self.assertLess(source.index(proto), source.index("unsigned int V1ToV8Which("))
        self.assertIn("static unsigned int pick_down(TqPick8 *s, TqPick *d)\n{", source)
        self.assertNotIn("pick_", header)
        self.assertIn("TQ_API unsigned int V1ToV8Which(TqWhich *source, TqWhich8 *destination)", header)
        # one scalar into the first of the elements, and back
        self.assertIn("d->ids[0] = s->id;", source)
        self.assertIn("d->id = s->ids[0];", source)
        # the text member follows the mode: moved
        self.assertIn("memset(&s->text, 0, sizeof s->text);", source)
        # a moved union left with a kind its codec knows
        self.assertIn("memset(&s->how, 0, sizeof s->how);\n    s->how.how = 1;", source)
        # a label only the target has, with nothing to convert
        up = source[source.index("unsigned int V1ToV8Which("):source.index("unsigned int V8ToV1Which(")]
        self.assertIn("case 2:\n        break;", up)

    def test_converter_errors(self):
        cases = [
            (PICK_TABLE.replace("case 0 2: nothing", "case 0: nothing\n    case 2: copy"),
             "TqWhich has no arm 2"),
            (PICK_TABLE.replace("id>ids first", "text first"), "'first' needs a fixed array"),
            (PICK_TABLE.replace("how move 1", "text move 1"), "'move 1' needs a union member"),
        ]
        for table, words in cases:
            with self.subTest(words=words):
                with self.assertRaises(idlgen.IdlError) as e:
                    self.convert(table)
                self.assertIn(words, str(e.exception))


class Checks(unittest.TestCase):
    def rejects(self, text, words):
        with self.assertRaises(idlgen.IdlError) as e:
            model_of(text)
        self.assertIn(words, str(e.exception))

    def test_errors(self):
        cases = [
            ("struct S { Missing m; };", "unknown type"),
            ("struct S { opaque data<>; };", "needs a length name"),
            ("struct S { string s; };", "string s<>"),
            ("struct S { guarded int a; };", "only counted bytes"),
            ("union U switch (unsigned int t) { case 1: int a; case 1: int b; };", "case 1 twice"),
            ("const ONE = 1; union U switch (unsigned int t) { case 1: int a; case ONE: int b; };",
             "case 1 twice"),
            ("union U switch (unsigned int t) { case 1: opaque n:b<>; };", "cannot hold counted"),
            ("struct S { int a; }; struct S { int b; };", "declared twice"),
            ("struct S { int a }", "expected ';'"),
            ("extern(codec, text) struct S { int a; };", "codec or fill"),
            ("struct S { int a; } as Missing;", "unknown type Missing"),
            ("struct S { int a; } as S;", "held as itself"),
            ("typedef int T; typedef T U as T;", "only a struct or union"),
            ("union U switch (unsigned int t) { case 1: int a; case 2: unsigned int a; };",
             "one memory type"),
            ("struct A { B b; }; struct B { int x; };", "before its declaration"),
            ("struct A { A a; };", "before its declaration"),
            ("struct A { L *l; }; typedef int L<>;", "before its declaration"),
            ("struct C { int x; int y; }; struct A { B *b; }; struct B { int x; } as C;",
             "its holder C is not"),
            ("memory union U switch (unsigned int t) { case 1: int a; };", "expected a declaration"),
            ("memory struct S { int a; } as S;", "a plain struct"),
        ]
        for text, words in cases:
            with self.subTest(text=text):
                self.rejects(text, words)

    def test_family_errors(self):
        cases = [
            ("struct S layouts(first, 8 as 6) { int a; };", "which is not another layout"),
            ("struct S layouts(first, 8 as 14, 14 as 8) { int a; };", "which is not another layout"),
            ("struct S layouts(first, 8 as 14, 14) { int a | 8: unsigned int a; 14: int b | 14: int b; };",
             "ascending layouts"),
            ("struct S layouts(first, 8 as 14, 14) { int a | 8: unsigned int a | 14: int a; };",
             "are not the first members of S14"),
            ("union U switch (unsigned int t) layouts(first, 8 as 14, 14) { case 1: int a | 14: unsigned int a; };",
             "U8.a is not a member of U14"),
            ("extern struct S layouts(first) { int a; };", "generated codecs only"),
            ("union U switch (unsigned int t) layouts(first) { default: void; };", "no default arm"),
            ("struct S layouts(first, 8) { int a | 4: int b; };", "changes at 4, which is not one"),
            ("struct S layouts(first, 8) { int a; 8: int a; };", "holds a twice"),
        ]
        for text, words in cases:
            with self.subTest(text=text):
                self.rejects(text, words)

    def test_message_errors(self):
        base = MESSAGES.split("message")[0]
        cases = [
            ("message TqA Up layouts(1) { control; };", "In (a request) or Out"),
            ("message TqA In layouts(2, first) { control; };", "only the first layout"),
            ("message TqA In layouts(6, 2) { control; };", "ascending order"),
            ("message TqA In layouts(first, 6) { control; 4: int x; };", "changes at 4, which is not one"),
            ("message TqA In layouts(first, 6, 8) { int x | 8: int y | 6: int z; };", "ascending layouts"),
            ("message TqA In layouts(first, 6) { int x | int y; };", "after '|'"),
            ("message TqA In layouts(first, 6) { control; int control; };", "holds control twice"),
            ("message TqA In layouts(first) { control; int b; }; message TqB In layouts(first) { control; int a; } as TqA;",
             "are not the first members of TqAIn"),
            ("message TqB In layouts(first, 2) { control; } as TqNameMask;", "which has no such layout"),
            ("extern message TqA In layouts(first) { control; };", "generated codecs only"),
            ("struct S { int a; memory int b; }; union U switch (int t) { case 1: memory int b; };",
             "only a struct member"),
            ("union U switch (int t) { case 1: interface string b<>; };", "only a struct member"),
            ("struct E { int a; }; typedef E L<> as TqIdList;", "not a list of the same memory type"),
            ("typedef opaque A[4]; typedef opaque B[5]; typedef A LA<>; typedef B LB<> as LA;",
             "not a list of the same memory type"),
            ("message TqA Out uses TqNone from 3;", "which has no Out messages"),
            ("message TqA In layouts(6) { control; }; message TqB In layouts(first) { control; };"
             " message TqA In uses TqB;", "two messages for one protocol version"),
            ("message TqA In layouts(6) { control; text t<>; };", "a text member is written text NAME"),
            ("extern struct TqA codec TqA2 { int a; };", "has a generated codec"),
            ("message TqA In order(4, 2, 4) { int x; };", "each layout is given once"),
            ("message TqA In order(first, 9, 4) { control; int x; };", "names its control block and status"),
            ("message TqA Out layouts(12) { TqStatusList6 status; };", "declare the reply 'without control'"),
            ("message TqA Out layouts(12) without control { control; status; };",
             "opens every layout with a control block"),
            ("union U switch (int t) { case 1: secret string s<>; };", "stand by a guard or be secret"),
            ("struct S { guard int a; };", "expected on or off after guard"),
        ]
        for text, words in cases:
            with self.subTest(text=text):
                self.rejects(base + text, words)


# Action-like unions for the arm forms of the converter table.
ARM_FORMS_IDL = """
typedef unsigned int TqIds<>;
struct TqGuide6 { unsigned int option; string note<>; };
struct TqGuide8 { unsigned int option; unsigned int fieldId; string note<>; TqIds extra; };
struct TqHolder8 { TqIds ids; unsigned int server; };
union TqAct8 switch (unsigned int tag) { case 0: void; case 1: TqGuide6 guide; case 2: TqIds ids;
    case 3: string text<>; };
union TqAct10 switch (unsigned int tag) { case 0: void; case 1: TqGuide8 guide; case 2: TqHolder8 ids;
    case 3: string text<>; };
"""


class ConvertTable(unittest.TestCase):
    """The converter table's arm forms, read from the emitted C."""

    def emit(self, table):
        from idlgen.emit_convert import emit_convert
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "t.tbl")
            with open(path, "w") as f:
                f.write(table)
            return emit_convert(model_of(ARM_FORMS_IDL), path)[0]

    def test_common_members_sub_members_then_and_cut_copies(self):
        src = self.emit("union Up TqAct8 -> TqAct10 mode share\n"
                        "    case 0: nothing\n    case 1: common then drop_guide\n"
                        "    case 2: share to ids\n    case 3: dupcut 10\nend\n"
                        "union Down TqAct10 -> TqAct8 mode share\n"
                        "    case 1: common\n    case 2: share from ids\nend\n")
        up, down = src.split("unsigned int Down")
        self.assertIn("memcpy(&d->u.guide.option, &s->u.guide.option, sizeof d->u.guide.option);", up)
        self.assertIn("memcpy(&d->u.guide.note, &s->u.guide.note, sizeof d->u.guide.note);", up)
        self.assertNotIn("fieldId", up)
        self.assertNotIn("extra", src)          # a member of one side only is not touched
        self.assertIn("drop_guide(&s->u.guide);", up)
        self.assertIn("memcpy(&d->u.ids.ids, &s->u.ids, sizeof d->u.ids.ids);", up)
        self.assertIn("(d->u.text = calloc(1, 10 + 1)) == NULL", up)
        self.assertIn("tq_conv_cut(d->u.text, 10 + 1, s->u.text, strlen(s->u.text));", up)
        self.assertIn("memcpy(&d->u.ids, &s->u.ids.ids, sizeof d->u.ids);", down)
        self.assertNotIn("slxdr_free", src)     # shared: nothing released on failure

    def test_arm_forms_that_cannot_be_generated(self):
        for table, words in (
                ("union U TqAct8 -> TqAct10 mode share\n    case 1 2: common\nend\n", "spans arms"),
                ("union U TqAct8 -> TqAct10 mode share\n    case 2 3: share\nend\n", "spans arms"),
                ("union U TqAct8 -> TqAct10\n    case 2: share to\nend\n", "needs a name"),
                ("union U TqAct10 -> TqAct8\n    case 2: common\nend\n", "needs structs")):
            with self.assertRaises(idlgen.IdlError) as e:
                self.emit(table)
            self.assertIn(words, str(e.exception))


class Convert(unittest.TestCase):
    IDL = ("struct TqU { string a<>; string b<>; int n; };"
           " struct TqV { string a<>; string b<>; int n; int m; };")

    def emit(self, table):
        from idlgen.emit_convert import emit_convert
        m = model_of(self.IDL)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "t.tbl")
            with open(path, "w") as f:
                f.write(table)
            return emit_convert(m, path)

    def body(self, source, name):
        start = source.index(f"unsigned int {name}(TqU *s, TqV *d)\n{{")
        return source[start:source.index("\n}\n", start)]

    def test_local_converters_are_static_and_stay_out_of_the_header(self):
        src, hdr = self.emit("struct h TqU -> TqV local\nend\nstruct UToV TqU -> TqV\nend\n")
        self.assertIn("static unsigned int h(TqU *s, TqV *d);", src.split("unsigned int UToV")[0])
        self.assertIn("\nstatic unsigned int h(TqU *s, TqV *d)\n{", src)
        self.assertNotIn(" h(", hdr)
        self.assertIn("TQ_API unsigned int UToV(TqU *source, TqV *destination)", hdr)
        # without local converters the source has no prototypes
        src, _ = self.emit("struct UToV TqU -> TqV\nend\n")
        self.assertNotIn("static", src)

    def test_ordered_converts_named_members_first_in_the_table_order(self):
        table = "struct {n} TqU -> TqV {opt}\n    b move\n    n set 4\nend\n"
        src, _ = self.emit(table.format(n="P", opt="") + table.format(n="Q", opt="ordered"))
        where = lambda body, text: body.index(text)
        p, q = self.body(src, "P"), self.body(src, "Q")
        # by default the target's order: a, b, n
        self.assertLess(where(p, "d->a, &s->a"), where(p, "d->b, &s->b"))
        self.assertLess(where(p, "d->b, &s->b"), where(p, "d->n = 4;"))
        # ordered: b, n, then the unnamed a
        self.assertLess(where(q, "d->b, &s->b"), where(q, "d->n = 4;"))
        self.assertLess(where(q, "d->n = 4;"), where(q, "d->a, &s->a"))


@unittest.skipUnless(shutil.which("rpcgen"), "rpcgen is not installed")
class Rpcgen(unittest.TestCase):
    def test_rpcgen_accepts_the_description_of_every_idl_file(self):
        idl = os.path.join(SOURCE, "idl")
        files = sorted(os.path.join(idl, f) for f in os.listdir(idl) if f.endswith(".x"))
        m = idlgen.Model(files)
        with tempfile.TemporaryDirectory() as d:
            x = os.path.join(d, "w.x")
            with open(x, "w") as f:
                f.write(emit_rpcgen(m) + emit_rpcgen(model_of(UNION))
                        + emit_rpcgen(model_of(HELD)) + emit_rpcgen(model_of(RECURSIVE))
                        + emit_rpcgen(model_of(AHEAD)) + emit_rpcgen(model_of(FAMILY)))
            r = subprocess.run(["rpcgen", "-h", "-o", os.path.join(d, "w.h"), x],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            # rpcgen leaves unknown and misordered types to the C compiler.
            cc, flags = shutil.which("cc"), subprocess.run(
                ["pkg-config", "--cflags", "libtirpc"], capture_output=True, text=True)
            if cc and flags.returncode == 0:
                r = subprocess.run([cc, "-fsyntax-only", "-x", "c", *flags.stdout.split(),
                                    os.path.join(d, "w.h")], capture_output=True, text=True)
                self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
