#pragma once

// Straight curves: LINE, XLINE and RAY.

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

class DnDbLine : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDbLine)
public:
    DnDbLine(); // from the origin to the origin
    DnDbLine(const DnGePoint3d& start, const DnGePoint3d& end);
    explicit DnDbLine(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}

    DnGePoint3d startPoint() const; // group 10
    DnGePoint3d endPoint() const;   // group 11
    void setStartPoint(const DnGePoint3d& p);
    void setEndPoint(const DnGePoint3d& p);
    double thickness() const;    // group 39
    DnGeVector3d normal() const; // group 210, (0,0,1) when missing

    // The parameter of a line is the distance from its start point.
    Dn::ErrorStatus getStartParam(double& p) const override;
    Dn::ErrorStatus getEndParam(double& p) const override;
    Dn::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Dn::ErrorStatus getStartPoint(DnGePoint3d& p) const override;
    Dn::ErrorStatus getEndPoint(DnGePoint3d& p) const override;
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;
};

// Infinite line through a base point. It has no extents.
class DnDbXline : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDbXline)
public:
    DnDbXline();
    explicit DnDbXline(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}
    DnGePoint3d basePoint() const; // group 10
    DnGeVector3d unitDir() const;  // group 11
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;
};

// Half-infinite line from a base point. It has no extents.
class DnDbRay : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDbRay)
public:
    DnDbRay();
    explicit DnDbRay(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}
    DnGePoint3d basePoint() const;
    DnGeVector3d unitDir() const;
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;
};
