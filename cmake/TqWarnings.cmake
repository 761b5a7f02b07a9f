# Warnings for the library's own code. CI (./run test) turns them into
# errors with TQ_WERROR; a plain build only reports them, so that a newer
# compiler's new warnings do not stop a user's build.
option(TQ_WERROR "Treat compiler warnings as errors" OFF)

function(tq_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
    $<$<BOOL:${TQ_WERROR}>:-Werror>)
endfunction()
