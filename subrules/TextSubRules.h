#pragma once
// Details of single-line texts. Kinds follow the database's class tree: attributes
// (ATTRIB) and attribute definitions (ATTDEF) are kinds of text, so these details
// attach to them too.
#include <span>

#include "subrules/MemberTable.h"

// The distance from the alignment point to the position, which is the alignment
// point of a left, baseline text: only the distance counts, so a text moved as a
// whole, or aligned as far off in another direction, still matches.
SUBRULE_ROW(TextAlignmentPointDataSubRule, 54)
SUBRULE_ROW(TextHeightDataSubRule, 55)
SUBRULE_ROW(TextAlignmentModeDataSubRule, 56) // horizontal, then vertical mode
SUBRULE_ROW(TextMirroredDataSubRule, 57)      // mirrored in x, then in y
SUBRULE_ROW(TextObliqueDataSubRule, 58)
SUBRULE_ROW(TextRotationDataSubRule, 59)
// The name of the style record the text refers to; none when it cannot be opened.
SUBRULE_ROW(TextTextStyleDataSubRule, 60)
SUBRULE_ROW(TextTextStringDataSubRule, 61)

std::span<const MemberCreator> TextCreators();
