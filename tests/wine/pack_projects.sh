#!/usr/bin/env bash
# Packs the Wine scenario projects with this build's Windows engine, using
# the quillmark-pack of the native build (the package builder runs on the
# host), and the wizard and native examples of EXAMPLES.
# Usage: pack_projects.sh PACK ENGINE ARCHIVE_LIBRARY PROJECTS OUTPUT EXAMPLES
set -euo pipefail
pack=$1 engine=$2 library=$3 projects=$4 output=$5 examples=$6
if [[ ! -x $pack ]]; then
  echo "no host quillmark-pack at $pack: build the native tree first (tools/test-all.sh does)" >&2
  exit 1
fi
rm -rf "$output"
mkdir -p "$output"
for project in "$projects"/*/; do
  name=$(basename "$project")
  "$pack" --engine "$engine" --archive-library "$library" "$project" "$output/$name" >/dev/null
done
for example in wizard native; do
  "$pack" --engine "$engine" --archive-library "$library" "$examples/$example" \
    "$output/$example" >/dev/null
done
# Broken packages: one without its resource archive, one without setup data.
"$pack" --engine "$engine" --archive-library "$library" --no-res "$projects/exit7" \
  "$output/no-res" >/dev/null
mkdir -p "$output/bare"
cp "$engine" "$output/bare/setup.exe"
cp "$library" "$output/bare/tul.lib"
