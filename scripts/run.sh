#!/usr/bin/env bash
# Builds a release of the program into build/ and runs it beside the stand-in service:
# installs what is missing (scripts/setup.sh), builds, starts build/bin/quorvex-service in the
# background, then build/bin/Varnel; the service is stopped when the program ends.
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
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target Varnel

build/bin/quorvex-service --port="$port" >/dev/null &
service=$!
trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true' EXIT

status=0
build/bin/Varnel --port="$port" || status=$?
exit "$status"
