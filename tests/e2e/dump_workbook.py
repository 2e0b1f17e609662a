#!/usr/bin/python3
"""dump_workbook.py BOOK.xlsx: prints every sheet and every cell of a workbook, one line each:
"sheet<TAB>SHEET", then "cell<TAB>ROW<TAB>COLUMN<TAB>TYPE<TAB>VALUE" (from 1; TYPE as
openpyxl tells it, "s" for a text). Exits 1 when the file is no workbook."""
import sys

import openpyxl

try:
    book = openpyxl.load_workbook(sys.argv[1])
except Exception as error:  # a damaged or missing file
    print(error, file=sys.stderr)
    sys.exit(1)
for sheet in book.worksheets:
    print("sheet\t%s" % sheet.title)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print("cell\t%d\t%d\t%s\t%s" % (cell.row, cell.column, cell.data_type, cell.value))
