#pragma once
// Details of block references; none looks at where the block is inserted.
#include <span>

#include "subrules/MemberTable.h"

// The name of the block record the reference uses; none when it cannot be opened.
SUBRULE_ROW(InsertBlockTabRecDataSubRule, 92)
SUBRULE_ROW(InsertNormalDataSubRule, 93)
SUBRULE_ROW(InsertRotationDataSubRule, 94)
SUBRULE_ROW(InsertScaleFactorsDataSubRule, 95) // x, y, z

std::span<const MemberCreator> BlockReferenceCreators();
