#!/usr/bin/env bash
# Starts diskmon on directories of 1009 and 10,000 containers, pages to the end
# and quits, beside a minimal ncursesw lister of the same directory, in the
# same run. Goal: diskmon at most 1.5 times the minimal program, and a cost
# that grows no faster than N log N.
#   bench/diskmon.sh BUILDDIR [RUNS]
set -euo pipefail
BUILD=$(cd "${1:?usage: bench/diskmon.sh BUILDDIR [RUNS]}" && pwd)
RUNS=${2:-9}
cmake --build "$BUILD" --target diskmon minimal_curses_list diskmon_bench_tool -j 8 >"$BUILD/bench-diskmon-build.log" 2>&1 ||
  { tail -n 40 "$BUILD/bench-diskmon-build.log"; exit 1; }
DISKMON=$BUILD/diskmon/diskmon
MINIMAL=$BUILD/bench/minimal_curses_list
TOOL=$BUILD/bench/diskmon_bench_tool

WORK=$(mktemp -d "${TMPDIR:-/tmp}/diskmon-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs both programs RUNS times, taking turns so that both see the same
# machine, and prints the median seconds of each: "diskmon minimal".
measure() {  # drive, pages
  local drive=$1 pages=$2 ours=() theirs=()
  for _ in $(seq "$RUNS"); do
    ours+=("$(ORVEX_DRIVES="C=$drive" "$TOOL" run "ESC-Quit" "$pages" "$DISKMON")")
    theirs+=("$("$TOOL" run "ESC-Quit" "$pages" "$MINIMAL" "$drive/C64")")
  done
  echo "$(printf '%s\n' "${ours[@]}" | median) $(printf '%s\n' "${theirs[@]}" | median)"
}

# Two runs per size: start and quit at once (the scan and the first screen),
# and start, page to the end, quit (the whole task, held to the 1.5 goal).
printf '%8s %-22s %10s %10s %7s\n' entries run "diskmon s" "minimal s" ratio
for n in 1009 10000; do
  drive=$WORK/drive$n
  "$TOOL" make "$drive/C64" "$n"
  # Warm the cache once, so both programs read the same cached directory.
  cat "$drive"/C64/* >/dev/null
  # Ten entries a page: enough Page Downs to reach the last page from entry 1.
  for pages in 0 $(((n + 1) / 10 + 1)); do
    read -r ours theirs < <(measure "$drive" "$pages")
    if [ "$pages" -eq 0 ]; then what="start, quit"; else what="start, $pages PgDn, quit"; fi
    awk -v n="$n" -v w="$what" -v a="$ours" -v b="$theirs" \
      'BEGIN { printf "%8d %-22s %10.4f %10.4f %7.2f\n", n, w, a, b, a / b }'
  done
done
