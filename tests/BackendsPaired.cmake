# Fails when a unit of platform/os/posix has no unit of the same name in
# platform/os/win32: the Windows build (scripts/test-windows) would then lack
# what the shared code calls, and only that slower stage would tell.
file(GLOB posix RELATIVE ${ROOT}/platform/os/posix ${ROOT}/platform/os/posix/*.cpp)
set(missing "")
foreach(unit ${posix})
  if(NOT EXISTS ${ROOT}/platform/os/win32/${unit})
    list(APPEND missing ${unit})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "platform/os/posix units without a platform/os/win32 one: ${missing}")
endif()
list(LENGTH posix count)
message(STATUS "each of the ${count} platform/os/posix units has a platform/os/win32 one")
