#!/usr/bin/env bash
# Builds the engine, packs the bundled example project and runs the package
# on a fresh sandbox machine (with the dialogs answered from the example's
# answers.ini, when it has one), then shows what happened: the exit code,
# the trace log, the journal and every change on the machine.
#
#   bash tools/run-example.sh [EXAMPLE [ARGUMENT ...]]
#
# EXAMPLE is a project folder (examples/hello by default); the ARGUMENTs go
# to the package's setup.exe (LANGUAGE=German, for example).
#
# It installs only what the native engine needs (tools/setup.sh native) and
# builds only the engine, the builder and the archive library, in build/ as
# that folder is configured already; a new build/ is configured as the test
# command configures it. The Windows builds' libraries and the Wine prefix
# are left to tools/test-all.sh.
set -euo pipefail
REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EXAMPLE="${1:-$REPO/examples/hello}"
shift $(($# > 0 ? 1 : 0))
OUT="$REPO/out/example"
BUILD="$REPO/build"

bash "$REPO/tools/setup.sh" native
if [[ ! -f $BUILD/CMakeCache.txt ]]; then
  cmake -S "$REPO" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j "${QM_JOBS:-2}" --target quillmark quillmark-pack tul >/dev/null

rm -rf "$OUT"
mkdir -p "$OUT"
"$BUILD/bin/quillmark-pack" "$EXAMPLE" "$OUT/package" >/dev/null

# A fresh default machine: the bare engine creates it on first use (and ends
# with exit code 13, as it carries no setup data).
export QUILLMARK_MACHINE="$OUT/machine"
"$BUILD/bin/quillmark" /s >/dev/null 2>&1 || true
rm -f "$QUILLMARK_MACHINE/journal.log"
cp -a "$QUILLMARK_MACHINE" "$OUT/machine-before"

# An example lists its runs in runs.txt, one line of arguments each (the
# native example installs, then removes); without it an example with an
# answers file runs with its dialogs answered from it, the others silently.
# The ARGUMENTs given to this script go to every run. At a terminal the
# engine tells on standard error what it asked and how each run ended.
runs=()
if [[ -f "$EXAMPLE/runs.txt" ]]; then
  while IFS= read -r line; do
    [[ -z $line || $line == \#* ]] || runs+=("$line")
  done <"$EXAMPLE/runs.txt"
elif [[ -f "$EXAMPLE/answers.ini" ]]; then
  runs=("")
  export QUILLMARK_ANSWERS="$EXAMPLE/answers.ini"
else
  runs=("/s")
fi

# The entries of the list of installed programs: every key under an
# Uninstall key of the machine's registry, with its values.
installed_programs() {
  cat "$QUILLMARK_MACHINE"/registry/HKEY_{LOCAL_MACHINE,CURRENT_USER}.reg 2>/dev/null |
    awk '/^\[/ { show = index($0, "\\CurrentVersion\\Uninstall\\") > 0 } show'
}

# The UninstallString of the entry NAME, as the list of installed programs
# reads it (reg-file escapes undone).
uninstall_string() {
  installed_programs | awk -v key="\\Uninstall\\$1]" '
    /^\[/ { inside = substr($0, length($0) - length(key) + 1) == key; next }
    inside && /^"UninstallString"=/ {
      value = substr($0, 20, length($0) - 20)
      gsub(/\\"/, "\"", value); gsub(/\\\\/, "\\", value)
      print value; exit
    }'
}

# A program path of the machine's drive C: on the host.
host_path() {
  local path="${1#[Cc]:\\}"
  echo "$QUILLMARK_MACHINE/drive_c/${path//\\//}"
}

# The engine makes the trace log's folder, in the letter case of the /l=
# path, which it takes in lower case.
previous="$OUT/machine-before"
for i in "${!runs[@]}"; do
  n=$((i + 1))
  line="${runs[$i]}"
  program="$OUT/package/setup.exe"
  # "uninstall-entry "NAME" ARGUMENTS" starts what the entry NAME in the
  # list of installed programs starts: its program and arguments, then the
  # line's own.
  if [[ $line =~ ^uninstall-entry\ \"([^\"]+)\"(.*)$ ]]; then
    entry="${BASH_REMATCH[1]}"
    own="${BASH_REMATCH[2]}"
    command_line="$(uninstall_string "$entry")"
    if [[ ! $command_line =~ ^\"([^\"]+)\"(.*)$ ]]; then
      echo "no uninstall entry \"$entry\" on the machine" >&2
      exit 1
    fi
    program="$(host_path "${BASH_REMATCH[1]}")"
    line="${BASH_REMATCH[2]} $own"
    echo "#### run $n: the uninstall entry \"$entry\": $command_line, with$own $*"
  else
    echo "#### run $n: setup.exe $line $*"
  fi
  read -r -a arguments <<<"$line"
  set +e
  "$program" "${arguments[@]}" "/l=C:\\Logs\\Run$n.log" "$@"
  code=$?
  set -e
  echo "== exit code: $code (the journal's Run.End line has the full code)"
  echo "== trace log (C:\\Logs\\run$n.log)"
  iconv -f UTF-16LE -t UTF-8 "$QUILLMARK_MACHINE/drive_c/logs/run$n.log"
  echo "== journal"
  cat "$QUILLMARK_MACHINE/journal.log" 2>/dev/null || echo "(nothing journaled)"
  rm -f "$QUILLMARK_MACHINE/journal.log"
  echo "== the list of installed programs"
  installed_programs | grep . || echo "(no entry)"
  echo "== installer caches (folders named by a revision code under C:\\ProgramData)"
  find "$QUILLMARK_MACHINE/drive_c/ProgramData" -mindepth 2 -maxdepth 2 -path '*/{*}/*' \
    ! -name .quillmark-attributes -printf '%P  %s bytes\n' | sort || true
  echo "== changes on the machine since the run before (the trace logs aside)"
  diff -ruN --exclude=journal.log --exclude='run*.log' "$previous" "$QUILLMARK_MACHINE" || true
  rm -rf "$OUT/machine-after-$n"
  cp -a "$QUILLMARK_MACHINE" "$OUT/machine-after-$n"
  previous="$OUT/machine-after-$n"
done
if ((${#runs[@]} > 1)); then
  echo "#### the machine after the last run against the machine before the first"
  diff -ruN --exclude=journal.log --exclude='run*.log' "$OUT/machine-before" "$QUILLMARK_MACHINE" || true
fi
