#!/usr/bin/env bash
# Builds the test configurations with sanitizers, warnings as errors, and runs the tests
# through ctest.
#   bash scripts/test.sh          every test under AddressSanitizer + UndefinedBehaviorSanitizer
#                                 (build-asan/), then the threaded tests (label "threads") under
#                                 ThreadSanitizer (build-tsan/, which builds only their programs)
#   bash scripts/test.sh --asan   only the first run
#   bash scripts/test.sh --tsan   only the second run
# CMAKE_BUILD_PARALLEL_LEVEL sets the compile jobs (all cores by default). Exits non-zero on
# any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
    "") modes=(asan tsan) ;;
    --asan) modes=(asan) ;;
    --tsan) modes=(tsan) ;;
    *) echo "usage: $0 [--asan|--tsan]" >&2; exit 2 ;;
esac

bash scripts/setup.sh

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
# Leak detection stays on. intercept_tls_get_addr=0: this compiler's sanitizer runtime guesses
# where a thread's dynamic TLS block (the thread_local data of a module loaded with dlopen)
# begins and ends from a header that the C library no longer writes; a block that happens to
# start 16 bytes past a page boundary is then recorded with a made-up range, and the leak
# checker's tracer crashes ("Tracer caught signal 11") scanning it at exit. Without the
# interception those blocks are not scanned; no module keeps heap memory only in such data.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

for mode in "${modes[@]}"; do
    build="build-$mode"
    echo "== $mode: configuring $build/"
    step=$SECONDS
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE="$mode" \
        -DVARNEL_BENCH=OFF -DVARNEL_FUZZ=OFF -DVARNEL_WERROR=ON >/dev/null
    ctest_args=(--test-dir "$build" --output-on-failure -j "$jobs" --timeout 300)
    if [ "$mode" = tsan ]; then
        # Only the programs of the threaded tests (and what they run beside them).
        targets=(--target tests_threads)
        ctest_args+=(-L threads)
    else
        targets=()
    fi
    echo "== $mode: building (configured in $((SECONDS - step)) s)"
    step=$SECONDS
    cmake --build "$build" -j "$jobs" "${targets[@]}"
    echo "== $mode: testing (built in $((SECONDS - step)) s)"
    step=$SECONDS
    ctest "${ctest_args[@]}"
    echo "== $mode: passed (tests ran $((SECONDS - step)) s)"
done
