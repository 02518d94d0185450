# shellcheck shell=bash
# Sourced by the end-to-end cases and the screenshot scripts: an X server of
# their own, on a display number the server picks itself (-displayfd), so
# that runs side by side never race for one.
#   start_private_display FILE SERVER ARGS...   starts it; private_pid is its process
#   display="$(wait_private_display FILE)"      ":N" once a client can connect;
#                                               fails after about 15 s

start_private_display() {
  local file="$1"
  shift
  "$@" -displayfd 3 -nolisten tcp -noreset 3>"$file" >/dev/null 2>&1 &
  # shellcheck disable=SC2034  # read by the caller
  private_pid=$!
}

wait_private_display() {
  local file="$1" _
  for _ in $(seq 100); do [ -s "$file" ] && break; sleep 0.05; done
  [ -s "$file" ] || return 1
  local display
  display=":$(head -1 "$file")"
  for _ in $(seq 100); do
    if DISPLAY="$display" xdpyinfo >/dev/null 2>&1; then
      echo "$display"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
