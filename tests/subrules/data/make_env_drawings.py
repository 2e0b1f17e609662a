"""Writes the sample and exam drawings of the drawing-environment detail tests.

Run with the system python that has ezdxf 0.18:  /usr/bin/python3 make_env_drawings.py
The sample sets every compared layer, text-style and dimension-style setting; each
exam "env_exam_<case>.dxf" is the sample with exactly one setting changed. The
header variable LUNITS is 2 in the sample and 4 in "env_exam_lunits.dxf".
"""
import os
import sys

# The writer orders some records by hashing: a fixed seed keeps the files the same.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402

# Fixed dates and ids, so that writing the files again changes nothing.
ezdxf.options.write_fixed_meta_data_for_testing = True
HERE = os.path.dirname(os.path.abspath(__file__))

CHARSET_GB2312 = 134


def set_font_data(style, typeface, charset):
    # Font description as CAD programs keep it: typeface, then pitch and family in
    # bits 0-7 and the character set in bits 8-15.
    style.set_xdata("ACAD", [(1000, typeface), (1071, (charset << 8) | 2)])


def build(change=None):
    doc = ezdxf.new("R2004")
    doc.header["$LUNITS"] = 2
    for name in ("DASHED", "CENTER"):
        doc.linetypes.add(name, pattern=[0.5, 0.25, -0.25])
    for name in ("ArrowA", "ArrowB", "NotAnArrow"):
        doc.blocks.new(name).add_line((0, 0), (1, 0))

    walls = doc.layers.add("Walls", color=1, linetype="DASHED")
    walls.dxf.lineweight = 25
    doc.layers.add("OffLayer", color=3).off()
    doc.layers.add("FrozenLayer", color=5).freeze()
    doc.layers.add("LockedLayer", color=6).lock()
    true_colour = doc.layers.add("TrueColour", linetype="CENTER")
    true_colour.rgb = (10, 120, 200)
    true_colour.dxf.lineweight = 50
    # A layer whose linetype is not in the linetype table.
    doc.layers.add("NoLtype").dxf.linetype = "MISSING"

    shx = doc.styles.new("Shx", dxfattribs={"font": "txt.shx", "bigfont": "gbcbig.shx"})
    shx.dxf.width = 0.8
    tt = doc.styles.new("TT", dxfattribs={"font": "simsun.ttf", "width": 1.0})
    set_font_data(tt, "SimSun", CHARSET_GB2312)
    doc.styles.new("Wide", dxfattribs={"font": "romans.shx", "width": 1.5})
    doc.styles.new("Shape", dxfattribs={"font": "ltypeshp.shx", "flags": 1})

    named = doc.dimstyles.new("Named")
    named.set_arrows(blk1="ArrowA", blk2="ArrowB")
    named.dxf.dimsah = 1
    named.dxf.dimtxsty = "Shx"
    for key, value in dict(dimexe=1.25, dimexo=0.0, dimasz=2.5, dimtxt=3.5, dimgap=0.625,
                           dimtoh=0, dimtih=0, dimatfit=1, dimtix=1, dimsoxd=0, dimtmove=2,
                           dimscale=1.0, dimupt=1, dimtofl=1).items():
        named.set_dxf_attrib(key, value)
    plain = doc.dimstyles.new("Plain")  # default arrows and text style
    plain.dxf.dimscale = 2.0
    plain.dxf.dimasz = 3.0

    if change:
        change(doc)
    return doc


def dim(**values):
    return lambda doc: [doc.dimstyles.get("Named").set_dxf_attrib(k, v) for k, v in values.items()]


def layer(name, fn):
    return lambda doc: fn(doc.layers.get(name))


def style(name, **values):
    return lambda doc: [doc.styles.get(name).set_dxf_attrib(k, v) for k, v in values.items()]


def rename_layer(doc):
    doc.layers.get("Walls").dxf.name = "walls"


def second_arrow(doc):
    doc.dimstyles.get("Named").set_arrows(blk1="ArrowA", blk2="NotAnArrow")


def text_style_of_dim(doc):
    doc.dimstyles.get("Named").dxf.dimtxsty = "Wide"


def charset(doc):
    set_font_data(doc.styles.get("TT"), "SimSun", 0)


def lunits(doc):
    doc.header["$LUNITS"] = 4


CASES = {
    "same": None,
    "layer_case": rename_layer,
    "layer_off": layer("Walls", lambda l: l.off()),
    "layer_colour": layer("Walls", lambda l: setattr(l.dxf, "color", 2)),
    "layer_truecolour": layer("TrueColour", lambda l: setattr(l, "rgb", (10, 120, 201))),
    "layer_linetype": layer("Walls", lambda l: setattr(l.dxf, "linetype", "CENTER")),
    "layer_ltype_resolved": layer("NoLtype", lambda l: setattr(l.dxf, "linetype", "DASHED")),
    "layer_frozen": layer("Walls", lambda l: l.freeze()),
    "layer_locked": layer("Walls", lambda l: l.lock()),
    "layer_lineweight": layer("Walls", lambda l: setattr(l.dxf, "lineweight", 35)),
    "style_font": style("Shx", font="TXT.shx"),
    "style_bigfont": style("Shx", bigfont="other.shx"),
    "style_width": style("TT", width=1.00002),
    "style_width_near": style("TT", width=1.000005),
    "style_shape": style("Shx", flags=1),
    "style_charset": charset,
    "dim_exe": dim(dimexe=1.26),
    "dim_exo": dim(dimexo=0.6),
    "dim_exo_bound": dim(dimexo=0.00001),
    "dim_arrow": second_arrow,
    "dim_asz_near": dim(dimasz=2.500005),
    "dim_asz": dim(dimasz=2.5001),
    "dim_txsty": text_style_of_dim,
    "dim_txt": dim(dimtxt=3.0),
    "dim_gap": dim(dimgap=0.7),
    "dim_tih": dim(dimtih=1),
    "dim_soxd": dim(dimsoxd=1),
    "dim_tmove": dim(dimtmove=0),
    "dim_scale_near": dim(dimscale=0.999995),
    "dim_scale": dim(dimscale=1.5),
    "dim_tofl": dim(dimtofl=0),
    "lunits": lunits,
}

build().saveas(os.path.join(HERE, "env_sample.dxf"))
for case, change in CASES.items():
    build(change).saveas(os.path.join(HERE, f"env_exam_{case}.dxf"))
