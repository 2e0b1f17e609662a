#!/usr/bin/env python3
"""Writes the seed drawings of the database fuzz target into the folder beside this script:
sections the database keeps as their tags, and binary drawings in both group-code forms.
Deterministic: the same files on every run."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def kind(c):
    if 10 <= c <= 59 or 110 <= c <= 149 or 210 <= c <= 239 or 1010 <= c <= 1059:
        return "d"
    if 60 <= c <= 79 or 170 <= c <= 179 or 270 <= c <= 289 or 370 <= c <= 389 or 1060 <= c <= 1070:
        return "h"
    if 90 <= c <= 99 or c == 1071:
        return "i"
    if 290 <= c <= 299:
        return "b"
    if 310 <= c <= 319:
        return "x"
    return "s"


def real(value):
    # Python reads "nan(1)" as no number; a binary file holds it as a NaN.
    try:
        return float(value)
    except ValueError:
        return float("nan")


def binary(tags, code_bytes):
    out = bytearray(b"AutoCAD Binary DXF\r\n\x1a\x00")
    for code, value in tags:
        if code_bytes == 2:
            out += struct.pack("<h", code)
        elif code < 255:
            out.append(code)
        else:
            out += b"\xff" + struct.pack("<h", code)
        k = kind(code)
        if k == "d":
            out += struct.pack("<d", real(value))
        elif k == "h":
            out += struct.pack("<h", int(value))
        elif k == "i":
            out += struct.pack("<i", int(value))
        elif k == "b":
            out.append(int(value))
        elif k == "x":
            raw = bytes.fromhex(value)
            out.append(len(raw))
            out += raw
        else:
            out += value.encode("latin-1") + b"\x00"
    return bytes(out)


def ascii_text(tags):
    return "".join("%3d\n%s\n" % (c, v) for c, v in tags).encode("latin-1")


def drawing(version, extra):
    tags = [(0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, version),
            (9, "$HANDSEED"), (5, "40"), (0, "ENDSEC")]
    tags += extra
    tags += [(0, "SECTION"), (2, "ENTITIES"),
             (0, "LINE"), (5, "20"), (8, "0"), (62, "1"),
             (10, "0.5"), (20, "1.5"), (30, "0.0"), (11, "3.0"), (21, "4.0"), (31, "0.0"),
             (1001, "ORVAPP"), (1000, "mark"), (1070, "7"), (1040, "2.25"),
             (0, "TEXT"), (5, "21"), (8, "0"), (10, "1.0"), (20, "2.0"), (30, "0.0"),
             (40, "2.5"), (1, "B\xe4ume"),
             (0, "ENDSEC"), (0, "EOF")]
    return tags


THUMBNAIL = [(0, "SECTION"), (2, "THUMBNAILIMAGE"), (90, "4"), (310, "424D0600"),
             (0, "ENDSEC")]
ACDSDATA = [(0, "SECTION"), (2, "ACDSDATA"), (70, "2"), (71, "6"),
            (0, "ACDSSCHEMA"), (90, "0"), (1, "AcDb3DSolid_ASM_Data"), (2, "AcDbDs::ID"),
            (280, "10"), (91, "8"),
            (0, "ACDSRECORD"), (90, "0"), (2, "AcDbDs::ID"), (280, "10"), (320, "20"),
            (0, "ENDSEC")]

# Numbers no drawing can use, in the places real entities carry them: coordinates, a text's
# height and rotation, a circle's radius, extended data, a vertex of a polyline.
UNUSABLE = [(0, "LINE"), (5, "30"), (8, "0"), (10, "nan"), (20, "0.0"), (30, "0.0"),
            (11, "inf"), (21, "-inf"), (31, "0.0"),
            (0, "TEXT"), (5, "31"), (8, "0"), (10, "1.0"), (20, "2.0"), (30, "0.0"),
            (40, "1e308"), (1, "T"), (50, "NaN"),
            (0, "CIRCLE"), (5, "32"), (8, "0"), (10, "1e999"), (20, "1.0"), (30, "0.0"),
            (40, "-INF"),
            (0, "LINE"), (5, "33"), (8, "0"), (10, "1.0"), (20, "1.0"), (30, "0.0"),
            (11, "2.0"), (21, "2.0"), (31, "0.0"), (1001, "ORVAPP"), (1040, "nan(1)"),
            (0, "POLYLINE"), (5, "34"), (8, "0"), (66, "1"), (10, "0.0"), (20, "0.0"),
            (30, "0.0"), (70, "0"),
            (0, "VERTEX"), (5, "35"), (8, "0"), (10, "infinity"), (20, "0.0"), (30, "0.0"),
            (0, "VERTEX"), (5, "36"), (8, "0"), (10, "1.0"), (20, "1e-999"), (30, "0.0"),
            (0, "SEQEND"), (5, "37"), (8, "0")]


def with_entities(tags, extra):
    at = tags.index((0, "ENDSEC"), tags.index((2, "ENTITIES")))
    return tags[:at] + extra + tags[at:]


SEEDS = {
    "unusable_numbers_r2000.dxf": ascii_text(with_entities(drawing("AC1015", []), UNUSABLE)),
    "unusable_numbers_binary.dxf": binary(with_entities(drawing("AC1015", []), UNUSABLE), 2),
    "thumbnail_r2000.dxf": ascii_text(drawing("AC1015", THUMBNAIL)),
    "acdsdata_r2013.dxf": ascii_text(drawing("AC1027", ACDSDATA)),
    "binary_r12.dxf": binary(drawing("AC1009", []), 1),
    "binary_r2000.dxf": binary(drawing("AC1015", THUMBNAIL), 2),
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in sorted(SEEDS.items()):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
