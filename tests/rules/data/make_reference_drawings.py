#!/usr/bin/python3
"""Writes the drawings graded by the engine and by the reference grading
(grade_reference_test.cpp): papers where which of equal groups comes first decides a score.
Run with /usr/bin/python3 (needs python3-ezdxf); the files are the same on every run.

- Copy order: a 4 x 4 grid of r3 holes, pitch 12, one item; papers holding the hole at
  (0,0) on the right layer, the same hole a hair off on layer 0, an exact copy of the first
  (on the same layer, or on layer 0) and the hole at (0,12); the test grades each in every
  drawing order.
- Concentric circles: a 5 x 5 grid of r3 holes, pitch 15, each with an r3.4 chamfer circle,
  one item; the identical paper in drawing order and shuffled, the sample drawn twice
  0.01 off, and papers of a few of its circles 0.01 off; and its first 4 x 4 places drawn
  once, twice over in order and shuffled, and twice over with the second pass on layer 0,
  shuffled.
- Double lines: an outline drawn twice, the inner one 0.3 in, one item; the identical
  paper in drawing order, shuffled, reversed, and with the inner outline listed first.
- A hole drawn twice: a 3 x 3 grid whose middle hole the sample holds twice, against the
  grid drawn twice (the second pass on the same layer, or on layer 0), in order and
  shuffled.
- Two holes with chamfer circles (r3 and r3.2, one item) against a paper where one place
  holds a chamfer circle on layer 0 and its copy on the right layer, the other both of its
  entities drawn right and the chamfer circle twice, with stray circles about.
- Two holes with chamfer circles (r3 and r3.2, one item) against the same drawing whose
  first chamfer circle lies 1e-9 off its hole; the test grades it in every drawing order.
- Seven circles of a 2 x 2 grid of holes with chamfer circles, far from the origin, one
  hole a hair off at the margin of a level code: the plain loop's groups give one object
  another of the circles at a place than a settled group's shortcut did.
- Four holes in a diamond, one item, against the diamond drawn twice over with a stray
  hole drawn between the two passes, 7.5 off one corner.
- An outline, one item, against a paper whose right line lies 0.5 low on layer 0 and whose
  top line is drawn again on layer 0 last: the copy starts a chain of its own that the left
  line joins.
- Two 3 x 3 grids of r1 holes, pitch 7.5, two items of one shape, against both drawn twice
  (the second pass on layer 0) with three holes of the first pass shifted by a margin of a
  direction code: the partial groups over a copy steer the step between items."""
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
LAYER = "孔"


def save(name, entities):
    """Entities: ("circle", (x, y), r[, layer]) or ("line", (x1, y1), (x2, y2)[, layer])."""
    doc = ezdxf.new("R2010")
    doc.layers.add(LAYER, color=2)
    msp = doc.modelspace()
    for e in entities:
        attribs = {"layer": e[3] if len(e) > 3 else LAYER}
        if e[0] == "line":
            msp.add_line(e[1], e[2], dxfattribs=attribs)
        else:
            msp.add_circle(e[1], e[2], dxfattribs=attribs)
    doc.saveas(os.path.join(HERE, name))


def shuffled(entities, seed):
    entities = list(entities)
    random.Random(seed).shuffle(entities)
    return entities


def moved(entities, dx, dy):
    out = []
    for e in entities:
        if e[0] == "line":
            out.append(("line", (e[1][0] + dx, e[1][1] + dy), (e[2][0] + dx, e[2][1] + dy)) + e[3:])
        else:
            out.append(("circle", (e[1][0] + dx, e[1][1] + dy)) + e[2:])
    return out


