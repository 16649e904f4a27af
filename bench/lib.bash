# Shared by the benchmark scripts (source it): timing in turns and result rows.
#
# A benchmark compares our command with a reference in the same run, taking
# turns (A B A B ...), and states each result as one row:
#
#   bench_row WORK OURS REFERENCE VALUE OP LIMIT UNIT
#
#   WORK       what was done ("256 MiB raw -> container")
#   OURS       our figure, as shown ("120.3 ms")
#   REFERENCE  the reference and its figure ("cp 94.1 ms"), or "-"
#   VALUE      the number the goal is about (a ratio, KiB, bytes, ticks)
#   OP LIMIT   the goal: VALUE OP LIMIT must hold; OP is one of <= < >= > ==
#   UNIT       shown after VALUE and LIMIT ("x", " KiB", " B", "")
#
# The row goes to standard output and, when BENCH_ROWS names a file, is
# appended to it as one line of six tab-separated fields:
#
#   WORK <TAB> OURS <TAB> REFERENCE <TAB> VALUE+UNIT <TAB> "OP LIMIT+UNIT" <TAB> ok|MISSED
#
# `./build.sh bench` sets BENCH_ROWS, runs every bench/*.sh and prints all rows
# as one table. A benchmark written in C++ may append such lines itself.
#
# Timing helpers:
#   bench_time RUNS [pair_timer options] -- A... -- B...
#       plain commands, timed by bench/pair_timer: "median_A median_B median_ratio"
#   bench_turns RUNS "COMMAND_A" "COMMAND_B"
#       shell commands that each print their own seconds (a pseudo-terminal
#       driver does): run in turns, the same three numbers.
#
# ORVEX_BENCH_PROGRAMS=DIR takes oxconv, oxlist and diskmon from another build
# tree (figures from before a change); the tools always come from BUILDDIR.

bench_setup() {  # BUILDDIR
  BENCH_BUILD=$(cd "$1" && pwd)
  BENCH_PROGRAMS=$(cd "${ORVEX_BENCH_PROGRAMS:-$BENCH_BUILD}" && pwd)
  PAIR_TIMER=$BENCH_BUILD/bench/pair_timer
  OXCONV=$BENCH_PROGRAMS/oxconv/oxconv
  OXLIST=$BENCH_PROGRAMS/oxlist/oxlist
  DISKMON=$BENCH_PROGRAMS/diskmon/diskmon
  [ -x "$PAIR_TIMER" ] || { echo "no $PAIR_TIMER: build first" >&2; exit 1; }
}

bench_time() {  # RUNS, pair_timer options and commands
  local runs=$1
  shift
  "$PAIR_TIMER" -n "$runs" "$@"
}

bench_turns() {  # RUNS, command A, command B
  local runs=$1 a=$2 b=$3 r ta tb
  eval "$a" >/dev/null && eval "$b" >/dev/null  # warm-up
  for ((r = 0; r < runs; r++)); do
    ta=$(eval "$a") && tb=$(eval "$b") || return 1
    echo "$ta $tb"
  done | awk '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { a[NR] = $1; b[NR] = $2; q[NR] = $1 / $2 }
    END { printf "%.6f %.6f %.4f\n", median(a, NR), median(b, NR), median(q, NR) }'
}

bench_ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }

bench_row() {  # WORK OURS REFERENCE VALUE OP LIMIT UNIT
  local line
  line=$(awk -v w="$1" -v o="$2" -v r="$3" -v v="$4" -v op="$5" -v l="$6" -v u="$7" 'BEGIN {
    ok = (op == "<=" && v <= l) || (op == "<" && v < l) || (op == ">=" && v >= l) || (op == ">" && v > l) ||
         (op == "==" && v == l)
    printf "%s\t%s\t%s\t%s%s\t%s %s%s\t%s\n", w, o, r, v, u, op, l, u, ok ? "ok" : "MISSED" }')
  printf '%s\n' "$line" | awk -F'\t' '{ printf "  %-38s %-12s %-26s %-10s goal %-10s %s\n", $1, $2, $3, $4, $5, $6 }'
  if [ -n "${BENCH_ROWS:-}" ]; then printf '%s\n' "$line" >>"$BENCH_ROWS"; fi
}
