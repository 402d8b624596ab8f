#!/bin/sh
# Windows test builds cannot run 7zz at test time, so the build makes the
# archives on the host instead: one archive per line of seven_zip_methods.txt
# and, beside each, the tree `7zz x` extracts from it; the table goes along
# for the test to read. Usage: make_wine_fixtures.sh <folder>
set -eu
out="$1"
methods="$(cd "$(dirname "$0")" && pwd)/seven_zip_methods.txt"
rm -rf "$out"
mkdir -p "$out/input/bin" "$out/input/docs/deep/deeper" "$out/input/empty folder"
cd "$out/input"
seq 1 60000 > readme.txt
head -c 150000 /dev/urandom > bin/random.dat
head -c 400000 /bin/sh > bin/program.exe
head -c 200000 /dev/zero > bin/zeros.bin
# Real RISC-V code is not at hand; random bytes hold calls and AUIPC pairs.
head -c 200000 /dev/urandom > bin/riscv.bin
echo "a short note" > docs/deep/deeper/note.txt
: > docs/empty.txt
echo "café" > "docs/café.txt"
echo "nihon" > "docs/日本.txt"
touch -d "2020-02-03 04:05:06" readme.txt bin/* docs/*.txt docs/deep/deeper/note.txt
echo "from 1960" > docs/old.txt
touch -d "1960-05-06 07:08:09" docs/old.txt

make() {
  name="$1"; password="$2"; switches="$3"
  # shellcheck disable=SC2086
  7zz a -bso0 -bsp0 $switches "$out/$name.7z" ./* >/dev/null
  # Entries without a time get the archive's, which must not be now.
  touch -d "3 days ago" "$out/$name.7z"
  if [ "$password" != "-" ]; then p="-p$password"; else p=""; fi
  7zz x -bso0 -bsp0 $p -o"$out/$name.expected" "$out/$name.7z" >/dev/null
}
grep -v '^#' "$methods" | while read -r name password switches; do
  [ -n "$name" ] && make "$name" "$password" "$switches"
done
cp "$methods" "$out/"
touch "$out/stamp"
