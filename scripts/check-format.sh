#!/usr/bin/env bash
# Checks that the C and C++ sources are laid out as .clang-format says.
#   scripts/check-format.sh         names each file that differs; exit status 1 if any does
#   scripts/check-format.sh --fix   reformats those files in place
# CLANG_FORMAT picks another binary (default clang-format-14, the pinned release).
set -euo pipefail
cd "$(dirname "$0")/.."
FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$FORMAT" >/dev/null || { echo "check-format: $FORMAT is not installed" >&2; exit 2; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
else
  mapfile -t files < <(find bench common diskmon fuzz oxconv oxlist platform tests tools \
    -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) | sort)
fi

if [ "${1:-}" = "--fix" ]; then
  "$FORMAT" -i --style=file "${files[@]}"
  exit 0
fi

unformatted=0
for f in "${files[@]}"; do
  if ! "$FORMAT" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    unformatted=1
  fi
done
if [ $unformatted -ne 0 ]; then
  echo "check-format: run scripts/check-format.sh --fix" >&2
fi
exit $unformatted
