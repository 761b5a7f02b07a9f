"""test/message_layouts.[ch]: the version rule as data, the message layout
of every call and direction by protocol version, for the tests."""

from .cnames import GENERATED


def emit_message_layouts(model):
    out = [f"/* {GENERATED}; do not edit. */", '#include "message_layouts.h"', "",
           "/* call, direction, lowest and highest protocol version, layout */",
           "#define LAYOUT(call, direction, low, high, name) {call, direction, low, high, name}",
           "const struct tq_message_layout tq_message_layouts[] = {"]
    for call, direction, low, high, name in model.layout_table():
        out.append(f'    LAYOUT("{call}", "{direction}", {low}, {high}, "{name}"),')
    out += ["    {NULL, NULL, 0, 0, NULL}", "};", "",
            "/* call, direction, place in the order of form (oldest first), layout */",
            "const struct tq_message_order tq_message_orders[] = {"]
    for call, direction, rank, name in model.order_table():
        out.append(f'    {{"{call}", "{direction}", {rank}, "{name}"}},')
    out += ["    {NULL, NULL, 0, NULL}", "};", ""]
    return "\n".join(out)


MESSAGE_LAYOUTS_H = f"""/* {GENERATED}; do not edit. */
#ifndef TQ_GEN_MESSAGE_LAYOUTS_H
#define TQ_GEN_MESSAGE_LAYOUTS_H
#include <stddef.h>

#ifdef __cplusplus
extern "C" {{
#endif

/* The message layout of a call and direction (In a request, Out a reply)
 * for the protocol versions low to high; a version no row covers has no
 * message. The table ends with a row of nulls. */
struct tq_message_layout {{
    const char *call;
    const char *direction;
    int low, high;
    const char *name;
}};
extern const struct tq_message_layout tq_message_layouts[];

/* The layouts of a call and direction of a protocol with its own numbering
 * (the plug-in and notification servers), whose numbers do not order them:
 * place 1 is the oldest form. The table ends with a row of nulls. */
struct tq_message_order {{
    const char *call;
    const char *direction;
    int place;
    const char *name;
}};
extern const struct tq_message_order tq_message_orders[];

#ifdef __cplusplus
}}
#endif

#endif
"""
