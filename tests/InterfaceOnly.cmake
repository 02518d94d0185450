# Compiles the show, the transitions and the settings, the preferences
# dialog included, against the interface headers alone: every header of the
# tree but those of a backend folder is copied to WORK, which is the one
# include folder; no toolkit's headers are on the path. The settings units
# but the dialog units (SKIP, which link the ui and transition libraries) are
# built a second time with the headers of what their library links
# (platform/os and their own) and nothing else.
#   cmake -DROOT=... -DWORK=... -DCOMPILER=... -DSKIP=<units;...> -P InterfaceOnly.cmake
set(backend_folder "/(qt|x11|wayland|win32|posix)/")

# build_against(name "<header globs>" "<unit globs>" "<units left out>"):
# fails listing the units that do not compile with only those headers.
function(build_against name header_globs unit_globs skip)
  string(MAKE_C_IDENTIFIER "${name}" folder_name)
  set(work ${WORK}/${folder_name})
  file(REMOVE_RECURSE ${work})
  list(TRANSFORM header_globs PREPEND ${ROOT}/)
  list(TRANSFORM unit_globs PREPEND ${ROOT}/)
  file(GLOB_RECURSE headers RELATIVE ${ROOT} ${header_globs})
  foreach(header ${headers})
    if(NOT "/${header}" MATCHES "${backend_folder}")
      get_filename_component(folder ${work}/${header} DIRECTORY)
      file(COPY ${ROOT}/${header} DESTINATION ${folder})
    endif()
  endforeach()
  file(GLOB units RELATIVE ${ROOT} ${unit_globs})
  if(skip)
    list(REMOVE_ITEM units ${skip})
  endif()
  # Eight at a time: the commands of one execute_process run side by side.
  set(failed "")
  list(LENGTH units count)
  set(at 0)
  while(at LESS count)
    set(commands "")
    set(batch "")
    foreach(i RANGE 7)
      math(EXPR n "${at} + ${i}")
      if(n LESS count)
        list(GET units ${n} unit)
        list(APPEND batch ${unit})
        list(APPEND commands COMMAND ${COMPILER} -std=c++20 -fsyntax-only -DKORVANI_VECTOR=0
             -I${work} ${ROOT}/${unit})
      endif()
    endforeach()
    execute_process(${commands} RESULTS_VARIABLE results ERROR_VARIABLE errors)
    foreach(unit result IN ZIP_LISTS batch results)
      if(NOT result EQUAL 0)
        list(APPEND failed ${unit})
      endif()
    endforeach()
    if(errors)
      message("${errors}")
    endif()
    math(EXPR at "${at} + 8")
  endwhile()
  if(failed)
    message(FATAL_ERROR "not built on ${name} alone: ${failed}")
  endif()
  message(STATUS "${count} units built on ${name} alone")
endfunction()

build_against("the interface headers" "platform/*.h;show/*.h;settings/*.h;transition/*.h"
              "show/*.cpp;transition/*.cpp;settings/*.cpp" "")
build_against("platform/os and settings" "platform/os/*.h;settings/*.h" "settings/*.cpp" "${SKIP}")
