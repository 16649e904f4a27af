#!/usr/bin/env bash
# The converter beside its references, in turns (bench/lib.bash):
#   a 256 MiB raw program file into a container and back, beside
#     `cp --reflink=never` of the same bytes (goal: at most 1.05 x) and their
#     peak resident memory (goal: under 4 MiB);
#   one small conversion, beside cbmconvert making a PC64 file of it (1.1 x);
#   the same call less an empty C++ program's start on the same runtime
#     (bench/empty_program.cpp), beside cbmconvert's whole call, both timed by
#     hyperfine (1.2 x);
#   1,000 small conversions `oxconv ../small/pN.prg out/pN.ovx`, one process
#     each from a shell loop pinned to one CPU, beside the same loop of
#     cbmconvert, median of 5 rounds (1.5 x).
# Usage: bench/convert.sh BUILDDIR      (RUNS=n, SIZE_MIB=n, LOOP_ROUNDS=n,
#        HYPERFINE_RUNS=n and BENCH_CPU=n may be set)
set -euo pipefail
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
bench_setup "${1:?usage: bench/convert.sh BUILDDIR}"
PEAK=$BENCH_BUILD/bench/convert_peak
RUNS=${RUNS:-9}
SIZE_MIB=${SIZE_MIB:-256}
[ -x "$OXCONV" ] || { echo "no $OXCONV: build first" >&2; exit 1; }

# Everything lies in one directory, on one file system, which is a drive.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/oxconv-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export ORVEX_DRIVES="D=$WORK"

echo "converter: ${SIZE_MIB} MiB in $WORK ($(df -T . | awk 'NR == 2 { print $2 }'))"
printf '\000\300' >game.prg  # load address $C000
head -c $((SIZE_MIB * 1024 * 1024 - 2)) /dev/urandom >>game.prg
"$OXCONV" game.prg game.ovx >/dev/null
"$OXCONV" game.ovx check.prg >/dev/null
cmp -s game.prg check.prg || { echo "round trip differs" >&2; exit 1; }
rm -f check.prg
CP=(cp)
if cp --reflink=never game.prg probe.bin 2>/dev/null; then CP=(cp --reflink=never); fi
rm -f probe.bin

read -r ours ref ratio < <(bench_time "$RUNS" -a "rm -f out.ovx" -b "rm -f copy.bin" \
  -- "$OXCONV" game.prg out.ovx -- "${CP[@]}" game.prg copy.bin)
bench_row "${SIZE_MIB} MiB raw -> container" "$(bench_ms "$ours")" "cp $(bench_ms "$ref")" "$ratio" "<=" 1.05 x
read -r ours ref ratio < <(bench_time "$RUNS" -a "rm -f out.prg" -b "rm -f copy.bin" \
  -- "$OXCONV" game.ovx out.prg -- "${CP[@]}" game.ovx copy.bin)
bench_row "${SIZE_MIB} MiB container -> raw" "$(bench_ms "$ours")" "cp $(bench_ms "$ref")" "$ratio" "<=" 1.05 x

peak() {  # command... -> KiB
  "$PEAK" "$WORK/peak.txt" "$@" >/dev/null
  cat "$WORK/peak.txt"
}
rm -f out.ovx out.prg copy.bin
cp_peak=$(peak "${CP[@]}" game.prg copy.bin)
bench_row "peak memory, raw -> container" "$(peak "$OXCONV" game.prg out.ovx) KiB" "cp $cp_peak KiB" \
  "$(cat "$WORK/peak.txt")" "<" 4096 " KiB"
bench_row "peak memory, container -> raw" "$(peak "$OXCONV" game.ovx out.prg) KiB" "cp $cp_peak KiB" \
  "$(cat "$WORK/peak.txt")" "<" 4096 " KiB"
rm -f game.prg game.ovx out.ovx out.prg copy.bin

command -v cbmconvert >/dev/null || { echo "converter: cbmconvert is not installed, small conversions skipped"; exit 0; }

# Small programs in a settled directory (names older than the cache's trust
# window), as a user's collection is.
mkdir -p small ours/out theirs
data=$(printf 'A%.0s' $(seq 2000))
for i in $(seq 1000); do printf '\001\010%s' "$data" >"small/p$i.prg"; done
sleep 3
# The small conversions run on one CPU, so that no move between CPUs counts.
CPU=${BENCH_CPU:-$(($(nproc) - 1))}
PIN=(taskset -c "$CPU")
# cbmconvert writes into the working directory: give it its own.
cd theirs
read -r ours ref ratio < <(bench_time $((RUNS * 5)) -a "rm -f ../ours/out/one.ovx" -b "rm -f ./*.p0*" \
  -- "$OXCONV" ../small/p1.prg ../ours/out/one.ovx -- cbmconvert -v0 -P -n ../small/p1.prg)
bench_row "one small conversion" "$(bench_ms "$ours")" "cbmconvert $(bench_ms "$ref")" "$ratio" "<=" 1.1 x

EMPTY=$BENCH_BUILD/bench/oxlist_empty_program
if command -v hyperfine >/dev/null && [ -x "$EMPTY" ]; then
  cd "$WORK/ours"
  runs=${HYPERFINE_RUNS:-50}
  "${PIN[@]}" hyperfine -N --style none --warmup 5 --runs "$runs" --export-csv "$WORK/one.csv" \
    --prepare "rm -f out/one.ovx" "$OXCONV ../small/p1.prg out/one.ovx" \
    --prepare "true" "$EMPTY" \
    --prepare "rm -f p1.p00" "cbmconvert -v0 -P -n ../small/p1.prg" >/dev/null
  # Medians, in seconds: ours, the empty program's, cbmconvert's.
  read -r one empty theirs < <(awk -F, 'NR > 1 { m[NR - 1] = $4 } END { print m[1], m[2], m[3] }' "$WORK/one.csv")
  own=$(awk -v a="$one" -v b="$empty" 'BEGIN { printf "%.6f", a - b }')
  bench_row "one small conversion, own part" \
    "$(bench_ms "$own") ($(bench_ms "$one") - $(bench_ms "$empty"))" "cbmconvert $(bench_ms "$theirs")" \
    "$(awk -v a="$own" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }')" "<=" 1.2 x
  rm -f p1.p00 out/one.ovx
else
  echo "converter: hyperfine or $EMPTY missing, the own part of one call is skipped"
fi

cat >"$WORK/loop.sh" <<'LOOP'
# $1: "ours" or "theirs", $2: oxconv
cd "$(dirname "$0")/$1"
if [ "$1" = ours ]; then
  for i in $(seq 1000); do "$2" "../small/p$i.prg" "out/p$i.ovx"; done
else
  for i in $(seq 1000); do cbmconvert -v0 -P -n "../small/p$i.prg"; done
fi
LOOP
read -r ours ref ratio < <(bench_time "${LOOP_ROUNDS:-5}" -a "rm -f $WORK/ours/out/*" -b "rm -f $WORK/theirs/*" \
  -- "${PIN[@]}" bash "$WORK/loop.sh" ours "$OXCONV" -- "${PIN[@]}" bash "$WORK/loop.sh" theirs)
bench_row "1,000 small conversions, one call each" "$(bench_ms "$ours")" "cbmconvert $(bench_ms "$ref")" "$ratio" "<=" 1.5 x
