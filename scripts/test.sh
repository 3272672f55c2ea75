#!/usr/bin/env bash
# Builds the test configurations with sanitizers and runs the tests through ctest.
#   bash scripts/test.sh          every test under AddressSanitizer + UndefinedBehaviorSanitizer,
#                                 then the threaded tests (label "threads") under ThreadSanitizer
#   bash scripts/test.sh --asan   only the first run
#   bash scripts/test.sh --tsan   only the second run
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
    "") modes=(asan tsan) ;;
    --asan) modes=(asan) ;;
    --tsan) modes=(tsan) ;;
    *) echo "usage: $0 [--asan|--tsan]" >&2; exit 2 ;;
esac

bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

for mode in "${modes[@]}"; do
    echo "== $mode build"
    cmake -S . -B "build-$mode" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE="$mode" \
        -DVARNEL_BENCH=OFF >/dev/null
    cmake --build "build-$mode" -j "$jobs"
    ctest_args=(--test-dir "build-$mode" --output-on-failure -j "$jobs" --timeout 300)
    if [ "$mode" = tsan ]; then ctest_args+=(-L threads); fi
    echo "== $mode tests"
    ctest "${ctest_args[@]}"
done
