#!/usr/bin/python3
# Writes the drawings of the graphics tests and the picture drawing of docs/ (ezdxf 0.18):
#   /usr/bin/python3 make_fixtures.py
import math
import os

import ezdxf
from ezdxf.enums import TextEntityAlignment

HERE = os.path.dirname(os.path.abspath(__file__))


def colours():
    """Pixel checks: one filled square per case, each in its own colour and box."""
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    doc.layers.add("GREEN", color=3)
    doc.layers.add("OFF", color=6).off()
    doc.layers.add("FROZEN", color=2).freeze()
    # Index colour: red square at (0,0)-(10,10).
    msp.add_solid([(0, 0), (10, 0), (0, 10), (10, 10)], dxfattribs={"color": 1})
    # ByLayer: green square at (20,0)-(30,10).
    msp.add_solid([(20, 0), (30, 0), (20, 10), (30, 10)], dxfattribs={"layer": "GREEN"})
    # True colour: orange square at (40,0)-(50,10).
    msp.add_solid([(40, 0), (50, 0), (40, 10), (50, 10)], dxfattribs={"true_color": 0xFF8000})
    # Hidden layers: squares that must not show, at (0,20)-(10,30) and (20,20)-(30,30).
    msp.add_solid([(0, 20), (10, 20), (0, 30), (10, 30)], dxfattribs={"layer": "OFF"})
    msp.add_solid([(20, 20), (30, 20), (20, 30), (30, 30)], dxfattribs={"layer": "FROZEN"})
    # ByBlock inside a block reference of colour 5: blue square at (40,20)-(50,30).
    blk = doc.blocks.new("SQ")
    blk.add_solid([(0, 0), (10, 0), (0, 10), (10, 10)], dxfattribs={"color": 0})
    msp.add_blockref("SQ", (40, 20), dxfattribs={"color": 5})
    # A solid hatch, cyan, at (0,40)-(10,50); a wide polyline, magenta, along y = 45 from 20 to 30.
    h = msp.add_hatch(color=4)
    h.paths.add_polyline_path([(0, 40), (10, 40), (10, 50), (0, 50)], is_closed=True)
    msp.add_lwpolyline([(20, 45), (30, 45)], dxfattribs={"color": 6, "const_width": 4})
    doc.saveas(os.path.join(HERE, "colours.dxf"))


def picks():
    """Picking and selection: two lines, a circle and a text, apart from each other."""
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0), dxfattribs={"color": 1})      # A
    msp.add_line((0, 20), (10, 30), dxfattribs={"color": 3})    # B
    msp.add_circle((30, 10), 5, dxfattribs={"color": 5})         # C
    msp.add_text("ABC", dxfattribs={"insert": (25, 25), "height": 2.5, "color": 2})  # D
    doc.saveas(os.path.join(HERE, "picks.dxf"))


