# The message catalog: catalog/tqsystem.msg compiled with the system gencat
# into <build>/catalog/tqsystem.cat, installed under <datadir>/tq. A host
# points NLSPATH at it (NLSPATH=<dir>/%N); the tests and the example host
# use the one in the build tree.
find_program(TQ_GENCAT gencat REQUIRED)
set(TQ_CATALOG_SOURCE ${PROJECT_SOURCE_DIR}/catalog/tqsystem.msg)
set(TQ_CATALOG_DIR ${PROJECT_BINARY_DIR}/catalog)
set(TQ_CATALOG ${TQ_CATALOG_DIR}/tqsystem.cat)

# gencat merges into an existing output file, so it starts from none.
add_custom_command(OUTPUT ${TQ_CATALOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TQ_CATALOG_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${TQ_CATALOG}
  COMMAND ${TQ_GENCAT} ${TQ_CATALOG} ${TQ_CATALOG_SOURCE}
  DEPENDS ${TQ_CATALOG_SOURCE}
  COMMENT "Compiling the message catalog"
  VERBATIM)
add_custom_target(tq_catalog ALL DEPENDS ${TQ_CATALOG})
add_dependencies(tq tq_catalog)
if(TARGET tq_demo_host)
  add_dependencies(tq_demo_host tq_catalog)
  target_compile_definitions(tq_demo_host PRIVATE TQ_DEMO_CATALOG_DIR="${TQ_CATALOG_DIR}")
endif()

install(FILES ${TQ_CATALOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/tq)
if(TARGET test_catalog)
  target_compile_definitions(test_catalog PRIVATE TQ_GENCAT="${TQ_GENCAT}")
endif()
