"""The wire type generator: IDL files (tools/tqidl.py describes the
language) to C structures, codecs, an rpcgen description and test fillers.

  lexer, parser, messages  the language: tokens, declarations, message layouts
  families                 struct and union layouts from one declaration
  model                    every file's declarations, linked and checked
  emit_*                   one module per kind of output
  output                   the files, each written only when its text changed
"""

from .lexer import IdlError
from .model import Model
from .output import generate, outputs, write_if_changed

__all__ = ["IdlError", "Model", "generate", "outputs", "write_if_changed"]
