#!/usr/bin/env python3
"""Expected encodings of escalation, active-link, view and overlay messages,
computed with Python's struct module: the members that move between
layouts, change kind or follow the status list, and the escalation time in
each of its kinds.

Prints one case per line, tab-separated: case name, wire hex. The C++ tests
(test_workflow_messages.cpp) build the same cases by name. Control blocks
and status lists are those of messages.py.
"""
import sys

sys.dont_write_bytecode = True
from xdrwire import u, i, string, fopaque, emit  # noqa: E402
from messages import control, pre6, v6, STATUS  # noqa: E402


def lst(*items):
    return u(len(items)) + b"".join(items)


def name31(s):
    return fopaque(s, 31)


def name255(s):
    return fopaque(s, 255)


NO_QUERY = u(0)
NO_ACTIONS = lst()
TIME_NEVER = u(0)
TIME_EVERY_300 = u(1) + i(300)
TIME_DAY = u(2) + i(1) + i(-2) + i(3) + u(4)
WHEN = i(1700000000)
# A first-layout display: number, 31-byte name, two signed numbers, number.
AL_DISPLAY = u(1) + name31(b"Label") + i(-1) + i(2) + u(3)
# A display record of a display list: two names, five numbers, two signed.
DISPLAY = name31(b"Label") + name31(b"") + u(1) + u(2) + u(3) + u(4) + u(5) + i(-6) + i(7)
IDS = lst(u(5))
FIELD1, FIELD2 = u(536870913), u(7)

def deep(depth):
    """A create-escalation request whose query is depth nested negations."""
    query = (u(3) + u(1)) * depth + u(0)
    return control(12) + string(b"") + TIME_NEVER + u(0) + u(0) + query + NO_ACTIONS + NO_ACTIONS \
        + string(b"") * 3 + lst() + string(b"") * 2


