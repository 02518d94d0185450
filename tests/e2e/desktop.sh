#!/usr/bin/env bash
# One end-to-end case of the show on a desktop as people have it, each in X
# servers of its own (started with -displayfd, so parallel runs never meet):
#   desktop.sh CASE PATH-TO-KORVANI TOOLS-DIR
# TOOLS-DIR holds e2e-pointer, e2e-desk and e2e-inhibit-service. Cases:
#   monitors       two monitors (Xephyr, two screens, Xinerama, on a hidden Xvfb)
#   monitor_changes  a monitor added and removed while the saver runs (RandR
#                  monitors on one Xvfb screen)
#   awake          the server's own screen saver stays off during a show
#   inhibit        the session bus's inhibition (dbus-run-session, a stand-in
#                  service, then a stand-in portal), and a silent service or a
#                  deaf bus
#   session_end    SIGTERM, SIGHUP, SIGINT and a killed X server
#   unwritable_end the same ends with a settings file that cannot be written:
#                  the failure on standard error, no box waited on
#   hosted_window  --window-id: drawn inside a window, missing and destroyed windows
#   xscreensaver   the real xscreensaver running the show as its module
#   scale          scale factors 1, 1.5 and 2 (QT_SCALE_FACTOR, Xft.dpi):
#                  panel, go-to dialog, password prompt and file-name label
#                  where they are at scale 1, relative to the screen
# Every wait is bounded.
set -euo pipefail
case_name="$1"
program="$2"
tools="$3"
pointer="$tools/e2e-pointer"
desk="$tools/e2e-desk"
service="$tools/e2e-inhibit-service"

# The session bus case runs inside a bus of its own.
if [ "$case_name" = inhibit ] && [ -z "${KORVANI_OWN_BUS:-}" ]; then
  KORVANI_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# start_server NAME COMMAND... : an X server that picks its own display;
# DISPLAY names it afterwards and $server_pid is its process.
start_server() {
  local name="$1"
  shift
  "$@" -displayfd 3 -nolisten tcp -noreset 3>"$work/$name.display" >/dev/null 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 100); do [ -s "$work/$name.display" ] && break; sleep 0.05; done
  [ -s "$work/$name.display" ] || fail "$name did not start"
  export DISPLAY=":$(head -1 "$work/$name.display")"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || fail "$name does not answer"
}
# A server that is still ending when the next one starts may take that one's
# display socket away with its own, so the next starts only after it ended.
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait_exit "$server_pid" 50 || fail "the X server did not end"
}

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
chmod 755 "$work"
mkdir "$work/bin" "$work/pics"
# The program and its show module, side by side as in a build folder.
cp "$program" "$work/bin/korvani"
cp "$(dirname "$program")/libkorvani-show.so" "$work/bin/"
convert -size 640x480 xc:'#ff0000' "$work/pics/a.jpg"
convert -size 640x480 xc:'#0000ff' "$work/pics/b.jpg"
chmod -R a+rX "$work/bin" "$work/pics"
ini="$work/show.ini"
write_ini() { printf '[Fotos]\nf0=%s\n[SoortOverloop]\nFotoPassendMaken=1\n%b' "$work/pics" "${1:-}" > "$ini"; }
write_ini

