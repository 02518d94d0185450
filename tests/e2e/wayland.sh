#!/usr/bin/env bash
# One end-to-end case of the show in a Wayland session: a real compositor
# (sway, headless, software rendering) with two outputs, each case in a
# session of its own:
#   wayland.sh CASE PLATFORM PATH-TO-KORVANI PATH-TO-E2E-WL-POINTER
# The compositor refuses to run as root, so as root the session runs as a
# test account of its own (made here when missing); its runtime folder,
# display socket and home are private to the case, and nothing of the
# caller's session (WAYLAND_DISPLAY, DISPLAY, the bus) reaches it.
# Outputs: HEADLESS-1 1024x768 at 0,0 and HEADLESS-2 800x600 at 1024,0,
# both with a blue-grey background. Keys come from wtype, the mouse from
# e2e-wl-pointer, pixels from grim, windows from swaymsg. PLATFORM is
# wayland (the program natively) or xcb (under XWayland). Cases:
#   show PLATFORM     a show on output 1 steps on a key and ends on Escape
#   saver PLATFORM    the screen saver, started with the pointer over output
#                     1, stays up untouched, covers output 2 in black, and
#                     ends on a key, a click, and motion over either output;
#                     an output plugged in meanwhile is covered too
#   saver-from-2 PLATFORM  the same, started with the pointer over output 2,
#                     where the compositor puts an X window: under XWayland
#                     the picture is there and output 1 is covered; ends on a
#                     key and on motion there
#   dialogs PLATFORM  the go-to dialog opens above the show; keys still work
#   cursor PLATFORM   no pointer over the show, whether the mouse was plugged
#                     in before it or after it; the pointer over output 2
#   idle              the session's idle timeout waits while a show runs
#   root              --root and --window-id without X11 say why and fail
# Every wait is bounded.
set -euo pipefail
case_name="$1"
platform="$2"
program="$3"
pointer_tool="$4"

work="$(mktemp -d)"
pids=()
cleanup() {
  exec 7>&- 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${KORVANI_E2E_VERBOSE:-}" ]; then
    session swaymsg -t get_tree | jq -c '.. | objects | select(.pid?) | {name, focused, visible, rect, fullscreen_mode}' >&2
    ps -o pid=,args= -u "$owner" | grep -v defunct >&2
    cp "$work/show.log" /tmp/korvani-e2e-show.log 2>/dev/null || true
    [ -n "${show_pid:-}" ] && { kill "$show_pid" 2>/dev/null; wait "$show_pid"; echo "show status $?" >&2; } || true
  fi
  exit 1
}

# The account the session runs as: ours when we are not root.
account=korvani-e2e
become=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$account" >/dev/null 2>&1; then
    flock /tmp/korvani-e2e-account.lock sh -c "id $account >/dev/null 2>&1 ||
      useradd --system --user-group --no-create-home --home-dir /nonexistent \
              --shell /usr/sbin/nologin $account"
  fi
  become=(setpriv --reuid="$account" --regid="$account" --clear-groups)
