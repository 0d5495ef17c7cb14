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
  groff-base
  libharfbuzz-dev zlib1g-dev
  clang libclang-rt-14-dev
  xvfb xauth
  dpkg-dev file lintian
  python3-reportlab python3-openpyxl
  adwaita-icon-theme
)
# The printing tests' private scheduler and Qt's CUPS print plugin. Without
# their recommendations: those browse the network for printers and announce
# the machine (cups-browsed, avahi-daemon), which no test wants.
PRINTING=(libqt6printsupport6 cups cups-client cups-filters)

missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}
mapfile -t missing < <(missing_of "${PACKAGES[@]}")
mapfile -t missing_printing < <(missing_of "${PRINTING[@]}")

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_printing[@]} -eq 0 ]; then
  exit 0
fi

all_missing=("${missing[@]}" "${missing_printing[@]}")
echo "install-deps: installing ${all_missing[*]}" >&2
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "install-deps: these Debian packages are missing and I am not root: ${all_missing[*]}" >&2
    echo "install-deps: run as root: apt-get install ${all_missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
# install [APT OPTION...] -- PACKAGE...
install() {
  local opts=()
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  [ $# -gt 0 ] || return 0
  if ! $SUDO apt-get install -y -q "${opts[@]}" "$@" >>/tmp/install-deps.log 2>&1; then
    $SUDO apt-get update -q >>/tmp/install-deps.log 2>&1 || true
    if ! $SUDO apt-get install -y -q "${opts[@]}" "$@" >>/tmp/install-deps.log 2>&1; then
      tail -n 20 /tmp/install-deps.log >&2
      echo "install-deps: could not install: $* (see /tmp/install-deps.log)" >&2
      exit 1
    fi
  fi
}
: >/tmp/install-deps.log
install -- "${missing[@]}"
install --no-install-recommends -- "${missing_printing[@]}"
