"""Writes the drawings of the drawing-access and matching tests.

Run with the system python that has ezdxf 0.18:  /usr/bin/python3 make_match_drawings.py
Entities are told apart by their layer.
"""
import os
import re

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def path(name):
    return os.path.join(HERE, name)


# The exam paper of the scans and lookups: a circle and a square of the same
# 10 x 10 box, a horizontal and a vertical line, table records with mixed case.
doc = ezdxf.new("R2010")
doc.header["$LUNITS"] = 4
doc.layers.add("Wall", color=1)
if "DASHED" not in doc.linetypes:
    doc.linetypes.add("DASHED", pattern=[0.5, 0.25, -0.25])
doc.styles.add("Title", font="txt")
doc.dimstyles.new("Plain")
msp = doc.modelspace()
msp.add_circle((30, 5), 5, dxfattribs={"layer": "circle"})
msp.add_lwpolyline([(50, 0), (60, 0), (60, 10), (50, 10)], close=True, dxfattribs={"layer": "square"})
msp.add_line((0, 20), (40, 20), dxfattribs={"layer": "Wall"})
msp.add_line((70, 0), (70, 40), dxfattribs={"layer": "Wall"})
doc.saveas(path("match_exam.dxf"))

# The sample: one line spanning (2, 3) to (12, 8); another unit setting.
doc = ezdxf.new("R2010")
doc.header["$LUNITS"] = 2
doc.modelspace().add_line((2, 3), (12, 8))
doc.saveas(path("match_sample.dxf"))

# Model-space extents: two lines at different elevations; a lone point; nothing.
doc = ezdxf.new("R2010")
doc.modelspace().add_line((0, 0, 2), (10, 5, 2))
doc.modelspace().add_line((-4, 1, 7), (3, 9, 7))
doc.saveas(path("match_elevations.dxf"))

doc = ezdxf.new("R2010")
doc.modelspace().add_point((4, 4))
doc.saveas(path("match_point.dxf"))

doc = ezdxf.new("R2010")
doc.saveas(path("match_empty.dxf"))

# Three lines; the third is given the handle of the first, as damaged files have.
doc = ezdxf.new("R2010")
msp = doc.modelspace()
first = msp.add_line((0, 0), (1, 0), dxfattribs={"layer": "first"})
msp.add_line((0, 1), (1, 1), dxfattribs={"layer": "second"})
third = msp.add_line((0, 2), (1, 2), dxfattribs={"layer": "third"})
name = path("match_duplicate.dxf")
doc.saveas(name)
with open(name, encoding="utf-8") as f:
    text = f.read()
text, count = re.subn(r"(\n  5\n)%s\n" % third.dxf.handle, r"\g<1>%s\n" % first.dxf.handle, text)
assert count == 1
with open(name, "w", encoding="utf-8") as f:
    f.write(text)

# Copies drawn over earlier entities (marked "copy"), and entities that differ from an
# earlier one in one thing only: the layer, the colour, a millionth of a unit, a vertex
# of the same box, the kind.
doc = ezdxf.new("R2010")
msp = doc.modelspace()
msp.add_circle((10, 10), 3, dxfattribs={"layer": "A"})
msp.add_circle((10, 10), 3, dxfattribs={"layer": "A"})  # copy
msp.add_circle((10, 10), 3, dxfattribs={"layer": "B"})
msp.add_circle((10, 10), 3, dxfattribs={"layer": "A", "color": 1})
msp.add_circle((10, 10.000001), 3, dxfattribs={"layer": "A"})
msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs={"layer": "A"})
msp.add_polyline2d([(0, 0), (0, 10), (10, 10)], dxfattribs={"layer": "A"})
msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs={"layer": "A"})  # copy
msp.add_line((0, 0), (5, 5), dxfattribs={"layer": "A"})
msp.add_line((0, 0), (5, 5), dxfattribs={"layer": "A"})  # copy
msp.add_lwpolyline([(0, 0), (5, 5)], dxfattribs={"layer": "A"})
doc.saveas(path("match_copies.dxf"))
