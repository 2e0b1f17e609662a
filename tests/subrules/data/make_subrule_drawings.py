"""Writes the sample and exam drawings of the detail compare tests.

Run with the system python that has ezdxf 0.18:  /usr/bin/python3 make_subrule_drawings.py
Entity-property cases are lines told apart by their start x (case k starts at
x = 100 * k); geometry cases sit on a layer named after the case.
"""
import ezdxf


def new_doc():
    doc = ezdxf.new("R2010")
    doc.layers.add("Walls", color=1)
    for name in ("DASHED", "CENTER"):
        if name not in doc.linetypes:
            doc.linetypes.add(name, pattern=[0.5, 0.25, -0.25])
    return doc


def property_line(msp, case, **attribs):
    x = 100.0 * case
    msp.add_line((x, 0), (x + 10, 0), dxfattribs=attribs)


# The sample: one line with every entity property set, plus the geometry.
sample = new_doc()
msp = sample.modelspace()
property_line(msp, 0, layer="Walls", color=1, linetype="DASHED", lineweight=25)
msp.add_line((10, 5), (2, 8), dxfattribs={"layer": "geom"})
msp.add_circle((20, 20), 5, dxfattribs={"layer": "geom"})
msp.add_arc((30, 10), 4, 30, 120, dxfattribs={"layer": "geom"})
msp.add_line((3, 3), (3, 3), dxfattribs={"layer": "zero"})
msp.add_circle((50, 50), 0, dxfattribs={"layer": "zero"})
sample.saveas("subrule_sample.dxf")

# The exam: one entity per case.
exam = new_doc()
msp = exam.modelspace()
property_line(msp, 1, layer="Walls", color=1, linetype="DASHED", lineweight=25)  # all equal
property_line(msp, 2, layer="walls", color=1, linetype="DASHED", lineweight=25)  # layer case differs
property_line(msp, 3, layer="Walls", color=3, linetype="DASHED", lineweight=25)  # colour differs
property_line(msp, 4, layer="Walls", color=1, linetype="CENTER", lineweight=25)  # linetype differs
property_line(msp, 5, layer="Walls", color=1, linetype="DASHED", lineweight=30)  # lineweight differs
property_line(msp, 6, layer="Walls", color=1, linetype="BYLAYER", lineweight=25)  # linetype by layer
# Lines: the sample line is sqrt(73) long.
msp.add_line((100, 100), (108, 103), dxfattribs={"layer": "line_moved"})
msp.add_line((2, 8), (10, 5), dxfattribs={"layer": "line_reversed"})
msp.add_line((0, 0), (8.5, 0), dxfattribs={"layer": "line_longer"})
msp.add_line((0, 0), (0.00001, 0), dxfattribs={"layer": "line_1e-5"})
# Circles and arcs.
msp.add_circle((0, 0), 5, dxfattribs={"layer": "circle_same"})
msp.add_circle((0, 0), 5.00001, dxfattribs={"layer": "circle_near"})
msp.add_circle((0, 0), 5.0001, dxfattribs={"layer": "circle_far"})
msp.add_circle((0, 0), 0.00001, dxfattribs={"layer": "circle_1e-5"})
msp.add_arc((0, 0), 4, 30, 120, dxfattribs={"layer": "arc_same"})
msp.add_arc((5, 5), 4.00001, 30, 120, dxfattribs={"layer": "arc_radius_near"})
msp.add_arc((0, 0), 4, 120, 30, dxfattribs={"layer": "arc_swapped"})
msp.add_arc((0, 0), 4, 390, 480, dxfattribs={"layer": "arc_full_turn"})
msp.add_arc((0, 0), 4.5, 30, 120, dxfattribs={"layer": "arc_radius_far"})
exam.saveas("subrule_exam.dxf")
