/*
 * Keeps circles, arcs and ellipses as DXF groups and answers geometry questions from them. The
 * classes hold no geometry of their own: getters read the record on each call and setters write
 * straight back to it. Circle and arc centres pass through the frame of the normal on the way in
 * and out, while ellipse points are used as stored. Measuring usually turns a curve into a centre,
 * two axis vectors and a rising parameter range for one shared elliptic arc routine, so the start
 * and end parameters decide which part is boxed.
 */
#include "platform/db/entities/DnDbCircle.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

#include <cmath>

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbCircle, DnDbCurve, "CIRCLE")
DNRX_DEFINE_MEMBERS(DnDbArc, DnDbCurve, "ARC")
DNRX_DEFINE_MEMBERS(DnDbEllipse, DnDbCurve, "ELLIPSE")
DNDB_REGISTER_CLASS(DnDbCircle, "CIRCLE")
DNDB_REGISTER_CLASS(DnDbArc, "ARC")
DNDB_REGISTER_CLASS(DnDbEllipse, "ELLIPSE")

namespace {

constexpr double kTwoPi = 2 * kPi;

// The frame follows from the normal alone. With normal (0, 0, -1) the object x axis is world -x,
// so a stored (5, 2, 3) comes out as (-5, 2, -3).
DnGePoint3d ocsPointToWcs(const DnDbRecord& rec, int code) {
    return DnDbGeom::ocsToWcs(normalOf(rec)) * rec.getPoint(code);
}

// The matrix is a pure rotation, so its transpose is its inverse. The normal must already be in
// the record, or the point is stored for the wrong frame.
void setWcsPointAsOcs(DnDbRecord& rec, int code, const DnGePoint3d& p) {
    rec.setPoint(code, DnDbGeom::ocsToWcs(normalOf(rec)).transpose() * p);
}

// Circle or arc in a frame; angles in radians, t1 > t0.
void addCircleArc(DnDbExtents& ext, const DnGeMatrix3d& xf, const DnDbRecord& rec, double t0,
                  double t1) {
    DnGeVector3d n = normalOf(rec), xa, ya;
    DnDbGeom::ocsAxes(n, xa, ya);
    double r = rec.getDouble(40);
    // Two perpendicular axes of equal length describe the circle. Passing them separately lets a
    // frame with unequal scales turn it into an ellipse and still be measured exactly.
    DnDbGeom::addEllipticArc(ext, xf, ocsPointToWcs(rec, 10), xa * r, ya * r, t0, t1);
}

} // namespace

// ---- circle ----

DnDbCircle::DnDbCircle() : DnDbCircle(DnGePoint3d::kOrigin, DnGeVector3d::kZAxis, 0.0) {}

DnDbCircle::DnDbCircle(const DnGePoint3d& center, const DnGeVector3d& normal, double radius) {
    record().setDxfName("CIRCLE");
    record().append(100, "AcDbCircle");
    // Only reserves the group's place in the record; the real centre is written at the end.
    record().appendPoint(10, DnGePoint3d::kOrigin);
    record().appendDouble(40, radius);
    // The default Z normal is left implicit, and extentsIn relies on that absence for its short
    // path. A zero vector has no direction, so it is dropped too.
    if (!(normal == DnGeVector3d::kZAxis) && !normal.isZeroLength())
        record().appendPoint(210, DnGePoint3d::kOrigin + normal.normal());
    // Has to follow the normal, because the conversion to object coordinates reads it from the
    // record.
    setCenter(center);
}