def everything():
    """Every entity kind the drawing view draws, with Chinese text, as a CAD user draws."""
    doc = ezdxf.new("R2010", setup=True)
    msp = doc.modelspace()
    doc.layers.add("轮廓", color=7)
    doc.layers.add("标注", color=3)
    doc.layers.add("剖面", color=8)
    doc.layers.add("隐藏", color=1).off()
    doc.styles.new("CJK", dxfattribs={"font": "simsun.ttf"})
    # Frame and title block.
    msp.add_lwpolyline([(0, 0), (297, 0), (297, 210), (0, 210)], close=True, dxfattribs={"layer": "轮廓"})
    msp.add_lwpolyline([(200, 0), (297, 0), (297, 30), (200, 30)], close=True, dxfattribs={"layer": "轮廓"})
    msp.add_line((200, 15), (297, 15), dxfattribs={"layer": "轮廓"})
    msp.add_text("机械制图考试 第一题", dxfattribs={"insert": (204, 19), "height": 5, "style": "CJK"})
    msp.add_text("比例 1:1  图号 A-01", dxfattribs={"insert": (204, 4), "height": 3.5, "style": "CJK", "color": 2})
    # Lines, circles, arcs, an ellipse.
    msp.add_line((20, 150), (90, 150), dxfattribs={"color": 1})
    msp.add_line((20, 150), (55, 190), dxfattribs={"color": 1})
    msp.add_circle((130, 170), 20, dxfattribs={"color": 4})
    msp.add_circle((130, 170), 8, dxfattribs={"color": 4})
    msp.add_arc((130, 170), 28, 20, 160, dxfattribs={"color": 5})
    msp.add_ellipse((200, 170), major_axis=(30, 10), ratio=0.5, dxfattribs={"color": 6})
    # Polylines with bulges and widths.
    msp.add_lwpolyline([(20, 100, 0, 0, 0.5), (60, 100, 1.0, 0, 0), (60, 130, 0, 0, 0), (20, 130)],
                       format="xyseb", dxfattribs={"color": 2})
    msp.add_lwpolyline([(70, 100, 2, 2), (100, 100, 4, 0), (110, 110)], format="xyse", dxfattribs={"color": 30})
    msp.add_polyline2d([(120, 100), (140, 125), (160, 100)], dxfattribs={"color": 3})
    # Spline, points, solid.
    msp.add_spline([(170, 100), (185, 130), (200, 105), (215, 125), (230, 100)], dxfattribs={"color": 210})
    for x in (240, 250, 260):
        msp.add_point((x, 110), dxfattribs={"color": 7})
    msp.add_solid([(240, 120), (270, 120), (240, 135), (270, 135)], dxfattribs={"color": 1})
    # Hatches: solid and pattern.
    h = msp.add_hatch(color=5)
    h.paths.add_polyline_path([(20, 40), (60, 40), (60, 80), (20, 80)], is_closed=True)
    h2 = msp.add_hatch(color=2, dxfattribs={"layer": "剖面"})
    h2.set_pattern_fill("ANSI31", scale=1.0)
    h2.paths.add_polyline_path([(70, 40), (110, 40), (110, 80), (70, 80)], is_closed=True)
    h2.paths.add_polyline_path([(80, 50), (100, 50), (100, 70), (80, 70)], is_closed=True)
    # Text and multiline text in Chinese.
    msp.add_text("单行文字 Text", dxfattribs={"insert": (120, 70), "height": 5, "style": "CJK", "color": 7})
    t = msp.add_text("居中", dxfattribs={"height": 4, "style": "CJK", "color": 3})
    t.set_placement((150, 62), align=TextEntityAlignment.MIDDLE_CENTER)
    msp.add_mtext("多行文字第一行\\P第二行 MText", dxfattribs={"insert": (120, 55), "char_height": 4,
                                                         "style": "CJK", "color": 4, "width": 60})
    # A block with attributes, nested.
    inner = doc.blocks.new("螺栓")
    inner.add_circle((0, 0), 3)
    inner.add_line((-4, 0), (4, 0))
    outer = doc.blocks.new("零件")
    outer.add_lwpolyline([(0, 0), (30, 0), (30, 20), (0, 20)], close=True)
    outer.add_blockref("螺栓", (8, 10))
    outer.add_blockref("螺栓", (22, 10))
    outer.add_attdef("名称", (2, 22), dxfattribs={"height": 3, "style": "CJK"})
    ref = msp.add_blockref("零件", (200, 45), dxfattribs={"color": 30})
    ref.add_auto_attribs({"名称": "底座"})
    # Dimensions, a leader, a tolerance frame.
    sizes = {"dimtxt": 3.5, "dimasz": 3, "dimexe": 1.5, "dimexo": 1, "dimgap": 1}
    dim = msp.add_linear_dim(base=(20, 25), p1=(20, 40), p2=(60, 40), dimstyle="Standard",
                             override=sizes, dxfattribs={"layer": "标注"})
    dim.render()
    rdim = msp.add_radius_dim(center=(130, 170), radius=20, angle=45, dimstyle="Standard",
                              override=sizes, dxfattribs={"layer": "标注"})
    rdim.render()
    msp.add_leader([(250, 80), (265, 95), (280, 95)], dimstyle="Standard", override={"dimasz": 3},
                   dxfattribs={"layer": "标注", "has_arrowhead": 1})
    msp.new_entity("TOLERANCE", dxfattribs={"insert": (240, 60), "content": "{\\Fgdt;j}%%v0.05%%vA",
                                            "dimstyle": "Standard", "layer": "标注"})
    # On a layer that is off: never drawn.
    msp.add_circle((150, 130), 10, dxfattribs={"layer": "隐藏"})
    doc.saveas(os.path.join(HERE, "everything.dxf"))


def hard():
    """Hatches a damaged or hostile file may hold: far away, gaps only, dense patterns."""
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    far = msp.add_hatch(color=1)
    far.set_pattern_fill("USER", definition=[[45, (0, 0), (0, 1e-3), [-1.0]]])
    far.paths.add_polyline_path([(0, 0), (1e12, 0), (1e12, 1e12), (0, 1e12)], is_closed=True)
    dense = msp.add_hatch(color=2)
    dense.set_pattern_fill("USER", definition=[[0, (0, 0), (1e-9, 1e-9), [1e-12, -1e-12]]])
    dense.paths.add_polyline_path([(0, 0), (100, 0), (100, 100), (0, 100)], is_closed=True)
    doc.saveas(os.path.join(HERE, "hard.dxf"))


if __name__ == "__main__":
    hard()
    colours()
    picks()
    everything()
