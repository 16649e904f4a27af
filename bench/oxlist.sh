#!/usr/bin/env bash
# oxlist beside its references, in turns (bench/lib.bash):
#   one listing of a one-entry directory, beside bench/one_entry_list.c, which
#     makes the same queries (label, serial number, free space) (goal 1.1 x),
#     and beside bench/empty_program.cpp, an empty program on the shared C++
#     runtime, which shows the part of the time that is ours (1.1 x);
#   directories of 10,000 and 100,000 entries (containers, PC files and
#     subdirectories) to /dev/null, beside the floor bench/minimal_list.c
#     (1.1 x) and `ls -l` (1.0 x), and the cost per entry from 10,000 to
#     100,000 entries (flat: at most 1.15 times as much per entry).
#   bench/oxlist.sh BUILDDIR [SIZES...]
set -euo pipefail
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
bench_setup "${1:?usage: bench/oxlist.sh BUILDDIR [SIZES...]}"
shift
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(10000 100000)
MINIMAL=$BENCH_BUILD/bench/oxlist_minimal_list
ONE=$BENCH_BUILD/bench/oxlist_one_entry_list
EMPTY=$BENCH_BUILD/bench/oxlist_empty_program

WORK=$(mktemp -d "${TMPDIR:-/tmp}/oxlist-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export ORVEX_DRIVES="D=$WORK" LC_ALL=C

# A container header: magic, marker, type PRG, load address 0x0801, data
# length 300, zeros, the extended name at offset 31, zeros to offset 253, the
# load address copy; as printf escapes, so that no external program runs per file.
header_format() {  # extended name (ASCII)
  local f='C64\x01\x82\x01\x08\x2c\x01\x00\x00' i
  for ((i = 11; i < 31; i++)); do f+='\x00'; done
  f+=$1
  for ((i = 31 + ${#1}; i < 254; i++)); do f+='\x00'; done
  printf '%s\\x01\\x08%%s' "$f"
}

# N entries in byte order of their names: 5 in 10 containers, 4 in 10 PC
# files, 1 in 10 subdirectories.
make_directory() {  # directory, entries
  local dir=$1 n=$2 i data
  mkdir -p "$dir"
  data=$(head -c 300 /dev/zero | tr '\0' 'D')
  local format
  format=$(header_format "GAME")
  local dirs=()
  for ((i = 0; i < n; i++)); do
    case $((i % 10)) in
      0) dirs+=("$dir/$(printf 'D%07d' "$i")") ;;
      1 | 2 | 3 | 4) printf '%s' "$data" >"$dir/$(printf 'P%07d.TXT' "$i")" ;;
      *) # shellcheck disable=SC2059
         printf "$format" "$data" >"$dir/$(printf 'C%07d.OVX' "$i")" ;;
    esac
  done
  [ ${#dirs[@]} -eq 0 ] || printf '%s\0' "${dirs[@]}" | xargs -0 mkdir
}

# One entry, settled (the DOS layer does not trust names of a directory
# changed less than two seconds before).
mkdir "$WORK/ONE"
printf 'C64\001\202' >"$WORK/ONE/GAME.OVX"
sleep 3
read -r ours ref ratio < <(bench_time 41 -- "$OXLIST" "$WORK/ONE" -- "$ONE" "$WORK/ONE")
bench_row "oxlist, one entry" "$(bench_ms "$ours")" "one_entry_list $(bench_ms "$ref")" "$ratio" "<=" 1.1 x
read -r ours ref ratio < <(bench_time 41 -- "$OXLIST" "$WORK/ONE" -- "$EMPTY")
bench_row "oxlist, one entry, own part" "$(bench_ms "$ours")" "empty C++ program $(bench_ms "$ref")" \
  "$ratio" "<=" 1.1 x

declare -A PER_ENTRY
for n in "${SIZES[@]}"; do
  name=$(printf 'L%07d' "$n")
  dir=$WORK/$name
  make_directory "$dir" "$n"
  sleep 3
  runs=$((n >= 100000 ? 7 : 21))
  # One listing first: warms the page cache for all three and checks the count.
  listed=$("$OXLIST" "$dir" | grep -a -c '' || true)
  [ "$listed" -ge "$n" ] || { echo "oxlist listed $listed lines of $n entries" >&2; exit 1; }
  read -r ours ref ratio < <(bench_time "$runs" -- "$OXLIST" "$dir" -- "$MINIMAL" "$dir")
  bench_row "oxlist, $n entries" "$(bench_ms "$ours")" "floor $(bench_ms "$ref")" "$ratio" "<=" 1.1 x
  PER_ENTRY[$n]=$(awk -v t="$ours" -v n="$n" 'BEGIN { print t / n }')
  read -r ours ref ratio < <(bench_time "$runs" -- "$OXLIST" "$dir" -- ls -l "$dir")
  bench_row "oxlist, $n entries" "$(bench_ms "$ours")" "ls -l $(bench_ms "$ref")" "$ratio" "<=" 1.0 x
  rm -rf "$dir"
done
if [ ${#SIZES[@]} -ge 2 ]; then
  small=${SIZES[0]} large=${SIZES[${#SIZES[@]} - 1]}
  growth=$(awk -v a="${PER_ENTRY[$large]}" -v b="${PER_ENTRY[$small]}" 'BEGIN { printf "%.3f", a / b }')
  bench_row "oxlist, cost per entry $large / $small" \
    "$(awk -v t="${PER_ENTRY[$large]}" 'BEGIN { printf "%.2f us", t * 1e6 }')" \
    "$(awk -v t="${PER_ENTRY[$small]}" 'BEGIN { printf "%.2f us", t * 1e6 }')" "$growth" "<=" 1.15 x
fi
