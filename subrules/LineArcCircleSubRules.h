#pragma once
// Geometry details of lines, circles and arcs.
#include "subrules/SubRuleFamily.h"

// initFromEntity stores the end points in the sample's frame and sets the detail
// box to the box of those points.
class LineScoreCmpSubRule : public VkScoreCmpSubRule {
    SUBRULE_MEMBER(LineScoreCmpSubRule, 45)
    const DnGePoint3d& startPoint() const { return mStart; }
    const DnGePoint3d& endPoint() const { return mEnd; }

private:
    DnGePoint3d mStart;
    DnGePoint3d mEnd;
};

class CircleRadiusDataSubRule : public VkScoreCmpSubRule {
    SUBRULE_MEMBER(CircleRadiusDataSubRule, 51)
    double radius() const { return mRadius; }

private:
    double mRadius = 0.0;
};

class ArcRadiusDataSubRule : public VkScoreCmpSubRule {
    SUBRULE_MEMBER(ArcRadiusDataSubRule, 52)
    double radius() const { return mRadius; }

private:
    double mRadius = 0.0;
};

class ArcAngleDataSubRule : public VkScoreCmpSubRule {
    SUBRULE_MEMBER(ArcAngleDataSubRule, 53)
    double startAngle() const { return mStartAngle; }
    double endAngle() const { return mEndAngle; }

private:
    double mStartAngle = 0.0;
    double mEndAngle = 0.0;
};
