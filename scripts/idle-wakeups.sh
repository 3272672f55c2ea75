#!/usr/bin/env bash
# How often the idle program wakes up and how much processor time it takes: builds a release
# into build/ (as scripts/run.sh does), runs the program beside the stand-in service under a
# virtual display (Xvfb) with a data and configuration folder of its own, waits for start-up,
# then over a window of seconds sums the voluntary context switches of every thread of the
# program (/proc/PID/task/*/status) and its processor time (/proc/PID/stat). Prints wake-ups
# per second and processor milliseconds per second (the threads' schedstat summed, and the
# process's clock ticks, which over a short window are exact only to about 1 ms a second)
# beside the goal (under 3 ms a second),
# then each thread's share (wake-ups and processor milliseconds per second) and the load
# average (the machine's load weighs on every figure).
#   bash scripts/idle-wakeups.sh [--startup=S] [--window=S]   (defaults: 8 and 10 seconds)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/service.sh

startup=8
window=10
for arg in "$@"; do
    case "$arg" in
        --startup=*) startup="${arg#--startup=}" ;;
        --window=*) window="${arg#--window=}" ;;
        *) echo "usage: $0 [--startup=S] [--window=S]" >&2; exit 2 ;;
    esac
done

bash scripts/setup.sh
echo "== idle: configuring build/ (release)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_SANITIZE= -DVARNEL_BENCH=OFF \
    -DVARNEL_FUZZ=OFF >/dev/null
echo "== idle: building"
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" --target Varnel quorvex-service

work=$(mktemp -d /tmp/varnel_idle_XXXXXX)
display=""
program=""
# The program first (a signal closes it as its window would, and xvfb-run then stops its
# display), then the display's wrapper if it is still there, then the service.
cleanup() {
    if [ -n "$program" ] && kill "$program" 2>/dev/null; then
        for _ in $(seq 1 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
    fi
    [ -z "$display" ] || wait "$display" 2>/dev/null || true
    stop_service
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
# The service on a free port of its choosing; the program starts once it listens there.
start_service build/bin/quorvex-service 0 || exit 1
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
    build/bin/Varnel --port="$service_port" >"$work/program.log" 2>&1 &
display=$!

# The program's process id: the child of this xvfb-run that runs the program.
for _ in $(seq 1 100); do
    program=$(pgrep -P "$display" -x Varnel || true)
    [ -n "$program" ] && break
    sleep 0.1
done
if [ -z "$program" ]; then
    echo "the program did not start:" >&2
    cat "$work/program.log" >&2
    exit 1
fi
echo "== idle: program $program started; waiting ${startup} s for start-up"
sleep "$startup"
if ! kill -0 "$program" 2>/dev/null; then
    echo "the program ended during start-up:" >&2
    cat "$work/program.log" >&2
    exit 1
fi

# Per thread: "tid name voluntary-switches processor-ns" (the name from status, which has no
# blanks; the processor time from schedstat, or from stat's clock ticks where the kernel keeps
# no schedstat); then the process's utime+stime in clock ticks.
tick_ns=$((1000000000 / $(getconf CLK_TCK)))
snapshot() {
    local task line ns stat
    for task in /proc/"$program"/task/*; do
        line=$(awk -v tid="$(basename "$task")" \
            '/^Name:/ {name=$2} /^voluntary_ctxt_switches:/ {print tid, name, $2}' \
            "$task/status" 2>/dev/null) || continue
        [ -n "$line" ] || continue
        if ! ns=$(awk '{print $1}' "$task/schedstat" 2>/dev/null); then
            stat=$(cat "$task/stat" 2>/dev/null) || continue
            ns=$(echo "${stat##*) }" | awk -v t="$tick_ns" '{print ($12 + $13) * t}')
        fi
        echo "$line $ns"
    done
}
ticks() { awk '{print $14 + $15}' /proc/"$program"/stat; }

snapshot >"$work/before"
t0=$(ticks)
start=$(date +%s.%N)
sleep "$window"
snapshot >"$work/after"
t1=$(ticks)
end=$(date +%s.%N)
kill -0 "$program" 2>/dev/null || { echo "the program ended during the count" >&2; exit 1; }

hz=$(getconf CLK_TCK)
load=$(cut -d' ' -f1-3 /proc/loadavg)
awk -v start="$start" -v end="$end" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v load="$load" '
    FNR == NR { before[$1] = $3; cpu[$1] = $4; next }
    {
        woke = $3 - ($1 in before ? before[$1] : 0)
        used = $4 - ($1 in cpu ? cpu[$1] : 0)
        total += woke
        busy += used
        rows[++n] = sprintf("  %-8s %-16s %8.1f /s %8.2f ms/s", $1, $2, woke / (end - start),
                            used / 1e6 / (end - start))
    }
    END {
        seconds = end - start
        printf "wake-ups: %.1f /s\n", total / seconds
        printf "CPU:      %.1f ms/s (goal: under 3; the threads\047 processor time summed)\n",
               busy / 1e6 / seconds
        printf "          %.1f ms/s by the process\047s clock ticks (to about 1 ms/s)\n",
               (t1 - t0) * 1000 / hz / seconds
        print "load average: " load
        print "per thread (id, name, wake-ups, processor time):"
        for (i = 1; i <= n; ++i) print rows[i]
    }' "$work/before" "$work/after"
