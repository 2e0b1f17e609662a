#pragma once
// Details of hatches: one property each.
#include <span>

#include "subrules/MemberTable.h"

SUBRULE_ROW(HatchAssociativeDataSubRule, 71)
SUBRULE_ROW(HatchElevationDataSubRule, 72)
SUBRULE_ROW(HatchPatternAngleDataSubRule, 73)
SUBRULE_ROW(HatchPatternNameDataSubRule, 74)
SUBRULE_ROW(HatchIsPatternDoubleDataSubRule, 75)
SUBRULE_ROW(HatchPatternTypeDataSubRule, 76)
// Scale and spacing both come from group 41: the scale of a predefined or custom
// pattern, the spacing of a user-defined one (the other reads 1).
SUBRULE_ROW(HatchPatternScaleDataSubRule, 77)
SUBRULE_ROW(HatchPatternSpaceDataSubRule, 78)
SUBRULE_ROW(HatchStyleDataSubRule, 79)
SUBRULE_ROW(HatchIsSolidFillDataSubRule, 80)
SUBRULE_ROW(HatchNumLoopsDataSubRule, 81)

std::span<const MemberCreator> HatchCreators();
