/*
 * Stores points and flat four-cornered entities as tag records and measures them by their corners.
 * Each extents method goes through the matching corner getter, so the rule for a missing fourth
 * corner holds for both access and measuring. Solid corners are turned from object into world
 * coordinates on reading, while face corners are used as stored.
 */
#include "platform/db/entities/DnDbPoint.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

using namespace DnDbEntityUtil;

DNRX_DEFINE_MEMBERS(DnDbPoint, DnDbEntity, "POINT")
DNRX_DEFINE_MEMBERS(DnDbSolid, DnDbEntity, "SOLID")
DNRX_DEFINE_MEMBERS(DnDbTrace, DnDbSolid, "TRACE")
DNRX_DEFINE_MEMBERS(DnDbFace, DnDbEntity, "3DFACE")
DNDB_REGISTER_CLASS(DnDbPoint, "POINT")
DNDB_REGISTER_CLASS(DnDbSolid, "SOLID")
DNDB_REGISTER_CLASS(DnDbTrace, "TRACE")
DNDB_REGISTER_CLASS(DnDbFace, "3DFACE")

DnDbPoint::DnDbPoint() : DnDbPoint(DnGePoint3d::kOrigin) {}
DnDbPoint::DnDbPoint(const DnGePoint3d& p) {
    record().setDxfName("POINT");
    record().append(100, "AcDbPoint");
    record().appendPoint(10, p);
}
DnGePoint3d DnDbPoint::position() const {
    return record().getPoint(10);
}
void DnDbPoint::setPosition(const DnGePoint3d& p) {
    record().setPoint(10, p);
}
DnGeVector3d DnDbPoint::normal() const {
    return normalOf(record());
}
Dn::ErrorStatus DnDbPoint::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    DnDbGeom::addPoint(ext, xf, position());
    return Dn::eOk;
}

DnDbSolid::DnDbSolid() {
    record().setDxfName("SOLID");
    // Traces carry this same marker, as their constructor builds on this one.
    record().append(100, "AcDbTrace");
    for (int c = 10; c <= 13; ++c)
        record().appendPoint(c, DnGePoint3d::kOrigin);
}
Dn::ErrorStatus DnDbSolid::getPointAt(int index, DnGePoint3d& p) const {
    if (index < 0 || index > 3)
        return Dn::eInvalidInput;
    // A missing fourth corner repeats the third.
    int code = 10 + index;
    // With group 13 missing, index 3 reads group 12, so a triangle still has four corners. Any
    // other missing corner gives code -1 and an error.
    if (!record().has(code))
        code = index == 3 ? 12 : -1;
    if (code < 0 || !record().has(code))
        return Dn::eInvalidInput;
    // The normal defines the object coordinate system, so the same stored corners land elsewhere
    // in the world when it changes.
    p = DnDbGeom::ocsToWcs(normal()) * record().getPoint(code);
    return Dn::eOk;
}
DnGeVector3d DnDbSolid::normal() const {
    return normalOf(record());
}
double DnDbSolid::thickness() const {
    return record().getDouble(39);
}
Dn::ErrorStatus DnDbSolid::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        DnGePoint3d p;
        // A missing corner is skipped and the rest still count; only an entity without any corner
        // fails.
        if (getPointAt(i, p) != Dn::eOk)
            continue;
        DnDbGeom::addPoint(ext, xf, p);
        any = true;
    }
    return any ? Dn::eOk : Dn::eInvalidExtents;
}

DnDbTrace::DnDbTrace() {
    // The base constructor has already written the marker and four corners at the origin, so only
    // the entity name has to change.
    record().setDxfName("TRACE");
}

DnDbFace::DnDbFace() {
    record().setDxfName("3DFACE");
    record().append(100, "AcDbFace");
    for (int c = 10; c <= 13; ++c)
        record().appendPoint(c, DnGePoint3d::kOrigin);
}
Dn::ErrorStatus DnDbFace::getVertexAt(int index, DnGePoint3d& p) const {
    if (index < 0 || index > 3)
        return Dn::eInvalidInput;
    int code = 10 + index;
    // The same fallback as for solids: the fourth corner repeats the third, and other gaps are
    // errors.
    if (!record().has(code))
        code = index == 3 ? 12 : -1;
    if (code < 0 || !record().has(code))
        return Dn::eInvalidInput;
    p = record().getPoint(code);
    return Dn::eOk;
}
bool DnDbFace::isEdgeVisibleAt(int index) const {
    // A set bit hides its edge: a value of 5 (bits 0 and 2) hides edges 0 and 2 and shows 1 and 3.
    // An index outside 0 to 3 gives false.
    return index >= 0 && index < 4 && !(record().getInt(70) & (1 << index));
}
Dn::ErrorStatus DnDbFace::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        DnGePoint3d p;
        if (getVertexAt(i, p) != Dn::eOk)
            continue;
        DnDbGeom::addPoint(ext, xf, p);
        any = true;
    }
    return any ? Dn::eOk : Dn::eInvalidExtents;
}
