#!/usr/bin/python3
"""Writes the drawings of the repeated-feature grading tests: a sample of four small
machine parts whose sizes repeat every second part (outline with fillets, a 2 x 2 bolt
pattern with thread arcs, centre-line crosses, a pocket with fillets of one radius), and
papers drawn from it at random: moved as a whole and shuffled, with entities left out,
moved a little or far, put on another layer, resized or drawn twice over, one part drawn
twice over entirely, and noise of the sample's sizes; and papers made alike whose copies
drawn twice over lie on layer 0. Run with /usr/bin/python3 (needs
python3-ezdxf); the files are the same on every run."""
import math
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
PARTS = 4
PAPERS = 8
LAYER_PAPERS = 4


def rounded_box(x0, y0, x1, y1, r):
    """Four lines, then four quarter arcs."""
    return [
        ("line", (x0 + r, y0), (x1 - r, y0)),
        ("line", (x1, y0 + r), (x1, y1 - r)),
        ("line", (x1 - r, y1), (x0 + r, y1)),
        ("line", (x0, y1 - r), (x0, y0 + r)),
        ("arc", (x1 - r, y0 + r), r, 270, 360),
        ("arc", (x1 - r, y1 - r), r, 0, 90),
        ("arc", (x0 + r, y1 - r), r, 90, 180),
        ("arc", (x0 + r, y0 + r), r, 180, 270),
    ]


def part(k):
    """The entities of part k in the order of its four items: outline, bolt holes with
    their thread arcs, centre lines, pocket. Eight entities each."""
    f = k % 2
    x, y = 150.0 * k, 0.0
    w, h, bolt, pitch = 90.0 + 12 * f, 60.0 + 8 * f, 2.0 + f, 20.0 + 4 * f
    outline = rounded_box(x, y, x + w, y + h, 4.0 + f)
    holes = []
    axes = []
    for row in range(2):
        for col in range(2):
            cx, cy = x + 15 + col * pitch, y + 15 + row * pitch
            holes.append(("circle", (cx, cy), bolt))
            holes.append(("arc", (cx, cy), bolt * 1.25, 0, 270))
            axes.append(("line", (cx - bolt - 3, cy), (cx + bolt + 3, cy)))
            axes.append(("line", (cx, cy - bolt - 3), (cx, cy + bolt + 3)))
    holes = holes[0::2] + holes[1::2]
    pocket = rounded_box(x + w - 40, y + 10, x + w - 10, y + 30, 2.0)
    return [outline, holes, axes, pocket]


def moved(shape, dx, dy):
    kind = shape[0]
    if kind == "line":
        return (kind, (shape[1][0] + dx, shape[1][1] + dy), (shape[2][0] + dx, shape[2][1] + dy))
    return (kind, (shape[1][0] + dx, shape[1][1] + dy)) + shape[2:]


def resized(shape, by):
    kind = shape[0]
    if kind == "line":
        (x1, y1), (x2, y2) = shape[1], shape[2]
        length = math.hypot(x2 - x1, y2 - y1)
        return (kind, (x1, y1), (x2 + (x2 - x1) / length * by, y2 + (y2 - y1) / length * by))
    return (kind, shape[1], shape[2] + by / 2) + shape[3:]


def add(msp, shape, layer):
    kind = shape[0]
    attribs = {"layer": layer}
    if kind == "line":
        msp.add_line(shape[1], shape[2], dxfattribs=attribs)
    elif kind == "circle":
        msp.add_circle(shape[1], shape[2], dxfattribs=attribs)
    else:
        msp.add_arc(shape[1], shape[2], shape[3], shape[4], dxfattribs=attribs)


def new_doc():
    doc = ezdxf.new("R2010")
    doc.layers.add("轮廓", color=7)
    return doc


def mistaken(rng, shape, layer, odds, twice=False, again_layer=None):
    """What a student draws of `shape`: nothing (left out), or it moved a little or far, on
    layer 0, resized, or drawn twice over (always with `twice`; the second on `again_layer`
    when given), by the rising thresholds and the ranges in `odds`."""
    r = rng.random()
    if r < odds["left_out"]:
        return []
    if r < odds["nudged"]:
        a, d = rng.uniform(0, 2 * math.pi), rng.uniform(0, odds["nudge"])
        shape = moved(shape, d * math.cos(a), d * math.sin(a))
    elif r < odds["moved"]:
        a, d = rng.uniform(0, 2 * math.pi), rng.uniform(*odds["move"])
        shape = moved(shape, d * math.cos(a), d * math.sin(a))
    elif r < odds["on_layer_0"]:
        layer = "0"
    elif r < odds["resized"]:
        shape = resized(shape, rng.uniform(*odds["resize"]))
    elif r < odds["twice"] or twice:
        return [(shape, again_layer or layer), (shape, layer)]
    return [(shape, layer)]


def save_paper(rng, shapes, sizes, share, dx, dy, xs, ys, path):
    """Adds noise (one in `share` of the `sizes` shapes again, on layer 0, at dx, dy plus
    offsets drawn from `xs` and `ys`), shuffles and writes the paper."""
    for _ in range(len(sizes) // share):
        shape = rng.choice(sizes)
        shapes.append((moved(shape, dx + rng.uniform(*xs), dy + rng.uniform(*ys)), "0"))
    rng.shuffle(shapes)
    doc = new_doc()
    msp = doc.modelspace()
    for shape, layer in shapes:
        add(msp, shape, layer)
    doc.saveas(path)


ODDS = {"left_out": 0.05, "nudged": 0.10, "nudge": 0.5, "moved": 0.13, "move": (5, 20),
        "on_layer_0": 0.16, "resized": 0.19, "resize": (2, 5), "twice": 0.22}


def sample():
    doc = new_doc()
    msp = doc.modelspace()
    for k in range(PARTS):
        for item in part(k):
            for shape in item:
                add(msp, shape, "轮廓")
    doc.saveas(os.path.join(HERE, "repeat_sample.dxf"))


def paper(seed, again_layer=None, name="repeat_paper_%d.dxf"):
    """`again_layer`: the layer of the second of an entity drawn twice over."""
    rng = random.Random(seed)
    dx, dy = rng.randint(-500, 500) + 0.5, rng.randint(-500, 500)
    twice = rng.randrange(PARTS)  # drawn twice over, whole
    shapes = []
    for k in range(PARTS):
        for item in part(k):
            for shape in item:
                shapes += mistaken(rng, moved(shape, dx, dy), "轮廓", ODDS, k == twice,
                                   again_layer)
    # Noise: entities of the sample's own sizes elsewhere.
    every = [s for k in range(PARTS) for item in part(k) for s in item]
    save_paper(rng, shapes, every, 20, dx, dy, (-100, 600), (80, 200),
               os.path.join(HERE, name % seed))


if __name__ == "__main__":
    sample()
    for seed in range(1, PAPERS + 1):
        paper(seed)
    for seed in range(1, LAYER_PAPERS + 1):
        paper(seed, again_layer="0", name="repeat_layer_%d.dxf")
