#!/usr/bin/env python3
"""Expected encodings of active-link and filter actions before and after a
layout conversion, computed with Python's struct module. The action pieces
(macros, notifies, call guides, assignment lists, ...) are those of
workflow_codec.py; this script puts them together per converter.

Prints one case per line, tab-separated: case name, wire hex. A case named
"<family><from>to<to>/tag<k>" has a source form "<...>/tag<k>/src" and an
expected target form "<...>/tag<k>/dst"; kinds the conversion refuses
have a source form only.
"""
import contextlib
import io
import sys

sys.dont_write_bytecode = True
from xdrwire import u, string, emit, ABSENT  # noqa: E402

with contextlib.redirect_stdout(io.StringIO()):
    import workflow_codec as w  # noqa: E402
    import convert_assignments as ca  # noqa: E402

cases = {}


def lst(*items):
    return w.lst(*items)


def macro(width, name=b"Macro", parm=b"p1"):
    nm = w.name255 if width == 255 else w.name31
    return nm(name) + string(b"text") + lst(nm(parm) + string(b"v1"), nm(b"p2") + string(b""))


def field_chars(layout, name):
    """Field characteristics: layout 10 puts a kind in front."""
    wire = u(3) if layout == 10 else b""
    return wire + u(536870915) + string(name) + lst(u(20) + w.value_int(3)) + u(8) + u(9)


def field_chars10_kind0(name):
    return u(0) + field_chars(8, name)


def call_guide(layout, guide=b"Guide", fid=7, lists=True):
    nm = w.name255 if layout >= 8 else w.name31
    wire = w.server(b"srv") + nm(guide) + u(1)
    if layout >= 8:
        wire += u(fid)
    if layout == 10:
        if lists:
            wire += w.field_assign_list(8) + w.field_assign_list(8) + w.server(b"srv2") + w.name255(b"Sch2")
        else:
            wire += lst() + lst() + w.server(b"") + w.name255(b"")
    return wire


EMPTY_TARGET = w.server(b"") + w.name255(b"")   # server and schema of layout 10, empty


# Field assignments, push fields and open dialogs, with every kind of
# assignment both layouts hold (convert_assignments.py). Going down the
# schema names are cut to 30 bytes and a plug-in call becomes an empty
# assignment.
def fassigns(width, schema=ca.FULL30, api=False):
    items = [u(7) + ca.a_text(b"t"), u(8) + ca.assigns(width),
             u(9) + ca.a_field(ca.afield(width, schema, ca.Q_REL, ca.DETAIL_CURRENCY)), u(10) + ca.A_EMPTY]
    if api:
        items.append(u(11) + (ca.FILTER_API if width == 255 else ca.A_EMPTY))
    return lst(*items)


def pushes(width, schema=ca.FULL30, api=False):
    items = [ca.afield(width, schema, ca.Q_REL, ca.DETAIL_STAT) + ca.a_value(ca.V_CHAR),
             ca.afield(width, b"F", ca.Q_NONE, ca.DETAIL_CURRENCY) + ca.assigns(width)]
    if api:
        items.append(ca.afield(width, b"G", ca.Q_NONE, ca.detail_field(5))
                     + (ca.FILTER_API if width == 255 else ca.A_EMPTY))
    return lst(*items)


OD8_ADDED = (w.i(-2) + string(b"t1") + w.qual(8) + w.boolean(0) + w.boolean(1) + w.message_struct(b"m" * 64)
             + w.i(3) + string(b"t2") + lst(u(1) + u(2)))
OD8_EMPTY = (w.i(0) + string(b"") + u(0) + w.boolean(0) + w.boolean(0) + u(0) + w.i(0) + string(b"") + w.boolean(0)
             + w.i(0) + string(b"") + lst())


def open_dlg(width, name=ca.FULL30, api=False, added=OD8_ADDED):
    wire = (w.server(b"s" * 65) + ca.name(name, width) + ca.name(b"V" + name[1:], width) + w.boolean(1)
            + fassigns(width, name, api) + lst(u(3) + ca.a_value(ca.V_INT)))
    return wire + added if width == 255 else wire


def pair(family, tag, src, dst=None):
    cases[f"{family}/tag{tag}/src"] = u(tag) + src
    if dst is not None:
        cases[f"{family}/tag{tag}/dst"] = u(tag) + dst


# ---------------------------------------------------------------- active links

SQL = w.server(b"db") + w.string(b"update")
AUTOMATION = string(b"srv") + string(b"cls") + string(b"act") + w.boolean(0) + lst()
SAME_AL = {3: string(b"p" * 256), 4: w.message_struct(b"m" * 4096), 6: w.dde(), 8: SQL, 9: AUTOMATION,
           14: w.boolean(1), 15: string(b"label"), 16: string(b"w" * 64), 17: u(4) + u(5)}

