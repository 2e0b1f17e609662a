#!/usr/bin/python3
"""Writes file_sample_axes.dxf: an outline box (0,0)-(100,50) and, outside it, the
candidates of a centre-line item, each in a window of its own. Run with
/usr/bin/python3 (needs python3-ezdxf); the output is the same on every run."""
import io
import os
import sys

# The writer orders some records by hashing: a fixed seed keeps the file the same.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402

ezdxf.options.write_fixed_meta_data_for_testing = True
HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    doc.layers.add("轮廓")
    for a, b in [((0, 0), (100, 0)), ((100, 0), (100, 50)), ((100, 50), (0, 50)), ((0, 50), (0, 0))]:
        msp.add_line(a, b, dxfattribs={"layer": "轮廓"})
    msp.add_line((150, 0), (150, 50))                      # plumb, x 140..160
    msp.add_line((0, 80), (100, 80))                       # level, y 70..90
    msp.add_lwpolyline([(200, 0), (200, 50)])              # two vertices, x 190..210
    msp.add_line((250, 0), (290, 40))                      # slanted, x 240..300
    msp.add_circle((350, 25), 10)                          # x 335..365
    msp.add_lwpolyline([(400, 0), (420, 0), (420, 20)])    # three vertices, x 390..430
    out = io.StringIO()
    doc.write(out)
    with open(os.path.join(HERE, "file_sample_axes.dxf"), "w", encoding="utf-8", newline="") as f:
        f.write(out.getvalue())


if __name__ == "__main__":
    main()
