#pragma once
// Symbol-table records: the record name of every table, and the settings of a layer.
#include <span>

#include "subrules/MemberTable.h"

std::span<const MemberCreator> LayerRecordCreators();
