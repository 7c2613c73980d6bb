#!/usr/bin/env bash
# Runs every benchmark program found under <build folder>/bench, one after another.
# Usage: scripts/run-benchmarks.sh <build folder> [extra Google Benchmark arguments...]
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 <build folder> [benchmark arguments...]" >&2
    exit 2
fi
build="$1"
shift

if [ ! -d "$build/bench" ]; then
    echo "no benchmarks built in $build/bench (configure with -DKEYHOLLOW_BENCH=ON)" >&2
    exit 1
fi

found=0
while IFS= read -r -d '' program; do
    found=1
    echo "== $program"
    "$program" "$@"
    echo
done < <(find "$build/bench" -path '*/CMakeFiles' -prune -o -type f -perm -u+x -print0 | sort -z)

if [ "$found" -eq 0 ]; then
    echo "no benchmark programs found under $build/bench" >&2
    exit 1
fi
