#include "platform/db/entities/DnDbHatch.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

#include <algorithm>
#include <cmath>

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbHatch, DnDbEntity, "HATCH")
DNDB_REGISTER_CLASS(DnDbHatch, "HATCH")

namespace {
int hatchTag(const DnDbRecord& r, int code) {
    return r.findIn("AcDbHatch", code);
}
} // namespace

bool DnDbHatch::associative() const {
    return record().getInt(71) != 0;
}
double DnDbHatch::elevation() const {
    int i = hatchTag(record(), 10);
    return i < 0 ? 0.0 : record().pointAt(i).z;
}
DnGeVector3d DnDbHatch::normal() const {
    return normalOf(record());
}
std::string DnDbHatch::patternName() const {
    int i = hatchTag(record(), 2);
    return i < 0 ? std::string() : std::string(record().stringAt(i));
}
bool DnDbHatch::isSolidFill() const {
    int i = hatchTag(record(), 70);
    return i >= 0 && record().intAt(i) != 0;
}

std::vector<DnDbHatch::Loop> DnDbHatch::loops() const {
    std::vector<Loop> out;
    const DnDbRecord& r = record();
    int n = static_cast<int>(r.size());
    int c91 = r.find(91);
    if (c91 < 0)
        return out;
    for (int i = c91 + 1; i < n; ++i) {
        int c = r[i].code;
        if (c == 75 || c >= 1000 || c == 100)
            break; // end of the boundary data
        if (c == 92) {
            if (!out.empty())
                out.back().end = i;
            out.push_back({i, n, r.intAt(i)});
        }
    }
    if (!out.empty() && out.back().end == n) {
        int e = out.back().begin + 1;
        while (e < n && r[e].code != 75 && r[e].code < 1000 && r[e].code != 100 && r[e].code != 92)
            ++e;
        out.back().end = e;
    }
    return out;
}

int DnDbHatch::numLoops() const {
    int declared = record().getInt(91);
    int actual = static_cast<int>(loops().size());
    return std::max(0, std::min(declared, actual));
}
int DnDbHatch::loopTypeAt(int index) const {
    auto ls = loops();
    return index >= 0 && index < static_cast<int>(ls.size()) ? ls[index].flags : -1;
}
DnDb::HatchStyle DnDbHatch::hatchStyle() const {
    int v = record().getInt(75);
    return v >= 0 && v <= 2 ? DnDb::HatchStyle(v) : DnDb::kNormal;
}
DnDb::HatchPatternType DnDbHatch::patternType() const {
    int v = record().getInt(76, 1);
    return v >= 0 && v <= 2 ? DnDb::HatchPatternType(v) : DnDb::kPreDefined;
}
double DnDbHatch::patternAngle() const {
    return record().getDouble(52) * kDegToRad;
}
double DnDbHatch::patternScale() const {
    return patternType() == DnDb::kUserDefined ? 1.0 : record().getDouble(41, 1.0);
}
double DnDbHatch::patternSpace() const {
    return patternType() == DnDb::kUserDefined ? record().getDouble(41, 1.0) : 1.0;
}
bool DnDbHatch::patternDouble() const {
    return record().getInt(77) != 0;
}

