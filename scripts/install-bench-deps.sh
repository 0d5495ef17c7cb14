#!/usr/bin/env bash
# Debian packages only the benchmarks need (the PDF writers compared by
# bench/bench_pdf_writers.cpp); the product's own list is scripts/install-deps.sh.
set -euo pipefail

PACKAGES=(libcairo2-dev libhpdf-dev libpodofo-dev libfreetype-dev fontconfig)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-bench-deps: installing ${missing[*]}" >&2
SUDO=
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "install-bench-deps: run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q >/tmp/install-bench-deps.log 2>&1 || true
$SUDO apt-get install -y -q "${missing[@]}" >>/tmp/install-bench-deps.log 2>&1 || {
  tail -n 20 /tmp/install-bench-deps.log >&2
  exit 1
}
