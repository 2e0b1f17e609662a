#pragma once
// Details of lightweight polylines (LWPOLYLINE).
#include <span>
#include <vector>

#include "platform/ge/DnGePoint2d.h"
#include "subrules/MemberTable.h"
#include "subrules/SubRuleFamily.h"

class DnDbPolyline;

SUBRULE_ROW(LwPolyElevationDataSubRule, 82)
SUBRULE_ROW(LwPolyNumVertsDataSubRule, 83)
SUBRULE_ROW(LwPolyIsClosedDataSubRule, 84)
SUBRULE_ROW(LwPolyIsOnlyLinesDataSubRule, 85)
SUBRULE_ROW(LwPolyNormalDataSubRule, 87)

// The vertices about their running centre, so a moved polyline still matches. The
// lists match when they are equally long and every stored point has an equal exam
// point (a one-sided set test: the order and repeated points do not count).
class LwPolyPointsDataSubRule : public VkScoreCmpSubRule {
    SUBRULE_MEMBER(LwPolyPointsDataSubRule, 86)
    const std::vector<DnGePoint2d>& points() const { return mPoints; }
    // Rebuilds the list from a polyline (null: empty); vertices that cannot be read are
    // left out.
    void fillFromPolyline(const DnDbPolyline* polyline);
    // The first point, then each later point halfway between it and the centre so far.
    DnGePoint2d runningCentre() const;
    bool matchesVertexList(const std::vector<DnGePoint2d>& exam) const;

private:
    std::vector<DnGePoint2d> mPoints;
};

std::span<const MemberCreator> LwPolylineCreators();