# 6 to 8: the open dialog's layout-8 members are empty.
F = "al6to8"
pair(F, 0, b"", b"")
pair(F, 1, macro(31, b"M" * 30), macro(255, b"M" * 30))
pair(F, 2, fassigns(31), fassigns(255))
pair(F, 7, pushes(31), pushes(255))
pair(F, 10, open_dlg(31), open_dlg(255, added=OD8_EMPTY))
for k, body in SAME_AL.items():
    pair(F, k, body, body)
pair(F, 5, field_chars(4, b"n" * 30), field_chars(8, b"n" * 30))
pair(F, 11, b"", b"")
pair(F, 12, b"", w.boolean(0))                    # close window: flag 0
pair(F, 13, call_guide(6), call_guide(8, fid=0))  # no table field id in layout 6

# 8 to 6: names cut to 30 bytes, the menu name of the characteristics too.
F = "al8to6"
pair(F, 0, b"", b"")
pair(F, 1, macro(255, b"M" * 40, b"P" * 35), macro(31, b"M" * 30, b"P" * 30))
pair(F, 2, fassigns(255, ca.LONG40, True), fassigns(31, ca.LONG40[:30], True))
pair(F, 7, pushes(255, ca.LONG40, True), pushes(31, ca.LONG40[:30], True))
pair(F, 10, open_dlg(255, ca.LONG40, True), open_dlg(31, ca.LONG40[:30], True))
for k, body in SAME_AL.items():
    pair(F, k, body, body)
pair(F, 5, field_chars(8, b"n" * 40), field_chars(4, b"n" * 30))
pair(F, 11, b"", b"")
pair(F, 12, w.boolean(1), b"")                    # layout 6 has no room for the flag
pair(F, 13, call_guide(8, b"G" * 40), call_guide(6, b"G" * 30))

# 8 to 10 and back: shared members.
SAME_AL_8_10 = dict(SAME_AL)
SAME_AL_8_10.update({1: macro(255), 10: w.open_dialog(8), 12: w.boolean(1)})
F = "al8to10"
pair(F, 0, b"", b"")
pair(F, 11, b"", b"")
for k, body in SAME_AL_8_10.items():
    pair(F, k, body, body)
pair(F, 2, w.field_assign_list(8), w.field_assign_list(8) + EMPTY_TARGET)
pair(F, 7, w.push_fields(8), w.push_fields(8) + EMPTY_TARGET)
pair(F, 5, field_chars(8, b"n" * 255), field_chars10_kind0(b"n" * 255))
pair(F, 13, call_guide(8), call_guide(10, lists=False))      # the table field id kept
F = "al10to8"
pair(F, 0, b"", b"")
pair(F, 11, b"", b"")
for k, body in SAME_AL_8_10.items():
    pair(F, k, body, body)
pair(F, 2, w.field_assign_list(8) + w.server(b"srv") + w.name255(b"Target"), w.field_assign_list(8))
pair(F, 7, w.push_fields(10), lst(w.assign_field(8) + w.assign(8, 1)))
pair(F, 5, field_chars(10, b"n"), field_chars(8, b"n"))
pair(F, 13, call_guide(10), call_guide(8))

# Lists.
cases["al6_list"] = lst(u(0), u(13) + call_guide(6), u(17) + u(4) + u(5))
cases["al8_list"] = lst(u(0), u(13) + call_guide(8, fid=0), u(17) + u(4) + u(5))
cases["al6_list_assign"] = lst(u(3) + string(b"p"), u(2) + fassigns(31), u(7) + pushes(31), u(10) + open_dlg(31),
                               u(0))
cases["al8_list_assign"] = lst(u(3) + string(b"p"), u(2) + fassigns(255), u(7) + pushes(255),
                               u(10) + open_dlg(255, added=OD8_EMPTY), u(0))
cases["al10_list"] = lst(u(13) + call_guide(10), u(12) + w.boolean(1), u(2) + w.set_fields(10))
cases["al8_list_from10"] = lst(u(13) + call_guide(8), u(12) + w.boolean(1), u(2) + w.field_assign_list(8))
cases["al10_listlist"] = lst(cases["al10_list"][:], lst(), lst(u(14) + w.boolean(1)))
cases["al8_listlist"] = lst(cases["al8_list_from10"], lst(), lst(u(14) + w.boolean(1)))
cases["al8_list_up"] = lst(u(12) + w.boolean(1), u(5) + field_chars(8, b"x"))
cases["al10_list_up"] = lst(u(12) + w.boolean(1), u(5) + field_chars10_kind0(b"x"))
cases["empty_list"] = lst()

# ---------------------------------------------------------------- filters

def notify(layout, text, advanced=True):
    """A notify; layout 9 adds two numbers and the advanced block."""
    wire = string(b"Demo") + string(text) + u(1) + u(2) + u(536870914) + string(b"subject") + u(2)
    wire += w.id_list(1, 7)
    if layout >= 9:
        wire += u(3) + u(4)
        wire += (u(1) + b"".join(string(b"n%d" % k) for k in range(1, 10)) + u(5) + u(6) + u(7)
                 if advanced else ABSENT)
    return wire


