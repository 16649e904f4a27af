#!/usr/bin/env bash
# Replacing a large file, on ext4, whose rename over an existing file starts
# the writeback of the new data itself (auto_da_alloc) unless it is started
# before (bench/lib.bash rows):
#   the span from the hidden link to the end of the rename over the old file,
#     timed inside the converter (writer hook time-name), beside the writer
#     that leaves the writeback to the rename (hook no-writeback): at most 1 ms;
#   the whole replace beside that writer: at most 1.1 x;
#   the hidden copies (.out.ovx.XXXXXX) left after 100 SIGKILLs at random
#     moments of a replace, beside that writer: none.
# Usage: bench/replace.sh BUILDDIR      (RUNS=n, SIZE_MIB=n and KILLS=n may be set)
set -euo pipefail
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
bench_setup "${1:?usage: bench/replace.sh BUILDDIR}"
RUNS=${RUNS:-9}
SIZE_MIB=${SIZE_MIB:-200}
KILLS=${KILLS:-100}
[ -x "$OXCONV" ] || { echo "no $OXCONV: build first" >&2; exit 1; }
unset ORVEX_TEST_WRITER

WORK=$(mktemp -d "${TMPDIR:-/tmp}/oxconv-replace.XXXXXX")
MOUNTED=""
cleanup() {
  cd /
  if [ -n "$MOUNTED" ]; then umount "$MOUNTED" || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fs_type() { df -T "$1" | awk 'NR == 2 { print $2 }'; }
PLACE=$WORK
if [ "$(fs_type "$WORK")" != ext4 ]; then
  # The window lies in ext4's rename: measured on an ext4 image where the scratch is not one.
  if [ "$(id -u)" = 0 ] && truncate -s 1G "$WORK/ext4.img" && mkfs.ext4 -q "$WORK/ext4.img" &&
    mkdir "$WORK/mnt" && mount -o loop "$WORK/ext4.img" "$WORK/mnt"; then
    MOUNTED=$WORK/mnt
    PLACE=$WORK/mnt
  else
    echo "replace: $(fs_type "$WORK") in $WORK and no ext4 image could be mounted: measured on what there is"
  fi
fi
cd "$PLACE"
export ORVEX_DRIVES="D=$PLACE"
echo "replace: ${SIZE_MIB} MiB in $PLACE ($(fs_type .))"
printf '\000\300' >big.prg
head -c $((SIZE_MIB * 1024 * 1024 - 2)) /dev/urandom >>big.prg
"$OXCONV" big.prg out.ovx >/dev/null
cp out.ovx ref.ovx

# The span the hook reports, in seconds: WRITER-HOOK DESTINATION
span() {
  ORVEX_TEST_WRITER=$1 "$OXCONV" big.prg "$2" 2>&1 >/dev/null |
    awk '/^orvex-writer: link to renamed/ { printf "%.9f\n", $5 / 1e9; found = 1 } END { exit !found }'
}
read -r ours ref ratio < <(bench_turns "$RUNS" "span time-name out.ovx" "span time-name,no-writeback ref.ovx")
bench_row "hidden name lives, ${SIZE_MIB} MiB replace" "$(bench_ms "$ours")" \
  "rename starts it $(bench_ms "$ref")" "$(awk -v s="$ours" 'BEGIN { printf "%.3f", s * 1000 }')" "<=" 1 " ms"

read -r ours ref ratio < <(bench_time "$RUNS" -- "$OXCONV" big.prg out.ovx -- \
  env ORVEX_TEST_WRITER=no-writeback "$OXCONV" big.prg ref.ovx)
bench_row "${SIZE_MIB} MiB replace, total" "$(bench_ms "$ours")" "rename starts it $(bench_ms "$ref")" "$ratio" \
  "<=" 1.1 x
run_time=$ours

# Hidden copies left by KILLS SIGKILLs, each at a random moment of one
# replace (uniform over the time a replace takes): WRITER-HOOK -> count
hidden_after_kills() {
  local hook=$1 left=0 i pid pause
  for ((i = 0; i < KILLS; i++)); do
    pause=$(awk -v t="$run_time" -v seed="$RANDOM$i" 'BEGIN { srand(seed); printf "%.4f", rand() * t }')
    ORVEX_TEST_WRITER=$hook "$OXCONV" big.prg out.ovx >/dev/null 2>&1 &
    pid=$!
    sleep "$pause"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for f in .out.ovx.??????; do
      [ -e "$f" ] || continue
      left=$((left + 1))
      rm -f "$f"
    done
  done
  echo "$left"
}
ours=$(hidden_after_kills "")
ref=$(hidden_after_kills no-writeback)
bench_row "hidden copies after $KILLS SIGKILLs" "$ours" "rename starts it $ref" "$ours" "==" 0 ""
