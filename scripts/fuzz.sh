#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (in build-fuzz/) and runs each for a bounded
# time. Not part of the test command.
#   bash scripts/fuzz.sh [seconds]    seconds per target, 60 by default
#   FUZZ_JOBS=n                       targets run at once (half the processors by default)
# A target's own libFuzzer options, one a line, are in fuzz/<target>.options when it has any.
# Seeds are written by the project's own writers (fuzz_seeds, fuzz_page_seeds); the inputs kept under
# fuzz/regressions/<target>/ are replayed first. Corpora grow in build-fuzz/corpus/<target>/;
# what a target finds (a crash, a leak, undefined behaviour, a slow or memory-hungry input)
# is written to build-fuzz/findings/<target>/, its log shown, and the script exits non-zero.
# It exits non-zero too, naming what failed, when a target or seed writer does not build, a
# seed writer fails, or a target does not run (it ends without a finding and without its
# final statistics, such as a crash at its start).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds == 0)); then
    echo "usage: $0 [seconds per target]" >&2
    exit 2
fi

# clang with its sanitizer and fuzzer runtimes besides the project's packages.
bash scripts/setup.sh clang libclang-rt-dev

build=build-fuzz
echo "== fuzz: configuring $build/ (clang)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DVARNEL_FUZZ=ON -DVARNEL_SANITIZE= -DVARNEL_BENCH=OFF >/dev/null
# The targets (one a line, from fuzz/CMakeLists.txt) and the seed writers.
mapfile -t targets <"$build/fuzz_targets.txt"
if ((${#targets[@]} == 0)); then
    echo "fuzz: $build/fuzz_targets.txt names no target" >&2
    exit 1
fi
echo "== fuzz: building"
# Everything that builds is built (-k 0); then each target or writer that a failed step feeds is
# named.
if ! cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target fuzz_all \
    -- -k 0 2>&1 | tee "$build/build.log"; then
    mapfile -t broken_steps < <(sed -n 's/^FAILED: //p' "$build/build.log" | tr -s ' ' '\n' | sed '/^$/d')
    unbuilt=()
    for target in "${targets[@]}" seeds page_seeds; do
        # grep reads everything (no -q): ninja cut off by a closed pipe would fail the pipe.
        if { echo "bin/fuzz_$target"; ninja -C "$build" -t inputs "fuzz_$target"; } |
            grep -xF -f <(printf '%s\n' "${broken_steps[@]}") >/dev/null; then
            unbuilt+=("fuzz_$target")
        fi
    done
    echo "fuzz: the build failed (${broken_steps[*]:-no step named});" \
        "not built: ${unbuilt[*]:-see the output above}" >&2
    exit 1
fi

rm -rf "$build/seeds"
# What the targets' modules keep (the log, data.db) stays in the build folder.
export XDG_DATA_HOME="$PWD/$build/data-home"
export QT_QPA_PLATFORM=offscreen
rm -rf "$XDG_DATA_HOME"
# The targets' scratch folders (data.db files made per input) in memory when there is room.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
for writer in fuzz_seeds fuzz_page_seeds; do
    status=0
    "$build/bin/$writer" "$build/seeds" || status=$?
    if ((status != 0)); then
        echo "fuzz: the seed writer $writer failed (status $status); no target was run" >&2
        exit 1
    fi
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Runs one target for the given time; its result line goes to logs/<target>.result: "ok RUNS";
# "found RUNS FINDINGS" when libFuzzer wrote inputs to findings/<target>/ or the run failed
# after its final statistics (a leak at exit); "unrun STATUS" when it ended with neither (a
# crash at its start, a module that does not load).
run_target() {
    local binary=$1 target=${1##*/fuzz_}
    local corpus="$build/corpus/$target" findings="$build/findings/$target"
    local log="$build/logs/$target.log" result="$build/logs/$target.result"
    mkdir -p "$corpus" "$findings"
    local inputs=("$corpus")
    [ -d "$build/seeds/$target" ] && inputs+=("$build/seeds/$target")
    [ -d "fuzz/regressions/$target" ] && inputs+=("fuzz/regressions/$target")
    # A target's own options (fuzz/<target>.options, one a line), such as a longer input.
    local options=()
    [ -f "fuzz/$target.options" ] && mapfile -t options <"fuzz/$target.options"
    # Any single block above 128 MiB, 2 GiB in all or 10 s for one input is a finding.
    local status=0
    "$binary" -max_total_time="$seconds" -timeout=10 -malloc_limit_mb=128 -rss_limit_mb=2048 \
        "${options[@]}" -artifact_prefix="$findings/" -print_final_stats=1 "${inputs[@]}" \
        >"$log" 2>&1 || status=$?
    local runs found
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    found=$(grep -c 'Test unit written to ' "$log" || true)
    if ((found > 0)) || { ((status != 0)) && [ -n "$runs" ]; }; then
        echo "found ${runs:-?} $found" >"$result"
    elif ((status == 0)) && [ -n "$runs" ]; then
        echo "ok $runs" >"$result"
    else
        echo "unrun $status" >"$result"
    fi
}

# Targets run side by side, FUZZ_JOBS at a time (half the processors by default): each keeps its
# own time, so the whole run takes about seconds x targets / jobs.
jobs=${FUZZ_JOBS:-$((($(nproc) + 1) / 2))}
rm -rf "$build/logs"
mkdir -p "$build/logs"
echo "== fuzz: ${#targets[@]} targets, ${seconds} s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
    if ((running >= jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$build/bin/fuzz_$target" &
    running=$((running + 1))
done
wait || true

failed=()
unrun=()
for target in "${targets[@]}"; do
    log="$build/logs/$target.log"
    outcome=missing runs="" found=""
    read -r outcome runs found <"$build/logs/$target.result" || true
    case "$outcome" in
        ok)
            echo "fuzz: $target: $runs executions in ${seconds} s, no finding" ;;
        found)
            echo "fuzz: $target: ${runs:-?} executions, FOUND a fault ($found finding(s) in $build/findings/$target/), log $log:"
            tail -n 60 "$log"
            failed+=("$target") ;;
        *)
            echo "fuzz: $target: DID NOT RUN (status ${runs:-?}, no finding and no final statistics), log $log:"
            tail -n 60 "$log" 2>/dev/null || true
            unrun+=("$target") ;;
    esac
done

((${#failed[@]} == 0)) || echo "fuzz: faults found by: ${failed[*]}"
((${#unrun[@]} == 0)) || echo "fuzz: targets that did not run: ${unrun[*]}"
if ((${#failed[@]} + ${#unrun[@]})); then
    exit 1
fi
