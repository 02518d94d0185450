#!/bin/sh
# Runs a Windows test program under Wine. Wine now and then loses a start
# when many programs start at once in one prefix: the program ends at once
# having written nothing, not even the test framework's first line. Such a
# start, and only such a start, is tried again; a program that printed
# anything keeps its result.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for try in 1 2 3; do
  wine "$@" >"$out" 2>&1
  rc=$?
  if [ "$rc" -eq 0 ] || [ -s "$out" ]; then break; fi
  echo "wine-run: $1 ended with $rc and no output (try $try)" >&2
done
cat "$out"
exit "$rc"
