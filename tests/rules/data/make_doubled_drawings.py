#!/usr/bin/python3
"""Writes the drawings of the tests of samples whose objects may take an entity and its
copy: a sample with an 8 x 8 and a 10 x 10 grid of equal holes, each with one hole drawn
twice (the copy last in its grid), and a 7 x 7 grid of holes each with a chamfer circle a
hair larger (hole, then chamfer, place by place); and papers that hold the sample once,
every entity twice (the second pass on the sample's layer or on layer 0, in drawing order
and shuffled), and twice with the doubled holes and one chamfered place left out of the
second pass. Run with /usr/bin/python3 (needs python3-ezdxf); the files are the same on
every run."""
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

# Side, hole radius, where the first hole lies, and which hole is drawn twice; holes 12
# apart.
GRIDS = [(8, 3.0, 0.0, 9), (10, 4.0, 200.0, 34)]
# Side, hole and chamfer radius, where the first place lies; places 15 apart.
CHAMFERED = (7, 3.0, 3.4, 400.0)


def sample_entities():
    """(centre, radius) in drawing order: each grid with its doubled hole last, then the
    chamfered grid."""
    entities = []
    for n, r, x0, doubled in GRIDS:
        holes = [((x0 + 12.0 * (i % n), 12.0 * (i // n)), r) for i in range(n * n)]
        entities += holes + [holes[doubled]]
    n, r, chamfer, x0 = CHAMFERED
    for i in range(n * n):
        centre = (x0 + 15.0 * (i % n), 15.0 * (i // n))
        entities += [(centre, r), (centre, chamfer)]
    return entities


def write(name, passes, layer="0", shuffle=None, thin=False, dx=500.0, dy=-300.0):
    """`passes`: how often the sample is drawn, every pass after the first on `layer`;
    `shuffle`: a seed that puts the entities in a random order; `thin`: later passes
    leave out the doubled holes' copies and the chamfered grid's middle place."""
    doc = ezdxf.new("R2010")
    doc.layers.add("孔", color=2)
    msp = doc.modelspace()
    entities = sample_entities()
    n, _, _, x0 = CHAMFERED
    middle = (x0 + 15.0 * (n // 2), 15.0 * (n // 2))
    circles = []
    for t in range(passes):
        seen = set()
        for centre, r in entities:
            if t > 0 and thin and ((centre, r) in seen or centre == middle):
                continue
            seen.add((centre, r))
            circles.append(((centre[0] + dx, centre[1] + dy), r, "孔" if t == 0 else layer))
    if shuffle is not None:
        random.Random(shuffle).shuffle(circles)
    for centre, r, on in circles:
        msp.add_circle(centre, r, dxfattribs={"layer": on})
    doc.saveas(os.path.join(HERE, name))


if __name__ == "__main__":
    write("doubled_sample.dxf", 1, dx=0.0, dy=0.0)
    write("doubled_same_mixed.dxf", 1, shuffle=5)
    write("doubled_twice.dxf", 2, layer="孔")
    write("doubled_twice_mixed.dxf", 2, layer="孔", shuffle=5)
    write("doubled_layer.dxf", 2)
    write("doubled_layer_mixed.dxf", 2, shuffle=5)
    write("doubled_thin.dxf", 2, layer="孔", thin=True)