colour_at() {  # x y: the colour there, by name
  local rgb
  rgb="$(import -window root -depth 8 -crop "1x1+$1+$2" txt:- 2>/dev/null | tail -1 | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')"
  set -- $rgb
  [ $# -eq 3 ] || { echo none; return; }
  if [ "$1" -gt 200 ] && [ "$2" -lt 60 ] && [ "$3" -lt 60 ]; then echo red
  elif [ "$1" -lt 60 ] && [ "$2" -gt 200 ] && [ "$3" -lt 60 ]; then echo green
  elif [ "$1" -gt 200 ] && [ "$2" -gt 200 ] && [ "$3" -gt 200 ]; then echo white
  elif [ "$1" -lt 20 ] && [ "$2" -lt 20 ] && [ "$3" -lt 20 ]; then echo black
  else echo "other($1,$2,$3)"; fi
}

# wait_colour_at and wait_exit, on the colour_at above.
source "$(dirname "${BASH_SOURCE[0]}")/waits.sh"

wait_line() {  # file pattern tenths
  for _ in $(seq "$3"); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "no line '$2' in $1: $(cat "$1" 2>/dev/null)" >&2
  return 1
}

start_show() {  # a normal show on the settings file
  "$work/bin/korvani" "$ini" &
  show_pid=$!
  pids+=("$show_pid")
  wait_colour_at 512 384 red 100 || fail "first picture not on screen"
}

# The show changed by hand: Up raises the cycle time from 5 to 6 seconds.
press_up() {
  xdotool key Up
  sleep 0.3
}

case "$case_name" in
  monitors)
    start_server hidden Xvfb -screen 0 2100x800x24
    start_server nested Xephyr -screen 1024x768 -screen 1024x768 +xinerama
    # A window that was there on the second monitor before the saver came.
    "$desk" window 1100 100 600 400 ffffff >/dev/null &
    pids+=($!)
    wait_colour_at 1300 300 white 50 || fail "the window before the saver is not there"
    ln -s korvani "$work/bin/korvani.SCR"
    cp "$ini" "$work/bin/korvani.ini"
    # Xephyr answers a pointer query on its second screen without that
    # screen's offset (its events carry the right place): the saver starts
    # with the pointer on the first monitor.
    "$pointer" 500 384
    "$work/bin/korvani.SCR" /s &
    show_pid=$!
    pids+=("$show_pid")
    wait_colour_at 512 384 red 100 || fail "no picture on the first monitor"
    wait_colour_at 1300 300 black 50 || fail "the second monitor is not covered in black"
    [ "$(colour_at 1030 10)" = black ] || fail "the show window reaches into the second monitor"
    "$pointer" 505 389
    sleep 1
    kill -0 "$show_pid" 2>/dev/null || fail "a 5-pixel move ended the saver"
    # The move lands on the second monitor: only its cover window sees it.
    "$pointer" 1536 384
    wait_exit "$show_pid" 50 || fail "a mouse move on the second monitor did not end the saver"
    grep -q '^Automatisch=' "$work/bin/korvani.ini" || fail "settings not written at close"
    wait_colour_at 1300 300 white 30 || fail "the cover stayed after the show"
    ;;
  monitor_changes)
    start_server screen Xvfb -screen 0 2048x768x24
    "$desk" monitor left 0 0 1024 768 primary
    "$desk" window 1100 100 600 400 ffffff >/dev/null &
    pids+=($!)
    wait_colour_at 1300 300 white 50 || fail "the window on the right is not there"
    ln -s korvani "$work/bin/korvani.SCR"
    cp "$ini" "$work/bin/korvani.ini"
    "$pointer" 500 384
    "$work/bin/korvani.SCR" /s &
    show_pid=$!
    pids+=("$show_pid")
    wait_colour_at 512 384 red 100 || fail "no picture on the primary monitor"
    sleep 0.5
    [ "$(colour_at 1300 300)" = white ] || fail "the right half is covered with no monitor there"
    "$desk" monitor right 1024 0 1024 768
    wait_colour_at 1300 300 black 30 || fail "a monitor plugged in is not covered"
    "$desk" monitor-off right
    wait_colour_at 1300 300 white 30 || fail "a monitor taken away is still covered"
    "$desk" monitor right 1024 0 1024 768
    wait_colour_at 1300 300 black 30 || fail "a monitor plugged in again is not covered"
    [ "$(colour_at 512 384)" = red ] || fail "the picture left the primary monitor"
    "$pointer" 1536 384
    wait_exit "$show_pid" 50 || fail "a mouse move on the new monitor did not end the saver"
    ;;
  awake)
    start_server screen Xvfb -screen 0 1024x768x24 -s 1
    # The timeout in seconds rather than the minute -s allows; first make
    # sure the server's saver comes on its own.
    "$desk" saver-timeout 2
    sleep 3.5
    [ "$("$desk" saver-state)" = on ] || fail "the server's screen saver does not come on by itself"
    start_show
    sleep 4
    [ "$("$desk" saver-state)" = off ] || fail "the screen saver came on during the show"
    [ "$(colour_at 512 384)" = red ] || fail "the picture left the screen"
    xdotool key Escape
    wait_exit "$show_pid" 50 || fail "Escape did not end the show"
    sleep 3.5
    [ "$("$desk" saver-state)" = on ] || fail "the screen saver stays off after the show"
    ;;
  inhibit)
    start_server screen Xvfb -screen 0 1024x768x24
    calls="$work/calls"
    "$service" >"$calls" &
    service_pid=$!
    pids+=("$service_pid")
    wait_line "$calls" '^ready' 50 || fail "the stand-in service did not start"
    start_show
    wait_line "$calls" '^Inhibit Korvani 1$' 50 || fail "no Inhibit at the start"
    xdotool key Escape
    wait_exit "$show_pid" 50 || fail "Escape did not end the show"
    grep -q '^UnInhibit 1$' "$calls" || fail "no UnInhibit at the end: $(cat "$calls")"
    start_show
    wait_line "$calls" '^Inhibit Korvani 2$' 50 || fail "no Inhibit at the second start"
    kill -TERM "$show_pid"
    wait_exit "$show_pid" 30 || fail "SIGTERM did not end the show"
    grep -q '^UnInhibit 2$' "$calls" || fail "no UnInhibit after SIGTERM: $(cat "$calls")"
    # A desktop portal on the bus beside it: the portal holds the inhibition
    # (idle, flag 8), the screen-saver service is not asked.
    "$service" --portal >"$work/portal" &
    portal_pid=$!
    pids+=("$portal_pid")
    wait_line "$work/portal" '^ready' 50 || fail "the stand-in portal did not start"
    start_show
    wait_line "$work/portal" '^PortalInhibit 8 1$' 50 || fail "no idle inhibition asked of the portal"
    xdotool key Escape
    wait_exit "$show_pid" 50 || fail "Escape did not end the show"
    grep -q '^PortalClose 1$' "$work/portal" || fail "the portal's inhibition was not closed: $(cat "$work/portal")"
    grep -q '^Inhibit Korvani 3' "$calls" && fail "the screen-saver service was asked beside the portal"
    kill "$portal_pid"
    wait "$portal_pid" 2>/dev/null || true
    # A desktop that takes the call and never answers, then a bus that never
    # says a word: the show starts all the same and ends at once.
    kill "$service_pid"
    wait "$service_pid" 2>/dev/null || true
    "$service" --silent >"$calls" &
    pids+=($!)
    wait_line "$calls" '^ready' 50 || fail "the silent service did not start"
    start_show
    wait_line "$calls" '^Inhibit Korvani' 50 || fail "no Inhibit asked of the silent service"
    xdotool key Escape
    wait_exit "$show_pid" 30 || fail "the show did not end promptly with a silent service"
    "$service" --deaf "$work/deaf-bus" >"$work/deaf" &
    pids+=($!)
    wait_line "$work/deaf" '^listening' 50 || fail "the deaf bus did not start"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/deaf-bus" "$work/bin/korvani" "$ini" &
    show_pid=$!
    pids+=("$show_pid")
    wait_colour_at 512 384 red 100 || fail "the show did not start with a deaf bus"
    xdotool key Escape
    wait_exit "$show_pid" 30 || fail "the show did not end promptly with a deaf bus"
    ;;
  session_end)
    for sig in TERM HUP INT; do
      start_server "screen-$sig" Xvfb -screen 0 1024x768x24
      write_ini
      start_show
      press_up
      kill -"$sig" "$show_pid"
      wait_exit "$show_pid" 30 || fail "SIG$sig did not end the show"
      [ "$exit_status" -eq 0 ] || fail "SIG$sig ended the show with status $exit_status"
      grep -q '^FotoBlijfTimer=6$' "$ini" || fail "SIG$sig: the new cycle time is not in the file: $(cat "$ini")"
      stop_server
    done
    # A killed X server: the connection closes under the show.
    start_server screen-killed Xvfb -screen 0 1024x768x24
    write_ini
    start_show
    press_up
    kill -KILL "$server_pid"
    wait_exit "$show_pid" 50 || fail "the show outlived its X server"
    # Status 1, as the toolkit asks, and nothing else (a sanitizer's report).
    [ "$exit_status" -eq 1 ] || fail "killed X server: the show ended with status $exit_status"
    grep -q '^FotoBlijfTimer=6$' "$ini" || fail "killed X server: the new cycle time is not in the file: $(cat "$ini")"
    # A screen saver with an exit password: the session's end asks nobody.
    start_server screen-saver Xvfb -screen 0 1024x768x24
    ln -s korvani "$work/bin/korvani.SCR"
    write_ini '[Configuration]\nWayOut=Open Sesame\n'
    cp "$ini" "$work/bin/korvani.ini"
    "$work/bin/korvani.SCR" /s &
    show_pid=$!
    pids+=("$show_pid")
    wait_colour_at 512 384 red 100 || fail "first picture not on screen"
    xdotool key a
    sleep 0.5
    kill -0 "$show_pid" 2>/dev/null || fail "a key ended a saver that has a password"
    kill -TERM "$show_pid"
    wait_exit "$show_pid" 30 || fail "SIGTERM did not end a saver whose password prompt was up"
    grep -q '^Automatisch=' "$work/bin/korvani.ini" || fail "the saver's settings were not written"
    ;;
  unwritable_end)
    # Settings that cannot be written: a file over the 16 MiB cap, a folder
    # that takes no file, and (where permissions bind us) a read-only file.
    big="$work/big.ini"
    { printf '[Timers]\nFotoBlijfTimer=5\n'; head -c $((17 << 20)) /dev/zero | tr '\0' ';'; } > "$big"
    settings=("$big" /proc/self/korvani-e2e.ini)
    if [ "$(id -u)" -ne 0 ]; then
      printf '[Fotos]\nf0=%s\n' "$work/pics" > "$work/readonly.ini"
      chmod 444 "$work/readonly.ini"
      settings+=("$work/readonly.ini")
    fi
    for file in "${settings[@]}"; do
      before="$(md5sum "$file" 2>/dev/null || echo missing)"
      for end in TERM HUP INT display; do
        start_server "screen-$end" Xvfb -screen 0 1024x768x24
        "$work/bin/korvani" "$file" 2>"$work/err" &
        show_pid=$!
        pids+=("$show_pid")
        timeout 10 xdotool search --sync --onlyvisible --name '^Korvani$' >/dev/null ||
          fail "$file: the show did not open"
        press_up
        if [ "$end" = display ]; then kill -KILL "$server_pid"; else kill -"$end" "$show_pid"; fi
        wait_exit "$show_pid" 50 || fail "$file, $end: the show waited instead of ending"
        [ "$exit_status" -eq "$([ "$end" = display ] && echo 1 || echo 0)" ] ||
          fail "$file, $end: the show ended with status $exit_status"
        grep -qF "korvani: Unable to write to $file" "$work/err" ||
          fail "$file, $end: the failed write is not on standard error: $(cat "$work/err")"
        [ "$(md5sum "$file" 2>/dev/null || echo missing)" = "$before" ] || fail "$file, $end: the file changed"
        stop_server
      done
    done
    ;;
  hosted_window)
    start_server screen Xvfb -screen 0 1024x768x24
    "$work/bin/korvani" --window-id 0x7ffff0 2>"$work/err" && fail "a missing window did not fail"
    grep -q 'no window 0x7ffff0' "$work/err" || fail "no clear message for a missing window: $(cat "$work/err")"
    "$work/bin/korvani" --window-id abc 2>"$work/err" && fail "a bad window id did not fail"
    grep -q 'not a window id' "$work/err" || fail "no clear message for a bad id: $(cat "$work/err")"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    mkdir -p "$XDG_CONFIG_HOME/korvani"
    cp "$ini" "$XDG_CONFIG_HOME/korvani/korvani.ini"
    before="$(md5sum < "$XDG_CONFIG_HOME/korvani/korvani.ini")"
    "$desk" window 100 100 400 300 00ff00 >"$work/window" &
    window_pid=$!
    pids+=("$window_pid")
    wait_line "$work/window" '^0x' 50 || fail "no window to draw in"
    "$work/bin/korvani" --window-id "$(cat "$work/window")" 2>"$work/err" &
    show_pid=$!
    pids+=("$show_pid")
    wait_colour_at 300 250 red 100 || fail "no picture inside the window"
    [ "$(colour_at 600 500)" = black ] || fail "the show drew outside the window"
    # Keys and buttons are the host's business.
    "$pointer" 300 250
    xdotool key Escape click 1
    sleep 0.5
    kill -0 "$show_pid" 2>/dev/null || fail "input ended a hosted show"
    kill -TERM "$show_pid"
    wait_exit "$show_pid" 10 || fail "SIGTERM did not end a hosted show within a second"
    [ "$exit_status" -eq 0 ] || fail "a hosted show ended with status $exit_status"
    [ "$(md5sum < "$XDG_CONFIG_HOME/korvani/korvani.ini")" = "$before" ] || fail "a hosted show wrote settings"
    "$work/bin/korvani" --window-id "$(cat "$work/window")" 2>"$work/err" &
    show_pid=$!
    pids+=("$show_pid")
    wait_colour_at 300 250 red 100 || fail "no picture inside the window the second time"
    kill "$window_pid"
    wait_exit "$show_pid" 30 || fail "the show outlived its window"
    [ "$exit_status" -eq 1 ] || fail "a destroyed window gave status $exit_status"
    grep -q 'destroyed' "$work/err" || fail "no clear message for a destroyed window: $(cat "$work/err")"
    # No settings file of the user's yet, an installed program: the samples.
    rm "$XDG_CONFIG_HOME/korvani/korvani.ini"
    mkdir -p "$work/share/korvani"
    cp -r "$work/pics" "$work/share/korvani/images"
    "$work/bin/korvani" --root &
    show_pid=$!
    pids+=("$show_pid")
    wait_colour_at 512 384 red 100 || fail "no samples shown without a settings file"
    kill -TERM "$show_pid"
    wait_exit "$show_pid" 10 || fail "SIGTERM did not end the show on the root window"
    [ ! -e "$XDG_CONFIG_HOME/korvani/korvani.ini" ] || fail "a hosted show made a settings file"
    ;;
  xscreensaver)
    start_server screen Xvfb -screen 0 1024x768x24
    # xscreensaver runs no module as root: when we are root, the daemon and
    # its commands run as nobody, in a home of their own.
    home="$work/home"
    mkdir -p "$home/.config/korvani" "$work/run-saver"
    cp "$ini" "$home/.config/korvani/korvani.ini"
    printf 'mode:\t\tone\nselected:\t0\nlock:\t\tFalse\nsplash:\t\tFalse\nfade:\t\tFalse\nunfade:\t\tFalse\nprograms:\tkorvani --root \\n\\\n\n' > "$home/.xscreensaver"
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
      chown -R nobody:nogroup "$home" "$work/run-saver"
      as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    chmod 700 "$work/run-saver"
    saver() {
      "${as_user[@]}" env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$work/run-saver" \
        PATH="$work/bin:/usr/bin:/bin" DISPLAY="$DISPLAY" "$@"
    }
    # The show's processes, by the program file they run.
    modules() {
      for p in /proc/[0-9]*; do
        [ "$(readlink "$p/exe" 2>/dev/null)" = "$work/bin/korvani" ] && echo "${p#/proc/}"
      done
      return 0
    }
    saver xscreensaver -no-splash >"$work/xscreensaver.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do saver xscreensaver-command -time >/dev/null 2>&1 && break; sleep 0.1; done
    saver xscreensaver-command -activate >/dev/null
    wait_colour_at 512 384 red 100 || fail "no picture under xscreensaver: $(cat "$work/xscreensaver.log")"
    [ -n "$(modules)" ] || fail "the picture is not the module's"
    saver xscreensaver-command -deactivate >/dev/null
    for _ in $(seq 10); do [ -z "$(modules)" ] && break; sleep 0.1; done
    [ -z "$(modules)" ] || fail "the module still runs a second after -deactivate"
    grep -q 'korvani:' "$work/xscreensaver.log" && fail "the module complained: $(cat "$work/xscreensaver.log")"
    ;;
  scale)
    # The same screen of 1024 x 768 design pixels at each scale; every place
    # is checked in device pixels against the design's at scale 1.
    label_height() {  # rows of the file-name label's white box at the top left
      import -window root -depth 8 -crop 1x200+3+0 txt:- 2>/dev/null | grep -c '(2[3-5][0-9],2[3-5][0-9],2[3-5][0-9])' || true
    }
    geometry_of() {  # window title: "X Y W H"
      local id
      for _ in $(seq 50); do
        id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
        [ -n "$id" ] && break
        sleep 0.1
      done
      [ -n "$id" ] || return 1
      eval "$(xdotool getwindowgeometry --shell "$id")"
      echo "$X $Y $WIDTH $HEIGHT"
    }
    near() { [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ]; }
    ln -s korvani "$work/bin/korvani.SCR"
    label1=""
    for how in 1:factor 1.5:factor 2:factor 2:xft; do
      s="${how%%:*}"
      w=$(awk "BEGIN { printf \"%d\", 1024 * $s }")
      h=$(awk "BEGIN { printf \"%d\", 768 * $s }")
      scaled() { awk "BEGIN { printf \"%d\", $1 * $s + 0.5 }"; }
      start_server "screen-$s-${how#*:}" Xvfb -screen 0 "${w}x${h}x24"
      if [ "${how#*:}" = xft ]; then
        "$desk" xft-dpi 192
        unset QT_SCALE_FACTOR
      else
        export QT_SCALE_FACTOR="$s"
      fi
      write_ini 'FotonaamTonen=1\n'
      "$work/bin/korvani" "$ini" &
      show_pid=$!
      pids+=("$show_pid")
      wait_colour_at $((w / 2)) $((h / 2)) red 100 || fail "scale $how: no picture"
      sleep 3.2
      # "Automatic ON" centred, at the scaled design size; red just outside.
      xdotool key space
      sleep 0.3
      pw=$(scaled 155)
      ph=$(scaled 17)
      px=$(((w - pw) / 2))
      py=$(((h - ph) / 2))
      dark="$(import -window root -depth 8 -crop "${pw}x${ph}+${px}+${py}" txt:- 2>/dev/null | grep -c '(\s*[0-9]\{1,2\},\s*[0-9]\{1,2\},\s*[0-9]\{1,2\})' || true)"
      [ "$dark" -gt $((pw * ph / 3)) ] || fail "scale $how: no panel at ${px},${py} (${dark} dark pixels)"
      [ "$(colour_at $((px - 3)) $((h / 2)))" = red ] || fail "scale $how: the panel is wider than the design's"
      [ "$(colour_at $((w / 2)) $((py - 3)))" = red ] || fail "scale $how: the panel is taller than the design's"
      # The file-name label: at the top left, its height scaled with the screen.
      rows="$(label_height)"
      [ -n "$label1" ] || label1="$rows"
      awk "BEGIN { exit !($rows >= 0.85 * $label1 * $s && $rows <= 1.15 * $label1 * $s) }" ||
        fail "scale $how: the label is $rows rows high, $label1 at scale 1"
      [ -n "${KORVANI_E2E_VERBOSE:-}" ] && echo "scale $how: label $rows rows, panel $pw x $ph at $px,$py" >&2
      # The go-to dialog in the bottom-left corner, at the design's size.
      xdotool key Insert
      read -r gx gy gw gh <<<"$(geometry_of 'Fo to')" || fail "scale $how: no go-to dialog"
      [ "$gx" -eq 0 ] && near $((gy + gh)) "$h" && near "$gw" "$(scaled 91)" ||
        fail "scale $how: go-to dialog at $gx,$gy ${gw}x${gh}"
      kill -TERM "$show_pid"
      wait_exit "$show_pid" 30 || fail "scale $how: the show did not end"
      # The password prompt centred, at the design's size.
      write_ini '[Configuration]\nWayOut=Open Sesame\n'
      cp "$ini" "$work/bin/korvani.ini"
      "$work/bin/korvani.SCR" /s &
      show_pid=$!
      pids+=("$show_pid")
      wait_colour_at $((w / 2)) $((h / 2)) red 100 || fail "scale $how: no saver picture"
      xdotool key a
      read -r qx qy qw qh <<<"$(geometry_of 'Password Dialog')" || fail "scale $how: no password prompt"
      near "$qw" "$(scaled 233)" && near "$qh" "$(scaled 93)" && near $((qx + qw / 2)) $((w / 2)) &&
        near $((qy + qh / 2)) $((h / 2)) || fail "scale $how: password prompt at $qx,$qy ${qw}x${qh}"
      kill -TERM "$show_pid"
      wait_exit "$show_pid" 30 || fail "scale $how: the saver did not end"
      stop_server
    done
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok $case_name"
