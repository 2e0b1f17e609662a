"""Writes the sample and exam drawings of the text, multiline-text, attribute, hatch,
polyline, ellipse and block-reference detail tests.

Run with the system python that has ezdxf 0.18:  /usr/bin/python3 make_entity_drawings.py
Every entity carries its case name as extended data of the application "ORV_CASE".
A sample entity is named after its kind ("text", "hatch_pre", ...); an exam entity is
named "<sample case>@<what differs>": "@moved" copies the sample entity to another
place, any other suffix changes one property (the one the suffix names). Both drawings
are written from fixed values, so every run gives the same files.
"""
import os
import sys

# The writer orders some records by hashing: a fixed seed keeps the files the same.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402

# No creation time, fingerprint or version stamp in the files.
ezdxf.options.write_fixed_meta_data_for_testing = True

APP = "ORV_CASE"


def new_doc():
    doc = ezdxf.new("R2018")  # multiline attributes need R2018
    doc.header["$HANDSEED"] = "1000"
    doc.appids.new(APP)
    doc.styles.new("Named", dxfattribs={"font": "txt.shx"})
    doc.styles.new("Other", dxfattribs={"font": "simplex.shx"})
    for name in ("BLK", "BLK2"):
        block = doc.blocks.new(name)
        block.add_line((0, 0), (1, 1))
    return doc


def named(entity, case):
    entity.set_xdata(APP, [(1000, case)])
    return entity


# ---- texts ----

MAIN_TEXT = dict(text="Hello", height=2.5, rotation=30.0, oblique=15.0, style="Named",
                 text_generation_flag=2, halign=2, valign=1)

JUSTIFICATIONS = {
    "LEFT": (0, 0), "CENTER": (1, 0), "RIGHT": (2, 0), "ALIGNED": (3, 0),
    "MIDDLE": (4, 0), "FIT": (5, 0), "BOTTOM_LEFT": (0, 1), "BOTTOM_CENTER": (1, 1),
    "BOTTOM_RIGHT": (2, 1), "MIDDLE_LEFT": (0, 2), "MIDDLE_CENTER": (1, 2),
    "MIDDLE_RIGHT": (2, 2), "TOP_LEFT": (0, 3), "TOP_CENTER": (1, 3), "TOP_RIGHT": (2, 3),
}


def add_text(msp, case, at, offset=(3.0, 4.0), **changes):
    attribs = dict(MAIN_TEXT)
    attribs.update(changes)
    text = attribs.pop("text")
    attribs["insert"] = at
    # A left, baseline text stores no alignment point: it is its position.
    if (attribs["halign"], attribs["valign"]) != (0, 0):
        attribs["align_point"] = (at[0] + offset[0], at[1] + offset[1])
    return named(msp.add_text(text, dxfattribs=attribs), case)


def texts(msp, exam):
    if not exam:
        add_text(msp, "text", (10, 20))
        for i, (name, (h, v)) in enumerate(JUSTIFICATIONS.items()):
            add_text(msp, "text_" + name, (10, 40 + 5 * i), halign=h, valign=v,
                     text_generation_flag=0, style="Standard")
        return
    add_text(msp, "text@moved", (110, 80))
    add_text(msp, "text@54", (110, 90), offset=(3.0, 4.0001))
    add_text(msp, "text@54dir", (110, 95), offset=(4.0, 3.0))  # same distance elsewhere
    add_text(msp, "text@55", (110, 100), height=2.6)
    add_text(msp, "text@56", (110, 110), halign=1)
    add_text(msp, "text@57", (110, 120), text_generation_flag=4)
    add_text(msp, "text@58", (110, 130), oblique=20.0)
    add_text(msp, "text@59", (110, 140), rotation=40.0)
    add_text(msp, "text@60", (110, 150), style="Other")
    add_text(msp, "text@61", (110, 160), text="Hello ")
    add_text(msp, "text@61case", (110, 170), text="HELLO")
    for i, (name, (h, v)) in enumerate(JUSTIFICATIONS.items()):
        add_text(msp, "text_%s@moved" % name, (210, 40 + 5 * i), halign=h, valign=v,
                 text_generation_flag=0, style="Standard")


# ---- multiline texts ----

