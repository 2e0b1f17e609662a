#pragma once
// Text-style table records: font files, width factor, shape flag and character set.
#include <span>

#include "subrules/MemberTable.h"

SUBRULE_ROW(TextStyleTabRecFileNameSubRule, 26)     // font file name
SUBRULE_ROW(TextStyleTabRecBigFontFnameSubRule, 27) // big-font file name
SUBRULE_ROW(TextStyleTabRecXScaleSubRule, 28)       // width factor
SUBRULE_ROW(TextStyleTabRecIsShapeFileSubRule, 29)  // the font is a shape file
SUBRULE_ROW(TextStyleTabRecFontSubRule, 30)         // character set of the font, 0 unknown

std::span<const MemberCreator> TextStyleRecordCreators();
