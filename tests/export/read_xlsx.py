# Prints the first sheet of an XLSX file as JSON, as openpyxl reads it:
# each cell's value, type, number format and boldness, the frozen cell and
# the column widths.
import datetime
import json
import sys

import openpyxl

sheet = openpyxl.load_workbook(sys.argv[1]).active
rows = []
for row in sheet.iter_rows():
    cells = []
    for cell in row:
        value = cell.value
        if isinstance(value, datetime.datetime):
            value = {"date": value.date().isoformat()}
        cells.append({"v": value, "t": cell.data_type, "f": cell.number_format, "b": bool(cell.font.b)})
    rows.append(cells)
widths = {key: dim.width for key, dim in sheet.column_dimensions.items()}
print(json.dumps({"title": sheet.title, "freeze": sheet.freeze_panes, "widths": widths, "rows": rows}))
