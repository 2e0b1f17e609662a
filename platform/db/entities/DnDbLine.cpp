/*
 * Keeps the straight curves as tag records and answers geometry queries from them. The
 * constructors write the subclass marker and the points in groups 10 and 11, and the getters read
 * those groups again at each call, so a change made through a setter shows in the next query. A
 * segment reports parameters, distances and extents, while the two unbounded curves refuse
 * extents. The free function measures an entity by whichever extents method it offers.
 */
#include "platform/db/entities/DnDbLine.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbCurve, DnDbEntity, "")
DNRX_DEFINE_MEMBERS(DnDbLine, DnDbCurve, "LINE")
DNRX_DEFINE_MEMBERS(DnDbXline, DnDbCurve, "XLINE")
DNRX_DEFINE_MEMBERS(DnDbRay, DnDbCurve, "RAY")
DNDB_REGISTER_CLASS(DnDbLine, "LINE")
DNDB_REGISTER_CLASS(DnDbXline, "XLINE")
DNDB_REGISTER_CLASS(DnDbRay, "RAY")

Dn::ErrorStatus dnDbEntityExtentsIn(const DnDbEntity* ent, DnDbExtents& ext,
                                    const DnGeMatrix3d& xform, int depth) {
    if (!ent)
        return Dn::eInvalidInput;
    // A measurable entity applies xform to its own points and adds them to ext itself. Other
    // entities give a finished box, which is transformed here; if they fail, ext stays as it was.
    if (auto m = dynamic_cast<const DnDbMeasurable*>(ent))
        return m->extentsIn(ext, xform, depth);
    DnDbExtents own;
    Dn::ErrorStatus es = ent->getGeomExtents(own);
    if (es != Dn::eOk)
        return es;
    own.transformBy(xform);
    ext.addExt(own);
    return Dn::eOk;
}

DnDbLine::DnDbLine() : DnDbLine(DnGePoint3d::kOrigin, DnGePoint3d::kOrigin) {}

DnDbLine::DnDbLine(const DnGePoint3d& start, const DnGePoint3d& end) {
    record().setDxfName("LINE");
    record().append(100, "AcDbLine");
    record().appendPoint(10, start);
    record().appendPoint(11, end);
}

DnGePoint3d DnDbLine::startPoint() const {
    return record().getPoint(10);
}
DnGePoint3d DnDbLine::endPoint() const {
    return record().getPoint(11);
}
void DnDbLine::setStartPoint(const DnGePoint3d& p) {
    record().setPoint(10, p);
}
void DnDbLine::setEndPoint(const DnGePoint3d& p) {
    record().setPoint(11, p);
}
double DnDbLine::thickness() const {
    return record().getDouble(39);
}
DnGeVector3d DnDbLine::normal() const {
    return normalOf(record());
}

Dn::ErrorStatus DnDbLine::getStartParam(double& p) const {
    p = 0.0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbLine::getEndParam(double& p) const {
    // A line from (0,0,0) to (3,4,0) has the parameter range 0 to 5.
    p = startPoint().distanceTo(endPoint());
    return Dn::eOk;
}
Dn::ErrorStatus DnDbLine::getDistAtParam(double param, double& dist) const {
    double len = startPoint().distanceTo(endPoint());
    // Written as a negated range test so that a NaN parameter is refused too, since each
    // comparison with NaN is false.
    if (!(param >= -1e-10 && param <= len + 1e-10))
        return Dn::eInvalidInput;
    // The tolerance lets in values just outside the range, so they are clamped: with length 5, a
    // parameter of -5e-11 gives 0, and 6 has already been refused.
    dist = param < 0 ? 0 : param > len ? len : param;
    return Dn::eOk;
}
Dn::ErrorStatus DnDbLine::getStartPoint(DnGePoint3d& p) const {
    p = startPoint();
    return Dn::eOk;
}
Dn::ErrorStatus DnDbLine::getEndPoint(DnGePoint3d& p) const {
    p = endPoint();
    return Dn::eOk;
}

Dn::ErrorStatus DnDbLine::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    DnDbGeom::addPoint(ext, xf, startPoint());
    DnDbGeom::addPoint(ext, xf, endPoint());
    return Dn::eOk;
}

DnDbXline::DnDbXline() {
    record().setDxfName("XLINE");
    record().append(100, "AcDbXline");
    record().appendPoint(10, DnGePoint3d::kOrigin);
    record().appendPoint(11, DnGePoint3d(1, 0, 0));
}
DnGePoint3d DnDbXline::basePoint() const {
    return record().getPoint(10);
}
DnGeVector3d DnDbXline::unitDir() const {
    return record().getPoint(11, DnGePoint3d(1, 0, 0)).asVector();
}
Dn::ErrorStatus DnDbXline::extentsIn(DnDbExtents&, const DnGeMatrix3d&, int) const {
    // No finite box holds an unbounded line, so ext is left alone and the caller gets an error.
    return Dn::eInvalidExtents;
}

DnDbRay::DnDbRay() {
    record().setDxfName("RAY");
    record().append(100, "AcDbRay");
    record().appendPoint(10, DnGePoint3d::kOrigin);
    record().appendPoint(11, DnGePoint3d(1, 0, 0));
}
DnGePoint3d DnDbRay::basePoint() const {
    return record().getPoint(10);
}
DnGeVector3d DnDbRay::unitDir() const {
    return record().getPoint(11, DnGePoint3d(1, 0, 0)).asVector();
}
Dn::ErrorStatus DnDbRay::extentsIn(DnDbExtents&, const DnGeMatrix3d&, int) const {
    return Dn::eInvalidExtents;
}
