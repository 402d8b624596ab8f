#!/usr/bin/env bash
# Installs what the project builds and tests with, then builds the libraries
# the Windows builds link statically (liblzma, zlib, libbz2, pugixml,
# GoogleTest) into
# .deps/mingw-<arch>/ and prepares the Wine prefix the x86_64 tests run in.
# `setup.sh native` installs only what the native build needs (the engine,
# the builder and their tests on Linux) and builds nothing.
# Safe to run again: every step checks first and a second run takes seconds.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$REPO/.deps"
JOBS="${QM_JOBS:-2}"
export DEBIAN_FRONTEND=noninteractive

# Bump when the way the libraries are built changes, so old builds are redone.
RECIPE=2

# The native build: compilers, the libraries the engine links, GoogleTest
# (the build folder is configured with its tests, as the test command
# configures it).
NATIVE_PACKAGES=(
  build-essential cmake ninja-build ccache
  libgtest-dev libgmock-dev
  liblzma-dev zlib1g-dev libbz2-dev libpugixml-dev libssl-dev
)
# Everything else the builds and tests of tools/test-all.sh use.
PACKAGES=(
  "${NATIVE_PACKAGES[@]}"
  clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64 xvfb xauth 7zip
  libcurl4-openssl-dev
  msitools dpkg-dev xz-utils
)

log() { echo "setup: $*" >&2; }

SUDO=()
if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi

APT_UPDATED=0
apt_update() {
  if [[ $APT_UPDATED -eq 0 ]]; then
    log "apt-get update"
    "${SUDO[@]}" apt-get update -qq
    APT_UPDATED=1
  fi
}

missing_packages() {
  local pkg status
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || echo "$pkg"
  done
}

