#!/usr/bin/env bash
# The listing export against a plain table-lookup copy of the same bytes.
#   bench/export.sh BUILDDIR [RUNS]
set -euo pipefail
BUILD=${1:?usage: bench/export.sh BUILDDIR [RUNS]}
cmake --build "$BUILD" --target export_bench -j8 >/dev/null
"$BUILD/bench/export_bench" "${2:-300}"
