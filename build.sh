#!/usr/bin/env bash
# Sets up what ORVEX needs (Debian packages), builds it and runs it.
# ./build.sh help lists the commands; the commands that build first install
# the Debian packages that are missing.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}  # JOBS=N ./build.sh ... on a shared machine
LOGS=$ROOT/build-logs

PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libncurses-dev tmux
          clang libclang-rt-14-dev clang-format-14 libbenchmark-dev hyperfine cc1541 cbmconvert cc65
          dpkg-dev fakeroot file lintian mandoc man-db bsdextrautils ansilove jq)

usage() {
  cat <<EOF
Usage: ./build.sh COMMAND [ARGUMENTS]
Builds ORVEX for Linux and runs its tests, samples, benchmarks and fuzzers.

  samples          build, make the sample collection and run the suite on it (diskmon last)
  test             build, then run every check: layout, plain and sanitizer builds, fuzz smoke
                   runs, the Debian package (built twice, compared, installed and checked),
                   the manual pages, and all tests on both builds
  build            build only (build/)
  bench            build and run the benchmarks, one table of results
  fuzz [SECONDS]   build the fuzzers and run each for SECONDS (default 60)
  package          build the Debian package orvex (build-package/orvex_*.deb)
  format [--fix]   check the layout of the sources (.clang-format), or apply it
  help             show this list (also -h, --help); installs and builds nothing

The commands that build first install the Debian packages they need that are missing
(apt-get, through sudo when not root) and say so before they do; format installs at most
clang-format. JOBS=N limits the parallel jobs (default: every processor).
EOF
}

install_missing() {  # why, packages...
  local why=$1
  shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  echo "  (missing Debian packages that $why; through ${sudo:+sudo }apt-get)"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

setup() { install_missing "ORVEX needs to build and test" "${PACKAGES[@]}"; }

# The package's time stamps: the last commit's time, else the changelog's date.
source_date_epoch() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
  elif git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$ROOT" log -1 --format=%ct
  else
    date -d "$(sed -n 's/^ -- .*  //p' "$ROOT/packaging/changelog.Debian.in")" +%s
  fi
}

