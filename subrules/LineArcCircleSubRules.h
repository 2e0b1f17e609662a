#pragma once
// Geometry details of lines, circles and arcs.
#include <span>

#include "subrules/MemberTable.h"

// Stores the end points in the sample's frame and sets the detail box to their box;
// an exam line matches by its length alone.
SUBRULE_ROW(LineScoreCmpSubRule, 45)
SUBRULE_ROW(CircleRadiusDataSubRule, 51)
SUBRULE_ROW(ArcRadiusDataSubRule, 52)
SUBRULE_ROW(ArcAngleDataSubRule, 53) // start and end angle

std::span<const MemberCreator> LineArcCircleCreators();
