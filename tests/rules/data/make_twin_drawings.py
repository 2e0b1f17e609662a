#!/usr/bin/python3
"""Writes the drawings of the grading test of a sample with two identical parts: two
plates side by side, each an outline of four lines and a hole; the sample is its own
intact paper, and a paper lacks the left plate's top line. Run with /usr/bin/python3
(needs python3-ezdxf); the files are the same on every run."""
import os
import sys

# The writer orders some records by hashing: a fixed seed keeps the files the same.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402

ezdxf.options.write_fixed_meta_data_for_testing = True

HERE = os.path.dirname(os.path.abspath(__file__))


def plate(x):
    """Four lines (bottom, right, top, left), then the hole."""
    return [
        ("line", (x, 0.0), (x + 60.0, 0.0)),
        ("line", (x + 60.0, 0.0), (x + 60.0, 40.0)),
        ("line", (x + 60.0, 40.0), (x, 40.0)),
        ("line", (x, 40.0), (x, 0.0)),
        ("circle", (x + 20.0, 20.0), 6.0),
    ]


def write(name, leave_out=()):
    doc = ezdxf.new("R2010")
    doc.layers.add("轮廓", color=7)
    msp = doc.modelspace()
    for at, e in enumerate(plate(0.0) + plate(150.0)):
        if at in leave_out:
            continue
        attribs = {"layer": "轮廓"}
        if e[0] == "line":
            msp.add_line(e[1], e[2], dxfattribs=attribs)
        else:
            msp.add_circle(e[1], e[2], dxfattribs=attribs)
    doc.saveas(os.path.join(HERE, name))


if __name__ == "__main__":
    write("twin_sample.dxf")
    write("twin_no_top.dxf", leave_out=(2,))