def add_mtext(msp, case, at, direction=(0.8, 0.6, 0.0), count=2, gutter=1.25,
              contents="First line\\PSecond line", bg=3, **changes):
    attribs = dict(char_height=2.5, style="Named", attachment_point=5, flow_direction=3,
                   text_direction=direction, insert=at, width=20.0)
    attribs.update(changes)
    columns = [contents] + ["next"] * (count - 1)
    mtext = msp.add_mtext_static_columns(columns, width=20.0, gutter_width=gutter,
                                         height=30.0, dxfattribs=attribs)
    mtext.set_bg_color(bg, scale=1.5)
    mtext.dxf.bg_fill_transparency = 0x02000040
    return named(mtext, case)


def mtexts(msp, exam):
    if not exam:
        add_mtext(msp, "mtext", (10, 200))
        return
    add_mtext(msp, "mtext@moved", (110, 300))
    add_mtext(msp, "mtext@62", (110, 340), char_height=2.6)
    add_mtext(msp, "mtext@63", (110, 380), style="Other")
    add_mtext(msp, "mtext@64", (110, 420), attachment_point=1)
    add_mtext(msp, "mtext@65", (110, 460), bg=4)
    add_mtext(msp, "mtext@66", (110, 500), contents="first line\\PSecond line")
    # The rotation follows the x direction, so both change.
    add_mtext(msp, "mtext@67+70", (110, 540), direction=(0.6, 0.8, 0.0))
    add_mtext(msp, "mtext@68", (110, 580), flow_direction=1)
    add_mtext(msp, "mtext@69", (110, 620), gutter=2.5)
    # Another column adds its text to the contents and its lines to the height.
    add_mtext(msp, "mtext@69count", (110, 780), count=3)
    add_mtext(msp, "mtext@gutter_within_bound", (110, 660), gutter=1.250005)
    m = add_mtext(msp, "mtext@65transparency", (110, 700))
    m.dxf.bg_fill_transparency = 0x02000080
    m = add_mtext(msp, "mtext@65scale", (110, 740))
    m.dxf.box_fill_scale = 1.25


# ---- attributes and block references ----

ALL_FLAGS = 1 | 2 | 4 | 8  # invisible, constant, verify, preset


def add_insert(msp, case, at, block="BLK", scale=(2.0, 3.0, 4.0), rotation=30.0,
               normal=(0.0, 0.6, 0.8)):
    ref = msp.add_blockref(block, at, dxfattribs=dict(
        xscale=scale[0], yscale=scale[1], zscale=scale[2], rotation=rotation,
        extrusion=normal))
    return named(ref, case)


def inserts(msp, exam):
    if not exam:
        add_insert(msp, "insert", (500, 10))
        return
    add_insert(msp, "insert@moved", (600, 10))
    add_insert(msp, "insert@92", (600, 20), block="BLK2")
    add_insert(msp, "insert@93", (600, 30), normal=(0.0, 0.0, 1.0))
    add_insert(msp, "insert@94", (600, 40), rotation=35.0)
    add_insert(msp, "insert@95", (600, 50), scale=(2.0, 3.0, -4.0))


def add_attribute(msp, case, at, tag="TAG1", flags=ALL_FLAGS, lock=1, multiline=None):
    ref = msp.add_blockref("BLK", at)
    attrib = ref.add_attrib(tag, "Value", insert=(at[0] + 1, at[1] + 1), dxfattribs=dict(
        height=2.5, rotation=30.0, oblique=15.0, style="Named", flags=flags,
        lock_position=lock))
    if multiline is not None:
        mtext = ezdxf.entities.MText.new(dxfattribs=dict(char_height=2.5, insert=attrib.dxf.insert))
        mtext.text = multiline
        attrib.set_mtext(mtext)
    return named(attrib, case)


def attributes(msp, exam):
    if not exam:
        add_attribute(msp, "attr", (700, 10))
        add_attribute(msp, "mattr", (700, 30), multiline="Room\\P101")
        return
    add_attribute(msp, "attr@moved", (800, 10))
    add_attribute(msp, "attr@96", (800, 20), multiline="Room\\P101")
    add_attribute(msp, "attr@97", (800, 30), flags=ALL_FLAGS & ~4)
    add_attribute(msp, "attr@97lock", (800, 40), lock=0)
    add_attribute(msp, "attr@98", (800, 50), tag="tag1")
    add_attribute(msp, "mattr@moved", (800, 60), multiline="Room\\P101")
    add_attribute(msp, "mattr@96", (800, 70), multiline="Room\\P102")
    add_attribute(msp, "mattr@96single", (800, 80))


# ---- hatches ----

def square(x, y, size):
    return [(x, y), (x + size, y), (x + size, y + size), (x, y + size)]


