/*
 * Builds and reads POLYLINE and VERTEX records and measures the curves and meshes they describe.
 * Two factories choose the class of a record from the flags in its group 70. The accessors read
 * straight from the tags of the object's own record, and the measuring methods go through the
 * vertex objects anew on each call, opening them one at a time for read. For the curves,
 * curveVertices decides which vertices count, and the end parameter, the distances and the extents
 * are all worked out from its list, so they agree on the numbering.
 */
#include "platform/db/entities/DnDb2dPolyline.h"

#include "platform/db/entities/DnDbEntityGeom.h"
#include "platform/db/entities/DnDbEntityUtil.h"

#include <cmath>
#include <initializer_list>

using namespace DnDbEntityUtil;

// Several classes share one DXF name here, so the name alone cannot tell which class a record
// needs; makePolyline and makeVertex below decide that.
DNRX_DEFINE_MEMBERS(DnDbVertex, DnDbEntity, "VERTEX")
DNRX_DEFINE_MEMBERS(DnDb2dVertex, DnDbVertex, "VERTEX")
DNRX_DEFINE_MEMBERS(DnDb3dPolylineVertex, DnDbVertex, "VERTEX")
DNRX_DEFINE_MEMBERS(DnDbMeshVertex, DnDbVertex, "VERTEX")
DNRX_DEFINE_MEMBERS(DnDb2dPolyline, DnDbCurve, "POLYLINE")
DNRX_DEFINE_MEMBERS(DnDb3dPolyline, DnDbCurve, "POLYLINE")
DNRX_DEFINE_MEMBERS(DnDbPolygonMesh, DnDbEntity, "POLYLINE")
DNRX_DEFINE_MEMBERS(DnDbPolyFaceMesh, DnDbEntity, "POLYLINE")

namespace {

// Bits of group 70 in a POLYLINE record. The VERTEX bits below are a separate set: 16 means a mesh
// on a polyline but a spline control point on a vertex, so the two must not be mixed.
enum : int { kClosed = 1, kCurveFit = 2, kSplineFit = 4, k3d = 8, kMesh = 16, kPolyFace = 64 };
enum : int { kVxSplineCtl = 16, kVx3d = 32, kVxMesh = 64, kVxFace = 128 };

// The order of the tests settles records with several kind bits: polyface mesh wins over polygon
// mesh, and that over 3-D. The flags are read first because the record is moved into the new
// object.
DnDbObject* makePolyline(DnDbRecord&& rec) {
    int f = rec.getInt(70);
    if (f & kPolyFace)
        return new DnDbPolyFaceMesh(std::move(rec));
    if (f & kMesh)
        return new DnDbPolygonMesh(std::move(rec));
    if (f & k3d)
        return new DnDb3dPolyline(std::move(rec));
    return new DnDb2dPolyline(std::move(rec));
}

// Either mesh bit wins over the 3-D bit, so flags 96 (64 and 32) make a mesh vertex. With none of
// the three bits the vertex is 2-D.
DnDbObject* makeVertex(DnDbRecord&& rec) {
    int f = rec.getInt(70);
    if (f & (kVxMesh | kVxFace))
        return new DnDbMeshVertex(std::move(rec));
    if (f & kVx3d)
        return new DnDb3dPolylineVertex(std::move(rec));
    return new DnDb2dVertex(std::move(rec));
}

// Calls fn(vertex) for each vertex that opens for read.
template <class Fn> void forEachVertex(const DnDbEntity* poly, Fn fn) {
    // A vertex that does not open is skipped without notice, so callers may see fewer vertices
    // than subentCount. The reference given to fn is good only during the call, as the vertex is
    // closed right after it.
    for (size_t i = 0; i < poly->subentCount(); ++i) {
        DnDbVertex* v = nullptr;
        if (dnOpenObject(v, poly->subentId(i), DnDb::kForRead) != Dn::eOk)
            continue;
        fn(*v);
        v->close();
    }
}

void newPolylineRecord(DnDbRecord& r, const char* marker, int flags) {
    r.setDxfName("POLYLINE");
    r.append(100, marker);
    // In DXF, group 66 with value 1 announces that sub-entities follow the POLYLINE.
    r.appendInt(66, 1);
    // This point is not a vertex: for a 2-D polyline its z is the elevation.
    r.appendPoint(10, DnGePoint3d::kOrigin);
    r.appendInt(70, flags);
}

// Changes one bit and keeps the others. Opening a closed 3-D polyline turns 9 into 8, so
// makePolyline still recognises the kind when the record is read again.
void setFlag(DnDbRecord& r, int bit, bool on) {
    int f = r.getInt(70);
    r.setInt(70, on ? (f | bit) : (f & ~bit));
}

} // namespace

