#pragma once
// Dimension-style table records: the dimension variables the record reports, with
// the format's defaults where the record lacks one.
#include <span>

#include "subrules/MemberTable.h"

std::span<const MemberCreator> DimStyleRecordCreators();