configure_and_build() {  # dir, cmake options...   (SOURCE=dir builds another copy of the sources)
  local dir=$1
  shift
  mkdir -p "$ROOT/$dir"
  cmake -S "${SOURCE:-$ROOT}" -B "$ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_WERROR=ON "$@" \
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
format() {
  install_missing "the layout check needs" clang-format-14
  bash "$ROOT/scripts/check-format.sh" "$@"
}

seconds_text() {  # seconds -> "42 s" or "3 min 07 s"
  if [ "$1" -lt 60 ]; then echo "$1 s"; else printf '%d min %02d s\n' $(($1 / 60)) $(($1 % 60)); fi
}

# One line per phase with its time; the phase's own output goes to
# build-logs/<name>.log and is shown only when the phase fails. The phase runs
# under set -e like the rest (a condition around it would switch that off), so
# a failure ends the script and the EXIT trap reports it.
PHASE_TITLE="" PHASE_LOG="" PHASE_START=0
phase() {  # name, title, command...
  PHASE_TITLE=$2 PHASE_LOG=$LOGS/$1.log PHASE_START=$SECONDS
  shift 2
  "$@" >"$PHASE_LOG" 2>&1
  printf '%-64s %s\n' "$PHASE_TITLE" "$(seconds_text $((SECONDS - PHASE_START)))"
  PHASE_TITLE=""
}

report_failed_phase() {
  local status=$?
  [ $status -ne 0 ] && [ -n "$PHASE_TITLE" ] || return $status
  printf '%-64s FAILED after %s\n' "$PHASE_TITLE" "$(seconds_text $((SECONDS - PHASE_START)))"
  tail -n 60 "$PHASE_LOG"
  echo "(all of it: $PHASE_LOG)"
  return $status
}

# ctest's lines for passing and skipped tests are left out: what remains is
# every failing test with its output, and the summary
# ("100% tests passed, 0 tests failed out of N", the failed and skipped lists).
ctest_summary() {  # log
  grep -Ev '^Test project |^Internal ctest changing into directory: |^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*( Passed|\*\*\*Skipped) +[0-9.]+ sec$|^$' "$1" ||
    true
}

run_ctest() {  # name, title, build dir
  local name=$1 title=$2 dir=$3 start=$SECONDS status=0 log=$LOGS/$1.log
  ctest --test-dir "$ROOT/$dir" -j "$JOBS" --output-on-failure >"$log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    printf '%-64s %s\n' "$title" "$(seconds_text $((SECONDS - start)))"
  else
    printf '%-64s FAILED after %s\n' "$title" "$(seconds_text $((SECONDS - start)))"
  fi
  ctest_summary "$log"
  return $status
}

run_tests() {
  local start=$SECONDS
  rm -rf "$LOGS"
  mkdir -p "$LOGS"
  trap report_failed_phase EXIT
  phase format "layout of the sources" bash "$ROOT/scripts/check-format.sh"
  phase build "plain build (build/)" build
  phase build-asan "sanitizer build (build-asan/)" \
    configure_and_build build-asan -DORVEX_SANITIZE=ON -DORVEX_BENCH=OFF
  phase fuzz "fuzzers, ${FUZZ_SECONDS:-10} s each (build-fuzz/)" fuzz "${FUZZ_SECONDS:-10}"
  phase package "package built, installed into a scratch root and checked" check_package
  phase reproducible "package built again elsewhere: byte for byte the same" check_reproducible
  phase man "manual pages: lint and rendered text" bash "$ROOT/scripts/check-man.sh"
  run_ctest tests-asan "tests, sanitizer build" build-asan
  run_ctest tests "tests, plain build" build
  echo "all checks passed in $(seconds_text $((SECONDS - start)))"
}

# The Debian package, from an optimised build (stripped by cpack) with Debian's
# hardening flags, reproducible: no build or source path in the programs, the
# time stamps of the last commit, fixed owners.
package() {  # [build dir]
  local dir=${1:-build-package} epoch
  epoch=$(source_date_epoch)
  local flags=(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get)
  local maps="-ffile-prefix-map=${SOURCE:-$ROOT}=. -ffile-prefix-map=$ROOT/$dir=build"
  SOURCE_DATE_EPOCH=$epoch configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEX_TESTS=OFF -DORVEX_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$(env "${flags[@]}" CXXFLAGS) $(env "${flags[@]}" CPPFLAGS) $maps" \
    -DCMAKE_EXE_LINKER_FLAGS="$(env "${flags[@]}" LDFLAGS)"
  rm -f "$ROOT/$dir"/orvex_*.deb
  (cd "$ROOT/$dir" && SOURCE_DATE_EPOCH=$epoch fakeroot cpack -G DEB >cpack.log 2>&1) ||
    { cat "$ROOT/$dir/cpack.log"; echo "cpack failed"; return 1; }
  DEB=$(ls "$ROOT/$dir"/orvex_*.deb)
  echo "package: $DEB"
}

# A second package from a copy of the sources in another directory, built in
# another build directory, must equal build-package's byte for byte.
check_reproducible() {
  local first=$DEB work=$ROOT/build-reproducible
  rm -rf "$work"
  mkdir -p "$work/source"
  tar -C "$ROOT" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/source" -xf -
  SOURCE=$work/source package build-reproducible/build
  if cmp "$first" "$DEB"; then
    echo "identical: $first and $DEB"
  else
    echo "$first and $DEB differ"
    return 1
  fi
}

# Man page lint messages that only say a page of this suite is not installed
# on this machine yet (the pages refer to each other).
OWN_PAGE_NOT_FOUND='referenced manual not found: Xr (diskmon|oxlist|oxconv) 1|outdated mandoc.db'
export OWN_PAGE_NOT_FOUND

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

cmd=${1:-help}
shift || true
case "$cmd" in
  help | -h | --help) usage ;;
  format) format "$@" ;;
  samples | test | build | bench | fuzz | package)
    setup
    case "$cmd" in
      samples) samples ;;
      test) run_tests ;;
      build) build ;;
      bench) bench ;;
      fuzz) fuzz "$@" ;;
      package) package ;;
    esac
    ;;
  *)
    echo "build.sh: unknown command '$cmd'" >&2
    echo "Try './build.sh help'." >&2
    exit 2
    ;;
esac