DNDB_REGISTER_FACTORY(polyline, "POLYLINE", makePolyline)
DNDB_REGISTER_FACTORY(vertex, "VERTEX", makeVertex)

// ---- vertices ----

int DnDbVertex::vertexFlags() const {
    return record().getInt(70);
}
DnGePoint3d DnDbVertex::storedPosition() const {
    return record().getPoint(10);
}

DnDb2dVertex::DnDb2dVertex() : DnDb2dVertex(DnGePoint3d::kOrigin) {}
DnDb2dVertex::DnDb2dVertex(const DnGePoint3d& p, double bulge, double sw, double ew) {
    record().setDxfName("VERTEX");
    record().append(100, "AcDbVertex");
    record().append(100, "AcDb2dVertex");
    record().appendPoint(10, p);
    // Widths and bulge get a tag only when they are not zero, so a plain vertex stays short.
    if (sw != 0.0)
        record().appendDouble(40, sw);
    if (ew != 0.0)
        record().appendDouble(41, ew);
    if (bulge != 0.0)
        record().appendDouble(42, bulge);
    record().appendInt(70, 0);
}
DnGePoint3d DnDb2dVertex::position() const {
    return record().getPoint(10);
}
double DnDb2dVertex::bulge() const {
    return record().getDouble(42);
}
double DnDb2dVertex::startWidth() const {
    return record().getDouble(40);
}
double DnDb2dVertex::endWidth() const {
    return record().getDouble(41);
}
// The spline control bit is tested first, then spline fit (8), then curve fit (1): a vertex with
// flags 9 is reported as a spline fit vertex.
DnDb::Vertex2dType DnDb2dVertex::vertexType() const {
    int f = vertexFlags();
    if (f & kVxSplineCtl)
        return DnDb::k2dSplineCtlVertex;
    if (f & 8)
        return DnDb::k2dSplineFitVertex;
    if (f & 1)
        return DnDb::k2dCurveFitVertex;
    return DnDb::k2dVertex;
}

DnDb3dPolylineVertex::DnDb3dPolylineVertex() : DnDb3dPolylineVertex(DnGePoint3d::kOrigin) {}
DnDb3dPolylineVertex::DnDb3dPolylineVertex(const DnGePoint3d& p) {
    record().setDxfName("VERTEX");
    record().append(100, "AcDbVertex");
    record().append(100, "AcDb3dPolylineVertex");
    record().appendPoint(10, p);
    record().appendInt(70, kVx3d);
}
DnGePoint3d DnDb3dPolylineVertex::position() const {
    return record().getPoint(10);
}

bool DnDbMeshVertex::isFaceRecord() const {
    int f = vertexFlags();
    // A polyface mesh marks its points with both bits (192) and its faces with 128 alone, so bit
    // 128 by itself is not enough to tell a face.
    return (f & kVxFace) && !(f & kVxMesh);
}

// ---- 2-D polyline ----

DnDb2dPolyline::DnDb2dPolyline() {
    newPolylineRecord(record(), "AcDb2dPolyline", 0);
}

