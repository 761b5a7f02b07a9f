# tq_idl_generate(<prefix> <idl files...>)
# Runs tools/tqidl.py over all IDL files at once (they may refer to each
# other's types). The generator rewrites only the outputs whose text changed
# and touches a stamp file, so an edit that changes no output (a comment)
# rebuilds nothing, and one that changes a header rebuilds only its users.
# Sets in the caller's scope:
#   <prefix>_SOURCES      generated codec sources (part of the library)
#   <prefix>_HEADERS      generated public headers (tq/gen/*.h)
#   <prefix>_TEST_SOURCES generated random-value fillers (tests only)
#   <prefix>_RPCGEN_X     generated rpcgen description (oracle only)
#   <prefix>_MESSAGE_CODECS table of the message codecs (message fuzz target)
#   <prefix>_TYPE_CODECS  table of every type's codec (codec fuzz target)
#   <prefix>_RELEASE_CODECS table of the interface records' codecs and
#                         release routines (release fuzz target)
#   TQ_GEN_INCLUDE_DIR    where the generated headers live (tq/gen/*.h)
#   TQ_GEN_WALK_DIR       where the walks' headers live (<stem>_walk.h, library only)
function(tq_idl_generate prefix)
  set(out ${PROJECT_BINARY_DIR}/gen)
  set(gen ${PROJECT_SOURCE_DIR}/tools/tqidl.py)
  file(GLOB gen_modules CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/idlgen/*.py)
  set(stamp ${out}/tqidl.stamp)
  set(sources "")
  set(headers "")
  set(tests "")
  set(walks "")
  # Release routines and deep copies of the interface records, all files at once.
  set(release ${out}/src/release.c ${out}/src/copy.c ${out}/src/walks.h
    ${out}/include/tq/gen/release_copy.h ${out}/test/release_table.cpp
    ${out}/fuzz/release_types.c ${out}/fuzz/release_types.h)
  # Layout converters, declared in the conversion tables (one per family).
  file(GLOB convert_tables CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/conversion/*.tbl)
  list(SORT convert_tables)
  set(convert_args "")
  foreach(t IN LISTS convert_tables)
    list(APPEND convert_args --convert ${t})
  endforeach()
  list(APPEND release ${out}/src/convert.c ${out}/include/tq/gen/convert.h)
  foreach(idl IN LISTS ARGN)
    get_filename_component(stem ${idl} NAME_WE)
    list(APPEND sources ${out}/src/${stem}_xdr.c)
    list(APPEND walks ${out}/src/${stem}_walk.h)
    list(APPEND headers ${out}/include/tq/gen/${stem}.h)
    list(APPEND tests ${out}/test/${stem}_fill.cpp)
  endforeach()
  set(outputs ${sources} ${walks} ${headers} ${tests}
    ${out}/oracle/tq_wire.x ${out}/oracle/oracle_table.c
    ${out}/test/fill_table.cpp ${out}/test/fill_decls.h ${out}/include/tq/gen/all.h
    ${out}/test/message_layouts.c ${out}/test/message_layouts.h
    ${out}/fuzz/message_codecs.c ${out}/fuzz/message_codecs.h
    ${out}/fuzz/type_codecs.c ${out}/fuzz/type_codecs.h
    ${release})
  add_custom_command(OUTPUT ${stamp}
    BYPRODUCTS ${outputs}
    COMMAND ${Python3_EXECUTABLE} -B ${gen} --out ${out} --stamp ${stamp}
      ${convert_args} ${ARGN}
    DEPENDS ${gen} ${gen_modules} ${convert_tables} ${ARGN}
    COMMENT "Generating wire types from the IDL"
    VERBATIM)
  add_custom_target(tq_idl DEPENDS ${stamp})
  set(${prefix}_SOURCES ${sources} ${out}/src/release.c ${out}/src/copy.c ${out}/src/convert.c PARENT_SCOPE)
  set(${prefix}_HEADERS ${headers} ${out}/include/tq/gen/all.h ${out}/include/tq/gen/release_copy.h
    ${out}/include/tq/gen/convert.h PARENT_SCOPE)
  set(${prefix}_TEST_SOURCES ${tests} ${out}/test/fill_table.cpp ${out}/test/message_layouts.c
    ${out}/test/release_table.cpp PARENT_SCOPE)
  set(${prefix}_RPCGEN_X ${out}/oracle/tq_wire.x PARENT_SCOPE)
  set(${prefix}_ORACLE_TABLE ${out}/oracle/oracle_table.c PARENT_SCOPE)
  set(${prefix}_MESSAGE_CODECS ${out}/fuzz/message_codecs.c PARENT_SCOPE)
  set(${prefix}_TYPE_CODECS ${out}/fuzz/type_codecs.c PARENT_SCOPE)
  set(${prefix}_RELEASE_CODECS ${out}/fuzz/release_types.c PARENT_SCOPE)
  set(TQ_GEN_INCLUDE_DIR ${out}/include PARENT_SCOPE)
  set(TQ_GEN_WALK_DIR ${out}/src PARENT_SCOPE)
endfunction()
