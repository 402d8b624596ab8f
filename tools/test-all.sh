#!/usr/bin/env bash
# Builds and tests the project the way CI does, one build after another:
#   native   build/          RelWithDebInfo, ctest
#   asan     build-asan/     ASan+UBSan, ctest
#   mingw32  build-mingw32/  the shipped 32-bit Windows engine, compiled only
#   mingw64  build-mingw64/  the same for x86_64, ctest under Wine
# Name builds as arguments to run only those. It runs tools/setup.sh first:
# the Windows libraries and the Wine prefix come with the mingw builds.
# QM_DIR_<BUILD> (e.g. QM_DIR_NATIVE=build-x) puts a build elsewhere.
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${QM_JOBS:-2}"
ALL_BUILDS=(native asan mingw32 mingw64)

build_dir() {
  local name=$1 var default
  var="QM_DIR_${name^^}"
  case $name in
    native) default=build ;;
    *) default=build-$name ;;
  esac
  local dir="${!var:-$default}"
  [[ $dir == /* ]] || dir="$REPO/$dir"
  echo "$dir"
}

configure_args() {
  case $1 in
    native) echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo" ;;
    asan) echo "-DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON" ;;
    # The shipped engine: its tests are the x86_64 build's, which can run.
    mingw32) echo "-DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE=$REPO/cmake/mingw-i686.cmake" ;;
    # Its Wine scenarios pack their packages with the native build's quillmark-pack.
    mingw64) echo "-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=$REPO/cmake/mingw-x86_64.cmake -DQM_HOST_PACK=$(build_dir native)/bin/quillmark-pack" ;;
  esac
}

runs_tests() { [[ $1 != mingw32 ]]; }

declare -A RESULT SECONDS_TAKEN BUILD_SECONDS TESTS_PASSED TESTS_FAILED
TOTAL_PASSED=0
TOTAL_FAILED=0

# ctest's closing line: "100% tests passed, 0 tests failed out of 42".
count_tests() {
  local name=$1 log=$2 line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -z $line ]]; then
    TESTS_PASSED[$name]=0
    TESTS_FAILED[$name]=0
    return
  fi
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  TESTS_PASSED[$name]=$((total - failed))
  TESTS_FAILED[$name]=$failed
  TOTAL_PASSED=$((TOTAL_PASSED + total - failed))
  TOTAL_FAILED=$((TOTAL_FAILED + failed))
}

run_ctest() {
  local name=$1 dir=$2
  local args=(--test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 300)
  if [[ $name == mingw64 ]]; then
    # Wine wants a display as soon as a test opens a window.
    export WINEPREFIX="$REPO/.deps/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # The prefix's wineserver ends by itself a few seconds after the last test.
    xvfb-run -a -s "-screen 0 1024x768x24" ctest "${args[@]}"
    return
  fi
  ctest "${args[@]}"
}

run_build() {
  local name=$1 dir start log
  dir=$(build_dir "$name")
  mkdir -p "$dir"
  log="$dir/test-all.log"
  start=$SECONDS
  echo "=== $name: $dir"
  local generator=()
  # An existing build folder keeps the generator it was made with.
  [[ -f $dir/CMakeCache.txt ]] || generator=(-G Ninja)
  local status=ok
  # shellcheck disable=SC2046
  if ! cmake -S "$REPO" -B "$dir" "${generator[@]}" $(configure_args "$name") >"$log" 2>&1; then
    status="configure failed"
  elif ! cmake --build "$dir" -j "$JOBS" >>"$log" 2>&1; then
    status="build failed"
  fi
  BUILD_SECONDS[$name]=$((SECONDS - start))
  if [[ $status != ok ]]; then
    grep -E -B2 -A12 'error|Error|CMake Error' "$log" | head -n 80
    echo "(full log: $log)"
  elif runs_tests "$name"; then
    run_ctest "$name" "$dir" 2>&1 | tee -a "$log"
    [[ ${PIPESTATUS[0]} -eq 0 ]] || status="tests failed"
    count_tests "$name" "$log"
  fi
  RESULT[$name]=$status
  SECONDS_TAKEN[$name]=$((SECONDS - start))
  echo "=== $name: $status (${SECONDS_TAKEN[$name]} s)"
}

main() {
  local builds=("$@") name failed=0
  [[ ${#builds[@]} -gt 0 ]] || builds=("${ALL_BUILDS[@]}")
  for name in "${builds[@]}"; do
    if [[ " ${ALL_BUILDS[*]} " != *" $name "* ]]; then
      echo "unknown build '$name' (known: ${ALL_BUILDS[*]})" >&2
      exit 2
    fi
  done
  # Only the Windows builds need the cross-built libraries and Wine.
  local setup=(native)
  [[ " ${builds[*]} " == *" mingw"* ]] && setup=()
  bash "$REPO/tools/setup.sh" "${setup[@]}" || exit 1
  for name in "${builds[@]}"; do run_build "$name"; done

  echo
  echo "Summary"
  for name in "${builds[@]}"; do
    local tests="compile only"
    runs_tests "$name" && tests="-"
    if runs_tests "$name" && [[ -n ${TESTS_PASSED[$name]:-} ]]; then
      tests="${TESTS_PASSED[$name]} passed, ${TESTS_FAILED[$name]} failed"
    fi
    local test_seconds=$((SECONDS_TAKEN[$name] - BUILD_SECONDS[$name]))
    printf '  %-8s %-16s %5s s (build %4s s, tests %4s s)   %s\n' "$name" "${RESULT[$name]}" \
      "${SECONDS_TAKEN[$name]}" "${BUILD_SECONDS[$name]}" "$test_seconds" "$tests"
    [[ ${RESULT[$name]} == ok ]] || failed=1
  done
  echo "tests: $TOTAL_PASSED passed, $TOTAL_FAILED failed"
  exit $failed
}

main "$@"
