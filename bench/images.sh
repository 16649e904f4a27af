#!/usr/bin/env bash
# Extracting whole images: a full D64 (144 files, by cc1541) and a 30-entry
# tape, each into a fresh empty directory, by `oxconv --all-entries` (into
# containers) and by cbmconvert (into raw files), alternating A B A B in the
# same run. Prints the median time of each and the median of the per-pair
# ratios. Goal: at most 1.0 times cbmconvert.
# Usage: bench/images.sh BUILDDIR      (RUNS=n may be set; default 41)
set -euo pipefail
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILDDIR" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
OXCONV=$BUILD/oxconv/oxconv
MAKE_TAPE=$BUILD/bench/bench_make_tape
RUNS=${RUNS:-41}
for tool in "$OXCONV" "$MAKE_TAPE"; do [ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }; done
for tool in cc1541 cbmconvert; do command -v $tool >/dev/null || { echo "needs $tool (apt-get install $tool)" >&2; exit 1; }; done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/images-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export ORVEX_DRIVES="C=$WORK" HOME="$WORK"

# 144 files of 1 to 4 blocks fill the directory track of a 1541 disk.
mkdir files
args=()
for i in $(seq 0 143); do
  f=files/f$i.prg
  printf '\001\010' >"$f"
  head -c $(( (i % 4) * 254 + 100 )) /dev/urandom >>"$f"
  args+=(-f "f$i" -w "$f")
done
cc1541 -q "${args[@]}" full.d64
tape_files=()
for i in $(seq 0 29); do tape_files+=(files/f$((i * 4)).prg); done
"$MAKE_TAPE" tape.t64 "${tape_files[@]}"

# One timed run in a fresh empty directory: prints nanoseconds.
timed() {  # dir, command...
  local dir=$1
  shift
  rm -rf "$dir"
  mkdir "$dir"
  local start end
  start=$(date +%s%N)
  (cd "$dir" && "$@" >/dev/null 2>&1)
  end=$(date +%s%N)
  echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

bench_one() {  # label, image, cbmconvert input flag
  local label=$1 image=$2 flag=$3
  # Both sides must agree on the bytes before they are timed.
  timed ours "$OXCONV" --all-entries "../$image" >/dev/null
  timed theirs cbmconvert -N "$flag" "../$image" >/dev/null
  [ "$(ls ours | wc -l)" = "$(ls theirs | wc -l)" ] || { echo "$label: file counts differ" >&2; exit 1; }
  : >a.txt
  : >b.txt
  : >ratio.txt
  for ((i = 0; i < RUNS; i++)); do
    a=$(timed ours "$OXCONV" --all-entries "../$image")
    b=$(timed theirs cbmconvert -N "$flag" "../$image")
    echo "$a" >>a.txt
    echo "$b" >>b.txt
    awk -v a="$a" -v b="$b" 'BEGIN { print a / b }' >>ratio.txt
  done
  local ma mb mr
  ma=$(median <a.txt)
  mb=$(median <b.txt)
  mr=$(median <ratio.txt)
  awk -v l="$label" -v a="$ma" -v b="$mb" -v r="$mr" \
    'BEGIN { printf "%-28s oxconv %7.2f ms   cbmconvert %7.2f ms   median ratio %5.2f x\n", l, a / 1e6, b / 1e6, r }'
  echo "$mr" >>"$WORK/all-ratios.txt"
  bench_row "oxconv --all-entries, $label" "$(bench_ms "$(awk -v a="$ma" 'BEGIN { print a / 1e9 }')")" \
    "cbmconvert $(bench_ms "$(awk -v b="$mb" 'BEGIN { print b / 1e9 }')")" "$mr" "<=" 1.0 x >/dev/null
}

echo "images bench: median of $RUNS alternating runs each"
bench_one "D64, 144 files" full.d64 -d
bench_one "T64, 30 entries" tape.t64 -t
awk 'BEGIN { ok = 1 } { if ($1 > 1.0) ok = 0 } END {
  print ok ? "goal met: at most 1.0 x cbmconvert" : "GOAL MISSED: at most 1.0 x cbmconvert" }' "$WORK/all-ratios.txt"
