#!/usr/bin/env bash
# Runs a Windows test program under Wine for ctest and test discovery.
# A program started just as the prefix's wineserver shuts down (its last
# client gone) is cut off before it runs a line, with "wine client error"
# and no output; such a start is tried again, once. Any other failure is the
# program's and is reported as it is.
# The output goes through files, not the caller's pipes: Wine's system
# processes that a program starts may outlive it and would hold a pipe open.
set -u
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [[ $status -ne 0 && ! -s $out ]] && grep -q "wine client error" "$err"; then
    sleep 1
    continue
  fi
  break
done
cat "$out"
cat "$err" >&2
exit "$status"
