#!/usr/bin/env bash
# Runs every built benchmark program of bench/ one after the other.
# usage: bench/run.sh [BUILD_DIR] [-- arguments for every program]
set -euo pipefail
BUILD=${1:-build}
shift || true
[ "${1:-}" = "--" ] && shift
found=0
for prog in "$BUILD"/bench/bench_*; do
  [ -x "$prog" ] && [ -f "$prog" ] || continue
  found=1
  echo "=== $(basename "$prog")"
  "$prog" "$@"
done
if [ "$found" -eq 0 ]; then
  echo "bench/run.sh: no benchmark programs in $BUILD/bench (build first)" >&2
  exit 1
fi
