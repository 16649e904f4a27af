#!/usr/bin/env bash
# Sets up what ORVEX needs (Debian packages), builds it and runs it.
#   ./build.sh samples   build, make the sample collection and run the suite on it
#   ./build.sh test      build, then run every test (plain and sanitizer builds, fuzz smoke runs)
#   ./build.sh build     build only (build/)
#   ./build.sh bench     build and run the benchmarks
#   ./build.sh fuzz [S]  build the fuzzers and run each for S seconds (default 60)
#   ./build.sh format [--fix]  check the layout of the sources (.clang-format), or apply it
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libncurses-dev tmux
          clang libclang-rt-14-dev clang-format-14 libbenchmark-dev hyperfine cc1541 cbmconvert cc65)

setup() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

configure_and_build() {  # dir, cmake options...
  local dir=$1
  shift
  mkdir -p "$ROOT/$dir"
  cmake -S "$ROOT" -B "$ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_WERROR=ON "$@" \
    >"$ROOT/$dir/configure.log" 2>&1 || { cat "$ROOT/$dir/configure.log"; return 1; }
  cmake --build "$ROOT/$dir" -j "$JOBS" >"$ROOT/$dir/build.log" 2>&1 ||
    { grep -E -A5 "error|warning" "$ROOT/$dir/build.log" | head -n 80; echo "build in $dir failed"; return 1; }
}

build() { configure_and_build build; }

fuzz() {
  local seconds=${1:-60}
  CC=clang CXX=clang++ configure_and_build build-fuzz -DORVEX_FUZZ=ON
  for f in "$ROOT"/build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    local name corpus
    name=$(basename "$f")
    corpus="$ROOT/build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    if [ -d "$ROOT/fuzz/seeds/$name" ]; then cp -n "$ROOT/fuzz/seeds/$name"/* "$corpus"/ 2>/dev/null || true; fi
    echo "fuzzing $name for ${seconds}s"
    (cd "$ROOT/build-fuzz" && "$f" -max_total_time="$seconds" "$corpus" >"$ROOT/build-fuzz/$name.log" 2>&1) ||
      { tail -n 40 "$ROOT/build-fuzz/$name.log"; echo "fuzzer $name failed"; return 1; }
  done
}

# TODO: make the layout check unconditional once the tree has been reformatted
# (scripts/check-format.sh --fix); until then ORVEX_CHECK_FORMAT=1 turns it on.
check_format() {
  if [ "${ORVEX_CHECK_FORMAT:-0}" = 1 ]; then
    echo "== layout of the sources"
    bash "$ROOT/scripts/check-format.sh"
  fi
}

run_tests() {
  check_format
  build
  configure_and_build build-asan -DORVEX_SANITIZE=ON -DORVEX_BENCH=OFF
  fuzz "${FUZZ_SECONDS:-10}"
  echo "== tests, sanitizer build"
  ctest --test-dir "$ROOT/build-asan" -j "$JOBS" --output-on-failure
  echo "== tests, plain build"
  ctest --test-dir "$ROOT/build" -j "$JOBS" --output-on-failure
}

samples() {
  build
  bash "$ROOT/scripts/demo.sh" "$ROOT/build"
}

# Every bench/*.sh adds its rows (bench/lib.bash) to one table, printed at the end.
bench() {
  build
  local rows status=0
  rows=$(mktemp)
  for b in "$ROOT"/bench/*.sh; do
    echo "== $(basename "$b")"
    BENCH_ROWS=$rows bash "$b" "$ROOT/build" || { echo "$(basename "$b") failed"; status=1; }
  done
  echo
  { printf 'work\tours\treference\tvalue\tgoal\tverdict\n'; cat "$rows"; } | column -t -s $'\t'
  rm -f "$rows"
  return $status
}

cmd=${1:-test}
shift || true
setup
case "$cmd" in
  samples) samples ;;
  test) run_tests ;;
  build) build ;;
  bench) bench ;;
  fuzz) fuzz "$@" ;;
  format) bash "$ROOT/scripts/check-format.sh" "$@" ;;
  *) echo "usage: $0 samples|test|build|bench|fuzz [seconds]|format [--fix]" >&2; exit 2 ;;
esac
