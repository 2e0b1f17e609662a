#!/usr/bin/python3
"""Writes the drawings of the exact-grading tests. Run with /usr/bin/python3 (needs
python3-ezdxf); the files are the same on every run.

- A sample that holds coincident copies: a rectangle whose top line is drawn twice and two
  equal holes, one drawn twice (the sample is its own identical paper), and a paper with
  the same entities in another order, a paper whose lone hole is drawn first on layer
  0 and then again on the sample's layer, and one whose lone hole is drawn again last.
- A sample with two identical parts: two plates side by side, each an outline of four lines
  and a hole (the sample is its own intact paper), and a paper lacking the left plate's top
  line."""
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
COPIES = [
    ("line", (0.0, 0.0), (60.0, 0.0)),
    ("line", (60.0, 0.0), (60.0, 40.0)),
    ("line", (60.0, 40.0), (0.0, 40.0)),
    ("line", (60.0, 40.0), (0.0, 40.0)),
    ("line", (0.0, 40.0), (0.0, 0.0)),
    ("circle", (20.0, 20.0), 4.0),
    ("circle", (40.0, 20.0), 4.0),
    ("circle", (40.0, 20.0), 4.0),
]

# The lone hole on layer 0 first: the copy on the right layer comes second.
COPIES_LAYER = COPIES[:5] + [("circle", (20.0, 20.0), 4.0, "0")] + COPIES[5:]


def plate(x):
    """Four lines (bottom, right, top, left), then the hole."""
    return [
        ("line", (x, 0.0), (x + 60.0, 0.0)),
        ("line", (x + 60.0, 0.0), (x + 60.0, 40.0)),
        ("line", (x + 60.0, 40.0), (x, 40.0)),
        ("line", (x, 40.0), (x, 0.0)),
        ("circle", (x + 20.0, 20.0), 6.0),
    ]


def save(name, entities):
    doc = ezdxf.new("R2010")
    doc.layers.add("轮廓", color=7)
    msp = doc.modelspace()
    for e in entities:
        attribs = {"layer": e[3] if len(e) > 3 else "轮廓"}
        if e[0] == "line":
            msp.add_line(e[1], e[2], dxfattribs=attribs)
        else:
            msp.add_circle(e[1], e[2], dxfattribs=attribs)
    doc.saveas(os.path.join(HERE, name))


def shuffled(entities, seed):
    entities = list(entities)
    random.Random(seed).shuffle(entities)
    return entities


if __name__ == "__main__":
    save("copies_sample.dxf", COPIES)
    save("copies_mixed.dxf", shuffled(COPIES, 3))
    save("copies_layer.dxf", COPIES_LAYER)
    save("copies_over.dxf", COPIES + [COPIES[5]])
    twins = plate(0.0) + plate(150.0)
    save("twin_sample.dxf", twins)
    save("twin_no_top.dxf", [e for at, e in enumerate(twins) if at != 2])
