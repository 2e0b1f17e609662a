#pragma once

// LWPOLYLINE: the lightweight polyline, its vertices kept in its own record. Vertex
// points are 2-D in the object coordinate system of the normal, at the elevation.
// Parameter i is vertex i; a bulged segment's parameter runs evenly along its arc.

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGePoint2d.h"
#include "platform/ge/DnGeVector3d.h"

class DnDbPolyline : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDbPolyline)
public:
    DnDbPolyline(); // no vertices, open
    explicit DnDbPolyline(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}

    int numVerts() const;
    // Vertex point (2-D, object coordinates); eInvalidInput for an index out of range.
    Dn::ErrorStatus getPointAt(int index, DnGePoint2d& p) const;
    // Vertex point in world coordinates.
    Dn::ErrorStatus getPointAt(int index, DnGePoint3d& p) const;
    Dn::ErrorStatus getBulgeAt(int index, double& bulge) const;
    Dn::ErrorStatus getWidthsAt(int index, double& startWidth, double& endWidth) const;

    // Inserts a vertex before index (index == numVerts() appends).
    Dn::ErrorStatus addVertexAt(int index, const DnGePoint2d& p, double bulge = 0.0,
                                double startWidth = -1.0, double endWidth = -1.0);
    Dn::ErrorStatus removeVertexAt(int index);
    Dn::ErrorStatus setBulgeAt(int index, double bulge);

    bool isClosed() const override; // flag 1
    void setClosed(bool closed);
    // True when no segment is bulged.
    bool isOnlyLines() const;
    double elevation() const; // group 38
    void setElevation(double e);
    double thickness() const;     // group 39
    double constantWidth() const; // group 43 (0 when missing)
    DnGeVector3d normal() const;  // group 210
    void setNormal(const DnGeVector3d& n);

    Dn::ErrorStatus getStartParam(double& p) const override;
    Dn::ErrorStatus getEndParam(double& p) const override;
    Dn::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Dn::ErrorStatus getStartPoint(DnGePoint3d& p) const override;
    Dn::ErrorStatus getEndPoint(DnGePoint3d& p) const override;
    // Segments only (bulges measured exactly); widths are not part of the box.
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;

private:
    struct Vertex {
        int tag = -1; // index of its 10 tag
        double x = 0, y = 0, bulge = 0, startWidth = 0, endWidth = 0;
        int bulgeTag = -1, swTag = -1, ewTag = -1, end = -1; // end: index after its tags
    };
    // Parsed vertices, kept while the record keeps its size and storage, so a walk over
    // the vertices by index stays linear. Every setter here drops the cache.
    const std::vector<Vertex>& vertices() const;
    void dropCache() { mCacheSize = static_cast<size_t>(-1); }
    void setCount(int n);
    mutable std::vector<Vertex> mCache;
    mutable size_t mCacheSize = static_cast<size_t>(-1);
    mutable const void* mCacheData = nullptr;
};