DnGePoint3d DnDbCircle::center() const {
    return ocsPointToWcs(record(), 10);
}
void DnDbCircle::setCenter(const DnGePoint3d& c) {
    setWcsPointAsOcs(record(), 10, c);
}
double DnDbCircle::radius() const {
    return record().getDouble(40);
}
void DnDbCircle::setRadius(double r) {
    record().setDouble(40, r);
}
DnGeVector3d DnDbCircle::normal() const {
    return normalOf(record());
}
double DnDbCircle::thickness() const {
    return record().getDouble(39);
}
Dn::ErrorStatus DnDbCircle::getStartParam(double& p) const {
    p = 0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbCircle::getEndParam(double& p) const {
    p = kTwoPi;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbCircle::getDistAtParam(double param, double& dist) const {
    // Written as a negated range test so that a NaN parameter is rejected as well. The small
    // tolerance accepts rounding at either end.
    if (!(param >= -1e-10 && param <= kTwoPi + 1e-10))
        return Dn::eInvalidInput;
    dist = param * radius();
    return Dn::eOk;
}
Dn::ErrorStatus DnDbCircle::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    // A circle in the world's plane measured for its own box, as nearly every one is: the
    // general path's extremes are the centre plus and minus the radius on each axis (cos 0,
    // cos pi, sin pi/2 and sin 3pi/2 are exact), its other points lie between, and every z
    // is the centre's, a zero of it positive. Work them out without the sines.
    const DnDbRecord& rec = record();
    // Compares addresses, not values: an equal matrix held elsewhere takes the general path.
    if (&xf == &DnGeMatrix3d::kIdentity && rec.find(210) < 0) {
        const double r = rec.getDouble(40);
        const DnGePoint3d c = rec.getPoint(10);
        if (r > 0 && std::isfinite(r) && std::isfinite(c.x) && std::isfinite(c.y) &&
            std::isfinite(c.z)) {
            const double z = c.z + 0.0;
            ext.addPoint(DnGePoint3d(c.x - r, c.y - r, z));
            ext.addPoint(DnGePoint3d(c.x + r, c.y + r, z));
            return Dn::eOk;
        }
    }
    addCircleArc(ext, xf, record(), 0, kTwoPi);
    return Dn::eOk;
}

// ---- arc ----

DnDbArc::DnDbArc() {
    record().setDxfName("ARC");
    record().append(100, "AcDbCircle");
    record().appendPoint(10, DnGePoint3d::kOrigin);
    record().appendDouble(40, 0.0);
    record().append(100, "AcDbArc");
    record().appendDouble(50, 0.0);
    record().appendDouble(51, 0.0);
}

DnGePoint3d DnDbArc::center() const {
    return ocsPointToWcs(record(), 10);
}
void DnDbArc::setCenter(const DnGePoint3d& c) {
    setWcsPointAsOcs(record(), 10, c);
}
double DnDbArc::radius() const {
    return record().getDouble(40);
}
void DnDbArc::setRadius(double r) {
    record().setDouble(40, r);
}
double DnDbArc::startAngle() const {
    return record().getDouble(50) * kDegToRad;
}
double DnDbArc::endAngle() const {
    return record().getDouble(51) * kDegToRad;
}
// Takes radians but stores degrees, so pi/2 is written as 90.
void DnDbArc::setStartAngle(double a) {
    record().setDouble(50, a / kDegToRad);
}
void DnDbArc::setEndAngle(double a) {
    record().setDouble(51, a / kDegToRad);
}
DnGeVector3d DnDbArc::normal() const {
    return normalOf(record());
}
double DnDbArc::thickness() const {
    return record().getDouble(39);
}

Dn::ErrorStatus DnDbArc::getStartParam(double& p) const {
    p = DnDbGeom::normAngle(startAngle());
    return Dn::eOk;
}
// The end is the start plus a positive sweep, never the bare end angle. An arc from 350 to 10
// degrees has a sweep of 20 and runs from 350 to 370, which keeps the range rising across zero.
Dn::ErrorStatus DnDbArc::getEndParam(double& p) const {
    double s = DnDbGeom::normAngle(startAngle());
    double sweep = DnDbGeom::normAngle(endAngle() - startAngle());
    // Equal start and end angles mean a full turn, not an empty arc.
    if (sweep == 0.0)
        sweep = kTwoPi;
    p = s + sweep;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbArc::getDistAtParam(double param, double& dist) const {
    double s = 0, e = 0;
    getStartParam(s);
    getEndParam(e);
    // The parameter must lie in the arc's own range. For the arc from 350 to 370 degrees, 360 is
    // accepted and 10 is refused, though 10 and 370 name the same point.
    if (!(param >= s - 1e-10 && param <= e + 1e-10))
        return Dn::eInvalidInput;
    dist = (param - s) * radius();
    // A parameter within the tolerance below the start would give a tiny negative length.
    if (dist < 0)
        dist = 0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbArc::getStartPoint(DnGePoint3d& p) const {
    DnGeVector3d xa, ya;
    DnDbGeom::ocsAxes(normal(), xa, ya);
    // The raw angle will do here, since sine and cosine repeat every turn.
    double a = startAngle();
    p = center() + (xa * std::cos(a) + ya * std::sin(a)) * radius();
    return Dn::eOk;
}
Dn::ErrorStatus DnDbArc::getEndPoint(DnGePoint3d& p) const {
    DnGeVector3d xa, ya;
    DnDbGeom::ocsAxes(normal(), xa, ya);
    double a = endAngle();
    p = center() + (xa * std::cos(a) + ya * std::sin(a)) * radius();
    return Dn::eOk;
}
Dn::ErrorStatus DnDbArc::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    double s = 0, e = 0;
    getStartParam(s);
    getEndParam(e);
    addCircleArc(ext, xf, record(), s, e);
    return Dn::eOk;
}

// ---- ellipse ----

namespace {
// Converts an ellipse parameter to the true angle from the major axis. With ratio 0.5, pi/4
// becomes about 0.464. atan2 loses whole turns, so the rounded difference puts them back: 2 pi +
// pi/4 gives about 6.747.
double paramToAngle(double t, double ratio) {
    double a = std::atan2(ratio * std::sin(t), std::cos(t));
    return a + std::round((t - a) / kTwoPi) * kTwoPi;
}
} // namespace

DnDbEllipse::DnDbEllipse() {
    record().setDxfName("ELLIPSE");
    record().append(100, "AcDbEllipse");
    record().appendPoint(10, DnGePoint3d::kOrigin);
    record().appendPoint(11, DnGePoint3d(1, 0, 0));
    record().appendPoint(210, DnGePoint3d(0, 0, 1));
    record().appendDouble(40, 1.0);
    record().appendDouble(41, 0.0);
    record().appendDouble(42, kTwoPi);
}

DnGePoint3d DnDbEllipse::center() const {
    return record().getPoint(10);
}
DnGeVector3d DnDbEllipse::majorAxis() const {
    return record().getPoint(11).asVector();
}
DnGeVector3d DnDbEllipse::normal() const {
    return normalOf(record());
}
DnGeVector3d DnDbEllipse::minorAxis() const {
    // With a unit normal the cross product is perpendicular to the major axis and just as long, so
    // the ratio alone sets the minor length.
    return normal().crossProduct(majorAxis()) * radiusRatio();
}
double DnDbEllipse::radiusRatio() const {
    return record().getDouble(40, 1.0);
}
double DnDbEllipse::startParam() const {
    return record().getDouble(41, 0.0);
}
double DnDbEllipse::endParam() const {
    return record().getDouble(42, kTwoPi);
}
double DnDbEllipse::startAngle() const {
    return paramToAngle(startParam(), radiusRatio());
}
double DnDbEllipse::endAngle() const {
    return paramToAngle(endParam(), radiusRatio());
}
bool DnDbEllipse::isClosed() const {
    double sweep = endParam() - startParam();
    // A sweep of zero counts as closed just like a full turn in either direction.
    return std::fabs(std::fabs(sweep) - kTwoPi) < 1e-9 || std::fabs(sweep) < 1e-12;
}
Dn::ErrorStatus DnDbEllipse::getStartParam(double& p) const {
    p = startParam();
    return Dn::eOk;
}
Dn::ErrorStatus DnDbEllipse::getEndParam(double& p) const {
    p = endParam();
    return Dn::eOk;
}

Dn::ErrorStatus DnDbEllipse::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    double s = startParam(), e = endParam();
    if (!std::isfinite(s) || !std::isfinite(e))
        return Dn::eInvalidExtents;
    // The closed test comes first because a sweep a hair over 2 pi would wrap to almost nothing.
    // An open arc from 5 to 1 wraps -4 to about 2.283 and is measured from 5 to 7.283.
    double sweep = isClosed() ? kTwoPi : DnDbGeom::normAngle(e - s);
    // Catches sweeps of several whole turns, such as 4 pi, which isClosed does not accept but
    // which wrap to zero.
    if (sweep == 0.0)
        sweep = kTwoPi;
    DnDbGeom::addEllipticArc(ext, xf, center(), majorAxis(), minorAxis(), s, s + sweep);
    return Dn::eOk;
}
