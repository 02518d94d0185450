# Cross build for 64-bit Windows with Debian's mingw-w64 (the POSIX thread
# model, for std::thread), against the libraries scripts/build-windows builds
# from Debian's source packages into KORVANI_WINDOWS_PREFIX. Test programs,
# and the test discovery at build time, run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

if(NOT KORVANI_WINDOWS_PREFIX AND DEFINED ENV{KORVANI_WINDOWS_PREFIX})
  set(KORVANI_WINDOWS_PREFIX $ENV{KORVANI_WINDOWS_PREFIX})
endif()
# Passed on to try_compile projects, which see only the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANI_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${KORVANI_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries first, and their own dependencies with them.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)
set(ENV{PKG_CONFIG_LIBDIR} ${KORVANI_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

# mingw's std::binary_semaphore and std::counting_semaphore lose wakeups under
# Wine; the POSIX semaphores of winpthreads behind them do not.
add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)
# One file a program: no mingw runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine in a prefix of the build tree's own, quiet; the first start sets it up.
# wine-run.sh tries a start again that Wine lost.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
