#!/usr/bin/env bash
# Writing images, whole processes in turns (bench/lib.bash):
#   144 containers into a new D64 by `oxconv --to-image`, beside cbmconvert
#     writing the same files into a new D64 (-D4) (goal: at most 1.1 x);
#   30 containers into a new T64, beside the suite's own D64 write of the
#     same 30 (goal: at most 1.1 x).
# Usage: bench/to_image.sh BUILDDIR      (RUNS=n may be set; default 31)
set -euo pipefail
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
bench_setup "${1:?usage: bench/to_image.sh BUILDDIR}"
RUNS=${RUNS:-31}
[ -x "$OXCONV" ] || { echo "no $OXCONV: build first" >&2; exit 1; }
command -v cbmconvert >/dev/null || { echo "needs cbmconvert (apt-get install cbmconvert)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/to-image-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export ORVEX_DRIVES="C=$WORK" HOME="$WORK"

# 144 files of 1 to 4 blocks: the whole directory track of a 1541 disk.
raw=()
containers=()
for i in $(seq 0 143); do
  printf '\001\010' >"f$i.prg"
  head -c $(((i % 4) * 254 + 100)) /dev/urandom >>"f$i.prg"
  "$OXCONV" "f$i.prg" "F$i.OVX" "/N:f$i" >/dev/null
  raw+=("f$i.prg")
  containers+=("F$i.OVX")
done
tape=("${containers[@]:0:30}")

# Both sides must hold the same files before they are timed.
"$OXCONV" --to-image ours.d64 "${containers[@]}" >/dev/null
cbmconvert -v0 -D4 theirs.d64 "${raw[@]}"
mkdir a b
(cd a && cbmconvert -v0 -N -d ../ours.d64)
(cd b && cbmconvert -v0 -N -d ../theirs.d64)
diff -r a b >/dev/null || { echo "the two D64s hold different files" >&2; exit 1; }
rm -f ours.d64 theirs.d64

read -r ours ref ratio < <(bench_time "$RUNS" -a "rm -f ours.d64" -b "rm -f theirs.d64" \
  -- "$OXCONV" --to-image ours.d64 "${containers[@]}" -- cbmconvert -v0 -D4 theirs.d64 "${raw[@]}")
bench_row "144 containers -> new D64" "$(bench_ms "$ours")" "cbmconvert $(bench_ms "$ref")" "$ratio" "<=" 1.1 x

read -r ours ref ratio < <(bench_time "$RUNS" -a "rm -f ours.t64" -b "rm -f ours.d64" \
  -- "$OXCONV" --to-image ours.t64 "${tape[@]}" -- "$OXCONV" --to-image ours.d64 "${tape[@]}")
bench_row "30 containers -> new T64" "$(bench_ms "$ours")" "same -> D64 $(bench_ms "$ref")" "$ratio" "<=" 1.1 x
