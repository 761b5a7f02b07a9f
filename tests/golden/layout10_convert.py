#!/usr/bin/env python3
"""Expected encodings around the layout-10 converters (index lists, field
mappings, field limits, character menus) and the entry-list, container,
reference, struct-item, user and group converters, built with Python's
struct module: each case is the wire form of a value a converter starts
from or must produce.

Prints one case per line, tab-separated: case name, wire hex.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, d, fopaque, string, present, ABSENT, emit  # noqa: E402


def name1(s):
    return fopaque(s, 31)


def name8(s):
    return fopaque(s, 255)


def server(s):
    return fopaque(s, 65)


def listof(*items):
    return u(len(items)) + b"".join(items)


def names1(*ns):
    return listof(*(name1(n) for n in ns))


def names8(*ns):
    return listof(*(name8(n) for n in ns))


# ---- qualifiers and values (layout 8) ----------------------------------------

Q_NONE = u(0)
Q_FIELD = u(5) + u(9)


def v_int(x):
    return u(2) + i(x)


def v_char(s):
    return u(4) + string(s)


def q_rel(op, left, right):
    return u(4) + present(u(op) + left + right)


Q_TREE = u(1) + present(q_rel(1, u(1) + u(7), u(2) + v_char(b"abc"))) + present(Q_FIELD)

# ---- indexes ----------------------------------------------------------------------


def index1(n, ids, unique):
    ids = list(ids) + [0] * (16 - len(ids))
    return u(n) + b"".join(u(x) for x in ids) + u(unique)


def index10(n, ids, unique, name=b"", number=0):
    return index1(n, ids, unique) + name8(name) + u(number)


IDX1 = listof(index1(2, [1, 7], 1), index1(1, [99], 1))
IDX10 = listof(index10(2, [1, 7], 1), index10(1, [99], 1))
IDX10_NAMED = listof(index10(2, [1, 7], 1, b"byName", 4), index10(1, [99], 1, b"n" * 254, 0xFFFFFFFF))

# ---- field mappings -------------------------------------------------------------

MAP = {
    "map_none": u(0),
    "map_one": u(1),
    "map_join": u(2) + u(3) + u(536870913),
    "map_view": u(3) + name8(b"COLUMN_" + b"c" * 200),
    "map_vendor": u(4) + name8(b"vendorCol"),
}
MAP10_INHERIT = u(5) + name8(b"Parent") + u(1) + u(2)

# ---- field limits (layouts 8 and 10) ------------------------------------------------


def char_limits(text):
    return u(255) + u(1) + u(2) + name8(b"Menu") + text + u(1)


def table_limits(qual, wide, schema2=b"", server2=b""):
    body = u(4) + qual + u(100) + name8(b"Sample") + server(b"srv" + b"s" * 62)
    if wide:
        body += name8(schema2) + server(server2)
    return body


def currency():
    detail = fopaque(b"USD", 4) + i(2)
    return string(b"1.00") + string(b"99.99") + i(2) + listof(detail) + listof(detail, fopaque(b"EUR", 4) + i(3))


LIMITS = {
    "lim_int": u(2) + i(-5) + i(5),
    "lim_real": u(3) + d(-1.5) + d(2.25) + i(3),
    "lim_char": u(4) + char_limits(string(b"[a-z]*")),
    "lim_diary": u(5) + u(1),
    "lim_enum_names": u(6) + u(1) + names8(b"New", b"Assigned", b"Closed"),
    "lim_enum_items": u(8) + u(2) + listof(name8(b"Low") + u(10), name8(b"High") + u(20)),
    "lim_enum_query": u(6) + u(3) + name8(b"Schema") + server(b"srv") + present(Q_TREE) + u(8) + u(1),
    "lim_none": u(7),
    "lim_decimal": u(10) + string(b"-1.5") + string(b"1000.25") + i(2),
    "lim_attach": u(11) + u(100) + u(2),
    "lim_currency": u(12) + currency(),
    "lim_date": u(13) + i(1) + i(9),
    "lim_column": u(34) + u(536870920) + u(8) + u(1) + u(40),
    "lim_view": u(42) + u(3),
    "lim_display": u(43) + u(4),
}

# ---- character menus ----------------------------------------------------------------


def item(label, kind, body=b""):
    return name8(label) + u(kind) + body


def menu_items(*items):
    return u(1) + listof(*items)


def menu_query(wide, schema2=b"", server2=b""):
    body = u(2) + name8(b"Users") + server(b"srv") + Q_TREE + b"".join(u(x) for x in (1, 2, 0, 0, 0)) \
        + u(3) + u(1)
    if wide:
        body += name8(schema2) + server(server2)
    return body


def field_values(*pairs):
    return listof(*(u(f) + v for f, v in pairs))


MENU = {
    "menu_file": u(3) + u(2) + string(b"/menus/colors.txt"),
    "menu_sql": u(4) + server(b"db") + string(b"SELECT a, b FROM t") + b"".join(i(x) for x in (3, 0, 0, 1, 0)) + i(2),
    "menu_search": u(5) + name8(b"Parts") + field_values((1, v_int(5)), (7, v_char(b"x")))
    + field_values((8, v_char(b"y"))) + listof(Q_NONE, Q_TREE),
    "menu_dd_forms": u(6) + server(b"srv") + u(1) + u(2) + u(1) + u(3) + u(1),
    "menu_dd_fields": u(6) + server(b"srv") + u(1) + u(2) + u(2) + u(4) + name8(b"Schema"),
    "menu_none": u(0),
}


def tree(wide):
    child = menu_items(item(b"x", 1, string(b"vx")), item(b"nochild", 2, ABSENT),
                       item(b"q", 2, present(menu_query(wide))))
    return menu_items(item(b"a", 1, string(b"va")), item(b"sub", 2, present(child)), item(b"blank", 0))


# an item list whose second item's child menu has a kind layout 10 lacks
MENU8_BAD_CHILD = None  # built in memory by the test (the codec refuses kind 7)

# ---- entry lists, containers, references, struct items ------------------------------

EID = fopaque(b"000000000000001", 16)
EID2 = fopaque(b"000000000000002", 16)


def entry(desc, ids=(EID,)):
    return listof(*ids) + string(desc)


# a description with a two-byte character across byte 128 (UTF-8)
DESC_UTF8 = b"a" * 127 + "é".encode() + b"tail"


def owner(width, kind, name):
    return u(kind) + fopaque(name, width)


def ref_union(width, kind, body):
    if kind == 0:
        return u(0) + fopaque(body, width)
    return u(1) + body


EXT = listof(u(3), u(7)) + u(4) + string(b"ext value")


def reference(width, kind, body):
    return string(b"Label") + string(b"A description") + u(6) + ref_union(width, kind, body)


def container1(name, owner_name, owner_type):
    return name1(name) + u(2) + name1(owner_name) + i(owner_type)


def container8(name, *owners):
    return name8(name) + u(2) + listof(*owners)


def struct_item1(kind, name):
    return u(kind) + name1(name)


def struct_item8(kind, name, *texts):
    return u(kind) + name8(name) + listof(*(string(t + b"\0") for t in texts))


def user(name, text):
    return name1(name) + i(1700000000) + i(-1) + u(3) + string(text)


def group1(gid, *ns):
    return u(gid) + u(1) + names1(*ns)


def group10(gid, number, *ns):
    return group1(gid, *ns) + u(number)


L40 = b"L" * 40
N30 = b"N" * 30

cases = {
    # index lists and lists of lists
    "idx1": IDX1,
    "idx10": IDX10,
    "idx10_named": IDX10_NAMED,
    "idxll1": listof(IDX1, u(0), IDX1),
    "idxll10": listof(IDX10, u(0), IDX10),
    "idx_empty": u(0),
    # mappings
    **MAP,
    "map10_inherit": MAP10_INHERIT,
    "maps": listof(*MAP.values()),
    "maps10_inherit": listof(MAP["map_join"], MAP10_INHERIT),
    # limits: layouts 8 and 10 agree but for the table limits
    **LIMITS,
    "lim8_table": u(33) + table_limits(Q_TREE, False),
    "lim10_table": u(33) + table_limits(Q_TREE, True),
    "lim10_table_wide": u(33) + table_limits(Q_TREE, True, b"Second", b"srv2"),
    "lims8": listof(LIMITS["lim_char"], u(33) + table_limits(Q_NONE, False), LIMITS["lim_currency"]),
    "lims10": listof(LIMITS["lim_char"], u(33) + table_limits(Q_NONE, True), LIMITS["lim_currency"]),
    # menus: layouts 8 and 10 agree but for the query menu
    **MENU,
    "menu8_query": menu_query(False),
    "menu10_query": menu_query(True),
    "menu10_query_wide": menu_query(True, b"Second", b"srv2"),
    "menu8_tree": tree(False),
    "menu10_tree": tree(True),
    "item8_value": item(b"label", 1, string(b"v" * 256)),
    "item8_nochild": item(b"label", 2, ABSENT),
    "items8": listof(item(b"a", 1, string(b"va")), item(b"b", 2, present(menu_query(False)))),
    "items10": listof(item(b"a", 1, string(b"va")), item(b"b", 2, present(menu_query(True)))),
    "query8": menu_query(False)[4:],
    "query10": menu_query(True)[4:],
    # entry lists
    "entry8_200": entry(b"d" * 200, (EID, EID2)),
    "entry4_128": entry(b"d" * 128, (EID, EID2)),
    "entry8_utf8": entry(DESC_UTF8),
    "entry4_utf8": entry(b"a" * 127),
    "entry_short": entry(b"short"),
    "entry_blank": entry(b"", ()),
    "entries8": listof(entry(b"d" * 200, (EID, EID2)), entry(b"short")),
    "entries4": listof(entry(b"d" * 128, (EID, EID2)), entry(b"short")),
    # containers
    "owner1": owner(31, 2, N30),
    "owner8": owner(255, 2, N30),
    "owner8_long": owner(255, 1, L40),
    "owner1_cut": owner(31, 1, L40[:30]),
    "owners1": listof(owner(31, 2, N30), owner(31, 1, b"")),
    "owners8": listof(owner(255, 2, N30), owner(255, 1, b"")),
    "refu1_name": ref_union(31, 0, N30),
    "refu8_name": ref_union(255, 0, N30),
    "refu8_long": ref_union(255, 0, L40),
    "refu1_cut": ref_union(31, 0, L40[:30]),
    "refu1_ext": ref_union(31, 1, EXT),
    "refu8_ext": ref_union(255, 1, EXT),
    "ref1": reference(31, 0, b"obj"),
    "ref8": reference(255, 0, b"obj"),
    "refs1": listof(reference(31, 0, b"obj"), reference(31, 1, EXT)),
    "refs8": listof(reference(255, 0, b"obj"), reference(255, 1, EXT)),
    "cont1": container1(b"Container", N30, 3),
    "cont8_one": container8(b"Container", owner(255, 3, N30)),
    "cont8_three": container8(b"Container" + b"C" * 40, owner(255, 5, L40), owner(255, 1, b"b"), owner(255, 2, b"c")),
    "cont1_first": container1((b"Container" + b"C" * 40)[:30], L40[:30], 5),
    "cont8_none": container8(b"Lonely"),
    "cont1_none": container1(b"Lonely", b"", 0),
    "conts1": listof(container1(b"Container", N30, 3), container1(b"Lonely", b"", 0)),
    "conts8": listof(container8(b"Container", owner(255, 3, N30)), container8(b"Lonely", owner(255, 0, b""))),
    # struct items
    "sitem1": struct_item1(4, N30),
    "sitem8": struct_item8(4, N30),
    "sitem8_names": struct_item8(4, L40, b"first", b"second"),
    "sitem1_cut": struct_item1(4, L40[:30]),
    "sitems1": listof(struct_item1(4, N30), struct_item1(1, b"x")),
    "sitems8": listof(struct_item8(4, N30), struct_item8(1, b"x")),
    # users
    "user": user(N30, b"user text"),
    "users": listof(user(N30, b"user text"), user(b"u2", b"")),
    # groups: group 7 gets the number 1 in layout 10
    "groups1": listof(group1(3, b"g3", b"three"), group1(7, b"g7")),
    "groups10": listof(group10(3, 0, b"g3", b"three"), group10(7, 1, b"g7")),
    "groups1_empty_names": listof(group1(7)),
    "groups10_empty_names": listof(group10(7, 1)),
    "empty": u(0),
}

emit(cases)
