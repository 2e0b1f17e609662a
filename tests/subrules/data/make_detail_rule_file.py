#!/usr/bin/python3
"""Writes the golden rule file of the entity details: one graphic item whose objects
(a text, an attribute, a multiline text, a hatch, a 2-D and a 3-D polyline, a
lightweight polyline, an ellipse and a block reference) carry every detail of their
kind, with a value in every field. The same file is a seed of the rule-file fuzz
target. Run with /usr/bin/python3; the output depends on nothing but this script."""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "..", "..", "rules", "data", "file_fuzz_seeds")


# The value encodings of the rule-file seed writer.
sys.path.insert(0, os.path.join(HERE, "..", "..", "rules", "data"))
from file_make_fuzz_seeds import b, base, d, i, pt, rt, s  # noqa: E402


def p2(x, y): return struct.pack("<idd", 10, x, y)
def ext(*v): return struct.pack("<i6d", 4, *v)
def handle(h): return struct.pack("<iII", 6, h & 0xFFFFFFFF, h >> 32)


# type: (display name, DXF code, body)
DETAILS = {
    17: ("层名", 8, s("0")),
    18: ("颜色", 62, i(-1073741568)),  # ByLayer
    43: ("对象线宽", 370, i(-1)),
    44: ("对象线型", 6, s("ByLayer")),
    46: ("多段线顶点", 6, i(0) + i(3)),
    47: ("二维多段线标高", 30, d(2.0)),
    48: ("二维多段线厚度", 39, d(0.5)),
    50: ("多段线长度", -10, i(1) + d(4.5)),
    54: ("文字对齐点", 10, d(5.0)),
    55: ("文字高度", 40, d(2.5)),
    56: ("文字对正类型", 72, i(2) + i(1)),
    57: ("文字镜像方式", 71, b(True) + b(False)),
    58: ("文字倾斜角", 51, d(0.26)),
    59: ("文字旋转角", 50, d(0.52)),
    60: ("文字所用文字样式", 7, s("Named")),
    61: ("文字内容", 1, s("Hello 文字")),
    62: ("多行文字高度信息", -10, d(2.5) + d(2.1) + d(0.7)),
    63: ("多行文字文字样式", 7, s("Named")),
    64: ("多行文字附着点信息", -10, i(5)),
    65: ("多行文字背景信息", -10, b(True) + i(-1023410173) + i(0x02000040) + d(1.5)),
    66: ("多行文字内容", 1, s("First\\Pline")),
    67: ("多行文字X轴方向", -10, pt(0.8, 0.6, 0)),
    68: ("多行文字图形方向", -10, i(3)),
    69: ("多行文字列信息", -10, i(2) + b(True) + b(False) + d(1.25)),
    70: ("多行文字旋转角度", -10, d(0.6435)),
    71: ("填充是否关联对象", -10, b(True)),
    72: ("填充标高", -10, d(5.0)),
    73: ("填充图案角度", -10, d(0.785)),
    74: ("填充图案名称", -10, s("ANSI31")),
    75: ("填充图案是否双向", -10, b(True)),
    76: ("填充图案类型", -10, i(1)),
    77: ("填充图案比例", -10, d(2.0)),
    78: ("填充图案间距", -10, d(3.0)),
    79: ("填充风格", -10, i(1)),
    80: ("是否实体图案填充", -10, b(True)),
    81: ("填充边界数", -10, i(2)),
    82: ("优化多段线标高", 30, d(1.0)),
    83: ("优化多段线顶点数", -10, i(3)),
    84: ("优化多段线是否闭合", -10, b(True)),
    85: ("优化多段线是否只包含线段", -10, b(False)),
    86: ("优化多段线点数据", -10, i(3) + p2(-3, -1) + p2(1, -1) + p2(1, 1)),
    87: ("优化多段线法向", -10, pt(0, 0, -1)),
    88: ("椭圆半径", -10, d(0.5)),
    89: ("椭圆轴", -10, pt(3, 4, 0) + pt(-2, 1.5, 0)),
    90: ("椭圆起终角度", -10, d(0.27) + d(1.2)),
    91: ("椭圆法向", -10, pt(0, 0, -1)),
    92: ("块引用名称", -10, s("BLK")),
    93: ("块引用法向", -10, pt(0, 0.6, 0.8)),
    94: ("块引用旋转角度", -10, d(0.52)),
    95: ("块引用缩放比例", -10, d(2) + d(3) + d(4)),
    96: ("属性文字多行文字信息", -10, b(True) + s("Room\\P101")),
    97: ("属性文字标志", -10, b(True) + b(True) + b(False) + b(True) + b(True)),
    98: ("属性文字标签", -10, s("TAG1")),
}

ANY = [17, 18, 43, 44]
TEXT = [54, 55, 58, 59, 56, 57, 60, 61]
# (object name, entity class, handle, detail types in the options' default order)
OBJECTS = [
    ("文字", "TEXT", 0x30, ANY + TEXT),
    ("属性", "ATTRIB", 0x31, ANY + TEXT + [96, 97, 98]),
    ("多行文字", "MTEXT", 0x32, ANY + [62, 64, 63, 65, 66, 67, 68, 69, 70]),
    ("填充", "HATCH", 0x33, ANY + list(range(71, 82))),
    ("二维多段线", "POLYLINE", 0x34, ANY + [46, 50, 47, 48]),
    ("三维多段线", "POLYLINE", 0x35, ANY + [46, 50]),
    ("优化多段线", "LWPOLYLINE", 0x36, ANY + list(range(82, 88))),
    ("椭圆", "ELLIPSE", 0x37, ANY + list(range(88, 92))),
    ("块引用", "INSERT", 0x38, ANY + list(range(92, 96))),
]


def detail(type_):
    tag, dxf, body = DETAILS[type_]
    common = base(tag, 1.0) + rt(4) + i(dxf) + d(0.0) + pt(0, 0, 0) + pt(0, 0, 0)
    return rt(type_) + common + rt(type_) + body


def object_record(name, class_name, h, types):
    box = ext(0, 0, 0, 10, 10, 0)
    head = base(class_name, 1.0 * len(types)) + rt(5) + i(0) + box + box + b(True) + i(0)
    head += s(name) + s(class_name) + handle(h) + d(0.0) + b(True)
    return head + i(len(types)) + b"".join(detail(t) for t in types)


def rule_file():
    objects = b"".join(object_record(*o) for o in OBJECTS)
    visual = base("图形") + rt(3) + i(0)
    drawing = base("") + rt(6) + i(len(OBJECTS)) + objects
    topology = i(5) + b(False) + i(0)
    item = base("", 40.0) + rt(7) + b(False) + visual + drawing + i(0) + topology
    return i(0x43465552) + i(3) + s("A1.dxf") + i(1) + item + i(7) + b(False) + i(0)


def main():
    data = rule_file()
    with open(os.path.join(HERE, "entity_details.rules"), "wb") as f:
        f.write(data)
    shutil.copyfile(os.path.join(HERE, "entity_details.rules"),
                    os.path.join(SEEDS, "rules_entity_details_v3"))


if __name__ == "__main__":
    main()
