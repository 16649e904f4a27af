#!/usr/bin/env bash
# "^T" and "^D" in diskmon on a directory of 20,000 containers with long host
# names (aliases of one family), under tmux at 80x25, beside
# `rm -f -- FILES...` of the same files in the same directory, taking turns
# (A B A B ...). diskmon is timed from the "^D" until the emptied list is on
# the screen. Goal: diskmon within 2 times rm.
#   bench/mass_delete.sh BUILDDIR [RUNS] [COUNT]
set -euo pipefail
BUILD=$(cd "${1:?usage: bench/mass_delete.sh BUILDDIR [RUNS] [COUNT]}" && pwd)
RUNS=${2:-5}
COUNT=${3:-20000}
cmake --build "$BUILD" --target diskmon diskmon_bench_tool -j 6 >"$BUILD/bench-mass-delete-build.log" 2>&1 ||
  { tail -n 40 "$BUILD/bench-mass-delete-build.log"; exit 1; }
DISKMON=$BUILD/diskmon/diskmon
TOOL=$BUILD/bench/diskmon_bench_tool
export LC_ALL=C.UTF-8  # the screen rows are UTF-8: one box character is one "."
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mass-delete-XXXXXX")
SOCKET=$WORK/tmux.socket
trap 'tmux -S "$SOCKET" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT
HOMEDIR=$WORK/home
DIR=$HOMEDIR/C64
[ "$(stat -f -c %T "$WORK")" = ext2/ext3 ] || echo "note: $WORK is not on ext4 ($(stat -f -c %T "$WORK"))" >&2

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.4f", ns / 1e9 }'; }
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

fresh_directory() {
  rm -rf "$DIR"
  "$TOOL" make-long "$DIR" "$COUNT"
  sync
}

time_rm() {
  fresh_directory
  local start end
  (
    cd "$DIR"
    local files=(*)
    start=$(now)
    rm -f -- "${files[@]}"
    end=$(now)
    echo $((end - start))
  )
}

screen_row() { tmux -S "$SOCKET" capture-pane -p -t bench | sed -n "$1p"; }

# Waits (polling every few milliseconds, at most 300 s) until row $1 matches the extended regular expression $2.
wait_row() {
  local deadline=$(($(date +%s) + 300))
  until screen_row "$1" | grep -qE -- "$2"; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "timed out waiting for row $1" >&2; tmux -S "$SOCKET" capture-pane -p -t bench >&2; exit 1; }
    sleep 0.003
  done
}

time_diskmon() {
  fresh_directory
  tmux -S "$SOCKET" new-session -d -s bench -x 80 -y 25 \
    "env HOME='$HOMEDIR' ORVEX_DRIVES= '$DISKMON'; tmux -S '$SOCKET' wait-for -S bench-done"
  wait_row 3 'GAME 00001'
  tmux -S "$SOCKET" send-keys -t bench C-t
  wait_row 3 '^. X '
  local start end
  start=$(now)
  tmux -S "$SOCKET" send-keys -t bench C-d
  # Done when the list holds nothing but "..".
  wait_row 3 '^. {34}.'
  end=$(now)
  tmux -S "$SOCKET" send-keys -t bench Escape
  tmux -S "$SOCKET" wait-for bench-done
  [ -z "$(ls -A "$DIR")" ] || { echo "diskmon left files behind" >&2; exit 1; }
  echo $((end - start))
}

ours=() theirs=() ratios=()
for run in $(seq "$RUNS"); do
  a=$(time_diskmon) || exit 1
  b=$(time_rm) || exit 1
  ours+=("$a")
  theirs+=("$b")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
  printf 'run %d: diskmon %s s, rm %s s\n' "$run" "$(seconds "$a")" "$(seconds "$b")"
done
a=$(printf '%s\n' "${ours[@]}" | median)
b=$(printf '%s\n' "${theirs[@]}" | median)
printf '%8s %12s %12s %14s\n' files "diskmon s" "rm s" "median ratio"
printf '%8d %12s %12s %14s\n' "$COUNT" "$(seconds "$a")" "$(seconds "$b")" "$(printf '%s\n' "${ratios[@]}" | median)"
ratio=$(printf '%s\n' "${ratios[@]}" | median)
bench_row "\"^D\" of $COUNT tagged long names" "$(seconds "$a") s" "rm -f $(seconds "$b") s" "$ratio" "<=" 2 x
