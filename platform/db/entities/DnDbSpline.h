#pragma once

// SPLINE. Its extents are the box of its control points (which hold the whole curve),
// or of its fit points when it has no control points.

#include "platform/db/entities/DnDbCurve.h"

class DnDbSpline : public DnDbCurve {
    DNRX_DECLARE_MEMBERS(DnDbSpline)
public:
    DnDbSpline();
    explicit DnDbSpline(DnDbRecord&& rec) : DnDbCurve(std::move(rec)) {}

    int degree() const;             // group 71
    bool isClosed() const override; // flag 1
    bool isPeriodic() const;        // flag 2
    bool isRational() const;        // flag 4
    int numControlPoints() const;   // groups 10
    int numFitPoints() const;       // groups 11
    int numKnots() const;           // groups 40
    Dn::ErrorStatus getControlPointAt(int index, DnGePoint3d& p) const;
    Dn::ErrorStatus getFitPointAt(int index, DnGePoint3d& p) const;
    Dn::ErrorStatus extentsIn(DnDbExtents& ext, const DnGeMatrix3d& xform,
                              int depth) const override;
};
