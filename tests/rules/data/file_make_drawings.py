#!/usr/bin/python3
"""Writes the small sample drawings of the rule-file tests (run with /usr/bin/python3)."""
import os
import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def a1():
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    doc.layers.add("轮廓", color=7)
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "轮廓"})
    msp.add_line((100, 0), (100, 50), dxfattribs={"layer": "轮廓"})
    msp.add_line((100, 50), (0, 50), dxfattribs={"layer": "轮廓"})
    msp.add_circle((50, 25), 10)
    dim = msp.add_linear_dim(base=(0, 60), p1=(0, 50), p2=(100, 50))
    dim.render()
    doc.saveas(os.path.join(HERE, "file_sample_A1.dxf"))


def b2():
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 10))
    msp.add_arc((0, 0), 5, 0, 90)
    doc.saveas(os.path.join(HERE, "file_sample_B2.dxf"))


def c3():
    """An arc dimension (ARC_DIMENSION) beside a line: a dimension by class, not by name."""
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0))
    dim = msp.add_arc_dim_3p(base=(0, 15), center=(0, 0), p1=(10, 0), p2=(0, 10))
    dim.render()
    doc.saveas(os.path.join(HERE, "file_sample_C3.dxf"))


if __name__ == "__main__":
    a1()
    b2()
    c3()
