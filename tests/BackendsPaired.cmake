# Fails when a unit of one backend folder has no unit of the same name in the
# other system's backend folder (FOLDER/FIRST against FOLDER/SECOND): the
# Windows build (scripts/test-windows) would then lack what the shared code
# calls, and only that slower stage would tell. What one system alone has
# lives in a folder of its own (platform/ui/x11, platform/ui/wayland).
file(GLOB first RELATIVE ${ROOT}/${FOLDER}/${FIRST} ${ROOT}/${FOLDER}/${FIRST}/*.cpp)
set(missing "")
foreach(unit ${first})
  if(NOT EXISTS ${ROOT}/${FOLDER}/${SECOND}/${unit})
    list(APPEND missing ${unit})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${FOLDER}/${FIRST} units without a ${FOLDER}/${SECOND} one: ${missing}")
endif()
list(LENGTH first count)
message(STATUS "each of the ${count} ${FOLDER}/${FIRST} units has a ${FOLDER}/${SECOND} one")
