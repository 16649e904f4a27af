#!/usr/bin/env bash
# The picture of the disk monitor in the README, made from the real program:
# the sample collection (make-samples.sh, its raw programs and tapes converted
# into C64), the monitor run headless on it by tools/screen_grid, and its
# 80x25 grid rendered by ansilove in the PC's 8x16 font.
#   scripts/screenshot.sh BUILDDIR           writes docs/diskmon.png and docs/diskmon.grid.txt
#   scripts/screenshot.sh --check BUILDDIR   fails when the monitor no longer draws
#                                            what docs/diskmon.grid.txt (and the picture) shows
set -euo pipefail

check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi
if [ $# -ne 1 ]; then
  echo "usage: $0 [--check] BUILDDIR" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
GRID_TOOL=$BUILD/tools/screen_grid
OXCONV=$BUILD/oxconv/oxconv
GOLDEN=$ROOT/docs/diskmon.grid.txt
PICTURE=$ROOT/docs/diskmon.png
for tool in "$GRID_TOOL" "$OXCONV"; do
  [ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SAMPLES=$WORK/samples
bash "$ROOT/scripts/make-samples.sh" "$SAMPLES" >/dev/null
(
  cd "$SAMPLES"
  export ORVEX_DRIVES="C=$SAMPLES"
  for source in hello.prg colours.prg games.t64 demo.t64; do
    "$OXCONV" "$source" "C64/${source%.*}.ovx" >/dev/null
  done
)

# Entry 2 tagged, the cursor on entry 3.
"$GRID_TOOL" "$SAMPLES" "$WORK/diskmon.bin" "$WORK/diskmon.grid.txt" DOWN T

if $check; then
  if ! diff -u "$GOLDEN" "$WORK/diskmon.grid.txt"; then
    echo "The disk monitor no longer draws what docs/diskmon.png shows;" >&2
    echo "if the change is meant, run scripts/screenshot.sh BUILDDIR and commit docs/." >&2
    exit 1
  fi
  echo "docs/diskmon.png matches the disk monitor's screen"
  exit 0
fi

mkdir -p "$ROOT/docs"
ansilove -q -t bin -c 80 -f 80x25 -R 2 -o "$PICTURE" "$WORK/diskmon.bin"
cp "$WORK/diskmon.grid.txt" "$GOLDEN"
echo "wrote $PICTURE and $GOLDEN"
