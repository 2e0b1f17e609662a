#pragma once
// Text-style table records: font files, width factor, shape flag and character set.
#include <span>

#include "subrules/MemberTable.h"

std::span<const MemberCreator> TextStyleRecordCreators();
