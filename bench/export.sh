#!/usr/bin/env bash
# The listing export against a plain table-lookup copy of the same bytes, in
# turns within each run (goal: at most 2 x the copy, peak memory under 8 MiB),
# and against that copy written to a file plainly (new, or renamed over).
#   bench/export.sh BUILDDIR [RUNS]
set -euo pipefail
# shellcheck source=bench/lib.bash
source "$(dirname "$0")/lib.bash"
BUILD=${1:?usage: bench/export.sh BUILDDIR [RUNS]}
cmake --build "$BUILD" --target export_bench -j6 >/dev/null
out=$("$BUILD/bench/export_bench" "${2:-300}")
grep -v '^rows:' <<<"$out"
read -r _ new replace copy newRatio replaceRatio peak copyNew copyReplace newFileRatio replaceFileRatio \
  < <(grep '^rows:' <<<"$out")
bench_row "export to a new listing file" "$(bench_ms "$new")" "table copy $(bench_ms "$copy")" "$newRatio" "<=" 2 x
bench_row "export replacing a listing file" "$(bench_ms "$replace")" "table copy $(bench_ms "$copy")" "$replaceRatio" "<=" 2 x
# The same against the copy written out as a file the plain way: what the
# file system costs both alike (a new file; a rename over an existing one).
bench_row "export to a new file, vs copy to file" "$(bench_ms "$new")" "copy+write $(bench_ms "$copyNew")" \
  "$newFileRatio" "<=" 2 x
bench_row "export replacing, vs copy renamed over" "$(bench_ms "$replace")" "copy+rename $(bench_ms "$copyReplace")" \
  "$replaceFileRatio" "<=" 2 x
bench_row "export, peak memory" "$peak KiB" "-" "$peak" "<" 8192 " KiB"
