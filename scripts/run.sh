#!/usr/bin/env bash
# Builds a release of the program into build/ and runs it beside the stand-in service:
# installs what is missing (scripts/setup.sh), builds, starts build/bin/quorvex-service in the
# background, then build/bin/Varnel; the service is stopped when the program ends. Ctrl-C
# closes the program as its window's close would, and then the service stops.
#   bash scripts/run.sh [--port=N]   N: the service's port (3825 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."

port=3825
for arg in "$@"; do
    case "$arg" in
        --port=*) port="${arg#--port=}" ;;
        *) echo "usage: $0 [--port=N]" >&2; exit 2 ;;
    esac
done

bash scripts/setup.sh
echo "== run: configuring build/ (release)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_SANITIZE= -DVARNEL_BENCH=OFF \
    -DVARNEL_FUZZ=OFF >/dev/null
echo "== run: building"
cmake --build build -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target Varnel

# The service runs in a session of its own, so that Ctrl-C in the terminal reaches only the
# program, which then closes while the service still answers it; the service is stopped once
# the program has ended, however it ended (a hang-up or SIGTERM of this script too).
setsid build/bin/quorvex-service --port="$port" >/dev/null &
service=$!
trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true' EXIT
trap 'exit 129' HUP
trap 'exit 143' TERM

status=0
build/bin/Varnel --port="$port" || status=$?
exit "$status"
