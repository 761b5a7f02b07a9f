"""oracle/oracle_table.c: the rpcgen oracle's table of types by name."""

from .cnames import GENERATED


def emit_oracle_table(model):
    out = [f"/* {GENERATED}; do not edit. */",
           "#include <string.h>", '#include "tq_wire.h"', '#include "oracle_table.h"', "",
           "static const struct oracle_type types[] = {"]
    for d in model.all_types():
        out.append(f'    {{"{d.name}", (xdrproc_t)xdr_{d.name}, sizeof({d.name})}},')
    out += ["};", "",
            "const struct oracle_type *oracle_find(const char *name)", "{",
            "    for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i)",
            "        if (strcmp(types[i].name, name) == 0)",
            "            return &types[i];",
            "    return NULL;", "}", ""]
    return "\n".join(out)
