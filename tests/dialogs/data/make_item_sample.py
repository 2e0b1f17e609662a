"""Writes the sample drawing of the score-item dialog tests.

Run with the system python that has ezdxf 0.18:  /usr/bin/python3 make_item_sample.py
Layers "Defpoints" and "defpoints" (two records), Chinese layers holding the entities the
graphic items are made of (墙: two lines, 门窗: a circle, 中心线: a line, 空层: nothing), two
text styles, two dimension styles and the linetypes DASHED and CENTER.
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
# The layer table refuses a name that differs only in letter case: the second spelling is
# written under a stand-in name and renamed in the file.
STAND_IN = "defpoints_lower"

doc = ezdxf.new("R2010")
if "Defpoints" not in doc.layers:
    doc.layers.add("Defpoints")
doc.layers.add(STAND_IN)
for name in ("墙", "门窗", "中心线", "空层"):
    doc.layers.add(name)
for name in ("DASHED", "CENTER"):
    doc.linetypes.add(name, pattern=[0.5, 0.25, -0.25])
doc.styles.new("仿宋", dxfattribs={"font": "simfang.ttf"})
doc.dimstyles.new("机械")

msp = doc.modelspace()
msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "墙"})
msp.add_line((0, 0), (0, 60), dxfattribs={"layer": "墙"})
msp.add_circle((50, 30), 8, dxfattribs={"layer": "门窗"})
msp.add_line((50, -10), (50, 70), dxfattribs={"layer": "中心线"})
msp.add_line((5, 5), (6, 6), dxfattribs={"layer": "Defpoints"})

path = os.path.join(HERE, "item_sample.dxf")
doc.saveas(path)
with open(path, encoding="utf-8") as f:
    text = f.read()
assert text.count("\n" + STAND_IN + "\n") == 1
with open(path, "w", encoding="utf-8", newline="") as f:
    f.write(text.replace("\n" + STAND_IN + "\n", "\ndefpoints\n"))