def copy_order():
    save("order_sample.dxf",
         [("circle", (12.0 * (i % 4), 12.0 * (i // 4)), 3.0) for i in range(16)])
    right = ("circle", (0.0, 0.0), 3.0)
    hair = ("circle", (4e-9, 0.0), 3.0, "0")
    above = ("circle", (0.0, 12.0), 3.0)
    kinds = [("copy", ("circle", (0.0, 0.0), 3.0)), ("layer", ("circle", (0.0, 0.0), 3.0, "0")),
             ("none", None)]
    for kind, copy in kinds:
        save("order_%s.dxf" % kind, [right, hair, above] + ([copy] if copy else []))


def concentric():
    sample = []
    for i in range(25):
        centre = (20.0 + 15.0 * (i % 5), 20.0 + 15.0 * (i // 5))
        sample += [("circle", centre, 3.0), ("circle", centre, 3.4)]
    save("ring_sample.dxf", sample)
    save("ring_mixed_1.dxf", shuffled(sample, 1))
    save("ring_mixed_2.dxf", shuffled(sample, 2))
    twice = sample + moved(sample, 0.01, 0.01)
    save("ring_twice.dxf", twice)
    save("ring_twice_mixed.dxf", shuffled(twice, 3))
    # The first 4 x 4 places drawn twice over, the second pass on the same layer or on
    # layer 0: every place holds a copy of both its circles.
    small = [e for e in sample if e[1][0] < 80.0 and e[1][1] < 80.0]
    save("ring4_sample.dxf", small)
    same = small + small
    save("ring4_copies_same.dxf", same)
    save("ring4_copies_same_mixed.dxf", shuffled(same, 4))
    save("ring4_copies_layer_mixed.dxf", shuffled(small + [e[:3] + ("0",) for e in small], 4))
    four = [("circle", (80.01, 65.0), 3.0), ("circle", (50.01, 80.0), 3.0),
            ("circle", (50.01, 80.0), 3.4), ("circle", (80.01, 80.0), 3.4)]
    save("ring_four.dxf", four)
    save("ring_four_mixed.dxf", list(reversed(four)))
    # A few more circles of the sample, 0.01 off, each in two orders.
    for seed in (1, 2):
        part = moved(random.Random(10 + seed).sample(sample, 6), 0.01, 0.0)
        save("ring_part_%d.dxf" % seed, part)
        save("ring_part_%d_mixed.dxf" % seed, shuffled(part, seed))


def double_lines():
    def outline(inset):
        a, b, c, d = inset, 60.0 - inset, inset, 40.0 - inset
        return [("line", (a, c), (b, c)), ("line", (b, c), (b, d)), ("line", (b, d), (a, d)),
                ("line", (a, d), (a, c))]
    sample = outline(0.0) + outline(0.3)
    save("double_sample.dxf", sample)
    save("double_mixed_1.dxf", shuffled(sample, 1))
    save("double_mixed_2.dxf", list(reversed(sample)))
    save("double_inner_first.dxf", outline(0.3) + outline(0.0))


def hole_twice():
    grid = [("circle", (12.0 * (i % 3), 12.0 * (i // 3)), 3.0) for i in range(9)]
    save("twice_sample.dxf", grid + [grid[4]])
    for kind, layer in (("same", LAYER), ("layer", "0")):
        paper = moved(grid, 100.0, 50.0)
        paper += [e[:3] + (layer,) for e in paper]
        save("twice_%s.dxf" % kind, paper)
        save("twice_%s_mixed.dxf" % kind, shuffled(paper, 5))


def chamfer_copies():
    p, q = (20.0, 20.0), (32.990381057, 27.5)
    save("chamfer_sample.dxf", [("circle", p, 3.0), ("circle", p, 3.2), ("circle", q, 3.0),
                                ("circle", q, 3.2)])
    up = (p[0], p[1] + 0.00011)
    paper = [("circle", p, 3.0, "0"), ("circle", up, 3.2, "0"),
             ("circle", (q[0], q[1] + 0.00021), 3.0), ("circle", q, 3.2), ("circle", up, 3.2),
             ("circle", q, 3.2), ("circle", (21.0, 27.5), 3.2), ("circle", (21.0, 42.5), 3.2),
             ("circle", (40.5, 42.5), 3.2)]
    save("chamfer_copies.dxf", paper)


def chamfer_hair():
    sample = [("circle", (0.0, 0.0), 3.0), ("circle", (0.0, 0.0), 3.2),
              ("circle", (0.0, 15.0), 3.0), ("circle", (0.0, 15.0), 3.2)]
    save("hair_sample.dxf", sample)
    save("hair_paper.dxf", [sample[0], ("circle", (-1e-9, -1e-9), 3.2)] + sample[2:])


def settled_far():
    x, y = -64127.552312490414, -277235.347862624
    sample = [("circle", (x, y), 3.0), ("circle", (x, y), 3.2),
              ("circle", (x + 15.0, y), 3.0), ("circle", (x + 15.0, y), 3.2),
              ("circle", (x, y + 15.0), 3.0), ("circle", (x, y + 15.0), 3.2),
              ("circle", (x + 15.0, y + 15.0), 3.0), ("circle", (x + 15.0, y + 15.0), 3.2)]
    save("settled_sample.dxf", sample)
    x, y = -64027.552312490414, -277285.347862624
    paper = [("circle", (x, y), 3.0), ("circle", (x, y), 3.2),
             ("circle", (-64012.552312490414, -277285.34776261396), 3.0),
             ("circle", (-64027.552312465414, y + 15.0), 3.0),
             ("circle", (x, y + 15.0), 3.2), ("circle", (x + 15.0, y + 15.0), 3.0),
             ("circle", (x + 15.0, y + 15.0), 3.2)]
    save("settled_paper.dxf", paper)
    save("settled_mixed.dxf", [paper[i] for i in (0, 3, 5, 4, 2, 6, 1)])


def diamond_twice():
    d = 8.485281374
    s, e, w, n = (0.0, 0.0), (d, d), (-d, d), (0.0, 2 * d)
    save("diamond_sample.dxf", [("circle", c, 1.0) for c in (s, e, w, n)])
    paper = [("circle", c, 1.0) for c in (s, n, (7.5, -7.5), e, s, w, w, e, n)]
    save("diamond_twice.dxf", moved(paper, 100.0, 50.0))
    save("diamond_twice_mixed.dxf", shuffled(moved(paper, 100.0, 50.0), 8))


def outline_copy():
    b, r, t, l = (("line", (0.0, 0.0), (60.0, 0.0)), ("line", (60.0, 0.0), (60.0, 20.0)),
                  ("line", (60.0, 20.0), (0.0, 20.0)), ("line", (0.0, 20.0), (0.0, 0.0)))
    save("outline_sample.dxf", [b, r, t, l])
    low = ("line", (60.0, -0.5), (60.0, 19.5), "0")
    save("outline_top_twice.dxf", moved([b, low, t, l, t[:3] + ("0",)], 100.0, 50.0))


def shapes_twice():
    def grid(x, y):
        return [("circle", (x + 7.5 * (i % 3), y + 7.5 * (i // 3)), 1.0) for i in range(9)]
    first, second = grid(35.26478399143491, -484.08681528152744), grid(35.36478409143491,
                                                                       -438.4079140475274)
    save("shapes_sample.dxf", first + second)
    paper = moved(first + second, 1000.0, 300.0)
    again = [e[:3] + ("0",) for e in paper]
    shift = {3: (0.0, 0.00021), 7: (0.0001001, 0.0), 16: (0.0, 0.0001)}
    paper = [moved([e], *shift[i])[0] if i in shift else e for i, e in enumerate(paper)]
    save("shapes_twice.dxf", paper + again)


if __name__ == "__main__":
    copy_order()
    concentric()
    double_lines()
    hole_twice()
    chamfer_copies()
    chamfer_hair()
    settled_far()
    diamond_twice()
    outline_copy()
    shapes_twice()
