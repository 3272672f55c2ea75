# shellcheck shell=bash
# The stand-in service's start and stop for the scripts that run the program beside it
# (run.sh, idle-wakeups.sh); sourced, not run.
#
# start_service BINARY PORT starts the service in a session of its own (a Ctrl-C in the
# terminal does not reach it) and waits until that process listens: the service writes
# "port N" to a pipe the script gives it (--ready-fd) once it listens, and the pipe closes
# without a line when it ends first, so nothing else that holds the port is taken for it. Sets
# service (its process id) and service_port (the port it listens on: PORT, or the one it chose
# for 0). When the service ends before it listens (the port taken, a bad port) or does not
# listen within VARNEL_SERVICE_WAIT seconds (30 by default), it says so on standard error
# (the service's own message comes before), leaves no service running and returns 1.
# stop_service stops the service and waits for its end.

service=
service_port=

start_service() {
    local binary=$1 port=$2 limit=${VARNEL_SERVICE_WAIT:-30} ready line status=0
    exec {ready}< <(exec setsid "$binary" --port="$port" --ready-fd=3 3>&1 >/dev/null </dev/null)
    service=$!
    # A signal of the script that runs a trap does not end the read: it goes on afterwards.
    read -r -t "$limit" line <&"$ready" || status=$?
    exec {ready}<&-
    if ((status == 0)); then
        if [[ "$line" =~ ^port\ ([0-9]+)$ ]]; then
            service_port=${BASH_REMATCH[1]}
            return 0
        fi
        echo "${0##*/}: the stand-in service ($binary) said \"$line\" instead of its port;" \
            "stopped it" >&2
        stop_service
        return 1
    fi
    if ((status > 128)); then
        echo "${0##*/}: the stand-in service ($binary) did not listen on port $port" \
            "within $limit s; stopped it" >&2
        stop_service
        return 1
    fi
    status=0
    wait "$service" || status=$?
    service=
    echo "${0##*/}: the stand-in service ($binary) ended (status $status) before it listened" \
        "on port $port" >&2
    return 1
}

stop_service() {
    [ -n "$service" ] || return 0
    kill "$service" 2>/dev/null || true
    wait "$service" 2>/dev/null || true
    service=
}
