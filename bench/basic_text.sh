#!/usr/bin/env bash
# oxconv --to-text and --from-text of a 38 KiB BASIC program (as large as
# BASIC memory holds), each a whole process, alternated run by run with a
# minimal C program that reads the same file, maps every byte through a
# 256-entry table and writes the result.
# Goal: at most 1.5 times the C program, peak memory under 8 MiB.
# Usage: bench/basic_text.sh BUILDDIR      (ROUNDS=n may be set)
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILDDIR" >&2
  exit 2
fi
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
BUILD=$(cd "$1" && pwd)
OXCONV=$BUILD/oxconv/oxconv
BASELINE=$BUILD/bench/minimal_table_map
RUNNER=$BUILD/bench/alternate_runs
ROUNDS=${ROUNDS:-200}
for tool in "$OXCONV" "$BASELINE" "$RUNNER"; do [ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }; done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/basic-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export ORVEX_DRIVES="C=$WORK"

# A program of real-looking lines (loops, colour strings, DATA, REM), with
# line numbers from 10 up, until it holds 38 KiB (the text's length less
# what the tokens save, counted on the lines as the tokeniser stores them).
awk -v target=$((38 * 1024)) 'BEGIN {
  split("for i=1 to 40 step 2:a(i)=int(rnd(1)*100)+peek(53280+i):next i|" \
        "print \"{clr}{wht}score{rght}{rght}{red}\";sc;\"{down}{rvs on}lives{rvs off}\";lv|" \
        "data 169,0,141,32,208,141,33,208,96,\"text, in data\",-1|" \
        "rem draw the board: goto and print are only words here|" \
        "if x>39 or y>24 then x=0:y=0:gosub 900:poke 1024+x+40*y,81|" \
        "get k$:if k$=\"\" then 60:on asc(k$)-48 goto 100,200,300", body, "|")
  stored[1] = 46; stored[2] = 31; stored[3] = 51; stored[4] = 52; stored[5] = 46; stored[6] = 42
  size = 4; n = 10
  while (size + 8 + stored[(n / 10) % 6 + 1] < target) {
    print n " " body[(n / 10) % 6 + 1]
    size += 4 + stored[(n / 10) % 6 + 1] + 1; n += 10
  }
}' >typed.txt
"$OXCONV" --from-text typed.txt BIG.PRG --raw >/dev/null
"$OXCONV" --to-text BIG.PRG BIG.TXT >/dev/null
"$OXCONV" --from-text BIG.TXT CHECK.PRG --raw >/dev/null
cmp -s BIG.PRG CHECK.PRG || { echo "round trip differs" >&2; exit 1; }
PROGRAM_BYTES=$(stat -c %s BIG.PRG)
TEXT_BYTES=$(stat -c %s BIG.TXT)

# direction, oxconv arguments, input of the baseline
compare() {
  local label=$1 input=$2
  shift 2
  local runs
  runs=$("$RUNNER" "$ROUNDS" -- "$OXCONV" "$@" -- "$BASELINE" "$input" baseline.out | tr '\n' ' ')
  read -r _ a_median a_mean a_peak _ b_median b_mean b_peak <<<"$runs"
  awk -v l="$label" -v a="$a_median" -v b="$b_median" -v am="$a_mean" -v bm="$b_mean" -v pa="$a_peak" -v pb="$b_peak" \
    'BEGIN { printf "%-12s oxconv %7.3f ms (mean %7.3f)   C %7.3f ms (mean %7.3f)   %4.2f x   peak %5.2f MiB (C %4.2f MiB)\n",
                    l, a * 1000, am * 1000, b * 1000, bm * 1000, a / b, pa / 1024, pb / 1024;
             exit !(a / b <= 1.5 && pa < 8192) }' || MISSED=1
  bench_row "$label of a $PROGRAM_BYTES-byte program" "$(bench_ms "$a_median")" "C table map $(bench_ms "$b_median")" \
    "$(awk -v a="$a_median" -v b="$b_median" 'BEGIN { printf "%.2f", a / b }')" "<=" 1.5 x
  bench_row "$label peak memory" "$(awk -v p="$a_peak" 'BEGIN { printf "%d KiB", p }')" "-" "$a_peak" "<" 8192 " KiB"
  return 0
}

MISSED=0
echo "oxconv BASIC text bench: program $PROGRAM_BYTES bytes, text $TEXT_BYTES bytes, $ROUNDS rounds alternating, medians"
compare "--to-text" BIG.PRG --to-text BIG.PRG OUT.TXT
compare "--from-text" BIG.TXT --from-text BIG.TXT OUT.PRG --raw
[ "$MISSED" = 0 ] && echo "goal met: at most 1.5 x the C program, peak under 8 MiB" ||
  echo "GOAL MISSED: at most 1.5 x the C program, peak under 8 MiB"