DnDb::Poly2dType DnDb2dPolyline::polyType() const {
    int f = record().getInt(70);
    // Spline fit wins over curve fit when both bits are set. Only 5 in group 75 gives the
    // quadratic kind; whatever else it holds counts as cubic.
    if (f & kSplineFit)
        return record().getInt(75) == 5 ? DnDb::k2dQuadSplinePoly : DnDb::k2dCubicSplinePoly;
    if (f & kCurveFit)
        return DnDb::k2dFitCurvePoly;
    return DnDb::k2dSimplePoly;
}
bool DnDb2dPolyline::isClosed() const {
    return record().getInt(70) & kClosed;
}
void DnDb2dPolyline::setClosed(bool closed) {
    setFlag(record(), kClosed, closed);
}
double DnDb2dPolyline::elevation() const {
    return record().getPoint(10).z;
}
double DnDb2dPolyline::thickness() const {
    return record().getDouble(39);
}
DnGeVector3d DnDb2dPolyline::normal() const {
    return normalOf(record());
}
double DnDb2dPolyline::defaultStartWidth() const {
    return record().getDouble(40);
}
double DnDb2dPolyline::defaultEndWidth() const {
    return record().getDouble(41);
}
Dn::ErrorStatus DnDb2dPolyline::appendVertex(DnDbObjectId& id, DnDb2dVertex* v) {
    return appendSubent(v, id);
}

// The first pass leaves out the spline control points; the second takes every vertex and runs only
// if the first found none. An index in the result is a curve parameter and can differ from the
// subentId index, because skipped vertices take no place.
std::vector<DnDb2dPolyline::Vert> DnDb2dPolyline::curveVertices() const {
    std::vector<Vert> out;
    // A polyline that holds only its spline frame is measured by the frame.
    for (bool frame : {false, true}) {
        forEachVertex(this, [&](const DnDbVertex& v) {
            if (!frame && (v.vertexFlags() & kVxSplineCtl))
                return;
            DnGePoint3d p = v.storedPosition();
            out.push_back({p.x, p.y, v.record().getDouble(42)});
        });
        if (!out.empty())
            break;
    }
    return out;
}

Dn::ErrorStatus DnDb2dPolyline::getStartParam(double& p) const {
    p = 0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDb2dPolyline::getEndParam(double& p) const {
    size_t n = curveVertices().size();
    if (n == 0)
        return Dn::eInvalidInput;
    // A closed polyline has one more segment, from the last vertex back to the first: four
    // vertices end at parameter 3 when open and at 4 when closed.
    p = isClosed() ? double(n) : double(n - 1);
    return Dn::eOk;
}
Dn::ErrorStatus DnDb2dPolyline::getDistAtParam(double param, double& dist) const {
    auto vs = curveVertices();
    int n = static_cast<int>(vs.size());
    int segs = n == 0 ? 0 : (isClosed() ? n : n - 1);
    // Written as a negated range test so that NaN is refused too. The small tolerance accepts
    // rounding at both ends; the loop then yields 0 or the full length, never more.
    if (n == 0 || !(param >= -1e-10 && param <= segs + 1e-10))
        return Dn::eInvalidInput;
    dist = 0.0;
    // Adds whole segments and then a share of the last one. On a closed polyline of three
    // vertices, parameter 2.5 adds segments 0 and 1 in full and half of segment 2, which the
    // modulo leads back to vertex 0. Within an arc the share is linear in the parameter, as length
    // along an arc grows evenly with its angle.
    for (int i = 0; i < segs && param > i; ++i) {
        const Vert& a = vs[i];
        const Vert& b = vs[(i + 1) % n];
        double len = DnDbGeom::bulgeLength(a.x, a.y, b.x, b.y, a.bulge);
        double f = param - i;
        dist += f >= 1.0 ? len : f * len;
    }
    return Dn::eOk;
}

Dn::ErrorStatus DnDb2dPolyline::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    auto vs = curveVertices();
    int n = static_cast<int>(vs.size());
    if (n == 0)
        return Dn::eInvalidExtents;
    // Vertices are in object coordinates, so they go through the normal's frame first and xf
    // second. The height comes from the polyline's elevation; the z of the vertices is not used.
    DnGeMatrix3d ocs = DnDbGeom::ocsToWcs(normal());
    double z = elevation();
    // One open vertex makes no segment, so the loop below would add nothing and still report
    // success; the point is added here instead.
    if (n == 1) {
        DnDbGeom::addPoint(ext, xf * ocs, DnGePoint3d(vs[0].x, vs[0].y, z));
        return Dn::eOk;
    }
    int segs = isClosed() ? n : n - 1;
    for (int i = 0; i < segs; ++i)
        DnDbGeom::addBulgeSegment(ext, xf, ocs, vs[i].x, vs[i].y, vs[(i + 1) % n].x,
                                  vs[(i + 1) % n].y, vs[i].bulge, z);
    return Dn::eOk;
}

