#!/usr/bin/env bash
# Runs the suite on its own sample collection:
#   1. makes the samples in BUILDDIR/samples (containers in its C64 directory),
#   2. converts every raw sample into a container in C64,
#   3. converts every container in C64 back into a raw file in C64/raw,
#      and checks that the programs came back byte for byte.
# Drive C: is the samples directory (ORVEX_DRIVES), so $HOME is never touched.
# Usage: scripts/demo.sh BUILDDIR [SAMPLESDIR]   (SAMPLESDIR: instead of BUILDDIR/samples,
#                                                  as scripts/screenshot.sh uses it)
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILDDIR [SAMPLESDIR]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
SCRIPTS=$(cd "$(dirname "$0")" && pwd)
SAMPLES=${2:-$BUILD/samples}
OXCONV=$BUILD/oxconv/oxconv

[ -x "$OXCONV" ] || { echo "no $OXCONV: build first" >&2; exit 1; }

rm -rf "$SAMPLES"
bash "$SCRIPTS/make-samples.sh" "$SAMPLES"
mkdir -p "$SAMPLES/C64/raw"
cd "$SAMPLES"
export ORVEX_DRIVES="C=$SAMPLES"

step() { printf '\n== %s\n' "$*"; }

# oxconv with its messages, run in drive C:'s root.
oxconv() {
  echo "\$ oxconv $*"
  "$OXCONV" "$@"
}

step "raw files and tape images into containers (C:\\C64)"
oxconv hello.prg C64/hello.ovx '/N:"HELLO WORLD"'
oxconv colours.prg C64/colours.ovx
oxconv readme.txt C64/readme.ovx /n:readme
oxconv games.t64 C64/games.ovx
oxconv demo.t64 C64/demo.ovx
echo '$ echo "Border Code" | oxconv border.prg C64/border2.ovx /N'
echo "Border Code" | "$OXCONV" border.prg C64/border2.ovx /N
echo

step "the containers in C:\\C64"
# The extended name (16 bytes at offset 31) and the data length (offset 7).
for box in C64/*.ovx; do
  name=$(dd if="$box" bs=1 skip=31 count=16 status=none | tr -d '\000')
  length=$(od -An -t d4 -j 7 -N 4 "$box" | tr -d ' ')
  printf '%-18s "%s", %s data bytes\n' "$box" "$name" "$length"
done

step "containers back into raw files (C:\\C64\\RAW)"
for box in C64/*.ovx; do
  name=$(basename "$box" .ovx)
  oxconv "$box" "C64/raw/$name.prg"
done

step "round trips"
check_same() {  # original, converted back
  if cmp -s "$1" "$2"; then
    echo "same bytes: $1 and $2"
  else
    echo "DIFFERENT: $1 and $2" >&2
    exit 1
  fi
}
check_same hello.prg C64/raw/hello.prg
check_same colours.prg C64/raw/colours.prg
check_same readme.txt C64/raw/readme.prg
check_same hello.prg C64/raw/games.prg
check_same colours.prg C64/raw/demo.prg
check_same border.prg C64/raw/border2.prg
check_same border.prg C64/raw/border.prg
check_same hello.prg C64/raw/locked.prg

step "a disk image: every file into containers (C:\\C64\\DISK), and its own directory"
if command -v cc1541 >/dev/null; then
  mkdir -p C64/disk
  cc1541 -q -n "orvex samples" -f hello -w hello.prg -f colours -w colours.prg -T SEQ -f readme -w readme.txt samples.d64
  echo "\$ oxlist --inside samples.d64"
  "$BUILD/oxlist/oxlist" --inside samples.d64 | tr -d '\r'
  oxconv --all-entries samples.d64 C64/disk
  for pair in hello.prg:HELLO colours.prg:COLOURS readme.txt:README; do
    tail -c +255 "C64/disk/${pair#*:}.OVX" >"C64/raw/${pair#*:}.disk"
    check_same "${pair%%:*}" "C64/raw/${pair#*:}.disk"
  done
else
  echo "(cc1541 is not installed: skipped)"
fi

step "done: the collection is in $SAMPLES"
ls -l "$SAMPLES" "$SAMPLES/C64"

# Last, the disk monitor on the collection: drive C: is the samples directory,
# so it starts in its C64 directory. Only on a terminal; ESC ends it.
DISKMON=$BUILD/diskmon/diskmon
if [ -x "$DISKMON" ]; then
  if [ -t 0 ] && [ -t 1 ]; then
    step "diskmon on C:\\C64 (ESC quits)"
    "$DISKMON"
  else
    step "to browse the collection: $DISKMON $SAMPLES/C64"
  fi
fi
