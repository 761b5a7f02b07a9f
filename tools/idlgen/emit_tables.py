"""Tables of codecs by name, for programs that take any message or type (the
fuzz targets); they link only the library:

  fuzz/message_codecs.[ch]  every message layout
  fuzz/type_codecs.[ch]     every type with a codec, hand-written ones too
"""

from .cnames import GENERATED


def codec_table(model, kind, which):
    """The C source of the table tq_<kind>_codecs of the declarations which
    picks."""
    out = [f"/* {GENERATED}; do not edit. */", f'#include "{kind}_codecs.h"', "",
           f"const struct tq_{kind}_codec tq_{kind}_codecs[] = {{"]
    for d in model.all_types():
        if which(d):
            out.append(f'    {{"{d.name}", sizeof({d.name}), (xdrproc_t)xdr_{d.name}}},')
    out += ["    {NULL, 0, NULL}", "};",
            f"const size_t tq_{kind}_codec_count = sizeof tq_{kind}_codecs / sizeof tq_{kind}_codecs[0] - 1;",
            ""]
    return "\n".join(out)


def codec_table_header(kind, what):
    guard = f"TQ_GEN_{kind.upper()}_CODECS_H"
    return f"""/* {GENERATED}; do not edit. */
#ifndef {guard}
#define {guard}
#include <stddef.h>

#include "tq/gen/all.h"

TQ_BEGIN_DECLS

/* One {what}: its name, memory size and codec. */
struct tq_{kind}_codec {{
    const char *name;
    size_t size;
    xdrproc_t codec;
}};
extern const struct tq_{kind}_codec tq_{kind}_codecs[];
extern const size_t tq_{kind}_codec_count;

TQ_END_DECLS

#endif
"""


def emit_message_codecs(model):
    return codec_table(model, "message", lambda d: d.message)


def emit_type_codecs(model):
    return codec_table(model, "type", lambda d: True)


MESSAGE_CODECS_H = codec_table_header("message", "message layout")
TYPE_CODECS_H = codec_table_header("type", "type")
