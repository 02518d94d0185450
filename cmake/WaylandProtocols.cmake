# Client code for Wayland protocols, generated from their XML descriptions
# with wayland-scanner at build time. KORVANI_WAYLAND_CLIENT is on where the
# scanner and the client library are there; the protocols Debian ships lie
# in KORVANI_WAYLAND_PROTOCOLS_DIR.
find_package(PkgConfig REQUIRED)
find_program(WAYLAND_SCANNER wayland-scanner)
pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
pkg_get_variable(KORVANI_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
set(KORVANI_WAYLAND_CLIENT OFF)
if(WAYLAND_SCANNER AND WAYLAND_CLIENT_FOUND)
  # The generated code is C: its interface tables are const objects that
  # other units name, which C++ would keep private to their own unit.
  enable_language(C)
  set(KORVANI_WAYLAND_CLIENT ON)
endif()

# korvani_wayland_client(TARGET XML STEM): TARGET gets STEM.h (the client
# header) and STEM.c (the interface tables) of the protocol in XML.
function(korvani_wayland_client target xml stem)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
  add_custom_command(OUTPUT ${dir}/${stem}.h ${dir}/${stem}.c
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${dir}/${stem}.h
                     COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${dir}/${stem}.c
                     DEPENDS ${xml} VERBATIM)
  target_sources(${target} PRIVATE ${dir}/${stem}.c ${dir}/${stem}.h)
  target_include_directories(${target} PRIVATE ${dir})
  target_link_libraries(${target} PRIVATE PkgConfig::WAYLAND_CLIENT)
endfunction()
