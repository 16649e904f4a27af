#!/usr/bin/env bash
# Lists directories of 1,000, 10,000 and 100,000 entries (containers, PC files
# and subdirectories) to /dev/null with oxlist, beside `ls -l` of the same
# directory and the minimal lister bench/minimal_list.c, in the same run.
# Goals: oxlist at most 1.5 times `ls -l` and 1.2 times the minimal program,
# and a cost per entry that grows no faster than log N.
#   bench/oxlist.sh BUILDDIR [SIZES...]
set -euo pipefail
BUILD=$(cd "${1:?usage: bench/oxlist.sh BUILDDIR [SIZES...]}" && pwd)
shift
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1000 10000 100000)
cmake --build "$BUILD" --target oxlist oxlist_minimal_list -j 8 >/dev/null 2>&1 || { echo "build failed" >&2; exit 1; }
OXLIST=$BUILD/oxlist/oxlist
MINIMAL=$BUILD/bench/oxlist_minimal_list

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

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Median seconds of one command, its output to /dev/null.
measure() {  # runs, command...
  local runs=$1
  shift
  if command -v hyperfine >/dev/null; then
    hyperfine -N --style none --warmup 2 --runs "$runs" --export-json "$WORK/t.json" -- "$(printf '%q ' "$@")" \
      >/dev/null 2>&1
    # The median of the runs, from hyperfine's summary.
    grep -o '"median": *[0-9.e+-]*' "$WORK/t.json" | head -n 1 | sed 's/.*: *//'
  else
    for ((r = 0; r < runs; r++)); do
      local start end
      start=$(date +%s%N)
      "$@" >/dev/null
      end=$(date +%s%N)
      echo "$(((end - start) / 1000))e-6"
    done | median
  fi
}

printf '%8s %11s %11s %11s %8s %8s %12s\n' entries "oxlist s" "ls -l s" "minimal s" "/ls -l" "/minimal" "oxlist us/e"
for n in "${SIZES[@]}"; do
  name=$(printf 'L%07d' "$n")
  dir=$WORK/$name
  make_directory "$dir" "$n"
  # The DOS layer does not trust its cached names of a directory changed less
  # than two seconds before they were read; measure the settled case.
  sleep 3
  runs=$((n >= 100000 ? 7 : 20))
  # One listing first: warms the page cache for all three and checks the count.
  listed=$("$OXLIST" "$dir" | grep -a -c '' || true)
  [ "$listed" -ge "$n" ] || { echo "oxlist listed $listed lines of $n entries" >&2; exit 1; }
  ours=$(measure "$runs" "$OXLIST" "$dir")
  ls_time=$(measure "$runs" ls -l "$dir")
  minimal=$(measure "$runs" "$MINIMAL" "$dir")
  awk -v n="$n" -v a="$ours" -v b="$ls_time" -v c="$minimal" \
    'BEGIN { printf "%8d %11.4f %11.4f %11.4f %8.2f %8.2f %12.2f\n", n, a, b, c, a / b, a / c, a * 1e6 / n }'
  rm -rf "$dir"
done
