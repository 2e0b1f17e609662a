/*
 * Turns planar curves into boxes that follow the caller's transform. Points in an entity's own
 * plane are first mapped by the matrix from ocsToWcs; a bulged segment is resolved by bulgeArc
 * into centre, radius and sweep, which addBulgeSegment passes to addEllipticArc as two
 * perpendicular vectors. No state is kept between calls: results accumulate in the caller's
 * extents.
 */
#include "platform/db/entities/DnDbEntityGeom.h"

#include <cmath>
#include <initializer_list>

namespace DnDbGeom {

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;
}

double normAngle(double a) {
    if (!std::isfinite(a))
        return 0.0;
    a = std::fmod(a, kTwoPi);
    // fmod keeps the sign of its dividend, so -pi/2 needs one turn added and becomes 3*pi/2.
    if (a < 0)
        a += kTwoPi;
    // A tiny negative angle plus 2*pi can round to 2*pi itself, which would break the half-open
    // range.
    if (a >= kTwoPi)
        a = 0.0;
    return a;
}

void ocsAxes(const DnGeVector3d& normal, DnGeVector3d& xAxis, DnGeVector3d& yAxis) {
    DnGeVector3d n = normal.isZeroLength() ? DnGeVector3d::kZAxis : normal.normal();
    // Near the world Z axis a cross product with Z almost vanishes, so Y is used instead. Normal
    // (0,0,-1) gives x = (-1,0,0) and y = (0,1,0).
    if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64)
        xAxis = DnGeVector3d::kYAxis.crossProduct(n).normal();
    else
        xAxis = DnGeVector3d::kZAxis.crossProduct(n).normal();
    yAxis = n.crossProduct(xAxis).normal();
}

DnGeMatrix3d ocsToWcs(const DnGeVector3d& normal) {
    DnGeVector3d x, y;
    ocsAxes(normal, x, y);
    DnGeVector3d z = normal.isZeroLength() ? DnGeVector3d::kZAxis : normal.normal();
    DnGeMatrix3d m;
    for (int r = 0; r < 3; ++r) {
        m(r, 0) = x[r];
        m(r, 1) = y[r];
        m(r, 2) = z[r];
    }
    return m;
}

void addPoint(DnDbExtents& ext, const DnGeMatrix3d& xf, const DnGePoint3d& p) {
    ext.addPoint(xf * p);
}

void addEllipticArc(DnDbExtents& ext, const DnGeMatrix3d& xf, const DnGePoint3d& c,
                    const DnGeVector3d& u0, const DnGeVector3d& v0, double t0, double t1) {
    DnGePoint3d C = xf * c;
    DnGeVector3d U = xf * u0, V = xf * v0;
    auto at = [&](double t) { return C + U * std::cos(t) + V * std::sin(t); };
    // The negated test also sends a NaN sweep down the whole-curve path.
    bool full = !(t1 - t0 < kTwoPi - 1e-12);
    if (!full) {
        ext.addPoint(at(t0));
        ext.addPoint(at(t1));
    }
    // Each coordinate is C + U cos t + V sin t: extreme where tan t = V/U.
    for (int k = 0; k < 3; ++k) {
        if (U[k] == 0.0 && V[k] == 0.0) {
            ext.addPoint(at(t0));
            continue;
        }
        // The coordinate peaks at atan2(V, U) and is lowest half a turn later. For a unit quarter
        // circle from 0 to pi/2, x keeps 0 and drops pi, while y keeps pi/2.
        double base = std::atan2(V[k], U[k]);
        for (double cand : {base, base + kTwoPi / 2}) {
            if (full) {
                ext.addPoint(at(cand));
                continue;
            }
            // Shift the candidate into [t0, t0 + 2pi).
            double t = t0 + normAngle(cand - t0);
            if (t <= t1)
                ext.addPoint(at(t));
        }
    }
}

BulgeArc bulgeArc(double x1, double y1, double x2, double y2, double bulge) {
    BulgeArc a;
    double dx = x2 - x1, dy = y2 - y1;
    double chord = std::hypot(dx, dy);
    if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-12 || chord < 1e-12)
        return a;
    // k is the centre's offset from the chord's midpoint, as a fraction of the chord. From (0,0)
    // to (2,0) with bulge 0.5, k is 0.375, the centre (1, 0.75) and the radius 1.25.
    double k = (1.0 - bulge * bulge) / (4.0 * bulge);
    a.cx = (x1 + x2) / 2 - dy * k;
    a.cy = (y1 + y2) / 2 + dx * k;
    a.radius = std::hypot(x1 - a.cx, y1 - a.cy);
    a.startAngle = std::atan2(y1 - a.cy, x1 - a.cx);
    a.sweep = 4.0 * std::atan(bulge);
    a.isArc = std::isfinite(a.radius) && a.radius > 0;
    return a;
}

double bulgeLength(double x1, double y1, double x2, double y2, double bulge) {
    BulgeArc a = bulgeArc(x1, y1, x2, y2, bulge);
    if (!a.isArc)
        return std::hypot(x2 - x1, y2 - y1);
    return std::fabs(a.sweep) * a.radius;
}

void addBulgeSegment(DnDbExtents& ext, const DnGeMatrix3d& xf, const DnGeMatrix3d& ocs, double x1,
                     double y1, double x2, double y2, double bulge, double elevation) {
    DnGeMatrix3d m = xf * ocs;
    ext.addPoint(m * DnGePoint3d(x1, y1, elevation));
    ext.addPoint(m * DnGePoint3d(x2, y2, elevation));
    BulgeArc a = bulgeArc(x1, y1, x2, y2, bulge);
    if (!a.isArc)
        return;
    // addEllipticArc needs rising parameters, so a clockwise arc is measured from its far end.
    double t0 = a.sweep >= 0 ? a.startAngle : a.startAngle + a.sweep;
    addEllipticArc(ext, m, DnGePoint3d(a.cx, a.cy, elevation), DnGeVector3d(a.radius, 0, 0),
                   DnGeVector3d(0, a.radius, 0), t0, t0 + std::fabs(a.sweep));
}

} // namespace DnDbGeom
