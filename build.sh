#!/usr/bin/env bash
# Sets up what ORVEX needs (Debian packages), builds it and runs it.
#   ./build.sh samples   build, make the sample collection and run the suite on it
#   ./build.sh test      build, then run every test (plain and sanitizer builds, fuzz smoke runs,
#                        the Debian package installed into a scratch root and checked)
#   ./build.sh build     build only (build/)
#   ./build.sh bench     build and run the benchmarks
#   ./build.sh fuzz [S]  build the fuzzers and run each for S seconds (default 60)
#   ./build.sh package   build the Debian package orvex (build-package/orvex_*.deb)
#   ./build.sh format [--fix]  check the layout of the sources (.clang-format), or apply it
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}  # JOBS=N ./build.sh ... on a shared machine

PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libncurses-dev tmux
          clang libclang-rt-14-dev clang-format-14 libbenchmark-dev hyperfine cc1541 cbmconvert cc65
          dpkg-dev fakeroot file lintian mandoc man-db ansilove jq)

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

# The sources keep the layout of .clang-format (scripts/check-format.sh --fix mends it).
check_format() {
  echo "== layout of the sources"
  bash "$ROOT/scripts/check-format.sh"
}

run_tests() {
  check_format
  build
  configure_and_build build-asan -DORVEX_SANITIZE=ON -DORVEX_BENCH=OFF
  fuzz "${FUZZ_SECONDS:-10}"
  echo "== package"
  check_package
  echo "== tests, sanitizer build"
  ctest --test-dir "$ROOT/build-asan" -j "$JOBS" --output-on-failure
  echo "== tests, plain build"
  ctest --test-dir "$ROOT/build" -j "$JOBS" --output-on-failure
}

# The Debian package, from an optimised build (stripped by cpack) with Debian's hardening flags.
package() {
  local flags=(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get)
  configure_and_build build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_TESTS=OFF -DORVEX_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(env "${flags[@]}" CXXFLAGS) $(env "${flags[@]}" CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(env "${flags[@]}" LDFLAGS)"
  rm -f "$ROOT"/build-package/orvex_*.deb
  (cd "$ROOT/build-package" && fakeroot cpack -G DEB >cpack.log 2>&1) ||
    { cat "$ROOT/build-package/cpack.log"; echo "cpack failed"; return 1; }
  DEB=$(ls "$ROOT"/build-package/orvex_*.deb)
  echo "package: $DEB"
}

# Man page lint messages that only say a page of this suite is not installed
# on this machine yet (the pages refer to each other).
OWN_PAGE_NOT_FOUND='referenced manual not found: Xr (diskmon|oxlist|oxconv) 1|outdated mandoc.db'

# What a user gets from the package: installed into a scratch root, each
# program answers --version with the package's version, every man page is
# lint-clean and shows, and lintian finds no error and no warning that the
# README does not explain.
check_package() {
  package
  local root=$ROOT/build-package/root version failed=0
  rm -rf "$root"
  dpkg -x "$DEB" "$root"
  version=$(dpkg-deb -f "$DEB" Version)
  echo "== package $(basename "$DEB"): $(dpkg-deb -f "$DEB" Depends)"
  for program in diskmon oxlist oxconv OXLIST OXCONV; do
    local answer
    answer=$("$root/usr/bin/$program" --version) || { echo "$program --version failed"; failed=1; continue; }
    echo "$program: $answer"
    [[ $answer == *"${version%-*}"* ]] || { echo "$program does not print version ${version%-*}"; failed=1; }
  done
  for program in diskmon oxlist oxconv; do
    file -L "$root/usr/bin/$program" | grep -q ", stripped" || { echo "$program is not stripped"; failed=1; }
  done
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    local lint
    [ -e "$page" ] || { echo "broken man page link $page"; failed=1; continue; }
    lint=$(mandoc -T lint -W style "$page" 2>&1 | grep -Ev "$OWN_PAGE_NOT_FOUND" || true)
    [ -z "$lint" ] || { echo "$lint"; failed=1; }
    MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^SYNOPSIS" || { echo "man -l $page shows no page"; failed=1; }
  done
  local tags
  tags=$(lintian "$DEB" 2>&1 | grep -E '^[EW]: ' || true)
  echo "lintian: ${tags:-clean}"
  if grep -q '^E: ' <<<"$tags"; then failed=1; fi
  local tag
  for tag in $(grep '^W: ' <<<"$tags" | awk '{print $3}' | sort -u); do
    grep -q "\`$tag\`" "$ROOT/README.md" || { echo "lintian warning $tag is not explained in README.md"; failed=1; }
  done
  [ "$failed" -eq 0 ] || { echo "package checks failed"; return 1; }
  echo "package checks passed"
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
  package) package ;;
  format) bash "$ROOT/scripts/check-format.sh" "$@" ;;
  *) echo "usage: $0 samples|test|build|bench|fuzz [seconds]|package|format [--fix]" >&2; exit 2 ;;
esac
