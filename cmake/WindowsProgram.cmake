# korvani.scr: the show and the screen saver as Windows runs them, one
# static program holding every library, with no module to load.
# Its resources: the name the screen saver settings list it under, and the
# version.
enable_language(RC)
configure_file(app/win32/Korvani.rc.in ${CMAKE_BINARY_DIR}/Korvani.rc @ONLY)
add_executable(korvani WIN32 app/win32/KorvaniWindows.cpp app/ShowModule.cpp
                              ${CMAKE_BINARY_DIR}/Korvani.rc)
target_include_directories(korvani PRIVATE ${KORVANI_ROOT})
target_link_libraries(korvani PRIVATE korvani_show)
set_target_properties(korvani PROPERTIES SUFFIX ".scr")
add_subdirectory(tools)

if(KORVANI_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
