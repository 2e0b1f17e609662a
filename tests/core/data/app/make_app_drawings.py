#!/usr/bin/python3
"""Writes the drawings of the plug-in entry and reactor tests.

Run with the system Python that has ezdxf: /usr/bin/python3 make_app_drawings.py
"""
import os
import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))


def drawing(name, radius):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_line((0, 0), (40, 0))
    msp.add_circle((20, 20), radius)
    doc.saveas(os.path.join(HERE, name))


drawing("sample.dxf", 5)
drawing("other.dxf", 8)
