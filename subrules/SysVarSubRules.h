#pragma once
// The system-variable member, built by name.
#include <span>

#include "subrules/MemberTable.h"

std::span<const MemberCreator> SysVarCreators();
