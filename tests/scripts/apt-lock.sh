#!/usr/bin/env bash
# The package installs of scripts/packages.sh while another apt holds a lock:
# the package lists' lock (update) and the dpkg lock (install) are waited
# for, not failed on. apt runs on a private tree of its own here, with no
# package sources, so nothing on the machine is read, locked or installed.
#   apt-lock.sh PATH-TO-packages.sh
set -euo pipefail
work="$(mktemp -d)"
holder_pid=""
trap '[ -z "$holder_pid" ] || kill "$holder_pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=/dev/null
source "$1"
# Never asks for a password: apt on a private tree needs no root.
sudo() { "$@"; }

mkdir -p "$work"/{lists/partial,cache/archives/partial,dpkg/updates,parts,log}
: >"$work/dpkg/status"
: >"$work/sources.list"
cat >"$work/apt.conf" <<CONF
Dir::State::Lists "$work/lists";
Dir::State::status "$work/dpkg/status";
Dir::Cache "$work/cache";
Dir::Etc::sourcelist "$work/sources.list";
Dir::Etc::sourceparts "$work/parts";
Dir::Log "$work/log";
CONF
export APT_CONFIG="$work/apt.conf"
export LC_ALL=C  # apt's own line that it waits, in the words looked for below
KORVANI_APT_LOCK_WAIT=120

# Each case: the apt-get arguments and the lock another apt holds meanwhile
# (install without -qq here, which would hide apt's own line that it waits).
cases=(
  "update -qq|lists/lock"
  "install -y|dpkg/lock-frontend"
)
for case in "${cases[@]}"; do
  args="${case%%|*}" lock="$work/${case#*|}"
  # The other apt: holds the lock (as apt does, with fcntl) until told to go.
  coproc HOLDER { python3 -c '
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT)
fcntl.lockf(fd, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.readline()' "$lock"; }
  holder_pid="$HOLDER_PID"
  read -r -t 30 word <&"${HOLDER[0]}" && [ "$word" = held ] || fail "no lock holder for $args"
  # shellcheck disable=SC2086
  korvani_apt_get $args >"$work/out" 2>&1 &
  apt_pid=$!
  for _ in $(seq 300); do
    grep -q 'Waiting' "$work/out" && break
    kill -0 "$apt_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$apt_pid" 2>/dev/null || fail "apt-get $args gave up while the lock was held: $(cat "$work/out")"
  grep -q 'Waiting' "$work/out" || fail "apt-get $args did not say it waits: $(cat "$work/out")"
  echo go >&"${HOLDER[1]}"
  wait "$holder_pid" || true
  holder_pid=""
  status=0
  wait "$apt_pid" || status=$?
  [ "$status" -eq 0 ] || fail "apt-get $args ended with $status once the lock was free: $(cat "$work/out")"
done
echo "apt-lock: passed"