fi
owner="$(id -un)"
[ ${#become[@]} -eq 0 ] || owner="$account"

chmod 755 "$work"
run="$work/run"
home="$work/home"
mkdir -m 700 "$run"
mkdir "$home" "$work/bin" "$work/pics"
cp "$program" "$work/bin/korvani"
cp "$(dirname "$program")/libkorvani-show.so" "$work/bin/"
cp "$pointer_tool" "$work/bin/e2e-wl-pointer"
ln -s korvani "$work/bin/korvani.SCR"
convert -size 640x480 xc:'#ff0000' "$work/pics/a.jpg"
convert -size 640x480 xc:'#0000ff' "$work/pics/b.jpg"
cat >"$home/sway.conf" <<CONF
output HEADLESS-1 mode 1024x768 position 0 0 bg #336699 solid_color
output HEADLESS-2 mode 800x600 position 1024 0 bg #336699 solid_color
exec sh -c 'echo "\$DISPLAY" > $home/x-display'
CONF
chown -R "$owner:" "$run" "$home" "$work/bin"
chmod -R a+rX "$work/bin" "$work/pics"

# Commands run as the account with only the variables named here. A
# command started in the background is a plain command, so that $! is the
# program itself.
base_env=(PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$run")
as_user() { "${become[@]}" env -i "${base_env[@]}" "$@"; }

# No direct scan-out: the headless outputs' screen copies would show what
# was composed before a full-screen window's own buffer took the output.
"${become[@]}" env -i "${base_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -D noscanout ${KORVANI_E2E_VERBOSE:+-d} -c "$home/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
wl="" ipc=""
for _ in $(seq 100); do
  wl="$(cd "$run" && ls wayland-[0-9]* 2>/dev/null | grep -v lock | head -1 || true)"
  ipc="$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -1 || true)"
  [ -n "$wl" ] && [ -n "$ipc" ] && [ -s "$home/x-display" ] && break
  sleep 0.05
done
[ -n "$wl" ] && [ -n "$ipc" ] || fail "sway did not start: $(tail -5 "$work/sway.log")"
session_env=("${base_env[@]}" WAYLAND_DISPLAY="$wl" SWAYSOCK="$ipc")
session() { "${become[@]}" env -i "${session_env[@]}" "$@"; }
session swaymsg create_output >/dev/null
for _ in $(seq 50); do
  session swaymsg -t get_outputs | jq -e 'map(select(.name == "HEADLESS-2" and .rect.x == 1024)) | length == 1' \
    >/dev/null && break
  sleep 0.1
done
# The program as the session's user starts it: natively, or made to use
# XWayland although the Wayland display is there too.
if [ "$platform" = xcb ]; then
  show_env=("${session_env[@]}" DISPLAY="$(cat "$home/x-display")" QT_QPA_PLATFORM=xcb)
  # XWayland starts with its first client; the session's other X programs
  # have started it before the show comes.
  for _ in $(seq 50); do session env DISPLAY="$(cat "$home/x-display")" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
else
  show_env=("${session_env[@]}" QT_QPA_PLATFORM=wayland)
fi

# The mouse, plugged in for the whole case (but where a case unplugs it).
plug_pointer() {
  rm -f "$work/pointer.in"
  mkfifo "$work/pointer.in"
  : >"$work/pointer.out"
  "${become[@]}" env -i "${session_env[@]}" "$work/bin/e2e-wl-pointer" 1824 768 <"$work/pointer.in" >"$work/pointer.out" 2>&1 &
  pointer_pid=$!
  pids+=("$pointer_pid")
  exec 7>"$work/pointer.in"
}
unplug_pointer() {  # its device goes with its connection
  exec 7>&-
  kill "$pointer_pid"
  wait_exit "$pointer_pid" 50 || fail "the pointer did not go"
  for _ in $(seq 50); do
    [ "$(session swaymsg -t get_seats | jq '.[0].capabilities')" != 3 ] && return 0
    sleep 0.05
  done
  fail "the seat kept its pointer"
}
plug_pointer
pointer() {  # move X Y | click N
  local before
  before="$(grep -c '^ok' "$work/pointer.out" || true)"
  echo "$*" >&7
  for _ in $(seq 50); do
    [ "$(grep -c '^ok' "$work/pointer.out" || true)" -gt "$before" ] && return 0
    sleep 0.02
  done
  fail "the pointer did not answer '$*': $(cat "$work/pointer.out")"
}
# A keyboard plugged in for the whole case too (a wtype that only waits):
# each key then comes from a short-lived one, but the seat keeps its
# keyboard, so the focused window hears every key from the first on.
"${become[@]}" env -i "${session_env[@]}" wtype -s 1000000 -s 1000000 &
pids+=($!)
for _ in $(seq 50); do
  [ "$(session swaymsg -t get_seats | jq '.[0].capabilities')" = 3 ] && break
  sleep 0.05
done
key() { session wtype "$@"; }

# The colours of a WxH area at X,Y of the layout (grim's binary PPM), as
# one name when the area is all of one, else "mixed".
area_colour() {  # x y w h [with-cursor]
  session grim ${5:+-c} -g "$1,$2 ${3}x$4" -t ppm - 2>/dev/null | tail -c $(($3 * $4 * 3)) | od -An -v -tu1 |
    awk '{ for (i = 1; i <= NF; i++) v[n++] = $i }
      END {
        for (i = 0; i + 2 < n; i += 3) {
          r = v[i]; g = v[i + 1]; b = v[i + 2]
          if (r > 200 && g < 60 && b < 60) c = "red"
          else if (r < 60 && g < 60 && b > 200) c = "blue"
          else if (r < 20 && g < 20 && b < 20) c = "black"
          else if (r > 30 && r < 70 && g > 80 && g < 120 && b > 130 && b < 170) c = "background"
          else c = "other"
          if (i == 0) first = c; else if (c != first) { print "mixed"; exit }
        }
        print (n ? first : "none")
      }'
}
colour_at() { area_colour "$1" "$2" 1 1; }
# wait_colour_at and wait_exit, on the colour_at above.
source "$(dirname "${BASH_SOURCE[0]}")/waits.sh"

# The compositor's view of a window titled NAME: "visible focused x y w h",
# empty when there is none.
window_state() {
  session swaymsg -t get_tree | jq -r --arg n "$1" \
    '[.. | objects | select(.name? == $n and (.type? == "con" or .type? == "floating_con"))][0] //
     empty | "\(.visible) \(.focused) \(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height)"'
}
wait_window() {  # name "visible focused" tenths
  local s=""
  for _ in $(seq "$3"); do
    s="$(window_state "$1")"
    { [ "${s%% [0-9-]*}" = "$2" ] || [ "${s%% *}" = "$2" ]; } && return 0
    sleep 0.1
  done
  echo "window '$1' is '${s:-missing}', expected '$2'" >&2
  return 1
}

write_ini() {  # FILE [extra lines]
  printf '[Fotos]\nf0=%s\n[SoortOverloop]\nFotoPassendMaken=1\n%b' "$work/pics" "${2:-}" >"$1"
  chown "$owner:" "$1"
}
ini="$home/show.ini"

start_saver() {  # X Y where the picture comes [extra settings lines]
  write_ini "$work/bin/korvani.ini" "${3:-}"
  "${become[@]}" env -i "${show_env[@]}" ${KORVANI_E2E_VERBOSE:+QT_MESSAGE_PATTERN='%{time process} %{message}' QT_LOGGING_RULES=qt.qpa.events*=true} \
    "$work/bin/korvani.SCR" /s >"$work/show.log" 2>&1 &
  show_pid=$!
  pids+=("$show_pid")
  wait_colour_at "$1" "$2" red 100 || fail "$platform: no picture at $1,$2: $(cat "$work/show.log")"
}
start_show() {
  write_ini "$ini"
  "${become[@]}" env -i "${show_env[@]}" "$work/bin/korvani" "$ini" >"$work/show.log" 2>&1 &
  show_pid=$!
  pids+=("$show_pid")
  wait_colour_at 512 384 red 100 || fail "$platform: no picture: $(cat "$work/show.log")"
}

case "$case_name" in
  show)
    start_show
    sleep 3.2
    key -k Right
    wait_colour_at 512 384 blue 50 || fail "$platform: Right did not step to the next picture"
    key -k Escape
    wait_exit "$show_pid" 50 || fail "$platform: Escape did not end the show"
    grep -q '^Automatisch=' "$ini" || fail "$platform: settings not written at close"
    ;;
  dialogs)
    # The go-to dialog: opened by Insert above the show, which keeps its
    # keys: Escape then still ends the show.
    start_show
    sleep 3.2
    key -k Insert
    wait_window "Fo to" "true" 50 || fail "$platform: Insert did not bring the go-to dialog up"
    read -r _ _ gx gy gw gh <<<"$(window_state "Fo to")"
    [ "$(colour_at $((gx + gw / 2)) $((gy + gh - 4)))" != red ] || fail "$platform: the go-to dialog is behind the show"
    key -k Escape
    wait_exit "$show_pid" 50 || fail "$platform: Escape with the go-to dialog up did not end the show"
    ;;
  idle)
    # The session's idle daemon with a 3-second timeout (started anew, so its
    # count begins there): it fires by itself, never while a show runs, and
    # again once the show has ended.
    idle_daemon() {
      "${become[@]}" env -i "${session_env[@]}" swayidle -w timeout 3 "echo idle >> $home/idle" &
      idle_pid=$!
      pids+=("$idle_pid")
    }
    idle_daemon
    for _ in $(seq 60); do grep -q idle "$home/idle" 2>/dev/null && break; sleep 0.1; done
    grep -q idle "$home/idle" 2>/dev/null || fail "swayidle does not fire by itself"
    kill "$idle_pid"
    start_show
    : >"$home/idle"
    idle_daemon
    sleep 5
    ! grep -q idle "$home/idle" || fail "$platform: the idle timeout fired during the show"
    session swaymsg -t get_tree | jq -e '[.. | objects | select(.idle_inhibitors?) | .idle_inhibitors.application] | any(. != "none")' >/dev/null ||
      fail "$platform: the compositor sees no idle inhibitor on the show"
    key -k Escape
    wait_exit "$show_pid" 50 || fail "$platform: Escape did not end the show"
    for _ in $(seq 60); do grep -q idle "$home/idle" && break; sleep 0.1; done
    grep -q idle "$home/idle" || fail "$platform: the idle timeout did not fire after the show"
    ;;
  saver | saver-from-2)
    # Each wake: where the pointer is at the start, then what wakes.
    if [ "$case_name" = saver ]; then
      wakes=$'500 380 key\n500 380 click\n500 380 move-1\n500 380 move-2\n500 380 plug'
    else
      wakes=$'1400 300 key\n1400 300 move-2'
    fi
    # Where the picture comes, and two corners of the other output. An X
    # window goes where the compositor puts it, on the pointer's output: the
    # show plays there, and output 1 is covered.
    shown="512 384" covered="1400 300 1800 590"
    [ "$case_name" = saver-from-2 ] && [ "$platform" = xcb ] && shown="1600 450" covered="512 384 1010 760"
    read -r cover_x cover_y cover_far_x cover_far_y <<<"$covered"
    while read -r start_x start_y wake; do
      pointer move "$start_x" "$start_y"
      start_saver $shown
      wait_colour_at "$cover_x" "$cover_y" black 50 || fail "$platform: the other output is not covered in black"
      [ "$(colour_at "$cover_far_x" "$cover_far_y")" = black ] || fail "$platform: the cover does not fill the other output"
      sleep 1.5
      kill -0 "$show_pid" 2>/dev/null || fail "$platform: the saver ended by itself: $(cat "$work/show.log")"
      pointer move $((start_x + 5)) $((start_y + 5))
      sleep 0.5
      kill -0 "$show_pid" 2>/dev/null || fail "$platform: a 5-pixel move ended the saver"
      case "$wake" in
        key) key a ;;
        click) pointer click 1 ;;
        move-1) pointer move 100 100 ;;
        move-2) pointer move 1500 400 ;;
        plug)
          # A third output while the saver runs is covered too, the others
          # keep theirs; then a key. (Its going cannot be played here: this
          # compositor neither unplugs nor switches off a headless output.)
          session swaymsg create_output >/dev/null
          session swaymsg output HEADLESS-3 mode 640x480 position 1824 0 bg '#336699' solid_color >/dev/null
          wait_colour_at 2100 200 black 50 || fail "$platform: an output plugged in is not covered"
          [ "$(colour_at 1400 300)" = black ] || fail "$platform: output 2 lost its cover with output 3"
          case "$(colour_at 512 384)" in red | blue) ;; *) fail "$platform: the show is hidden once output 3 came" ;; esac
          kill -0 "$show_pid" 2>/dev/null || fail "$platform: an output plugged in ended the saver"
          key a
          ;;
      esac
      wait_exit "$show_pid" 50 || fail "$platform: '$wake' with the pointer at $start_x,$start_y did not end the saver"
      grep -q '^Automatisch=' "$work/bin/korvani.ini" || fail "$platform: settings not written at close"
      wait_colour_at "$cover_x" "$cover_y" background 30 || fail "$platform: the cover stayed after the saver"
    done <<<"$wakes"
    ;;
  cursor)
    # The pointer over the show, there before it or plugged in after it;
    # the picture fills the show's middle once its opening effect is over.
    wait_area() {  # x y w h colour tenths
      for _ in $(seq "$6"); do
        [ "$(area_colour "$1" "$2" "$3" "$4" cursor)" = "$5" ] && return 0
        sleep 0.1
      done
      return 1
    }
    for arrival in before after; do
      [ "$arrival" = before ] && pointer move 300 300 || unplug_pointer
      start_show
      [ "$arrival" = before ] || { plug_pointer; pointer move 300 300; }
      wait_area 290 290 24 24 red 50 || fail "$platform: the pointer plugged in $arrival the show shows over it"
      pointer move 1400 300
      wait_area 1390 290 24 24 mixed 20 || fail "$platform: no pointer over output 2"
      pointer move 600 500
      wait_area 590 490 24 24 red 20 || fail "$platform: the pointer plugged in $arrival the show shows over it on its return"
      key -k Escape
      wait_exit "$show_pid" 50 || fail "$platform: Escape did not end the show"
    done
    ;;
  root)
    for how in --root "--window-id 0x400001"; do
      session "$work/bin/korvani" $how 2>"$work/err" && fail "$how without X11 did not fail"
      [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q 'X11' "$work/err" ||
        fail "$how without X11: no one-line message that it needs X11: $(cat "$work/err")"
    done
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok $case_name $platform"
