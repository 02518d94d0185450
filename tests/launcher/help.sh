#!/usr/bin/env bash
# korvani --help and -h in an empty folder with no display: usage on standard
# output, exit 0, and no file written anywhere.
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
left="$(find "$work" -type f ! -path "$work/bin/korvani")"
[ -z "$left" ] || fail "files written: $left"
echo "help: passed"
