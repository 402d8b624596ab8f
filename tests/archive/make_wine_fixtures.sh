#!/bin/sh
# Windows test builds cannot run 7zz at test time, so the build makes the
# archives on the host instead: one archive per method of
# seven_zip_compat_test.cpp (same names, same switches) and, beside each, the
# tree `7zz x` extracts from it. Usage: make_wine_fixtures.sh <folder>
set -eu
out="$1"
rm -rf "$out"
mkdir -p "$out/input/bin" "$out/input/docs/deep/deeper" "$out/input/empty folder"
cd "$out/input"
seq 1 60000 > readme.txt
head -c 150000 /dev/urandom > bin/random.dat
head -c 400000 /bin/sh > bin/program.exe
head -c 200000 /dev/zero > bin/zeros.bin
echo "a short note" > docs/deep/deeper/note.txt
: > docs/empty.txt
echo "café" > "docs/café.txt"
echo "nihon" > "docs/日本.txt"
touch -d "2020-02-03 04:05:06" readme.txt bin/* docs/*.txt docs/deep/deeper/note.txt

make() {
  name="$1"; switches="$2"; password="$3"
  # shellcheck disable=SC2086
  7zz a -bso0 -bsp0 $switches "$out/$name.7z" ./* >/dev/null
  if [ -n "$password" ]; then p="-p$password"; else p=""; fi
  7zz x -bso0 -bsp0 $p -o"$out/$name.expected" "$out/$name.7z" >/dev/null
}
make Copy "-m0=Copy" ""
make Lzma "-m0=LZMA" ""
make Lzma2 "-m0=LZMA2" ""
make Lzma2NonSolid "-m0=LZMA2 -ms=off" ""
make Lzma2SolidByExtension "-m0=LZMA2 -ms=e" ""
make Lzma2PlainHeader "-m0=LZMA2 -mhc=off" ""
make Lzma2SmallDictionary "-m0=LZMA2:d=64k" ""
make X86Lzma2 "-m0=LZMA2 -mf=BCJ" ""
make X86Lzma "-m0=LZMA -mf=BCJ" ""
make Bcj2 "-m0=LZMA2 -mf=BCJ2" ""
make Arm64 "-m0=LZMA2 -mf=ARM64" ""
make Delta "-m0=LZMA2 -mf=Delta:4" ""
make Aes "-m0=LZMA2 -pSecret" Secret
make AesHeader "-m0=LZMA2 -pSecret -mhe=on" Secret
make AesCopy "-m0=Copy -pSecret" Secret
make AesBcj2NonSolid "-mf=BCJ2 -ms=off -pSecret -mhe=on" Secret
touch "$out/stamp"
