#!/usr/bin/python3
"""Writes the drawings of the hole-grid tests: a sample with three grids of equal holes
(6 x 6, 8 x 8 and 10 x 10, one hole size per grid) and papers that hold the grids once,
every entity twice, twice with one hole of each grid missing, and three times over, as a
student who draws a pattern again over itself would; papers whose second pass is not a
copy but 0.01 off (also with a hole missing from both passes), or a copy on layer 0, in
drawing order and shuffled. Run with /usr/bin/python3 (needs python3-ezdxf); the files
are the same on every run."""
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

# Side, hole radius and where the grid's first hole lies; holes 12 apart.
GRIDS = [(6, 2.0, 0.0), (8, 3.0, 200.0), (10, 4.0, 400.0)]


def missing_of(n):
    """The hole left out of an n x n grid: one in the middle."""
    return (n // 2) * n + n // 2


# Shifts of single holes around the margins matching may lean on: below and above a
# billionth, around the 0.0001 that decides whether two holes lie level, and around the
# match precision of 1.
HAIRS = [0.0, 1e-9, -1e-9, 1.5e-8, -2.5e-8, 0.0, 5e-5, -1.2e-4, 1.0 - 1e-9, 1.0 + 1e-9, 0.5]

# Shifts of a second pass, one per row of a grid, by turns in x, in y and in both: around
# the 0.0001 that decides whether two holes lie level, once less the 0.00001 by which
# level holes of the sample may differ, and around the match precision of 1.
PASSES = [8.8e-5, 9.2e-5, 1e-4, 1.1e-4, 1.12e-4, 0.3, 1.0 - 1e-7, 1.0 + 1e-7, 1.5, -1.2e-4]


def write(name, times, missing=False, dx=0.0, dy=0.0, again_off=0.0, again_layer="孔",
          shuffle=None, hairs=False, passes=False):
    """`again_off`: the shift of every pass after the first, `again_layer` its layer;
    `shuffle`: a seed that puts the entities in a random order; `hairs`: holes of the
    first pass shifted by HAIRS in x or y, by turns; `passes`: each row of every later pass
    shifted by PASSES in x, y or both, by turns."""
    doc = ezdxf.new("R2010")
    doc.layers.add("孔", color=2)
    msp = doc.modelspace()
    circles = []
    for t in range(times):
        off = 0.0 if t == 0 else again_off
        layer = "孔" if t == 0 else again_layer
        for n, r, x0 in GRIDS:
            for i in range(n * n):
                if missing and i == missing_of(n):
                    continue
                hair = HAIRS[i % len(HAIRS)] if hairs and t == 0 else 0.0
                across = i // len(HAIRS) % 2 == 0
                row = i // n
                shift = PASSES[row % len(PASSES)] if passes and t > 0 else 0.0
                sx = shift if row % 3 != 1 else 0.0
                sy = shift if row % 3 != 0 else 0.0
                centre = (x0 + 12.0 * (i % n) + dx + off + (hair if across else 0.0) + sx,
                          12.0 * (i // n) + dy + off + (0.0 if across else hair) + sy)
                circles.append((centre, r, layer))
    if shuffle is not None:
        random.Random(shuffle).shuffle(circles)
    for centre, r, layer in circles:
        msp.add_circle(centre, r, dxfattribs={"layer": layer})
    doc.saveas(os.path.join(HERE, name))


if __name__ == "__main__":
    write("grid_sample.dxf", 1)
    write("grid_same.dxf", 1, dx=500.0, dy=-300.0)
    write("grid_twice.dxf", 2, dx=500.0, dy=-300.0)
    write("grid_twice_missing.dxf", 2, missing=True, dx=500.0, dy=-300.0)
    write("grid_thrice.dxf", 3, dx=500.0, dy=-300.0)
    moved = dict(dx=500.0, dy=-300.0)
    write("grid_off.dxf", 2, again_off=0.01, **moved)
    write("grid_off_mixed.dxf", 2, again_off=0.01, shuffle=7, **moved)
    write("grid_off_missing.dxf", 2, missing=True, again_off=0.01, **moved)
    write("grid_off_missing_mixed.dxf", 2, missing=True, again_off=0.01, shuffle=7, **moved)
    # Holes a hair off their places, the whole moved by no round amount, and a second pass
    # a billionth off.
    hairy = dict(dx=500.123456789, dy=-300.987654321, hairs=True)
    write("grid_hairs.dxf", 2, again_off=1e-9, **hairy)
    write("grid_hairs_mixed.dxf", 2, again_off=1e-9, shuffle=7, **hairy)
    # A second pass whose rows lie off by amounts around the margins of the codes.
    write("grid_passes.dxf", 2, passes=True, **moved)
    write("grid_passes_mixed.dxf", 2, passes=True, shuffle=7, **moved)
    # The second pass on layer 0, as a student who copies the grid onto the wrong layer.
    write("grid_layer.dxf", 2, again_layer="0", **moved)
    write("grid_layer_mixed.dxf", 2, again_layer="0", shuffle=7, **moved)
