"""Writing the generated files: each file is rewritten only when its text
changed, so that the build recompiles only what an IDL edit affects."""

import os

from .emit_codecs import emit_codecs, emit_walk_header
from .emit_copy import RELEASE_TYPES_H, emit_copy, emit_release_codecs, emit_release_table
from .emit_fill import emit_fill, emit_fill_decls, emit_fill_table
from .emit_header import emit_all_header, emit_header
from .emit_layouts import MESSAGE_LAYOUTS_H, emit_message_layouts
from .emit_release import emit_release, emit_release_header, emit_walks_header
from .emit_oracle import emit_oracle_table
from .emit_rpcgen import emit_rpcgen
from .emit_tables import MESSAGE_CODECS_H, TYPE_CODECS_H, emit_message_codecs, emit_type_codecs


def write_if_changed(path, text):
    """Writes text to path unless the file holds it already (its time stamp
    then stays). Returns whether the file was written."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = f"{path}.tmp{os.getpid()}"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def outputs(model):
    """{relative path: text} of every generated file."""
    out = {}
    for stem, _, decls in model.files:
        out[f"include/tq/gen/{stem}.h"] = emit_header(model, stem, decls)
        out[f"src/{stem}_xdr.c"] = emit_codecs(model, stem, decls)
        out[f"src/{stem}_walk.h"] = emit_walk_header(model, stem, decls)
        out[f"test/{stem}_fill.cpp"] = emit_fill(model, stem, decls)
    out["include/tq/gen/all.h"] = emit_all_header(model)
    out["test/fill_decls.h"] = emit_fill_decls(model)
    out["test/fill_table.cpp"] = emit_fill_table(model)
    out["oracle/tq_wire.x"] = emit_rpcgen(model)
    out["oracle/oracle_table.c"] = emit_oracle_table(model)
    out["test/message_layouts.h"] = MESSAGE_LAYOUTS_H
    out["test/message_layouts.c"] = emit_message_layouts(model)
    out["fuzz/message_codecs.h"] = MESSAGE_CODECS_H
    out["include/tq/gen/release_copy.h"] = emit_release_header(model)
    out["src/walks.h"] = emit_walks_header(model)
    out["src/release.c"] = emit_release(model)
    out["src/copy.c"] = emit_copy(model)
    out["test/release_table.cpp"] = emit_release_table(model)
    out["fuzz/release_types.h"] = RELEASE_TYPES_H
    out["fuzz/release_types.c"] = emit_release_codecs(model)
    out["fuzz/message_codecs.c"] = emit_message_codecs(model)
    out["fuzz/type_codecs.h"] = TYPE_CODECS_H
    out["fuzz/type_codecs.c"] = emit_type_codecs(model)
    return out


def generate(model, directory):
    """Writes every output under directory; returns the paths written."""
    written = []
    for rel, text in outputs(model).items():
        path = os.path.join(directory, rel)
        if write_if_changed(path, text):
            written.append(path)
    return written
