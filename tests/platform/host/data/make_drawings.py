"""Writes the small drawings the host tests open. Run with /usr/bin/python3 (ezdxf 0.18)."""
import os
import ezdxf

here = os.path.dirname(os.path.abspath(__file__))


def plate():
    doc = ezdxf.new("R2010")
    doc.layers.add("OUTLINE", color=7)
    doc.layers.add("HOLES", color=1)
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "OUTLINE"})
    msp.add_line((100, 0), (100, 50), dxfattribs={"layer": "OUTLINE"})
    msp.add_line((100, 50), (0, 50), dxfattribs={"layer": "OUTLINE"})
    msp.add_line((0, 50), (0, 0), dxfattribs={"layer": "OUTLINE"})
    msp.add_circle((25, 25), 10, dxfattribs={"layer": "HOLES", "color": 3})
    msp.add_circle((75, 25), 10, dxfattribs={"layer": "HOLES"})
    doc.header["$LUNITS"] = 2
    doc.header["$INSUNITS"] = 4
    doc.saveas(os.path.join(here, "plate.dxf"))


def frame():
    doc = ezdxf.new("R12")
    msp = doc.modelspace()
    msp.add_line((200, 200), (260, 200))
    msp.add_line((260, 200), (260, 240))
    doc.saveas(os.path.join(here, "frame.dxf"))


def not_a_drawing():
    with open(os.path.join(here, "broken.dxf"), "w", encoding="ascii") as f:
        f.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot-a-number\n")


plate()
frame()
not_a_drawing()