STATUS = w.status_entry(b"m" * 256)
SAME_FA = {2: STATUS, 3: string(b"x" * 1000), 5: string(b"c" * 1000), 7: SQL, 8: u(1) + u(2)}
SAME_FA_8 = dict(SAME_FA)
SAME_FA_8.update({10: w.boolean(1), 11: string(b"l" * 128)})

F = "fa6to8"
pair(F, 0, b"", b"")
pair(F, 1, notify(4, b"t" * 255), notify(8, b"t" * 255))
pair(F, 4, fassigns(31), fassigns(255))
pair(F, 6, pushes(31), pushes(255))
for k, body in SAME_FA.items():
    pair(F, k, body, body)

F = "fa8to6"
pair(F, 0, b"", b"")
pair(F, 1, notify(8, b"t" * 300), notify(4, b"t" * 255))    # the second text cut
pair(F, 4, fassigns(255, ca.LONG40, True), fassigns(31, ca.LONG40[:30], True))
pair(F, 6, pushes(255, ca.LONG40, True), pushes(31, ca.LONG40[:30], True))
for k in (9, 10, 11):
    pair(F, k, w.filter_arm(8, k))
for k, body in SAME_FA.items():
    pair(F, k, body, body)

F = "fa8to9"
pair(F, 0, b"", b"")
pair(F, 1, notify(8, b"t" * 300), notify(8, b"t" * 300) + u(0) + u(0) + ABSENT)   # additions empty
for k, body in SAME_FA_8.items():
    pair(F, k, body, body)
pair(F, 4, w.field_assign_list(8), w.field_assign_list(8))
pair(F, 6, w.push_fields(8), w.push_fields(8))
pair(F, 9, call_guide(8), call_guide(8))

F = "fa9to8"
pair(F, 0, b"", b"")
pair(F, 1, notify(9, b"t" * 300), notify(8, b"t" * 300))    # the advanced block released
for k, body in SAME_FA_8.items():
    pair(F, k, body, body)
pair(F, 4, w.field_assign_list(8), w.field_assign_list(8))
pair(F, 6, w.push_fields(8), w.push_fields(8))
pair(F, 9, call_guide(8), call_guide(8))

F = "fa9to10"
pair(F, 0, b"", b"")
pair(F, 1, notify(9, b"t"), notify(9, b"t"))
for k, body in SAME_FA_8.items():
    pair(F, k, body, body)
pair(F, 4, w.field_assign_list(8), w.field_assign_list(8) + EMPTY_TARGET)
pair(F, 6, w.push_fields(8), w.push_fields(8) + EMPTY_TARGET)
pair(F, 9, call_guide(8), call_guide(10, lists=False))     # the table field id kept

F = "fa10to9"
pair(F, 0, b"", b"")
pair(F, 1, notify(9, b"t"), notify(9, b"t"))
for k, body in SAME_FA_8.items():
    pair(F, k, body, body)
pair(F, 4, w.set_fields(10), w.field_assign_list(8))
pair(F, 6, w.push_fields(10), lst(w.assign_field(8) + w.assign(8, 1)))
pair(F, 9, call_guide(10), call_guide(8))

cases["fa6_list"] = lst(u(1) + notify(4, b"t"), u(8) + u(1) + u(2), u(0))
cases["fa8_list"] = lst(u(1) + notify(8, b"t"), u(8) + u(1) + u(2), u(0))
cases["fa9_list_from8"] = lst(u(1) + notify(8, b"t") + u(0) + u(0) + ABSENT, u(8) + u(1) + u(2), u(0))
cases["fa6_list_assign"] = lst(u(4) + fassigns(31), u(6) + pushes(31), u(0))
cases["fa8_list_assign"] = lst(u(4) + fassigns(255), u(6) + pushes(255), u(0))
cases["fa8_list_bad"] = lst(u(3) + string(b"t"), u(9) + call_guide(8), u(0))
# A second text much longer than the cut: cutting it allocates nothing, so an
# allocation failure is that of the copies alone.
cases["fa8_list_long"] = lst(u(1) + notify(8, b"t" * 1500), u(0))
cases["fa6_list_long"] = lst(u(1) + notify(4, b"t" * 255), u(0))
cases["fa9_list"] = lst(u(1) + notify(9, b"t"), u(9) + call_guide(8), u(0))
cases["fa8_list_from9"] = lst(u(1) + notify(8, b"t"), u(9) + call_guide(8), u(0))
cases["fa10_list"] = lst(u(9) + call_guide(10), u(4) + w.set_fields(10), u(3) + string(b"t"))
cases["fa9_list_from10"] = lst(u(9) + call_guide(8), u(4) + w.field_assign_list(8), u(3) + string(b"t"))
cases["fa10_list_up"] = lst(u(9) + call_guide(10, lists=False), u(4) + w.field_assign_list(8) + EMPTY_TARGET)
cases["fa9_list_up"] = lst(u(9) + call_guide(8), u(4) + w.field_assign_list(8))

# The pieces agree with the codec script's forms where both have them.
assert notify(9, b"t" * 300) == w.notify(9)
assert macro(255) == w.macro(8)

emit(cases)
