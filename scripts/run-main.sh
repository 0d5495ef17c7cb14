#!/usr/bin/env bash
# The main job on the embedded default: a demo host database, then the product
# stock report window opened through the host stand-in, in Portuguese. Without
# a display the same report is written as PDF, both layouts, instead.
set -euo pipefail
BUILD=${1:-build}
DB=${2:-$BUILD/demo-hostdb}
if [ ! -d "$DB" ]; then
  "$BUILD/hostdb/orvex-hostdb" create "$DB" --labels 100000
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the report window on $DB (close it to end)."
  exec "$BUILD/tools/host/orvex-host" --db "$DB" --language 1
fi

echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the report window cannot open here."
echo "Writing the report of company 1 over the last 7 days as PDF instead, in both layouts."
OUT="$BUILD/reports"
mkdir -p "$OUT"
FROM=$(date -d '7 days ago' +%d/%m/%Y)
TO=$(date +%d/%m/%Y)
"$BUILD/tools/estoque/orvex-estoque" --db "$DB" --empresa 1 --de "$FROM" --ate "$TO" \
  --pdf "$OUT/estoque-analitico.pdf"
"$BUILD/tools/estoque/orvex-estoque" --db "$DB" --empresa 1 --de "$FROM" --ate "$TO" --sintetico \
  --pdf "$OUT/estoque-sintetico.pdf"
echo "Analytical layout: $(realpath "$OUT/estoque-analitico.pdf")"
echo "Synthetic layout:  $(realpath "$OUT/estoque-sintetico.pdf")"