def add_hatch(msp, case, at, kind="pre", loops=2, elevation=5.0, **changes):
    hatch = msp.add_hatch(color=1)
    if kind == "solid":
        hatch.set_solid_fill(color=1)
    elif kind == "pre":
        hatch.set_pattern_fill("ANSI31", color=1, scale=2.0, angle=45.0)
    else:
        hatch.set_pattern_fill("_USER", color=1, angle=30.0, scale=3.0, double=1,
                               pattern_type=0, definition=[[30.0, (0, 0), (-1.5, 2.598), []]])
    hatch.dxf.hatch_style = 1
    hatch.dxf.associative = 1
    hatch.dxf.elevation = (0.0, 0.0, elevation)
    x, y = at
    for i in range(loops):
        hatch.paths.add_polyline_path(square(x + 2 * i, y + 2 * i, 20 - 4 * i), is_closed=True)
    for key, value in changes.items():
        setattr(hatch.dxf, key, value)
    return named(hatch, case)


def hatches(msp, exam):
    if not exam:
        add_hatch(msp, "hatch_pre", (10, 1000))
        add_hatch(msp, "hatch_user", (40, 1000), kind="user", loops=3)
        add_hatch(msp, "hatch_solid", (70, 1000), kind="solid", loops=1)
        add_hatch(msp, "hatch_flat", (100, 1000), elevation=0.0)
        return
    add_hatch(msp, "hatch_pre@moved", (10, 1100))
    add_hatch(msp, "hatch_pre@71", (40, 1100), associative=0)
    add_hatch(msp, "hatch_pre@72", (70, 1100), elevation=6.0)
    add_hatch(msp, "hatch_pre@73", (100, 1100), pattern_angle=50.0)
    add_hatch(msp, "hatch_pre@74", (130, 1100), pattern_name="ansi31")
    add_hatch(msp, "hatch_pre@76", (160, 1100), pattern_type=2)
    add_hatch(msp, "hatch_pre@77", (190, 1100), pattern_scale=3.0)
    add_hatch(msp, "hatch_pre@79", (220, 1100), hatch_style=0)
    add_hatch(msp, "hatch_pre@81", (250, 1100), loops=3)
    add_hatch(msp, "hatch_user@moved", (10, 1200), kind="user", loops=3)
    add_hatch(msp, "hatch_user@75", (40, 1200), kind="user", loops=3, pattern_double=0)
    add_hatch(msp, "hatch_user@78", (70, 1200), kind="user", loops=3, pattern_scale=4.0)
    add_hatch(msp, "hatch_solid@moved", (10, 1300), kind="solid", loops=1)
    add_hatch(msp, "hatch_solid@80", (40, 1300), kind="solid", loops=1, solid_fill=0)
    # 0.00001 from a stored 0: on the bound, which counts as equal.
    add_hatch(msp, "hatch_flat@within_bound", (10, 1400), elevation=0.00001)
    add_hatch(msp, "hatch_flat@within_bound_below", (40, 1400), elevation=-0.00001)
    add_hatch(msp, "hatch_flat@72", (70, 1400), elevation=0.000011)


# ---- polylines ----

POLY_POINTS = [(0, 0), (4, 0), (4, 2), (1, 3)]

# 2-D polyline types: flags and smooth type (group 75).
POLY2D_TYPES = {"simple": (0, 0), "fit": (2, 0), "quad": (4, 5), "cubic": (4, 6)}


def add_poly2d(msp, case, at, points=POLY_POINTS, kind="simple", elevation=2.0,
               thickness=0.5):
    flags, smooth = POLY2D_TYPES[kind]
    x, y = at
    poly = msp.add_polyline2d([(x + px, y + py) for px, py in points], dxfattribs=dict(
        elevation=(0, 0, elevation), thickness=thickness))
    poly.dxf.flags = poly.dxf.flags | flags
    poly.dxf.smooth_type = smooth
    return named(poly, case)


def add_poly3d(msp, case, at, points=POLY_POINTS, z=1.0):
    x, y = at
    poly = msp.add_polyline3d([(x + px, y + py, z + i) for i, (px, py) in enumerate(points)])
    return named(poly, case)


