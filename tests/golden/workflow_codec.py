#!/usr/bin/env python3
"""Wire forms of assignments, filter and active-link actions, field limits
and character menus in every layout, computed with Python's struct module
from the member and tag tables of each layout.

Prints one case per line, tab-separated: "<type>/<label>", wire hex. A label
starting with "!" is a wire form the type's codec must refuse; every other
one it must decode completely and encode back to the same bytes.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, d, fopaque, string, present, ABSENT, emit  # noqa: E402

ALL_ONES = 0xFFFFFFFF
cases = {}


def ok(type_, label, wire):
    cases[f"{type_}/{label}"] = wire


def refused(type_, label, wire):
    cases[f"{type_}/!{label}"] = wire


def lst(*items):
    return u(len(items)) + b"".join(items)


def layouts_name(base, layout):
    return base if layout == 1 else f"{base}{layout}"


# ---------------------------------------------------------------- pieces

def name31(s):
    return fopaque(s, 31)


def name255(s):
    return fopaque(s, 255)


def server(s):
    return fopaque(s, 65)


def boolean(v):
    return u(v)


def qual(layout):
    """A qualifier of the layout: a field-id leaf from layout 8, and/or of
    two empty ones before."""
    return u(5) + u(77) if layout >= 8 else u(1) + present(u(0)) + present(u(0))


def value_int(v):
    return u(2) + i(v)


def value_text(s):
    return u(4) + string(s)


def value_real(x):
    return u(3) + d(x)


def id_list(*ids):
    return lst(*(u(x) for x in ids))


def status_entry(text):
    return u(2) + i(9001) + string(text)


def message_struct(text):
    return u(1) + i(42) + string(text) + boolean(1)


# ---------------------------------------------------------------- assignments

def detail(tag):
    return {1: u(1) + u(536870913), 4: u(4) + u(3) + u(ALL_ONES),
            6: u(6) + present(u(8) + u(2) + fopaque(b"EUR", 4))}[tag]


def assign_field(layout, detail_wire=None):
    wire = (server(b"srv") + (name255(b"Sch8") if layout >= 8 else name31(b"Sch")) + qual(layout)
            + (detail(6) if detail_wire is None else detail_wire))
    if layout >= 4:
        wire += u(10) + u(11)
    return wire


def dde():
    return string(b"svc") + string(b"topic") + string(b"item") + u(3) + string(b"") + string(b"two")


def assign_sql():
    return server(b"db") + string(b"select 1") + u(1) + u(2) + u(3)


def assign(layout, tag, depth=1):
    if tag == 0:
        return u(0)
    if tag == 1:
        return u(1) + value_text(b"val")
    if tag == 2:
        return u(2) + present(assign_field(layout))
    if tag == 3:
        return u(3) + string(b"a text")
    if tag == 4:
        inner = assign(layout, 4, depth - 1) if depth > 0 else u(1) + value_int(-1)
        return u(4) + present(u(6) + inner + assign(layout, 3))
    if tag == 5:
        return u(5) + present(u(30) + lst(assign(layout, 1), assign(layout, 0)))
    if tag == 6:
        return u(6) + present(dde())
    if tag == 7:
        return u(7) + present(assign_sql())
    if tag == 8:
        return u(8) + present(name255(b"plugin") + lst(assign(8, 3)) + u(2))
    raise ValueError(tag)


def field_assign_list(layout):
    return lst(u(7) + assign(layout, 3), u(8) + assign(layout, 2))


for tag in (1, 4, 6):
    ok("TqAssignFieldDetail", f"tag{tag}", detail(tag))
ok("TqAssignFieldDetail", "tag6_absent", u(6) + ABSENT)
for tag in (0, 2, 3, 5, 7, ALL_ONES):
    refused("TqAssignFieldDetail", f"tag{tag}", u(tag))

for layout in (1, 4, 8):
    a = layouts_name("TqAssignStruct", layout)
    for tag in range(0, 8 + (layout >= 8)):
        ok(a, f"tag{tag}", assign(layout, tag))
    for tag in ([8, 9] if layout < 8 else [9]) + [ALL_ONES]:
        refused(a, f"tag{tag}", u(tag) + present(name255(b"p") + lst() + u(0)))
    ok(a, "text256", u(3) + string(b"t" * 256))
    refused(a, "text257", u(3) + string(b"t" * 257))
    ok(a, "field_detail_absent", u(2) + present(assign_field(layout, u(6) + ABSENT)))
    ok(layouts_name("TqAssignFieldStruct", layout), "detail6", assign_field(layout))
    ok(layouts_name("TqArithOpAssignStruct", layout), "nested",
       u(1) + assign(layout, 4, 3) + assign(layout, 5))
    ok(layouts_name("TqFunctionAssignStruct", layout), "two", u(9) + lst(assign(layout, 7), assign(layout, 6)))
    ok(layouts_name("TqFieldAssignList", layout), "two", field_assign_list(layout))
ok("TqAssignFilterApiStruct", "inputs", name255(b"api") + lst(assign(8, 8), assign(8, 1)) + u(5))

# Automation (COM) calls.
for tag, body in ((0, b""), (1, u(99)), (2, value_real(2.5))):
    ok("TqCOMValueDetail6", f"tag{tag}", u(tag) + body)
for tag in (3, ALL_ONES):
    refused("TqCOMValueDetail6", f"tag{tag}", u(tag))
com_value = string(b"VT_BSTR") + u(4) + u(2) + value_text(b"x")
method = (string(b"Open") + string(b"IFace") + u(1) + com_value
          + lst(string(b"p" * 1025) + u(2) + string(b"") + u(0) + u(1) + u(12)))
ok("TqAutomationStruct6", "methods", string(b"server") + string(b"{clsid}") + string(b"a" * 2000) + boolean(1)
   + lst(method))
refused("TqAutomationStruct6", "actionText2001", string(b"server") + string(b"{clsid}") + string(b"a" * 2001)
        + boolean(1) + lst())
refused("TqCOMMethodParmStruct6", "parmName1026", string(b"p" * 1026) + u(2) + string(b"") + u(0) + u(0))
refused("TqCOMValueStruct6", "valueType129", string(b"v" * 129) + u(0) + u(0))

# ---------------------------------------------------------------- filter actions

def notify(layout, text_size=None):
    user = string(b"Demo") if layout >= 4 else name31(b"Demo")
    wire = user + string(b"t" * (text_size or (300 if layout >= 8 else 256))) + u(1)
    if layout >= 2:
        wire += u(2)
    wire += u(536870914)
    if layout >= 3:
        wire += string(b"subject")
    wire += u(2) + id_list(1, 7)
    if layout >= 9:
        wire += u(3) + u(4) + present(b"".join(string(b"n%d" % k) for k in range(1, 10)) + u(5) + u(6) + u(7))
    return wire


def set_fields(layout):
    if layout == 1:
        return lst(u(8) + value_int(5), u(9) + value_text(b"v"))
    if layout >= 10:
        return field_assign_list(8) + server(b"srv") + name255(b"Target")
    return field_assign_list(8 if layout >= 8 else 4 if layout >= 4 else 1)


def push_fields(layout):
    entry = lambda al: assign_field(al) + assign(al, 1)
    if layout == 6:
        return lst(entry(4))
    if layout < 10:
        return lst(entry(8), entry(8))
    return lst(entry(8)) + server(b"srv") + name255(b"Target")


def call_guide(layout):
    wire = server(b"srv") + (name255(b"Guide") if layout >= 8 else name31(b"Guide")) + u(1)
    if layout >= 8:
        wire += u(7)
    if layout >= 10:
        wire += field_assign_list(8) + lst() + server(b"srv2") + name255(b"Sch2")
    return wire


def service():
    return (server(b"srv") + name255(b"Svc") + u(9) + field_assign_list(8) + field_assign_list(8)
            + server(b"srv2") + name255(b"Sch2"))


def filter_arm(layout, tag):
    if tag == 0:
        return b""
    if tag == 1:
        return notify(4 if layout == 6 else 9 if layout >= 9 else layout)
    if tag == 2:
        return status_entry(b"m" * 256)
    if tag == 3:
        return string(b"x" * 1000)
    if tag == 4:
        return set_fields(layout)
    if tag == 5:
        return string(b"cmd") + u(1) if layout == 1 else string(b"c" * 1000)
    if tag == 6:
        return push_fields(layout)
    if tag == 7:
        return server(b"db") + string(b"update")
    if tag == 8:
        return u(1) + u(2)
    if tag == 9:
        return call_guide(layout)
    if tag == 10:
        return boolean(1)
    if tag == 11:
        return string(b"l" * 128)
    if tag == 12:
        return service()
    raise ValueError(tag)


FILTER_LAST = {1: 5, 2: 5, 3: 5, 4: 5, 6: 8, 8: 11, 9: 11, 10: 11, 14: 12}
for layout, last in FILTER_LAST.items():
    f = layouts_name("TqFilterActionStruct", layout)
    for tag in range(0, last + 1):
        ok(f, f"tag{tag}", u(tag) + filter_arm(layout, tag))
    for tag in (last + 1, ALL_ONES):
        refused(f, f"tag{tag}", u(tag) + filter_arm(14, 12))
    refused(f, "message257", u(2) + status_entry(b"m" * 257))
    if layout >= 8:
        refused(f, "label129", u(11) + string(b"l" * 129))
    ok(layouts_name("TqFilterActionList", layout), "two", lst(u(3) + string(b"t"), u(0)))
# the process of the first layout is a bounded command and an option
refused("TqFilterActionStruct", "process257", u(5) + string(b"c" * 257) + u(0))
refused("TqFilterActionStruct4", "notify_text257", u(1) + notify(4, 257))
ok("TqFilterActionStruct8", "notify_text257", u(1) + notify(8, 257))
ok("TqFilterActionNotify9", "advanced_absent", notify(8) + u(3) + u(4) + ABSENT)
ok("TqFilterActionListList", "one", lst(lst(u(10) + boolean(0))))
ok("TqFilterActionListList9", "one", lst(lst(u(1) + notify(9)), lst()))
ok("TqFilterActionListList10", "one", lst(lst(u(4) + set_fields(10))))
ok("TqFilterActionListList14", "one", lst(lst(u(12) + service())))
ok("TqFilterSchemaStruct", "two", u(1) + lst(name31(b"A"), name31(b"B")))

# ---------------------------------------------------------------- active-link actions

def macro(layout):
    name = name255 if layout >= 8 else name31
    return name(b"Macro") + string(b"text") + lst(name(b"p1") + string(b"v1"), name(b"p2") + string(b""))


def field_chars(layout):
    wire = u(3) if layout >= 10 else b""
    wire += u(536870915) + string(b"n" * (255 if layout >= 8 else 31))
    if layout == 1:
        wire += present(name31(b"d1") + name31(b"d2") + u(1) + u(2) + u(3) + u(4) + u(5) + i(-6) + i(-7))
    else:
        wire += lst(u(20) + value_int(3))
    return wire + u(8) + u(9)


def open_dialog(layout):
    if layout == 6:
        return (server(b"srv") + name31(b"Sch") + name31(b"Name2") + boolean(1) + field_assign_list(4)
                + field_assign_list(4))
    return (server(b"srv") + name255(b"Sch") + name255(b"Name2") + boolean(1) + field_assign_list(8)
            + lst() + i(-2) + string(b"t1") + qual(8) + boolean(0) + boolean(1)
            + message_struct(b"m" * 4096) + i(3) + string(b"") + lst(u(1) + u(2)))


def al_arm(layout, tag):
    if tag in (0, 11) or (tag == 12 and layout == 6):
        return b""
    if tag == 1:
        return macro(layout)
    if tag == 2:
        return set_fields(10) if layout >= 10 else field_assign_list(8 if layout == 8 else 4 if layout > 1 else 1)
    if tag == 3:
        return string(b"p" * (300 if layout >= 14 else 256))
    if tag == 4:
        return status_entry(b"s" * 256) if layout < 6 else message_struct(b"m" * 4096)
    if tag == 5:
        return field_chars(layout if layout < 6 else 4 if layout == 6 else 8 if layout == 8 else 10)
    if tag == 6:
        return dde()
    if tag == 7:
        return push_fields(layout if layout <= 10 else 10)
    if tag == 8:
        return server(b"db") + string(b"update")
    if tag == 9:
        return string(b"srv") + string(b"cls") + string(b"act") + boolean(0) + lst()
    if tag == 10:
        return open_dialog(6 if layout == 6 else 8)
    if tag == 12:
        return boolean(1)
    if tag == 13:
        return call_guide(6 if layout == 6 else 8 if layout == 8 else 10)
    if tag == 14:
        return boolean(0)
    if tag == 15:
        return string(b"label")
    if tag == 16:
        return string(b"w" * 64)
    if tag == 17:
        return u(4) + u(5)
    if tag == 18:
        return service()
    raise ValueError(tag)


AL_LAST = {1: 6, 4: 6, 6: 17, 8: 17, 10: 17, 13: 18, 14: 18}
for layout, last in AL_LAST.items():
    a = layouts_name("TqActiveLinkActionStruct", layout)
    for tag in range(0, last + 1):
        ok(a, f"tag{tag}", u(tag) + al_arm(layout, tag))
    for tag in (last + 1, ALL_ONES):
        refused(a, f"tag{tag}", u(tag) + service())
    if layout < 14:
        refused(a, "process257", u(3) + string(b"p" * 257))
    ok(layouts_name("TqActiveLinkActionList", layout), "two", lst(u(0), u(6) + dde()))
refused("TqActiveLinkActionStruct", "status257", u(4) + status_entry(b"s" * 257))
refused("TqActiveLinkActionStruct6", "message4097", u(4) + message_struct(b"m" * 4097))
refused("TqActiveLinkActionStruct6", "wait65", u(16) + string(b"w" * 65))
refused("TqActiveLinkActionStruct4", "fieldchars_name32", u(5) + u(1) + string(b"n" * 32) + lst() + u(0) + u(0))
ok("TqActiveLinkActionStruct8", "fieldchars_name255", u(5) + field_chars(8))
ok("TqActiveLinkActionListList", "one", lst(lst(u(12) + boolean(1)), lst()))
ok("TqActiveLinkActionListList10", "one", lst(lst(u(5) + field_chars(10))))
ok("TqActiveLinkActionListList13", "one", lst(lst(u(18) + service())))
ok("TqActiveLinkActionListList14", "one", lst(lst(u(3) + string(b"p" * 300))))

# ---------------------------------------------------------------- field limits

def char_limits(layout, pattern=256):
    if layout == 1:
        return u(100) + string(b"p" * pattern)
    wire = u(100) + u(2) + u(1)
    wire += string(b"Menu") if layout >= 15 else name255(b"Menu") if layout >= 8 else name31(b"Menu")
    wire += string(b"p" * pattern)
    if layout >= 3:
        wire += u(4)
    if layout >= 14:
        wire += u(5) + u(6)
    return wire


def enum_limits(layout, kind, qualifier=ABSENT):
    name = string if layout >= 15 else name255
    if kind == 1:
        return u(1) + lst(name(b"Open"), name(b"Closed"))
    if kind == 2:
        return u(2) + lst(name(b"Open") + u(0), name(b"Closed") + u(10))
    return u(3) + name(b"Enum") + server(b"srv") + qualifier + u(1) + u(2)


def table_limits(layout):
    wire = u(2) + qual(8 if layout >= 8 else 1) + u(50)
    wire += string(b"Tbl") if layout >= 15 else name255(b"Tbl") if layout >= 8 else name31(b"Tbl")
    wire += name31(b"Second") if layout == 3 else server(b"srv")
    if layout >= 10:
        wire += (string(b"Tbl2") if layout >= 15 else name255(b"Tbl2")) + server(b"srv2")
    return wire


def limit_arm(layout, tag):
    if tag in (0, 7, 9) or (tag == 5 and layout < 3):
        return b""
    if tag == 2:
        return i(-5) + i(5)
    if tag == 3:
        return d(-1.5) + d(1e300) + (i(2) if layout >= 2 else b"")
    if tag == 4:
        return char_limits(layout)
    if tag == 5:
        return u(1)
    if tag in (6, 8):
        return lst(name31(b"Open"), name31(b"Closed")) if layout < 8 else enum_limits(layout, 2)
    if tag == 10:
        return string(b"-1.5") + string(b"99.25") + i(2)
    if tag == 11:
        return u(1) + u(2) + (u(3) if layout >= 12 else b"")
    if tag == 12:
        return (string(b"0") + string(b"100") + i(2) + lst(fopaque(b"USD", 4) + i(2))
                + lst(fopaque(b"EUR", 4) + i(2), fopaque(b"JPY", 4) + i(0)))
    if tag == 13:
        return i(-100) + i(100)
    if tag == 33:
        return table_limits(layout)
    if tag == 34:
        return u(1) + u(2) + u(3) + (u(4) if layout >= 8 else b"")
    if tag == 42:
        return u(42)
    if tag == 43:
        return u(43) + (u(44) if layout >= 14 else b"")
    raise ValueError(tag)


LIMIT_TAGS = {
    1: [0, 2, 3, 4, 5, 6, 7],
    2: [0, 2, 3, 4, 5, 6, 7, 8],
    3: [0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 33, 34],
}
LIMIT_TAGS[7] = LIMIT_TAGS[3]
for layout in (8, 10, 12, 14, 15):
    LIMIT_TAGS[layout] = LIMIT_TAGS[3] + [12, 13, 42, 43]
ALL_LIMIT_TAGS = set(LIMIT_TAGS[15])
for layout, tags in LIMIT_TAGS.items():
    f = layouts_name("TqFieldLimitStruct", layout)
    for tag in tags:
        ok(f, f"tag{tag}", u(tag) + limit_arm(layout, tag))
    for tag in sorted(ALL_LIMIT_TAGS - set(tags)) + [1, 44, ALL_ONES]:
        refused(f, f"tag{tag}", u(tag) + u(1) + u(2) + u(3) + u(4))
    refused(f, "char_pattern257", u(4) + char_limits(layout, 257))
for layout in (8, 15):
    f = layouts_name("TqFieldLimitStruct", layout)
    for kind in (1, 2, 3):
        ok(f, f"enum_kind{kind}", u(6) + enum_limits(layout, kind))
    ok(f, "enum_query_qualifier", u(8) + enum_limits(layout, 3, present(qual(8))))
    for kind in (0, 4, ALL_ONES):
        refused(f, f"enum_kind{kind}", u(6) + u(kind))
# The layout-15 names are counted texts of at most 254 characters.
ok("TqFieldLimitStruct15", "char_name254", u(4) + u(1) + u(2) + u(3) + string(b"n" * 254) + string(b"") + u(4)
   + u(5) + u(6))
refused("TqFieldLimitStruct15", "char_name255", u(4) + u(1) + u(2) + u(3) + string(b"n" * 255) + string(b"")
        + u(4) + u(5) + u(6))
# The unnumbered list holds layout-7 limits: a table names a server.
ok("TqFieldLimitList", "table_server", lst(u(33) + table_limits(7), u(0)))
for n in ("8", "10", "12", "14", "15"):
    ok(f"TqFieldLimitList{n}", "empty", u(0))

# ---------------------------------------------------------------- character menus

def menu1_tree():
    """A two-level tree: the inner list travels inside the item of kind 2."""
    inner = lst(name31(b"Leaf") + u(1) + string(b"value"), name31(b"Empty") + u(0))
    return lst(name31(b"Top") + u(2) + inner, name31(b"Plain") + u(1) + string(b""))


def item(layout, kind, child=None):
    name = string if layout >= 15 else name255 if layout >= 8 else name31
    wire = name(b"Item") + u(kind)
    if kind == 1:
        wire += string(b"v" * 256)
    elif kind == 2:
        wire += present(child) if child is not None else ABSENT
    return wire


def query(layout):
    name = string if layout >= 15 else name255 if layout >= 8 else name31
    wire = name(b"QSch") + server(b"srv") + qual(8 if layout >= 8 else 1)
    wire += u(1) + u(2) + u(3) + u(4) + u(5) if layout >= 8 else u(1)
    wire += u(6) + boolean(1)
    if layout >= 10:
        wire += name(b"QSch2") + server(b"srv2")
    return wire


def menu_arm(layout, kind):
    if kind == 0:
        return b""
    if kind == 1:
        return lst(item(layout, 1), item(layout, 2, u(1) + lst(item(layout, 0))), item(layout, 2))
    if kind == 2:
        return query(layout)
    if kind == 3:
        return u(2) + string(b"/tmp/menu.txt")
    if kind == 4:
        cols = i(1) if layout < 8 else i(1) + i(-2) + i(3) + i(-4) + i(5)
        return server(b"db") + string(b"select a, b") + cols + i(-7)
    if kind == 5:
        name = string if layout >= 15 else name255
        return (name(b"SSch") + lst(u(1) + value_int(3)) + lst() + lst(qual(8), u(0)))
    if kind == 6:
        name = string if layout >= 15 else name255
        return server(b"srv") + u(1) + u(2) + u(2) + u(3) + name(b"DDSch")
    raise ValueError(kind)


ok("TqCharMenuList", "two_levels", menu1_tree())
for kind in (3, ALL_ONES):
    refused("TqCharMenuUnion", f"kind{kind}", u(kind))
refused("TqCharMenuUnion", "value257", u(1) + string(b"v" * 257))
ok("TqCharMenuPosition", "path", id_list(0, 3, 1))
MENU_KINDS = {2: [0, 1, 2, 3, 4], 8: list(range(7)), 10: list(range(7)), 15: list(range(7))}
for layout, kinds in MENU_KINDS.items():
    m = f"TqCharMenuStruct{layout}"
    for kind in kinds:
        ok(m, f"type{kind}", u(kind) + menu_arm(layout, kind))
    for kind in sorted({5, 6, 7} - set(kinds)) + [7, ALL_ONES]:
        refused(m, f"type{kind}", u(kind) + menu_arm(15, 6))
    u_name = f"TqCharMenuUnion{layout}"
    for kind in (3, ALL_ONES):
        refused(u_name, f"kind{kind}", u(kind))
    refused(u_name, "value257", u(1) + string(b"v" * 257))
    ok(f"TqCharMenuList{layout}", "two", lst(u(0), u(3) + u(1) + string(b"f")))
for layout in (8, 15):
    dd = f"TqCharMenuStruct{layout}"
    ok(dd, "dd_forms", u(6) + server(b"srv") + u(1) + u(2) + u(1) + u(9) + boolean(1))
    ok(dd, "dd_none", u(6) + server(b"srv") + u(1) + u(2) + u(0))
    for kind in (3, ALL_ONES):
        refused(dd, f"dd_kind{kind}", u(6) + server(b"srv") + u(1) + u(2) + u(kind))
ok("TqCharMenuSQLStruct8", "columns", menu_arm(8, 4))
ok("TqCharMenuItemStruct15", "name254", string(b"n" * 254) + u(0))
refused("TqCharMenuItemStruct15", "name255", string(b"n" * 255) + u(0))

# Bounds at N + 1 of the remaining bounded texts.
refused("TqFilterActionNotify4", "user257", string(b"u" * 257))
refused("TqFilterActionNotify3", "subject257", name31(b"U") + string(b"") + u(1) + u(2) + u(3) + string(b"s" * 257))
ok("TqFilterActionNotify3", "subject256", name31(b"U") + string(b"") + u(1) + u(2) + u(3) + string(b"s" * 256)
   + u(0) + u(0))
refused("TqFilterActionNotifyAdvanced", "text9_257", string(b"") * 8 + string(b"a" * 257))
ok("TqFilterActionNotifyAdvanced", "text9_256", string(b"") * 8 + string(b"a" * 256) + u(1) + u(2) + u(3))
refused("TqCOMMethodStruct6", "methodName129", string(b"m" * 129))
refused("TqCOMMethodStruct6", "methodInterface129", string(b"") + string(b"i" * 129))
refused("TqAutomationStruct6", "serverName1026", string(b"s" * 1026))
refused("TqAutomationStruct6", "classId129", string(b"") + string(b"c" * 129))
ok("TqCOMValueStruct6", "valueType128", string(b"v" * 128) + u(0) + u(0))
ok("TqFieldCharacteristics4", "name31", u(1) + string(b"n" * 31) + lst() + u(0) + u(0))
refused("TqFieldCharacteristics8", "name256", u(1) + string(b"n" * 256) + lst() + u(0) + u(0))
ok("TqWaitStruct6", "text64", string(b"w" * 64))
refused("TqCharLimitsStruct15", "name255", u(1) + u(2) + u(3) + string(b"n" * 255))


# The other bounded texts, each at its bound N and at N + 1 in an otherwise
# minimal value: automation calls, the layout-4 notify's user, the
# first-layout process command and every text of the advanced notify.
def com_method(name=b"", interface=b""):
    return string(name) + string(interface) + u(0) + string(b"") + u(0) + u(0) + lst()


def automation(server_name=b"", class_id=b""):
    return string(server_name) + string(class_id) + string(b"") + boolean(0) + lst()


def notify4_user(user):
    return string(user) + string(b"") + u(0) + u(0) + u(0) + string(b"") + u(0) + lst()


def advanced(k, text):
    return b"".join(string(text if j == k else b"") for j in range(1, 10)) + u(0) + u(0) + u(0)


BOUNDED = [
    ("TqCOMMethodStruct6", "methodName", 128, lambda s: com_method(name=s)),
    ("TqCOMMethodStruct6", "methodInterface", 128, lambda s: com_method(interface=s)),
    ("TqAutomationStruct6", "serverName", 1025, lambda s: automation(server_name=s)),
    ("TqAutomationStruct6", "classId", 128, lambda s: automation(class_id=s)),
    ("TqFilterActionNotify4", "user", 256, notify4_user),
    ("TqFilterActionProcess", "command", 256, lambda s: string(s) + u(1)),
] + [("TqFilterActionNotifyAdvanced", f"text{k}", 256, lambda s, k=k: advanced(k, s)) for k in range(1, 10)]
for type_, member, bound, wire in BOUNDED:
    ok(type_, f"{member}_at_bound", wire(b"b" * bound))
    refused(type_, f"{member}_past_bound", wire(b"b" * (bound + 1)))

# The sizes some layouts are known to have.
assert len(call_guide(10)) == 68 + 256 + 4 + 4 + len(field_assign_list(8)) + 4 + 68 + 256
assert len(cases["TqFieldLimitStruct/tag5"]) == 4       # the tag alone
assert len(cases["TqFieldLimitStruct3/tag5"]) == 8

emit(cases)
