#!/usr/bin/python3
"""Writes the small DXF drawings shipped in data/ and used by the end-to-end test.

Run with the system Python that has ezdxf: /usr/bin/python3 tests/e2e/make_drawings.py
"""
import os
import ezdxf

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def drawing(path, offset):
    doc = ezdxf.new("R2010")
    doc.layers.add("轮廓", color=1)
    msp = doc.modelspace()
    msp.add_line((0, 0), (100 + offset, 0), dxfattribs={"layer": "轮廓"})
    msp.add_line((100 + offset, 0), (100 + offset, 50), dxfattribs={"layer": "轮廓"})
    msp.add_circle((50, 25), 10 + offset, dxfattribs={"layer": "轮廓"})
    msp.add_text("样例", dxfattribs={"height": 5, "insert": (10, 60)})
    os.makedirs(os.path.dirname(path), exist_ok=True)
    doc.saveas(path)


drawing(os.path.join(ROOT, "data", "样卷库", "示例样卷.dxf"), 0)
drawing(os.path.join(ROOT, "data", "考生试卷", "示例试卷.dxf"), 1)
