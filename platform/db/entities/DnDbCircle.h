#pragma once

// Round curves: CIRCLE, ARC and ELLIPSE. Points and vectors are in world coordinates;
// circles and arcs are stored in the object coordinate system of their normal, and the
// getters and setters convert. Angles are radians.

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

class DnDbCircle : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDbCircle)
public:
    DnDbCircle();
    DnDbCircle(const DnGePoint3d& center, const DnGeVector3d& normal, double radius);
    explicit DnDbCircle(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}

    DnGePoint3d center() const;
    void setCenter(const DnGePoint3d& c);
    double radius() const; // group 40
    void setRadius(double r);
    DnGeVector3d normal() const; // group 210
    double thickness() const;    // group 39

    bool isClosed() const override { return true; }
    Dn::ErrorStatus getStartParam(double& p) const override;
    Dn::ErrorStatus getEndParam(double& p) const override;
    Dn::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;
};

class DnDbArc : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDbArc)
public:
    DnDbArc();
    explicit DnDbArc(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}

    DnGePoint3d center() const;
    void setCenter(const DnGePoint3d& c);
    double radius() const; // group 40
    void setRadius(double r);
    double startAngle() const; // group 50 (stored in degrees)
    double endAngle() const;   // group 51
    void setStartAngle(double a);
    void setEndAngle(double a);
    DnGeVector3d normal() const;
    double thickness() const;

    // Parameters are the angles; the end parameter is above the start one.
    Dn::ErrorStatus getStartParam(double& p) const override;
    Dn::ErrorStatus getEndParam(double& p) const override;
    Dn::ErrorStatus getDistAtParam(double param, double& dist) const override;
    Dn::ErrorStatus getStartPoint(DnGePoint3d& p) const override;
    Dn::ErrorStatus getEndPoint(DnGePoint3d& p) const override;
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;
};

class DnDbEllipse : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDbEllipse)
public:
    DnDbEllipse();
    explicit DnDbEllipse(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}

    DnGePoint3d center() const;     // group 10
    DnGeVector3d majorAxis() const; // group 11, relative to the centre
    DnGeVector3d minorAxis() const; // normal x major axis, scaled by the ratio
    DnGeVector3d normal() const;    // group 210
    double radiusRatio() const;     // group 40
    double startParam() const;      // group 41
    double endParam() const;        // group 42
    // Angles in the ellipse's plane from the major axis to the start and end points
    // (atan2(ratio * sin p, cos p), kept in the turn of the parameter).
    double startAngle() const;
    double endAngle() const;

    bool isClosed() const override;
    Dn::ErrorStatus getStartParam(double& p) const override;
    Dn::ErrorStatus getEndParam(double& p) const override;
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;
};