// ---- 3-D polyline ----

DnDb3dPolyline::DnDb3dPolyline() {
    newPolylineRecord(record(), "AcDb3dPolyline", k3d);
}

DnDb::Poly3dType DnDb3dPolyline::polyType() const {
    int f = record().getInt(70);
    if (f & kSplineFit)
        return record().getInt(75) == 5 ? DnDb::k3dQuadSplinePoly : DnDb::k3dCubicSplinePoly;
    return DnDb::k3dSimplePoly;
}
bool DnDb3dPolyline::isClosed() const {
    return record().getInt(70) & kClosed;
}
void DnDb3dPolyline::setClosed(bool closed) {
    setFlag(record(), kClosed, closed);
}
Dn::ErrorStatus DnDb3dPolyline::appendVertex(DnDbObjectId& id, DnDb3dPolylineVertex* v) {
    return appendSubent(v, id);
}

// Chooses vertices in the same two passes as the 2-D polyline, but keeps the full stored point, z
// included.
std::vector<DnGePoint3d> DnDb3dPolyline::curveVertices() const {
    std::vector<DnGePoint3d> out;
    for (bool frame : {false, true}) {
        forEachVertex(this, [&](const DnDbVertex& v) {
            if (frame || !(v.vertexFlags() & kVxSplineCtl))
                out.push_back(v.storedPosition());
        });
        if (!out.empty())
            break;
    }
    return out;
}

Dn::ErrorStatus DnDb3dPolyline::getStartParam(double& p) const {
    p = 0;
    return Dn::eOk;
}
Dn::ErrorStatus DnDb3dPolyline::getEndParam(double& p) const {
    size_t n = curveVertices().size();
    if (n == 0)
        return Dn::eInvalidInput;
    p = isClosed() ? double(n) : double(n - 1);
    return Dn::eOk;
}
Dn::ErrorStatus DnDb3dPolyline::getDistAtParam(double param, double& dist) const {
    auto vs = curveVertices();
    int n = static_cast<int>(vs.size());
    int segs = n == 0 ? 0 : (isClosed() ? n : n - 1);
    if (n == 0 || !(param >= -1e-10 && param <= segs + 1e-10))
        return Dn::eInvalidInput;
    dist = 0.0;
    // Same walk as in 2-D, with straight segments. For points (0,0,0), (3,4,0) and (3,4,10),
    // parameter 1.5 gives 5 + 0.5 * 10 = 10.
    for (int i = 0; i < segs && param > i; ++i) {
        double len = vs[i].distanceTo(vs[(i + 1) % n]);
        double f = param - i;
        dist += f >= 1.0 ? len : f * len;
    }
    return Dn::eOk;
}
Dn::ErrorStatus DnDb3dPolyline::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    auto vs = curveVertices();
    if (vs.empty())
        return Dn::eInvalidExtents;
    // The segments are straight, so the vertices alone bound them, and the closing segment of a
    // closed polyline adds nothing.
    for (const DnGePoint3d& p : vs)
        DnDbGeom::addPoint(ext, xf, p);
    return Dn::eOk;
}

// ---- meshes ----

namespace {
Dn::ErrorStatus meshExtents(const DnDbEntity* mesh, DnDbExtents& ext, const DnGeMatrix3d& xf) {
    // Stays false for a mesh with no readable points, for example one with face records only, so
    // that the caller gets an error and not an untouched box reported as valid.
    bool any = false;
    forEachVertex(mesh, [&](const DnDbVertex& v) {
        int f = v.vertexFlags();
        if ((f & kVxFace) && !(f & kVxMesh))
            return; // face records carry indices, not points
        DnDbGeom::addPoint(ext, xf, v.storedPosition());
        any = true;
    });
    return any ? Dn::eOk : Dn::eInvalidExtents;
}
} // namespace

Dn::ErrorStatus DnDbPolygonMesh::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    return meshExtents(this, ext, xf);
}
Dn::ErrorStatus DnDbPolyFaceMesh::extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xf, int) const {
    return meshExtents(this, ext, xf);
}
