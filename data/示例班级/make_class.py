#!/usr/bin/python3
"""Makes the bundled class in this folder: the sample drawing 样卷/底板.dxf with its
sample file and rule file, and the exam papers in 试卷/ (each with one known mistake, see
README.md here for the score each one earns and why).

    /usr/bin/python3 data/示例班级/make_class.py [--out DIR] [--host DRAFTEON --plugin VkOrvelle.drx]

The drawings are written by ezdxf, the same bytes on every run. With --host and --plugin
the real host then runs rules.scr on a copy of the sample (a rule file with a fixed author
and date, three graphic items picked by window) and the sample file and rule file it saves
are put beside the sample. --out writes the class elsewhere (the default is this folder).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# The writer orders some records by hashing: a fixed seed keeps the files the same.
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

import ezdxf  # noqa: E402

ezdxf.options.write_fixed_meta_data_for_testing = True

HERE = os.path.dirname(os.path.abspath(__file__))
CLASS = HERE
SAMPLE = "底板.dxf"

# The plate: outline 120 x 80, a big hole and a small hole on the horizontal centre line.
OUTLINE = {
    "bottom": ((0, 0), (120, 0)),
    "right": ((120, 0), (120, 80)),
    "top": ((120, 80), (0, 80)),
    "left": ((0, 80), (0, 0)),
}
BIG_HOLE = ((40, 40), 15.0)
SMALL_HOLE = ((90, 40), 6.0)


# Drawn in millimetres; text in FangSong, the Chinese TrueType font of engineering drawings,
# recorded as CAD programs record it: the font file and the ACAD font description (typeface,
# then character set GB2312 and fixed-pitch modern family packed as Windows packs them).
UNITS_MM = 4
FONT_FILE = "simfang.ttf"
FONT_FACE = "仿宋"
FONT_FLAGS = 134 << 8 | 0x31
# Some CAD programs draw a text in the font their own font list has under the text style's
# name and ignore the font the style records: the title's style is named after such a font
# with Chinese letters, and records FangSong for the programs that read it.
TITLE_STYLE = "unicode"


def fangsong(style):
    style.dxf.font = FONT_FILE
    style.set_xdata("ACAD", [(1000, FONT_FACE), (1071, FONT_FLAGS)])


def new_doc():
    doc = ezdxf.new("R2010", units=UNITS_MM)
    doc.header["$MEASUREMENT"] = 1
    fangsong(doc.styles.get("Standard"))
    doc.layers.add("轮廓", color=7)
    doc.layers.add("孔", color=2)
    doc.layers.add("中心线", color=4, linetype="CENTER")
    doc.layers.add("文字", color=3)
    return doc


def plate(doc, without=(), colours=None, big_layer="孔", small_radius=SMALL_HOLE[1]):
    """The plate as a student draws it: the scored outline and holes, then a centre line
    and a title that no rule covers."""
    msp = doc.modelspace()
    colours = colours or {}
    for name, (a, b) in OUTLINE.items():
        if name in without:
            continue
        attribs = {"layer": "轮廓"}
        if name in colours:
            attribs["color"] = colours[name]
        msp.add_line(a, b, dxfattribs=attribs)
    msp.add_circle(BIG_HOLE[0], BIG_HOLE[1], dxfattribs={"layer": big_layer})
    msp.add_circle(SMALL_HOLE[0], small_radius, dxfattribs={"layer": "孔"})
    msp.add_line((15, 40), (105, 40), dxfattribs={"layer": "中心线"})
    title = msp.add_text("底板", dxfattribs={"layer": "文字", "height": 5, "insert": (45, 90)})
    # Made last, so the entities keep the handles the rule script picks them by.
    fangsong(doc.styles.new(TITLE_STYLE))
    title.dxf.style = TITLE_STYLE


# Each paper: file name, what it changes of the plate (None: not a drawing at all).
PAPERS = [
    ("01-完全相同.dxf", {}),
    ("02-缺少上边.dxf", {"without": ("top",)}),
    ("03-大孔图层错误.dxf", {"big_layer": "0"}),
    ("04-上边颜色错误.dxf", {"colours": {"top": 1}}),
    ("05-小孔尺寸错误.dxf", {"small_radius": 6.3}),
    ("06-不是图纸.dxf", None),
]


def write_drawings(out):
    os.makedirs(os.path.join(out, "样卷"), exist_ok=True)
    os.makedirs(os.path.join(out, "试卷"), exist_ok=True)
    doc = new_doc()
    plate(doc)
    doc.saveas(os.path.join(out, "样卷", SAMPLE))
    for name, changes in PAPERS:
        path = os.path.join(out, "试卷", name)
        if changes is None:
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write("这是一份作业说明，不是图纸。\n")
            continue
        doc = new_doc()
        plate(doc, **changes)
        doc.saveas(path)


def write_rules(out, host, plugin):
    """Runs rules.scr in the real host on a copy of the sample; copies back what it saved."""
    with tempfile.TemporaryDirectory(prefix="orv_class_") as work:
        sample = os.path.join(work, SAMPLE)
        shutil.copyfile(os.path.join(out, "样卷", SAMPLE), sample)
        with open(os.path.join(HERE, "rules.scr"), encoding="utf-8") as f:
            template = f.read()
        script = os.path.join(work, "rules.scr")
        with open(script, "w", encoding="utf-8") as f:
            f.write(template.replace("${PLUGIN}", plugin).replace("${SAMPLE}", sample))
        env = dict(os.environ)
        env["QT_QPA_PLATFORM"] = "offscreen"
        # The host's settings, key store, sample library and its one-instance lock stay
        # inside the work folder.
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "DRAFTEON_REGISTRY_DIR", "XDG_RUNTIME_DIR"):
            env[name] = os.path.join(work, name)
            os.makedirs(env[name], mode=0o700, exist_ok=True)
        run = subprocess.run([host, "--headless", "--script", script], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        made = [n for n in sorted(os.listdir(work)) if n.startswith("底板.") and n != SAMPLE]
        if run.returncode != 0 or "底板.ovr" not in made or "底板.dxf.000" not in made:
            sys.stderr.write(run.stdout)
            sys.exit("the host did not save the sample file and rule file")
        for name in made:
            shutil.copyfile(os.path.join(work, name), os.path.join(out, "样卷", name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=CLASS)
    parser.add_argument("--host")
    parser.add_argument("--plugin")
    args = parser.parse_args()
    write_drawings(args.out)
    if args.host and args.plugin:
        write_rules(args.out, os.path.abspath(args.host), os.path.abspath(args.plugin))


if __name__ == "__main__":
    main()
