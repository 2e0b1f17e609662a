"""Writes the sample drawing of the rule-tree tests.

Run with the system python that has ezdxf 0.18:  /usr/bin/python3 make_tree_samples.py
Entities are told apart by their layer, named after the test case that uses them.
"""
import ezdxf

doc = ezdxf.new("R2010")
doc.layers.add("Walls", color=1)
if "DASHED" not in doc.linetypes:
    doc.linetypes.add("DASHED", pattern=[0.5, 0.25, -0.25])
msp = doc.modelspace()

# Graphic item objects.
msp.add_line((10, 5), (2, 8), dxfattribs={"layer": "Walls", "color": 1, "linetype": "DASHED", "lineweight": 25})
msp.add_circle((20, 20), 5, dxfattribs={"layer": "circle"})
msp.add_arc((30, 10), 4, 30, 120, dxfattribs={"layer": "arc"})
msp.add_text("T", dxfattribs={"layer": "text", "insert": (40, 40), "height": 2.5})

# Centre-line candidates, measured from the reference point (4, 7).
msp.add_line((10, 0), (10, 50), dxfattribs={"layer": "cl_vertical"})
msp.add_line((0, 20), (40, 20), dxfattribs={"layer": "cl_horizontal"})
msp.add_line((0, 0), (30, 40), dxfattribs={"layer": "cl_diagonal"})
msp.add_line((5, 5), (5, 5), dxfattribs={"layer": "cl_point"})
msp.add_lwpolyline([(15, 0), (15, 30)], dxfattribs={"layer": "cl_lwpoly_vertical"})
msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0)], dxfattribs={"layer": "cl_lwpoly_bulged"})
msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)], dxfattribs={"layer": "cl_lwpoly_three"})
msp.add_polyline2d([(0, 12), (25, 12)], dxfattribs={"layer": "cl_poly2d_horizontal"})
msp.add_polyline2d([(0, 0), (0, 10), (5, 10)], dxfattribs={"layer": "cl_poly2d_three"})
msp.add_polyline3d([(20, 0, 0), (20, 10, 0)], dxfattribs={"layer": "cl_poly3d"})

doc.saveas("tree_sample.dxf")

# The same drawing after an edit: the circle moved, everything else in place.
moved = ezdxf.readfile("tree_sample.dxf")
for circle in moved.modelspace().query("CIRCLE"):
    circle.dxf.center = (21, 20)
moved.saveas("tree_sample_moved.dxf")
