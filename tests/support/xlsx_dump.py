"""Prints a workbook as JSON, read by an independent reader (openpyxl):
{"sheets": [{"name": ..., "rows": [[[type, value], ...], ...], "widths": {"A": w}}]}
type is "n" (number), "d" (date cell; value ISO text), "s" (text) or null."""
import json
import sys

import openpyxl

# A file object: openpyxl checks the extension of a name, and the system
# writes the format whatever the extension.
with open(sys.argv[1], "rb") as f:
    book = openpyxl.load_workbook(f)
out = {"sheets": []}
for ws in book.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            if c.value is None:
                cells.append([None, None])
            elif c.is_date:
                cells.append(["d", c.value.isoformat(), c.number_format])
            elif c.data_type == "n":
                cells.append(["n", c.value])
            else:
                cells.append(["s", c.value])
        rows.append(cells)
    widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
    out["sheets"].append({"name": ws.title, "rows": rows, "widths": widths})
json.dump(out, sys.stdout, ensure_ascii=False)
