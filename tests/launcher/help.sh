#!/usr/bin/env bash
# korvani --help and -h in an empty folder with no display: usage on standard
# output, exit 0, and no file written anywhere; and a show started from a
# copy of the program beside a broken show module: a clear message, exit 1.
#   help.sh PATH-TO-korvani
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/bin" "$work/home" "$work/cwd"
cp "$1" "$work/bin/korvani"
cd "$work/cwd"
for option in --help -h; do
  out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" "$work/bin/korvani" "$option")" ||
    fail "$option exited with $?"
  grep -q '^Usage: korvani \[SETTINGS-FILE\]' <<<"$out" || fail "$option printed no usage"
  grep -qF "$work/bin/korvani.ini" <<<"$out" || fail "$option did not name the settings file"
  grep -q 'IncludeSubfolders' <<<"$out" || fail "$option did not list the keys"
done
# A show start from a copy of the program whose module cannot be loaded: a
# clear message and exit 1. The copy's own folder is looked in before the
# places of an installed module, so a file there that is no module gives the
# same answer whether or not Korvani is installed on the machine.
printf 'no module\n' >"$work/bin/libkorvani-show.so"
status=0
err="$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:none XDG_RUNTIME_DIR="$work/home" HOME="$work/home" \
  "$work/bin/korvani" "$work/none.ini" 2>&1)" || status=$?
[ "$status" -eq 1 ] || fail "a start with a broken show module exited with $status"
grep -qF "korvani: the show cannot be loaded: $work/bin/libkorvani-show.so" <<<"$err" ||
  fail "a start with a broken show module said: $err"
left="$(find "$work" -type f ! -path "$work/bin/korvani" ! -path "$work/bin/libkorvani-show.so")"
[ -z "$left" ] || fail "files written: $left"
echo "help: passed"
