#!/usr/bin/python3
"""Writes the sample drawing of the score-item command tests (run with /usr/bin/python3).

items.dxf: a layer with only a dimension, an empty layer, entities of two layers interleaved in model space, a
block reference whose block holds entities of the same layer, and paper-space entities.
"""
import os
import sys

# The writer orders some records by hashing: a fixed seed keeps the file the same.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402

ezdxf.options.write_fixed_meta_data_for_testing = True

HERE = os.path.dirname(os.path.abspath(__file__))


def items():
    doc = ezdxf.new("R2010", setup=True)
    for name, colour in (("墙", 1), ("轴线", 2), ("WALL", 3), ("尺寸", 5), ("空", 6)):
        doc.layers.add(name, color=colour)
    block = doc.blocks.new("门")
    block.add_line((0, 0), (10, 0), dxfattribs={"layer": "墙"})
    block.add_line((10, 0), (10, 10), dxfattribs={"layer": "墙"})

    msp = doc.modelspace()
    # Model-space order: 墙, 轴线, 墙, WALL, 尺寸, 墙 (block reference), 轴线.
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "墙"})
    msp.add_line((50, -40), (50, 90), dxfattribs={"layer": "轴线"})
    msp.add_circle((50, 25), 10, dxfattribs={"layer": "墙"})
    msp.add_line((200, 0), (300, 0), dxfattribs={"layer": "WALL"})
    dim = msp.add_linear_dim(base=(0, -20), p1=(0, 0), p2=(100, 0), dxfattribs={"layer": "尺寸"})
    dim.render()
    msp.add_blockref("门", (400, 0), dxfattribs={"layer": "墙"})
    msp.add_line((-40, 25), (140, 25), dxfattribs={"layer": "轴线"})

    paper = doc.layout("Layout1")
    paper.add_line((0, 0), (10, 10), dxfattribs={"layer": "墙"})
    doc.saveas(os.path.join(HERE, "items.dxf"))


if __name__ == "__main__":
    items()
