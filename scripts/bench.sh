#!/usr/bin/env bash
# Builds every benchmark of bench/ as a release in a build folder of its own (build-bench/,
# benchmarks on whatever other builds hold) and runs them one after another. Not part of the
# tests. Exits non-zero when a benchmark fails or reports a case it could not run.
#   bash scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=build-bench
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
echo "== bench: configuring $build/ (release, benchmarks on)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_SANITIZE= -DVARNEL_BENCH=ON \
    -DVARNEL_FUZZ=OFF >/dev/null
echo "== bench: building"
cmake --build "$build" -j "$jobs" --target bench_all

# What a benchmark keeps in a data folder stays in the build folder.
export XDG_DATA_HOME="$PWD/$build/data-home"
export QT_QPA_PLATFORM=offscreen
failed=()
ran=0
for binary in "$build"/bench/bench_*; do
    [ -x "$binary" ] || continue
    ran=$((ran + 1))
    echo "== ${binary##*/}"
    # A benchmark that cannot run its case reports "ERROR OCCURRED" and still exits 0.
    log=$(mktemp)
    if ! "$binary" | tee "$log" || grep -q "ERROR OCCURRED" "$log"; then
        failed+=("${binary##*/}")
    fi
    rm -f "$log"
done
if ((ran == 0)); then
    echo "bench: no benchmark found in $build/bench/" >&2
    exit 1
fi
if ((${#failed[@]})); then
    echo "bench: failed: ${failed[*]}" >&2
    exit 1
fi
