#!/usr/bin/env bash
# The run command's start of the program beside the stand-in service (scripts/run.sh and
# scripts/service.sh), with the given service binary and a stand-in program, without building:
# run.sh runs a program folder given in VARNEL_RUN_BIN as it is. The stand-in program prints
# "started PORT reached" (or "unreached") when the service listens (or not) at its start, then
# ends at once, or with RUN_TEST_MODE=wait runs until a SIGTERM and prints "closed".
#   bash scripts/tests/test_run.sh SERVICE_BINARY
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
service_binary=$(realpath "$1")

work=$(mktemp -d "${TMPDIR:-/tmp}/varnel_run_test_XXXXXX")
holder=
cleanup() {
    [ -z "$holder" ] || { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check CONDITION-STATUS WHAT [OUTPUT]
    if [ "$1" -eq 0 ]; then
        echo "ok: $2"
    else
        echo "FAILED: $2"
        [ -z "${3:-}" ] || printf '%s\n' "--- output:" "$3" "---"
        failures=$((failures + 1))
    fi
}

# A program folder with the service (or a stand-in service) and the stand-in program.
make_folder() {
    local folder=$1 service=$2
    mkdir -p "$folder"
    ln -s "$service" "$folder/quorvex-service"
    cat >"$folder/Varnel" <<'EOF'
#!/usr/bin/env bash
port=${1#--port=}
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "started $port reached"
else
    echo "started $port unreached"
fi
[ "${RUN_TEST_MODE:-}" = wait ] || exit 0
sleeper=
trap 'kill "$sleeper" 2>/dev/null; echo closed; exit 0' TERM
while :; do
    sleep 5 &
    sleeper=$!
    wait "$sleeper"
done
EOF
    chmod +x "$folder/Varnel"
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

make_folder "$work/bin" "$service_binary"

# A port another process holds (a second service): the script fails, names the port and
# --port=N, and the program never starts.
exec {ready}< <(exec "$service_binary" --port=0 --ready-fd=3 3>&1 >/dev/null 2>&1 </dev/null)
holder=$!
read -r -t 60 word taken <&"$ready"
exec {ready}<&-
if [ "${word:-}" != port ] || [ -z "${taken:-}" ]; then
    echo "FAILED: the holding service did not start"
    exit 1
fi
status=0
output=$(VARNEL_RUN_BIN="$work/bin" bash scripts/run.sh --port="$taken" 2>&1) || status=$?
((status != 0))
check $? "a taken port $taken: run.sh exits non-zero (status $status)" "$output"
! grep -q "^started" <<<"$output"
check $? "a taken port: the program is not started" "$output"
grep -q "port $taken\b" <<<"$output" && grep -q -- "--port=N" <<<"$output"
check $? "a taken port: the message names port $taken and --port=N" "$output"
kill -0 "$holder" 2>/dev/null
check $? "a taken port: the process holding it is left alone"

# A free port (0: the service chooses one): the program starts once the service listens, is
# given the service's port, and the service is stopped when the program has ended.
status=0
output=$(VARNEL_RUN_BIN="$work/bin" bash scripts/run.sh --port=0 2>&1) || status=$?
check "$status" "a free port: run.sh exits 0" "$output"
port=$(sed -n 's/^started \([0-9]*\) .*/\1/p' <<<"$output")
grep -q "^started [1-9][0-9]* reached$" <<<"$output"
check $? "a free port: the program starts with the port its service listens on" "$output"
[ -n "$port" ] && ! listening "$port"
check $? "a free port: the service is stopped after the program ended" "$output"

# A SIGTERM of the script closes the program, then the service; the script's status is the
# signal's.
exec {out}< <(export VARNEL_RUN_BIN="$work/bin" RUN_TEST_MODE=wait
    exec bash scripts/run.sh --port=0 2>&1)
script=$!
line=
read -r -t 60 line <&"$out"
port=$(sed -n 's/^started \([0-9]*\) reached$/\1/p' <<<"$line")
[ -n "$port" ]
check $? "SIGTERM: the program started beside its service" "$line"
kill -TERM "$script"
status=0
wait "$script" || status=$?
rest=$(timeout 60 cat <&"$out")
exec {out}<&-
((status == 143))
check $? "SIGTERM: run.sh ends with status 143 (got $status)" "$rest"
grep -qx closed <<<"$rest"
check $? "SIGTERM: the program was closed by it" "$rest"
[ -n "$port" ] && ! listening "$port"
check $? "SIGTERM: the service is stopped"

# A service that neither listens nor ends: the script waits a bounded time, stops it and
# fails without starting the program.
cat >"$work/silent-service" <<EOF
#!/usr/bin/env bash
echo \$\$ >"$work/silent.pid"
exec sleep 600
EOF
chmod +x "$work/silent-service"
make_folder "$work/silent" "$work/silent-service"
status=0
output=$(VARNEL_RUN_BIN="$work/silent" VARNEL_SERVICE_WAIT=1 bash scripts/run.sh --port=0 2>&1) ||
    status=$?
((status != 0)) && ! grep -q "^started" <<<"$output" && grep -q "did not listen" <<<"$output"
check $? "a service that does not listen: run.sh fails without the program" "$output"
silent=$(cat "$work/silent.pid" 2>/dev/null)
[ -n "$silent" ] && ! kill -0 "$silent" 2>/dev/null
check $? "a service that does not listen: it is stopped"

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
