# The Debian packages Korvani needs to build, test and run; sourced by the
# other scripts, which install whatever is missing.
KORVANI_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libjpeg62-turbo-dev libsodium-dev libx11-dev libxss-dev libgif-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm  # clang only recommends its sanitizer and fuzzer runtimes; llvm-symbolizer
  xvfb xdotool imagemagick x11-utils fonts-dejavu-core
  # photo formats, their orientation tags, and the tools that write test files
  libspng-dev libwebp-dev libtiff-dev libheif-dev libexif-dev
  webp libheif-examples libavif-bin libimage-exiftool-perl
  # colour profiles, and the profiles their tests convert from
  liblcms2-dev colord-data icc-profiles-free
  # monitors, the session bus and the real screen savers the tests run against
  libxinerama-dev libxrandr-dev libxext-dev libxtst-dev xserver-xephyr xscreensaver dbus
  libxcb-shm0-dev  # window surfaces shared with the X server
  # style check, arm64 cross build and its tests under qemu, package checks
  clang-format gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-user lintian appstream dpkg-dev
  desktop-file-utils
  python3-minimal  # holds a lock as apt does, in the test of the installs' lock wait
  # a Wayland session for the tests: a headless compositor, its idle daemon,
  # keys, pixels and XWayland; the client library and protocols
  sway swaybg swayidle wtype grim xwayland jq libwayland-dev wayland-protocols qt6-wayland
  qt6-base-private-dev
)

# The arm64 libraries the cross build links, and GoogleTest for its tests:
# installed beside the native ones (Debian multiarch), which also brings the
# arm64 C library that qemu-user runs the tests with.
KORVANI_ARM64_PACKAGES=(
  libjpeg62-turbo-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
  libspng-dev:arm64 libwebp-dev:arm64 libgif-dev:arm64 libtiff-dev:arm64 libheif-dev:arm64
  libexif-dev:arm64 liblcms2-dev:arm64
)
# What the whole program adds for its arm64 build.
KORVANI_ARM64_PROGRAM_PACKAGES=(
  qt6-base-dev:arm64 libsodium-dev:arm64 libx11-dev:arm64 libxss-dev:arm64
  libxinerama-dev:arm64 libxrandr-dev:arm64 libxcb-shm0-dev:arm64
)

# The Windows cross build (scripts/build-windows): mingw-w64, the tools that
# build the libraries from Debian's source packages, and Wine for the tests.
KORVANI_WINDOWS_PACKAGES=(
  cmake ninja-build pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix nasm make autoconf automake autopoint libtool
  wine wine64 xvfb xserver-xephyr x11-utils xdotool imagemagick zip
)

korvani_install_packages() { korvani_install_missing "${KORVANI_PACKAGES[@]}"; }

# Extra arm64 packages may be named as arguments.
korvani_install_arm64_packages() {
  korvani_install_packages
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding the arm64 architecture"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo dpkg --add-architecture arm64
  fi
  korvani_install_missing "${KORVANI_ARM64_PACKAGES[@]}" "$@"
}

korvani_install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  korvani_apt_get update -qq
  korvani_apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# Another apt (unattended upgrades, a second install) may hold the package
# system's locks for a while: wait for them, up to KORVANI_APT_LOCK_WAIT
# seconds, rather than fail at once. apt-get waits for the dpkg lock itself
# when told to; for the package lists' lock of "update" it does not, so that
# is tried again while apt says the lock is held.
KORVANI_APT_LOCK_WAIT="${KORVANI_APT_LOCK_WAIT:-300}"
korvani_apt_get() {
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  local run=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive)
  local apt=(apt-get -o "DPkg::Lock::Timeout=$KORVANI_APT_LOCK_WAIT" "$@")
  [ "$1" = update ] || { "${run[@]}" "${apt[@]}"; return; }
  run+=(LC_ALL=C)  # apt's words for a held lock, whatever the user's language
  local deadline=$((SECONDS + KORVANI_APT_LOCK_WAIT)) out status told=false
  while :; do
    status=0
    out="$("${run[@]}" "${apt[@]}" 2>&1)" || status=$?
    if [ "$status" -ne 0 ] && grep -q 'Could not get lock' <<<"$out" && [ "$SECONDS" -lt "$deadline" ]; then
      $told || echo "Waiting for another apt to let go of the package lists"
      told=true
      sleep 2
      continue
    fi
    [ -z "$out" ] || printf '%s\n' "$out"
    return "$status"
  done
}
