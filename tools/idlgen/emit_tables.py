"""fuzz/message_codecs.[ch]: the codecs of every message layout, then of
every other type, by name; fuzz/type_codecs.[ch]: the codecs of every type
(hand-written ones too) by name."""

from .cnames import GENERATED


def emit_message_codecs(model):
    """The codec of every message layout, then of every other type, for
    programs that take any message or structure (the message fuzz target);
    they link only the library."""
    out = [f"/* {GENERATED}; do not edit. */",
           "#include \"message_codecs.h\"", "",
           "const struct tq_message_codec tq_message_codecs[] = {"]
    types = model.all_types()
    messages = [d for d in types if d.message]
    for d in messages + [d for d in types if not d.message]:
        out.append(f'    {{"{d.name}", sizeof({d.name}), (xdrproc_t)xdr_{d.name}}},')
    out += ["    {NULL, 0, NULL}", "};",
            f"const size_t tq_message_codec_count = {len(messages)};",
            "const size_t tq_codec_count = sizeof tq_message_codecs / sizeof tq_message_codecs[0] - 1;",
            ""]
    return "\n".join(out)


MESSAGE_CODECS_H = f"""/* {GENERATED}; do not edit. */
#ifndef TQ_GEN_MESSAGE_CODECS_H
#define TQ_GEN_MESSAGE_CODECS_H
#include <stddef.h>

#include "tq/gen/all.h"

TQ_BEGIN_DECLS

/* One message layout or type: its name, memory size and codec. The table
 * holds the tq_message_codec_count message layouts, then every other type:
 * tq_codec_count entries in all. */
struct tq_message_codec {{
    const char *name;
    size_t size;
    xdrproc_t codec;
}};
extern const struct tq_message_codec tq_message_codecs[];
extern const size_t tq_message_codec_count;
extern const size_t tq_codec_count;

TQ_END_DECLS

#endif
"""


def emit_type_codecs(model):
    """The codec of every type with one, generated or hand-written, for
    programs that take any type (the codec fuzz target)."""
    out = [f"/* {GENERATED}; do not edit. */",
           "#include \"type_codecs.h\"", "",
           "const struct tq_type_codec tq_type_codecs[] = {"]
    for d in model.all_types():
        out.append(f'    {{"{d.name}", sizeof({d.name}), (xdrproc_t)xdr_{d.name}}},')
    out += ["    {NULL, 0, NULL}", "};",
            "const size_t tq_type_codec_count = sizeof tq_type_codecs / sizeof tq_type_codecs[0] - 1;",
            ""]
    return "\n".join(out)


TYPE_CODECS_H = f"""/* {GENERATED}; do not edit. */
#ifndef TQ_GEN_TYPE_CODECS_H
#define TQ_GEN_TYPE_CODECS_H
#include <stddef.h>

#include "tq/gen/all.h"

TQ_BEGIN_DECLS

/* One type: its name, memory size and codec. */
struct tq_type_codec {{
    const char *name;
    size_t size;
    xdrproc_t codec;
}};
extern const struct tq_type_codec tq_type_codecs[];
extern const size_t tq_type_codec_count;

TQ_END_DECLS

#endif
"""
