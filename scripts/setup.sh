#!/usr/bin/env bash
# Installs every Debian package the project needs, only when missing.
# Idempotent and quiet; fast when everything is present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n qt6-svg-dev breeze-icon-theme libgl-dev
  libsqlite3-dev sqlite3 zlib1g-dev libminizip-dev lzma-dev liblzma-dev
  libqrencode-dev libhpdf-dev nettle-dev libssl-dev
  fonts-wqy-microhei fonts-liberation2 fontconfig xvfb xauth poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
