#!/usr/bin/env bash
# diskmon on a pseudo terminal beside the minimal ncursesw list
# (bench/minimal_curses_list.cpp) of the same directory, in turns (bench/lib.bash):
#   start to first idle (screen shown, waiting for a key)      goal 1.1 x
#   start, first screen, ESC, end, with ESCDELAY=25 for both   goal 1.2 x
#   start, 60 Page Down, Home, ESC, end                        goal 1.2 x
# on a directory of 1,009 containers, and the whole paging of 10,000 (1.5 x).
#   bench/diskmon.sh BUILDDIR [RUNS]
set -euo pipefail
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
bench_setup "${1:?usage: bench/diskmon.sh BUILDDIR [RUNS]}"
RUNS=${2:-15}
MINIMAL=$BENCH_BUILD/bench/minimal_curses_list
TOOL=$BENCH_BUILD/bench/diskmon_bench_tool

WORK=$(mktemp -d "${TMPDIR:-/tmp}/diskmon-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export TERM=xterm

row() {  # work, goal, tool arguments for ours, for the minimal list
  local work=$1 goal=$2 ours ref ratio
  read -r ours ref ratio < <(bench_turns "$RUNS" "$3" "$4")
  bench_row "diskmon, $work" "$(bench_ms "$ours")" "minimal list $(bench_ms "$ref")" "$ratio" "<=" "$goal" x
}

for n in 1009 10000; do
  drive=$WORK/drive$n
  "$TOOL" make "$drive/C64" "$n"
  sleep 3  # settled, as a collection is
  cat "$drive"/C64/* >/dev/null
  ours="env ORVEX_DRIVES=C=$drive $TOOL"
  if [ "$n" -eq 1009 ]; then
    row "start to first idle" 1.1 "$ours idle ESC-Quit $DISKMON" "$TOOL idle ESC-Quit $MINIMAL $drive/C64"
    row "start, ESC, end (ESCDELAY=25)" 1.2 "ESCDELAY=25 $ours run ESC-Quit 0 $DISKMON" \
      "ESCDELAY=25 $TOOL run ESC-Quit 0 $MINIMAL $drive/C64"
    row "start, 60 PgDn, Home, ESC" 1.2 "$ours run ESC-Quit 60 $DISKMON" "$TOOL run ESC-Quit 60 $MINIMAL $drive/C64"
  else
    pages=$(((n + 1) / 10 + 1))
    row "$n entries, $pages PgDn to the end" 1.5 "$ours run ESC-Quit $pages $DISKMON" \
      "$TOOL run ESC-Quit $pages $MINIMAL $drive/C64"
  fi
done
