#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for the given number of seconds (default 60):
#     bash scripts/run-fuzzers.sh [seconds]        (or: make fuzz)
# Each target starts from its seed corpus in fuzz/corpus/<target>/ and grows a working corpus in
# build-fuzz/corpus/<target>/, so the checked-in seeds stay small. A crash stops with its input
# saved in build-fuzz/artifacts/ and a non-zero exit. The checked-in corpora hold the inputs that
# added coverage in earlier runs; to keep a run's findings, merge them in:
#     build-fuzz/fuzz/<target> -merge=1 fuzz/corpus/<target> build-fuzz/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build="${BUILD_FUZZ:-build-fuzz}"
targets=(fuzz_vault_file fuzz_vault_open fuzz_content_json fuzz_csv fuzz_settings_ini)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKEYHOLLOW_GUI=OFF -DKEYHOLLOW_TESTS=OFF -DKEYHOLLOW_BENCH=OFF \
    -DKEYHOLLOW_FUZZ=ON -DKEYHOLLOW_SANITIZE=ON >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]}"

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    echo "== $target for ${seconds}s"
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target-" "$corpus" "fuzz/corpus/$target"
done
