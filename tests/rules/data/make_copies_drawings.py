#!/usr/bin/python3
"""Writes the drawings of the grading test of samples that hold coincident copies: a
rectangle whose top line is drawn twice and two equal holes, one drawn twice (the sample
is its own identical paper), and a paper with the same entities in another order. Run with
/usr/bin/python3 (needs python3-ezdxf); the files are the same on every run."""
import os
import random
import sys

# The writer orders some records by hashing: a fixed seed keeps the files the same.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402

ezdxf.options.write_fixed_meta_data_for_testing = True

HERE = os.path.dirname(os.path.abspath(__file__))

# The rectangle's five lines (the top one twice), then the three circles.
ENTITIES = [
    ("line", (0.0, 0.0), (60.0, 0.0)),
    ("line", (60.0, 0.0), (60.0, 40.0)),
    ("line", (60.0, 40.0), (0.0, 40.0)),
    ("line", (60.0, 40.0), (0.0, 40.0)),
    ("line", (0.0, 40.0), (0.0, 0.0)),
    ("circle", (20.0, 20.0), 4.0),
    ("circle", (40.0, 20.0), 4.0),
    ("circle", (40.0, 20.0), 4.0),
]


def write(name, shuffle=None):
    doc = ezdxf.new("R2010")
    doc.layers.add("轮廓", color=7)
    msp = doc.modelspace()
    entities = list(ENTITIES)
    if shuffle is not None:
        random.Random(shuffle).shuffle(entities)
    for e in entities:
        attribs = {"layer": "轮廓"}
        if e[0] == "line":
            msp.add_line(e[1], e[2], dxfattribs=attribs)
        else:
            msp.add_circle(e[1], e[2], dxfattribs=attribs)
    doc.saveas(os.path.join(HERE, name))


if __name__ == "__main__":
    write("copies_sample.dxf")
    write("copies_mixed.dxf", shuffle=3)
