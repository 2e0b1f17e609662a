#pragma once
// Details that every entity has: layer, colour, lineweight and linetype.
#include <span>

#include "subrules/MemberTable.h"

SUBRULE_ROW(LayerNameSubRule, 17)      // layer name, compared case-sensitively
SUBRULE_ROW(ColorDataSubRule, 18)      // colour, stored as its packed value
SUBRULE_ROW(LineWeightDataSubRule, 43) // lineweight as the host's integer
SUBRULE_ROW(LtypeDataSubRule, 44)      // linetype name as the entity reports it

std::span<const MemberCreator> EntityPropertyCreators();
