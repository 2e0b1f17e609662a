#!/usr/bin/python3
"""check_marked_copy.py ORIGINAL COPY: exits 0 when the marked copy of a paper passes
ezdxf's audit as well as the original does, holds every entity of the original under the
same handle and kind, and differs from it only in what the marks change: layer, colour,
multiline text contents and the colour overrides of dimensions, leaders and tolerance
frames. Prints what differs otherwise."""
import math
import sys

import ezdxf
from ezdxf import recover
from ezdxf.lldxf.const import DXFError
from ezdxf.math import Vec2, Vec3

MARKED = {"layer", "color", "true_color", "color_name"}
TEXT = {"text"}  # MTEXT contents lose their colour codes


def same(a, b):
    if isinstance(a, float) or isinstance(b, float):
        return math.isclose(float(a), float(b), rel_tol=1e-9, abs_tol=1e-9)
    if isinstance(a, (Vec2, Vec3)) or isinstance(b, (Vec2, Vec3)):
        return Vec3(a).isclose(Vec3(b), abs_tol=1e-9)
    return a == b


def entities(doc):
    found = {}
    for layout in [doc.modelspace()] + [b for b in doc.blocks]:
        for e in layout:
            found[e.dxf.handle] = e
            for sub in getattr(e, "attribs", []):
                found[sub.dxf.handle] = sub
    return found


def load(original, copy):
    """Both drawings, read strictly; in recover mode where ezdxf cannot read the original
    itself (it refuses the escaped block names it writes in R12)."""
    try:
        a = ezdxf.readfile(original)
    except DXFError:
        return recover.readfile(original)[0], recover.readfile(copy)[0]
    return a, ezdxf.readfile(copy)


def main(original, copy):
    a, b = load(original, copy)
    errors = []
    if len(b.audit().errors) > len(a.audit().errors):
        errors.append("audit finds more errors in the copy")
    if a.dxfversion != b.dxfversion or a.encoding != b.encoding:
        errors.append("version or code page changed: %s %s -> %s %s"
                      % (a.dxfversion, a.encoding, b.dxfversion, b.encoding))
    for name in ("UNDISPOSED", "完全匹配(SCORE_VALID)", "部分匹配(SCORE_PART_VALID)"):
        if name not in b.layers:
            errors.append("layer %s missing" % name)
    ea, eb = entities(a), entities(b)
    for handle, e in ea.items():
        m = eb.get(handle)
        if m is None or m.dxftype() != e.dxftype():
            errors.append("%s %s missing" % (handle, e.dxftype()))
            continue
        skip = MARKED | (TEXT if e.dxftype() == "MTEXT" else set())
        da, db = e.dxfattribs(), m.dxfattribs()
        for key in set(da) | set(db):
            if key in skip or key == "owner":
                continue
            if key not in da or key not in db or not same(da[key], db[key]):
                errors.append("%s %s: %s %r -> %r" % (handle, e.dxftype(), key, da.get(key), db.get(key)))
    for line in errors[:20]:
        print(line)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
