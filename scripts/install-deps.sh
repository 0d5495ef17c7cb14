#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 libpcre2-dev
  postgresql-15 libpq-dev
  libcrypt-dev libssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxlsxwriter-dev
  fonts-liberation2 poppler-utils qpdf
  libharfbuzz-dev zlib1g-dev
  clang libclang-rt-14-dev
  xvfb xauth
  python3-reportlab python3-openpyxl
  adwaita-icon-theme
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "install-deps: these Debian packages are missing and I am not root: ${missing[*]}" >&2
    echo "install-deps: run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y -q "${missing[@]}" >/tmp/install-deps.log 2>&1; then
  $SUDO apt-get update -q >>/tmp/install-deps.log 2>&1 || true
  if ! $SUDO apt-get install -y -q "${missing[@]}" >>/tmp/install-deps.log 2>&1; then
    tail -n 20 /tmp/install-deps.log >&2
    echo "install-deps: could not install: ${missing[*]} (see /tmp/install-deps.log)" >&2
    exit 1
  fi
fi
