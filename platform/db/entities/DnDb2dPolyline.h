#pragma once

// POLYLINE with its VERTEX sub-entities and SEQEND: 2-D polylines, 3-D polylines and the
// two mesh kinds. The vertices are objects of their own (DnDbEntity::subentId), opened
// for read while a polyline measures itself.
//
// Curve parameters and distances run over the vertices that make up the drawn curve:
// spline frame control points (flag 16) are left out, unless the polyline holds nothing
// else. Parameter i is that vertex i.

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

namespace DnDb {
enum Poly2dType : int {
    k2dSimplePoly = 0,
    k2dFitCurvePoly = 1,
    k2dQuadSplinePoly = 2,
    k2dCubicSplinePoly = 3
};
enum Poly3dType : int { k3dSimplePoly = 0, k3dQuadSplinePoly = 1, k3dCubicSplinePoly = 2 };
enum Vertex2dType : int {
    k2dVertex = 0,
    k2dSplineCtlVertex = 1,
    k2dSplineFitVertex = 2,
    k2dCurveFitVertex = 3
};
} // namespace DnDb

class DnDbVertex : public DnDbEntity {
    DNRX_DECLARE_MEMBERS(DnDbVertex)
public:
    DnDbVertex() = default;
    explicit DnDbVertex(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}
    int vertexFlags() const;            // group 70
    DnGePoint3d storedPosition() const; // group 10 as stored
};

class DnDb2dVertex : public DnDbVertex {
    DNRX_DECLARE_MEMBERS(DnDb2dVertex)
public:
    DnDb2dVertex();
    DnDb2dVertex(const DnGePoint3d& ocsPoint, double bulge = 0.0, double startWidth = 0.0,
                 double endWidth = 0.0);
    explicit DnDb2dVertex(DnDbRecord&& rec) : DnDbVertex(std::move(rec)) {}
    DnGePoint3d position() const; // group 10, object coordinates of the polyline
    double bulge() const;         // group 42
    double startWidth() const;    // group 40
    double endWidth() const;      // group 41
    DnDb::Vertex2dType vertexType() const;
};

class DnDb3dPolylineVertex : public DnDbVertex {
    DNRX_DECLARE_MEMBERS(DnDb3dPolylineVertex)
public:
    DnDb3dPolylineVertex();
    explicit DnDb3dPolylineVertex(const DnGePoint3d& p);
    explicit DnDb3dPolylineVertex(DnDbRecord&& rec) : DnDbVertex(std::move(rec)) {}
    DnGePoint3d position() const; // world coordinates
};

// Vertices and face records of mesh polylines.
class DnDbMeshVertex : public DnDbVertex {
    DNRX_DECLARE_MEMBERS(DnDbMeshVertex)
public:
    explicit DnDbMeshVertex(DnDbRecord&& rec) : DnDbVertex(std::move(rec)) {}
    bool isFaceRecord() const; // flag 128 without 64
};

class DnDb2dPolyline : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDb2dPolyline)
public:
    DnDb2dPolyline();
    explicit DnDb2dPolyline(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}

    DnDb::Poly2dType polyType() const;
    bool isClosed() const override; // flag 1
    void setClosed(bool closed);
    double elevation() const;         // z of group 10
    double thickness() const;         // group 39
    DnGeVector3d normal() const;      // group 210
    double defaultStartWidth() const; // group 40
    double defaultEndWidth() const;   // group 41
    // Appends a vertex (the polyline must be in a database; the vertex stays open: close it).
    Dn::ErrorStatus appendVertex(DnDbObjectId& id, DnDb2dVertex* v);

    Dn::ErrorStatus getStartParam(double& p) const override;
    Dn::ErrorStatus getEndParam(double& p) const override;
    Dn::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;

    struct Vert {
        double x, y, bulge;
    };
    // The drawn vertices in order (object coordinates).
    std::vector<Vert> curveVertices() const;
};

class DnDb3dPolyline : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDb3dPolyline)
public:
    DnDb3dPolyline();
    explicit DnDb3dPolyline(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}

    DnDb::Poly3dType polyType() const;
    bool isClosed() const override;
    void setClosed(bool closed);
    Dn::ErrorStatus appendVertex(DnDbObjectId& id, DnDb3dPolylineVertex* v);

    Dn::ErrorStatus getStartParam(double& p) const override;
    Dn::ErrorStatus getEndParam(double& p) const override;
    Dn::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;

    std::vector<DnGePoint3d> curveVertices() const;
};

// POLYLINE meshes (flag 16: polygon mesh, flag 64: polyface mesh); measured by their
// vertex points.
class DnDbPolygonMesh : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbPolygonMesh)
    DNDB_DECLARE_MEASURABLE
public:
    explicit DnDbPolygonMesh(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}
};

class DnDbPolyFaceMesh : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbPolyFaceMesh)
    DNDB_DECLARE_MEASURABLE
public:
    explicit DnDbPolyFaceMesh(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}
};
