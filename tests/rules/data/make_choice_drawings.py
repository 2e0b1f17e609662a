#!/usr/bin/python3
"""Writes the drawings of scoring's choice at one place: an outline with a hole drawn again
1e-9 to the right on layer 0; two items of holes and chamfer circles related to each other;
three holes with chamfer circles inside an outline, with one hole drawn again over itself or
everything drawn again 1e-9 to the right on layer 0;
the part-family sheet (make_family_drawings.py) drawn again 1e-9 off on layer 0; a 7 x 7
grid of holes with chamfer circles whose chamfer is missing at five places where the hole is
drawn twice, and the same with the hole missing where the chamfer is drawn twice; a
7 x 7 grid one of whose holes the sample holds twice beside a chamfer circle, drawn twice
over; and three holes with chamfer circles far out, one chamfer circle 1e-4 off its hole. The tests write each paper again in other entity orders. Run with /usr/bin/python3
(needs python3-ezdxf); the files are the same on every run."""
import os
import sys

# The writer orders some records by hashing: a fixed seed keeps the files the same.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402
from make_family_drawings import items  # noqa: E402
from make_repeated_drawings import add, moved  # noqa: E402

ezdxf.options.write_fixed_meta_data_for_testing = True

HERE = os.path.dirname(os.path.abspath(__file__))
HAIR = 1e-9


def save(name, shapes, more_layers=()):
    """Shapes: (layer, shape) with shape as make_repeated_drawings.add takes it."""
    doc = ezdxf.new("R2010")
    doc.layers.add("轮廓", color=7)
    doc.layers.add("孔", color=2)
    for layer, color in more_layers:
        doc.layers.add(layer, color=color)
    msp = doc.modelspace()
    for layer, shape in shapes:
        add(msp, shape, layer)
    doc.saveas(os.path.join(HERE, name))


def again(shapes, dx, dy):
    """The shapes and all of them again, moved, on layer 0."""
    return shapes + [("0", moved(shape, dx, dy)) for _, shape in shapes]


def outline():
    lines = [((0, 0), (40, 0)), ((40, 0), (40, 30)), ((40, 30), (0, 30)), ((0, 30), (0, 0))]
    shapes = [("轮廓", ("line",) + line) for line in lines] + [("孔", ("circle", (20, 15), 3.0))]
    save("choice_outline_sample.dxf", shapes)
    save("choice_outline_hair.dxf", again(shapes, HAIR, 0))


def chamfer_items():
    # Item A: a hole and its chamfer circle, and a hole; item B: the second hole's chamfer.
    save("choice_chamfer_sample.dxf", [("孔", ("circle", c, r)) for c, r in
                                       (((0, 0), 3.0), ((0, 0), 3.4), ((15, 0), 3.0), ((15, 0), 3.4))])


def holes_drawn_over():
    # One item of three holes with chamfer circles, one of a 40 x 40 outline around them.
    # Papers: the (0, 20) hole drawn once more exactly over itself, and every entity drawn
    # again 1e-9 to the right on layer 0.
    shapes = []
    for place in ((0, 0), (20, 0), (0, 20)):
        shapes += [("孔", ("circle", place, 3.0)), ("倒角", ("circle", place, 3.4))]
    corners = [(-10, -10), (30, -10), (30, 30), (-10, 30)]
    shapes += [("轮廓", ("line", corners[k], corners[(k + 1) % 4])) for k in range(4)]
    chamfer = [("倒角", 3)]
    save("choice_holes_sample.dxf", shapes, chamfer)
    save("choice_holes_over.dxf", shapes + [shapes[4]], chamfer)
    save("choice_holes_hair.dxf", again(shapes, HAIR, 0), chamfer)


def plate_twice():
    shapes = [("轮廓", shape) for item in items() for shape in item]
    save("choice_plate_twice.dxf", again(shapes, HAIR, HAIR))


def rings():
    places = [(15.0 * i, 15.0 * j) for j in range(7) for i in range(7)]
    sample = [("孔", ("circle", p, r)) for p in places for r in (3.0, 3.4)]
    save("choice_rings_sample.dxf", sample)
    for name, drawn, lost in (("choice_rings_missing.dxf", 3.0, 3.4),
                              ("choice_rings_holes_missing.dxf", 3.4, 3.0)):
        missing = set(places[k] for k in (3, 10, 24, 31, 47))
        paper = []
        for p in places:
            paper += [("孔", ("circle", p, drawn))] * (2 if p in missing else 1)
            paper += [] if p in missing else [("孔", ("circle", p, lost))]
        save(name, paper)


def far_rings():
    # Three holes (r3) with chamfer circles (r3.2) 15 apart, far out, as one item. The
    # paper, moved, has the middle chamfer circle 1e-4 higher, which at these coordinates
    # lies just inside the level bound of its hole (9.9999997e-5) and just beyond that of
    # the last hole, itself drawn about 1e-9 off: the group that takes the last hole has
    # no room for that chamfer circle.
    x, y = -903522.4057759328, -54061.78279469849
    sample = [("孔", ("circle", (x + 15.0 * i, y), r)) for i in range(3) for r in (3.0, 3.2)]
    save("choice_far_rings_sample.dxf", sample)
    px, py = -903422.4057759328, -54111.78279469849
    paper = [("孔", ("circle", (px, py), 3.0)), ("孔", ("circle", (px, py), 3.2)),
             ("孔", ("circle", (-903407.4057759328, py), 3.0)),
             ("孔", ("circle", (-903407.4057759328, -54111.78269469849), 3.2)),
             ("孔", ("circle", (-903392.4057759339, -54111.78279469949), 3.0)),
             ("孔", ("circle", (-903392.4057759328, py), 3.2))]
    save("choice_far_rings_level.dxf", paper)


def hole_twice():
    sample = [("孔", ("circle", (15.0 * i, 15.0 * j), 3.0)) for j in range(7) for i in range(7)]
    sample += [sample[24], ("孔", ("circle", (45.0, 45.0), 3.4))]
    save("choice_twice_sample.dxf", sample)
    save("choice_twice_twice.dxf", sample + sample)


if __name__ == "__main__":
    outline()
    chamfer_items()
    holes_drawn_over()
    plate_twice()
    rings()
    hole_twice()
    far_rings()
