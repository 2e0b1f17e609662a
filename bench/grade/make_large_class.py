#!/usr/bin/python3
"""Makes a class of one large paper, for measuring what a whole run of a paper near the
memory bound takes:

    /usr/bin/python3 bench/grade/make_large_class.py OUT MIB

OUT gets 样卷/ (the bundled class's sample with its rule file) and 试卷/large.dxf, the bundled
class's first paper grown to about MIB MiB the way a student's drawing grows: the plate
drawn again and again beside itself (repeated features), every tenth entity drawn twice at
its place (duplicates), and lines, circles, arcs and texts of sizes of their own (noise).
The entities are written as the paper's own writer wrote its entities (handles, owner,
subclass markers), with the handle seed raised past them.
"""
import os
import random
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CLASS = os.path.join(HERE, "..", "..", "data", "示例班级")
PAPER = "01-完全相同.dxf"


def entity(kind, handle, layer, subclass, values):
    lines = ["  0", kind, "  5", "%X" % handle, "330", "17", "100", "AcDbEntity", "  8", layer,
             "100", subclass]
    for code, value in values:
        lines += ["%3d" % code, value]
    return "\n".join(lines) + "\n"


def num(v):
    return repr(float(round(v, 4)))


def plate(handle, dx, dy):
    """The scored plate at an offset: outline, two holes, a centre line and a title."""
    out = []
    corners = [(0, 0), (120, 0), (120, 80), (0, 80)]
    for i in range(4):
        (ax, ay), (bx, by) = corners[i], corners[(i + 1) % 4]
        out.append(("LINE", "轮廓", "AcDbLine",
                    [(10, num(ax + dx)), (20, num(ay + dy)), (30, "0.0"),
                     (11, num(bx + dx)), (21, num(by + dy)), (31, "0.0")]))
    out.append(("CIRCLE", "孔", "AcDbCircle",
                [(10, num(40 + dx)), (20, num(40 + dy)), (30, "0.0"), (40, "15.0")]))
    out.append(("CIRCLE", "孔", "AcDbCircle",
                [(10, num(90 + dx)), (20, num(40 + dy)), (30, "0.0"), (40, "6.0")]))
    out.append(("LINE", "中心线", "AcDbLine",
                [(10, num(15 + dx)), (20, num(40 + dy)), (30, "0.0"),
                 (11, num(105 + dx)), (21, num(40 + dy)), (31, "0.0")]))
    return out


def noise(rng, dx, dy):
    x, y = dx + rng.uniform(0, 130), dy + rng.uniform(0, 90)
    pick = rng.random()
    if pick < 0.5:
        return ("LINE", "0", "AcDbLine",
                [(10, num(x)), (20, num(y)), (30, "0.0"), (11, num(x + rng.uniform(-20, 20))),
                 (21, num(y + rng.uniform(-20, 20))), (31, "0.0")])
    if pick < 0.75:
        return ("CIRCLE", "0", "AcDbCircle",
                [(10, num(x)), (20, num(y)), (30, "0.0"), (40, num(rng.uniform(0.5, 12)))])
    if pick < 0.9:
        return ("ARC", "0", "AcDbCircle",
                [(10, num(x)), (20, num(y)), (30, "0.0"), (40, num(rng.uniform(0.5, 12))),
                 (100, "AcDbArc"), (50, num(rng.uniform(0, 180))), (51, num(rng.uniform(180, 360)))])
    return ("TEXT", "文字", "AcDbText",
            [(10, num(x)), (20, num(y)), (30, "0.0"), (40, "2.5"), (1, "注 %d" % rng.randrange(1000)),
             (100, "AcDbText")])


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_large_class.py OUT MIB")
    out, mib = sys.argv[1], float(sys.argv[2])
    os.makedirs(os.path.join(out, "试卷"), exist_ok=True)
    shutil.copytree(os.path.join(CLASS, "样卷"), os.path.join(out, "样卷"), dirs_exist_ok=True)
    with open(os.path.join(CLASS, "试卷", PAPER), encoding="utf-8") as f:
        text = f.read()
    entities = text.index("\nENTITIES\n")
    end = text.index("\n  0\nENDSEC\n", entities) + 1
    rng = random.Random(7)
    want = int(mib * (1 << 20)) - len(text.encode("utf-8"))
    handle = 0x1000
    chunks, size, copy = [], 0, 0
    while size < want:
        copy += 1
        dx, dy = 150.0 * (copy % 200), 100.0 * (copy // 200)
        drawn = plate(handle, dx, dy) + [noise(rng, dx, dy) for _ in range(8)]
        for i, (kind, layer, subclass, values) in enumerate(drawn):
            for _ in range(2 if (handle % 10 == 0) else 1):
                chunk = entity(kind, handle, layer, subclass, values)
                handle += 1
                chunks.append(chunk)
                size += len(chunk.encode("utf-8"))
    seed = text.index("$HANDSEED\n  5\n") + len("$HANDSEED\n  5\n")
    seed_end = text.index("\n", seed)
    text = text[:seed] + "%X" % handle + text[seed_end:]
    end += len("%X" % handle) - (seed_end - seed)
    path = os.path.join(out, "试卷", "large.dxf")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text[:end])
        f.writelines(chunks)
        f.write(text[end:])
    print("%s: %.1f MiB, %d entities added" % (path, os.path.getsize(path) / (1 << 20),
                                               handle - 0x1000))


if __name__ == "__main__":
    main()
