#!/usr/bin/env bash
# Converter speed and memory: a 256 MiB raw program file into a container and
# the container back, each timed beside cp of the same bytes in the same run.
# Goal: at most 1.3 times cp in both directions, peak memory under 8 MiB.
# Usage: bench/convert.sh BUILDDIR      (RUNS=n and SIZE_MIB=n may be set)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILDDIR" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
OXCONV=$BUILD/oxconv/oxconv
PEAK=$BUILD/bench/convert_peak
RUNS=${RUNS:-7}
SIZE_MIB=${SIZE_MIB:-256}
[ -x "$OXCONV" ] || { echo "no $OXCONV: build first" >&2; exit 1; }

# Source, container and copies all lie in one directory, on one file system.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/oxconv-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export ORVEX_DRIVES="C=$WORK"

echo "making a ${SIZE_MIB} MiB raw program file in $WORK"
printf '\000\300' >game.prg  # load address $C000
head -c $((SIZE_MIB * 1024 * 1024 - 2)) /dev/urandom >>game.prg
"$OXCONV" game.prg game.ovx >/dev/null
"$OXCONV" game.ovx check.prg >/dev/null
cmp -s game.prg check.prg || { echo "round trip differs" >&2; exit 1; }
rm -f check.prg

# A byte copy: no clone of the extents, which would copy nothing.
CP="cp"
if cp --reflink=never game.prg probe.bin 2>/dev/null; then CP="cp --reflink=never"; fi
rm -f probe.bin

# name, prepare, command: prints the mean seconds.
declare -A MEAN
measure() {
  local name=$1 prepare=$2 command=$3
  if command -v hyperfine >/dev/null; then
    hyperfine --style none --warmup 1 --runs "$RUNS" --prepare "$prepare" --export-csv "$WORK/$name.csv" \
      "$command" >/dev/null
    MEAN[$name]=$(awk -F, 'NR == 2 { print $2 }' "$WORK/$name.csv")
  else
    local total=0 start end i
    eval "$prepare"
    eval "$command"  # warm-up
    for ((i = 0; i < RUNS; i++)); do
      eval "$prepare"
      start=$(date +%s.%N)
      eval "$command"
      end=$(date +%s.%N)
      total=$(awk -v t="$total" -v s="$start" -v e="$end" 'BEGIN { print t + e - s }')
    done
    MEAN[$name]=$(awk -v t="$total" -v n="$RUNS" 'BEGIN { print t / n }')
  fi
}

# Interleaved, so that both sides of each ratio see the same machine state.
measure cp "rm -f copy.bin" "$CP game.prg copy.bin"
measure to_container "rm -f out.ovx" "$OXCONV game.prg out.ovx >/dev/null"
measure to_raw "rm -f out.prg" "$OXCONV game.ovx out.prg >/dev/null"
measure cp_again "rm -f copy.bin" "$CP game.prg copy.bin"
CP_MEAN=$(awk -v a="${MEAN[cp]}" -v b="${MEAN[cp_again]}" 'BEGIN { print (a + b) / 2 }')

# Peak resident memory of one run each.
peak() {  # command... -> KiB
  if [ -x "$PEAK" ]; then
    "$PEAK" "$WORK/peak.txt" "$@" >/dev/null
    cat "$WORK/peak.txt"
  elif [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$WORK/peak.txt" "$@" >/dev/null
    cat "$WORK/peak.txt"
  else
    echo "?"
  fi
}
rm -f out.ovx out.prg
PEAK_TO_CONTAINER=$(peak "$OXCONV" game.prg out.ovx)
PEAK_TO_RAW=$(peak "$OXCONV" game.ovx out.prg)
PEAK_CP=$(peak $CP game.prg copy.bin)

report() {  # label, seconds, peak KiB
  awk -v label="$1" -v t="$2" -v c="$CP_MEAN" -v k="$3" \
    'BEGIN { printf "%-26s %8.3f s   %5.2f x cp   peak %6.2f MiB\n", label, t, t / c, k / 1024 }'
}
echo
echo "oxconv bench: ${SIZE_MIB} MiB, mean of $RUNS runs each ($(command -v hyperfine >/dev/null && echo hyperfine || echo date loop))"
awk -v a="${MEAN[cp]}" -v b="${MEAN[cp_again]}" -v k="$PEAK_CP" \
  'BEGIN { printf "%-26s %8.3f s   (runs: %.3f s, %.3f s)   peak %6.2f MiB\n", "cp", (a + b) / 2, a, b, k / 1024 }'
report "raw -> container" "${MEAN[to_container]}" "$PEAK_TO_CONTAINER"
report "container -> raw" "${MEAN[to_raw]}" "$PEAK_TO_RAW"
awk -v a="${MEAN[to_container]}" -v b="${MEAN[to_raw]}" -v c="$CP_MEAN" -v p="$PEAK_TO_CONTAINER" -v q="$PEAK_TO_RAW" \
  'BEGIN { ok = a / c <= 1.3 && b / c <= 1.3 && p < 8192 && q < 8192;
           print ok ? "goal met: at most 1.3 x cp, peak under 8 MiB" : "GOAL MISSED: at most 1.3 x cp, peak under 8 MiB" }'