cases = {
    "escalation_time0": TIME_NEVER,
    "escalation_time1": TIME_EVERY_300,
    "escalation_time2": TIME_DAY,
    "escalation_times3": lst(TIME_NEVER, TIME_EVERY_300, TIME_DAY),

    # the first layout: one action list, the status list of the first layouts
    "get_escalation3": control(2) + TIME_DAY + name31(b"Tickets") + u(1) + NO_QUERY + NO_ACTIONS
    + string(b"help") + WHEN + name31(b"Admin") + name31(b"Bob") + string(b"diary") + pre6(STATUS),
    # the schema name follows the time before layout 7; no property list
    "get_escalation6": control(6) + TIME_EVERY_300 + name31(b"Tickets") + u(1) + NO_QUERY
    + NO_ACTIONS + NO_ACTIONS + string(b"help") + WHEN + name31(b"Admin") + name31(b"Bob")
    + string(b"") + v6(STATUS),
    # a workflow connection of two schemas, 255-byte owners, properties
    "get_escalation14": control(12) + TIME_DAY + u(1) + u(1) + lst(string(b"A"), string(b"Bb"))
    + u(0) + NO_QUERY + NO_ACTIONS + NO_ACTIONS + string(b"h") + WHEN + name255(b"Admin")
    + name255(b"Bob") + string(b"diary") + lst() + v6(STATUS),
    # three names: three times, one of each kind (4, 8 and 20 bytes)
    "get_multiple_escalations15": control(12) + lst(u(1), u(1), u(0))
    + lst(string(b"E1"), string(b"E2"), string(b"E3")) + lst(TIME_NEVER, TIME_EVERY_300, TIME_DAY)
    + lst() * 11 + v6([]),
    # null texts go as empty texts
    "set_escalation15_null": control(12) + string(b"E1") + u(2) + string(b"") + TIME_EVERY_300
    + u(0) + u(1) + NO_QUERY + NO_ACTIONS + NO_ACTIONS + string(b"") + string(b"") + string(b"")
    + lst() + string(b"") + string(b""),
    "set_escalation6": control(6) + string(b"E1") + u(1) + string(b"E2") + TIME_NEVER
    + string(b"Tickets") + u(1) + NO_QUERY + NO_ACTIONS + NO_ACTIONS + string(b"help")
    + string(b"Admin") + string(b"diary"),
    "create_escalation3": control(2) + string(b"E1") + TIME_DAY + string(b"Tickets") + u(0)
    + NO_QUERY + NO_ACTIONS + string(b"") + string(b"Admin") + string(b""),

    # the first layout: one field id and a display, no order or owners
    "get_active_link1": control(1) + name31(b"Tickets") + IDS + u(0x10) + FIELD1 + AL_DISPLAY
    + NO_QUERY + NO_ACTIONS + string(b"help") + WHEN + pre6(STATUS),
    # layout 2: the order, owners and a display list, no enable flag
    "get_active_link2": control(2) + u(10) + name31(b"Tickets") + IDS + u(0x10) + FIELD1
    + lst(DISPLAY) + NO_QUERY + NO_ACTIONS + string(b"help") + WHEN + name31(b"Admin")
    + name31(b"Bob") + string(b"") + pre6(STATUS),
    # layout 3: the order, a display list, the enable flag
    "get_active_link3": control(2) + u(10) + name31(b"Tickets") + IDS + u(0x10) + FIELD1
    + lst(DISPLAY) + u(1) + NO_QUERY + NO_ACTIONS + string(b"help") + WHEN + name31(b"Admin")
    + name31(b"Bob") + string(b"") + pre6(STATUS),
    "get_active_link6": control(6) + u(10) + name31(b"Tickets") + IDS + u(0x10) + FIELD1 + FIELD2
    + u(1) + NO_QUERY + NO_ACTIONS + NO_ACTIONS + string(b"help") + WHEN + name31(b"Admin")
    + name31(b"Bob") + string(b"") + v6(STATUS),
    # an option word and a 256-byte name after the status list
    "get_active_link14": control(12) + u(10) + u(0) + IDS + u(0x10) + FIELD1 + FIELD2 + u(1)
    + NO_QUERY + NO_ACTIONS + NO_ACTIONS + string(b"help") + WHEN + name255(b"Admin")
    + name255(b"Bob") + string(b"") + lst() + v6(STATUS) + u(3) + name255(b"Trail"),
    # two id lists; counted owners; an empty counted trailing name
    "get_active_link15": control(12) + u(10) + u(0) + lst(u(1), u(2)) + IDS + u(0x10) + FIELD1
    + FIELD2 + u(1) + NO_QUERY + NO_ACTIONS + NO_ACTIONS + string(b"help") + WHEN
    + string(b"Admin") + string(b"b" * 254) + string(b"") + lst() + v6(STATUS) + u(3) + string(b""),
    # the first layout: 31-byte owners, the first action lists, nothing after the status
    "get_multiple_active_links": control(6) + lst(u(1)) + lst(name255(b"AL")) + lst(u(10))
    + lst(u(0)) + lst(IDS) + lst(u(0x10)) + lst(FIELD1) + lst(FIELD2) + lst(u(1)) + lst(NO_QUERY)
    + lst(NO_ACTIONS) + lst(NO_ACTIONS) + lst(string(b"h")) + lst(WHEN) + lst(name31(b"Admin"))
    + lst(name31(b"Bob")) + lst(string(b"")) + lst(lst()) + v6([]),
    "get_multiple_active_links14": control(12) + lst(u(1)) + lst(name255(b"AL")) + lst(u(10))
    + lst(u(0)) + lst(IDS) + lst(u(0x10)) + lst(FIELD1) + lst(FIELD2) + lst(u(1)) + lst(NO_QUERY)
    + lst(NO_ACTIONS) + lst(NO_ACTIONS) + lst(string(b"h")) + lst(WHEN) + lst(name255(b"Admin"))
    + lst(name255(b"Bob")) + lst(string(b"")) + lst(lst()) + v6([]) + lst(u(3))
    + lst(name255(b"Trail")),

    "set_active_link1": control(1) + string(b"AL") + u(1) + string(b"AL2") + string(b"Tickets")
    + IDS + u(0x10) + FIELD1 + AL_DISPLAY + NO_QUERY + NO_ACTIONS + string(b"help"),
    # layout 2: the order, a display list, owner and change diary
    "set_active_link2": control(2) + string(b"AL") + u(2) + string(b"") + u(10) + string(b"Tickets")
    + IDS + u(0x10) + FIELD1 + lst(DISPLAY) + NO_QUERY + NO_ACTIONS + string(b"help")
    + string(b"Admin") + string(b"diary"),
    "create_active_link2": control(2) + string(b"AL") + u(10) + string(b"Tickets") + IDS + u(0x10)
    + FIELD1 + lst() + NO_QUERY + NO_ACTIONS + string(b"") + string(b"") + string(b""),
    # the order between the new name and the schema name
    "set_active_link6": control(6) + string(b"AL") + u(2) + string(b"") + u(10) + string(b"Tickets")
    + IDS + u(0x10) + FIELD1 + FIELD2 + u(1) + NO_QUERY + NO_ACTIONS + NO_ACTIONS + string(b"help")
    + string(b"Admin") + string(b""),
    "create_active_link15": control(12) + string(b"AL") + u(10) + u(0) + IDS + u(0x10) + FIELD1
    + FIELD2 + u(1) + NO_QUERY + NO_ACTIONS + NO_ACTIONS + string(b"help") + string(b"Admin")
    + string(b"") + lst() + u(3) + string(b"Trail") + string(b"") + string(b""),

    # no locale and no view type before layout 8
    "get_vui6": control(6) + name31(b"Default") + lst() + string(b"help") + WHEN + name31(b"Admin")
    + name31(b"Bob") + string(b"") + v6([]),
    # from layout 8: a 255-byte name, a 16-byte locale and the view type; 31-byte owners
    "get_vui8": control(6) + name255(b"Default") + fopaque(b"fr_FR", 16) + u(3) + lst()
    + string(b"help") + WHEN + name31(b"Admin") + name31(b"Bob") + string(b"") + v6([]),
    # a 65-byte locale (68 on the wire), object properties before the status
    "get_vui17": control(12) + name255(b"Default") + fopaque(b"fr_FR", 65) + u(3) + lst()
    + string(b"help") + WHEN + name255(b"Admin") + name255(b"Bob") + string(b"")
    + lst(u(7) + u(2) + i(5)) + v6([]),
    "get_multiple_vuis15": control(12) + lst() * 11 + v6([]),
    "get_multiple_vuis17": control(12) + lst() * 12 + v6([]),
    # the change mask follows the new name before layout 8, the type from 8
    "set_vui6": control(6) + string(b"Tickets") + u(9) + string(b"New") + u(1) + lst()
    + string(b"") + string(b"") + string(b""),
    "set_vui12": control(12) + string(b"Tickets") + u(9) + string(b"New") + string(b"de_DE") + u(3)
    + u(0x20) + lst() + string(b"") + string(b"Admin") + string(b""),
    "create_vui_out4": control(2) + u(9) + pre6(STATUS),

    "create_overlay_from_object17": control(12) + string(b"Form") + u(1) + string(b"") + u(0)
    + string(b"Form") + u(2) + string(b"Other") + u(42) + string(b""),
    "create_overlay17_out": control(12) + string(b"Form__o") + u(77) + v6(STATUS),
    # queries nested 100 and 20000 conditions deep
    "deep_escalation100": deep(100),
    "deep_escalation20000": deep(20000),
}

if __name__ == "__main__":
    emit(cases)
