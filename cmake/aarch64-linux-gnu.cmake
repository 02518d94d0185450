# Cross build for 64-bit ARM with Debian's cross compiler, against the arm64
# libraries installed beside the native ones (multiarch), with the tests run
# under qemu-user. Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and package configurations from the arm64 folders, never the
# native ones; headers are shared, with the arm64 ones first.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The arm64 Qt asks where the native one is; nothing here runs its tools.
set(QT_HOST_PATH /usr)

# Test programs (and the test discovery at build time) run under qemu, with
# the arm64 C library of the multiarch packages and its own loader: the cross
# compiler's loader in /usr/aarch64-linux-gnu beside that library hangs every
# fork().
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
