#!/usr/bin/env bash
# The main job on the embedded default: a demo host database, then what it holds.
set -euo pipefail
BUILD=${1:-build}
DB=${2:-$BUILD/demo-hostdb}
if [ ! -d "$DB" ]; then
  "$BUILD/hostdb/orvex-hostdb" create "$DB" --labels 100000
fi
"$BUILD/hostdb/orvex-hostdb" sql "$DB" "select codigo_empresa, razao_social from orvex_fis.empresa order by 1"
