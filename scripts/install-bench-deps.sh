#!/usr/bin/env bash
# What only the benchmarks need: the Debian packages of the PDF writers that
# bench/bench_pdf_writers.cpp compares, Node.js, and PDFKit from the npm
# registry for bench_report's end-to-end peer (into BUILD_DIR/bench-node, a
# folder of the build; nothing global). The product's own list is
# scripts/install-deps.sh.
# usage: scripts/install-bench-deps.sh [BUILD_DIR]   (default: build)
set -euo pipefail

BUILD=${1:-build}
PACKAGES=(libcairo2-dev libhpdf-dev libpodofo-dev libfreetype-dev fontconfig)
# Debian's Node.js and npm, unless a Node.js with its npm is there already
# (a build of Node.js that carries npm conflicts with Debian's npm).
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi
PDFKIT_VERSION=0.20.2

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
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
fi

# PDFKit, pinned, beside the build (bench_report looks for it there).
NODE_DIR="$BUILD/bench-node"
if [ ! -f "$NODE_DIR/node_modules/pdfkit/package.json" ] \
   || ! grep -q "\"version\": \"$PDFKIT_VERSION\"" "$NODE_DIR/node_modules/pdfkit/package.json"; then
  mkdir -p "$NODE_DIR"
  echo "install-bench-deps: installing pdfkit@$PDFKIT_VERSION into $NODE_DIR" >&2
  npm install --prefix "$NODE_DIR" --no-audit --no-fund --loglevel=error "pdfkit@$PDFKIT_VERSION" >&2
fi