Dn::ErrorStatus DnDbHatch::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    const DnDbRecord& r = record();
    DnGeMatrix3d ocs = DnDbGeom::ocsToWcs(normal());
    DnGeMatrix3d m = xf * ocs;
    double z = elevation();
    DnDbExtents box;
    for (const Loop& L : loops()) {
        // Next tag with the code inside the loop, from i; -1 when none.
        auto next = [&](int code, int i) {
            for (; i < L.end; ++i)
                if (r[i].code == code)
                    return i;
            return -1;
        };
        if (L.flags & 2) {
            // Polyline loop: 72 has-bulge, 73 closed, 93 count, then 10/20 [42].
            struct V {
                double x, y, b;
            };
            std::vector<V> vs;
            int closedTag = next(73, L.begin);
            bool closed = closedTag < 0 || r.intAt(closedTag) != 0;
            for (int i = L.begin; i < L.end; ++i) {
                if (r[i].code == 10)
                    vs.push_back({r.doubleAt(i), r.doubleAt(i + 1), 0.0});
                else if (r[i].code == 42 && !vs.empty())
                    vs.back().b = r.doubleAt(i);
            }
            int n = static_cast<int>(vs.size());
            for (int k = 0; k < n; ++k) {
                if (k + 1 == n && !closed) {
                    DnDbGeom::addPoint(box, m, DnGePoint3d(vs[k].x, vs[k].y, z));
                    break;
                }
                const V& a = vs[k];
                const V& b = vs[(k + 1) % n];
                DnDbGeom::addBulgeSegment(box, xf, ocs, a.x, a.y, b.x, b.y, a.b, z);
            }
            continue;
        }
        // Edge loop: each edge starts with 72 (1 line, 2 arc, 3 elliptic arc, 4 spline).
        for (int i = next(93, L.begin); i >= 0 && i < L.end;) {
            int e = next(72, i + 1);
            if (e < 0)
                break;
            int type = r.intAt(e);
            int stop = next(72, e + 1);
            if (stop < 0)
                stop = L.end;
            auto pt = [&](int code) {
                int t = next(code, e + 1);
                return t >= 0 && t < stop ? DnGePoint3d(r.doubleAt(t), r.doubleAt(t + 1), z)
                                          : DnGePoint3d(0, 0, z);
            };
            auto num = [&](int code, double def) {
                int t = next(code, e + 1);
                return t >= 0 && t < stop ? r.doubleAt(t) : def;
            };
            if (type == 1) {
                DnDbGeom::addPoint(box, m, pt(10));
                DnDbGeom::addPoint(box, m, pt(11));
            } else if (type == 2 || type == 3) {
                DnGePoint3d c = pt(10);
                double s = num(50, 0) * kDegToRad, en = num(51, 360) * kDegToRad;
                if (num(73, 1) == 0) { // clockwise edges store mirrored angles
                    double t = s;
                    s = -en;
                    en = -t;
                }
                double sweep = DnDbGeom::normAngle(en - s);
                if (sweep == 0.0 && en != s)
                    sweep = 2 * kPi;
                DnGeVector3d u, v;
                if (type == 2) {
                    double rad = num(40, 0);
                    u = DnGeVector3d(rad, 0, 0);
                    v = DnGeVector3d(0, rad, 0);
                } else {
                    DnGePoint3d maj = pt(11);
                    u = DnGeVector3d(maj.x, maj.y, 0);
                    v = DnGeVector3d(-maj.y, maj.x, 0) * num(40, 1);
                    // Elliptic edges keep angles; turn them into parameters.
                    double ratio = num(40, 1);
                    auto toParam = [&](double a) {
                        return std::atan2(std::sin(a) / (ratio == 0 ? 1 : ratio), std::cos(a));
                    };
                    double ps = toParam(s);
                    double pe = ps + DnDbGeom::normAngle(toParam(s + sweep) - ps);
                    if (sweep >= 2 * kPi - 1e-12)
                        pe = ps + 2 * kPi;
                    s = ps;
                    sweep = pe - ps;
                }
                DnDbGeom::addEllipticArc(box, m, c, u, v, s, s + sweep);
            } else if (type == 4) {
                for (int t = e + 1; t < stop; ++t)
                    if (r[t].code == 10)
                        DnDbGeom::addPoint(box, m,
                                           DnGePoint3d(r.doubleAt(t), r.doubleAt(t + 1), z));
            }
            i = stop - 1;
            if (stop >= L.end)
                break;
        }
    }
    if (!box.isValid())
        return Dn::eInvalidExtents;
    ext.addExt(box);
    return Dn::eOk;
}
