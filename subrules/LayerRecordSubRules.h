#pragma once
// Symbol-table records: the record name of every table, and the settings of a layer.
#include <span>

#include "subrules/MemberTable.h"

SUBRULE_ROW(SymbolTabRecNameSubRule, 19)      // any symbol-table record's name
SUBRULE_ROW(LayerTabRecIsoffSubRule, 20)      // off (a negative colour in DXF)
SUBRULE_ROW(LayerTabRecColorSubRule, 21)      // colour, stored as its colour number
SUBRULE_ROW(LayerTabRecLineTypeSubRule, 22)   // name of the layer's linetype record
SUBRULE_ROW(LayerTabRecFrozenSubRule, 23)     // frozen
SUBRULE_ROW(LayerTabRecLockedSubRule, 24)     // locked
SUBRULE_ROW(LayerTabRecLineWeightSubRule, 25) // lineweight as the host's integer

std::span<const MemberCreator> LayerRecordCreators();
