# Fails when one of PROGRAMS (a ;-list) loads a library whose file name begins
# with LIBRARY (libQt, libheif), as ldd sees it.
foreach(program ${PROGRAMS})
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE libs RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd failed on ${program}")
  endif()
  if(libs MATCHES "${LIBRARY}")
    string(REGEX MATCHALL "${LIBRARY}[^ ]*" found "${libs}")
    list(REMOVE_DUPLICATES found)
    message(FATAL_ERROR "${program} links ${found}")
  endif()
  message(STATUS "${program}: no ${LIBRARY}")
endforeach()
