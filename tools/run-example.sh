#!/usr/bin/env bash
# Builds the engine, packs the bundled example project and runs the package
# on a fresh sandbox machine (with the dialogs answered from the example's
# answers.ini, when it has one), then shows what happened: the exit code,
# the trace log, the journal and every change on the machine.
set -euo pipefail
REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXAMPLE="${1:-$REPO/examples/hello}"
OUT="$REPO/out/example"

bash "$REPO/tools/setup.sh"
cmake -S "$REPO" -B "$REPO/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$REPO/build" quillmark quillmark-pack tul >/dev/null

rm -rf "$OUT"
mkdir -p "$OUT"
"$REPO/build/bin/quillmark-pack" "$EXAMPLE" "$OUT/package" >/dev/null

# A fresh default machine: the bare engine creates it on first use (and ends
# with exit code 13, as it carries no setup data).
export QUILLMARK_MACHINE="$OUT/machine"
"$REPO/build/bin/quillmark" /s >/dev/null 2>&1 || true
rm -f "$QUILLMARK_MACHINE/journal.log"
mkdir -p "$QUILLMARK_MACHINE/drive_c/Logs"
cp -a "$QUILLMARK_MACHINE" "$OUT/machine-before"

# An example with an answers file runs with its dialogs answered from it;
# the others run silently.
set +e
if [[ -f "$EXAMPLE/answers.ini" ]]; then
  QUILLMARK_ANSWERS="$EXAMPLE/answers.ini" "$OUT/package/setup.exe" '/l=C:\Logs\Example.log'
else
  "$OUT/package/setup.exe" /s '/l=C:\Logs\Example.log'
fi
code=$?
set -e

echo "== exit code: $code"
echo "== trace log (C:\\Logs\\example.log)"
iconv -f UTF-16LE -t UTF-8 "$QUILLMARK_MACHINE/drive_c/Logs/example.log"
echo "== journal"
cat "$QUILLMARK_MACHINE/journal.log" 2>/dev/null || echo "(nothing journaled)"
echo "== changes on the machine"
diff -ruN --exclude=journal.log "$OUT/machine-before" "$QUILLMARK_MACHINE" || true
