#!/usr/bin/env bash
# Builds a release of the program into build/ and runs it beside the stand-in service:
# installs what is missing (scripts/setup.sh), builds, starts build/bin/quorvex-service in the
# background and waits until it listens, then starts build/bin/Varnel; the service is stopped
# when the program ends. When the service cannot listen (another process holds the port) the
# script says so, names the port and exits non-zero without starting the program. Ctrl-C, a
# SIGTERM or a SIGHUP of the script closes the program as its window's close would, and then
# the service stops.
#   bash scripts/run.sh [--port=N]   N: the service's port (3825 unless given)
#   VARNEL_RUN_BIN=FOLDER            runs FOLDER's quorvex-service and Varnel as they are,
#                                    without installing or building (the script's own test)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/service.sh

port=3825
for arg in "$@"; do
    case "$arg" in
        --port=*) port="${arg#--port=}" ;;
        *) echo "usage: $0 [--port=N]" >&2; exit 2 ;;
    esac
done
if ! [[ "$port" =~ ^[0-9]+$ ]] || ((10#$port > 65535)); then
    echo "usage: $0 [--port=N]   (N: a port, 0 to 65535)" >&2
    exit 2
fi

bin=${VARNEL_RUN_BIN:-}
if [ -z "$bin" ]; then
    bin=build/bin
    bash scripts/setup.sh
    echo "== run: configuring build/ (release)"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_SANITIZE= \
        -DVARNEL_BENCH=OFF -DVARNEL_FUZZ=OFF >/dev/null
    echo "== run: building"
    cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target Varnel
fi

# A SIGTERM or SIGHUP of the script (a desktop launcher, the end of a session) or Ctrl-C closes
# the program as its window's close would: the program closes so on SIGTERM and SIGINT, without
# a question. The script then waits for that close and stops the service. The program runs in
# the background, so that the script hears a signal at once (bash runs a trap only after a
# foreground command has ended), and ignores SIGHUP itself: a terminal that goes away hangs up
# its whole process group, and the script closes the program instead.
program=
signalled=0
close_program() {
    signalled=$1
    [ -z "$program" ] || kill -TERM "$program" 2>/dev/null || true
}
trap 'close_program 129' HUP
trap 'close_program 130' INT
trap 'close_program 143' TERM

# The service runs in a session of its own, so that Ctrl-C in the terminal reaches only the
# program, which then closes while the service still answers it; the service is stopped once
# the program has ended, however it ended. The program starts only once this service listens:
# on a port that another process holds it would talk to that process.
trap stop_service EXIT
if ! start_service "$bin/quorvex-service" "$port"; then
    ((signalled == 0)) || exit "$signalled"
    echo "run.sh: the program was not started: no service of its own listens on port $port." \
        "If another program holds the port, give a free one: bash scripts/run.sh --port=N" >&2
    exit 1
fi

status=0
if ((signalled == 0)); then
    (
        trap '' HUP
        exec "$bin/Varnel" --port="$service_port"
    ) </dev/null &
    program=$!
    ((signalled == 0)) || kill -TERM "$program" 2>/dev/null || true
    # wait returns early when a trap runs; it is asked again until the program has ended.
    while :; do
        status=0
        wait "$program" || status=$?
        kill -0 "$program" 2>/dev/null || break
    done
fi
if ((signalled)); then
    status=$signalled
fi
exit "$status"
