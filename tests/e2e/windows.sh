#!/usr/bin/env bash
# The Windows program under Wine, on a display of its own with two monitors
# side by side (Xephyr's two screens joined by Xinerama, inside a hidden
# Xvfb): the screen saver shows the pictures of the "images" folder beside
# it on the whole first monitor with the very pixels of the picture (the
# whole frame compared with the picture doubled by nearest pixel), covers
# the second one in black, and ends on a key or on a move over the second
# monitor, also with its error box up, and one in System32 keeps its
# settings in %APPDATA%; a normal show (the same program named korvani.exe) opens its
# popup menu on a right click, and the menu's Exit ends it, and its
# "Settings ..." opens the dialog with the focus on OK; the session's
# end writes its settings before it goes. Screenshots of
# each step stay in the work folder for a look.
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
xephyr_pid=""
show_pid=""
system32=""
cleanup() {
  [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null || true
  [ -n "$system32" ] && rm -f "$system32/korvani.scr"
  wineserver -k 2>/dev/null || true
  [ -n "$xephyr_pid" ] && kill "$xephyr_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "FAIL (windows): $*" >&2
  exit 1
}

# Display numbers of the servers' own choosing, so parallel runs never race.
display_of() {  # file
  for _ in $(seq 100); do [ -s "$1" ] && break; sleep 0.05; done
  [ -s "$1" ] || fail "no display in $1"
  echo ":$(head -1 "$1")"
}
Xvfb -displayfd 3 -screen 0 1280x480x24 -nolisten tcp -noreset 3>"$work/host" >/dev/null 2>&1 &
xvfb_pid=$!
# The root of the nested server is a grey weave (-retro), so a black cover
# tells from the bare screen.
DISPLAY="$(display_of "$work/host")" Xephyr -retro -displayfd 3 -screen 640x480 -screen 640x480 \
  +xinerama -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xephyr_pid=$!
export DISPLAY="$(display_of "$work/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# Xephyr's RandR speaks of one output for both screens: Wine takes the
# monitors from Xinerama when told not to use RandR.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f >/dev/null 2>&1 ||
  fail "the Wine prefix takes no settings"
wineserver -k 2>/dev/null || true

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

# Pixels of the area that are not black (the bare screen's weave is half white).
lit_pixels() {  # w h x y
  import -window root -depth 8 -crop "$1x$2+$3+$4" txt:- 2>/dev/null | tail -n +2 |
    grep -vc '(0,0,0)' || true
}

wait_dark() {  # w h x y tenths: the whole area black
  for _ in $(seq "$5"); do
    [ "$(lit_pixels "$1" "$2" "$3" "$4")" = 0 ] && return 0
    sleep 0.1
  done
  return 1
}

start_saver() {
  (cd "$work/saver" && exec wine ./korvani.scr /s) >>"$work/saver.log" 2>&1 &
  show_pid=$!
  expect_quarters "screen saver"
  wait_dark 64 48 900 200 50 && return 0
  import -window root "$work/saver-uncovered.png"
  fail "the second monitor is not covered"
}

# Without a window manager Wine waits for one to confirm each hidden
# window; its windows are its own to manage here.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w

start=$(date +%s)
# The controls' own tests, which need a display: this one.
controls_tests="$(dirname "$scr")/tests_win32_controls.exe"
if [ -x "$controls_tests" ]; then
  echo "== the controls' windows"
  wine "$controls_tests" >"$work/controls.log" 2>&1 || {
    tr -d '\r' <"$work/controls.log" | tail -n 40 >&2
    fail "the controls' tests failed"
  }
fi
echo "== korvani.scr /s: the picture on the whole first monitor, the second black, a key ends it"
setup "$work/saver" korvani.scr
start_saver
import -window root "$work/saver.png"
xdotool key x
wait_exit "$show_pid" 100 || fail "a key did not end the screen saver"
show_pid=""
[ "$exit_status" = 0 ] || fail "the screen saver ended with status $exit_status"

echo "== korvani.scr /s: the screen is the fitted picture, pixel for pixel"
# Noise, doubled by the fit: each screen pixel must be its picture pixel.
mkdir -p "$work/exact/images"
cp "$scr" "$work/exact/korvani.scr"
convert -size 320x240 -seed 11 xc: +noise Random -depth 8 BMP3:"$work/exact/images/noise.bmp"
convert "$work/exact/images/noise.bmp" -sample 200% "$work/exact/expected.png"
cp "$work/saver/korvani.ini" "$work/exact/"
(cd "$work/exact" && exec wine ./korvani.scr /s) >"$work/exact.log" 2>&1 &
show_pid=$!
differ=""
for _ in $(seq 100); do
  import -window root -crop 640x480+0+0 +repage "$work/exact.png" 2>/dev/null || true
  differ="$(compare -metric AE "$work/exact.png" "$work/exact/expected.png" null: 2>&1 || true)"
  [ "$differ" = 0 ] && break
  sleep 0.2
done
[ "$differ" = 0 ] || fail "the screen differs from the fitted picture in $differ pixels"
xdotool key x
wait_exit "$show_pid" 100 || fail "a key did not end the screen saver"
show_pid=""

echo "== korvani.scr /s: a move over the second monitor ends it"
start_saver
xdotool mousemove 900 200
sleep 0.2
xdotool mousemove 960 260
wait_exit "$show_pid" 100 || fail "a move over the cover did not end the screen saver"
show_pid=""

echo "== korvani.scr /s with a picture that cannot be read: the error box over the show, a move still ends it"
mkdir -p "$work/broken/images"
cp "$scr" "$work/broken/korvani.scr"
echo "not a picture" >"$work/broken/images/a.jpg"
xdotool mousemove 100 100
(cd "$work/broken" && exec wine ./korvani.scr /s) >"$work/broken.log" 2>&1 &
show_pid=$!
# The show's black over both monitors first, then the box in the middle.
for _ in $(seq 300); do
  [ "$(lit_pixels 64 48 10 420)" = 0 ] && [ "$(lit_pixels 64 48 900 200)" = 0 ] &&
    [ "$(lit_pixels 200 60 220 210)" -gt 100 ] && break
  sleep 0.1
done
import -window root "$work/broken.png"
[ "$(lit_pixels 64 48 10 420)" = 0 ] || fail "the screen saver is not on screen"
[ "$(lit_pixels 200 60 220 210)" -gt 100 ] || fail "no error box over the screen saver"
kill -0 "$show_pid" 2>/dev/null || fail "the screen saver ended without input"
xdotool mousemove 100 120
sleep 0.2
xdotool mousemove 130 150
wait_exit "$show_pid" 150 || fail "a move did not end the screen saver under its error box"
show_pid=""

echo "== korvani.scr in System32: its settings go to %APPDATA%\\Korvani, none beside it"
system32="$WINEPREFIX/drive_c/windows/system32"
appdata="$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)"
[ -d "$appdata" ] || fail "no %APPDATA% folder in the Wine prefix"
rm -rf "$appdata/Korvani" "$system32/korvani.ini"
cp "$scr" "$system32/korvani.scr"
(cd "$system32" && exec wine 'C:\windows\system32\korvani.scr' /s) >"$work/system32.log" 2>&1 &
show_pid=$!
wait_dark 64 48 10 420 300 || fail "the screen saver from System32 is not on screen"
xdotool key x
wait_exit "$show_pid" 100 || fail "a key did not end the screen saver from System32"
show_pid=""
rm -f "$system32/korvani.scr"
[ -f "$appdata/Korvani/korvani.ini" ] || fail "no settings in %APPDATA%\\Korvani"
[ ! -e "$system32/korvani.ini" ] || fail "settings written into System32"
rm -rf "$appdata/Korvani"

echo "== korvani.scr /p 1234 and with no argument: nothing to show, an end at once"
for args in "/p 1234" ""; do
  # shellcheck disable=SC2086
  (cd "$work/saver" && exec wine ./korvani.scr $args) >>"$work/saver.log" 2>&1 &
  show_pid=$!
  wait_exit "$show_pid" 100 || fail "korvani.scr $args did not end at once"
  show_pid=""
  [ "$exit_status" = 0 ] || fail "korvani.scr $args ended with status $exit_status"
done

# A normal show of the quarters, and its popup menu opened by a right click.
show_with_menu() {
  (cd "$work/show" && exec wine ./korvani.exe) >>"$work/show.log" 2>&1 &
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
}

echo "== korvani.exe: a right click opens the popup menu, its Exit ends the show"
setup "$work/show" korvani.exe
show_with_menu
import -window root "$work/menu.png"
[ "$(colour_at 230 160)" != 255,0,0 ] || fail "no menu under the pointer"
# Up from the top goes round to the last item, "Exit".
xdotool key Up Return
wait_exit "$show_pid" 100 || fail "Exit from the menu did not end the show"
show_pid=""
grep -q '^FotoPassendMaken=1' "$work/show/korvani.ini" || fail "the show's settings were not written"
echo "== korvani.exe: \"Settings ...\" from the popup menu opens the dialog with OK focused"
show_with_menu
# A click on "Settings ...", the last item but one.
xdotool mousemove 250 401
sleep 0.3
xdotool click 1
settings_up() {  # tenths
  for _ in $(seq "$1"); do
    xdotool search --onlyvisible --name '^Korvani, preferences$' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
settings_up 150 || fail "\"Settings ...\" did not open the preferences dialog"
sleep 0.5
import -window root "$work/menu-settings.png"
# Space presses the focused control: OK, which writes the dialog's settings.
xdotool key space
for _ in $(seq 50); do
  settings_up 1 || break
done
settings_up 1 && fail "Space did not press OK: the dialog opened without the focus on OK"
grep -q '^ActiveTabsheet=' "$work/show/korvani.ini" || fail "OK from the show wrote no settings"
xdotool mousemove 200 150
sleep 0.3
xdotool click 3
sleep 0.5
xdotool key Up Return
wait_exit "$show_pid" 100 || fail "Exit from the menu did not end the show after the dialog"
show_pid=""
echo "== korvani.exe: the session's end writes the show's settings and ends it"
printf '[SoortOverloop]\nFotoPassendMaken=1\n' >"$work/show/korvani.ini"
(cd "$work/show" && exec wine ./korvani.exe) >>"$work/show.log" 2>&1 &
show_pid=$!
expect_quarters "show"
# What Windows does as the user signs off: WM_QUERYENDSESSION, then
# WM_ENDSESSION, then the end of every program.
wine wineboot --end-session >/dev/null 2>&1 || true
wait_exit "$show_pid" 100 || fail "the session's end did not end the show"
show_pid=""
grep -q '^Overloop=' "$work/show/korvani.ini" || fail "the session's end did not write the settings"
echo "== korvani.scr /s with an exit password: a wrong one keeps the show, the right one ends it"
setup "$work/password" korvani.scr
printf '[Configuration]\nWayOut=Sesame\n' >>"$work/password/korvani.ini"
(cd "$work/password" && exec wine ./korvani.scr /s) >"$work/password.log" 2>&1 &
show_pid=$!
expect_quarters "screen saver with a password"
prompt_up() {  # tenths
  for _ in $(seq "$1"); do
    xdotool search --onlyvisible --name '^Password Dialog$' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
xdotool key x
prompt_up 100 || fail "a key did not bring the password prompt"
sleep 0.5  # its controls painted, for the screenshot
import -window root "$work/password.png"
xdotool type --delay 20 wrong
xdotool key Return
sleep 1
kill -0 "$show_pid" 2>/dev/null || fail "a wrong password ended the show"
prompt_up 50 || fail "the prompt did not come back after a wrong password"
xdotool type --delay 20 SESAME
xdotool key Return
wait_exit "$show_pid" 100 || fail "the right password did not end the show"
show_pid=""
[ "$exit_status" = 0 ] || fail "the screen saver ended with status $exit_status"

echo "== korvani.scr /c: the preferences dialog, whose OK writes korvani.ini beside the program"
setup "$work/configure" korvani.scr
rm "$work/configure/korvani.ini"
dialog_up() {  # tenths
  for _ in $(seq "$1"); do
    xdotool search --onlyvisible --name '^Korvani, preferences$' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
(cd "$work/configure" && exec wine ./korvani.scr /c) >"$work/configure.log" 2>&1 &
show_pid=$!
dialog_up 150 || fail "/c did not open the preferences dialog"
sleep 0.5  # its controls painted, for the screenshot
import -window root "$work/preferences.png"
xdotool key Escape
wait_exit "$show_pid" 100 || fail "Escape did not close the preferences dialog"
[ ! -e "$work/configure/korvani.ini" ] || fail "Cancel wrote the settings"
(cd "$work/configure" && exec wine ./korvani.scr /c) >>"$work/configure.log" 2>&1 &
show_pid=$!
dialog_up 150 || fail "/c did not open the preferences dialog again"
# From OK, where the focus starts: Cancel, the tabs, the page "Display" by
# the arrow key, its first control "Automatic" ticked by Space; Enter is OK.
for key in Tab Tab Right Tab space; do
  xdotool key "$key"
  sleep 0.2
done
import -window root "$work/preferences-display.png"
xdotool key Return
wait_exit "$show_pid" 100 || fail "OK did not close the preferences dialog"
show_pid=""
ini="$work/configure/korvani.ini"
[ -e "$ini" ] || fail "OK wrote no korvani.ini beside the program"
# A first use: the dialog's defaults, the program's pictures folder chosen,
# but for what the keys changed.
for line in 'Automatisch=1' 'ActiveTabsheet=1' 'FotoBlijfTimer=5' 'Overloop=fullscreen' \
  'WillekeurigeVolgorde=1' 'FileFilter=\*.jpg;\*.bmp' 'f0=.*/configure/images'; do
  grep -q "^$line" "$ini" || fail "korvani.ini has no line $line: $(tr '\n' ' ' <"$ini")"
done

echo "windows e2e: passed in $(($(date +%s) - start)) s (screenshots in $work)"
