#!/usr/bin/python3
# Writes the drawings of the match-view and result-dialog tests (ezdxf 0.18):
#   /usr/bin/python3 make_view_drawings.py
# Every entity has a layer of its own, so the tests find it (and its handle) by layer.
import os
import sys

# Set iteration order decides the order of some objects: one fixed hash seed.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402

ezdxf.options.write_fixed_meta_data_for_testing = True

HERE = os.path.dirname(os.path.abspath(__file__))


def part(msp, dx, dy):
    """A plate 100 x 40 with a hole and a slot, blue and white (never red or green)."""
    msp.add_lwpolyline([(dx, dy), (dx + 100, dy), (dx + 100, dy + 40), (dx, dy + 40)],
                       close=True, dxfattribs={"layer": "PLATE", "color": 7})
    msp.add_circle((dx + 25, dy + 20), 8, dxfattribs={"layer": "HOLE", "color": 5})
    msp.add_line((dx + 60, dy + 20), (dx + 90, dy + 20), dxfattribs={"layer": "SLOT", "color": 5})


def drawing(name, dx, dy, extra):
    doc = ezdxf.new("R2010")
    for layer in ("PLATE", "HOLE", "SLOT", "EXTRA"):
        doc.layers.add(layer)
    msp = doc.modelspace()
    part(msp, dx, dy)
    if extra:
        # A second hole the matching may offer as a candidate.
        msp.add_circle((dx + 75, dy + 30), 8, dxfattribs={"layer": "EXTRA", "color": 5})
    doc.saveas(os.path.join(HERE, name))


drawing("view_sample.dxf", 0, 0, False)
drawing("view_exam.dxf", 10, 5, True)
