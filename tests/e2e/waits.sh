# Bounded waits the end-to-end scripts share; sourced by them. Each script
# defines colour_at (x y: the colour there, by name) for its display.
wait_colour_at() {  # x y colour tenths
  local c=""
  for _ in $(seq "$4"); do
    c="$(colour_at "$1" "$2")"
    [ "$c" = "$3" ] && return 0
    sleep 0.1
  done
  echo "at $1,$2 the colour is $c, expected $3" >&2
  return 1
}

wait_exit() {  # pid tenths; the exit status is left in $exit_status
  for _ in $(seq "$2"); do
    if ! kill -0 "$1" 2>/dev/null; then
      exit_status=0
      wait "$1" 2>/dev/null || exit_status=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}
