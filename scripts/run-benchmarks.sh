#!/usr/bin/env bash
# Runs every benchmark program found under <build folder>/bench, one after another, then prints
# one table of the goals they measured: the measured value, the anchor measured in the same run
# (OpenSSL, where there is one) and whether the goal is met. Each program judges its goals on the
# medians of all its timed runs; extra arguments go to every program (a filter, repetitions,
# --benchmark_report_aggregates_only: the goals table stays the same).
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

goals="$(mktemp)"
trap 'rm -f "$goals"' EXIT
export KEYHOLLOW_GOALS_FILE="$goals"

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

echo "== Goals ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown))"
if [ ! -s "$goals" ]; then
    echo "no goal was measured (a filter left out every benchmark that measures one)"
    exit 0
fi
{
    printf 'work\tmeasured\tanchor (same run)\tgoal\tresult\n'
    cat "$goals"
} | awk -F'\t' '
    { for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } rows = NR }
    $5 == "met" { ++met } $5 == "MISSED" { ++missed }
    END {
        for (r = 1; r <= rows; ++r) {
            line = ""
            for (i = 1; i <= 5; ++i) line = line sprintf(i < 5 ? "%-" width[i] "s  " : "%s", cell[r, i])
            print line
        }
        printf "%d met, %d missed\n", met, missed
    }'
