#!/usr/bin/env bash
# Installs every Debian package the project needs, only when missing; the packages named on
# the command line too (scripts/fuzz.sh and scripts/bench-sudoku.sh add their own).
# Says nothing and takes a moment when everything is present. Otherwise it shows apt's own
# progress, and when another package manager holds the package lock (another apt, or the
# updates a fresh machine runs at boot) it says so and waits for it, up to
# VARNEL_APT_LOCK_WAIT seconds (300 by default).
#   bash scripts/setup.sh [PACKAGE...]
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n qt6-svg-dev breeze-icon-theme libgl-dev
  libsqlite3-dev sqlite3 zlib1g-dev libminizip-dev lzma-dev liblzma-dev
  libqrencode-dev libhpdf-dev nettle-dev libssl-dev
  fonts-wqy-microhei fonts-liberation2 fonts-arphic-uming fontconfig xvfb xauth poppler-utils
  "$@"
)

# One query for all: a package dpkg does not know is missing too.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
((${#missing[@]})) || exit 0

wait_limit=${VARNEL_APT_LOCK_WAIT:-300}
deadline=$((SECONDS + wait_limit))

# The process holding one of apt's and dpkg's locks (write locks of fcntl, listed in
# /proc/locks by device and inode), as "PID (command)"; nothing when all are free.
lock_holder() {
  local file dev id pid
  for file in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
      /var/cache/apt/archives/lock; do
    [ -e "$file" ] || continue
    dev=$(stat -c %d "$file")
    id=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) \
      "$(stat -c %i "$file")")
    pid=$(awk -v id="$id" '$2 != "->" && $6 == id { print $5; exit }' /proc/locks 2>/dev/null || true)
    if [ -n "$pid" ]; then
      echo "$pid ($(ps -o comm= -p "$pid" 2>/dev/null || echo gone))"
      return
    fi
  done
}

# Waits while another process holds the lock, saying so once.
said_waiting=""
wait_for_lock() {
  local holder
  while holder=$(lock_holder) && [ -n "$holder" ]; do
    if ((SECONDS >= deadline)); then
      echo "setup: the package lock is still held by $holder after ${wait_limit} s; try again when it is done" >&2
      exit 1
    fi
    if [ -z "$said_waiting" ]; then
      echo "setup: waiting for the package lock, held by $holder (up to $((deadline - SECONDS)) s)"
      said_waiting=1
    fi
    sleep 2
  done
}

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
# Line by line when the output is a log, with the progress bars in a terminal.
quiet=()
[ -t 1 ] || quiet=(-q)

echo "setup: installing ${missing[*]}"
# apt-get update does not wait for the lists' lock: it is tried again while the lock is taken.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
while true; do
  wait_for_lock
  if $SUDO apt-get "${quiet[@]}" update 2>"$log"; then
    cat "$log" >&2
    break
  fi
  if ! grep -q 'Could not get lock' "$log" || ((SECONDS >= deadline)); then
    cat "$log" >&2
    exit 1
  fi
  sleep 2
done
wait_for_lock
# Should another apt take the lock in between, apt itself waits for what is left of the time.
left=$((deadline - SECONDS))
$SUDO apt-get "${quiet[@]}" -o DPkg::Lock::Timeout=$((left > 10 ? left : 10)) install -y \
  --no-install-recommends "${missing[@]}"
echo "setup: installed"
