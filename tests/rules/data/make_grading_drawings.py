#!/usr/bin/python3
"""Writes the sample part drawing of the grading tests and the papers made from it by
known changes. Run with /usr/bin/python3 (needs python3-ezdxf); the files are the same on
every run. The tests find entities by where they lie, so handles may differ per paper."""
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


def out(name):
    return os.path.join(HERE, name)


def new_doc(version="R2010"):
    doc = ezdxf.new(version)
    doc.layers.add("轮廓", color=7)
    doc.layers.add("孔", color=2)
    doc.layers.add("中心线", color=4)
    blk = doc.blocks.new("标记")
    for a, b in [((0, 0), (6, 0)), ((6, 0), (6, 6)), ((6, 6), (0, 6)), ((0, 6), (0, 0))]:
        blk.add_line(a, b)
    blk.add_attdef("NO", (1, 1), dxfattribs={"height": 2})
    return doc


def draw_part(doc, dx=0.0, dy=0.0, hole=(0.0, 0.0), hole_layer="孔", hole_radius=8.0,
              without=()):
    """The part: outline, hole, small hole, two pins, keyway arc, centre line, mark."""
    msp = doc.modelspace()

    def p(x, y):
        return (x + dx, y + dy)

    outline = {
        "bottom": ((0, 0), (100, 0)),
        "right": ((100, 0), (100, 60)),
        "top": ((100, 60), (0, 60)),
        "left": ((0, 60), (0, 0)),
    }
    for name, (a, b) in outline.items():
        if name not in without:
            msp.add_line(p(*a), p(*b), dxfattribs={"layer": "轮廓"})
    msp.add_circle(p(30 + hole[0], 30 + hole[1]), hole_radius, dxfattribs={"layer": hole_layer})
    msp.add_circle(p(70, 30), 5, dxfattribs={"layer": "孔"})
    msp.add_circle(p(15, 10), 3, dxfattribs={"layer": "孔"})
    msp.add_circle(p(85, 10), 3, dxfattribs={"layer": "孔"})
    msp.add_arc(p(50, 48), 4, 0, 180, dxfattribs={"layer": "轮廓"})
    msp.add_line(p(-5, 30), p(105, 30), dxfattribs={"layer": "中心线"})
    ref = msp.add_blockref("标记", p(120, 10))
    ref.add_auto_attribs({"NO": "1"})
    return msp


def extras(msp, dx=0.0, dy=0.0):
    """What a student adds that no rule covers: text with colour codes, a dimension, a
    leader, a tolerance frame, and a second, larger reference of the mark block. All of it
    lies above and to the right of the part, so the drawing's lower-left corner stays."""
    msp.add_mtext(r"\C1;红色\c5;文字 \\c3;原样", dxfattribs={"insert": (dx + 200, dy + 100), "char_height": 2.5})
    dim = msp.add_linear_dim(base=(dx, dy + 70), p1=(dx, dy + 60), p2=(dx + 100, dy + 60))
    dim.render()
    msp.add_leader([(dx + 30, dy + 38), (dx + 20, dy + 80), (dx + 10, dy + 80)])
    msp.new_entity("TOLERANCE", {"insert": (dx + 200, dy + 80), "content": "{\\Fgdt;j}%%v0.1"})
    big = msp.add_blockref("标记", (dx + 150, dy + 10), dxfattribs={"xscale": 2, "yscale": 2})
    big.add_auto_attribs({"NO": "2"})


def noise(msp, rng, count, dx=0.0, dy=0.0):
    """Short lines and small circles far from the part, with same-size decoys."""
    for i in range(count):
        x = dx + 300 + rng.uniform(0, 600)
        y = dy + rng.uniform(0, 400)
        if i % 3 == 0:
            msp.add_circle((x, y), rng.choice([1.5, 2.5, 4.0]))
        else:
            msp.add_line((x, y), (x + rng.uniform(1, 20), y + rng.uniform(1, 20)))
    # Decoys of the sizes the sample uses, well away from the part.
    msp.add_circle((dx + 500, dy + 500), 8)
    msp.add_circle((dx + 700, dy + 520), 3)
    msp.add_line((dx + 400, dy + 300), (dx + 500, dy + 300))
    msp.add_line((dx + 420, dy + 320), (dx + 420, dy + 380))


def paper(name, version="R2010", encoding=None, extra=True, **changes):
    doc = new_doc(version)
    if encoding:
        doc.encoding = encoding
    # A student's drawing numbers its entities its own way: the part gets other
    # handles than in the sample.
    for i in range(7):
        doc.modelspace().delete_entity(doc.modelspace().add_point((i, i)))
    msp = draw_part(doc, **changes)
    if extra:
        extras(msp, changes.get("dx", 0.0), changes.get("dy", 0.0))
    return doc, msp


