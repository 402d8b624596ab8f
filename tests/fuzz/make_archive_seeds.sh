#!/bin/sh
# Seeds for fuzz_archive: one small archive per line of the archive tests'
# method table (every coder, filter, chain and encryption the reader
# knows), made by 7zz from a few kilobytes of text and code-like bytes.
# Usage: make_archive_seeds.sh <corpus-folder>
set -eu
out="$1"
methods="$(cd "$(dirname "$0")/../archive" && pwd)/seven_zip_methods.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/input/sub"
seq 1 700 > "$work/input/numbers.txt"
head -c 3000 /bin/sh > "$work/input/sub/code.bin"
: > "$work/input/empty.txt"
cd "$work/input"
grep -v '^#' "$methods" | while read -r name password switches; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2086
  7zz a -bso0 -bsp0 $switches "$out/$name.7z" ./* >/dev/null
done