def polylines(msp, exam):
    if not exam:
        add_poly2d(msp, "poly2d", (10, 2000))
        for i, kind in enumerate(POLY2D_TYPES):
            add_poly2d(msp, "poly2d_" + kind, (40 + 30 * i, 2000), kind=kind)
        add_poly3d(msp, "poly3d", (200, 2000))
        return
    add_poly2d(msp, "poly2d@moved", (10, 2100))
    add_poly2d(msp, "poly2d@46", (40, 2100), kind="fit")
    add_poly2d(msp, "poly2d@47", (70, 2100), elevation=2.5)
    add_poly2d(msp, "poly2d@48", (100, 2100), thickness=0.75)
    add_poly2d(msp, "poly2d@50", (130, 2100), points=[(0, 0), (5, 0), (4, 2), (1, 3)])
    # Only the distance at parameter 1 counts: another shape after it matches.
    add_poly2d(msp, "poly2d@shape_after_first_vertex", (160, 2100),
               points=[(0, 0), (4, 0), (9, 9)])
    for i, kind in enumerate(POLY2D_TYPES):
        add_poly2d(msp, "poly2d_%s@moved" % kind, (40 + 30 * i, 2200), kind=kind)
    add_poly3d(msp, "poly3d@moved", (200, 2100))
    add_poly3d(msp, "poly3d@50", (230, 2100), points=[(0, 0), (6, 0), (4, 2), (1, 3)])
    # A 2-D polyline of the same type number and length is still another kind.
    add_poly2d(msp, "poly3d@46+50", (260, 2100), points=[(0, 0), (4.1231056256, 0)])


# ---- lightweight polylines ----

LW_POINTS = [(0, 0), (4, 0), (4, 2)]


def add_lwpoly(msp, case, at, points=LW_POINTS, closed=True, bulge=0.5, elevation=1.0,
               normal=(0.0, 0.0, -1.0)):
    x, y = at
    pts = [(x + px, y + py, 0, 0, bulge if i == 0 else 0) for i, (px, py) in enumerate(points)]
    poly = msp.add_lwpolyline(pts, format="xyseb", close=closed,
                              dxfattribs=dict(elevation=elevation, extrusion=normal))
    return named(poly, case)


def lwpolylines(msp, exam):
    if not exam:
        add_lwpoly(msp, "lwpoly", (0, 0))
        return
    add_lwpoly(msp, "lwpoly@moved", (10, 10))
    add_lwpoly(msp, "lwpoly@82", (0, 20), elevation=1.00001)  # 1.00001 - 1 is above the bound
    add_lwpoly(msp, "lwpoly@83+86", (0, 30), points=LW_POINTS + [(0, 2)])
    add_lwpoly(msp, "lwpoly@84", (0, 40), closed=False)
    add_lwpoly(msp, "lwpoly@85", (0, 50), bulge=0.0)
    add_lwpoly(msp, "lwpoly@86", (0, 60), points=list(reversed(LW_POINTS)))
    add_lwpoly(msp, "lwpoly@87", (0, 70), normal=(0.0, 0.0, 1.0))


# ---- ellipses ----

def add_ellipse(msp, case, center, major=(3.0, 4.0, 0.0), ratio=0.5, start=0.5, end=4.0,
                normal=(0.0, 0.0, -1.0)):
    ellipse = msp.add_ellipse(center, major_axis=major, ratio=ratio, start_param=start,
                              end_param=end, dxfattribs=dict(extrusion=normal))
    return named(ellipse, case)


def ellipses(msp, exam):
    if not exam:
        add_ellipse(msp, "ellipse", (3000, 0))
        return
    add_ellipse(msp, "ellipse@moved", (3100, 50))
    # The minor axis follows the ratio and the normal; the angles follow the ratio.
    add_ellipse(msp, "ellipse@88+89+90", (3100, 100), ratio=0.6)
    add_ellipse(msp, "ellipse@89", (3100, 150), major=(6.0, 8.0, 0.0))
    add_ellipse(msp, "ellipse@89reversed", (3100, 200), major=(-3.0, -4.0, 0.0))
    add_ellipse(msp, "ellipse@90", (3100, 250), end=4.0001)
    add_ellipse(msp, "ellipse@90exchanged", (3100, 300), start=4.0, end=0.5)
    add_ellipse(msp, "ellipse@89+91", (3100, 350), normal=(0.0, 0.0, 1.0))


def build(exam):
    doc = new_doc()
    msp = doc.modelspace()
    for part in (texts, mtexts, inserts, attributes, hatches, polylines, lwpolylines,
                 ellipses):
        part(msp, exam)
    # Something of another kind for the wrong-kind rows.
    named(msp.add_line((5000, 0), (5010, 0)), "line")
    return doc


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    build(False).saveas(os.path.join(here, "entity_sample.dxf"))
    build(True).saveas(os.path.join(here, "entity_exam.dxf"))