def write():
    doc = new_doc()
    draw_part(doc)
    doc.saveas(out("grade_sample.dxf"))

    for name, changes in [
        ("grade_same", {}),
        ("grade_moved", {"dx": 1000.0, "dy": -250.0}),
        ("grade_hole_04", {"hole": (0.4, 0.0)}),
        ("grade_hole_3", {"hole": (3.0, 0.0)}),
        ("grade_layer", {"hole_layer": "0"}),
        ("grade_radius_03", {"hole_radius": 8.3}),
        ("grade_radius_2", {"hole_radius": 10.0}),
        ("grade_missing", {"without": ("top",)}),
    ]:
        doc, _ = paper(name, **changes)
        doc.saveas(out(name + ".dxf"))

    # The part drawn twice, side by side: every object and item finds two matches.
    doc, _ = paper("grade_twice")
    draw_part(doc, dx=300.0)
    doc.saveas(out("grade_twice.dxf"))

    doc, msp = paper("grade_noise")
    noise(msp, random.Random(11), 400)
    doc.saveas(out("grade_noise.dxf"))

    doc = new_doc()
    doc.saveas(out("grade_empty.dxf"))

    doc, _ = paper("grade_gbk", version="R2000", encoding="gbk")  # $DWGCODEPAGE ANSI_936
    doc.saveas(out("grade_gbk.dxf"))

    # A small class as an older version saves it, for tests that grade it thousands of times.
    for name, changes in [("grade_small_same", {}), ("grade_small_missing", {"without": ("top",)})]:
        doc, _ = paper(name, version="R12", extra=False, **changes)
        doc.saveas(out(name + ".dxf"))

    # Thousands of copies of the outline's bottom edge drawn over it.
    doc, msp = paper("grade_stacked", extra=False)
    for _ in range(3000):
        msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "轮廓"})
    doc.saveas(out("grade_stacked.dxf"))

    # Crafted: thousands of equal lines on the outline's bottom edge, each a hair above
    # the one before, so that no two are copies of each other: enough to spend the work
    # budget.
    doc, msp = paper("grade_stacked_apart", extra=False)
    for i in range(8000):
        msp.add_line((0, i * 1e-6), (100, i * 1e-6), dxfattribs={"layer": "轮廓"})
    doc.saveas(out("grade_stacked_apart.dxf"))

    # Crafted: a block that holds a reference to itself.
    doc, msp = paper("grade_selfnest", extra=False)
    loop = doc.blocks.new("Loop")
    loop.add_line((0, 0), (2, 0))
    loop.add_blockref("Loop", (1, 1))
    msp.add_blockref("Loop", (200, 200))
    doc.saveas(out("grade_selfnest.dxf"))

    # The student's drawing already has a layer "UNDISPOSED", switched off, frozen and locked.
    doc, _ = paper("grade_locked")
    doc.layers.add("UNDISPOSED", color=5).off()
    doc.layers.get("UNDISPOSED").freeze()
    doc.layers.get("UNDISPOSED").lock()
    doc.saveas(out("grade_locked.dxf"))


def edited(name, text, *edits):
    """Writes the text as the paper, each (old, new) pair replaced as another writer would
    have spelled it."""
    for old, new in edits:
        assert old in text, old
        text = text.replace(old, new)
    with open(out(name + ".dxf"), "w", encoding="utf-8", newline="") as f:
        f.write(text)


def write_env():
    """The part with a layer "Holes" that holds nothing, for layer and system-variable items,
    and papers of the same part as other writers and older versions save it."""

    def env_doc(version="R2010", holes="Holes"):
        doc, _ = paper("grade_env", version=version, extra=version != "R12")
        doc.layers.add(holes, color=5, lineweight=35)
        return doc

    doc = new_doc()
    doc.layers.add("Holes", color=5, lineweight=35)
    draw_part(doc)
    doc.saveas(out("grade_env_sample.dxf"))

    env_doc().saveas(out("grade_env_same.dxf"))
    same = open(out("grade_env_same.dxf"), encoding="utf-8").read()
    edited("grade_env_upper", same, ("*Model_Space", "*MODEL_SPACE"))
    edited("grade_env_lower", same, ("*Model_Space", "*model_space"))
    edited("grade_env_dimdec4", same, ("$DIMDEC\n 70\n2\n", "$DIMDEC\n 70\n4\n"))
    edited("grade_env_nodimdec", same, ("  9\n$DIMDEC\n 70\n2\n", ""))

    # R12: model space is "$Model_Space", and every variable added since is missing.
    env_doc("R12").saveas(out("grade_env_r12.dxf"))
    r12 = open(out("grade_env_r12.dxf"), encoding="utf-8").read()
    start = r12.index("  0\nSECTION\n  2\nHEADER\n")
    end = r12.index("  0\nENDSEC\n", start) + len("  0\nENDSEC\n")
    edited("grade_env_noheader", r12, (r12[start:end], ""))

    env_doc(holes="HOLES").saveas(out("grade_env_case.dxf"))

    # The student's own layer of the unmatched entities' name, in another case, off and locked.
    doc = env_doc()
    doc.layers.add("Undisposed", color=5).off()
    doc.layers.get("Undisposed").lock()
    doc.saveas(out("grade_env_undisposed.dxf"))


def write_pairs():
    """Two short lines 10 apart along x, and a diagonal line of a 10 x 10 box; papers with
    a circle of that box and with the pair 10.5 or 12 apart."""
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_line((0, 0), (4, 0))
    msp.add_line((10, 0), (14, 0))
    msp.add_line((200, 0), (210, 10))
    doc.saveas(out("pair_sample.dxf"))
    for name, gap in [("pair_near", 10.5), ("pair_far", 12.0)]:
        doc = ezdxf.new("R2010")
        msp = doc.modelspace()
        msp.add_line((0, 0), (4, 0))
        msp.add_line((gap, 0), (gap + 4, 0))
        msp.add_circle((305, 5), 5)
        doc.saveas(out(name + ".dxf"))


if __name__ == "__main__":
    write_pairs()
    write()
    write_env()
