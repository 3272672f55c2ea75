#!/usr/bin/env bash
# Builds the test configuration with sanitizers and runs every test through ctest.
#   bash scripts/test.sh          AddressSanitizer + UndefinedBehaviorSanitizer, all tests
#   bash scripts/test.sh --tsan   ThreadSanitizer, the threaded tests (label "threads")
set -euo pipefail
cd "$(dirname "$0")/.."

mode=asan
if [ "${1:-}" = "--tsan" ]; then mode=tsan; fi

bash scripts/setup.sh

jobs=$(nproc)
cmake -S . -B "build-$mode" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE="$mode" \
    -DVARNEL_BENCH=OFF >/dev/null
cmake --build "build-$mode" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest_args=(--test-dir "build-$mode" --output-on-failure -j "$jobs" --timeout 300)
if [ "$mode" = tsan ]; then ctest_args+=(-L threads); fi
ctest "${ctest_args[@]}"
