#pragma once
// Details of block attributes (ATTRIB). Being texts, attributes also get the text
// details.
#include <span>

#include "subrules/MemberTable.h"

// Multiline flag and the contents of the attribute's multiline text. Two single-line
// attributes match, a multiline and a single-line one never do, and two multiline
// attributes match when their contents do.
SUBRULE_ROW(AttributeMTextDataSubRule, 96)
// Constant, invisible, preset, lock-position and verifiable.
SUBRULE_ROW(AttributeFlagDataSubRule, 97)
SUBRULE_ROW(AttributeTagDataSubRule, 98)

std::span<const MemberCreator> AttributeCreators();
