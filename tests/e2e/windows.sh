#!/usr/bin/env bash
# The Windows program under Wine, on an Xvfb server of its own: the screen
# saver shows the pictures of the "images" folder beside it on the whole
# screen with the very pixels of the picture and ends on a key; a normal
# show (the same program named korvani.exe) opens its popup menu on a right
# click, and the menu's Exit ends it. Screenshots of each step stay in the
# work folder for a look.
#
#   tests/e2e/windows.sh KORVANI.SCR WORK-FOLDER
# WINEPREFIX names the Wine prefix to use (scripts/test-windows sets it).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
scr="$(realpath "$1")"
work="$2"
source "$here/waits.sh"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$work" && mkdir -p "$work"

xvfb_pid=""
show_pid=""
cleanup() {
  [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL (windows): $*" >&2
  exit 1
}

# A display number of the server's own choosing, so parallel runs never race.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

# The colour at x y as "r,g,b".
colour_at() {
  import -window root -depth 8 -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -1 |
    sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# A picture of four quarters, as large as the screen's quarter: fitted to the
# screen, each quarter must fill its own corner exactly (the right way up and
# round, nothing scaled off).
setup() {  # folder program-name
  mkdir -p "$1/images"
  cp "$scr" "$1/$2"
  convert -size 160x120 xc:'#ff0000' xc:'#00ff00' +append \( -size 160x120 xc:'#0000ff' \
    xc:'#ffff00' +append \) -append BMP3:"$1/images/quarters.bmp"
  printf '[SoortOverloop]\nFotoPassendMaken=1\nAutomatisch=0\n' >"$1/korvani.ini"
}

expect_quarters() {
  wait_colour_at 160 120 255,0,0 300 || fail "$1: top left is not the picture's"
  wait_colour_at 480 120 0,255,0 30 || fail "$1: top right is not the picture's"
  wait_colour_at 160 360 0,0,255 30 || fail "$1: bottom left is not the picture's"
  wait_colour_at 480 360 255,255,0 30 || fail "$1: bottom right is not the picture's"
  wait_colour_at 0 0 255,0,0 30 || fail "$1: the picture does not reach the corner"
  wait_colour_at 639 479 255,255,0 30 || fail "$1: the picture does not reach the far corner"
}

start=$(date +%s)
echo "== korvani.scr /s: the picture on the whole screen, a key ends it"
setup "$work/saver" korvani.scr
(cd "$work/saver" && exec wine ./korvani.scr /s) >"$work/saver.log" 2>&1 &
show_pid=$!
expect_quarters "screen saver"
import -window root "$work/saver.png"
xdotool key x
wait_exit "$show_pid" 100 || fail "a key did not end the screen saver"
show_pid=""
[ "$exit_status" = 0 ] || fail "the screen saver ended with status $exit_status"

echo "== korvani.exe: a right click opens the popup menu, its Exit ends the show"
setup "$work/show" korvani.exe
(cd "$work/show" && exec wine ./korvani.exe) >"$work/show.log" 2>&1 &
show_pid=$!
expect_quarters "show"
# Keys and clicks during the first transition are dropped: let it end.
sleep 3.2
xdotool mousemove 200 150
sleep 0.3
xdotool click 3
# The menu opens below and right of the pointer, over the red quarter.
for _ in $(seq 50); do
  [ "$(colour_at 230 160)" != 255,0,0 ] && break
  sleep 0.1
done
import -window root "$work/menu.png"
[ "$(colour_at 230 160)" != 255,0,0 ] || fail "no menu under the pointer"
# Up from the top goes round to the last item, "Exit".
xdotool key Up Return
wait_exit "$show_pid" 100 || fail "Exit from the menu did not end the show"
show_pid=""
grep -q '^FotoPassendMaken=1' "$work/show/korvani.ini" || fail "the show's settings were not written"
echo "windows e2e: passed in $(($(date +%s) - start)) s (screenshots in $work)"
