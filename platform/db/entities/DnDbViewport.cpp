/*
 * Reads a viewport's centre, size and number from its record by group code on each call, and
 * measures its extents from the frame around that centre.
 */
#include "platform/db/entities/DnDbViewport.h"

#include "platform/db/entities/DnDbEntityGeom.h"

DNRX_DEFINE_MEMBERS(DnDbViewport, DnDbEntity, "VIEWPORT")
DNDB_REGISTER_CLASS(DnDbViewport, "VIEWPORT")

DnGePoint3d DnDbViewport::centerPoint() const {
    return record().getPoint(10);
}
double DnDbViewport::width() const {
    return record().getDouble(40);
}
double DnDbViewport::height() const {
    return record().getDouble(41);
}
int DnDbViewport::number() const {
    return record().getInt(69);
}

Dn::ErrorStatus DnDbViewport::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    DnGePoint3d c = centerPoint();
    // Half sizes lead from the centre to two opposite corners: centre (5,4) with size 10 by 8
    // gives (0,0) and (10,8).
    double w = width() / 2, h = height() / 2;
    DnDbGeom::addPoint(ext, xf, DnGePoint3d(c.x - w, c.y - h, c.z));
    DnDbGeom::addPoint(ext, xf, DnGePoint3d(c.x + w, c.y + h, c.z));
    return Dn::eOk;
}
