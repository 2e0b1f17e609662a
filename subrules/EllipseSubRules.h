#pragma once
// Details of ellipses; none looks at where the ellipse lies.
#include <span>

#include "subrules/MemberTable.h"

SUBRULE_ROW(EllipseRadiusDataSubRule, 88) // radius ratio
SUBRULE_ROW(EllipseAxisDataSubRule, 89)   // major, then minor axis vector
// Start and end angle, taken from the start and end parameters.
SUBRULE_ROW(EllipseAngleDataSubRule, 90)
SUBRULE_ROW(EllipseNormalDataSubRule, 91)

std::span<const MemberCreator> EllipseCreators();
