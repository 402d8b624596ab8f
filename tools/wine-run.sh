#!/usr/bin/env bash
# Runs a Windows test program under Wine for ctest and test discovery.
# A program started just as the prefix's wineserver shuts down (its last
# client gone) is cut off before it runs a line: it fails without a line of
# output (at most "wine client error" on stderr), where every test program
# prints a line first. Such a start is tried again, once; any other failure
# is the program's and is reported as it is.
# The output goes through files, not the caller's pipes: Wine's system
# processes that a program starts may outlive it and would hold a pipe open.
set -u
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [[ $status -ne 0 && ! -s $out && $attempt -eq 1 ]]; then
    echo "wine-run.sh: the first start ended without output (status $status); started again" >&2
    sleep 1
    continue
  fi
  break
done
cat "$out"
cat "$err" >&2
exit "$status"
