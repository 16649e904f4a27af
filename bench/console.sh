#!/usr/bin/env bash
# The console's two costs in a real terminal (tmux), with the console demo:
#   bytes sent to the terminal when the highlight moves one line (goal: no
#   more than the 116 bytes measured before)
#   CPU ticks used while waiting 3 seconds for a key (goal: 0)
# Usage: bench/console.sh [build directory]
set -euo pipefail
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
BUILD=${1:-build}
BUILD=$(cd "$BUILD" && pwd)
DEMO=$BUILD/tools/console_demo
[ -x "$DEMO" ] || { echo "console bench: console_demo not built in $BUILD" >&2; exit 1; }
command -v tmux >/dev/null || { echo "console bench: tmux is not installed" >&2; exit 1; }

DIR=$(mktemp -d /tmp/orvex-bench-XXXXXX)
SOCKET=$DIR/socket
T() { env -u TMUX tmux -u -S "$SOCKET" "$@"; }
cleanup() { T kill-server 2>/dev/null || true; rm -rf "$DIR"; }
trap cleanup EXIT

TERM_NAME=screen
infocmp tmux-256color >/dev/null 2>&1 && TERM_NAME=tmux-256color
cat >"$DIR/tmux.conf" <<CONF
set -g default-terminal "$TERM_NAME"
set -g status off
set -s escape-time 0
CONF

wait_for() {  # text, seconds
  local deadline=$((SECONDS + ${2:-5}))
  until T capture-pane -p -t bench | grep -qF -- "$1"; do
    [ $SECONDS -lt $deadline ] || { echo "console bench: \"$1\" did not appear" >&2; exit 1; }
    sleep 0.02
  done
}

T -f "$DIR/tmux.conf" new-session -d -s bench -x 80 -y 25 -e "TERM=$TERM_NAME" -e LANG=C.UTF-8 "exec '$DEMO'"
wait_for "ORVEX console demo"
sleep 0.3
LOG=$DIR/output.log
: >"$LOG"
T pipe-pane -o -t bench "cat >> '$LOG'"
sleep 0.2

MOVES=20
total=0
max=0
for i in $(seq 1 $MOVES); do
  before=$(stat -c %s "$LOG")
  T send-keys -t bench Down
  wait_for "Key $i: DOWN"
  sleep 0.15  # let the pipe deliver the last bytes
  after=$(stat -c %s "$LOG")
  bytes=$((after - before))
  total=$((total + bytes))
  [ $bytes -gt $max ] && max=$bytes
done
bench_row "console, bytes per cursor move" "$((total / MOVES)) B" "largest $max B" "$((total / MOVES))" "<=" 116 " B"

PID=$(T display-message -p -t bench '#{pane_pid}')
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$PID/stat"; }
start=$(ticks)
sleep 3
end=$(ticks)
bench_row "console, CPU ticks idle for 3 s" "$((end - start))" "-" "$((end - start))" "==" 0 ""
T send-keys -t bench Escape
