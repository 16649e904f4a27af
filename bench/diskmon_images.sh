#!/usr/bin/env bash
# The disk monitor's library, headless, on a full D64 (144 files by cc1541):
#   opening and listing the image, against listing a host directory of the
#   same 144 files as containers (oxconv --all-entries)     goal 1.2 x
#   the viewer's first screen of a 38 KiB BASIC program        goal 20 ms
#   "D" on one file of the full D64 (checked, rewritten whole)  goal 20 ms
#   "C" of all 144 files, against oxconv --all-entries of the
#   image as a whole process                                   goal 1.2 x
# Usage: bench/diskmon_images.sh BUILDDIR      (RUNS=n may be set; default 31)
set -euo pipefail
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
bench_setup "${1:?usage: bench/diskmon_images.sh BUILDDIR}"
RUNS=${RUNS:-31}
TOOL=$BENCH_BUILD/bench/diskmon_images_bench
[ -x "$TOOL" ] || { echo "no $TOOL: build first" >&2; exit 1; }
command -v cc1541 >/dev/null || { echo "needs cc1541 (apt-get install cc1541)" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/diskmon-images-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export ORVEX_DRIVES="C=$WORK" HOME="$WORK"

mkdir files CONT
args=()
for i in $(seq 0 143); do
  f=files/f$i.prg
  printf '\001\010' >"$f"
  head -c $(( (i % 4) * 254 + 100 )) /dev/urandom >>"$f"
  args+=(-f "f$i" -w "$f")
done
cc1541 -q "${args[@]}" FULL.D64
"$OXCONV" --all-entries FULL.D64 CONT >/dev/null
# A BASIC program of 38 KiB, listed by the viewer: keywords, strings, codes.
awk 'BEGIN { for (n = 1; n <= 757; ++n)
  printf "%d print \"{clr}{rvs on}hello world\";a$;b%%:poke 53280,%d:if a<b then goto 10\n", n * 10, n % 16 }' \
  >files/big.txt
"$OXCONV" --from-text files/big.txt BIG.OVX '/N:BIG' >/dev/null
sleep 1
cat FULL.D64 CONT/* >/dev/null

read -r image host ratio < <("$TOOL" list "$RUNS" FULL.D64 '\CONT')
bench_row "diskmon, list a D64 of 144 files" "$(bench_ms "$image")" "host dir $(bench_ms "$host")" "$ratio" "<=" 1.2 x
read -r first < <("$TOOL" view "$RUNS" BIG.OVX)
ms=$(awk -v s="$first" 'BEGIN { printf "%.2f", s * 1000 }')
bench_row "diskmon, viewer's first screen, 38 KiB BASIC" "$ms ms" "-" "$ms" "<=" 20 " ms"
mkdir copies
cp FULL.D64 copies/
cd copies
read -r copied whole ratio < <(ORVEX_DRIVES="C=$WORK/copies" "$TOOL" copy "$RUNS" FULL.D64 OUT "$OXCONV")
bench_row "diskmon, C of 144 files of a D64" "$(bench_ms "$copied")" "oxconv --all-entries $(bench_ms "$whole")" \
  "$ratio" "<=" 1.2 x
cd "$WORK"
mkdir scratch
cp FULL.D64 scratch/
read -r scratched < <(cd scratch && ORVEX_DRIVES="C=$WORK/scratch" "$TOOL" scratch "$RUNS" FULL.D64)
ms=$(awk -v s="$scratched" 'BEGIN { printf "%.2f", s * 1000 }')
bench_row "diskmon, D on one file of a full D64" "$ms ms" "-" "$ms" "<=" 20 " ms"
