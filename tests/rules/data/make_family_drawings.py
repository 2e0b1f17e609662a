#!/usr/bin/python3
"""Writes the drawings of the part-family grading tests: a sample of a plate with a 6 x 8
grid of holes and a centre-line cross on every hole (96 equal lines in one item), a flange
with its bolt circle and crosses, a bracket with slots and two holes whose crosses have the
plate's length, and a second flange of the first's size elsewhere; and papers drawn from it
at random: moved as a whole and shuffled, with entities left out, moved a little (level
lines then lean) or far, put on layer 0, resized or drawn twice over, the plate's crosses
drawn twice over in one paper, and noise of the sample's sizes. Run with /usr/bin/python3
(needs python3-ezdxf); the files are the same on every run."""
import math
import os
import random
import sys

# The writer orders some records by hashing: a fixed seed keeps the files the same.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402
# The shapes are moved, mistaken, drawn and saved as the machine-part papers' are.
from make_repeated_drawings import add, mistaken, moved, new_doc, save_paper  # noqa: E402

ezdxf.options.write_fixed_meta_data_for_testing = True

HERE = os.path.dirname(os.path.abspath(__file__))
PAPERS = 3
ODDS = {"left_out": 0.03, "nudged": 0.08, "nudge": 0.4, "moved": 0.10, "move": (3, 12),
        "on_layer_0": 0.12, "resized": 0.14, "resize": (1, 3), "twice": 0.17}


def cross(cx, cy, half):
    return [("line", (cx - half, cy), (cx + half, cy)), ("line", (cx, cy - half), (cx, cy + half))]


def plate():
    """Outline (four lines, four arcs, two locating holes), hole grid, crosses."""
    pitch, r, margin, x, y = 14.0, 3.0, 18.0, 0.0, 0.0
    rows, cols = 4, 6
    w, h, f = (cols - 1) * pitch + 2 * margin, (rows - 1) * pitch + 2 * margin, 5.0
    outline = [
        ("line", (x + f, y), (x + w - f, y)),
        ("line", (x + w, y + f), (x + w, y + h - f)),
        ("line", (x + w - f, y + h), (x + f, y + h)),
        ("line", (x, y + h - f), (x, y + f)),
        ("arc", (x + w - f, y + f), f, 270, 360),
        ("arc", (x + w - f, y + h - f), f, 0, 90),
        ("arc", (x + f, y + h - f), f, 90, 180),
        ("arc", (x + f, y + f), f, 180, 270),
        ("circle", (x + 9, y + h / 2), 4.5),
        ("circle", (x + w - 9, y + h / 2), 4.5),
    ]
    centres = [(x + margin + c * pitch, y + margin + row * pitch) for row in range(rows) for c in range(cols)]
    holes = [("circle", c, r) for c in centres]
    axes = [line for c in centres for line in cross(c[0], c[1], r + 2.5)]
    return [outline, holes, axes]


def flange(cx=260.0, cy=70.0):
    """Rim, hub, bore and key; pitch circle and six bolt holes; crosses."""
    pitch, bolt = 42.0, 4.5
    outline = [
        ("circle", (cx, cy), 55.0),
        ("circle", (cx, cy), 30.0),
        ("circle", (cx, cy), 16.0),
        ("line", (cx - 3, cy + 15.7), (cx - 3, cy + 20)),
        ("line", (cx - 3, cy + 20), (cx + 3, cy + 20)),
        ("line", (cx + 3, cy + 20), (cx + 3, cy + 15.7)),
    ]
    places = [(cx + pitch * math.cos(a), cy + pitch * math.sin(a))
              for a in (math.radians(30 + 60 * i) for i in range(6))]
    bolts = [("circle", (cx, cy), pitch)] + [("circle", p, bolt) for p in places]
    axes = cross(cx, cy, 60.0) + [line for p in places for line in cross(p[0], p[1], bolt + 2.5)]
    return [outline, bolts, axes]


def bracket():
    """An L with a heel and a fillet; two slots; two holes with crosses."""
    x, y, w, h, t, fillet, heel = 360.0, 0.0, 90.0, 80.0, 14.0, 6.0, 8.0
    outline = [
        ("line", (x + heel, y), (x + w, y)),
        ("line", (x + w, y), (x + w, y + t)),
        ("line", (x + w, y + t), (x + t + fillet, y + t)),
        ("line", (x + t, y + t + fillet), (x + t, y + h)),
        ("line", (x + t, y + h), (x, y + h)),
        ("line", (x, y + h), (x, y + heel)),
        ("arc", (x + heel, y + heel), heel, 180, 270),
        ("arc", (x + t + fillet, y + t + fillet), fillet, 180, 270),
    ]
    slots = []
    for share in (0.35, 0.75):
        sx, sy, length, half = x + t + (w - t) * share, y + t / 2, 16.0, 3.5
        slots += [
            ("line", (sx - length / 2, sy - half), (sx + length / 2, sy - half)),
            ("line", (sx - length / 2, sy + half), (sx + length / 2, sy + half)),
            ("arc", (sx - length / 2, sy), half, 90, 270),
            ("arc", (sx + length / 2, sy), half, 270, 90),
        ]
    centres = [(x + t / 2, y + t + (h - t) * share) for share in (0.45, 0.85)]
    holes = [("circle", c, 3.0) for c in centres]
    holes += [line for c in centres for line in cross(c[0], c[1], 5.5)]
    return [outline, slots, holes]


def items():
    # A second flange of the first's size at a place of no round numbers: its items'
    # relations differ from the first's in the last bits only.
    return plate() + flange() + bracket() + flange(433.37, 231.21)


def sample():
    doc = new_doc()
    msp = doc.modelspace()
    for item in items():
        for shape in item:
            add(msp, shape, "轮廓")
    doc.saveas(os.path.join(HERE, "family_sample.dxf"))


def paper(seed):
    rng = random.Random(seed)
    dx, dy = rng.randint(-500, 500) + 0.5, rng.randint(-500, 500)
    every = items()
    shapes = []
    for at, item in enumerate(every):
        for shape in item:
            # The plate's crosses are drawn twice over in the second paper.
            shapes += mistaken(rng, moved(shape, dx, dy), "轮廓", ODDS, seed == 2 and at == 2)
    # Noise: entities of the sample's own sizes elsewhere.
    flat = [s for item in every for s in item]
    save_paper(rng, shapes, flat, 25, dx, dy, (-50, 450), (130, 200),
               os.path.join(HERE, "family_paper_%d.dxf" % seed))


if __name__ == "__main__":
    sample()
    for seed in range(1, PAPERS + 1):
        paper(seed)
