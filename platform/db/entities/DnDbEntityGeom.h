#pragma once

// Geometry shared by the entity extents routines. Every routine takes a transform that
// maps the entity's world coordinates into the frame being measured (identity for model
// space, the block transform when an entity is measured inside a block reference), so
// curves are measured exactly after any affine transform.

#include "platform/ge/DnDbExtents.h"
#include "platform/ge/DnGeMatrix3d.h"
#include "platform/ge/DnGePoint3d.h"
#include "platform/ge/DnGeVector3d.h"

namespace DnDbGeom {

// The object coordinate system of a normal (the arbitrary-axis rule of drawing files):
// columns are the OCS x, y and z axes in world coordinates.
DnGeMatrix3d ocsToWcs(const DnGeVector3d& normal);
// OCS x and y axes of a normal.
void ocsAxes(const DnGeVector3d& normal, DnGeVector3d& xAxis, DnGeVector3d& yAxis);

// Adds p transformed by xf.
void addPoint(DnDbExtents& ext, const DnGeMatrix3d& xf, const DnGePoint3d& p);

// Adds the exact box of the curve c + u*cos(t) + v*sin(t), t from t0 to t1 (t1 > t0;
// a sweep of 2*pi or more is the whole curve), after transforming it by xf.
void addEllipticArc(DnDbExtents& ext, const DnGeMatrix3d& xf, const DnGePoint3d& c,
                    const DnGeVector3d& u, const DnGeVector3d& v, double t0, double t1);

// A polyline segment in OCS from p1 to p2 with a bulge (tan of a quarter of the
// included angle, positive counter-clockwise). Points are OCS x, y; z is the elevation.
struct BulgeArc {
    bool isArc = false;
    double cx = 0, cy = 0, radius = 0, startAngle = 0, sweep = 0; // sweep signed
};
BulgeArc bulgeArc(double x1, double y1, double x2, double y2, double bulge);
// Length of such a segment.
double bulgeLength(double x1, double y1, double x2, double y2, double bulge);
// Adds such a segment, with the OCS given by its axes and the elevation.
void addBulgeSegment(DnDbExtents& ext, const DnGeMatrix3d& xf, const DnGeMatrix3d& ocs, double x1,
                     double y1, double x2, double y2, double bulge, double elevation);

// Angle normalised into [0, 2*pi).
double normAngle(double a);

} // namespace DnDbGeom
