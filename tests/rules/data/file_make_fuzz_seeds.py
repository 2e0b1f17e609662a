#!/usr/bin/python3
"""Writes the seed inputs of the rule-file fuzz target: valid rule files and
sample files of the sample drawing A1.dxf in the tagged value format."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "file_fuzz_seeds")


def i(v): return struct.pack("<ii", 3, v)
def rt(v): return struct.pack("<ii", 1, v)
def b(v): return struct.pack("<iB", 8, 1 if v else 0)
def d(v): return struct.pack("<id", 9, v)
def pt(x, y, z): return struct.pack("<iddd", 5, x, y, z)
def mat(): return struct.pack("<i16d", 7, *[1.0 if r == c else 0.0 for r in range(4) for c in range(4)])
def tm(y, mo, dd): return struct.pack("<i8H", 13, y, mo, 0, dd, 9, 0, 0, 0)


def s(text):
    raw = text.encode("utf-8")
    if not raw:
        return struct.pack("<iBi", 2, 0, 0)
    return struct.pack("<iBi", 2, 0, len(raw) + 1) + raw + b"\0"


def base(tag, score=0.0, objectived=False):
    return rt(1) + s(tag) + d(score) + b(objectived)


def item(name, score, item_type):
    visual = base(name) + rt(3) + i(0)
    objects = base("") + rt(6) + i(0)
    topology = i(5) + b(False) + i(0)
    return base("", score) + rt(7) + b(False) + visual + objects + i(item_type) + topology


def rule_file(version, items):
    body = i(0x43465552) + i(version) + s("A1.dxf") + i(len(items))
    for it in items:
        body += it
    return body + i(7) + b(False) + i(0)


def sample_file(version, names):
    config = base("") + rt(2) + pt(0, 0, 0) + pt(1, 0, 0) + pt(0, 1, 0) + mat()
    body = i(version) + i(0x43464142) + base("/d/A1.dxf") + rt(8) + config + i(len(names))
    for n in names:
        body += s(n)
        if version == 3:
            body += s("王老师") + tm(2014, 3, 7)
    return body


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "rules_empty_v3": rule_file(3, []),
        "rules_subjective_v3": rule_file(3, [item("主观题", 20.0, 104), item("整洁", 5.0, 104)]),
        "rules_subjective_v1": rule_file(1, [item("主观题", 20.0, 104)]),
        "sample_v3": sample_file(3, ["A1.dxf.000", "期中"]),
        "sample_v2": sample_file(2, ["A1.dxf.000"]),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
