#!/usr/bin/env bash
# The picture of the disk monitor in the README, made from the real program:
# the sample collection as ./build.sh samples leaves it (scripts/demo.sh), the
# monitor run headless on it by tools/screen_grid with the keys in KEYS
# pressed, and its 80x25 grid rendered by ansilove in the PC's 8x16 font.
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

# Down three times to COLOURS.PRG, T tags it and moves the cursor on to DEMO
# (the README names these keys).
KEYS=(DOWN DOWN DOWN T)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SAMPLES=$WORK/samples
bash "$ROOT/scripts/demo.sh" "$BUILD" "$SAMPLES" >"$WORK/demo.log" 2>&1 ||
  { cat "$WORK/demo.log" >&2; exit 1; }
"$GRID_TOOL" "$SAMPLES" "$WORK/diskmon.bin" "$WORK/diskmon.grid.txt" "${KEYS[@]}"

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
