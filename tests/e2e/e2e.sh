#!/usr/bin/env bash
# One end-to-end case of the real program in its own Xvfb server:
#   e2e.sh CASE PATH-TO-KORVANI PATH-TO-POINTER-TOOL
# Xvfb has no window manager, so the test gives each new window the keyboard
# focus itself, as a window manager would. Every wait is bounded.
set -euo pipefail
case_name="$1"
program="$2"
pointer="$3"

work="$(mktemp -d)"
xvfb_pid=""
show_pid=""
others=()  # further shows, then their servers, ended in this order
cleanup() {
  # A show ended by SIGTERM still writes its settings: let it finish before
  # its folder goes.
  [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null && wait "$show_pid" 2>/dev/null || true
  for pid in "${others[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=tests/e2e/private-display.sh
source "$(dirname "$0")/private-display.sh"
start_private_display "$work/display" Xvfb -screen 0 1024x768x24
xvfb_pid=$private_pid
display="$(wait_private_display "$work/display")" || fail "Xvfb did not start"
export DISPLAY="$display"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# The program beside its pictures, as an installed copy would be.
mkdir "$work/bin" "$work/pics"
# The program and its show module, side by side as in a build folder.
cp "$program" "$work/bin/korvani"
cp "$(dirname "$program")/libkorvani-show.so" "$work/bin/"
convert -size 640x480 xc:'#ff0000' "$work/pics/a.jpg"
convert -size 640x480 xc:'#0000ff' "$work/pics/b.jpg"
convert -size 640x480 xc:'#00ff00' BMP3:"$work/pics/c.bmp"
ini="$work/show settings.ini"
cat > "$ini" <<INI
[Fotos]
f0=$work/pics
[SoortOverloop]
FotoPassendMaken=1
INI

# Windows titled exactly "Korvani" (xdotool's own match ignores letter case,
# and Qt names a helper window after the program file).
show_windows() {
  for id in $(xdotool search --name '^Korvani$' 2>/dev/null); do
    xprop -id "$id" WM_NAME 2>/dev/null | grep -q '= "Korvani"$' && echo "$id"
  done
  return 0
}
window_id() { show_windows | head -1; }

wait_window() {
  for _ in $(seq 100); do
    id="$(window_id)"
    if [ -n "$id" ]; then xdotool windowfocus "$id" 2>/dev/null || true; echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

wait_exit() {  # pid, tenths of a second
  for _ in $(seq "$2"); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

# The colour at the centre of the screen, by name: the test pictures are
# plain red, blue, green and black, and JPEG gives them back only nearly.
centre_colour() {
  local rgb
  rgb="$(import -window root -depth 8 -crop 1x1+512+384 txt:- 2>/dev/null | tail -1 | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')"
  set -- $rgb
  [ $# -eq 3 ] || { echo none; return; }
  if [ "$1" -gt 200 ] && [ "$2" -lt 60 ] && [ "$3" -lt 60 ]; then echo red
  elif [ "$1" -lt 60 ] && [ "$2" -gt 200 ] && [ "$3" -lt 60 ]; then echo green
  elif [ "$1" -lt 60 ] && [ "$2" -lt 60 ] && [ "$3" -gt 200 ]; then echo blue
  elif [ "$1" -lt 20 ] && [ "$2" -lt 20 ] && [ "$3" -lt 20 ]; then echo black
  else echo "other($1,$2,$3)"; fi
}

wait_colour() {  # expected colour name, tenths of a second
  local c=""
  for _ in $(seq "$2"); do
    c="$(centre_colour)"
    [ "$c" = "$1" ] && return 0
    sleep 0.1
  done
  echo "centre is $c, expected $1" >&2
  return 1
}

# Waits for a visible window titled exactly NAME, gives it the focus and
# prints its id; prints nothing when none comes within 5 seconds.
wait_named() {
  local id=""
  for _ in $(seq 50); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || return 0
  xdotool windowfocus "$id" 2>/dev/null || true
  echo "$id"
}

# A screen-saver show whose settings beside the link hold the plain password
# "Open Sesame", as an older settings file holds it; ended by a key press.
start_saver_with_password() {
  ln -s korvani "$work/bin/korvani.SCR"
  cp "$ini" "$work/bin/korvani.ini"
  printf '[Configuration]\nWayOut=Open Sesame\n' >> "$work/bin/korvani.ini"
  "$work/bin/korvani.SCR" /s &
  show_pid=$!
  wait_window >/dev/null || fail "no screen-saver window"
  wait_colour red 100 || fail "first picture not on screen"
  xdotool key a
}

# The popup menu at (300, 300), once the first transition is over (keys and
# commands during a transition are dropped).
open_menu() {
  sleep 3.2
  "$pointer" 300 300
  xdotool click 3
  sleep 0.5
}

start_show() {
  "$work/bin/korvani" $ini_args &
  show_pid=$!
  wait_window >/dev/null || fail "no show window"
}

ini_args="$ini"
case "$case_name" in
  startup)
    # The settings path with a blank arrives as two arguments and is joined.
    start_show
    wait_colour red 100 || fail "first picture not on screen"
    ;;
  next_picture)
    start_show
    wait_colour red 100 || fail "first picture not on screen"
    # Keys that arrive during a transition are dropped: let each one end.
    sleep 3.2
    xdotool key Right
    wait_colour blue 100 || fail "Right did not show the second picture"
    sleep 3.2
    xdotool key Right
    wait_colour green 100 || fail "the BMP picture did not come"
    sleep 3.2
    xdotool key Left
    wait_colour blue 100 || fail "Left did not go back"
    ;;
  exit_writes_settings)
    start_show
    wait_colour red 100 || fail "first picture not on screen"
    xdotool key Up
    sleep 0.3
    xdotool key Escape
    wait_exit "$show_pid" 50 || fail "Escape did not end the show"
    show_pid=""
    grep -q '^FotoBlijfTimer=6' "$ini" || fail "cycle time not written: $(cat "$ini")"
    grep -q '^Overloop=fullscreen' "$ini" || fail "transition word not written"
    grep -q '^FotoPassendMaken=1' "$ini" || fail "fit to screen not written"
    ;;
  second_copy)
    start_show
    wait_colour red 100 || fail "first picture not on screen"
    # A second copy on the same display ends at once, says why, and fails
    # nothing: status 0. So does a second screen saver.
    ln -s korvani "$work/bin/korvani.SCR"
    for second in "$work/bin/korvani|$ini" "$work/bin/korvani.SCR|/s"; do
      "${second%%|*}" "${second#*|}" 2>"$work/second.err" &
      pid=$!
      wait_exit "$pid" 50 || { kill "$pid"; fail "the second copy ${second#*|} kept running"; }
      status=0
      wait "$pid" || status=$?
      [ "$status" -eq 0 ] || fail "the second copy ${second#*|} ended with $status"
      grep -qxF "korvani: a show is already running on display $display" "$work/second.err" ||
        fail "the second copy ${second#*|} said: $(cat "$work/second.err")"
    done
    [ "$(show_windows | wc -l)" -eq 1 ] || fail "a second show window appeared"
    # The same user's show on another display (a second seat, a remote
    # session) starts beside the first.
    start_private_display "$work/display2" Xvfb -screen 0 640x480x24
    xvfb2_pid=$private_pid
    other="$(wait_private_display "$work/display2")" || fail "the second Xvfb did not start"
    DISPLAY="$other" "$work/bin/korvani" "$ini" 2>"$work/other.err" &
    others=($! "$xvfb2_pid")
    for _ in $(seq 100); do [ -n "$(DISPLAY="$other" show_windows)" ] && break; sleep 0.1; done
    [ -n "$(DISPLAY="$other" show_windows)" ] ||
      fail "no show on the second display: $(cat "$work/other.err")"
    [ "$(show_windows | wc -l)" -eq 1 ] || fail "the first display has another show window"
    ;;
  screensaver_modes)
    ln -s korvani "$work/bin/korvani.SCR"
    cp "$ini" "$work/bin/korvani.ini"
    timeout 10 "$work/bin/korvani.SCR" /p || fail "/p did not end at once"
    timeout 10 "$work/bin/korvani.SCR" || fail "no argument did not end at once"
    [ -z "$(window_id)" ] || fail "a window stayed"
    "$pointer" 100 100
    "$work/bin/korvani.SCR" /S &
    show_pid=$!
    wait_window >/dev/null || fail "no screen-saver window"
    wait_colour red 100 || fail "first picture not on screen"
    "$pointer" 105 95
    sleep 1
    kill -0 "$show_pid" 2>/dev/null || fail "a 5-pixel move ended the screen saver"
    "$pointer" 100 106
    wait_exit "$show_pid" 50 || fail "a 6-pixel move did not end the screen saver"
    show_pid=""
    grep -q '^Automatisch=' "$work/bin/korvani.ini" || fail "settings not written at close"
    # As an idle daemon starts it: no terminal, ended by a key press; it
    # takes no grab, and a killed show leaves no window behind.
    setsid "$work/bin/korvani.SCR" /s </dev/null >/dev/null 2>&1 &
    show_pid=$!
    wait_window >/dev/null || fail "no screen-saver window"
    wait_colour red 100 || fail "first picture not on screen"
    "$pointer" --grabs-free || fail "the screen saver holds a grab"
    xdotool key a
    wait_exit "$show_pid" 50 || fail "a key press did not end the screen saver"
    "$work/bin/korvani.SCR" /s &
    show_pid=$!
    wait_window >/dev/null || fail "no screen-saver window"
    kill -9 "$show_pid"
    wait "$show_pid" 2>/dev/null || true
    show_pid=""
    sleep 1
    [ -z "$(window_id)" ] || fail "a killed screen saver left its window"
    ;;
  saver_broken_picture)
    # A screen saver whose first picture cannot be decoded: its window covers
    # the screen first, and the error box comes over it without taking the
    # input, so the mouse still ends the show.
    mkdir "$work/broken"
    echo "not a picture" > "$work/broken/a.jpg"
    ln -s korvani "$work/bin/korvani.SCR"
    printf '[Fotos]\nf0=%s\n' "$work/broken" > "$work/bin/korvani.ini"
    "$pointer" 100 100
    "$work/bin/korvani.SCR" /s &
    show_pid=$!
    full=""
    for _ in $(seq 100); do
      for id in $(show_windows); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        g="$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}')"
        [ "$g" = "1024x768" ] && full="$id"
      done
      [ -n "$full" ] && [ "$(show_windows | wc -l)" -ge 2 ] && break
      sleep 0.1
    done
    [ -n "$full" ] || fail "the show window is not on screen (the error box came first)"
    [ "$(show_windows | wc -l)" -ge 2 ] || fail "no error box over the show"
    sleep 1
    kill -0 "$show_pid" 2>/dev/null || fail "the screen saver ended without input"
    "$pointer" 100 107
    wait_exit "$show_pid" 50 || fail "a 7-pixel move did not end the screen saver while the box was up"
    show_pid=""
    ;;
  saver_loses_focus)
    # Another program taking the keyboard focus ends a screen-saver show;
    # the focus the harness gave the new show window at its start did not.
    ln -s korvani "$work/bin/korvani.SCR"
    cp "$ini" "$work/bin/korvani.ini"
    "$pointer" 100 100
    "$work/bin/korvani.SCR" /s &
    show_pid=$!
    wait_window >/dev/null || fail "no screen-saver window"
    wait_colour red 100 || fail "first picture not on screen"
    sleep 1
    kill -0 "$show_pid" 2>/dev/null || fail "the screen saver ended without input"
    "$pointer" --take-focus 8 >/dev/null &
    other=$!
    wait_exit "$show_pid" 60 || { kill "$other"; fail "the screen saver stayed up without the focus"; }
    show_pid=""
    kill "$other" 2>/dev/null || true
    grep -q '^Automatisch=' "$work/bin/korvani.ini" || fail "settings not written at close"
    ;;
  subfolders)
    # A photo tree with nothing at its top: its first photo comes by itself
    # once the tree is listed, and Right walks on into the next folder.
    mkdir -p "$work/tree/2024" "$work/tree/2025/x"
    cp "$work/pics/b.jpg" "$work/tree/2024/IMG_1.jpg"
    cp "$work/pics/c.bmp" "$work/tree/2025/x/IMG_2.bmp"
    printf '[Fotos]\nf0=%s\n[SoortOverloop]\nFotoPassendMaken=1\n[Korvani]\nIncludeSubfolders=1\n' \
      "$work/tree" >"$work/tree.ini"
    ini_args="$work/tree.ini"
    start_show
    wait_colour blue 100 || fail "the tree's first photo did not come"
    sleep 3.2
    xdotool key Right
    wait_colour green 100 || fail "Right did not reach the photo in the next folder"
    ;;
  no_settings)
    # No settings file and no pictures: a full-screen black window; Escape
    # ends it and the settings file appears beside the program.
    ini_args=""
    start_show
    id="$(window_id)"
    geometry="$(xdotool getwindowgeometry "$id" | grep Geometry | awk '{print $2}')"
    [ "$geometry" = "1024x768" ] || fail "window is $geometry, not the whole screen"
    sleep 0.5
    wait_colour black 50 || fail "the window is not black"
    xdotool key Escape
    wait_exit "$show_pid" 50 || fail "Escape did not end the show"
    show_pid=""
    [ -f "$work/bin/korvani.ini" ] || fail "no settings file written"
    grep -q '^FotoBlijfTimer=5' "$work/bin/korvani.ini" || fail "cycle time missing: $(cat "$work/bin/korvani.ini")"
    grep -q '^Overloop=fullscreen' "$work/bin/korvani.ini" || fail "transition word missing"
    ;;
  automatic_panel)
    start_show
    wait_colour red 100 || fail "first picture not on screen"
    sleep 3.2
    xdotool key space
    sleep 0.3
    # "Automatic ON" in red on a black panel in the middle of the screen.
    dark="$(import -window root -depth 8 -crop 155x17+434+375 txt:- 2>/dev/null | grep -c '(\s*[0-9]\{1,2\},\s*[0-9]\{1,2\},\s*[0-9]\{1,2\})' || true)"
    [ "$dark" -gt 500 ] || fail "no panel in the middle of the screen ($dark dark pixels)"
    sleep 2
    dark="$(import -window root -depth 8 -crop 155x17+434+375 txt:- 2>/dev/null | grep -c '(\s*[0-9]\{1,2\},\s*[0-9]\{1,2\},\s*[0-9]\{1,2\})' || true)"
    [ "$dark" -lt 50 ] || fail "the panel stayed longer than 1.5 seconds"
    ;;
  popup_menu)
    start_show
    wait_colour red 100 || fail "first picture not on screen"
    open_menu
    below="$(import -window root -depth 8 -crop 1x1+330+310 txt:- 2>/dev/null | tail -1)"
    echo "$below" | grep -q '(2[0-9][0-9],[0-9],[0-9])\|(2[0-9][0-9],[0-9][0-9]\?,[0-9][0-9]\?)' && fail "no menu under the pointer: $below"
    # Up from the top wraps to "Exit".
    xdotool key Up Return
    wait_exit "$show_pid" 50 || fail "Exit from the menu did not end the show"
    show_pid=""
    ;;
  password)
    start_saver_with_password
    [ -n "$(wait_named 'Password Dialog')" ] || fail "no password prompt"
    sleep 0.3
    xdotool type --delay 20 "wrong"
    xdotool key Return
    sleep 0.8
    kill -0 "$show_pid" 2>/dev/null || fail "a wrong password ended the show"
    [ -n "$(wait_named 'Password Dialog')" ] || fail "the prompt did not come back"
    sleep 0.3
    xdotool type --delay 20 "OPEN sesame"
    xdotool key Return
    wait_exit "$show_pid" 50 || fail "the right password did not end the show"
    show_pid=""
    grep -q '^WayOut=Open Sesame' "$work/bin/korvani.ini" || fail "the stored password changed"
    ;;
  settings_dialog)
    start_show
    wait_colour red 100 || fail "first picture not on screen"
    open_menu
    xdotool key Up Up Return
    [ -n "$(wait_named 'Korvani, preferences')" ] || fail "no preferences dialog"
    sleep 0.5
    xdotool key Escape
    # Cancel still re-reads the settings and moves on one picture.
    wait_colour blue 100 || fail "the show did not move on after Cancel"
    grep -q '^ActiveTabsheet' "$ini" && fail "Cancel wrote the dialog's settings"
    open_menu
    xdotool key Up Up Return
    [ -n "$(wait_named 'Korvani, preferences')" ] || fail "no preferences dialog the second time"
    sleep 0.5
    xdotool key Return
    wait_colour green 100 || fail "the show did not move on after OK"
    grep -q '^ActiveTabsheet=' "$ini" || fail "OK did not write the settings: $(cat "$ini")"
    ;;
  password_cancel)
    # Cancel goes back to the show and stays there; a later move of more than
    # 5 pixels from where the mouse then is asks again.
    "$pointer" 100 100
    start_saver_with_password
    [ -n "$(wait_named 'Password Dialog')" ] || fail "no password prompt"
    sleep 0.3
    xdotool key Escape
    sleep 1.5
    kill -0 "$show_pid" 2>/dev/null || fail "Cancel ended the show"
    [ -z "$(xdotool search --onlyvisible --name '^Password Dialog$')" ] || fail "the prompt came back by itself after Cancel"
    "$pointer" 104 104
    sleep 0.5
    [ -z "$(xdotool search --onlyvisible --name '^Password Dialog$')" ] || fail "a 4-pixel move asked again"
    "$pointer" 130 104
    [ -n "$(wait_named 'Password Dialog')" ] || fail "moving the mouse after Cancel did not ask again"
    sleep 0.3
    xdotool type --delay 20 "open SESAME"
    xdotool key Return
    wait_exit "$show_pid" 50 || fail "the right password did not end the show"
    show_pid=""
    ;;
  quiet_show)
    # A show left alone with broken pictures among good ones, in a session
    # whose runtime folder the toolkit finds fault with: the toolkit says
    # nothing on the terminal, our messages go there as well as to the box,
    # and the errors gather in one box rather than a pile of boxes, which
    # goes again once a picture loads.
    printf 'not a picture' > "$work/pics/d.jpg"
    printf 'BM' > "$work/pics/e.bmp"
    printf '[Fotos]\nf0=%s\n[SoortOverloop]\nAutomatisch=1\nFotoPassendMaken=1\n[Timers]\nFotoBlijfTimer=1\n' \
      "$work/pics" > "$ini"
    chmod 755 "$XDG_RUNTIME_DIR"
    "$work/bin/korvani" "$ini" >"$work/stdout" 2>"$work/stderr" &
    show_pid=$!
    wait_window >/dev/null || fail "no show window"
    most=0 seen=0 gone=0
    for _ in $(seq 24); do
      sleep 0.5
      boxes=0
      for id in $(xdotool search --onlyvisible --name '^Korvani$' 2>/dev/null); do
        size="$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p')"
        [ "$size" = "1024x768" ] || boxes=$((boxes + 1))
      done
      [ "$boxes" -le "$most" ] || most=$boxes
      if [ "$boxes" -gt 0 ]; then seen=1; elif [ "$seen" = 1 ]; then gone=1; fi
    done
    kill -0 "$show_pid" 2>/dev/null || fail "the show ended"
    [ "$most" -le 1 ] || fail "$most error boxes on screen at once, expected one at most"
    [ "$seen" = 1 ] && [ "$gone" = 1 ] || fail "the error box came ($seen) and went ($gone)"
    [ ! -s "$work/stdout" ] || fail "printed to stdout: $(head -c 300 "$work/stdout")"
    grep -q "^korvani: .*d\.jpg" "$work/stderr" || fail "the broken picture is not on stderr"
    ! grep -v "^korvani: .*\(d\.jpg\|e\.bmp\)" "$work/stderr" >/dev/null ||
      fail "printed to stderr: $(grep -v '^korvani: ' "$work/stderr" | head -c 300)"
    ;;
  no_display)
    # Nothing to show ends with 0 whatever the display; a show on a display
    # that cannot be opened names it and ends with 1, without the toolkit's
    # abort.
    ln -s korvani "$work/bin/korvani.SCR"
    cp "$ini" "$work/bin/korvani.ini"
    dead=""
    for n in $(seq 7000 7100); do
      DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 || { dead=":$n"; break; }
    done
    [ -n "$dead" ] || fail "no free display number"
    for d in none "$dead" "$display"; do
      for arg in /p /P ""; do
        if [ "$d" = none ]; then
          env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$work/bin/korvani.SCR" $arg || fail "korvani.SCR $arg without a display: $?"
        else
          DISPLAY="$d" timeout 10 "$work/bin/korvani.SCR" $arg || fail "korvani.SCR $arg on $d: $?"
        fi
      done
    done
    for start in "$work/bin/korvani" "$work/bin/korvani.SCR /s" "$work/bin/korvani.SCR /c"; do
      rc=0
      DISPLAY="$dead" timeout 20 $start 2>"$work/err" || rc=$?
      [ "$rc" = 1 ] || fail "$start on $dead ended with $rc: $(cat "$work/err")"
      grep -qx "korvani: cannot open display $dead" "$work/err" || fail "$start on $dead said: $(cat "$work/err")"
    done
    [ -z "$(window_id)" ] || fail "a window came up"
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok $case_name"
