/*
 * Answers queries on a hatch's pattern and loops and measures it by its boundary. Two readings of
 * the loops exist: loops() only finds the tag range and flags of each, for counting and type
 * queries, while boundary() decodes their geometry for the extents. Measuring sends each polyline
 * segment or edge, at the hatch's elevation, through the plane's matrix and the caller's transform
 * into a local box, which is merged at the end.
 */
#include "platform/db/entities/DnDbHatch.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

#include <algorithm>
#include <cmath>

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbHatch, DnDbEntity, "HATCH")
DNDB_REGISTER_CLASS(DnDbHatch, "HATCH")

namespace {
// Searches by subclass, so callers get the hatch's own tag for a code that other parts of the
// record may also use. A negative index means there is none.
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
            // A loop ends where the next 92 begins. The last one keeps n as a provisional end,
            // which is trimmed after the scan.
            if (!out.empty())
                out.back().end = i;
            out.push_back({i, n, r.intAt(i)});
        }
    }
    if (!out.empty() && out.back().end == n) {
        int e = out.back().begin + 1;
        // Uses the same stop codes as the scan above, so the last range does not run into the
        // pattern or extended data.
        while (e < n && r[e].code != 75 && r[e].code < 1000 && r[e].code != 100 && r[e].code != 92)
            ++e;
        out.back().end = e;
    }
    return out;
}

int DnDbHatch::numLoops() const {
    int declared = record().getInt(91);
    int actual = static_cast<int>(loops().size());
    // With 5 declared and 3 found the answer is 3; a negative declared count gives 0.
    return std::max(0, std::min(declared, actual));
}
int DnDbHatch::loopTypeAt(int index) const {
    auto ls = loops();
    return index >= 0 && index < static_cast<int>(ls.size()) ? ls[index].flags : -1;
}
DnDb::HatchStyle DnDbHatch::hatchStyle() const {
    int v = record().getInt(75);
    // A value outside the enum's range falls back to the normal style before any cast.
    return v >= 0 && v <= 2 ? DnDb::HatchStyle(v) : DnDb::kNormal;
}
DnDb::HatchPatternType DnDbHatch::patternType() const {
    int v = record().getInt(76, 1);
    return v >= 0 && v <= 2 ? DnDb::HatchPatternType(v) : DnDb::kPreDefined;
}
double DnDbHatch::patternAngle() const {
    // The record holds degrees, while callers get radians.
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

namespace {

// The box of an arc or elliptic arc edge (angles in degrees, clockwise edges mirrored).
void addArcEdge(DnDbExtents& box, const DnGeMatrix3d& m, const DnDbHatchEdge& e, double z) {
    DnGePoint3d c(e.p0.x, e.p0.y, z);
    double s = e.startAngle * kDegToRad, en = e.endAngle * kDegToRad;
    if (!e.ccw) { // clockwise edges store mirrored angles
        double t = s;
        // Negating and swapping the ends gives the same arc counter-clockwise: clockwise 30 to 90
        // degrees becomes -90 to -30.
        s = -en;
        en = -t;
    }
    double sweep = DnDbGeom::normAngle(en - s);
    // Ends a full turn apart, such as 0 and 360 degrees, normalise to a zero sweep; they mean the
    // whole curve, while equal ends do not.
    if (sweep == 0.0 && en != s)
        sweep = 2 * kPi;
    DnGeVector3d u, v;
    if (e.type == DnDbHatchEdge::kArc) {
        u = DnGeVector3d(e.radius, 0, 0);
        v = DnGeVector3d(0, e.radius, 0);
    } else {
        u = DnGeVector3d(e.p1.x, e.p1.y, 0);
        // The minor axis is the major axis turned by 90 degrees and scaled by the ratio, which is
        // what radius holds for this edge type.
        v = DnGeVector3d(-e.p1.y, e.p1.x, 0) * e.radius;
        // Elliptic edges keep angles; turn them into parameters.
        double ratio = e.radius;
        auto toParam = [&](double a) {
            // With ratio 0.5, an angle of 45 degrees becomes a parameter of about 63.4 degrees. A
            // zero ratio is replaced by 1 to avoid dividing by zero.
            return std::atan2(std::sin(a) / (ratio == 0 ? 1 : ratio), std::cos(a));
        };
        double ps = toParam(s);
        double pe = ps + DnDbGeom::normAngle(toParam(s + sweep) - ps);
        // Both ends of a whole ellipse map to the same parameter, so the difference is near zero
        // or a full turn; the full turn is set explicitly.
        if (sweep >= 2 * kPi - 1e-12)
            pe = ps + 2 * kPi;
        s = ps;
        sweep = pe - ps;
    }
    DnDbGeom::addEllipticArc(box, m, c, u, v, s, s + sweep);
}

void addEdge(DnDbExtents& box, const DnGeMatrix3d& m, const DnDbHatchEdge& e, double z) {
    switch (e.type) {
    case DnDbHatchEdge::kLine:
        DnDbGeom::addPoint(box, m, DnGePoint3d(e.p0.x, e.p0.y, z));
        DnDbGeom::addPoint(box, m, DnGePoint3d(e.p1.x, e.p1.y, z));
        break;
    case DnDbHatchEdge::kArc:
    case DnDbHatchEdge::kEllipticArc:
        addArcEdge(box, m, e, z);
        break;
    case DnDbHatchEdge::kSpline:
        // With positive weights a spline stays within the hull of its control points, so their box
        // encloses it but can be larger than the curve.
        for (const DnGePoint2d& p : e.controls)
            DnDbGeom::addPoint(box, m, DnGePoint3d(p.x, p.y, z));
        break;
    }
}

void addPolyline(DnDbExtents& box, const DnGeMatrix3d& xf, const DnGeMatrix3d& ocs,
                 const DnGeMatrix3d& m, const DnDbHatchLoop& loop, double z) {
    const auto& vs = loop.vertices;
    const int n = static_cast<int>(vs.size());
    for (int k = 0; k < n; ++k) {
        // An open loop has no segment after its last vertex. Adding the point still matters for a
        // loop of one vertex, which would otherwise add nothing.
        if (k + 1 == n && !loop.closed) {
            DnDbGeom::addPoint(box, m, DnGePoint3d(vs[k].x, vs[k].y, z));
            break;
        }
        const auto& a = vs[k];
        // The modulo joins the last vertex of a closed loop to the first, using the last vertex's
        // bulge.
        const auto& b = vs[(k + 1) % n];
        DnDbGeom::addBulgeSegment(box, xf, ocs, a.x, a.y, b.x, b.y, a.bulge, z);
    }
}

} // namespace

Dn::ErrorStatus DnDbHatch::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    DnGeMatrix3d ocs = DnDbGeom::ocsToWcs(normal());
    DnGeMatrix3d m = xf * ocs;
    double z = elevation();
    // Collected apart from ext, so a hatch without usable geometry returns an error and leaves the
    // caller's box as it was.
    DnDbExtents box;
    for (const DnDbHatchLoop& loop : boundary().loops) {
        if (loop.flags & 2) {
            addPolyline(box, xf, ocs, m, loop, z);
            continue;
        }
        for (const DnDbHatchEdge& e : loop.edges)
            addEdge(box, m, e, z);
    }
    if (!box.isValid())
        return Dn::eInvalidExtents;
    ext.addExt(box);
    return Dn::eOk;
}