install_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  if [[ ${#missing[@]} -eq 0 ]]; then
    log "Debian packages present"
    return
  fi
  log "installing ${missing[*]}"
  # The package lists may be absent or stale on a fresh machine; one update
  # and a retry covers both.
  if [[ -z $(ls /var/lib/apt/lists/*_Packages* 2>/dev/null) ]]; then apt_update; fi
  if ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
    apt_update
    "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# A deb-src entry for each of the machine's own Debian package sources (same
# addresses, suites, components and keyring), so the source packages match
# what is installed and come from wherever this machine gets its packages: a
# mirror or a local cache as well as the public archive. Only the sources of
# this release's suites are copied; other vendors' lists may have no sources.
SRC_LIST=/etc/apt/sources.list.d/quillmark-src.sources
ensure_deb_src() {
  if [[ -f $SRC_LIST ]]; then return; fi
  local codename entries
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [[ -n $codename ]] || { log "no release code name in /etc/os-release"; return 1; }
  entries=$(deb_src_entries "$codename")
  [[ -n $entries ]] || { log "no package source of $codename in /etc/apt to copy"; return 1; }
  log "adding $SRC_LIST"
  printf '%s\n' "$entries" | "${SUDO[@]}" tee "$SRC_LIST" >/dev/null
  APT_UPDATED=0
}

# Prints deb822 stanzas of type deb-src for every enabled "deb" source of the
# release, read from sources.list, *.list and *.sources files alike.
deb_src_entries() {
  local codename=$1 files=()
  [[ -f /etc/apt/sources.list ]] && files+=(/etc/apt/sources.list)
  local f
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != "$SRC_LIST" ]] && files+=("$f")
  done
  [[ ${#files[@]} -gt 0 ]] || return 0
  awk -v rel="$codename" '
    function release_suites(list,   n, i, out, parts) {
      n = split(list, parts, /[ \t]+/); out = ""
      for (i = 1; i <= n; i++)
        if (parts[i] == rel || index(parts[i], rel "-") == 1) out = out (out ? " " : "") parts[i]
      return out
    }
    function emit(uris, suites, comps, key) {
      suites = release_suites(suites)
      if (uris == "" || suites == "") return
      printf "%sTypes: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", (count++ ? "\n" : ""), uris, suites, comps
      if (key != "") printf "Signed-By: %s\n", key
    }
    function flush() {
      if (types ~ /(^| )deb( |$)/ && enabled != "no") emit(uris, suites, comps, key)
      types = uris = suites = comps = key = enabled = ""
    }
    FNR == 1 { flush(); deb822 = (FILENAME ~ /\.sources$/) }
    deb822 && /^[ \t]*$/ { flush(); next }
    deb822 && /^[ \t]*#/ { next }
    deb822 {
      field = tolower($1); sub(/:$/, "", field); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "components") comps = value
      else if (field == "signed-by") key = value
      else if (field == "enabled") enabled = tolower(value)
      next
    }
    $1 == "deb" {
      key = ""; i = 2
      if ($2 ~ /^\[/) {
        opts = ""
        for (; i <= NF; i++) { opts = opts " " $i; if ($i ~ /\]$/) { i++; break } }
        if (match(opts, /signed-by=[^] ]+/)) key = substr(opts, RSTART + 10, RLENGTH - 10)
      }
      comps = ""
      for (j = i + 2; j <= NF; j++) comps = comps (comps ? " " : "") $j
      emit($i, $(i + 1), comps, key)
    }
    END { flush() }
  ' "${files[@]}"
}

# Unpacks a Debian source package into .deps/src/ once; prints its folder.
# With a version, that version (the installed library's, where a newer
# source is listed but not served).
fetch_source() {
  local pkg=$1 version=${2:-} dir
  dir=$(find "$DEPS/src" -maxdepth 1 -type d -name "$pkg-*" 2>/dev/null | sort | tail -n 1)
  if [[ -z $dir ]]; then
    ensure_deb_src
    # grep reads to the end: an early exit would fail apt-cache on a broken pipe.
    if ! apt-cache showsrc "$pkg" 2>/dev/null | grep '^Package:' >/dev/null; then
      APT_UPDATED=0
      apt_update
    fi
    mkdir -p "$DEPS/src"
    local want=$pkg
    [[ -z $version ]] || want="$pkg=$version"
    (cd "$DEPS/src" && apt-get source -qq "$want" >/dev/null 2>&1) ||
      (cd "$DEPS/src" && apt-get source -q "$want") >&2
    dir=$(find "$DEPS/src" -maxdepth 1 -type d -name "$pkg-*" | sort | tail -n 1)
    [[ -n $dir ]] || { log "no source of $want"; return 1; }
  fi
  echo "$dir"
}

# Configures, builds and installs one CMake project into the arch's prefix.
cmake_install() {
  local arch=$1 name=$2 source=$3
  shift 3
  local prefix="$DEPS/mingw-$arch"
  local work="$DEPS/work/$arch/$name"
  rm -rf "$work"
  cmake -S "$source" -B "$work" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$REPO/cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work.log" 2>&1 ||
    { cat "$work.log"; return 1; }
  cmake --build "$work" -j "$JOBS" >>"$work.log" 2>&1 &&
    cmake --install "$work" >>"$work.log" 2>&1 ||
    { tail -n 60 "$work.log"; return 1; }
  rm -rf "$work"
}

# Compiles a library's C sources with the arch's cross compiler into a static
# library in the arch's prefix and copies its headers there: for libraries
# whose own build has no cross-compiling path (zlib's makes a DLL beside,
# bzip2's is a plain Makefile). Usage: compile_install ARCH NAME SOURCE
# "HEADERS" FILES...
compile_install() {
  local arch=$1 name=$2 source=$3 headers=$4
  shift 4
  local prefix="$DEPS/mingw-$arch" work="$DEPS/work/$arch/$name" file
  rm -rf "$work"
  mkdir -p "$work" "$prefix/lib" "$prefix/include"
  for file in "$@"; do
    "$arch-w64-mingw32-gcc-posix" -O2 -c "$source/$file" -o "$work/${file%.c}.o" ||
      return 1
  done
  "$arch-w64-mingw32-ar" rcs "$prefix/lib/lib$name.a" "$work"/*.o
  for file in $headers; do cp "$source/$file" "$prefix/include/"; done
  rm -rf "$work"
}

build_mingw_deps() {
  local arch=$1
  local prefix="$DEPS/mingw-$arch"
  local stamp="$prefix/.stamp" want
  want="recipe=$RECIPE xz=$(dpkg-query -W -f='${Version}' liblzma-dev)"
  want+=" zlib=$(dpkg-query -W -f='${Version}' zlib1g-dev)"
  want+=" bzip2=$(dpkg-query -W -f='${Version}' libbz2-dev)"
  want+=" pugixml=$(dpkg-query -W -f='${Version}' libpugixml-dev)"
  want+=" gtest=$(dpkg-query -W -f='${Version}' libgtest-dev)"
  if [[ -f $stamp && $(cat "$stamp") == "$want" ]]; then
    log "mingw-$arch libraries present"
    return
  fi
  local start=$SECONDS xz zlib bzip2 pugixml
  xz=$(fetch_source xz-utils)
  zlib=$(fetch_source zlib "$(dpkg-query -W -f='${source:Version}' zlib1g-dev)")
  bzip2=$(fetch_source bzip2 "$(dpkg-query -W -f='${source:Version}' libbz2-dev)")
  pugixml=$(fetch_source pugixml)
  rm -rf "$prefix"
  mkdir -p "$prefix" "$DEPS/work/$arch"
  log "building liblzma for mingw-$arch"
  # Only the library: the command-line tools are not needed and the static
  # library is what the engine links.
  cmake_install "$arch" liblzma "$xz" -DCMAKE_C_FLAGS="-O2" -DENABLE_NLS=OFF
  log "building zlib for mingw-$arch"
  # The inflating half is all the archive reader uses.
  compile_install "$arch" z "$zlib" "zlib.h zconf.h" adler32.c crc32.c inffast.c inflate.c \
    inftrees.c zutil.c
  log "building libbz2 for mingw-$arch"
  compile_install "$arch" bz2 "$bzip2" bzlib.h blocksort.c huffman.c crctable.c randtable.c \
    compress.c decompress.c bzlib.c
  log "building pugixml for mingw-$arch"
  cmake_install "$arch" pugixml "$pugixml" -DPUGIXML_BUILD_TESTS=OFF
  log "building GoogleTest for mingw-$arch"
  cmake_install "$arch" googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  echo "$want" >"$stamp"
  log "mingw-$arch libraries built in $((SECONDS - start)) s"
}

# The Wine prefix the x86_64 unit tests run in, made once without prompts
# (no Mono or Gecko installers) and without a display.
prepare_wine_prefix() {
  export WINEPREFIX="$DEPS/wine"
  if [[ -f $WINEPREFIX/system.reg && -f $WINEPREFIX/.stamp ]]; then
    log "Wine prefix present"
    return
  fi
  log "preparing Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY='' wineboot -i >/dev/null 2>&1 || true
  WINEDEBUG=-all wineserver -w || true
  [[ -f $WINEPREFIX/system.reg ]] || { log "wineboot did not create the prefix"; return 1; }
  touch "$WINEPREFIX/.stamp"
}

main() {
  local start=$SECONDS
  if [[ ${1:-} == native ]]; then
    install_packages "${NATIVE_PACKAGES[@]}"
    log "native build ready in $((SECONDS - start)) s"
    return
  fi
  [[ $# -eq 0 ]] || { log "usage: setup.sh [native]"; return 2; }
  install_packages "${PACKAGES[@]}"
  build_mingw_deps i686
  build_mingw_deps x86_64
  prepare_wine_prefix
  log "done in $((SECONDS - start)) s"
}

main "$@"
